#include "tests/support/OpenQuotationFixture.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Profile.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/tree/PosteTreeReorganisation.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationLine;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

constexpr int Edition = 2;
const QString kWall = TaskIndex({1, 1, 1});
const QString kSlab = TaskIndex({1, 1, 2});
const QString kNoTask = QStringLiteral("AAAAAAAAAAAAAAAA");

QuotationTask T(std::initializer_list<int> numbers, int position, const QString& label) {
    QuotationTask t;
    t.index = TaskIndex(numbers);
    t.position = position;
    t.label = label;
    t.quantity = 1;
    return t;
}

QuotationLine L(const QString& task, int line, double price, double time) {
    QuotationLine l;
    l.task = task;
    l.line = line;
    l.description = QStringLiteral("Ligne %1").arg(line);
    l.pricePerUnit = price;
    l.timePerUnit = time;
    l.quantity = 1;
    return l;
}

// The row of a sheet whose task and line columns hold the task and the line, 0 when none.
int RowOfLine(const sheet::Workbook& book, const QString& task, int line) {
    for (int r = 1; r <= book.LastDataRow(); ++r)
        if (book.TextSRC(0, r, PosteBuildUp::TaskKeyColumn) == task &&
            book.TryNumberSRC(0, r, PosteBuildUp::LineColumn) == double(line))
            return r;
    return 0;
}

// The view switch of a window opened on a quotation of a chapter and two tasks; the wall has a
// priced line, a line of no value and a line of labour only.
class PosteViewsTest : public testsupport::OpenQuotationFixture {
protected:
    Poste* OpenQuotation(const QString& name) {
        const QString dev = Folder + name + QStringLiteral(".DEV");
        QuotationContent content;
        content.tasks = {T({1}, 0, QStringLiteral("Total")), T({1, 1}, 1, QStringLiteral("Gros oeuvre")),
                         T({1, 1, 1}, 2, QStringLiteral("Mur")), T({1, 1, 2}, 3, QStringLiteral("Dalle"))};
        content.lines = {L(kWall, 0, 0, 0),   L(kWall, 1, 12.5, 0), L(kWall, 2, 0, 0),
                         L(kWall, 3, 0, 1.5), L(kSlab, 0, 0, 0),    L(kSlab, 1, 30, 2)};
        testsupport::BuildQuotation(dev, content);
        Open(dev);
        EXPECT_EQ(OpenCount(), 1 + opened_) << testsupport::ScriptLog();
        ++opened_;
        Poste* w = OpenCount() ? Current() : nullptr;
        if (w)
            w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(2));
        return w;
    }
    static sheet::Workbook& Lines(Poste* w) { return *w->State().BuildUpBook; }
    static sheet::Workbook& Bill(Poste* w) { return *w->State().BillBook; }
    // The nomenclature set: three headed columns, the last at column 7.
    static void SetNomenclatureColumns() {
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        for (size_t i = 100; i < 196; ++i)
            slot.StoredColumnSets[i].position = 0;
        const auto headed = [&slot](size_t entry, const QString& name, int16_t position) {
            slot.StoredColumnSets[entry].name = name;
            slot.StoredColumnSets[entry].position = position;
        };
        headed(104, QStringLiteral("Désignation"), 4);
        headed(105, QStringLiteral("Unité"), 5);
        headed(106, QStringLiteral("Quantité"), 7);
        slot.StoredColumnSets[121].name = QStringLiteral("Marque du produit");
    }
    // The rows the nomenclature shows of the wall's lines, under a heading row without a task.
    static void FillNomenclature(Poste* w) {
        sheet::Workbook& book = Lines(w);
        book.SetTextSRC(0, 1, 4, QStringLiteral("Fournitures"));
        for (int line = 1; line <= 3; ++line) {
            book.SetTextSRC(0, line + 1, PosteBuildUp::TaskKeyColumn, kWall);
            book.SetNumberSRC(0, line + 1, PosteBuildUp::LineColumn, line);
        }
        w->State().NeedANomRefresh = true;
    }
    static void RemoveCache(int16_t slot) {
        for (const QChar kind : {u'T', u'Z'}) {
            const QString native = fs::ToNative(PosteNomenclature::NomenclatureCacheFile(slot, kind));
            QFile::remove(native);
            QDir(native).removeRecursively();
        }
    }
    static void ExpectWindowsBack(Poste* w) {
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_FALSE(w->State().RunningRecall);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(ToolEventsEnabled);
    }
    void TearDown() override {
        RemoveCache(0);
        RemoveCache(1);
        OpenQuotationFixture::TearDown();
    }
    int opened_ = 0;
};

