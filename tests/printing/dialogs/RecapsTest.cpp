// The recap through the real quotation window: a leaf task laid out cell by cell, a chapter
// weighted by the internal quantities of its tasks, the selling-price block by view, the printout
// and the export to the spreadsheet application.
#include "tests/quotewin/bill/BillFixture.h"

#include "core/SpreadsheetProgram.h"
#include "platform/db/Database.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Buttons.h"
#include "tests/support/SpreadsheetProgramStandIn.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "printing/Recaps.h"
#include "printing/RecapsSheet.h"
#include "quotewin/tree/PosteTree.h"

#include <QFile>
#include <QFileInfo>

namespace {

using testsupport::RealisticTaskIndex;
using namespace RecapsSheet;

class RecapsTest : public testsupport::BillFixture {
protected:
    void Content(testsupport::QuotationContent& c) override {
        BillFixture::Content(c);
        // The first chapter counts twice, so that its tasks weigh more than one unit of it.
        for (testsupport::QuotationTask& t : c.tasks)
            if (t.index == RealisticTaskIndex(1, 0))
                t.quantity = 2;
        c.supplyKinds = {{2, QStringLiteral("béton prêt")}, {5, QStringLiteral("ACIER")}};
        c.labourRates = {{3, QStringLiteral("Jour"), QStringLiteral("compagnon"), 700, 7, 100}};
        c.currencies = {{1, QStringLiteral("EUR"), 1}, {2, QStringLiteral("USD"), 2}};
        // The first task: a supply in another currency with a discount, a line with only a forced
        // price, labour counted in days.
        std::erase_if(c.lines, [&](const testsupport::QuotationLine& l) { return l.task == leaf_ && l.line > 0; });
        testsupport::QuotationLine supply{leaf_, 1};
        supply.description = QStringLiteral("Béton");
        supply.quantity = 2;
        supply.pricePerUnit = 10;
        supply.timePerUnit = 1;
        supply.fields = {{QStringLiteral("SupplyKind"), 2}, {QStringLiteral("LocalDouble"), 2},
                         {QStringLiteral("PriceOff"), 10}, {QStringLiteral("TimeKind"), 3}};
        testsupport::QuotationLine forced{leaf_, 2};
        forced.description = QStringLiteral("Acier");
        forced.quantity = 3;
        forced.pricePerUnit = 0;
        forced.fields = {{QStringLiteral("SupplyKind"), 5}, {QStringLiteral("FreeDouble2"), 5}};
        c.lines.push_back(supply);
        c.lines.push_back(forced);
    }
    // The recap of the task picked in the tree, as the statistics tool shows it.
    void RecapOf(const QString& task, const std::function<void(Recaps&)>& act) {
        w_->MenuStrip(QStringLiteral("A"));
        Click(QStringLiteral("ID_Gestionnairedeposte"));
        ui::TreeView& tree = *w_->Tree().CatalogTree;
        const QString node = PosteTree::NodeKey(TaskField(task, QStringLiteral("WPRPosOnScreen")).toInt());
        tree.EnsureVisible(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.NodeRect(node).center());
        QApplication::processEvents();
        bool shown = false;
        ui::TestScript::AnswerFormAs<Recaps>([&](Recaps& d) {
            shown = true;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Récapitulatifs"));
            // Closing is refused while the sums are computed.
            EXPECT_FALSE(d.Command1->isEnabled());
            d.close();
            EXPECT_TRUE(d.isVisible());
            QTRY_VERIFY(d.Command1->isEnabled());
            act(d);
            d.Command1->Press();
        });
        Click(QStringLiteral("ID_Statistiques"));
        EXPECT_TRUE(shown);
    }
    static QString Text(Recaps& d, int row, int col) { return d.F1Book1->Book().TextSRC(0, row, col); }
    static double Number(Recaps& d, int row, int col) { return d.F1Book1->Book().NumberSRC(0, row, col); }
    static bool Hidden(Recaps& d, int row) { return d.F1Book1->Book().Layout().RowHidden(row); }
    static std::vector<int> ShownRows(Recaps& d, int first, int last) {
        std::vector<int> rows;
        for (int r = first; r <= last; ++r)
            if (!Hidden(d, r))
                rows.push_back(r);
        return rows;
    }
    const QString leaf_ = RealisticTaskIndex(1, 1);
};

// A leaf task: every amount in its row by the Part's arithmetic, the names in proper case with
// their kind number, the forced-amount column and its headings, the labour unit and hours, the
// user fields and the selling-price block hidden outside the build-up view.
TEST_F(RecapsTest, ALeafTaskIsLaidOutCellByCell) {
    RecapOf(leaf_, [&](Recaps& d) {
        EXPECT_EQ(Text(d, 1, 1), QStringLiteral("Récapitulatif poste : ") +
                                     ForMainOnly::GetTaskPathText(
                                         int16_t(TaskField(leaf_, QStringLiteral("WPRPosOnScreen")).toInt()))
                                         .trimmed() +
                                     QStringLiteral(" (Pour un poste unitaire)"));
        EXPECT_EQ(Text(d, 3, 1), QStringLiteral("TYPES DE FOURNITURES"));
        EXPECT_EQ(Text(d, 4, 2), QStringLiteral("Montant en ") + w_->MasterMoney);
        // 2 x 10 x the rate 2 of currency 2 = 40, less 10 %.
        EXPECT_EQ(ShownRows(d, kSupplyRow, kSupplyRow + 99), (std::vector<int>{kSupplyRow + 2, kSupplyRow + 5}));
        EXPECT_EQ(Text(d, kSupplyRow + 2, 1), QStringLiteral("Béton Prêt - 02"));
        EXPECT_DOUBLE_EQ(Number(d, kSupplyRow + 2, 2), 36);
        EXPECT_EQ(Text(d, kSupplyRow + 5, 1), QStringLiteral("Acier - 05"));
        EXPECT_EQ(Text(d, kSupplyRow + 5, 2), QString());
        EXPECT_DOUBLE_EQ(Number(d, kSupplyRow + 5, 4), 15);
        EXPECT_EQ(Text(d, 4, 4), QStringLiteral("Montant forcé en ") + w_->MasterMoney);
        EXPECT_EQ(d.F1Book1->Book().FormulaSRC(0, kSupplyTotal, 4).toUpper(), QStringLiteral("SUM(D4:D104)"));
        EXPECT_DOUBLE_EQ(Number(d, kSupplyTotal, 2), 36);
        // 2 x 1 x 7 hours in a day = 14 hours, 2 days, at 100 an hour.
        EXPECT_EQ(ShownRows(d, kLabourRow, kLabourRow + 99), std::vector<int>{kLabourRow + 3});
        EXPECT_EQ(Text(d, kLabourRow + 3, 1), QStringLiteral("Compagnon - 03"));
        EXPECT_EQ(Text(d, kLabourRow + 3, 4), QStringLiteral("Jour"));
        EXPECT_DOUBLE_EQ(Number(d, kLabourRow + 3, 3), 2);
        EXPECT_DOUBLE_EQ(Number(d, kLabourRow + 3, 5), 14);
        EXPECT_DOUBLE_EQ(Number(d, kLabourRow + 3, 2), 1400);
        EXPECT_DOUBLE_EQ(Number(d, kGlobalCost, 2), 1436);
        EXPECT_EQ(Text(d, kGlobalCost, 1), QStringLiteral("Déboursé global en ") + w_->MasterMoney);
        EXPECT_TRUE(ShownRows(d, kUserRow, kUserRow + 99).empty());
        EXPECT_TRUE(ShownRows(d, kPriceBlock, kLastRow).empty());
        EXPECT_EQ(d.MaxRow, kUserTotal);
        EXPECT_EQ(d.F1Book1->Book().Print().Page().header, ForMainOnly::GetQuotationPath(CurrentQuotationSlot));
        EXPECT_TRUE(d.F1Book1->Book().Print().Page().footer.startsWith(QStringLiteral("Zexora V6") + QString(30, u' ')));
        EXPECT_EQ(d.F1Book1->Book().Layout().ColWidth(1), 11446);
    });
}

// A chapter: each task of the branch summed and weighted by its internal quantity over the
// chapter's; a task without build-up lines adds nothing and the walk goes on.
TEST_F(RecapsTest, AChapterIsTheWeightedSumOfItsTasks) {
    const QString chapter = RealisticTaskIndex(1, 0);
    RecapOf(chapter, [&](Recaps& d) {
        EXPECT_EQ(Text(d, 1, 1).left(24), QStringLiteral("Récapitulatif chapitre :")) << Text(d, 1, 1).toStdString();
        double branch = TaskField(chapter, QStringLiteral("WPRInternalQuantity")).toDouble();
        if (branch == 0)
            branch = 1;
        const double weight = TaskField(leaf_, QStringLiteral("WPRInternalQuantity")).toDouble() / branch;
        EXPECT_GT(weight, 1);
        EXPECT_NEAR(Number(d, kSupplyRow + 2, 2), 36 * weight, 1e-9);
        EXPECT_NEAR(Number(d, kLabourRow + 3, 5), 14 * weight, 1e-9);
        // The other tasks' copper lines are of kind 0, weighted alike.
        double kindZero = 0;
        for (int t = 2; t <= 3; ++t) {
            const QString task = RealisticTaskIndex(1, t);
            const RecapSums sheet = RecapSum::SumSheet(*w_->State().MinuteObjectDatabase, CurrentSlot(), task, 0, 0, {});
            kindZero += sheet.supply[0] * TaskField(task, QStringLiteral("WPRInternalQuantity")).toDouble() / branch;
        }
        EXPECT_NEAR(d.Sums().supply[0], kindZero, 1e-9);
        if (kindZero != 0) {
            EXPECT_FALSE(Hidden(d, kSupplyRow));
        }
    });
}

// The dialog is made once for the window and laid afresh for each recap: a second recap shows its
// own figures only, and a recap ended before its sums leaves no hourglass behind.
TEST_F(RecapsTest, ASecondRecapShowsOnlyItsOwnFigures) {
    const Recaps* first = nullptr;
    RecapOf(leaf_, [&](Recaps& d) {
        first = &d;
        EXPECT_FALSE(Hidden(d, kSupplyRow + 5));
        EXPECT_FALSE(Hidden(d, kLabourRow + 3));
    });
    const QString other = RealisticTaskIndex(1, 2);
    const RecapSums own = RecapSum::SumSheet(*w_->State().MinuteObjectDatabase, CurrentSlot(), other, 0, 0, {});
    RecapOf(other, [&](Recaps& d) {
        EXPECT_EQ(&d, first);
        EXPECT_TRUE(Hidden(d, kSupplyRow + 2));
        EXPECT_TRUE(Hidden(d, kSupplyRow + 5));
        EXPECT_TRUE(Hidden(d, kLabourRow + 3));
        EXPECT_EQ(Text(d, 4, 4), QString());
        EXPECT_EQ(d.Sums().supply, own.supply);
        EXPECT_EQ(d.Sums().labour, own.labour);
    });
    ui::TestScript::AnswerFormAs<Recaps>([&](Recaps& d) {
        EXPECT_TRUE(ui::IsBusyCursor());
        d.done(QDialog::Rejected);
    });
    Click(QStringLiteral("ID_Statistiques"));
    EXPECT_FALSE(ui::IsBusyCursor());
}

// The export writes the recap and hands it to the program the paths file names, as its one
// argument; a recap open in the spreadsheet application is told and nothing else happens.
TEST_F(RecapsTest, TheExportWritesTheFileAndStartsTheSpreadsheetProgram) {
    const QString program = testsupport::NameSpreadsheetProgram();
    const QString file = Recaps::ExportFile();
    const auto launches = [] {
        QStringList started;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            if (r.kind == ui::DialogKind::Launch)
                started << (QStringList{r.text} + r.arguments).join(u' ');
        return started;
    };
    RecapOf(leaf_, [&](Recaps& d) {
        ui::TestScript::ClearLog();
        d.Command3->Press();
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        EXPECT_EQ(launches(), QStringList{fs::ToNative(program) + u' ' + fs::ToNative(file)});
        ASSERT_TRUE(fs::FileExists(file));
        sheet::Workbook back;
        back.Read(file);
        EXPECT_DOUBLE_EQ(back.NumberSRC(1, kSupplyRow + 2, 2), 36);

        const QString officeLock = TempFolder + QStringLiteral(".~lock.XLStats.XLS#");
        fs::WriteTextLines(officeLock, {QStringLiteral("tableur")});
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        d.Command3->Press();
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Impossible de détruire le fichier ") + file +
                              QStringLiteral(" assurez vous qu'il n'est pas ouvert sous Ms Excel SVP.")});
        EXPECT_EQ(launches(), QStringList());
        fs::Kill(officeLock);
    });
}

