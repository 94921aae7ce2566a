// The report's page setup dialog in the real report window: filled from the profile and the
// report book, typed into through the keyboard, its toolbar acting on the box last focused, and
// "&Ok" storing the values in the profile, applying them to the report and reaching the print.
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/sheetcontrol/dialogs/FormatPages.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/window/ConfigPrinter.h"
#include "reportgen/window/Preview.h"
#include "tests/platform/ui/print/PdfText.h"
#include "tests/reportgen/ReportWindowFixture.h"
#include "tests/support/TypeInto.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

// Gives each test an open quotation with its report window, plus short names for the two books
// that the dialog joins: the template book, which holds the stored settings, and the report book,
// which carries the page setup.
class PageSetupTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        StartOnQuotation(path_, {3, 8, 60});
        // A fatal assertion inside a called function leaves only that function, so setup has to
        // stop here itself before it uses a window that may not exist.
        if (HasFatalFailure())
            return;
        // With the timer stopped, it cannot fire while the tests process events and change the
        // books under them.
        g_->Timer4->SetEnabled(false);
        // Qt gives keyboard focus only within the active window, and the typing helpers depend on
        // that focus.
        QApplication::setActiveWindow(g_);
    }
    sheet::Workbook& Templ() { return *g_->Book[2]; }
    sheet::Workbook& Report() { return *g_->Book[1]; }
    // The dialog opened by the printer tool, `act` run on it.
    void OpenDialog(std::function<void(ConfigPrinter&)> act) {
        // The answer is registered before the tool is clicked, because the click itself opens the
        // dialog and act runs inside it. The dialog is activated first so its boxes can take
        // focus. Each act ends by clicking Command1 (Ok) or Command2 (cancel) to close it.
        ui::TestScript::AnswerFormAs<ConfigPrinter>([act = std::move(act)](ConfigPrinter& d) {
            QApplication::setActiveWindow(&d);
            act(d);
        });
        ASSERT_TRUE(g_->SSActiveToolBars1->UserClick(QStringLiteral("ID_ConfPrinter")));
    }
    // Moves the focus for real and lets the events run before typing, so the dialog learns which
    // box was used last. The keys go to whichever widget then holds the focus.
    static void Type(QWidget* box, const QString& text) {
        box->setFocus();
        QApplication::processEvents();
        testsupport::TypeText(QApplication::focusWidget(), text);
    }
    const QString path_ = Folder + QStringLiteral("Chantier est.DEV");
};

// The string is built as alignment code, quoted font name, two-digit size, style codes in the
// order B, I, U, S, then the trimmed text. Size 3 comes out as 04 and size 30 as 24, so sizes are
// held between 4 and 24.
TEST(ConfigPrinterStrings, TheHeaderStringCarriesAlignmentFontSizeStylesAndText) {
    ConfigPrinter::WorkFont f;
    f.name = QStringLiteral("Arial");
    f.size = 10;
    f.bold = true;
    EXPECT_EQ(ConfigPrinter::HeaderString(QStringLiteral("&C"), f, QStringLiteral("  Devis  ")),
              QStringLiteral("&C&\"Arial\"&10&BDevis"));
    f.size = 3;
    f.bold = false;
    f.italic = f.underline = f.strikeout = true;
    EXPECT_EQ(ConfigPrinter::HeaderString(QStringLiteral("&L"), f, QStringLiteral("Page &P ")),
              QStringLiteral("&L&\"Arial\"&04&I&U&SPage &P"));
    f.size = 30;
    // Only the start is compared, since the italic, underline and strikeout flags set above are
    // still on and add their codes after the size.
    EXPECT_TRUE(ConfigPrinter::HeaderString(QStringLiteral("&R"), f, {}).startsWith(QStringLiteral("&R&\"Arial\"&24")));
    // Distances from 1 to 50 mm are kept. Anything below 1 falls back to 10, not to the lower
    // limit, while anything above 50 is cut to 50.
    const struct {
        double mm;
        int kept;
    } distances[] = {{0, 10}, {0.5, 10}, {1, 1}, {9, 9}, {10, 10}, {50, 50}, {51, 50}};
    for (const auto& d : distances)
        EXPECT_EQ(ConfigPrinter::ClampedDistance(d.mm), d.kept) << d.mm;
}

