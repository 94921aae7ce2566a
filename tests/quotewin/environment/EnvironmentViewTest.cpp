/*
 * Checks how the environment view of a quotation window follows its state. Three option words
 * decide which sheets get a tab when the sheet bar is filled; the active sheet, cell and pricing
 * mode decide the panels, tools and banner when the view is set up. GoDirectlyToEnviron opens the
 * view and, for a rate tool, picks its sheet, or refuses with a message when the currency tab is
 * hidden. The tests set the state first, then call the method that applies it, then read the
 * widgets.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/environment/EnvironTemplate.h"

#include <QLabel>
#include <QPushButton>

namespace {

// View E of a quotation window: the sheet tabs that the option words show, the panels and tools
// that follow the active sheet and cell, and the jumps to the rate sheets.
class EnvironmentViewTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        w_ = NewQuotation(QStringLiteral("vue.dev"));
        ASSERT_NE(w_, nullptr) << testsupport::ScriptLog();
        ui::TestScript::ClearLog();
    }
    PosteEnvironment& Env() { return w_->Environment(); }
    sheet::Workbook& Book() { return w_->Environment().Book(); }
    // Tabs count from 1, and a key is A plus the sheet number, so a hidden sheet leaves a gap in
    // the keys but not in the positions.
    QStringList TabKeys() const {
        QStringList keys;
        for (int i = 1; i <= w_->TabStrip1[0]->Count(); ++i)
            keys << w_->TabStrip1[0]->Key(i);
        return keys;
    }
    void Words(int first, int second, int third) {
        w_->EnvirWord = int16_t(first);
        w_->SecondEnvirWord = int16_t(second);
        w_->ThirdEnvirWord = int16_t(third);
    }
    // Shows view E on a sheet and a cell, as the tab and a click on the cell would.
    void ShowCell(int sheetNumber, int row, int col) {
        // The view is opened before the sheet and cell are chosen; SetupEnvironView comes last so
        // that the panels reflect that cell.
        Env().GoDirectlyToEnviron(-1);
        Book().SetSheet(sheetNumber);
        Book().SetActiveCell(row, col);
        Env().SetupEnvironView();
    }
    bool ToolEnabled(const char* id) const {
        return main_->SSToolBarsMDIZX->Tools(QString::fromUtf8(id)).Enabled();
    }
    // isHidden looks at the frame's own flag, whereas isVisible would also be false whenever a
    // parent window is not shown.
    QString Banner() const { return w_->Frame6->isHidden() ? QString() : w_->Label5->Caption(); }
    Poste* w_ = nullptr;
};

TEST_F(EnvironmentViewTest, TheTabsAreThoseTheOptionWordsShowInSheetOrder) {
    // The low four bits of the second word hide sheets 1, 2, 8 and 9, while the other bits used
    // here show a sheet. In the last case 32 is bit 5 and shows A20, 8192 is bit 13 and shows A28,
    // and 256 in the third word shows A37. Sheets 3 and 4 have a tab in each case.
    const struct Case {
        int first, second, third;
        QStringList keys;
    } cases[] = {
        {0, 0, 0, {"A1", "A2", "A3", "A4", "A8", "A9"}},
        // Makers, families and user fields shown; the summary sheets and the currencies hidden.
        {7, 1 | 2 | 4 | 8, 0, {"A3", "A4", "A5", "A6", "A7"}},
        // The first and the ninth free sheet of the second word, the last of the third.
        {0, 15 | 32 | 8192, 256, {"A3", "A4", "A20", "A28", "A37"}},
    };
    for (const Case& c : cases) {
        Words(c.first, c.second, c.third);
        Env().FillTheSheetBar();
        EXPECT_EQ(TabKeys(), c.keys) << c.first << " " << c.second << " " << c.third;
    }
    Words(0, 0, 0);
    Env().FillTheSheetBar();
    EXPECT_EQ(w_->TabStrip1[0]->Caption(5), QStringLiteral("Monnaies"));
    EXPECT_TRUE(w_->TabStrip1[0]->font().bold());
    // A workbook of fewer sheets has tabs for those it has.
    Book().SetNumSheets(4);
    Env().FillTheSheetBar();
    EXPECT_EQ(TabKeys(), QStringList({"A1", "A2", "A3", "A4"}));
}

TEST_F(EnvironmentViewTest, HidingTheActiveSheetsTabMakesTheFirstShownSheetActive) {
    Words(0, 0, 0);
    Book().SetSheet(8);
    Env().FillTheSheetBar();
    EXPECT_EQ(w_->TabStrip1[0]->SelectedKey(), QStringLiteral("A8"));
    // Hides sheets 1 and 8 together, so that falling back to the first shown sheet gives 2 and
    // cannot be confused with going to sheet 1.
    Words(0, 1 | 4, 0);
    Env().FillTheSheetBar();
    EXPECT_EQ(Book().Sheet(), 2);
    EXPECT_EQ(w_->TabStrip1[0]->SelectedKey(), QStringLiteral("A2"));
}

TEST_F(EnvironmentViewTest, TheDisplayPanelAndPageToolsFollowTheSheet) {
    const struct Case {
        int sheet;
        bool backToBuildUp;
        int panelHeight; // 0: hidden
        bool pageTools;
    } cases[] = {{3, false, 1635, false}, {4, true, 2275, false}, {8, false, 1635, false},
                 {5, false, 0, false},    {2, false, 0, true},    {20, false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        Env().GoDirectlyToEnviron(-1);
        // The button's state is set before SetupEnvironView because the case that shows it expects
        // a taller panel, 2275 twips instead of 1635.
        w_->CommandX[5]->setVisible(c.backToBuildUp);
        Book().SetSheet(c.sheet);
        Env().SetupEnvironView();
        EXPECT_EQ(ToolEnabled("ID_Zoned'impression"), c.pageTools);
        EXPECT_EQ(ToolEnabled("ID_Miseenpage"), c.pageTools);
        EXPECT_EQ(!w_->SSPanel6->isHidden(), c.panelHeight != 0);
        if (c.panelHeight == 0)
            continue;
        const QRect panel = Env().DisplayPanelTwips;
        EXPECT_EQ(panel.height(), c.panelHeight);
        // 300 twips from the grid's bottom-right corner, within a pixel's rounding.
        const double k = 1440.0 / w_->logicalDpiY();
        const QRect grid = w_->F1Book1(1)->geometry();
        // k is the number of twips in a pixel: at 96 dpi it is 15, so the gap is 20 pixels and the
        // tolerance 2. QRect::right() is one pixel short of left plus width, which the tolerance
        // absorbs.
        EXPECT_NEAR(grid.right() * k - (panel.left() + panel.width()), 300, 2 * k);
        EXPECT_NEAR(grid.bottom() * k - (panel.top() + panel.height()), 300, 2 * k);
    }
}

TEST_F(EnvironmentViewTest, TheBottomPanelShowsWhatTheCellAllowsUnderEachMode) {
    Book().Protection().SetProtected(false, 4);
    Book().SetFormulaSRC(4, 10, 7, QStringLiteral("1.2*2"));
    Book().SetFormulaSRC(4, 10, 8, QStringLiteral("C10*3"));
    Book().Protection().SetProtected(false, 3);
    Book().SetTextSRC(3, 6, 6, QStringLiteral("Jour"));
    const QString impossible = QStringLiteral("EDITION IMPOSSIBLE ICI");
    // Column 7 of sheet 4 holds a formula of constants and column 8 one that refers to a cell:
    // mode 2 refuses the second, mode 1 shows both. Formulas get a leading equals sign, plain text
    // such as Jour does not.
    const struct Case {
        int mode, sheet, row, col;
        QString banner; // empty: hidden
    } cases[] = {
        {2, 4, 10, 7, QStringLiteral("=1.2*2")},
        {2, 4, 10, 8, impossible},
        {1, 4, 10, 7, QStringLiteral("=1.2*2")},
        {1, 4, 10, 8, QStringLiteral("=C10*3")},
        // Type 0 keeps its label and time unit.
        {0, 3, 4, 2, impossible},
        {0, 3, 4, 6, impossible},
        {0, 3, 6, 6, QStringLiteral("Jour")},
        {0, 3, 6, 2, QString()},
        {0, 6, 10, 2, impossible},
        {0, 1, 5, 5, QString()},
        {0, 2, 7, 3, QString()},
        {0, 20, 1, 1, QString()},
    };
    for (const Case& c : cases) {
        w_->PVMode = int16_t(c.mode);
        ShowCell(c.sheet, c.row, c.col);
        EXPECT_EQ(Banner(), c.banner) << c.mode << " " << c.sheet << " " << c.row << " " << c.col;
    }
}

TEST_F(EnvironmentViewTest, TheRateToolsOpenTheirSheetInViewE) {
    Words(0, 0, 0);
    const struct Case {
        int16_t tool;
        int sheet;
        const char* status;
    } cases[] = {{0, 4, "Edition des types de fournitures..."},
                 {1, 3, "Edition des types de personnels..."},
                 {2, 8, "Edition des monnaies..."}};
    for (const Case& c : cases) {
        // Reset for each tool, otherwise the E left by the previous jump would satisfy the check
        // below.
        w_->TheWhereAmIStringValue = QStringLiteral("A");
        Env().GoDirectlyToEnviron(c.tool);
        EXPECT_EQ(w_->TheWhereAmIStringValue, QStringLiteral("E"));
        EXPECT_EQ(Book().Sheet(), c.sheet);
        // The tab selected is the one of the sheet shown.
        EXPECT_EQ(w_->TabStrip1[0]->SelectedKey(), QStringLiteral("A%1").arg(c.sheet));
        EXPECT_EQ(w_->SSPanel5->text(), QString::fromUtf8(c.status));
        EXPECT_FALSE(w_->SSPanel5->isVisible());
        EXPECT_FALSE(w_->F1Book1(1)->isHidden());
    }
    EXPECT_TRUE(testsupport::NoMessageShown());

    // With the currency tab hidden nothing moves.
    Words(0, 4, 0);
    // The second word now hides sheet 8, which tool 2 opens. View A and sheet 3 are the known
    // start that the last checks expect unchanged.
    w_->TheWhereAmIStringValue = QStringLiteral("A");
    Book().SetSheet(3);
    ui::TestScript::Answer(ui::vbOK);
    Env().GoDirectlyToEnviron(2);
    const ui::DialogRecord* shown = ui::TestScript::FindMessage(
        QStringLiteral("La feuille d'entrée des monnaies n'est pas affichée. Utilisez le menu 'Option' / "
                       "'Environnement' pour l'afficher SVP."));
    // Must stop the test on failure, as the pointer is dereferenced just below.
    ASSERT_NE(shown, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(shown->title.value_or(QString()), QStringLiteral("Feuille masquée"));
    EXPECT_EQ(shown->icon, ui::vbExclamation);
    EXPECT_EQ(w_->TheWhereAmIStringValue, QStringLiteral("A"));
    EXPECT_EQ(Book().Sheet(), 3);
}

} // namespace