struct BuildUpCase {
    const char* name;
    bool pvShown;
    bool forcedMode;
    int pvMode;
    const char* info; // the start of A320, "" with the block hidden
};

// The build-up view's recap of lines 2 to 2: only line 2 is summed and the title says so; the
// selling-price block shows with the selling-price columns, its explanation by the task's state.
TEST_F(RecapsTest, TheBuildUpViewSumsItsLinesAndShowsItsSellingPrice) {
    const BuildUpCase cases[] = {
        {"columns hidden", false, false, 2, ""},
        {"a forced task", true, true, 2, "Vous avez forcé le prix de vente ou le coefficient de ce poste dans le "
                                         "bordereau.\r\rDe ce fait, les PV affichés dans la minute"},
        {"the environment's formulas", true, false, 1, "Vous travaillez avec une feuille d'environnement"},
        {"coefficients alone", true, false, 2, "Vous travaillez en mode coefficients seuls"},
    };
    for (const BuildUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecapInput input;
        input.minute = w_->State().MinuteObjectDatabase;
        input.tasks = w_->State().WPRObject;
        input.slot = &CurrentSlot();
        input.request.taskIndex = leaf_;
        input.request.firstLine = input.request.lastLine = 2;
        input.position = TaskField(leaf_, QStringLiteral("WPRPosOnScreen")).toInt();
        input.pathText = QStringLiteral("1.1");
        input.money = QStringLiteral("EUR");
        input.buildUpView = true;
        input.pvColumnsShown = c.pvShown;
        input.sellingPrice = 123.45;
        input.forcedMode = c.forcedMode;
        input.pvMode = c.pvMode;
        Recaps d(std::move(input));
        d.Timer1_Timer();
        EXPECT_EQ(Text(d, 1, 1), QStringLiteral("Récapitulatif poste : 1.1 (Pour un poste unitaire) [De la ligne 2 à la "
                                                "ligne 2]"));
        EXPECT_TRUE(Hidden(d, kSupplyRow + 2));
        EXPECT_DOUBLE_EQ(Number(d, kSupplyRow + 5, 4), 15);
        EXPECT_TRUE(ShownRows(d, kLabourRow, kLabourRow + 99).empty());
        if (*c.info) {
            EXPECT_EQ(d.MaxRow, kLastRow);
            EXPECT_EQ(ShownRows(d, kPriceBlock, kLastRow), (std::vector<int>{316, 317, 318, 319, 320}));
            EXPECT_DOUBLE_EQ(Number(d, kSellingPrice, 2), 123.45);
            EXPECT_EQ(Text(d, kPriceInfo, 1), QStringLiteral("Information sur la validité des PV affichés"));
            EXPECT_TRUE(Text(d, kLastRow, 1).startsWith(QString::fromUtf8(c.info))) << Text(d, kLastRow, 1).toStdString();
        } else {
            EXPECT_EQ(d.MaxRow, kUserTotal);
            EXPECT_TRUE(ShownRows(d, kPriceBlock, kLastRow).empty());
        }
    }
}

