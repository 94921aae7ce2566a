// The header pages of the report's template in the real report window: opened and left through
// the page tools of the real toolbar, typed into and deleted from through the keyboard, with the
// widths and the rebuild the report takes back.
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/db/Database.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/sheetcontrol/dialogs/FormatPages.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "quotefile/forms/ScriptInHeader.h"
#include "tests/platform/ui/picture/WmfBuilder.h"
#include "tests/platform/ui/print/PdfText.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/PasteNameGen.h"
#include "reportgen/window/EmulateListBox.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportPageBreakBar.h"
#include "tests/reportgen/HeaderEditingFixture.h"
#include "tests/support/TypeInto.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace PassThroughReportGen;
using testsupport::HeaderEditingTest;
using testsupport::kCannotEdit;

// Each turn clicks its tool twice: the first click opens the page and the second leaves it. The
// three turns share one window, so each starts from the widths the turn before left behind, and
// the mark put in the report ahead of the loop has to outlive all three. A rebuild in one turn
// would therefore fail the later turns as well.
TEST_F(HeaderEditingTest, EachPageToolOpensItsSheetWithTheEditorsToolsAndLeavesWithTheReportsBack) {
    struct Case {
        const char* tool;
        int sheet;
        const char* others[2];
    };
    // The page tools lead to sheets 1, 3 and 4 of the template. Sheet 2 is no page: these tests
    // read and write settings in its cells, such as row 25 for the price view and rows 118 to 122
    // for the copied block.
    const Case cases[] = {
        {"ID_FirstPage", 1, {"ID_CommonPage", "ID_OptionPage"}},
        {"ID_CommonPage", 3, {"ID_FirstPage", "ID_OptionPage"}},
        {"ID_OptionPage", 4, {"ID_FirstPage", "ID_CommonPage"}},
    };
    // The tools that must be disabled while a page is open. The help, zoom and column display
    // tools are left out because they stay usable, and so are the page tools, which are checked
    // case by case.
    const QStringList closed = QStringLiteral(
        "ID_Fermer ID_Export ID_SendMail ID_Word ID_Macro ID_Supprimertouslessauts ID_MatchTree ID_Conformer "
        "ID_ShowHideBord ID_Showgrouped ID_NSZero ID_Reinit ID_InsertPageBreak ID_CalcPV ID_Imprimer ID_PrintPreview "
        "ID_Photo ID_ApplyCurrentValues ID_Album ID_Letters ID_LoadProfil ID_DisplayRef ID_Percent ID_MaskDetail "
        "ID_NoGroup ID_RecordProfil ID_ConfPrinter ID_Type ID_PVPR ID_Formatnombre ID_FormatMinutes")
                                   .split(u' ');
    // This is not the closed list turned round. Eight tools closed by the page, ID_Showgrouped,
    // ID_CalcPV, ID_ApplyCurrentValues, ID_DisplayRef, ID_Percent, ID_MaskDetail, ID_NoGroup and
    // ID_PVPR, are missing here, so nothing is claimed about them after leaving. The help, zoom,
    // page and column display tools are added.
    const QStringList reopened = QStringLiteral(
        "ID_Fermer ID_Export ID_SendMail ID_Word ID_Macro ID_Supprimertouslessauts ID_MatchTree ID_Conformer "
        "ID_ShowHideBord ID_NSZero ID_Reinit ID_InsertPageBreak ID_Imprimer ID_PrintPreview ID_Photo ID_Album "
        "ID_Letters ID_LoadProfil ID_RecordProfil ID_Help ID_ConfPrinter ID_Type ID_Formatnombre ID_LastPage "
        "ID_FirstPage ID_CommonPage ID_OptionPage ID_ZoomAvant ID_ZoomArrière ID_DisplayColumn ID_FormatMinutes")
                                     .split(u' ');
    MarkReport();
    // Read once before the loop: each page must open at the report's zoom, and no turn changes it.
    const int zoom = Report().Display().View(1).zoom;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Click(c.tool);
        EXPECT_EQ(Tool(c.tool).State(), 1);
        EXPECT_TRUE(g_->HeaderEditingShown);
        EXPECT_TRUE(g_->Headers().Book2->isVisible());
        EXPECT_FALSE(g_->ReportView->isVisible());
        EXPECT_FALSE(g_->SSPanel1->isVisible());
        // The control hands its focus to the grid inside it, so the widget that holds the focus is
        // a child of Book2 and not Book2 itself.
        EXPECT_EQ(QApplication::focusWidget()->parentWidget(), g_->Headers().Book2);
        EXPECT_EQ(Templ().Sheet(), c.sheet);
        EXPECT_TRUE(bars_->Bands(QStringLiteral("Edition")).Visible());
        for (const QString& id : closed)
            EXPECT_FALSE(bars_->Tools(id).Enabled()) << id.toStdString();
        for (const char* id : {"ID_Help", "ID_ZoomAvant", "ID_ZoomArrière", "ID_DisplayColumn", c.tool})
            EXPECT_TRUE(Tool(id).Enabled()) << id;
        // With the two other page tools disabled, an open page has to be left through its own tool
        // before another can be opened.
        for (const char* id : {c.others[0], c.others[1], "ID_LastPage", "ID_SpecialData", "ID_FormatSpecial",
                               "ID_AddTotal"})
            EXPECT_FALSE(Tool(id).Enabled()) << id;
        EXPECT_EQ(g_->ID_PVPR->currentIndex(), 2);
        // Columns can be added or removed on the first page alone; for sheets 3 and 4 both tools
        // must be disabled.
        EXPECT_EQ(Tool("ID_AddColumn").Enabled(), c.sheet == 1);
        EXPECT_EQ(Tool("ID_KillColumn").Enabled(), c.sheet == 1);
        EXPECT_TRUE(Tool("ID_SeeAllCols").Enabled() && Tool("ID_SeeAllCols").Visible());
        // The price tool pressed comes from the template itself: a value other than zero in row
        // 25, column 1 of sheet 2 presses ID_PRValid, and zero presses ID_PVValid.
        EXPECT_EQ(Tool(Templ().NumberSRC(2, 25, 1) != 0 ? "ID_PRValid" : "ID_PVValid").State(), 1);
        EXPECT_TRUE(g_->Headers().Book2->Display().RowHeadingsShown() && g_->Headers().Book2->Display().ColHeadingsShown());
        EXPECT_FALSE(Templ().Display().View(c.sheet).gridLines);
        EXPECT_EQ(Templ().Display().View(c.sheet).zoom, zoom);
        EXPECT_EQ(Templ().MaxCol(c.sheet), 50);
        EXPECT_FALSE(Templ().Protection().Protected(c.sheet));
        // Opening a page lays the report's columns over it, widths and hidden states alike, for
        // columns 1 to 50. This is what carries the width set in one turn into the next page
        // opened.
        for (int col = 1; col <= 50; ++col) {
            EXPECT_EQ(Templ().Layout().ColWidthTwips(col, c.sheet), Report().Layout().ColWidthTwips(col, 1))
                << col;
            EXPECT_EQ(Templ().Layout().ColHidden(col, c.sheet), Report().Layout().ColHidden(col, 1)) << col;
        }

        // Widths changed on the page reach the report and the two other pages, columns 1 to 50.
        Templ().Layout().SetColWidthTwips(3, 3, 1777 + c.sheet, c.sheet);
        // Column 51 lies just past the fifty that are copied. Its width of 999 has to stay on the
        // page, which is checked against the report after leaving.
        Templ().Layout().SetColWidthTwips(51, 51, 999, c.sheet);
        Click(c.tool);
        EXPECT_EQ(Tool(c.tool).State(), 0);
        EXPECT_FALSE(g_->Headers().Book2->isVisible());
        EXPECT_TRUE(g_->ReportView->isVisible());
        EXPECT_TRUE(g_->ReportSheetShown);
        EXPECT_FALSE(bars_->Bands(QStringLiteral("Edition")).Visible());
        for (const QString& id : reopened)
            EXPECT_TRUE(bars_->Tools(id).Enabled()) << id.toStdString();
        // The special column tools depend on a selection in the first page's definition rows, so
        // they stay disabled in the report view too.
        for (const char* id : {"ID_SpecialData", "ID_FormatSpecial", "ID_AddTotal"})
            EXPECT_FALSE(Tool(id).Enabled()) << id;
        EXPECT_TRUE(Report().Protection().Protected(1));
        // The width differs from turn to turn, 1778, then 1780, then 1781, so a value left over
        // from an earlier page cannot pass for the one just copied.
        EXPECT_EQ(Report().Layout().ColWidthTwips(3, 1), 1777 + c.sheet);
        for (int s : {1, 3, 4})
            for (int col = 1; col <= 50; ++col)
                EXPECT_EQ(Templ().Layout().ColWidthTwips(col, s), Report().Layout().ColWidthTwips(col, 1))
                    << s << ':' << col;
        EXPECT_NE(Report().Layout().ColWidthTwips(51, 1), 999)
            << "beyond the fifty columns nothing is copied";
        // Whichever page was open, leaving puts the template back on sheet 1.
        EXPECT_EQ(Templ().Sheet(), 1);
        EXPECT_FALSE(Rebuilt()) << "a page whose content did not change rebuilds nothing";
    }
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

