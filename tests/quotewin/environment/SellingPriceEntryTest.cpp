#include "tests/quotewin/editing/EditingFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/Events.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "printing/Recalcul.h"
#include "quotewin/environment/EnvironTemplate.h"

#include <QAction>

namespace {

using testsupport::Keyboard;
namespace T = EnvironTemplate;

constexpr int kSummary = T::SummarySheet;

// The margin of a quotation is set by typing its selling price, a value or a formula, into C7 of
// the price summary in the environment view; the coefficient C10 next to it is computed.
class SellingPriceEntryTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        Keyboard::Show(*main_);
    }
    static ui::SheetControl& Grid(Poste* w) { return *qobject_cast<ui::SheetControl*>(w->F1Book1(1)); }
    static sheet::Workbook& Book(Poste* w) { return w->Environment().Book(); }
    // The environment tool, then the tab of the price summary, as the user clicks them.
    void ShowSummary(Poste* w) {
        Click("ID_Feuilled'environnement");
        ui::TabStrip& tabs = *w->TabStrip1[0];
        const int tab = tabs.IndexOf(QStringLiteral("A2"));
        ASSERT_GT(tab, 0);
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(tab - 1).center());
        QApplication::processEvents();
        ASSERT_EQ(Book(w).Sheet(), kSummary);
    }
    // A click on the cell, then the text typed into what has the focus and Enter.
    static void TypeInto(Poste* w, int row, int col, const QString& text) {
        ui::SheetControl& grid = Grid(w);
        QWidget* view = grid.focusProxy();
        const QPoint at = ui::ToPixels(grid.View().CellRectangle(row, col)).center() - view->pos();
        // The click activates the window too, as it does after a progress window closed.
        QApplication::setActiveWindow(view->window());
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        ASSERT_EQ(Book(w).Row(), row);
        ASSERT_EQ(Book(w).Col(), col);
        Keyboard::Keys(text);
        Keyboard::Key(Qt::Key_Return);
        QApplication::processEvents();
    }
    // The total and one task of quantity 2 with a supply of 500 on its build-up sheet.
    static testsupport::QuotationContent OneTask() {
        testsupport::QuotationContent c;
        c.tasks = {{.index = testsupport::TaskIndex({1}), .position = 0, .quantity = 1, .isAMinute = false},
                   {.index = testsupport::TaskIndex({1, 1}), .position = 1, .label = QStringLiteral("Dalle"),
                    .quantity = 2, .isAMinute = true}};
        c.lines = {{.task = testsupport::TaskIndex({1, 1}), .line = 0},
                   {.task = testsupport::TaskIndex({1, 1}), .line = 1, .description = QStringLiteral("Béton"),
                    .quantity = 1, .pricePerUnit = 500, .totalSupply = 500, .fields = {{QStringLiteral("SupplyKind"), 1}}}};
        return c;
    }
    static void ExpectCoefficientRefusesInput(Poste* w) {
        const QString coefficient = Book(w).FormulaSRC(kSummary, 10, 3);
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        TypeInto(w, 10, 3, QStringLiteral("5"));
        EXPECT_EQ(Book(w).FormulaSRC(kSummary, 10, 3), coefficient);
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Les cellules verrouillées ne peuvent être modifiées")});
    }
    // The progress window of the next recalculation, left to close by itself.
    static void AnswerProgress() {
        ui::TestScript::AnswerFormAs<Recalcul>([](Recalcul& window) {
            for (int waited = 0; window.isVisible() && waited < 60000; waited += 50)
                ui::LetTimePass(50);
        });
    }
    void Click(const char* tool) {
        main_->SSToolBarsMDIZX->Action(QString::fromUtf8(tool))->trigger();
        QApplication::processEvents();
    }
};

