// A contractor's job, start to finish, through the real windows of both programs, on a fresh
// installation with no system printer: a quotation made by name, its tree of trades typed in the
// bill, labour rates typed in the environment, an article base made and typed in the article
// window, build-up lines typed on some tasks and inserted from the base on others, a margin set in
// the environment, the tax lines ticked, the prices recalculated and checked against figures
// worked out here from what was typed; saved, closed, reopened and checked again; then the report
// generator prints the bill to PDF and exports it as a workbook, both read back.
#include "tests/quotewin/editing/EditingFixture.h"

#include "bases/articles/ListArtMatrix.h"
#include "bases/files/AnyDatafile.h"
#include "bases/files/GetDataF.h"
#include "core/Globals.h"
#include "core/Wendrix_Settings.h"
#include "platform/basic/Regional.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Install.h"
#include "platform/winsys/LaunchHook.h"
#include "printing/Recalcul.h"
#include "printing/TVAEuro.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ExportWhat.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"
#include "tests/platform/ui/print/PdfText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <map>
#include <optional>

namespace {

using testsupport::Keyboard;

// Text typed into whatever has the focus, accented letters included, as a keyboard types it.
void Keys(const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}
// A click on a cell: its window becomes the active one and the control takes the focus.
void Click(ui::SheetControl& grid, int row, int col) {
    QApplication::setActiveWindow(grid.window());
    Keyboard::Focus(grid, row, col);
}
// A click of the mouse on a cell in view, for the grid whose current article follows its own
// selection events.
void ClickMouse(ui::SheetControl& grid, int row, int col) {
    QApplication::setActiveWindow(grid.window());
    // The cells are drawn by the control's own child, the one that takes its focus.
    QWidget* cells = grid.focusProxy();
    ASSERT_NE(cells, nullptr);
    bool visible = false;
    QRect twips = grid.View().CellRectangle(row, col, &visible);
    if (!visible || twips.x() < 0) {
        // Scrolled to it first, as a user scrolls.
        grid.View().SetLeftColumn(1);
        if (!visible)
            grid.View().SetTopRow(std::max(1, row - 2));
        twips = grid.View().CellRectangle(row, col, &visible);
    }
    ASSERT_TRUE(visible) << row << "," << col;
    QTest::mouseClick(cells, Qt::LeftButton, {}, ui::ToPixels(twips).center() - cells->pos());
    ui::LetTimePass(300);
    ASSERT_EQ(grid.Book().Row(), row);
}
// The cell clicked, the text typed and confirmed with Enter.
void Type(ui::SheetControl& grid, int row, int col, const QString& text) {
    Click(grid, row, col);
    Keys(text);
    Keyboard::Key(Qt::Key_Return);
}
// The same in the article grid, whose edit reaches the base a moment after the cell is left.
void TypeArticle(ui::SheetControl& grid, int row, int col, const QString& text) {
    ClickMouse(grid, row, col);
    Keys(text);
    Keyboard::Key(Qt::Key_Return);
    ui::LetTimePass(100);
}
// To the cent, halves away from zero; a sum that lands on a half cent may carry a trace of binary
// error below it, which must not turn the half down.
double Round2(double v) { return std::round(v * 100 + 1e-7) / 100; }

// What the contractor types. The rates, the articles of the base, and the tasks: a trade has no
// quantity; a task has either one typed build-up line or one article of the base.
struct Rate {
    const char* label;
    double perHour;
};
const Rate kRates[] = {{"Maçon", 38}, {"Manoeuvre", 29.5}, {"Charpentier", 42}};
struct Article {
    const char* description;
    const char* reference;
    const char* unit;
    double price, discount, hours;
    int labour;
};
const Article kArticles[] = {
    {"Fermette 2P+T", "FER-2P+T", "m2", 18.4, 5, 0.35, 3},
    {"Tuile terre cuite", "TUI/TC-10", "m2", 14.2, 8, 0.5, 3},
    {"Plaque BA13 / ossature", "BA13/48", "m2", 6.3, 10, 0.6, 1},
    {"Liteau 27x40", "LIT-27/40", "ml", 0.9, 0, 0.05, 3},
    {"Laine de verre 100mm", "LV100+R2.5", "m2", 5.2, 12, 0.1, 1},
    {"Enduit de façade", "END/FAC", "kg", 0.85, 15, 0.02, 1},
};
struct Line {
    const char* description;
    const char* unit;
    double quantity, price, hours;
    int labour;
};
struct Task {
    const char* code;
    const char* label;
    const char* unit;
    double quantity;
    Line line;
    int article = -1; // the article inserted instead of a typed line, with the line's quantity
};
const Task kTasks[] = {
    {"1", "GROS OEUVRE", "", 0, {}},
    {"1.1", "Fouilles en rigole", "m3", 12.5, {"Terrassement manuel", "m3", 1, 4.5, 0.8, 2}},
    {"1.2", "Béton de fondation C25/30", "m3", 6, {"Béton C25/30 + coulage", "m3", 1.05, 112, 1.5, 1}},
    {"1.3", "Maçonnerie parpaings", "m2", 48, {"Parpaing 20x20x50", "U", 10, 1.35, 0.45, 1}},
    {"2", "CHARPENTE COUVERTURE", "", 0, {}},
    {"2.1", "Charpente fermettes", "m2", 95, {"", "", 1, 0, 0, 0}, 0},
    {"2.2", "Couverture tuiles", "m2", 110, {"", "", 1.1, 0, 0, 0}, 1},
    {"3", "PLATRERIE PEINTURE", "", 0, {}},
    {"3.1", "Cloisons plaques", "m2", 60, {"", "", 2.1, 0, 0, 0}, 2},
    {"3.2", "Peinture murs", "m2", 180, {"Peinture acrylique", "L", 0.3, 9.8, 0.15, 2}},
};
constexpr int kTaskCount = int(std::size(kTasks));
constexpr double kMargin = 1.15;
constexpr double kTax = 0.196;
const double kStoredMargin = double(float((kMargin - 1) / kMargin * 100));

// The bill as worked out from what was typed, per screen position (1 onwards): the costs from the
// lines' unrounded figures, the selling prices from units rounded to the cent times the
// quantities. Every task carries the margin of the quotation in percent of its selling price, a
// 32-bit figure in the task table: a unit that falls on a half cent at 1.15 can go down.
struct Figures {
    std::map<int, double> costUnit, costTotal, sellUnit, sellTotal;
    double costAll = 0, sellAll = 0;
};
Figures Expected() {
    Figures f;
    int trade = 0;
    for (int i = 0; i < kTaskCount; ++i) {
        const Task& t = kTasks[i];
        const int position = i + 1;
        if (t.quantity == 0) {
            trade = position;
            continue;
        }
        Line l = t.line;
        if (t.article >= 0) {
            const Article& a = kArticles[t.article];
            l.price = a.price * (1 - a.discount / 100);
            l.hours = a.hours;
            l.labour = a.labour;
        }
        const double unitCost = l.quantity * (l.price + l.hours * kRates[l.labour - 1].perHour);
        f.costUnit[position] = unitCost;
        f.costTotal[position] = unitCost * t.quantity;
        f.sellUnit[position] = Round2(unitCost / (1 - kStoredMargin / 100));
        f.sellTotal[position] = f.sellUnit[position] * t.quantity;
        f.costTotal[trade] += f.costTotal[position];
        f.sellTotal[trade] += f.sellTotal[position];
        f.costAll += f.costTotal[position];
        f.sellAll += f.sellTotal[position];
    }
    return f;
}
// An amount as the French regional settings write it: "26 444,58".
QString French(double v) {
    QString digits = QString::number(Round2(v), 'f', 2);
    const QString cents = digits.right(2);
    digits.chop(3);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(' '));
    return digits + QLatin1Char(',') + cents;
}

class ContractorJobTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        // The machine runs under the C locale, which the program's start reads as French.
        regional_.emplace(basic::RegionalSettings::OfUserLocale(QLocale::c()));
        // A fresh installation: its default files laid out and its settings read, as the first
        // start does.
        winsys::EnsureInstallRoot();
        Wendrix::InitApplication();
        main_->resize(1600, 1000);
        Keyboard::Show(*main_);
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        winsys::SetLaunchInterceptor(nullptr);
        delete generator_.data();
        FinishedFileNumber.Release();
        if (Poste* w = Current())
            w->State().NeedToSave = 0;
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
            if (qobject_cast<ListArtMatrix*>(sub->widget()))
                sub->widget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The article base the job made goes with it, so that the job can be done again.
        for (const QString& folder : DataPaths)
            if (!folder.isEmpty())
                for (const QString& file : QDir(fs::ToNative(folder)).entryList({QStringLiteral("Maison.*")}, QDir::Files))
                    QFile::remove(fs::ToNative(folder) + QLatin1Char('/') + file);
        OpenQuotationFixture::TearDown();
        regional_.reset();
    }

    // A number as the user types it, in the program's regional settings.
    static QString Typed(double v) {
        QString text = QString::number(v, 'f', 6);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text.replace(QLatin1Char('.'), DecimalSeparator);
    }
    // A tool of the main window clicked in the context of the active window.
    void Tool(const QString& id) {
        main_->UpdateMenusForContext(false);
        QAction* action = main_->SSToolBarsMDIZX->Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        ASSERT_TRUE(action->isEnabled()) << id.toStdString();
        action->trigger();
        ui::DoEvents();
    }
    // A view of the quotation window chosen by its tool, unless it is the one shown already.
    void View(const QString& id) {
        main_->UpdateMenusForContext(false);
        QAction* action = main_->SSToolBarsMDIZX->Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        if (action->isEnabled())
            Tool(id);
    }
    static void Tool(ui::ToolBarsControl& bars, const QString& id) {
        QAction* action = bars.Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        ASSERT_TRUE(action->isEnabled()) << id.toStdString();
        action->trigger();
        ui::DoEvents();
    }
    // The tree's node of a screen position clicked, then a tool of the main window.
    void OnNode(Poste* w, int position, const QString& tool) {
        w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
        Tool(tool);
    }
    static void AnswerRecalculation() {
        ui::TestScript::AnswerFormAs<Recalcul>([](Recalcul& window) {
            for (int waited = 0; window.isVisible() && waited < 60000; waited += 50)
                ui::LetTimePass(50);
        });
    }
    static ui::SheetControl& Grid(Poste* w, int index) { return *qobject_cast<ui::SheetControl*>(w->F1Book1(index)); }
    // The build-up view on a task's sheet, the cursor on the row of its line 1.
    void OpenSheet(Poste* w, int position, int& row) {
        w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
        View(QStringLiteral("ID_Minutes"));
        const sheet::Workbook& sheet = Grid(w, 2).Book();
        const QString key = Grid(w, 0).Book().TextSRC(1, position + 3, 10);
        row = 0;
        for (int r = 1; r <= sheet.LastUsedRow() && !row; ++r)
            if (sheet.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == key &&
                sheet.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == 1.0)
                row = r;
        ASSERT_GT(row, 0) << kTasks[position - 1].code;
        Click(Grid(w, 2), row, w->BuildUp().GetTheColFromField(BuildUpFields::Description));
    }
    static int ArticleRow(ListArtMatrix& a, const QString& description) {
        const sheet::Workbook& grid = a.F1BookART->Book();
        for (int r = 1; r <= grid.MaxRow(); ++r)
            if (grid.TextRC(r, 2) == description)
                return r;
        return 0;
    }
    static QVariant ArticleField(ListArtMatrix& a, const QString& description, const QString& field) {
        const db::RecordsetPtr rs = a.ListArtArticleObject->OpenRecordset(
            QStringLiteral("SELECT ") + field + QStringLiteral(" FROM Articles WHERE Description = ?"),
            db::dbOpenSnapshot, {description});
        const QVariant v = rs->EOF_() ? QVariant() : rs->Fields(0).Value();
        rs->Close();
        return v;
    }

    // The bill against the figures: every task's cost and selling price, the subtotals and the
    // total, then the tax lines under the bill of quantities.
    static void ExpectBill(Poste* w, const Figures& f, const char* when) {
        SCOPED_TRACE(when);
        sheet::Workbook& bill = Grid(w, 0).Book();
        for (int position = 1; position <= kTaskCount; ++position) {
            const int row = position + 3;
            SCOPED_TRACE(kTasks[position - 1].code);
            EXPECT_EQ(bill.TextSRC(1, row, 1), QString::fromUtf8(kTasks[position - 1].code));
            EXPECT_EQ(bill.TextSRC(1, row, 2), QString::fromUtf8(kTasks[position - 1].label));
            for (int c = 5; c <= 9; ++c)
                EXPECT_NE(bill.TextSRC(1, row, c), QStringLiteral("#N/A")) << "column " << c;
            EXPECT_NEAR(bill.NumberSRC(1, row, 6), f.costTotal.at(position), 0.005);
            EXPECT_NEAR(bill.NumberSRC(1, row, 9), f.sellTotal.at(position), 0.005);
            if (kTasks[position - 1].quantity != 0) {
                EXPECT_NEAR(bill.NumberSRC(1, row, 5), f.costUnit.at(position), 0.005);
                EXPECT_NEAR(bill.NumberSRC(1, row, 8), f.sellUnit.at(position), 0.005);
            }
        }
        EXPECT_NEAR(bill.NumberSRC(1, 3, 6), f.costAll, 0.005);
        EXPECT_NEAR(bill.NumberSRC(1, 3, 9), f.sellAll, 0.005);
        // The three lines of the taxes close the bill of quantities.
        const double tax = Round2(f.sellAll * kTax);
        std::map<QString, double> totals;
        for (int r = 1; r <= bill.LastUsedRow(2); ++r)
            totals[bill.TextSRC(2, r, 2)] = bill.NumberSRC(2, r, 9);
        EXPECT_NEAR(totals[QStringLiteral("MONTANT TOTAL HORS TAXES (EUR)")], f.sellAll, 0.005);
        EXPECT_NEAR(totals[QStringLiteral("T.V.A. (19.6 %)")], tax, 0.005);
        EXPECT_NEAR(totals[QStringLiteral("MONTANT TOTAL T.T.C. (EUR)")], f.sellAll + tax, 0.005);
    }

    QPointer<ReportGen> generator_;
    std::optional<basic::ScopedRegional> regional_;
};