// The value in row 25 is written while no page is open, then read back through the toolbar: the
// pressed tool shows it while the page is open, and the price view's enabled state shows it once
// the page is left.
TEST_F(HeaderEditingTest, ACostsOnlyTemplatePressesItsToolAndLeavesThePriceViewDisabled) {
    const struct {
        double cell25;
        const char* pressed;
        bool priceViewEnabled;
    } cases[] = {{1, "ID_PRValid", false}, {0, "ID_PVValid", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        Templ().SetNumberSRC(2, 25, 1, c.cell25);
        Click("ID_FirstPage");
        EXPECT_EQ(Tool(c.pressed).State(), 1);
        // The price view stands at index 2 in both cases while the page is open, so the index
        // alone does not tell a costs-only template from the other kind.
        EXPECT_EQ(g_->ID_PVPR->currentIndex(), 2);
        Click("ID_FirstPage");
        EXPECT_EQ(g_->ID_PVPR->isEnabled(), c.priceViewEnabled);
    }
}

TEST_F(HeaderEditingTest, TheEditedPageMustKeepTenThousandTwipsOfVisibleColumns) {
    // The two totals sit on either side of the limit: 5000 + 5000 = 10000 is accepted in silence,
    // while 5000 + 4999 = 9999 brings the message and the widening.
    for (const int total : {10000, 9999}) {
        SCOPED_TRACE(total);
        ui::TestScript::ClearLog();
        Click("ID_CommonPage");
        // Column 2 hidden: the rule widens it all the same.
        Templ().Layout().SetColHidden(1, 50, true, 3);
        // All fifty columns are hidden first and only then are 4 and 5 shown, so the visible width
        // is exactly the sum of these two. In the other order nothing would be left visible.
        Templ().Layout().SetColHidden(4, 5, false, 3);
        Templ().Layout().SetColWidthTwips(4, 4, 5000, 3);
        Templ().Layout().SetColWidthTwips(5, 5, total - 5000, 3);
        // The answer has to be queued before the click, because the message comes up inside it. It
        // is queued only for the narrow page: the other turn expects no message and would leave
        // the answer unused.
        if (total < 10000)
            ui::TestScript::Answer(ui::vbOK);
        Click("ID_CommonPage");
        if (total < 10000) {
            EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Largeur totale trop faible !")});
            // Column 2 receives the full 10000 and not just the one twip that was short, and the
            // report takes over the corrected width, so the correction comes before the widths are
            // copied back.
            EXPECT_EQ(Templ().Layout().ColWidthTwips(2, 3), 10000);
            EXPECT_EQ(Report().Layout().ColWidthTwips(2, 1), 10000);
        } else {
            EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
        }
        // Whatever the page's widths, the report shows columns again for the next turn.
        Templ().Layout().SetColHidden(1, 9, false, 3);
    }
}

// Two things make leaving a page rebuild the report: content changed on that page, or
// g_->ShouldRepaginate. Each is tried alone, with an opening and leaving that has neither of them
// in between as the control.
TEST_F(HeaderEditingTest, LeavingRebuildsOnlyAChangedPageOrARepaginationOwed) {
    // Typed into the page: rebuilt.
    MarkReport();
    Click("ID_CommonPage");
    TypeInCell(1, 2, QStringLiteral("SARL Dupont"));
    EXPECT_EQ(Templ().TextSRC(3, 1, 2), QStringLiteral("SARL Dupont"));
    Click("ID_CommonPage");
    EXPECT_TRUE(Rebuilt());
    EXPECT_TRUE(g_->ReportView->isVisible());

    // Opened and left: nothing, unless a repagination is owed.
    MarkReport();
    // The same tool twice opens the page and leaves it again with nothing changed.
    Click("ID_OptionPage");
    Click("ID_OptionPage");
    EXPECT_FALSE(Rebuilt());
    // The mark survived the leave just checked, so it need not be set again. Between that leave
    // and the next one only this flag differs, and so the flag alone explains the rebuild.
    g_->ShouldRepaginate = true;
    Click("ID_OptionPage");
    Click("ID_OptionPage");
    EXPECT_TRUE(Rebuilt());
    // Lowered by hand, so that the rest of the test does not depend on what the leave did with the
    // flag.
    g_->ShouldRepaginate = false;
    // The common page's header typed above heads every page after the first.
    EXPECT_GE(g_->CommonHeaderRows, 1);
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

// The height is the page's row count less its six definition rows, and not less than zero: 5 rows
// give 5 - 6, held at 0, 6 rows give 0, 7 give 1 and 9 give 3.
TEST_F(HeaderEditingTest, TheFirstPageHeaderHeightIsMeasuredOnLeavingAndNeverNegative) {
    const struct {
        int rows, height;
    } cases[] = {{5, 0}, {6, 0}, {7, 1}, {9, 3}};
    for (const auto& c : cases) {
        Click("ID_FirstPage");
        // Clears everything below the definition rows, so the text written at row 7 in one turn is
        // gone when the next turn writes at row 9. There the height is still 3 although rows 7 and
        // 8 are empty: the rows are counted, not the filled ones.
        Templ().Ranges().ClearCells(1, sheet::Range{7, 1, sheet::kMaxRows, 50}, sheet::ClearKind::All);
        if (c.rows > 6)
            Templ().SetTextSRC(1, c.rows, 2, QStringLiteral("Ligne d'entête"));
        // Set after the clearing and the writing, so the page ends at exactly this row whatever
        // those two did to its size.
        Templ().SetMaxRow(c.rows, 1);
        Click("ID_FirstPage");
        EXPECT_EQ(g_->FirstHeaderRows, c.height) << c.rows;
    }
}

// Follows the two headers from the keyboard to paper: rows 7 and 8 of the first page and row 1 of
// the common page are typed, the report is printed to a PDF, and the text of its first two pages
// is read back.
TEST_F(HeaderEditingTest, TheHeaderRowsTypedOnTheFirstPageHeadOnlyTheFirstPrintedPage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Click("ID_FirstPage");
    TypeInCell(7, 2, QStringLiteral("Devis pour Monsieur Lefebvre"));
    TypeInCell(8, 2, QStringLiteral("Chantier de la rue Pasteur"));
    Click("ID_FirstPage");
    // Rows 7 and 8 are the first two below the six definition rows, hence a height of 2.
    EXPECT_EQ(g_->FirstHeaderRows, 2);
    Click("ID_CommonPage");
    TypeInCell(1, 2, QStringLiteral("Suite du devis Lefebvre"));
    Click("ID_CommonPage");

    ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
    const QString pdf = dir.filePath(QStringLiteral("entetes.pdf"));
    // The printer object is shared, so the file name must be set before printing and emptied
    // afterwards. Otherwise a later print would still aim at a file in this test's temporary
    // folder.
    ui::ThePrinter().SetOutputFile(pdf);
    ui::TestScript::ClearLog();
    PrintEveryPage();
    ui::ThePrinter().SetOutputFile(QString());
    // Fatal when it fails, because the second page is read next and the test means nothing on a
    // report of a single page.
    ASSERT_GE(printtest::PdfPages(pdf), 2);
    const QString first = printtest::PdfText(pdf, 1, 1), second = printtest::PdfText(pdf, 2, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("Devis pour Monsieur Lefebvre"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Chantier de la rue Pasteur"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Suite du devis Lefebvre"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Suite du devis Lefebvre"))) << second.toStdString();
    // The search is for "Monsieur Lefebvre" because the name alone also stands in the common
    // header, which the second page must carry.
    EXPECT_FALSE(second.contains(QStringLiteral("Monsieur Lefebvre"))) << second.toStdString();
}

TEST_F(HeaderEditingTest, TypingFollowsTheZonesOfTheFirstPage) {
    Click("ID_FirstPage");
    // In the first six rows, typing is taken in row 3 from the special columns on: 3:2 is refused
    // and 3:10 accepted. From row 7 down the header is free, as 7:1 and 12:30 show. Row 2 is
    // refused even in column 10, since the program writes that cell itself.
    const struct {
        int row, col;
        bool accepted;
    } cases[] = {
        {1, 1, false}, {2, 3, false}, {3, 2, false}, {6, 9, false}, {2, 10, false}, {4, 10, false},
        {5, 12, false}, {6, 10, false}, {1, 10, false}, {3, 10, true}, {7, 1, true}, {12, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ':' << c.col);
        ui::TestScript::ClearLog();
        const QString before = Templ().TextSRC(1, c.row, c.col);
        // A refusal shows a message that needs an answer. An accepted cell gets none, and the
        // empty log checked below proves that no message came.
        if (!c.accepted)
            ui::TestScript::Answer(ui::vbOK);
        // One key: each key that would open the editor is refused on its own.
        TypeInCell(c.row, c.col, QStringLiteral("Z"));
        if (c.accepted) {
            EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
            EXPECT_EQ(Templ().TextSRC(1, c.row, c.col), QStringLiteral("Z"));
        } else {
            // The list is compared whole, so the refusal has to be told exactly once for the key
            // typed.
            EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{kCannotEdit});
            EXPECT_EQ(Templ().TextSRC(1, c.row, c.col), before);
        }
    }
    // The special column typed into goes back to a free one.
    PressDelete(3, 10, 3, 10);
    // Column 10 was taken by the "Z" typed at 3:10 in the loop. Emptying row 3 must also set its
    // row 2 back, which ties this check to that accepted case.
    EXPECT_EQ(Templ().TextSRC(1, 2, 10), QStringLiteral("Libre"));
    // The common page takes text anywhere.
    Click("ID_FirstPage");
    Click("ID_CommonPage");
    ui::TestScript::ClearLog();
    // Cell 1:1 is the one refused on the first page, so its acceptance here shows that the zones
    // belong to that page and not to the template as a whole.
    TypeInCell(1, 1, QStringLiteral("Devis"));
    EXPECT_EQ(Templ().TextSRC(3, 1, 1), QStringLiteral("Devis"));
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

TEST_F(HeaderEditingTest, AFormulaTypedInASpecialColumnStaysATextAndMarksTheColumn) {
    Click("ID_FirstPage");
    // Row 2 is given its free word first, so that the change to "FORMULE" can only come from what
    // is typed in row 3.
    Templ().SetTextSRC(1, 2, 11, QStringLiteral("Libre"));
    TypeInCell(3, 11, QStringLiteral("=F8*2"));
    // The space put in front is what keeps the entry a text: the formula is stored to be read, and
    // the template's own cells do not calculate it.
    EXPECT_EQ(Templ().TextSRC(1, 3, 11), QStringLiteral(" =F8*2"));
    EXPECT_FALSE(Templ().HasFormulaSRC(1, 3, 11));
    EXPECT_EQ(Templ().TextSRC(1, 2, 11), QStringLiteral("FORMULE"));

    Templ().SetTextSRC(1, 2, 12, QStringLiteral("Libre"));
    TypeInCell(3, 12, QStringLiteral("   "));
    EXPECT_EQ(Templ().TextSRC(1, 2, 12), QStringLiteral("Libre")) << "blanks mark nothing";
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

// Delete does not simply empty the definition rows. Row 3 is emptied and frees its column, row 4
// goes back to a standard wording, row 5 to no totals, and rows 1, 2 and 6 are refused. Below them
// it clears as usual.
TEST_F(HeaderEditingTest, DeleteWritesEachSpecialRowsEmptyWordAndRefusesTheDefinitionRows) {
    Click("ID_FirstPage");
    Templ().SetTextSRC(1, 2, 10, QStringLiteral("FORMULE"));
    Templ().SetTextSRC(1, 3, 10, QStringLiteral(" =F8*2"));
    Templ().SetTextSRC(1, 5, 10, QStringLiteral("Totaux OUI"));
    PressDelete(3, 10, 3, 10);
    EXPECT_EQ(Templ().TextSRC(1, 3, 10), QString());
    EXPECT_EQ(Templ().TextSRC(1, 2, 10), QStringLiteral("Libre"));
    PressDelete(4, 10, 4, 12);
    EXPECT_EQ(Templ().TextSRC(1, 4, 10), QStringLiteral("cf COL. H"));
    // Code 3 is the one the ID_Center tool writes, so the default wording comes back centred and
    // unwrapped along with its text.
    EXPECT_EQ(Templ().Formats().FormatSRC(1, 4, 10).alignment.horizontal, 3);
    EXPECT_FALSE(Templ().Formats().FormatSRC(1, 4, 10).alignment.wrap);
    PressDelete(5, 10, 5, 10);
    EXPECT_EQ(Templ().TextSRC(1, 5, 10), QStringLiteral("Totaux NON"));
    // The toolbar follows the text just written: the totals tool is released without any new
    // selection being made.
    EXPECT_EQ(Tool("ID_AddTotal").State(), 0);
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();

    // These rows are refused in a special column too. Each turn clears the log and queues its own
    // answer, so a message counted here belongs to this row.
    for (const int row : {1, 2, 6}) {
        ui::TestScript::ClearLog();
        const QString before = Templ().TextSRC(1, row, 10);
        ui::TestScript::Answer(ui::vbOK);
        PressDelete(row, 10, row, 10);
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{kCannotEdit}) << row;
        EXPECT_EQ(Templ().TextSRC(1, row, 10), before) << row;
    }
    // The free header is cleared; a picture selected goes alone.
    ui::TestScript::ClearLog();
    Templ().SetTextSRC(1, 8, 2, QStringLiteral("Client"));
    // The selection covers two cells although only the first held text: an empty cell in the range
    // does not prevent the clearing.
    PressDelete(8, 2, 8, 3);
    EXPECT_EQ(Templ().TextSRC(1, 8, 2), QString());
    Templ().SetTextSRC(1, 8, 2, QStringLiteral("Client"));
    sheet::DrawingObject logo;
    logo.row1 = 8;
    logo.row2 = 9;
    logo.col2 = 3;
    const int id = Templ().Objects().AddObject(logo, 1);
    Templ().Objects().SelectObject(id, false, 1);
    // The key is sent directly and not through PressDelete, which would first move the active cell
    // and select cells, while this case needs the picture to be what is selected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_FALSE(Templ().Objects().HasObject(id, 1));
    // With a picture selected, Delete takes the picture and leaves the text of the cells alone.
    EXPECT_EQ(Templ().TextSRC(1, 8, 2), QStringLiteral("Client"));
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

TEST_F(HeaderEditingTest, TheSelectionEnablesTheSpecialColumnToolsOfItsZone) {
    Click("ID_FirstPage");
    Templ().SetTextSRC(1, 5, 10, QStringLiteral("Totaux OUI"));
    Templ().SetTextSRC(1, 5, 11, QStringLiteral("Totaux NON"));
    // Each tool goes with one row of the special columns: data with row 3, format with row 4,
    // totals with row 5. Data wants a single column, so 3:10-3:11 disables it, while format
    // accepts several, as 4:10-4:14 shows. A range over two rows, a column before 10 or a row
    // below the definitions enables none of them.
    const struct {
        int row1, col1, row2, col2;
        bool data, format, totals;
        int pressed;
    } cases[] = {
        {3, 10, 3, 10, true, false, false, 0},  {3, 10, 3, 11, false, false, false, 0},
        {4, 10, 4, 14, false, true, false, 0},  {4, 10, 5, 10, false, false, false, 0},
        {5, 10, 5, 10, false, false, true, 1},  {5, 11, 5, 11, false, false, true, 0},
        {3, 9, 3, 9, false, false, false, 0},   {8, 12, 8, 12, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row1 << ':' << c.col1 << '-' << c.row2 << ':' << c.col2);
        g_->Headers().Book2->SetSelection(c.row1, c.col1, c.row2, c.col2);
        QApplication::processEvents();
        EXPECT_EQ(Tool("ID_SpecialData").Enabled(), c.data);
        EXPECT_EQ(Tool("ID_FormatSpecial").Enabled(), c.format);
        EXPECT_EQ(Tool("ID_AddTotal").Enabled(), c.totals);
        // The pressed state is compared only where the tool is enabled; elsewhere the table's 0
        // merely fills the column.
        if (c.totals) {
            EXPECT_EQ(Tool("ID_AddTotal").State(), c.pressed);
        }
    }
    // The totals tool and a double click on row 5 toggle the column's totals.
    g_->Headers().Book2->SetSelection(5, 11, 5, 11);
    // Column 11 starts without totals, so the tool must switch it to "Totaux OUI" and the double
    // click below must switch it back.
    Click("ID_AddTotal");
    EXPECT_EQ(Templ().TextSRC(1, 5, 11), QStringLiteral("Totaux OUI"));
    EXPECT_EQ(Tool("ID_AddTotal").State(), 1);
    const QRect cell = g_->Headers().Book2->View().CellRectangle(5, 11);
    QWidget* grid = g_->Headers().Book2->focusProxy();
    // The cell's rectangle is in twips of the control, while the events go to the grid inside it
    // in pixels. The centre is converted first and the grid's own position then taken off.
    const QPoint at = ui::ToPixels(cell.center()) - grid->pos();
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    // The whole gesture toggles once. A second toggle would have left the column at "Totaux OUI".
    EXPECT_EQ(Templ().TextSRC(1, 5, 11), QStringLiteral("Totaux NON"));
    EXPECT_EQ(Tool("ID_AddTotal").State(), 0);
    // Both guards must be down again once the tools have been updated.
    EXPECT_FALSE(g_->ToolEventsMuted || g_->ToolStatesUpdating);
}

TEST_F(HeaderEditingTest, TheReportKeysLockTheReportSwallowCtrlEndAndPageOn) {
    ASSERT_TRUE(g_->ReportView->isVisible());
    // Unlocked on purpose, so that the protection found after the key can only have been put back
    // by the key handling.
    Report().Protection().SetProtected(false, 1);
    g_->ReportView->setFocus();
    QApplication::processEvents();
    g_->ReportView->SetActiveCell(5, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Report().Row(), 5) << "Ctrl+End swallowed";
    EXPECT_TRUE(Report().Protection().Protected(1));
    EXPECT_TRUE(g_->KeyHandlingFlag);
    // Paging down may have to build more lines or may find them ready, so the check is only that
    // the count of lines made does not go back.
    const int made = g_->LastLineMade;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_GE(g_->LastLineMade, made);
    g_->KeysBlocked = true;
    const int row = Report().Row();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(Report().Row(), row) << "blocked keys are swallowed";
    // Released before the test ends, because it would go on swallowing the keys of the report.
    g_->KeysBlocked = false;
}

TEST_F(HeaderEditingTest, AKeyOrAPressLocksTheReportAgainAndTheKeyUpBringsTheReportBack) {
    ASSERT_TRUE(g_->ReportView->isVisible());
    g_->ReportView->setFocus();
    QApplication::processEvents();
    g_->ReportView->SetActiveCell(5, 2);
    // The grid is kept by pointer because the report is hidden further down and then loses the
    // focus, yet the key release must reach the same widget as its press.
    QWidget* reportGrid = QApplication::focusWidget();
    ASSERT_NE(reportGrid, nullptr);

    // Down pages on, then moves as it would; the key marks the report as scrolled by keys for half
    // a second.
    Report().Protection().SetProtected(false, 1);
    QTest::keyClick(reportGrid, Qt::Key_Down);
    EXPECT_EQ(Report().Row(), 6);
    EXPECT_TRUE(Report().Protection().Protected(1));
    EXPECT_TRUE(g_->KeyHandlingFlag);
    // 700 ms of real time leaves a margin beyond the half second after which the flag falls.
    QTest::qWait(700);
    EXPECT_FALSE(g_->KeyHandlingFlag);

    // A key that left the report hidden, with no wait panel in its place, finds it shown again on
    // its release.
    QTest::keyPress(reportGrid, Qt::Key_Right);
    g_->ReportView->hide();
    // The wait panel is the other thing that may stand where the report was. If it were visible,
    // the release would not be expected to bring the report back, so its absence is asserted
    // first.
    ASSERT_FALSE(g_->SSPanel1->isVisible());
    QTest::keyRelease(reportGrid, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_TRUE(g_->ReportView->isVisible());

    // A press in the template locks the report's cells that the template's editing unlocked.
    Click("ID_CommonPage");
    Report().Protection().SetProtected(false, 1);
    QWidget* templateGrid = g_->Headers().Book2->focusProxy();
    // The press is aimed at the middle of cell 2:2, converted from twips of the control to pixels
    // of its grid.
    const QPoint at = ui::ToPixels(g_->Headers().Book2->View().CellRectangle(2, 2).center()) - templateGrid->pos();
    QTest::mouseClick(templateGrid, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_TRUE(Report().Protection().Protected(1));
    Click("ID_CommonPage");
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

// Goes through three states of one template: recorded to a profile, read back over itself, and
// replaced after a file that cannot be read. The text typed on the common page tells them apart,
// since it must survive the first load and be gone after the failed one.
TEST_F(HeaderEditingTest, AProfileLoadedOverTheReportRebuildsItAndAFailedLoadStartsAgainFromTheDefaultTemplate) {
    const QString profile = Folder + QStringLiteral("Entetes.PFL");
    Click("ID_CommonPage");
    TypeInCell(1, 2, QStringLiteral("Entête du profil"));
    Click("ID_CommonPage");
    // The path and the answer are queued before the command, because its dialogs are answered from
    // the queue as they open.
    ui::TestScript::AnswerPaths({profile});
    ui::TestScript::Answer(ui::vbYes);
    g_->Profiles().RecordProfile(false);
    ui::TestScript::ClearLog();

    // The template read is the one the report already shows: the report is laid out again all the
    // same, and the next unchanged page left owes no rebuild.
    MarkReport();
    ui::TestScript::AnswerFormAs<EmulateListBox>([](EmulateListBox& d) { d.Command1->click(); });
    ui::TestScript::AnswerPaths({profile});
    g_->LoadProfileCommand();
    EXPECT_TRUE(Rebuilt());
    EXPECT_TRUE(g_->ReportView->isVisible());
    // The load has done its rebuild itself, so the request for one at the next leave must be down.
    // The option page and the first page are then opened and left to confirm that neither
    // rebuilds.
    EXPECT_FALSE(g_->Pages().ForceRebuildOnLeave);
    EXPECT_EQ(Templ().TextSRC(3, 1, 2), QStringLiteral("Entête du profil"));
    MarkReport();
    Click("ID_OptionPage");
    Click("ID_OptionPage");
    EXPECT_FALSE(Rebuilt());
    MarkReport();
    Click("ID_FirstPage");
    Click("ID_FirstPage");
    EXPECT_FALSE(Rebuilt()) << "first page";

    // A file that is no profile is told, and the report is built again from the default template,
    // the generic profile gone.
    const QString broken = Folder + QStringLiteral("Casse.PFL");
    fs::WriteAllBytesAtomic(broken, QByteArray("pas un profil"));
    // The form's answer and the path are queued again, as the first load used up its own, and the
    // OK is for the message about the unreadable file.
    ui::TestScript::AnswerFormAs<EmulateListBox>([](EmulateListBox& d) { d.Command1->click(); });
    ui::TestScript::AnswerPaths({broken});
    ui::TestScript::Answer(ui::vbOK);
    g_->LoadProfileCommand();
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Impossible de lire ") + broken});
    EXPECT_TRUE(Rebuilt());
    EXPECT_TRUE(g_->ReportView->isVisible());
    // The header that came from the recorded profile has disappeared, which shows that the failed
    // load did not simply keep the template in use.
    EXPECT_NE(Templ().TextSRC(3, 1, 2), QStringLiteral("Entête du profil"));
    EXPECT_FALSE(g_->Pages().ForceRebuildOnLeave);
}

TEST_F(HeaderEditingTest, ClosingTheWindowWithAPageOpenKeepsTheEditedTemplateInTheProfile) {
    Click("ID_CommonPage");
    TypeInCell(1, 2, QStringLiteral("Entête gardée"));
    Templ().Layout().SetColWidthTwips(3, 3, 2345, 3);
    // Leaves the page by the call itself, with no tool clicked. The result has to match the tool's
    // second click: tool released, report shown, widths carried over and the typed text kept.
    g_->Headers().LeaveOpenPage();
    EXPECT_EQ(Tool("ID_CommonPage").State(), 0);
    EXPECT_FALSE(g_->Headers().TemplateViewShown);
    EXPECT_TRUE(g_->ReportView->isVisible());
    EXPECT_EQ(Report().Layout().ColWidthTwips(3, 1), 2345);
    EXPECT_EQ(Templ().TextSRC(3, 1, 2), QStringLiteral("Entête gardée"));
}

// The copied block lives in the template's sheet 2: its row count in row 118, its column count in
// row 119, and its cells from row 120, column 1. Being part of the template, it outlasts the page
// it was copied from.
TEST_F(HeaderEditingTest, ACopiedBlockIsKeptInTheProfileAndPastedAtItsSizeOnAnyPage) {
    Click("ID_FirstPage");
    // Paste before any copy.
    Templ().SetNumberSRC(2, 118, 1, 0);
    // A size of zero rows and zero columns is how the template says that nothing has been copied,
    // which makes the paste below answer with its message.
    Templ().SetNumberSRC(2, 119, 1, 0);
    g_->Headers().Book2->SetSelection(8, 2, 8, 2);
    ui::TestScript::Answer(ui::vbOK);
    Click("ID_Paste");
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Copiez des données à partir d'une en-tête avant de les coller ici SVP !")});
    ui::TestScript::ClearLog();
    // Each cell is named after its place, from "b82" at 8:2 to "b103" at 10:3, so a cell that
    // lands in the wrong position is seen at once.
    for (int r = 8; r <= 10; ++r)
        for (int c = 2; c <= 3; ++c)
            Templ().SetTextSRC(1, r, c, QStringLiteral("b%1%2").arg(r).arg(c));
    g_->Headers().Book2->SetSelection(8, 2, 10, 3);
    Click("ID_Copy");
    EXPECT_EQ(Templ().NumberSRC(2, 118, 1), 3);
    EXPECT_EQ(Templ().NumberSRC(2, 119, 1), 2);
    EXPECT_EQ(Templ().TextSRC(2, 120, 1), QStringLiteral("b82"));
    // The block's last cell keeps its offset: row 120 + (10 - 8) = 122 and column 1 + (3 - 2) = 2.
    EXPECT_EQ(Templ().TextSRC(2, 122, 2), QStringLiteral("b103"));
    Click("ID_FirstPage");

    // On the common page, a 10 x 10 selection takes the 3 x 2 block, twice.
    Click("ID_CommonPage");
    Templ().SetTextSRC(3, 8, 4, QStringLiteral("reste"));
    // The selection is far larger than the block, and only its top left corner counts: the 3 x 2
    // cells fill 5:4 to 7:5. The text at 8:4 stays and 5:6 remains empty, so the block is neither
    // repeated nor the rest wiped.
    g_->Headers().Book2->SetSelection(5, 4, 14, 13);
    Click("ID_Paste");
    EXPECT_EQ(Templ().TextSRC(3, 5, 4), QStringLiteral("b82"));
    EXPECT_EQ(Templ().TextSRC(3, 7, 5), QStringLiteral("b103"));
    EXPECT_EQ(Templ().TextSRC(3, 8, 4), QStringLiteral("reste"));
    EXPECT_EQ(Templ().TextSRC(3, 5, 6), QString());
    // A single selected cell serves as well: from 20:1 the last cell falls at 22:2.
    g_->Headers().Book2->SetSelection(20, 1, 20, 1);
    Click("ID_Paste");
    EXPECT_EQ(Templ().TextSRC(3, 22, 2), QStringLiteral("b103"));
    EXPECT_EQ(Templ().NumberSRC(2, 118, 1), 3) << "the block stays";

    // Cut then paste moves the cells.
    g_->Headers().Book2->SetSelection(20, 1, 22, 2);
    Click("ID_Cut");
    // Cutting empties the source at once, before any paste.
    EXPECT_EQ(Templ().TextSRC(3, 20, 1), QString());
    g_->Headers().Book2->SetSelection(30, 3, 30, 3);
    Click("ID_Paste");
    EXPECT_EQ(Templ().TextSRC(3, 30, 3), QStringLiteral("b82"));
    // The moved block keeps its shape, its last cell going from 22:2 to 32:4, two rows and one
    // column from the corner in both places.
    EXPECT_EQ(Templ().TextSRC(3, 32, 4), QStringLiteral("b103"));
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    Click("ID_CommonPage");
}

TEST_F(HeaderEditingTest, StylesAndAlignmentApplyCellByCellAndTheToolsFollowTheActiveCell) {
    Click("ID_CommonPage");
    sheet::Workbook& t = Templ();
    // The rows the cursor may reach.
    t.SetMaxRow(20, 3);
    const struct {
        const char* name;
        int size;
    } fonts[] = {{"Arial", 10}, {"Times New Roman", 12}, {"Arial", 8}};
    // Three cells with different fonts, all italic and none bold. Had a tool copied one cell's
    // font over the whole selection, the names and sizes checked below would have become the same.
    for (int i = 0; i < 3; ++i) {
        t.Selections().SetSelection(5 + i, 2, 5 + i, 2, 3);
        t.Formats().SetFont(QString::fromUtf8(fonts[i].name), fonts[i].size, 0, 1, 0, 0, -1, -1, -1);
        t.SetTextSRC(3, 5 + i, 2, QStringLiteral("x"));
    }
    g_->Headers().Book2->SetSelection(5, 2, 7, 2);
    Click("ID_Bold");
    for (int i = 0; i < 3; ++i) {
        const sheet::Font f = t.Formats().FontSRC(3, 5 + i, 2);
        EXPECT_TRUE(f.bold) << i;
        EXPECT_TRUE(f.italic) << i;
        EXPECT_EQ(f.name, QString::fromUtf8(fonts[i].name)) << i;
        // Sizes are kept in twentieths of a point, so 10 points read as 200, 12 as 240 and 8 as
        // 160.
        EXPECT_EQ(f.size20, fonts[i].size * 20) << i;
    }
    EXPECT_TRUE(g_->Headers().Book2->isVisible() && g_->Headers().Book2->isEnabled());

    // The size combo, cell by cell too.
    ASSERT_TRUE(bars_->UserComboChoose(Tool("ID_Size"), Tool("ID_Size").List().indexOf(QStringLiteral("14"))));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.Formats().FontSRC(3, 5 + i, 2).size20, 280) << i;
        EXPECT_EQ(t.Formats().FontSRC(3, 5 + i, 2).name, QString::fromUtf8(fonts[i].name)) << i;
    }

    // Whole columns: the rows holding data only.
    const int last = t.LastDataRow(3);
    g_->Headers().Book2->SetSelection(1, 3, sheet::kMaxRows, 3);
    Click("ID_Underline");
    EXPECT_TRUE(t.Formats().FontSRC(3, last, 3).underline);
    // The first row past the data must stay untouched: a whole column selected does not format all
    // the rows of the sheet.
    EXPECT_FALSE(t.Formats().FontSRC(3, last + 1, 3).underline);

    // Alignment: the code and the one pressed tool.
    const struct {
        const char* tool;
        int code;
    } aligns[] = {{"ID_Fusionneretcentrer", 7}, {"ID_Center", 3}, {"ID_AlignLeft", 2}, {"ID_AlignRight", 4}};
    for (const auto& a : aligns) {
        g_->Headers().Book2->SetSelection(5, 2, 5, 4);
        Click(a.tool);
        EXPECT_EQ(t.Formats().FormatSRC(3, 5, 3).alignment.horizontal, a.code) << a.tool;
        for (const auto& other : aligns)
            EXPECT_EQ(Tool(other.tool).State(), other.code == a.code ? 1 : 0) << a.tool << ' ' << other.tool;
    }

    // The format tools follow the cell the user moves to.
    FocusCell(6, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Row 7 was given Arial 8 and then size 14, bold and still italic, which is what the tools
    // must now show. The underline went to column 3 and so is not seen in column 2.
    EXPECT_EQ(t.Row(), 7);
    EXPECT_EQ(Tool("ID_Font").Text(), QStringLiteral("Arial"));
    EXPECT_EQ(Tool("ID_Size").Text(), QStringLiteral("14"));
    EXPECT_EQ(Tool("ID_Bold").State(), 1);
    EXPECT_EQ(Tool("ID_Italic").State(), 1);
    EXPECT_EQ(Tool("ID_Underline").State(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Row 8 was never made bold, so one more step down has to release the tool.
    EXPECT_EQ(Tool("ID_Bold").State(), 0);
    EXPECT_FALSE(g_->ToolStatesUpdating);
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    Click("ID_CommonPage");
}

TEST_F(HeaderEditingTest, TheReportCopiesToTheSystemClipboardAndBeepsOnCutAndPaste) {
    ASSERT_TRUE(g_->ReportView->isVisible());
    const QString shown = Report().TextSRC(1, 3, 2);
    // An empty cell would make the test worthless, since any clipboard text contains an empty
    // string.
    ASSERT_FALSE(shown.isEmpty());
    // Emptied first, so the text found afterwards can only have come from the copy.
    ui::Clipboard::Clear();
    g_->ReportView->SetSelection(3, 2, 3, 2);
    Click("ID_Copy");
    EXPECT_TRUE(ui::Clipboard::Text().contains(shown)) << ui::Clipboard::Text().toStdString();
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    for (const char* id : {"ID_Cut", "ID_Paste"}) {
        SCOPED_TRACE(id);
        ui::TestScript::ClearLog();
        Click(id);
        // The report is not to be edited: cut and paste give one beep and no message, and the cell
        // keeps its text.
        ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(ui::TestScript::Log().front().kind, ui::DialogKind::Beep);
        EXPECT_EQ(Report().TextSRC(1, 3, 2), shown);
    }
}

TEST_F(HeaderEditingTest, ANamePastedIsALiveFormulaAndALockedCellRefusesIt) {
    Click("ID_CommonPage");
    ASSERT_GT(Templ().DefinedNames().NameCount(), 0) << "the build defines the quotation's names";
    const QString name = Templ().DefinedNames().NameAt(1).trimmed();
    FocusCell(2, 3);
    // Plays the user in the form: the list must hold as many names as the template defines, and
    // the chosen one exactly once, before it is selected and confirmed. The same steps serve both
    // the accepted and the refused paste.
    const auto choose = [&](PasteNameGen& d) {
        ASSERT_EQ(d.List1->count(), Templ().DefinedNames().NameCount());
        const auto found = d.List1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        d.List1->setCurrentItem(found.front());
        d.Command1->click();
    };
    ui::TestScript::AnswerFormAs<PasteNameGen>(choose);
    Click("ID_Collerunnom");
    EXPECT_TRUE(Templ().HasFormulaSRC(3, 2, 3));
    // The cell holds the name itself as its formula and not the value it stood for at that moment.
    EXPECT_EQ(Templ().FormulaSRC(3, 2, 3), name);
    // Pasting a name counts as a change to the page just as typing does.
    EXPECT_TRUE(g_->Headers().HeaderBookChanged);

    // The pages open unprotected, so the lock is set here by hand. The form still opens and takes
    // its choice, and the refusal comes after it, hence the two answers queued.
    Templ().Protection().SetProtected(true, 3);
    FocusCell(2, 4);
    ui::TestScript::AnswerFormAs<PasteNameGen>(choose);
    ui::TestScript::Answer(ui::vbOK);
    Click("ID_Collerunnom");
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Vous ne pouvez coller un nom dans des cellules verrouillées.")});
    EXPECT_FALSE(Templ().HasFormulaSRC(3, 2, 4));
    // Put back as the page had it when it was opened, before the page is left.
    Templ().Protection().SetProtected(false, 3);
    Click("ID_CommonPage");
}

// The number of rows is set by hand before each limit, which spares clicking up to it. The common
// page holds at most 10 rows and the first page 50, and what a row tool does depends on whether
// whole rows or a few cells are selected.
TEST_F(HeaderEditingTest, RowsComeAndGoWithinEachPagesLimits) {
    Click("ID_CommonPage");
    sheet::Workbook& t = Templ();
    // A partial selection on the bill report's common page: a row at the bottom, none inserted.
    t.SetMaxRow(3, 3);
    t.SetTextSRC(3, 2, 1, QStringLiteral("ligne 2"));
    g_->Headers().Book2->SetSelection(2, 1, 2, 2);
    Click("ID_MoreLines");
    EXPECT_EQ(t.MaxRow(3), 4);
    EXPECT_EQ(t.TextSRC(3, 2, 1), QStringLiteral("ligne 2"));
    // Whole rows: a row above them.
    g_->Headers().Book2->SetSelection(2, 1, 2, sheet::kMaxCols);
    Click("ID_MoreLines");
    EXPECT_EQ(t.MaxRow(3), 5);
    // The text went from row 2 to row 3, so the new row came in above the selection, where the
    // partial selection had left it in place.
    EXPECT_EQ(t.TextSRC(3, 3, 1), QStringLiteral("ligne 2"));
    // Ten rows at most.
    t.SetMaxRow(10, 3);
    ui::TestScript::Answer(ui::vbOK);
    Click("ID_MoreLines");
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Cette page ne peut accepter plus de 10 lignes !")});
    EXPECT_EQ(t.MaxRow(3), 10);
    ui::TestScript::ClearLog();
    // Whole rows removed; a partial selection removes nothing on the bill report.
    g_->Headers().Book2->SetSelection(3, 1, 3, sheet::kMaxCols);
    Click("ID_LessLines");
    EXPECT_EQ(t.MaxRow(3), 9);
    // Row 3 held the text after the insertion, so its absence shows that the selected row went and
    // not the bottom one.
    EXPECT_NE(t.TextSRC(3, 3, 1), QStringLiteral("ligne 2"));
    g_->Headers().Book2->SetSelection(2, 1, 2, 1);
    Click("ID_LessLines");
    EXPECT_EQ(t.MaxRow(3), 9);
    Click("ID_CommonPage");

    // The first page: fifty rows at most, and its definition rows let only the bottom row go.
    Click("ID_FirstPage");
    t.SetMaxRow(50, 1);
    ui::TestScript::Answer(ui::vbOK);
    Click("ID_MoreLines");
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Cette page ne peut accepter plus de 50 lignes !")});
    EXPECT_EQ(t.MaxRow(1), 50);
    ui::TestScript::ClearLog();
    t.SetMaxRow(8, 1);
    g_->Headers().Book2->SetSelection(2, 1, 2, 1);
    Click("ID_LessLines");
    // Unlike on the common page, a partial selection does remove a row here, and it is the bottom
    // one: 8 rows become 7.
    EXPECT_EQ(t.MaxRow(1), 7);
    Click("ID_LessLines");
    // Seven rows are the floor, the six definition rows and one of header. The tool then beeps and
    // removes nothing.
    EXPECT_EQ(t.MaxRow(1), 7);
    ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Log().front().kind, ui::DialogKind::Beep);
    ui::TestScript::ClearLog();
    Click("ID_FirstPage");
}

TEST_F(HeaderEditingTest, ATemplatePastItsRowLimitsKeepsItsRowsAndOneWithoutItsLastPagesOpensThemEmpty) {
    sheet::Workbook& t = Templ();
    // Rows beyond the limits, as an old profile may hold them: kept, and no row added.
    t.SetTextSRC(3, 14, 2, QStringLiteral("ligne 14"));
    t.SetMaxRow(14, 3);
    t.SetTextSRC(1, 60, 2, QStringLiteral("ligne 60"));
    t.SetMaxRow(60, 1);
    const struct {
        const char* tool;
        int sheet, rows;
        QString refusal;
    } cases[] = {
        {"ID_CommonPage", 3, 14, QStringLiteral("Cette page ne peut accepter plus de 10 lignes !")},
        {"ID_FirstPage", 1, 60, QStringLiteral("Cette page ne peut accepter plus de 50 lignes !")},
    };
    // Opening, refusing a row and leaving must each keep the surplus rows. The text in the last
    // row, "ligne 14" or "ligne 60", shows that the content is still there and not just the count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        Click(c.tool);
        EXPECT_EQ(t.Sheet(), c.sheet);
        EXPECT_EQ(t.MaxRow(c.sheet), c.rows);
        g_->Headers().Book2->SetSelection(2, 1, 2, sheet::kMaxCols);
        ui::TestScript::Answer(ui::vbOK);
        Click("ID_MoreLines");
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{c.refusal});
        ui::TestScript::ClearLog();
        EXPECT_EQ(t.MaxRow(c.sheet), c.rows);
        EXPECT_EQ(t.TextSRC(c.sheet, c.rows, 2), QStringLiteral("ligne %1").arg(c.rows));
        Click(c.tool);
        EXPECT_TRUE(g_->ReportView->isVisible());
    }

    // A template of two sheets: the option page opens on an empty sheet of its own, the common page
    // on the one made with it, and both take text and leave.
    t.SetNumSheets(2);
    // The order matters: opening sheet 4 first has to create sheet 3 along with it, and the second
    // turn then opens that sheet. Starting with the common page would not try this case.
    for (const auto& [tool, sheet] : {std::pair{"ID_OptionPage", 4}, std::pair{"ID_CommonPage", 3}}) {
        SCOPED_TRACE(tool);
        Click(tool);
        EXPECT_TRUE(g_->Headers().Book2->isVisible());
        EXPECT_EQ(t.Sheet(), sheet);
        TypeInCell(1, 2, QStringLiteral("Nouvelle entête"));
        EXPECT_EQ(t.TextSRC(sheet, 1, 2), QStringLiteral("Nouvelle entête"));
        Click(tool);
        EXPECT_TRUE(g_->ReportView->isVisible());
    }
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

TEST_F(HeaderEditingTest, ColumnsAreShownAgainOrHiddenWhileThePageKeepsItsPrintingWidth) {
    Click("ID_CommonPage");
    sheet::Workbook& t = Templ();
    t.Layout().SetColHidden(12, 12, true, 3);
    t.Layout().SetColWidthTwips(13, 13, 50, 3);
    Click("ID_SeeAllCols");
    EXPECT_FALSE(t.Layout().ColHidden(12, 3));
    // A column only 50 twips wide counts as lost from sight like a hidden one, so showing all
    // columns widens it to 3000.
    EXPECT_EQ(t.Layout().ColWidthTwips(13, 3), 3000);

    // Hiding every column but a narrow one is refused, every width put back.
    std::vector<int> widths;
    for (int c = 1; c <= 50; ++c)
        widths.push_back(t.Layout().ColWidthTwips(c, 3));
    // Columns 1 to 49 are selected, which would leave column 50 alone to print on.
    g_->Headers().Book2->SetSelection(1, 1, 1, 49);
    ui::TestScript::Answer(ui::vbOK);
    Click("ID_DisplayColumn");
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Si vous masquiez ces colonnes, la largeur ne serait pas suffisante pour "
                                         "l'impression !")});
    for (int c = 1; c <= 50; ++c) {
        EXPECT_FALSE(t.Layout().ColHidden(c, 3)) << c;
        EXPECT_EQ(t.Layout().ColWidthTwips(c, 3), widths[size_t(c - 1)]) << c;
    }
    // One column hides, and shows again.
    g_->Headers().Book2->SetSelection(1, 12, 1, 12);
    Click("ID_DisplayColumn");
    EXPECT_TRUE(t.Layout().ColHidden(12, 3));
    Click("ID_DisplayColumn");
    EXPECT_FALSE(t.Layout().ColHidden(12, 3));
    Click("ID_CommonPage");

    // In report view the header pages follow the report, which is rebuilt.
    MarkReport();
    g_->ReportView->SetSelection(1, 7, 1, 7);
    // The tool toggles, so its effect depends on how column 7 stands now. A width under 100 counts
    // as hidden here, and the pages must end in the opposite state.
    const bool hidden = Report().Layout().ColHidden(7, 1) || Report().Layout().ColWidthTwips(7, 1) < 100;
    Click("ID_DisplayColumn");
    for (int s : {1, 3, 4})
        EXPECT_EQ(t.Layout().ColHidden(7, s), !hidden) << s;
    EXPECT_TRUE(Rebuilt());
}

TEST_F(HeaderEditingTest, AMetafileFromAFileOrTheClipboardIsPastedAtTheSelectionAndOtherPicturesAreRefused) {
    QTemporaryDir dir;
    // Writes a small file into the temporary folder and returns its full path. The file is closed
    // when the function returns, so it is complete before an import reads it.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray wmf = wmftest::RedBoxPicture().Bytes();
    const QString logo = write("logo.wmf", wmf);
    const QString photo = write("photo.jpg", QByteArray("\xFF\xD8\xFF", 3));
    const QString broken = write("casse.wmf", QByteArray("pas un métafichier"));
    const QString remark = QStringLiteral("Evitez de coller des graphiques dont la taille de fichier est importante. "
                                          "Cela peut ralentir considérablement les exports et les impressions !");
    const QString question = QStringLiteral(
        "Le presse papier contient un graphique valide.\r\nVous pouvez importer un nouveau graphique ou coller le "
        "graphique présent dans le presse papier.\r\n\r\nVoulez vous coller le graphique présent dans le presse "
        "papier ?");
    const QString bitmaps = QStringLiteral(
        "Zexora ne peut importer directement que des fichiers Windows Métafiles (*.WMF)\r\n\r\nPour importer un autre "
        "format graphique, vous pouvez insérer le graphique sous Ms EXCEL par exemple (Fonction 'Insérer image'), le "
        "copier dans le presse papier et cliquer ensuite sur le bouton 'Insérer un graphique' du générateur "
        "d'états.\r\nSinon, vous pouvez employer un outil offrant des fonctions de conversion comme Ms Power Point "
        "par exemple.");
    const QString unknown = QStringLiteral("Format de fichier non reconnu !");
    // Emptied so that the first case finds no picture there and goes straight to the file.
    ui::Clipboard::Clear();
    Click("ID_FirstPage");
    sheet::Workbook& t = Templ();
    const int before = t.Objects().ObjectCount(1);

    enum class Script { File, Cancel, Yes, No, CancelQuestion };
    // The order of the cases matters. The first brings the one-time remark and fills the
    // clipboard, and all those after it rely on that picture to be asked the question first. Only
    // the first two paste something; the others must leave the number of objects as it was.
    const struct {
        Script script;
        QString path;
        QStringList messages;
        int pasted;
    } cases[] = {
        // The first import warns once, then the clipboard is empty: straight to the file.
        {Script::File, logo, {remark}, 1},
        // Now the clipboard holds the file's metafile.
        {Script::Yes, {}, {question}, 1},
        {Script::CancelQuestion, {}, {question}, 0},
        {Script::No, photo, {question, bitmaps}, 0},
        {Script::No, broken, {question, unknown}, 0},
        {Script::Cancel, {}, {question}, 0},
    };
    int expected = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.script) << ' ' << c.path.toStdString());
        ui::TestScript::ClearLog();
        // A click in the page, as the user makes before the tool: the picture pasted is selected.
        t.Objects().ClearObjectSelection(1);
        t.Selections().SetSelection(8, 2, 8, 2, 1);
        switch (c.script) {
        case Script::File:
            ui::TestScript::Answer(ui::vbOK);
            ui::TestScript::AnswerPaths({c.path});
            break;
        case Script::Yes:
            ui::TestScript::Answer(ui::vbYes);
            break;
        case Script::CancelQuestion:
            ui::TestScript::Answer(ui::vbCancel);
            break;
        case Script::No:
            // Three answers in the order they are needed: No to the clipboard's picture, the path
            // for the file dialog, then OK to the message that refuses the file.
            ui::TestScript::Answers({ui::vbNo});
            ui::TestScript::AnswerPaths({c.path});
            ui::TestScript::Answer(ui::vbOK);
            break;
        case Script::Cancel:
            // No leads on to the file dialog, which is then cancelled, so the import ends with no
            // message after the question.
            ui::TestScript::Answer(ui::vbNo);
            ui::TestScript::AnswerCancel();
            break;
        }
        Click("ID_Importergraphique");
        EXPECT_EQ(ui::TestScript::MessageTexts(), c.messages) << testsupport::ScriptLog();
        expected += c.pasted;
        // Fatal when it fails, because the next lines read the selected object and need the new
        // picture to be there.
        ASSERT_EQ(t.Objects().ObjectCount(1), expected);
        if (c.pasted) {
            const sheet::DrawingObject& o = t.Objects().Object(t.Objects().SelectedObjectId(1, 1), 1);
            EXPECT_EQ(o.type, sheet::ObjectType::Picture);
            EXPECT_EQ(o.picture, wmf);
            EXPECT_EQ(o.fillColor, 16777215);
            EXPECT_EQ(o.lineStyle, 0);
            EXPECT_EQ(o.row1, 8);
            EXPECT_EQ(o.col1, 2);
            // The frame must come out at 2880 by 1440 twips, two inches by one at 1440 twips to
            // the inch. The two twips of tolerance allow for the rounding to cells.
            const QRectF frame = ui::ObjectRectTwips(t, o, 1, 1, 1);
            EXPECT_NEAR(frame.width(), 2880, 2);
            EXPECT_NEAR(frame.height(), 1440, 2);
            EXPECT_TRUE(ui::Clipboard::HasMetafile());
        }
    }
    EXPECT_EQ(ui::TestScript::Log().front().title.value_or(QString()), QStringLiteral("Coller le graphique du presse papier ?"));
    ui::TestScript::ClearLog();
    while (t.Objects().ObjectCount(1) > before)
        t.Objects().DeleteObject(t.Objects().FirstObjectId(1), 1);
    // The system clipboard outlives the test, so the picture is not left for the next one.
    ui::Clipboard::Clear();
    Click("ID_FirstPage");
}

// The same window switched to the report of minutes only, through the type combo as a user would
// do it. Its tests start once that report is built and the messages of the switch are cleared
// away.
class MinutesHeaderTest : public HeaderEditingTest {
protected:
    void SetUp() override {
        HeaderEditingTest::SetUp();
        // A fatal failure in the base's SetUp only returns from there, so it has to be looked for
        // before g_ and the toolbar are used.
        if (HasFatalFailure())
            return;
        // The change of type asks two questions, answered Yes and then No. Both must be queued
        // before the combo is used.
        ui::TestScript::Answers({ui::vbYes, ui::vbNo});
        const int index = g_->ID_Type->findText(QStringLiteral("Minutes seulement"));
        ASSERT_TRUE(bars_->UserComboChoose(g_->ID_Type->Tool(), index));
        // The build is carried forward by the test's clock and not by real time: at most 20 steps
        // of 250 ms, 5 seconds in all, so a build that does not finish cannot hang the test. One
        // more step follows for what is still due after it.
        for (int i = 0; i < 20 && g_->BuildInProgress; ++i)
            clock_.Advance(250);
        clock_.Advance(250);
        ASSERT_TRUE(g_->ShowOnlyTheMinutes);
        ui::TestScript::ClearLog();
    }
};

TEST_F(MinutesHeaderTest, TheMinutesOnlyFirstPageHidesTheDefinitionRowsAndRefusesItsFilledRow) {
    Click("ID_FirstPage");
    for (int r = 1; r <= 6; ++r)
        EXPECT_TRUE(Templ().Layout().RowHidden(r, 1)) << r;
    for (int c = 1; c <= 3; ++c)
        EXPECT_TRUE(Templ().Layout().ColHidden(c, 1)) << c;
    EXPECT_EQ(Templ().MaxCol(1), Report().MaxCol(1));
    for (const char* id : {"ID_SeeAllCols", "ID_KillColumn", "ID_AddColumn"})
        EXPECT_FALSE(Tool(id).Visible()) << id;
    // The last row of the page is the one the minutes fill by themselves, and so the one that must
    // refuse typing.
    const int last = Templ().MaxRow(1);
    // A column the minutes' layout shows: the control takes the cursor off hidden ones.
    int shown = 4;
    // Starts at 4 because the first three columns are hidden. A width of zero hides a column just
    // as well, so both are tested, and the bound on the last column ends the search.
    while (shown < Templ().MaxCol(1) &&
           (Templ().Layout().ColHidden(shown, 1) || Templ().Layout().ColWidthTwips(shown, 1) == 0))
        ++shown;
    const QString before = Templ().TextSRC(1, last, shown);
    ui::TestScript::Answer(ui::vbOK);
    FocusCell(last, shown);
    // The cursor is put on the filled row once the page holds the focus, as a click there does.
    Templ().SetActiveCell(last, shown);
    QApplication::processEvents();
    testsupport::TypeText(QApplication::focusWidget(), QStringLiteral("Z"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible d'éditer ou d'insérer dans la zone sélectionnée car elle est "
                                         "remplie automatiquement en fonction de la trame retenue pour les minutes !")});
    EXPECT_EQ(Templ().TextSRC(1, last, shown), before);
    // The minutes' columns of this quotation are narrower than a page: leaving says so and
    // widens the hidden column 2, which the report does not show.
    int visible = 0;
    // Adds up the widths that count towards the 10000 twips, hidden columns adding nothing. The
    // result decides whether a message is expected on leaving, so the test holds for either width.
    for (int c = 1; c <= Templ().MaxCol(1); ++c)
        visible += Templ().Layout().ColHidden(c, 1) ? 0 : Templ().Layout().ColWidthTwips(c, 1);
    ui::TestScript::ClearLog();
    if (visible < 10000)
        ui::TestScript::Answer(ui::vbOK);
    Click("ID_FirstPage");
    if (visible < 10000) {
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Largeur totale trop faible !")});
    }
    EXPECT_TRUE(g_->ReportView->isVisible());
    // Widening column 2 does not show it: the report still has it hidden.
    EXPECT_TRUE(Report().Layout().ColHidden(2, 1));
}