TEST_F(PosteViewsTest, ASwitchToTheViewShownOrOfAWindowNotCurrentDoesNothing) {
    Poste* first = OpenQuotation(QStringLiteral("Premier"));
    ASSERT_NE(first, nullptr);
    const auto journal = [](Poste* w) { return w->CommandJournal().size(); };
    // The view shown, in either case: no commit, no layout, no focus.
    for (const char* view : {"A", "a", " A "}) {
        const size_t before = journal(first);
        first->MenuStrip(QString::fromLatin1(view));
        EXPECT_EQ(journal(first), before) << view;
        EXPECT_EQ(first->TheWhereAmIString(), QStringLiteral("A")) << view;
    }
    Poste* second = OpenQuotation(QStringLiteral("Second"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    ASSERT_EQ(CurrentQuotationSlot, second->QuotationIDValue);
    const size_t before = journal(first);
    first->MenuStrip(QStringLiteral("B"));
    // Its strip ignores clicks, and stays on the view of its window.
    first->TabStrip1[1]->SetSelectedItem(3);
    EXPECT_EQ(journal(first), before);
    EXPECT_EQ(first->TheWhereAmIString(), QStringLiteral("A"));
    EXPECT_EQ(first->TabStrip1[1]->SelectedKey(), QStringLiteral("A"));
    // The current window's strip switches, and shows the view switched to.
    second->TabStrip1[1]->SetSelectedItem(3);
    EXPECT_EQ(second->TheWhereAmIString(), QStringLiteral("B"));
    EXPECT_EQ(second->TabStrip1[1]->SelectedKey(), QStringLiteral("B"));
    EXPECT_FALSE(second->TabSwitchRunning);
    EXPECT_TRUE(second->TabStrip1[1]->isEnabled());
    ExpectWindowsBack(second);
}

TEST_F(PosteViewsTest, TheViewToolsSwitchTheCurrentWindowAndOnlyTheToolOfTheViewShownIsDisabled) {
    Poste* w = OpenQuotation(QStringLiteral("Outils"));
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* tool;
        const char* view;
    };
    const Case cases[] = {{"ID_Bordereau", "B"},     {"ID_Minutes", "M"},
                          {"ID_Nomenclatures", "N"}, {"ID_Feuilled'environnement", "E"},
                          {"ID_Reorganiser", "T"},   {"ID_Gestionnairedeposte", "A"}};
    ui::ToolBarsControl& bars = *main_->SSToolBarsMDIZX;
    for (const Case& c : cases) {
        QAction* action = bars.Action(QString::fromUtf8(c.tool));
        ASSERT_NE(action, nullptr) << c.tool;
        action->trigger();
        EXPECT_EQ(w->TheWhereAmIString(), QString::fromLatin1(c.view)) << c.tool;
        EXPECT_EQ(w->TabStrip1[1]->SelectedKey(), QString::fromLatin1(c.view)) << c.tool;
        for (const Case& other : cases)
            EXPECT_EQ(bars.Tools(QString::fromUtf8(other.tool)).Enabled(), other.view != c.view)
                << c.tool << " " << other.tool;
        ExpectWindowsBack(w);
    }
}

TEST_F(PosteViewsTest, EnteringMinutesOrNomenclaturesOpensAfreshUnderTheCaptionsOfTheView) {
    Poste* w = OpenQuotation(QStringLiteral("Legendes"));
    ASSERT_NE(w, nullptr);
    SetNomenclatureColumns();
    ForMainOnly::Slot(CurrentQuotationSlot).MinuteColumns[21].name = QStringLiteral("Fournisseur principal");
    // While the task is being opened by its own command, the switch leaves it to that command.
    w->State().OpeningTask = true;
    w->MenuStrip(QStringLiteral("M"));
    w->State().OpeningTask = false;
    EXPECT_EQ(w->State().TaskCurrentlyOpen, kNoTask);
    EXPECT_EQ(w->Info[0]->Caption(),
              QStringLiteral(
                  "Qté du poste     Px total fourn. Nb d'heures total Px total Mo     PR total (Fo+Mo)"));
    EXPECT_EQ(w->Info[1]->Caption(),
              QStringLiteral("Qté globale   Description Famille Fabricant Fournisseu"));
    for (QWidget* label : {static_cast<QWidget*>(w->MLabel1), static_cast<QWidget*>(w->ShowTotal[6]),
                           static_cast<QWidget*>(w->Label8), static_cast<QWidget*>(w->TheUserLabel)})
        EXPECT_FALSE(label->isHidden()) << label->objectName().toStdString();
    EXPECT_EQ(w->TabStrip1[1]->SelectedKey(), QStringLiteral("M"));

    w->MenuStrip(QStringLiteral("N"));
    EXPECT_EQ(w->State().TaskCurrentlyOpen, kNoTask);
    EXPECT_EQ(w->Info[0]->Caption(),
              QStringLiteral(
                  "Qté ligne           Px unitaire        Temps unitaire   Px total           Temps total"));
    // The name cut to ten characters loses its trailing blank.
    EXPECT_EQ(w->Info[1]->Caption(),
              QStringLiteral("Unité           Description Famille Fabricant Marque du"));
    for (QWidget* label : {static_cast<QWidget*>(w->MLabel1), static_cast<QWidget*>(w->ShowTotal[6]),
                           static_cast<QWidget*>(w->Label8), static_cast<QWidget*>(w->TheUserLabel)})
        EXPECT_TRUE(label->isHidden()) << label->objectName().toStdString();
    // The nomenclature of the quotation's lines, laid out by the nomenclature set: the fields it
    // places come first in its order, the general total ends the sheet.
    const sheet::Workbook& book = Lines(w);
    EXPECT_EQ(w->BuildUp().GetTheColFromField(BuildUpFields::Quantity), 4);
    EXPECT_EQ(w->BuildUp().GetTheColFromField(BuildUpFields::PricePerUnit), 5);
    EXPECT_EQ(w->BuildUp().GetTheColFromField(BuildUpFields::LocalDouble), 6);
    EXPECT_EQ(book.Display().ColHeadingText(4), QStringLiteral("Qté\n"));
    EXPECT_EQ(book.Display().ColHeadingText(6), QStringLiteral("Mon.\n"));
    ASSERT_GT(book.LastDataRow(), 1);
    EXPECT_EQ(book.TextSRC(1, book.LastDataRow(), w->BuildUp().ThePositionOfDescro),
              QStringLiteral("TOTAL GENERAL :"));
    EXPECT_TRUE(w->F1Book1(2)->isVisibleTo(w));
    EXPECT_FALSE(w->SSPanel5->isVisibleTo(w));
    EXPECT_EQ(w->TabStrip1[1]->SelectedKey(), QStringLiteral("N"));
    ExpectWindowsBack(w);
}

TEST_F(PosteViewsTest, MinutesToNomenclaturesAndBackLandOnTheSameTaskAndLine) {
    Poste* w = OpenQuotation(QStringLiteral("Allers"));
    ASSERT_NE(w, nullptr);
    SetNomenclatureColumns();
    // A first visit leaves the nomenclature cached, the rows of the wall in it.
    w->MenuStrip(QStringLiteral("N"));
    FillNomenclature(w);
    Lines(w).SetActiveCell(1, 4);
    w->MenuStrip(QStringLiteral("A"));
    ASSERT_FALSE(w->State().NeedANomRefresh);

    struct Case {
        const char* name;
        int line;
        bool hideNoValue;
        // The line is in the nomenclature; when it is not (a nomenclature that hides the lines of
        // no value), the cursor lands on row 1, where the build leaves it.
        bool listed;
    };
    const Case cases[] = {
        {"a priced line", 1, true, true},
        {"a line of labour only", 3, true, true},
        {"a line of no value, hidden", 2, true, false},
        {"a line of no value, shown", 2, false, true},
    };
    for (const Case& c : cases) {
        w->NomHideNVRows = c.hideNoValue;
        // The option changed as its tool changes it outside N: built again at the next entry.
        w->Nomenclature().GroupTheRowsInNom();
        w->MenuStrip(QStringLiteral("M"));
        ASSERT_EQ(w->State().TaskCurrentlyOpen, kWall) << c.name;
        const int row = RowOfLine(Lines(w), kWall, c.line);
        ASSERT_GT(row, 0) << c.name;
        Lines(w).SetActiveCell(row, 5);
        w->MenuStrip(QStringLiteral("N"));
        EXPECT_EQ(w->State().TaskCurrentlyOpen, kNoTask) << c.name;
        const int listedRow = RowOfLine(Lines(w), kWall, c.line);
        EXPECT_EQ(listedRow > 0, c.listed) << c.name;
        EXPECT_EQ(Lines(w).Row(), c.listed ? listedRow : 1) << c.name;
        EXPECT_EQ(Lines(w).Col(), 4) << c.name;

        // Back from the nomenclature row of a listed line onto its build-up row.
        const int back = c.listed ? c.line : 1;
        const int nomenclatureRow = RowOfLine(Lines(w), kWall, back);
        ASSERT_GT(nomenclatureRow, 0) << c.name;
        Lines(w).SetActiveCell(nomenclatureRow, 4);
        w->MenuStrip(QStringLiteral("M"));
        EXPECT_EQ(w->State().TaskCurrentlyOpen, kWall) << c.name;
        EXPECT_EQ(w->Tree().CatalogTree->SelectedItem(), PosteTree::NodeKey(2)) << c.name;
        EXPECT_EQ(Lines(w).Row(), RowOfLine(Lines(w), kWall, back)) << c.name;
        // The build-up sheet does not keep the nomenclature's headings: column D is headed by
        // the first column of the build-up layout.
        EXPECT_EQ(Lines(w).Display().ColHeadingText(4), QStringLiteral("N° de ligne\n")) << c.name;
        w->MenuStrip(QStringLiteral("A"));
        ExpectWindowsBack(w);
    }
}

TEST_F(PosteViewsTest, LeavingNomenclaturesCachesTheSheetOnlyAfterARebuild) {
    Poste* w = OpenQuotation(QStringLiteral("Cache"));
    ASSERT_NE(w, nullptr);
    SetNomenclatureColumns();
    const int16_t slot = w->QuotationIDValue;
    const QString sheetFile = PosteNomenclature::NomenclatureCacheFile(slot, u'T');
    const QString headingsFile = PosteNomenclature::NomenclatureCacheFile(slot, u'Z');
    EXPECT_TRUE(sheetFile.endsWith(QStringLiteral("\\ZXNOMT0%1.TMP").arg(slot))) << sheetFile.toStdString();
    EXPECT_TRUE(headingsFile.endsWith(QStringLiteral("\\ZXNOMZ0%1.TMP").arg(slot)));
    RemoveCache(slot);

    w->MenuStrip(QStringLiteral("N"));
    ASSERT_TRUE(w->State().NeedANomRefresh);
    FillNomenclature(w);
    // The headings of the columns from column 4, one a line.
    const int lastCol = Lines(w).MaxCol();
    QStringList headings;
    for (int c = 4; c <= lastCol; ++c)
        headings << Lines(w).Display().ColHeadingText(c);
    w->MenuStrip(QStringLiteral("A"));
    EXPECT_FALSE(w->State().NeedANomRefresh);
    EXPECT_EQ(w->Nomenclature().TheSavedLastColInNOM, lastCol);
    EXPECT_EQ(QString::fromUtf8(Bytes(headingsFile)), headings.join(QStringLiteral("\r\n")));
    sheet::Workbook cached;
    ASSERT_EQ(cached.Read(sheetFile), sheet::FileType::Workbook);
    EXPECT_EQ(cached.TextSRC(0, 1, 4), QStringLiteral("Fournitures"));
    EXPECT_EQ(RowOfLine(cached, kWall, 3), 4);
    // Nothing is left under a temporary name beside the cache.
    for (const QString& name : FilesIn(winsys::TempFolder()))
        EXPECT_FALSE(name.startsWith(QStringLiteral("ZXNOM")) && !name.endsWith(QStringLiteral(".TMP")))
            << name.toStdString();

    // Entered again with nothing changed: the cache is read back, and leaving writes nothing.
    QFile marker(fs::ToNative(headingsFile));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
    marker.write(QByteArrayLiteral("Article\r\nU"));
    marker.close();
    w->MenuStrip(QStringLiteral("N"));
    EXPECT_EQ(RowOfLine(Lines(w), kWall, 2), 3);
    EXPECT_EQ(Lines(w).MaxCol(), lastCol);
    EXPECT_EQ(Lines(w).Display().ColHeadingText(4), QStringLiteral("Article"));
    EXPECT_EQ(Lines(w).Display().ColHeadingText(5), QStringLiteral("U"));
    w->MenuStrip(QStringLiteral("B"));
    EXPECT_EQ(Bytes(headingsFile), QByteArrayLiteral("Article\r\nU"));
    ExpectWindowsBack(w);
}

TEST_F(PosteViewsTest, ACacheThatCannotBeWrittenLeavesNoWindowDisabledAndIsBuiltAgainNextTime) {
    Poste* w = OpenQuotation(QStringLiteral("Bloque"));
    ASSERT_NE(w, nullptr);
    const int16_t slot = w->QuotationIDValue;
    RemoveCache(slot);
    // A folder where the sheet's cache goes: no file can take its name.
    ASSERT_TRUE(QDir().mkpath(fs::ToNative(PosteNomenclature::NomenclatureCacheFile(slot, u'T'))));
    w->MenuStrip(QStringLiteral("N"));
    w->MenuStrip(QStringLiteral("A"));
    EXPECT_EQ(w->TheWhereAmIString(), QStringLiteral("A"));
    EXPECT_TRUE(w->State().NeedANomRefresh);
    ExpectWindowsBack(w);
    EXPECT_TRUE(w->F1Book1(0)->isEnabled());
    EXPECT_TRUE(w->Catalog()->isEnabled());
    EXPECT_EQ(w->TabStrip1[1]->SelectedKey(), QStringLiteral("A"));
}

TEST_F(PosteViewsTest, LeavingTheEnvironmentMarksThePricesWrongOnlyAfterAChange) {
    Poste* w = OpenQuotation(QStringLiteral("Environnement"));
    ASSERT_NE(w, nullptr);
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    // Leaving the environment writes the coefficients of its rate sheets into the tasks: in
    // pricing mode 1 those of column J of the labour kinds and H of the supply kinds.
    w->PVMode = 1;
    sheet::Workbook& env = *w->State().EnvironBook;
    if (env.NumSheets() < 4)
        env.SetNumSheets(4);
    env.SetNumberSRC(3, 3 + 4, 10, 2.0);
    env.SetNumberSRC(3, 7 + 4, 10, 1.5);
    w->MenuStrip(QStringLiteral("E"));
    w->MenuStrip(QStringLiteral("A"));
    ASSERT_EQ(slot.LabourCoefficients[3], 2.0);
    struct Case {
        const char* name;
        bool wrongBefore;
        std::function<void()> change;
        bool wrongAfter;
    };
    const Case cases[] = {
        {"nothing changed", false, [] {}, false},
        {"a labour coefficient", false, [&] { env.SetNumberSRC(3, 7 + 4, 10, env.NumberSRC(3, 11, 10) + 0.05); },
         true},
        {"a supply coefficient", false, [&] { env.SetNumberSRC(4, 99 + 4, 8, 1.2); }, true},
        {"a change below single precision", false, [&] { env.SetNumberSRC(3, 3 + 4, 10, 2.0 + 1e-12); }, false},
        {"the selling-price total", false,
         [&] {
             w->State().EnvironBook->SetNumberSRC(2, 7, 3, w->State().EnvironBook->NumberSRC(2, 7, 3) + 1);
         },
         true},
        {"prices already out of date", true, [&] { env.SetNumberSRC(3, 7 + 4, 10, env.NumberSRC(3, 11, 10) + 0.05); },
         true},
    };
    for (const Case& c : cases) {
        ForMainOnly::SetGlobalPVIsWrong(c.wrongBefore ? -1 : 0);
        ASSERT_EQ(w->GlobalPVIsWrong, c.wrongBefore) << c.name;
        w->MenuStrip(QStringLiteral("E"));
        ASSERT_EQ(w->TheWhereAmIString(), QStringLiteral("E")) << c.name;
        if (w->State().EnvironBook->NumSheets() < 2)
            w->State().EnvironBook->SetNumSheets(2);
        if (c.wrongBefore) {
            EXPECT_EQ(w->Environment().EnvironCheckValue, PosteEnvironment::kPricesAlreadyWrong) << c.name;
            for (const auto& row : w->Environment().EnvironCoeffSnapshot)
                for (const float value : row)
                    ASSERT_EQ(value, float(PosteEnvironment::kPricesAlreadyWrong)) << c.name;
        } else {
            EXPECT_EQ(w->Environment().EnvironCoeffSnapshot[1][7], float(slot.LabourCoefficients[7]))
                << c.name;
        }
        EXPECT_TRUE(w->F1Book1(1)->isVisibleTo(w)) << c.name;
        EXPECT_FALSE(w->ELabel1->isVisibleTo(w)) << c.name;
        c.change();
        w->MenuStrip(QStringLiteral("A"));
        EXPECT_EQ(w->GlobalPVIsWrong, c.wrongAfter) << c.name;
        ExpectWindowsBack(w);
    }
    // The sheet the environment was left on is the one it shows again.
    w->MenuStrip(QStringLiteral("E"));
    w->State().EnvironBook->SetSheet(2);
    w->MenuStrip(QStringLiteral("B"));
    EXPECT_EQ(w->GetCurrentTabVCI(), 2);
}

TEST_F(PosteViewsTest, TheBillIsFirstEnteredInColumnTwoAndKeepsItsColumnAfterwards) {
    Poste* w = OpenQuotation(QStringLiteral("Bordereau"));
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("B"));
    EXPECT_EQ(Bill(w).Sheet(), Edition);
    EXPECT_EQ(Bill(w).Col(Edition), 2);
    EXPECT_TRUE(w->BordereauViewLast);
    Bill(w).SetActiveCell(Bill(w).Row(Edition), 5, Edition);
    w->MenuStrip(QStringLiteral("T"));
    EXPECT_FALSE(w->BordereauViewLast);
    // The reorganisation tree alone, its texts edited by no one, the bill hidden; leaving it
    // without a move gives the standard tree back, asking nothing.
    EXPECT_TRUE(w->Tree().Reorganisation().InReorganisation);
    EXPECT_EQ(w->Tree().CatalogTree->Text(PosteTree::NodeKey(2)), QStringLiteral("Mur [] "));
    EXPECT_EQ(w->Tree().CatalogTree->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(w->F1Book1(0)->isVisibleTo(w));
    EXPECT_TRUE(w->Catalog()->isVisibleTo(w));
    ui::TestScript::ClearLog();
    w->MenuStrip(QStringLiteral("B"));
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_TRUE(w->F1Book1(0)->isVisibleTo(w));
    EXPECT_FALSE(w->Tree().Reorganisation().InReorganisation);
    EXPECT_EQ(w->Tree().CatalogTree->Text(PosteTree::NodeKey(2)), QStringLiteral("Mur"));
    EXPECT_EQ(Bill(w).Col(Edition), 5);
    ExpectWindowsBack(w);
}

TEST_F(PosteViewsTest, ASwitchIsRefusedWhileACellIsEditedAndRunsOnceTheEditEnds) {
    Poste* w = OpenQuotation(QStringLiteral("Edition"));
    ASSERT_NE(w, nullptr);
    auto* grid = qobject_cast<ui::SheetControl*>(w->F1Book1(0));
    ASSERT_NE(grid, nullptr);
    grid->Editing().StartCellEdit();
    ASSERT_TRUE(grid->Editing().EditInProgress());
    w->MenuStrip(QStringLiteral("M"));
    w->TabStrip1[1]->SetSelectedItem(4);
    EXPECT_EQ(w->TheWhereAmIString(), QStringLiteral("A"));
    EXPECT_EQ(w->TabStrip1[1]->SelectedKey(), QStringLiteral("A"));
    grid->Editing().CancelCellEdit();
    w->TabStrip1[1]->SetSelectedItem(4);
    EXPECT_EQ(w->TheWhereAmIString(), QStringLiteral("M"));
    EXPECT_EQ(w->State().TaskCurrentlyOpen, kWall);
}

TEST_F(PosteViewsTest, TheEnvironmentTabsActivateTheSheetOfTheirKeyAndNoKeyGoesThroughAStrip) {
    Poste* w = OpenQuotation(QStringLiteral("Onglets"));
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("E"));
    sheet::Workbook& environment = *w->State().EnvironBook;
    environment.SetNumSheets(20);
    ui::TabStrip& sheets = *w->TabStrip1[0];
    sheets.Clear();
    sheets.AddTab(QStringLiteral("A1"), QStringLiteral("Synthèse"));
    sheets.AddTab(QStringLiteral("A12"), QStringLiteral("Taux"));
    sheets.SetSelectedItem(2);
    EXPECT_EQ(environment.Sheet(), 12);
    sheets.SetSelectedItem(1);
    EXPECT_EQ(environment.Sheet(), 1);

    struct Case {
        int strip;
        QEvent::Type type;
        int key;
    };
    const Case cases[] = {{0, QEvent::KeyPress, Qt::Key_Right},
                          {1, QEvent::KeyPress, Qt::Key_Left},
                          {1, QEvent::KeyRelease, Qt::Key_Right},
                          {1, QEvent::KeyPress, Qt::Key_B}};
    for (const Case& c : cases) {
        ui::TabStrip& strip = *w->TabStrip1[size_t(c.strip)];
        const int selected = strip.SelectedItem();
        QKeyEvent key(c.type, c.key, Qt::NoModifier, QKeySequence(c.key).toString().toLower());
        QApplication::sendEvent(&strip, &key);
        EXPECT_EQ(strip.SelectedItem(), selected) << c.strip << " " << c.key;
        EXPECT_EQ(w->TheWhereAmIString(), QStringLiteral("E")) << c.key;
        int code = c.key;
        int ascii = 'b';
        w->TabStrip1_KeyDown(c.strip, code, 0);
        EXPECT_EQ(code, 0);
        code = c.key;
        w->TabStrip1_KeyUp(c.strip, code, 0);
        EXPECT_EQ(code, 0);
        w->TabStrip1_KeyPress(c.strip, ascii);
        EXPECT_EQ(ascii, 0);
    }
    EXPECT_EQ(environment.Sheet(), 1);
}