TEST_F(PageSetupTest, TheDialogShowsTheProfileAndTheReportAndCancelChangesNothing) {
    // On sheet 2 of the template, row 4 holds the header text and row 5 the footer text. The
    // padding shows that the box displays trimmed text while the cell keeps its spaces.
    Templ().SetTextSRC(2, 4, 1, QStringLiteral("  SARL Dupont  "));
    // Font and alignment calls take no cell, so the cell must be selected and sheet 2 made current
    // before them.
    Templ().Selections().SetSelection(4, 1, 4, 1, 2);
    Templ().SetSheet(2);
    Templ().Formats().SetFont(QStringLiteral("Times New Roman"), 12, 1, 0, 1, 0, -1, -1, -1);
    // Horizontal alignment 3 is centred and 4 is right, the values the dialog's own toolbar
    // buttons store.
    Templ().Formats().SetAlignment(3, 1, 1, -1);
    Templ().SetTextSRC(2, 5, 1, QStringLiteral("Pied"));
    Templ().Selections().SetSelection(5, 1, 5, 1, 2);
    Templ().Formats().SetAlignment(4, -1, -1, -1);
    // Sheet 1 is made current again so that the last check can tell whether the dialog restores
    // it.
    Templ().SetSheet(1);
    // Both distances lie outside 1 to 50, so the boxes must show 10 for the 0 and 50 for the 70.
    Templ().SetNumberSRC(2, 9, 1, 0);
    Templ().SetNumberSRC(2, 10, 1, 70);
    sheet::PageSetup page = Report().Print().Page(1);
    page.landscape = true;
    page.centerHorizontally = true;
    page.blackAndWhite = true;
    // Margins are kept in inches and shown in whole millimetres: 1.0 is 25.4 and shows as 25, 0.5
    // is 12.7 and shows as 13.
    page.topMargin = 1.0;
    page.leftMargin = 0.5;
    Report().Print().SetPageSetup(page, 1);
    // Row 7 holds the composed header string, which only Ok should rewrite.
    const QString cell7 = Templ().TextSRC(2, 7, 1);
    // Checked after the dialog closes, so the test fails if the scripted steps never ran to their
    // end.
    bool seen = false;
    OpenDialog([&](ConfigPrinter& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configurer l'impression"));
        EXPECT_EQ(d.Text2->toPlainText(), QStringLiteral("SARL Dupont"));
        EXPECT_EQ(d.Text2->font().family(), QStringLiteral("Times New Roman"));
        EXPECT_EQ(d.Text2->font().pointSize(), 12);
        EXPECT_TRUE(d.Text2->font().bold() && d.Text2->font().underline());
        EXPECT_EQ(d.HeaderAlignment, 3);
        EXPECT_EQ(d.FooterAlignment, 4);
        EXPECT_EQ(d.Text1->text(), QStringLiteral("10"));
        EXPECT_EQ(d.Text3->text(), QStringLiteral("50"));
        EXPECT_TRUE(d.Option001[1]->isChecked());
        EXPECT_TRUE(d.Horiz->isChecked());
        EXPECT_FALSE(d.Vertic->isChecked());
        EXPECT_TRUE(d.BlackWhite->isChecked());
        EXPECT_EQ(d.Text002[0]->text(), QStringLiteral("25"));
        EXPECT_EQ(d.Text002[2]->text(), QStringLiteral("13"));
        // The result reads as cancelled while the dialog is still open; Ok is what empties it.
        EXPECT_EQ(DialogText1, QStringLiteral("CANCELED"));
        // An unsaved edit, so that the unchanged cell checked below proves cancel discards it.
        Type(d.Text2, QStringLiteral(" modifié"));
        seen = true;
        d.Command2->click();
    });
    EXPECT_TRUE(seen);
    // The distances are corrected in the profile as the dialog opens; nothing else is written.
    EXPECT_EQ(Templ().NumberSRC(2, 9, 1), 10);
    EXPECT_EQ(Templ().NumberSRC(2, 10, 1), 50);
    EXPECT_EQ(Templ().TextSRC(2, 4, 1), QStringLiteral("  SARL Dupont  "));
    EXPECT_EQ(Templ().TextSRC(2, 7, 1), cell7);
    EXPECT_EQ(Templ().Sheet(), 1) << "the template's sheet is given back";
}

TEST_F(PageSetupTest, ACancelledPrinterSetUpShowsTheReportsSettingsAgainAndKeepsTheChosenOrientation) {
    sheet::PageSetup page = Report().Print().Page(1);
    page.landscape = false;
    page.topMargin = 1.0;
    Report().Print().SetPageSetup(page, 1);
    bool seen = false;
    OpenDialog([&](ConfigPrinter& d) {
        // Both the orientation and the margin are changed without saving. Cancelling the printer
        // set-up must reload the margin, from 40 back to 25, but leave the orientation alone.
        d.Option001[1]->setChecked(true);
        d.Text002[0]->setText(QStringLiteral("40"));
        ui::TestScript::ClearLog();
        ui::TestScript::AnswerCancel();
        d.Command003->click();
        // One set-up asked, nothing told; the margins are the report's again, the orientation the
        // user's, and the dialog goes on.
        ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(ui::TestScript::Log().front().kind, ui::DialogKind::Printer);
        EXPECT_EQ(d.Text002[0]->text(), QStringLiteral("25"));
        EXPECT_TRUE(d.Option001[1]->isChecked());
        seen = true;
        d.Command1->click();
    });
    EXPECT_TRUE(seen);
    // Ok then carries the kept orientation into the report, which began as portrait.
    EXPECT_TRUE(Report().Print().Page(1).landscape);
}