// The mouse over the template page: a move, a press and the release, sent to its grid as the
// pointer makes them, at a point in twips of the control.
class TemplateMouse {
public:
    // Only a reference to the control is kept, so the control must outlive this object.
    explicit TemplateMouse(ui::SheetControl& book) : book_(book) {}
    void Move(QPoint twips, Qt::MouseButtons held = Qt::NoButton) { Send(QEvent::MouseMove, twips, Qt::NoButton, held); }
    void Press(QPoint twips) { Send(QEvent::MouseButtonPress, twips, Qt::LeftButton, Qt::LeftButton); }
    // A Qt mouse event names the button that caused it and, separately, those still down after it.
    // On the release the left button is therefore the cause and none is held.
    void Release(QPoint twips) { Send(QEvent::MouseButtonRelease, twips, Qt::LeftButton, Qt::NoButton); }

private:
    void Send(QEvent::Type type, QPoint twips, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* grid = book_.focusProxy();
        // The point is given in twips of the control but the grid receives the event, so it is
        // turned into pixels and then shifted by the grid's place inside the control.
        const QPointF at(ui::ToPixels(twips) - grid->mapTo(&book_, QPoint(0, 0)));
        QMouseEvent e(type, at, grid->mapToGlobal(at), button, buttons, Qt::NoModifier);
        // Delivered at once and not through the event queue, so the state can be checked on the
        // next line.
        QApplication::sendEvent(grid, &e);
    }
    ui::SheetControl& book_;
};

