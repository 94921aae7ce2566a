// The outputs of the real report generator on a real quotation: the report built and paginated by
// the window itself, previewed and printed to the PDF printer through the print dialog, and
// exported as a workbook read back from the file.
#include "core/Getpage.h"
#include "core/Globals.h"
#include "platform/basic/Regional.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/Timer.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"
#include "platform/winsys/LaunchHook.h"
#include "quotefile/PassThroughReportGen.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ConfigPrinter.h"
#include "reportgen/window/ExportWhat.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ShowViaExcel.h"
#include "tests/platform/ui/print/PdfText.h"
#include "tests/reportgen/ProgramsOnPath.h"
#include "tests/reportgen/ReportWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using namespace PassThroughReportGen;

// Takes a report built by the real window to its outputs (preview, PDF, spreadsheet and exported
// workbook) and compares them with the report sheet, the first sheet of Book[1]. SetUp writes and
// opens a quotation, lets a subclass change it in Prepare(), starts the generator on it and points
// the program's printer at a PDF in a temporary folder. Dialogs run inside the command that opens
// them, so their handlers are queued first and collect values to check afterwards. Page counts
// rest on the separator rows of the report: n separators make n + 1 pages. Prices marked for
// recalculation hold a print back, so the tests that print clear that flag first.
class ReportOutputsTest : public testsupport::ReportWindowFixture {
protected:
    // Content() and Prepare() are called from here and not from a constructor, so the overrides of
    // the subclasses take effect.
    void SetUp() override {
        ReportWindowFixture::SetUp();
        testsupport::BuildQuotation(path_, Content());
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        // Must run before the generator starts, because the quotation is handed over as it stands
        // then.
        Prepare();
        ui::TestScript::ClearLog();
        StartReportGen();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir_.isValid());
        ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
        // With a file named beforehand the print does not ask where to save.
        ui::ThePrinter().SetOutputFile(dir_.filePath(QStringLiteral("report.pdf")));
    }
    virtual testsupport::QuotationContent Content() const { return testsupport::RealisticContent({4, 12, 150}); }
    // What the quotation goes through before it is handed over.
    virtual void Prepare() {}
    // The first lines of the report, read back from an exported workbook.
    void ExpectTheReportIn(const QString& workbook) const {
        sheet::Workbook back;
        back.Read(workbook);
        const sheet::Workbook& report = *g_->Book[1];
        // Stops after five texts, enough to show that the rows kept their places.
        int found = 0;
        for (int r = 1; r <= report.LastUsedRow(1) && found < 5; ++r) {
            const QString text = report.TextSRC(1, r, 2);
            // Blank rows and page separators are passed over without counting, so the five
            // comparisons fall on real report lines.
            if (text.isEmpty() || g_->Outputs().IsSeparatorText(report.TextSRC(1, r, 1)))
                continue;
            EXPECT_EQ(back.TextSRC(1, r, 2), text) << r;
            ++found;
        }
        // Without this an empty report would pass, since nothing would have been compared.
        EXPECT_GT(found, 0);
    }
    void TearDown() override {
        // The printer outlives the test, while the folder of its output file is deleted with the
        // fixture.
        ui::ThePrinter().SetOutputFile(QString());
        ReportWindowFixture::TearDown();
    }

    const QString path_ = Folder + QStringLiteral("Chantier nord.DEV");
    // Deleted with its content when the fixture is destroyed, so PDFs must be read within the
    // test.
    QTemporaryDir dir_;
};

// With prices marked for recalculation the print command only starts a timer and returns. The
// timer is not run here, so the log must stay empty.
TEST_F(ReportOutputsTest, PricesToRecalculateOpenNoPrintDialog) {
    PassedGlobalPVIsWrong = true;
    g_->Outputs().PrintCommand(true);
    EXPECT_TRUE(ui::TestScript::Log().empty()) << "no dialog before the recalculation question";
    EXPECT_TRUE(g_->Timer4->Enabled()) << "the recalculation question comes next";
}