TEST_F(PosteViewsTest, KeysThatArriveDuringASwitchAreRefusedAndAWindowOpenedMeanwhileTakesItsOwn) {
    Poste* w = OpenQuotation(QStringLiteral("Touches"));
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("B"));
    // A field of the window that takes every key it is given.
    QLineEdit field(w);
    field.show();
    const auto letter = [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); };
    // A letter waiting for the switch to let the pending events run.
    QCoreApplication::postEvent(&field, letter());
    w->MenuStrip(QStringLiteral("M"));
    EXPECT_EQ(w->TheWhereAmIString(), QStringLiteral("M"));
    ExpectWindowsBack(w);
    QCoreApplication::processEvents();
    EXPECT_EQ(field.text(), QString());
    // While the windows are held, a window of its own (a dialog of the command) takes its keys.
    ForMainOnly::HoldAllWindows(false);
    EXPECT_TRUE(WindowsLocked);
    EXPECT_FALSE(ToolEventsEnabled);
    QLineEdit dialog;
    dialog.show();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&dialog, &a);
    EXPECT_EQ(dialog.text(), QStringLiteral("a"));
    std::unique_ptr<QKeyEvent> typed(letter());
    QApplication::sendEvent(&field, typed.get());
    EXPECT_EQ(field.text(), QString());
    // A step that locks for itself inside the hold leaves the refusal as it is.
    LongOperationRunning = true;
    ForMainOnly::EnableAllWindows(false);
    ForMainOnly::EnableAllWindows(true);
    LongOperationRunning = false;
    EXPECT_TRUE(WindowsLocked);
    QApplication::sendEvent(&field, typed.get());
    EXPECT_EQ(field.text(), QString());
    ForMainOnly::HoldAllWindows(true);
    ExpectWindowsBack(w);
    // Once the windows are given back, the field takes the same letter.
    QApplication::sendEvent(&field, typed.get());
    EXPECT_EQ(field.text(), QStringLiteral("x"));
}

} // namespace