TEST_F(ContractorJobTest, AHouseJobIsPricedSavedReopenedPrintedAndExported) {
    const Figures f = Expected();
    const double taxed = f.sellAll + Round2(f.sellAll * kTax);

    // --- A quotation by name, with Ctrl+N.
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Maison Martin.dev")});
    ui::TestScript::Answer(ui::vbYes);
    QApplication::setActiveWindow(main_);
    QTest::keyClick(main_, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    ui::TestScript::ClearLog();
    ui::SheetControl* bill = &Grid(w, 0);
    // Nothing is priced yet, so no price can be wrong: the new quotation shows its prices.
    for (int c = 5; c <= 9; ++c)
        EXPECT_NE(bill->Book().TextSRC(1, 4, c), QStringLiteral("#N/A")) << "column " << c;

    // --- The tree: three trades and their tasks, made with the tree's tools.
    int trade = 1;
    for (int i = 1; i < kTaskCount; ++i) {
        const int position = i + 1;
        if (kTasks[i].quantity == 0) {
            OnNode(w, trade, QStringLiteral("ID_Nouveauposte"));
            trade = position;
        } else {
            OnNode(w, position - 1,
                   kTasks[i - 1].quantity == 0 ? QStringLiteral("ID_Nouveausous-poste") : QStringLiteral("ID_Nouveauposte"));
        }
    }
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // Codes, designations, units and quantities typed in the bill.
    for (int i = 0; i < kTaskCount; ++i) {
        const Task& t = kTasks[i];
        const int row = i + 4;
        Type(*bill, row, 1, QString::fromUtf8(t.code));
        Type(*bill, row, 2, QString::fromUtf8(t.label));
        if (t.quantity != 0) {
            Type(*bill, row, 3, QString::fromUtf8(t.unit));
            Type(*bill, row, 4, Typed(t.quantity));
        }
    }
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // --- Three labour rates, typed on the sheet "Personnel" of the environment.
    View(QStringLiteral("ID_Feuilled'environnement"));
    ui::SheetControl& environment = Grid(w, 1);
    environment.Book().SetSheet(3);
    for (int k = 1; k <= 3; ++k) {
        Type(environment, k + 4, 2, QString::fromUtf8(kRates[k - 1].label));
        Type(environment, k + 4, 20, Typed(kRates[k - 1].perHour));
    }
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    for (int k = 1; k <= 3; ++k)
        EXPECT_DOUBLE_EQ(CurrentSlot().HourlyRatesInBase[size_t(k)], kRates[k - 1].perHour);

    // --- An article base made from the base chooser: "Nouveau", its kind, its name typed over
    // the new base's, "Ouvrir".
    ui::TestScript::AnswerFormAs<GetDataF>([](GetDataF& chooser) {
        if (chooser.Timer1->isActive())
            chooser.Timer1_Timer();
        ui::TestScript::AnswerFormAs<AnyDatafile>([](AnyDatafile& kind) {
            kind.List1->SetListIndex(1);
            kind.Command1->click();
        });
        chooser.Button[3]->click();
        Keys(QStringLiteral("Maison"));
        Keyboard::Key(Qt::Key_Return);
        chooser.Button[0]->click();
    });
    Tool(QStringLiteral("ID_AccessData"));
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    ListArtMatrix* articles = nullptr;
    for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
        if (auto* a = qobject_cast<ListArtMatrix*>(sub->widget()))
            articles = a;
    ASSERT_NE(articles, nullptr);
    EXPECT_EQ(main_->MdiArea()->activeSubWindow()->widget(), articles) << "the new base's window is in front";
    // Its articles typed in the article window, each after "+ Ajouter un article".
    Tool(*articles->SSActiveToolBars1, QStringLiteral("ID_EditMode"));
    ui::SheetControl& grid = *articles->F1BookART;
    for (const Article& a : kArticles) {
        Tool(*articles->SSActiveToolBars1, QStringLiteral("ID_AddArticle"));
        TypeArticle(grid, grid.Row(), 2, QString::fromUtf8(a.description));
        // The rows follow the order of the descriptions: the article moved with its name.
        const int row = ArticleRow(*articles, QString::fromUtf8(a.description));
        ASSERT_GT(row, 0) << a.description;
        TypeArticle(grid, row, 3, QString::fromUtf8(a.reference));
        TypeArticle(grid, row, 7, QString::fromUtf8(a.unit));
        TypeArticle(grid, row, 8, Typed(a.price));
        TypeArticle(grid, row, 11, Typed(a.discount));
        TypeArticle(grid, row, 12, Typed(a.hours));
        TypeArticle(grid, row, 13, QString::number(a.labour));
    }
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    {
        const db::RecordsetPtr rs = articles->ListArtArticleObject->OpenRecordset(QStringLiteral("SELECT rowid, Description, Reference, Unit, HardPrice, PriceOff, WorkTime FROM Articles"), db::dbOpenSnapshot);
    }
    for (const Article& a : kArticles) {
        SCOPED_TRACE(a.description);
        const QString d = QString::fromUtf8(a.description);
        EXPECT_EQ(ArticleField(*articles, d, QStringLiteral("Reference")).toString(), QString::fromUtf8(a.reference));
        EXPECT_EQ(ArticleField(*articles, d, QStringLiteral("Unit")).toString(), QString::fromUtf8(a.unit));
        EXPECT_DOUBLE_EQ(ArticleField(*articles, d, QStringLiteral("HardPrice")).toDouble(), a.price);
        EXPECT_DOUBLE_EQ(ArticleField(*articles, d, QStringLiteral("PriceOff")).toDouble(), a.discount);
        EXPECT_DOUBLE_EQ(ArticleField(*articles, d, QStringLiteral("WorkTime")).toDouble(), a.hours);
    }
    Tool(*articles->SSActiveToolBars1, QStringLiteral("ID_Large"));

    // --- The build-up lines: typed on some tasks, inserted from the base on the others.
    for (int i = 0; i < kTaskCount; ++i) {
        const Task& t = kTasks[i];
        if (t.quantity == 0)
            continue;
        SCOPED_TRACE(t.code);
        main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        int row = 0;
        OpenSheet(w, i + 1, row);
        if (!row)
            return;
        if (t.article >= 0) {
            main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(articles->parentWidget()));
            // The grid slid back to the first articles with Page Up.
            Click(grid, 1, 2);
            Keyboard::Key(Qt::Key_PageUp);
            ui::LetTimePass(100);
            const int at = ArticleRow(*articles, QString::fromUtf8(kArticles[t.article].description));
            ASSERT_GT(at, 0);
            // The quantity typed with Ctrl held on the article's row chooses it.
            ClickMouse(grid, at, 2);
            for (const QChar ch : Typed(t.line.quantity))
                QTest::keyClick(QApplication::focusWidget(), ch.toLatin1(), Qt::ControlModifier);
            ui::LetTimePass(100);
            EXPECT_EQ(grid.Book().TextRC(at, 1), Typed(t.line.quantity));
            Tool(*articles->SSActiveToolBars1, QStringLiteral("ID_InsertSelection"));
            ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
            continue;
        }
        ui::SheetControl& sheet = Grid(w, 2);
        using namespace BuildUpFields;
        PosteBuildUp& b = w->BuildUp();
        Type(sheet, row, b.GetTheColFromField(Description), QString::fromUtf8(t.line.description));
        Type(sheet, row, b.GetTheColFromField(Unit), QString::fromUtf8(t.line.unit));
        Type(sheet, row, b.GetTheColFromField(Quantity), Typed(t.line.quantity));
        Type(sheet, row, b.GetTheColFromField(PricePerUnit), Typed(t.line.price));
        Type(sheet, row, b.GetTheColFromField(TimePerUnit), Typed(t.line.hours));
        Type(sheet, row, b.GetTheColFromField(TimeKind), QString::number(t.line.labour));
        ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    }
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));

    // --- The margin: the selling price typed into C7 of "Calcul2" as a formula over the cost;
    // formulas are written with the decimal point whatever the regional settings.
    View(QStringLiteral("ID_Feuilled'environnement"));
    environment.Book().SetSheet(2);
    Type(environment, 7, 3, QStringLiteral("=H7*1.15"));
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(environment.Book().FormulaSRC(2, 7, 3), QStringLiteral("H7*1.15"));

    // --- The taxes ticked, in the bill of quantities, and the prices recalculated there.
    View(QStringLiteral("ID_Bordereau"));
    ui::TestScript::AnswerFormAs<TVAEuro>([](TVAEuro& d) {
        d.SSCheck1->click();
        d.Command1->click();
    });
    Tool(QStringLiteral("ID_MentionsspécTVAEURO"));
    AnswerRecalculation();
    Tool(QStringLiteral("ID_SommePR"));
    AnswerRecalculation();
    Tool(QStringLiteral("ID_SommePV"));
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    ExpectBill(w, f, "recalculated");
    EXPECT_NEAR(environment.Book().NumberSRC(2, 10, 3), kMargin, 1e-6);

    // --- Saved with Ctrl+S, closed with Ctrl+W, opened again with Ctrl+O.
    AnswerZipWindow();
    Click(*bill, 1, 1);
    Keyboard::Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    Click(*bill, 1, 1);
    Keyboard::Key(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    EXPECT_TRUE(fs::FileExists(Folder + QStringLiteral("Maison Martin.DVZ")));
    ui::TestScript::ClearLog();
    ui::TestScript::AnswerPaths({Folder + QStringLiteral("Maison Martin.DVZ")});
    AnswerZipWindow();
    QApplication::setActiveWindow(main_);
    QTest::keyClick(main_, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    ui::TestScript::ClearLog();
    w = Current();
    bill = &Grid(w, 0);
    ExpectBill(w, f, "reopened");

    // --- The report generator, started by the quotation window on the hand-over it writes (the
    // start is taken here and the generator's own start runs in this process).
    QString workbook;
    winsys::SetLaunchInterceptor([&](const winsys::LaunchRequest& r) {
        if (r.program.endsWith(QStringLiteral("ZX6RGN.EXE"), Qt::CaseInsensitive)) {
            EXPECT_TRUE(PassThroughReportGen::Main({}));
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* g = qobject_cast<ReportGen*>(top); g && g->isVisible())
                    generator_ = g;
        } else if (r.kind == QLatin1String("Query") && r.output) {
            // The desktop has an application for workbooks.
            *r.output = QStringLiteral("calc.desktop\n");
        } else if (r.kind == QLatin1String("OpenUrl")) {
            workbook = r.program;
        }
        return true;
    });
    View(QStringLiteral("ID_Bordereau"));
    Tool(QStringLiteral("ID_Generateuretats"));
    ASSERT_NE(generator_.data(), nullptr) << testsupport::ScriptLog();
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    clock_.Advance(250);
    ReportGen& g = *generator_;

    // Printed to PDF with no system printer: the file asked for beside the quotation, and told.
    const QString pdf = Folder + QStringLiteral("Maison Martin.pdf");
    ui::TestScript::AnswerFormAs<Preview>([](Preview& p) { p.Command11->click(); });
    ui::TestScript::AnswerPaths({pdf});
    ui::TestScript::Answer(ui::vbOK);
    Tool(*g.SSActiveToolBars1, QStringLiteral("ID_Imprimer"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le document a été enregistré dans le fichier ") + fs::ToNative(pdf) +
                          QLatin1Char('.')})
        << testsupport::ScriptLog();
    QString text = printtest::PdfText(fs::ToNative(pdf));
    text.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("MONTANT TOTAL T.T.C. (EUR)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(French(taxed))) << French(taxed).toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(French(f.sellAll))) << French(f.sellAll).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Béton de fondation C25/30")));
    ui::TestScript::ClearLog();

    // Exported as a workbook, opened by the desktop's application for it, and read back. The
    // desktop is one whose opener and type query are on the PATH; it is asked through the interceptor, never run.
    const QString desktop = TempFolder + QStringLiteral("desktop");
    QDir().mkpath(fs::ToNative(desktop));
    for (const char* tool : {"xdg-open", "xdg-mime"}) {
        QFile opener(fs::ToNative(desktop) + QLatin1Char('/') + QLatin1String(tool));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 1\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(fs::ToNative(desktop)));
    ui::TestScript::AnswerFormAs<ExportWhat>([](ExportWhat& d) {
        if (d.Check6->isChecked())
            d.Check6->click();
        d.Command4->click();
    });
    Tool(*g.SSActiveToolBars1, QStringLiteral("ID_Export"));
    qputenv("PATH", path);
    ASSERT_FALSE(workbook.isEmpty()) << testsupport::ScriptLog();
    sheet::Workbook back;
    back.Read(fs::ToWindows(workbook));
    bool found = false;
    for (int r = 1; r <= back.LastUsedRow(1) && !found; ++r)
        if (back.TextSRC(1, r, 2) == QStringLiteral("MONTANT TOTAL T.T.C. (EUR)")) {
            found = true;
            // The amount, a number, in the last filled column of the line.
            int last = back.LastUsedColumn(1);
            while (last > 2 && back.ValueSRC(1, r, last).kind == sheet::CellKind::Empty)
                --last;
            ASSERT_EQ(back.ValueSRC(1, r, last).kind, sheet::CellKind::Number);
            EXPECT_NEAR(back.NumberSRC(1, r, last), taxed, 0.005);
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

} // namespace