// Counts the pages of the fully paginated sheet, then expects the same number in the preview's
// label and in the PDF.
TEST_F(ReportOutputsTest, ThePaginatedReportIsPreviewedAndEveryPagePrinted) {
    // The pagination of the whole report, as a walk to its end makes it.
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    int separators = 0;
    // Each true counts as 1, so the sum is the number of separator rows.
    for (int r = 1; r <= g_->Book[1]->LastUsedRow(1); ++r)
        separators += g_->Outputs().IsSeparatorText(g_->Book[1]->TextSRC(1, r, 1));
    // The preview is turned to page 2 below, which takes at least one separator.
    ASSERT_GT(separators, 0) << g_->LastLineMade << " " << g_->Book[1]->LastUsedRow(1) << " " << g_->BuildFailed;
    const QString pages = QString::number(separators + 1);
    QStringList shown;
    // The handler runs the preview's timer by hand instead of waiting for it, notes the label
    // before and after turning the page, then opens the print panel and prints. The OK is queued
    // just before the click that prints.
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        shown << p.Label1[1]->text();
        p.Command4->click();
        shown << p.Label1[1]->text();
        p.Command1->click();
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
    });
    PassedGlobalPVIsWrong = false;
    g_->Outputs().PrintCommand(false);
    // With three separators, for example, the labels must read "1/4" and "2/4".
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1/") + pages, QStringLiteral("2/") + pages}))
        << testsupport::ScriptLog();
    EXPECT_EQ(printtest::PdfPages(dir_.filePath(QStringLiteral("report.pdf"))), separators + 1);
    for (int r = 1; r <= g_->Book[1]->LastUsedRow(1); ++r)
        if (g_->Outputs().IsSeparatorText(g_->Book[1]->TextSRC(1, r, 1))) {
            // Checked after the preview and the print, so neither may have changed the height of
            // the separator rows.
            EXPECT_EQ(g_->Book[1]->Layout().RowHeight(r, 1), 400) << r;
        }
}

TEST_F(ReportOutputsTest, TheExportWritesTheReportAsAWorkbookOpenedByTheDesktop) {
    // A desktop with an application for workbooks.
    reportgentest::ProgramsOnPath desktop({QStringLiteral("xdg-open"), QStringLiteral("xdg-mime")});
    QStringList launches;
    // Answers the query for an application with a name, so one seems to be installed, and records
    // the other requests in place of real launches.
    winsys::SetLaunchInterceptor([&](const winsys::LaunchRequest& r) {
        // The output pointer may be null, so it is tested before the answer is written through it.
        if (r.kind == QStringLiteral("Query") && r.output)
            *r.output = QStringLiteral("calc.desktop");
        else
            launches << r.program;
        return true;
    });
    // The selling prices fresh: the export goes on.
    ExportAsWorkbook();
    // The list must hold the workbook alone: one launch, and of the document itself rather than of
    // a program.
    ASSERT_EQ(launches, QStringList{fs::ToNative(TempFolder + QStringLiteral("ZXXLTEMP.xlsx"))})
        << testsupport::ScriptLog();
    ExpectTheReportIn(TempFolder + QStringLiteral("ZXXLTEMP.xlsx"));
    EXPECT_TRUE(g_->SSPanel1->isHidden()) << "the report shown again";
}

// Prints through the spreadsheet window opened from the preview, then checks both the PDF and the
// workbook left in the temporary folder.
TEST_F(ReportOutputsTest, TheSpreadsheetRoadPrintsEveryPageAndLeavesThePrintWorkbook) {
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    const sheet::Workbook& report = *g_->Book[1];
    int separators = 0;
    for (int r = 1; r <= report.LastUsedRow(1); ++r)
        separators += g_->Outputs().IsSeparatorText(report.TextSRC(1, r, 1));
    const QString workbook = TempFolder + QStringLiteral("XLPtProc.xlsx");
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        // Queued from inside the preview's handler, because the second window opens only with the
        // click below, while the preview is still running.
        ui::TestScript::AnswerFormAs<ShowViaExcel>([](ShowViaExcel& w) {
            ui::TestScript::Answer(ui::vbOK);
            w.Timer1_Timer();
        });
        p.Command7->click();
    });
    PassedGlobalPVIsWrong = false;
    g_->Outputs().PrintCommand(true);
    EXPECT_EQ(printtest::PdfPages(dir_.filePath(QStringLiteral("report.pdf"))), separators + 1)
        << testsupport::ScriptLog();
    sheet::Workbook back;
    back.Read(workbook);
    int found = 0;
    // Unlike ExpectTheReportIn, this loop compares separator rows as well if they hold a text in
    // column 2.
    for (int r = 1; r <= report.LastUsedRow(1) && found < 5; ++r) {
        const QString text = report.TextSRC(1, r, 2);
        if (text.isEmpty())
            continue;
        EXPECT_EQ(back.TextSRC(1, r, 2), text) << r;
        ++found;
    }
    EXPECT_GT(found, 0);
}