TEST_F(MinutesHeaderTest, TheTemplateResizesItsRowsAndColumnsBelowItsTitleBandOnly) {
    Click("ID_FirstPage");
    ui::SheetControl& book = *g_->Headers().Book2;
    TemplateMouse mouse(book);
    for (int zoom : {100, 200}) {
        SCOPED_TRACE(zoom);
        Templ().Display().SetZoom(zoom, 1);
        QApplication::processEvents();
        // The band is a fixed 500 twips plus 250 that grow with the zoom: 750 at 100 and 1000 at
        // 200.
        const int band = 500 + 250 * zoom / 100;
        ASSERT_EQ(ReportPageBreakBar::TemplateResizeTop(zoom), band);
        // Points 30 twips above and below the limit, then above again, show that each move decides
        // afresh and that the permission is withdrawn on the way back.
        mouse.Move({3000, band - 30});
        EXPECT_FALSE(Templ().Protection().AllowResize());
        mouse.Move({3000, band + 30});
        EXPECT_TRUE(Templ().Protection().AllowResize());
        mouse.Move({3000, band - 30});
        EXPECT_FALSE(Templ().Protection().AllowResize());
    }
    // Back to 100 before the edges are worked out, because the rectangles and the band both depend
    // on the zoom.
    Templ().Display().SetZoom(100, 1);
    QApplication::processEvents();
    const int band = ReportPageBreakBar::TemplateResizeTop(100);

    // A press on a column's edge in the headings, which lie in the band, takes no edge; one on
    // a row's edge below the band takes it.
    int col = 4;
    while (col < Templ().MaxCol(1) && (Templ().Layout().ColHidden(col, 1) || Templ().Layout().ColWidthTwips(col, 1) == 0))
        ++col;
    const QRect cell = book.View().CellRectangle(7, col);
    // The right edge of the column at half the height of the headings, where a column is normally
    // taken to be resized.
    const QPoint columnEdge(cell.x() + cell.width(), book.View().ColHeadingHeightTwips() / 2);
    mouse.Move(columnEdge);
    mouse.Press(columnEdge);
    EXPECT_FALSE(book.Mouse().ResizingWithMouse());
    mouse.Release(columnEdge);
    int row = 7;
    // Looks for the first visible row whose lower edge lies more than 60 twips below the band, so
    // the press on it is clearly outside. Rows 1 to 6 are hidden here, hence the start at 7.
    for (; row < Templ().MaxRow(1); ++row) {
        const QRect r = book.View().CellRectangle(row, col);
        if (!Templ().Layout().RowHidden(row, 1) && r.y() + r.height() > band + 60)
            break;
    }
    const QRect r = book.View().CellRectangle(row, col);
    ASSERT_LT(r.y() + r.height(), book.View().HeightTwips() - 300) << "the row is in view";
    const QPoint rowEdge(book.View().RowHeadingWidthTwips() / 2, r.y() + r.height());
    mouse.Move(rowEdge);
    mouse.Press(rowEdge);
    EXPECT_TRUE(book.Mouse().ResizingWithMouse());
    mouse.Release(rowEdge);
    // The same edge with the pointer come from the band: taken as soon as it moves there.
    mouse.Move(columnEdge);
    EXPECT_FALSE(Templ().Protection().AllowResize());
    // This move is what gives the permission back, so the press that follows finds it already
    // granted.
    mouse.Move(rowEdge);
    mouse.Press(rowEdge);
    EXPECT_TRUE(book.Mouse().ResizingWithMouse());
    mouse.Release(rowEdge);
    Click("ID_FirstPage");
}

TEST_F(HeaderEditingTest, TheBillReportsTemplateResizesAnywhere) {
    Click("ID_FirstPage");
    TemplateMouse mouse(*g_->Headers().Book2);
    // At 100 twips from the top the pointer would be well inside the 750 twip band of the minutes,
    // yet here resizing is allowed: the band does not apply to this report.
    mouse.Move({3000, 100});
    EXPECT_TRUE(Templ().Protection().AllowResize());
    Click("ID_FirstPage");
}

} // namespace