// A user field shown as a computed column: its sum, or the calculation-error text when one line
// carries the sheet's error marker; the other field rows stay hidden.
TEST_F(RecapsTest, TheUserFieldsShowTheirSumsOrTheCalculationError) {
    const db::DatabasePtr& lines = w_->State().MinuteObjectDatabase;
    lines->Execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = ?, FreeUSERNumField03 = ? WHERE TaskIndex = ? "
                                  "AND LineNumber = 1"),
                   {2.5, kCalculationErrorMark, leaf_});
    lines->Execute(QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = ?, FreeUSERNumField03 = ? WHERE TaskIndex = ? "
                                  "AND LineNumber = 2"),
                   {4, 7, leaf_});
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    slot.MinuteColumns[36].name = QStringLiteral("Marge");
    slot.MinuteColumns[38].name = QStringLiteral("Poids");
    RecapInput input;
    input.minute = lines;
    input.tasks = w_->State().WPRObject;
    input.slot = &slot;
    input.request.taskIndex = leaf_;
    input.request.userFields = {36, 37, 38};
    input.position = TaskField(leaf_, QStringLiteral("WPRPosOnScreen")).toInt();
    Recaps d(std::move(input));
    d.Timer1_Timer();
    EXPECT_EQ(ShownRows(d, kUserRow, kUserRow + 99), (std::vector<int>{kUserRow, kUserRow + 2}));
    EXPECT_EQ(Text(d, kUserRow, 1), QStringLiteral("Marge"));
    EXPECT_DOUBLE_EQ(Number(d, kUserRow, 2), 6.5);
    EXPECT_EQ(Text(d, kUserRow, 3), QStringLiteral("01"));
    EXPECT_EQ(Text(d, kUserRow + 2, 1), QStringLiteral("Poids"));
    EXPECT_EQ(Text(d, kUserRow + 2, 2), QStringLiteral("ERREUR CALCUL"));
    EXPECT_EQ(Text(d, kUserRow + 2, 3), QStringLiteral("03"));
}

// The printout: the whole layout on one page wide.
TEST_F(RecapsTest, ThePrintoutIsOnePageWide) {
    RecapOf(leaf_, [&](Recaps& d) {
        ui::TestScript::AnswerCancel();
        d.Command2->Press();
        const sheet::PageSetup& page = d.F1Book1->Book().Print().Page();
        EXPECT_EQ(page.printArea.toUpper().remove(u'$'), QStringLiteral("A1:E320"));
        EXPECT_TRUE(page.fitToPage);
        EXPECT_EQ(page.fitWidth, 1);
        EXPECT_EQ(page.fitHeight, 1000);
        EXPECT_TRUE(page.centerHorizontally);
        EXPECT_FALSE(page.printGridLines);
    });
}

} // namespace