TEST_F(SellingPriceEntryTest, ANewQuotationTakesItsSellingPriceInC7AndKeepsC10Computed) {
    Poste* w = NewQuotation(QStringLiteral("marge.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ASSERT_EQ(w->PVMode, 0);
    ShowSummary(w);
    EXPECT_EQ(Book(w).Formats().FormatSRC(kSummary, 7, 3).fill.foreground,
              Book(w).Formats().MakeColor(T::InputFill));
    ui::TestScript::ClearLog();
    TypeInto(w, 7, 3, QStringLiteral("=H7*1.15"));
    EXPECT_EQ(Book(w).FormulaSRC(kSummary, 7, 3), QStringLiteral("H7*1.15"));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
    ExpectCoefficientRefusesInput(w);
}

// A quotation whose stored environment has C7 locked and its margin as a fraction, as quotations
// made before were stored, is put right when it opens, in both modes where the user types the
// selling price; the selling price, the coefficient and, in mode 0, the task's price follow.
TEST_F(SellingPriceEntryTest, AStoredSummaryWithC7LockedIsRepairedAtOpening) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        sheet::Workbook old;
        T::Build(old);
        old.Formats().FormatRange(kSummary, sheet::Range::Cell(7, 3), [](sheet::CellFormat& f) {
            f.locked = true;
            f.fill = {};
        });
        // The margin as a fraction of the selling price, where the tasks take it in percent.
        old.SetFormulaSRC(kSummary, 10, 8, QStringLiteral("IF(C7<>0,(C7-H7)/C7,0)"));
        const QString stored = TempFolder + QStringLiteral("OLDENV.VTS");
        old.Write(stored, sheet::FileType::Workbook);
        testsupport::QuotationContent content = OneTask();
        content.environment = Bytes(stored);
        fs::Kill(stored);
        const QString dev = Folder + QStringLiteral("ancien%1.DEV").arg(mode);
        testsupport::BuildQuotation(dev, content);
        {
            const db::DatabasePtr d = TheWorkspace->OpenDatabase(dev);
            ForMainOnly::SetQuotationOptionIn(*d, QStringLiteral("Envir_Mode"), mode);
            d->Close();
        }
        Open(dev);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        Poste* w = Current();
        ASSERT_EQ(w->PVMode, mode);
        ShowSummary(w);
        // The environment recalculated from the build-up sheets.
        AnswerProgress();
        Click("ID_Somme");
        EXPECT_FALSE(Book(w).Formats().LockedSRC(kSummary, 7, 3));
        EXPECT_EQ(Book(w).Formats().FormatSRC(kSummary, 7, 3).fill.foreground,
                  Book(w).Formats().MakeColor(T::InputFill));
        const double cost = Book(w).NumberSRC(kSummary, 7, 8);
        EXPECT_GT(cost, 0);
        ui::TestScript::ClearLog();
        TypeInto(w, 7, 3, QStringLiteral("=H7*1.15"));
        EXPECT_EQ(Book(w).FormulaSRC(kSummary, 7, 3), QStringLiteral("H7*1.15"));
        EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
        const double price = Book(w).NumberSRC(kSummary, 7, 3);
        EXPECT_NEAR(price, cost * 1.15, 1e-6);
        EXPECT_NEAR(Book(w).NumberSRC(kSummary, 10, 3), 1.15, 1e-9);
        EXPECT_NEAR(Book(w).NumberSRC(kSummary, 10, 8), 100 * (price - cost) / price, 1e-9);
        ExpectCoefficientRefusesInput(w);
        // Mode 0 gives every task the quotation's margin: the global recalculation prices the
        // task at the selling price typed.
        if (mode == 0) {
            ui::TestScript::ClearLog();
            AnswerProgress();
            Click("ID_SommePV");
            EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{}) << testsupport::ScriptLog();
            const db::RecordsetPtr task = w->State().WPRObject->OpenRecordset(
                QStringLiteral("SELECT WPRSellingTotalPrice FROM WordProc WHERE WPRIndex = ?"), db::dbOpenSnapshot,
                {testsupport::TaskIndex({1, 1})});
            EXPECT_NEAR(task->Fields(0).Value().toDouble(), price, 0.005);
            task->Close();
        }
        CloseWindow(w);
    }
}

} // namespace