TEST_F(PageSetupTest, TheNumberBoxesTakeDigitsOnlyTypedOrPasted) {
    OpenDialog([&](ConfigPrinter& d) {
        for (QLineEdit* box : {d.Text1, d.Text3, d.Text002[0], d.Text002[1], d.Text002[2], d.Text002[3]}) {
            ui::TestScript::ClearLog();
            box->clear();
            // The digit is accepted silently and the letter refused with a beep, so exactly one
            // log entry is expected for each box.
            Type(box, QStringLiteral("1a"));
            EXPECT_EQ(box->text(), QStringLiteral("1")) << box->objectName().toStdString();
            ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
            EXPECT_EQ(ui::TestScript::Log().front().kind, ui::DialogKind::Beep);
        }
        ui::TestScript::ClearLog();
        d.Text1->clear();
        // Pasted text is filtered by character rather than refused whole: the 4 stays, the x is
        // dropped, and one entry is logged.
        QApplication::clipboard()->setText(QStringLiteral("4x"));
        d.Text1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(d.Text1->text(), QStringLiteral("4"));
        EXPECT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
        d.Command2->click();
    });
}

TEST_F(PageSetupTest, OkStoresTheTextsFontsAndDistancesAppliesThePageAndRebuilds) {
    Templ().SetSheet(2);
    Templ().Selections().SetSelection(4, 1, 4, 1, 2);
    // The two cells get different wrap, vertical alignment and orientation but the same horizontal
    // value, so the checks below can show that Ok changes only the horizontal one.
    Templ().Formats().SetAlignment(2, 1, 1, 90);
    Templ().Selections().SetSelection(5, 1, 5, 1, 2);
    Templ().Formats().SetAlignment(2, 0, 3, 0);
    Templ().SetSheet(1);
    // A marker in the report that survives only if the report is not rebuilt.
    Report().SetTextSRC(1, 3, 2, QStringLiteral("marque"));
    int headerSize = 0;
    QString headerFont;
    OpenDialog([&](ConfigPrinter& d) {
        // The profile's own font is read here rather than assumed, because the expected strings
        // below are made from it.
        headerSize = d.Text2->font().pointSize();
        headerFont = d.Text2->font().family();
        d.Text2->clear();
        d.Text4->clear();
        Type(d.Text2, QStringLiteral("Devis n°"));
        // The toolbar acts on the box last focused and gives it the focus back.
        d.SSActiveToolBars1->UserClick(QStringLiteral("ID_NbSheet"));
        d.SSActiveToolBars1->UserClick(QStringLiteral("ID_Center"));
        EXPECT_EQ(QApplication::focusWidget(), d.Text2);
        Type(d.Text4, QStringLiteral("Imprimé le"));
        d.SSActiveToolBars1->UserClick(QStringLiteral("ID_Date"));
        d.SSActiveToolBars1->UserClick(QStringLiteral("ID_AlignRight"));
        EXPECT_FALSE(d.HeaderBoxTargeted);
        // The font dialog round trip through the scratch cell, on the footer.
        ui::TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& f) {
            f.Font->Bold->setChecked(true);
            f.Font->Size->setValue(30);
            f.OkButton->click();
        });
        d.SSActiveToolBars1->UserClick(QStringLiteral("ID_Font"));
        EXPECT_TRUE(d.Text4->font().bold());
        EXPECT_EQ(d.Text4->font().pointSize(), 30);
        d.Text1->setText(QStringLiteral("5"));
        // 60 is above the distance limit and is stored as 50.
        d.Text3->setText(QStringLiteral("60"));
        d.Text002[0]->setText(QStringLiteral("20"));
        // An empty margin is stored as 0, while the 51 given to the next box is stored as 10, not
        // cut to 50 as a distance would be.
        d.Text002[1]->clear();
        d.Text002[2]->setText(QStringLiteral("51"));
        d.Text002[3]->setText(QStringLiteral("8"));
        d.Option001[1]->setChecked(true);
        d.Horiz->setChecked(true);
        d.Vertic->setChecked(false);
        d.BlackWhite->setChecked(true);
        d.Command1->click();
    });
    // The out-of-range values are corrected without any message to the user.
    const QStringList texts = ui::TestScript::MessageTexts();
    EXPECT_TRUE(texts.isEmpty()) << testsupport::ScriptLog();
    // The page number code goes in with a space on each side. The cell keeps the trailing space,
    // while the composed string in row 7 loses it.
    EXPECT_EQ(Templ().TextSRC(2, 4, 1), QStringLiteral("Devis n° &P "));
    EXPECT_EQ(Templ().TextSRC(2, 5, 1), QStringLiteral("Imprimé le &D "));
    EXPECT_EQ(Templ().TextSRC(2, 7, 1),
              QStringLiteral("&C&\"%1\"&%2Devis n° &P").arg(headerFont).arg(headerSize, 2, 10, QLatin1Char('0')));
    // The footer keeps size 30 in its box, but the composed string is capped at 24.
    EXPECT_EQ(Templ().TextSRC(2, 8, 1), QStringLiteral("&R&\"%1\"&24&BImprimé le &D").arg(headerFont));
    EXPECT_EQ(Templ().Formats().FormatSRC(2, 4, 1).alignment.horizontal, 3);
    EXPECT_EQ(Templ().Formats().FormatSRC(2, 5, 1).alignment.horizontal, 4);
    // Each cell keeps its own wrap, vertical alignment and orientation.
    EXPECT_TRUE(Templ().Formats().FormatSRC(2, 4, 1).alignment.wrap);
    EXPECT_EQ(Templ().Formats().FormatSRC(2, 4, 1).alignment.orientation, 90);
    EXPECT_FALSE(Templ().Formats().FormatSRC(2, 5, 1).alignment.wrap);
    EXPECT_EQ(Templ().Formats().FormatSRC(2, 5, 1).alignment.vertical, 3);
    EXPECT_TRUE(Templ().Formats().FontSRC(2, 5, 1).bold);
    EXPECT_EQ(Templ().NumberSRC(2, 9, 1), 5);
    EXPECT_EQ(Templ().NumberSRC(2, 10, 1), 50);
    // Rows 90 to 93 hold the four margins in millimetres, row 94 the orientation (2 for
    // landscape), rows 95 and 96 the two centring boxes, with -1 for checked and 0 for unchecked.
    const double stored[] = {20, 0, 10, 8, 2, -1, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Templ().NumberSRC(2, 90 + i, 1), stored[i]) << 90 + i;
    EXPECT_EQ(Templ().NumberSRC(2, 100, 1), -1);
    const sheet::PageSetup& page = Report().Print().Page(1);
    EXPECT_TRUE(page.landscape);
    EXPECT_TRUE(page.centerHorizontally);
    EXPECT_FALSE(page.centerVertically);
    EXPECT_TRUE(page.blackAndWhite);
    // The margin is stored in inches, so converting it back to 20 mm needs a tolerance.
    EXPECT_NEAR(page.topMargin * 25.4, 20, 1e-6);
    EXPECT_NE(Report().TextSRC(1, 3, 2), QStringLiteral("marque")) << "rebuilt";
    EXPECT_TRUE(DialogText1.isEmpty());
}