TEST_F(ReportOutputsTest, WithoutASpreadsheetApplicationTheUserSavesTheWorkbookWhereTheyChoose) {
    // An empty list leaves no program to open a workbook with, so the export has to ask for a
    // place to save.
    reportgentest::ProgramsOnPath none({});
    QStringList launches;
    // Records requests of every kind, queries included, as the test expects none at all.
    winsys::SetLaunchInterceptor([&](const winsys::LaunchRequest& r) {
        launches << r.kind + u' ' + r.program;
        return true;
    });
    const QString target = Folder + QStringLiteral("Chantier nord.xlsx");
    ui::TestScript::AnswerFormAs<ExportWhat>([](ExportWhat& d) {
        EXPECT_TRUE(d.Check1->isChecked()) << "the workbook is to be opened";
        // Clicked only when ticked, so the box ends up off whatever state the dialog opened with.
        if (d.Check6->isChecked())
            d.Check6->click();
        d.Command4->click();
    });
    // The path answers the save dialog, and the Yes below answers the question whether to create
    // the missing file.
    ui::TestScript::AnswerPaths({target});
    ui::TestScript::Answer(ui::vbYes);
    PassedGlobalPVIsWrong = false;
    g_->Outputs().ExportCommand(false);
    EXPECT_TRUE(launches.isEmpty()) << launches.join(u'\n').toStdString();
    QStringList dialogs;
    // Open dialogs are collected too, so the comparison below proves that a single save dialog was
    // the only file dialog.
    for (const auto& r : ui::TestScript::Log())
        if (r.kind == ui::DialogKind::FileOpen || r.kind == ui::DialogKind::FileSave)
            dialogs << ui::TestScript::KindName(r.kind) + u' ' + r.text;
    EXPECT_EQ(dialogs, QStringList{ui::TestScript::KindName(ui::DialogKind::FileSave) +
                                   QStringLiteral(" Exporter vers Ms EXCEL")});
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{target + QStringLiteral("\r\nCe fichier n'existe pas.\r\nVoulez-vous le créer ?")});
    // Fatal, because the next step reads the file back.
    ASSERT_TRUE(fs::FileExists(target)) << testsupport::ScriptLog();
    ExpectTheReportIn(target);
}

// The bill with the selling prices of its first task, as a priced quotation hands it over.
class PricedReportOutputsTest : public ReportOutputsTest {
protected:
    // Writes prices into the bill of the open quotation before it is handed over. The two
    // assertions first make sure that row 5 is task 1.1 with a quantity of 11, on which the total
    // depends.
    void Prepare() override {
        sheet::Workbook& bill = Current()->BillWorkbook();
        ASSERT_EQ(bill.TextSRC(1, 5, 1), QStringLiteral("1.1"));
        ASSERT_EQ(bill.NumberSRC(1, 5, 4), 11);
        bill.SetNumberSRC(1, 5, 8, 160.05);
        // The total must agree with the quantity and the unit price: 11 * 160.05 = 1760.55. The
        // print test looks for this figure in the PDF.
        bill.SetNumberSRC(1, 5, 9, 1760.55);
    }
};

TEST_F(PricedReportOutputsTest, TheBillPrintsToAPdfBesideTheQuotationAndTheUserIsToldWhere) {
    // French number formats hold until the end of the test; the expected "1 760,55" depends on
    // them.
    basic::ScopedRegional french(basic::RegionalSettings::French());
    // No file named beforehand: the print asks for one.
    ui::ThePrinter().SetOutputFile(QString());
    const QString pdf = Folder + QStringLiteral("Chantier nord.pdf");
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        p.Command1->click();
        // Queued just before printing: first the path for the save dialog, then the OK for the
        // message that names the file.
        ui::TestScript::AnswerPaths({pdf});
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
    });
    PassedGlobalPVIsWrong = false;
    g_->Outputs().PrintCommand(false);
    const ui::DialogRecord* asked = nullptr;
    for (const auto& r : ui::TestScript::Log())
        if (r.kind == ui::DialogKind::FileSave)
            asked = &r;
    ASSERT_NE(asked, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(asked->text, QStringLiteral("Enregistrer le document PDF"));
    // The proposed name is that of the quotation with its extension changed to pdf.
    EXPECT_EQ(asked->defaultText, QStringLiteral("Chantier nord.pdf"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Le document a été enregistré dans le fichier ") + fs::ToNative(pdf) +
                           QStringLiteral(".")}));
    // The task's total in the French form: no-break space grouping, decimal comma.
    QString text = printtest::PdfText(fs::ToNative(pdf), 1, 1);
    // The thousands are grouped with a no-break space, which would not match the ordinary space in
    // the text searched for.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("1 760,55"))) << text.toStdString();
}