// The menus of each view show the recent files and hide the tools the user removed as the
// preference file holds them at that switch, also when another program changed it meanwhile.
TEST_F(PosteViewsTest, EverySwitchShowsTheMenusAsThePreferenceFileHoldsThemThen) {
    Poste* w = OpenQuotation(QStringLiteral("Preferences"));
    ASSERT_NE(w, nullptr);
    const QString native = fs::ToNative(winsys::WindowsFolder() + QStringLiteral("ZXV.INI"));
    const QByteArray path = QFile::encodeName(native);
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Last written long ago, as a preference file usually is.
    timespec old[2];
    ::clock_gettime(CLOCK_REALTIME, &old[0]);
    old[0].tv_sec -= 3600;
    old[1] = old[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
    // Past the moment when a change could still leave the file's times as they were.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    settle();
    w->MenuStrip(QStringLiteral("B"));
    ui::ToolRegistry& bars = *main_->SSToolBarsMDIZX;
    EXPECT_TRUE(bars.Tools(QStringLiteral("ID_Pennat")).Visible());

    // Another program rewrites the file in place and puts its time back.
    const auto rewrite = [&](const QByteArray& bytes) {
        QFile out(native);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        out.write(bytes);
        out.resize(bytes.size());
        out.close();
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), old, 0), 0);
    };
    // The file as it would be with these two entries, made on a copy.
    const auto with = [&](const QString& recentFile) {
        const QString copy = winsys::WindowsFolder() + QStringLiteral("COPIE.INI");
        QFile::remove(fs::ToNative(copy));
        EXPECT_TRUE(QFile::copy(native, fs::ToNative(copy)));
        EXPECT_TRUE(winsys::WritePrivateProfileString(QStringLiteral("Zexora"), QStringLiteral("RecentFile2"),
                                                      recentFile, copy));
        EXPECT_TRUE(winsys::WritePrivateProfileString(QStringLiteral("NoVisibleMenu"),
                                                      QStringLiteral("NoVisibleItem1"),
                                                      QStringLiteral("ID_Pennat"), copy));
        QFile made(fs::ToNative(copy));
        EXPECT_TRUE(made.open(QIODevice::ReadOnly));
        return made.readAll();
    };
    rewrite(with(QStringLiteral("C:\\AUTRE\\X.DEV")));
    settle();
    w->MenuStrip(QStringLiteral("M"));
    const ui::Tool& recent = bars.Tools(QStringLiteral("ID_RecentFile2"));
    EXPECT_TRUE(recent.Visible());
    EXPECT_EQ(recent.Name(), QStringLiteral("&2 C:\\AUTRE\\X.DEV"));
    EXPECT_FALSE(bars.Tools(QStringLiteral("ID_Pennat")).Visible());

    // The same size and time again, another entry.
    rewrite(with(QStringLiteral("C:\\AUTRE\\Y.DEV")));
    w->MenuStrip(QStringLiteral("B"));
    EXPECT_EQ(bars.Tools(QStringLiteral("ID_RecentFile2")).Name(), QStringLiteral("&2 C:\\AUTRE\\Y.DEV"));
    rewrite(before);
    ExpectWindowsBack(w);
}