TEST_F(PageSetupTest, TheStoredHeaderAndFooterReachThePrintedPdf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    OpenDialog([&](ConfigPrinter& d) {
        d.Text2->setPlainText(QStringLiteral("Entreprise Martin"));
        d.Text4->setPlainText(QStringLiteral("Conditions générales"));
        d.Command1->click();
    });
    // The PDF printer and its output file must be set before printing, so the result can be read
    // back as text.
    ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    ui::ThePrinter().SetOutputFile(pdf);
    ui::TestScript::ClearLog();
    PrintEveryPage();
    const QString text = printtest::PdfText(pdf, 1, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Entreprise Martin"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Conditions générales"))) << text.toStdString();
    // The printer object is shared beyond this test, and the temporary folder disappears with it,
    // so the output path is cleared.
    ui::ThePrinter().SetOutputFile(QString());
}

TEST_F(PageSetupTest, TheReportTakesThePrintersPaperWhenItKnowsItsCode) {
    ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
    // Two different paper codes are applied in turn, so a fixed default in the report could not
    // satisfy both checks.
    ASSERT_TRUE(ui::ThePrinter().SetPaperSize(8));
    g_->Build().ApplyPageSetup();
    EXPECT_EQ(Report().Print().Page(1).paperSize, 8);
    // Applying the page setup must leave the report on its first sheet.
    EXPECT_EQ(Report().Sheet(), 1);
    ui::ThePrinter().SetPaperSize(9);
    g_->Build().ApplyPageSetup();
    EXPECT_EQ(Report().Print().Page(1).paperSize, 9);
}

} // namespace