TEST_F(ReportOutputsTest, ThePrinterSetUpToolOffersThePdfPrinterAndKeepsTheChoice) {
    ui::PrinterChoice choice;
    choice.printerName = ui::Printer::PdfPrinterName;
    // The page setup's printer button, then "&Annuler".
    ui::TestScript::AnswerFormAs<ConfigPrinter>([&](ConfigPrinter& d) {
        // The printer dialog opens on top of the page setup, so its answer has to wait before the
        // button is clicked.
        ui::TestScript::AnswerValue(choice.ToVariant());
        d.Command003->click();
        d.Command2->click();
    });
    // Serves as a mark: a rebuild would clear it, so finding it afterwards shows that the
    // cancelled page setup rebuilt nothing.
    g_->Book[1]->SetTextSRC(1, 3, 2, QStringLiteral("marque"));
    ASSERT_TRUE(g_->SSActiveToolBars1->UserClick(QStringLiteral("ID_ConfPrinter")));
    const auto& log = ui::TestScript::Log();
    // The page setup is logged first because it opened first; the printer dialog came from within
    // it.
    ASSERT_EQ(log.size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(log[0].kind, ui::DialogKind::Form);
    EXPECT_EQ(log[1].kind, ui::DialogKind::Printer);
    EXPECT_EQ(log[1].text, QStringLiteral("Configuration de l'impression"));
    EXPECT_EQ(g_->Book[1]->TextSRC(1, 3, 2), QStringLiteral("marque")) << "cancelled: nothing rebuilt";
    EXPECT_TRUE(DialogText1.isEmpty());
    // The printer chosen inside the page setup is kept although the page setup itself was
    // cancelled.
    EXPECT_EQ(ui::ThePrinter().DeviceName(), ui::Printer::PdfPrinterName);
    EXPECT_TRUE(ui::Printer::PrinterNames().contains(ui::Printer::PdfPrinterName));
    // SetUp had named a file, so an empty name here shows that choosing the printer dropped it.
    EXPECT_TRUE(ui::ThePrinter().NextOutputFile().isEmpty()) << "the next print asks for its file";
}

TEST_F(ReportOutputsTest, ThePrintPanelOfThePreviewStandsOverThePageOnItsOwnBackground) {
    // A failed assertion inside the handler leaves only the handler. This flag shows that the
    // handler ran through to its last check.
    bool checked = false;
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        p.Command1->click();
        QFrame* panel = p.SSPanel2;
        ASSERT_TRUE(panel->isVisible());
        ASSERT_TRUE(p.Picture1->geometry().contains(panel->geometry())) << "the panel lies on the page";
        // Five pixels inside the panel's corner, in the coordinates of the preview, which
        // childAt() and the grabbed image use as well.
        const QPoint spot = panel->geometry().topLeft() + QPoint(5, 5);
        // childAt() gives the topmost child at that point, so a page lying over the panel would be
        // found instead of it.
        QWidget* top = p.childAt(spot);
        EXPECT_TRUE(top == panel || panel->isAncestorOf(top)) << (top ? top->metaObject()->className() : "none");
        const QImage shot = p.grab().toImage();
        // The pixel must have the panel's own window colour; a panel without a painted background
        // would show the page through.
        EXPECT_EQ(shot.pixelColor(spot).name(), panel->palette().color(QPalette::Window).name());
        checked = true;
        p.Command12->click();
        p.Command2->click();
    });
    PassedGlobalPVIsWrong = false;
    g_->Outputs().PrintCommand(false);
    EXPECT_TRUE(checked) << testsupport::ScriptLog();
}

// A quotation whose minutes-only report takes several pages.
class MinutesOutputsTest : public ReportOutputsTest {
protected:
    testsupport::QuotationContent Content() const override { return testsupport::RealisticContent({4, 20, 480}); }
};

// "Minutes seulement" as its first display leaves it: a print of every page paginates the rest
// before it paints and prints the pages that a preview paging to the end, screen by screen, gives.
TEST_F(MinutesOutputsTest, APrintOfEveryPageFromTheFirstDisplayPrintsThePagesOfAWalkToTheEnd) {
    PassThroughReportGen::InitMinuteColumnNames();
    g_->Build().SetReportTypeFlags(6);
    // Five field columns: the report printed at a large scale, on many pages.
    for (ColumnDefinition& d : g_->ColumnDefinerWorkArray)
        d.position = 0;
    int16_t position = 0;
    // Numbers the columns in the order of this list: 19 gets position 1, 2 gets 2 and so on up to
    // 5. Position 0, set above, keeps the others out of the report.
    for (int d : {19, 2, 3, 4, 5}) {
        g_->ColumnDefinerWorkArray[size_t(d)].position = ++position;
        g_->ColumnDefinerWorkArray[size_t(d)].width = 1000;
    }
    for (auto& row : g_->DisplayInRowsWorkArray)
        row.fill(0);
    PassedGlobalPVIsWrong = false;
    // Makes the window display the report as if for the first time by running its timer while it
    // counts as not loaded. Both halves of the test call this, so the print and the walk start
    // from the same partly paginated report.
    const auto firstDisplay = [&] {
        g_->TheReportGenIsLoaded = false;
        g_->Timer1_Timer();
        g_->TheReportGenIsLoaded = true;
        ASSERT_TRUE(g_->ShouldRepaginate);
    };
    // The PDF text has a form feed after each page, which leaves an empty piece at the end; it is
    // removed so that the size is the number of pages.
    const auto pages = [](const QString& file) {
        QStringList pages = printtest::PdfText(file).split(u'\f');
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    };
    // Counted afresh at each call, because pagination adds separators as it goes on.
    const auto separators = [&] {
        int n = 0;
        for (int r = 1; r <= g_->Book[1]->LastUsedRow(1); ++r)
            n += g_->Outputs().IsSeparatorText(g_->Book[1]->TextSRC(1, r, 1));
        return n;
    };

    firstDisplay();
    const QString printed = dir_.filePath(QStringLiteral("printed.pdf"));
    ui::ThePrinter().SetOutputFile(printed);
    int32_t madeBefore = 0;
    QString progress, progressFromTheFirstDisplay;
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        // Read before the print is started, since the print paginates the rest and moves this row
        // on.
        madeBefore = g_->LastLineMade;
        // The pagination goes on ten rows before the last row made, after the pages above.
        int above = 0;
        // With 200 rows made, for example, rows 1 to 190 are counted.
        for (int r = 1; r < madeBefore - 9; ++r)
            above += g_->Outputs().IsSeparatorText(g_->Book[1]->TextSRC(1, r, 1));
        progressFromTheFirstDisplay = QStringLiteral("Pagination à partir de : Page %1").arg(above);
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
        // Read after the print has returned: a second pagination from further down would have
        // replaced the page number in the label.
        progress = p.Label20->text();
    });
    g_->Outputs().PrintCommand(true);
    EXPECT_LT(madeBefore, 100000) << "the print found the report paginated in part";
    // One walk to the end: the progress still shows where it started.
    EXPECT_EQ(progress, progressFromTheFirstDisplay);
    // Kept now, because the next first display lays the report out again.
    const int printedSeparators = separators();
    ASSERT_GT(printedSeparators, 2);

    // The second half prints the same report once more, but only after the preview has walked to
    // its end.
    firstDisplay();
    const QString walked = dir_.filePath(QStringLiteral("walked.pdf"));
    ui::ThePrinter().SetOutputFile(walked);
    QString shown;
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        // Opens the page number dialog, whose handler is queued below; both handlers are in place
        // before PrintCommand opens the preview.
        p.Command5->click();
        shown = p.Label1[1]->text();
        p.Command1->click();
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
    });
    ui::TestScript::AnswerFormAs<Getpage>([](Getpage& d) {
        // Far beyond the last page, so the preview has to paginate everything and stop at the last
        // page.
        d.Text1->setText(QStringLiteral("999"));
        d.Command1->click();
    });
    g_->Outputs().PrintCommand(false);
    EXPECT_EQ(separators(), printedSeparators);
    // Both markers are replaced by the same number, so with 7 separators the label must read
    // "8/8".
    EXPECT_EQ(shown, QStringLiteral("%1/%1").arg(printedSeparators + 1)) << testsupport::ScriptLog();
    const QStringList fromPrint = pages(printed), fromWalk = pages(walked);
    EXPECT_EQ(fromPrint.size(), printedSeparators + 1);
    // Compares the texts page by page, so a line that moved to another page fails even when the
    // page counts agree.
    EXPECT_EQ(fromPrint, fromWalk);
}

} // namespace
