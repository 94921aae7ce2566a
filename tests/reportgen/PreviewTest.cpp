// The print dialog of the report on reports laid out here: the page shown, browsing, the go-to-page
// dialog, the prints to the PDF printer and the report book given back as it was.
#include "core/Getpage.h"
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/Printer.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ShowViaExcel.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileSystem.h"
#include "tests/platform/ui/print/PdfText.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QWheelEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

namespace {

// LastLineMade holds this value once the whole report is paginated. Any row number below it makes
// the dialog paginate as it browses, and its indicator then has no page total.
constexpr int32_t kComplete = 10000000;

// The pages are laid out by hand with their separators, so the dialog is tested without a
// pagination pass. The dialogs exchange data through globals such as TempFolder and the DialogText
// strings, and the printer is shared too; SetUp and TearDown therefore set and give back the
// temporary folder and the output file.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::TestScript::Reset();
        ASSERT_TRUE(dir_.isValid());
        g_ = std::make_unique<ReportGen>();
        g_->PageSep = QStringLiteral("  ");
        g_->Book[2]->SetNumSheets(4);
        ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
        // With an output file named, a print goes there without asking the user. The test on
        // cancelling the name clears it to make the save dialog appear.
        ui::ThePrinter().SetOutputFile(Pdf());
        // The folder is kept before it is replaced, and PrintWorkbook() builds its path from the
        // new value, so the deletion below must come after the change.
        keptTemp_ = TempFolder;
        if (!fs::FolderExists(QStringLiteral("C:\\ZX6T")))
            fs::MkDir(QStringLiteral("C:\\ZX6T"));
        TempFolder = QStringLiteral("C:\\ZX6T\\");
        // A workbook left by an earlier test would make a test that expects none to be written
        // fail.
        if (fs::FileExists(PrintWorkbook()))
            fs::Kill(PrintWorkbook());
    }
    void TearDown() override {
        ui::ThePrinter().SetOutputFile(QString());
        TempFolder = keptTemp_;
    }

    QString Pdf() const { return dir_.filePath(QStringLiteral("report.pdf")); }
    static QString PrintWorkbook() { return TempFolder + QStringLiteral("XLPtProc.xlsx"); }

    // `pages` pages of `rows` lines "P<page> L<line>" in columns A to H, a separator row closing
    // each page but the last; the pagination complete.
    void Report(int pages, int rows = 10) {
        sheet::Workbook& report = *g_->Book[1];
        int r = 1;
        for (int p = 1; p <= pages; ++p) {
            for (int l = 1; l <= rows; ++l, ++r) {
                report.SetTextSRC(1, r, 2, QStringLiteral("P%1 L%2").arg(p).arg(l));
                report.SetTextSRC(1, r, 8, QStringLiteral("x"));
            }
            if (p < pages) {
                report.SetTextSRC(1, r, 1, g_->PageSep);
                report.Layout().SetRowHeight(r, r, 400, 1);
                separators_.push_back(r);
                ++r;
            }
        }
        g_->LastLineMade = kComplete;
    }

    // Shows the dialog in the mode asked; `act` works it after its first count.
    void Open(int justPrint, std::function<void(Preview&)> act) {
        g_->Outputs().JustPrint = justPrint;
        ui::TestScript::AnswerFormAs<Preview>([act](Preview& p) {
            p.Timer1_Timer();
            act(p);
        });
        g_->Outputs().ShowPreview();
    }

    static QStringList Pages(const QString& file) {
        // Pages in the extracted text are separated by form feeds; an empty piece after the last
        // one is dropped, or it would count as a page.
        QStringList pages = printtest::PdfText(file).split(u'\f');
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    QTemporaryDir dir_;
    QString keptTemp_;
    std::unique_ptr<ReportGen> g_;
    std::vector<int> separators_;
};

TEST_F(PreviewTest, BrowsingShowsEachPageAndStopsAtTheLast) {
    Report(4);
    QStringList shown;
    Open(0, [&](Preview& p) {
        shown << p.PageIndicator();
        EXPECT_EQ(p.Label1[1]->text(), QStringLiteral("1/4"));
        EXPECT_FALSE(p.PagePicture().isNull());
        // Four clicks on a report of four pages: the last has nowhere to go, so 4/4 is expected
        // twice before the step back.
        for (int i = 0; i < 4; ++i) {
            p.Command4->click();
            shown << p.Label1[1]->text();
        }
        p.Command3->click();
        shown << p.Label1[1]->text();
        // The print area is the page shown, its separator row included.
        EXPECT_EQ(g_->Book[1]->Print().Page(1).printArea, QStringLiteral("$A$23:$H$33"));
        p.Command2->click();
    });
    EXPECT_EQ(shown, (QStringList{"1/4", "2/4", "3/4", "4/4", "4/4", "3/4"}));
}

TEST_F(PreviewTest, GoToPageTakesAPageAboveZeroAndShowsTheLastForOneBeyond) {
    Report(4);
    QStringList shown;
    // Open() is not used here because it shows the dialog at once, and the three answers for the
    // go-to-page dialog must already be queued by then. They are used in the order they are
    // queued.
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        p.Command4->click();
        p.Command5->click(); // 0: refused with a beep, then cancelled
        shown << p.Label1[1]->text();
        p.Command5->click(); // empty
        shown << p.Label1[1]->text();
        p.Command5->click(); // 999
        shown << p.Label1[1]->text();
        p.Command2->click();
    });
    ui::TestScript::AnswerFormAs<Getpage>([](Getpage& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Atteidre"));
        EXPECT_EQ(d.Label1->text(), QStringLiteral("Atteindre la page :"));
        EXPECT_EQ(d.Text1->maxLength(), 3);
        d.Text1->setText(QStringLiteral("0"));
        // A refused number leaves the small dialog open, so it has to be cancelled before the
        // preview goes on, still on page 2. The 0 and the empty text each beep once, which makes
        // the two beeps counted at the end.
        d.Command1->click();
        EXPECT_TRUE(d.isVisible());
        d.Command2->click();
    });
    ui::TestScript::AnswerFormAs<Getpage>([](Getpage& d) {
        d.Text1->clear();
        d.Command1->click();
        d.Command2->click();
    });
    ui::TestScript::AnswerFormAs<Getpage>([](Getpage& d) {
        d.Text1->setText(QStringLiteral("999"));
        d.Command1->click();
    });
    g_->Outputs().JustPrint = 0;
    g_->Outputs().ShowPreview();
    EXPECT_EQ(shown, (QStringList{"2/4", "2/4", "4/4"}));
    int beeps = 0;
    for (const auto& r : ui::TestScript::Log())
        beeps += r.kind == ui::DialogKind::Beep;
    EXPECT_EQ(beeps, 2);
}

TEST_F(PreviewTest, HeaderWithTheFileCodeShowsTheQuotationNameInProperCase) {
    Report(2);
    // This template cell supplies the page header. The code &F becomes the file name without its
    // folder, each word capitalised and the extension left in lower case. The path is a global and
    // is put back after the dialog.
    g_->Book[2]->SetTextSRC(2, 7, 1, QStringLiteral("&F"));
    const QString kept = QuotationDisplayPath;
    QuotationDisplayPath = QStringLiteral("C:\\Devis\\chantier nord.dvz");
    Open(0, [](Preview& p) { p.Command2->click(); });
    QuotationDisplayPath = kept;
    EXPECT_EQ(g_->Book[1]->Print().Page(1).header, QStringLiteral("Chantier Nord.dvz"));
}

TEST_F(PreviewTest, TheReportBookIsGivenBackAsItWas) {
    Report(4);
    sheet::Workbook& report = *g_->Book[1];
    report.Selections().SetSelection(5, 2, 6, 3, 1);
    report.Protection().SetProtected(true, 1);
    Open(0, [&](Preview& p) {
        // While the dialog is open the separators shrink to 30 and their grey palette entry turns
        // almost white, so they hardly show on the page. The sheet protection is off for the same
        // time, and all of it must return on closing.
        EXPECT_EQ(report.Layout().RowHeight(separators_[0], 1), 30);
        EXPECT_EQ(report.Formats().PaletteEntry(15), 0xFFFFFE);
        EXPECT_FALSE(report.Protection().Protected(1));
        p.Command2->click();
    });
    for (int r : separators_)
        EXPECT_EQ(report.Layout().RowHeight(r, 1), 400);
    EXPECT_EQ(report.Formats().PaletteEntry(15), 0xC0C0C0);
    EXPECT_TRUE(report.Protection().Protected(1));
    ASSERT_EQ(report.Selections().Selection(1).size(), 1u);
    const sheet::Range sel = report.Selections().Selection(1).front();
    EXPECT_EQ(QString("%1,%2,%3,%4").arg(sel.row1).arg(sel.col1).arg(sel.row2).arg(sel.col2), QStringLiteral("5,2,6,3"));
}

// The pages each print choice sends to the PDF printer, as their first line reads.
struct PrintCase {
    const char* name;
    int pages;
    int option; // 0 all, 1 current, 2 range
    const char* from;
    const char* to;
    // The page shown when the print starts; the test reaches it by clicking forward `current` - 1
    // times.
    int current;
    QStringList firstLines;
};

// The fixture already derives from the gtest base class, so only the parameter interface is added
// to it.
class PreviewPrintTest : public PreviewTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PreviewPrintTest, EachReportPageOnItsOwnSheet) {
    const PrintCase& c = GetParam();
    Report(c.pages);
    Open(0, [&](Preview& p) {
        for (int i = 1; i < c.current; ++i)
            p.Command4->click();
        p.Command1->click();
        p.Option1[c.option]->click();
        p.Text1[0]->setText(QString::fromLatin1(c.from));
        p.Text1[1]->setText(QString::fromLatin1(c.to));
        // This answers the message that tells the user where the PDF was saved.
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
        EXPECT_FALSE(p.isVisible()) << "the dialog closes after printing";
    });
    const QStringList pages = Pages(Pdf());
    QStringList first;
    for (const QString& page : pages) {
        // The word boundary keeps "L10", which is on every page here, from passing for "L1". A
        // sheet without its first line gives "?", so a page cut in the wrong place also fails the
        // comparison.
        const auto m = QRegularExpression(QStringLiteral("P\\d+ L1\\b")).match(page);
        first << (m.hasMatch() ? m.captured(0) : QStringLiteral("?"));
    }
    EXPECT_EQ(first, c.firstLines);
}

// A range given backwards, 3 to 2, prints pages 2 and 3 in rising order. A range past the end, 7
// to 9 of 5 pages, comes down to the last page alone. The names end up in the test names, so they
// contain letters only.
INSTANTIATE_TEST_SUITE_P(
    Choices, PreviewPrintTest,
    ::testing::Values(PrintCase{"AllPages", 4, 0, "", "", 1, {"P1 L1", "P2 L1", "P3 L1", "P4 L1"}},
                      PrintCase{"CurrentPage", 4, 1, "", "", 2, {"P2 L1"}},
                      PrintCase{"RangeGivenBackwards", 4, 2, "3", "2", 1, {"P2 L1", "P3 L1"}},
                      PrintCase{"RangePastTheEnd", 5, 2, "7", "9", 1, {"P5 L1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewTest, AllPagesGiveOneRangePerPageFromRowOneToTheLastRow) {
    Report(4);
    Open(-1, [&](Preview& p) {
        EXPECT_TRUE(p.PagePicture().isNull());
        // No page is shown in this mode, so there is no current page to print.
        EXPECT_FALSE(p.Option1[1]->isEnabled());
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
    });
    // Four pages of 10 lines and three separators make 43 rows, and the range covers them in one
    // piece even though each page goes to its own sheet.
    EXPECT_EQ(DialogText3, QStringLiteral("A1:H43"));
    EXPECT_EQ(printtest::PdfPages(Pdf()), 4);
    // The file the caller named is taken without asking, and the user is told where it went.
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Le document a été enregistré dans le fichier ") + Pdf() + QStringLiteral(".")}));
}

TEST_F(PreviewTest, CurrentPageLeavesItsRowsInTheExchangeText) {
    Report(4);
    Open(0, [&](Preview& p) {
        p.Command4->click();
        p.Command1->click();
        p.Option1[1]->click();
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
    });
    // Page 2 is rows 12 to 21, and its separator on row 22 counts as part of it.
    EXPECT_EQ(DialogText3, QStringLiteral("A12:H22"));
}

TEST_F(PreviewTest, ARangeWithAPageZeroIsRefusedWithAMessageAndTheDialogStays) {
    Report(3);
    Open(-1, [&](Preview& p) {
        p.Option1[2]->click();
        p.Text1[0]->setText(QStringLiteral("0"));
        p.Text1[1]->setText(QStringLiteral("2"));
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
        EXPECT_TRUE(p.isVisible());
        // The dialog is still open after the refusal, so the test has to close it with the cancel
        // button.
        p.Command12->click();
    });
    ASSERT_NE(ui::TestScript::FindMessage(QStringLiteral("Les deux numéros de page doivent être supérieurs à 0 !")),
              nullptr);
    EXPECT_FALSE(QFile::exists(Pdf()));
}

TEST_F(PreviewTest, CancellingTheNameOfThePdfPrintsNothingAndTheDialogStays) {
    Report(2);
    ui::ThePrinter().SetOutputFile(QString());
    // With no output file set, a print could still drop a PDF in the default folder, so the folder
    // is listed before and after.
    const QStringList before = QDir(ui::Printer::PdfFolder()).entryList({QStringLiteral("*.pdf")});
    Open(-1, [&](Preview& p) {
        ui::TestScript::AnswerCancel();
        p.Command11->click();
        EXPECT_TRUE(p.isVisible());
        EXPECT_TRUE(p.Command11->isEnabled());
        p.Command12->click();
    });
    // The two records are the print dialog itself and the save dialog it opened; no message
    // follows, and the print button can be used again.
    ASSERT_EQ(ui::TestScript::Log().size(), 2u);
    EXPECT_EQ(ui::TestScript::Log()[1].kind, ui::DialogKind::FileSave);
    EXPECT_EQ(ui::TestScript::Log()[1].text, QStringLiteral("Enregistrer le document PDF"));
    EXPECT_TRUE(ui::TestScript::Messages().empty());
    EXPECT_EQ(QDir(ui::Printer::PdfFolder()).entryList({QStringLiteral("*.pdf")}), before);
}

TEST_F(PreviewTest, AReportOfMoreThanAThousandPagesPrintsEveryPage) {
    // One line a page keeps the sheet at 1003 + 1002 = 2005 rows while the page count goes past a
    // thousand.
    Report(1003, 1);
    Open(-1, [&](Preview& p) {
        ui::TestScript::Answer(ui::vbOK);
        p.Command11->click();
    });
    EXPECT_EQ(printtest::PdfPages(Pdf()), 1003);
}

// The report framed on its right with a medium border, as the minutes frame their pages.
void FrameRight(sheet::Workbook& report) {
    // SetBorders works on the current selection, so column H is selected down to the last row
    // first, and the selection is put back to the first cell afterwards.
    report.Selections().SetSelection(1, 8, report.LastUsedRow(1), 8, 1);
    sheet::BorderChange frame;
    frame.right = 2;
    report.Formats().SetBorders(frame);
    report.Selections().SetSelection(1, 1, 1, 1, 1);
}

TEST_F(PreviewTest, PrintThroughTheSpreadsheetRoadFramesThePageEndsForThePrintOnly) {
    Report(3);
    sheet::Workbook& report = *g_->Book[1];
    FrameRight(report);
    bool closeRefused = false;
    Open(-1, [&](Preview& p) {
        // The second dialog opens from within the click on Command7, so its answer is queued here,
        // inside the work on the first. DialogText1 tells it that it was opened for a print, and
        // is empty again once both are closed.
        ui::TestScript::AnswerFormAs<ShowViaExcel>([&](ShowViaExcel& w) {
            EXPECT_EQ(w.Label2->text(), QStringLiteral("Impression en cours via Microsoft® Excel"));
            EXPECT_EQ(DialogText1, QStringLiteral(":FORXLPRINT"));
            // The print dialog cannot be closed while its print runs.
            p.close();
            closeRefused = p.isVisible();
            ui::TestScript::Answer(ui::vbOK);
            w.Timer1_Timer();
            EXPECT_EQ(w.ProgressBar1->value(), 24);
        });
        p.Command7->click();
        EXPECT_FALSE(p.isVisible());
    });
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(DialogText1.isEmpty());
    EXPECT_TRUE(DialogText2.isEmpty());
    EXPECT_EQ(Pages(Pdf()).size(), 3);
    // The print workbook has the page ends framed; the report has its own borders back.
    sheet::Workbook written;
    written.Read(PrintWorkbook());
    // Rows 10, 21 and 32 are the last lines of the three pages, above the separators on 11 and 22
    // and at the end of the report. The frame must run from A to H in the print workbook and be
    // gone from the report, which was framed only for the print.
    for (int row : {10, 21, 32}) {
        EXPECT_EQ(written.Formats().BorderSRC(1, row, 1, sheet::kBottom).style, 2) << row;
        EXPECT_EQ(written.Formats().BorderSRC(1, row, 8, sheet::kBottom).style, 2) << row;
        EXPECT_EQ(report.Formats().BorderSRC(1, row, 1, sheet::kBottom).style, 0) << row;
    }
    EXPECT_EQ(written.Formats().BorderSRC(1, 9, 1, sheet::kBottom).style, 0);
    EXPECT_EQ(report.Layout().RowHeight(separators_[0], 1), 400);
}

TEST_F(PreviewTest, AStopOnTheSpreadsheetRoadPrintsNothing) {
    Report(3);
    FrameRight(*g_->Book[1]);
    Open(-1, [&](Preview& p) {
        ui::TestScript::AnswerFormAs<ShowViaExcel>([](ShowViaExcel& w) {
            EXPECT_EQ(w.Label1->text(), QStringLiteral("&Arrêter"));
            // The click only asks for the stop: the label changes and is disabled, and the print
            // is given up when the timer handler runs. DialogText2 then carries the cancellation
            // back to the print dialog.
            w.Label1->click();
            EXPECT_EQ(w.Label1->text(), QStringLiteral("Arrêt en cours..."));
            EXPECT_FALSE(w.Label1->isEnabled());
            w.Timer1_Timer();
        });
        p.Command7->click();
    });
    EXPECT_EQ(DialogText2, QStringLiteral(":CANCELED"));
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_FALSE(fs::FileExists(PrintWorkbook()));
    EXPECT_EQ(g_->Book[1]->Formats().BorderSRC(1, 10, 1, sheet::kBottom).style, 0);
}

TEST_F(PreviewTest, APrintWorkbookThatCannotBeWrittenStopsTheSpreadsheetRoad) {
    Report(3);
    FrameRight(*g_->Book[1]);
    // A folder where the print workbook goes.
    fs::MkDir(PrintWorkbook());
    bool failed = false;
    Open(-1, [&](Preview& p) {
        ui::TestScript::AnswerFormAs<ShowViaExcel>([&](ShowViaExcel& w) {
            ui::TestScript::Answer(ui::vbOK);
            w.Timer1_Timer();
            failed = w.Failed();
        });
        p.Command7->click();
    });
    // The folder is removed before the first assertion that can end the test, so a failure does
    // not leave it in the way of the tests that follow.
    fs::RmDir(PrintWorkbook());
    EXPECT_TRUE(failed);
    const ui::DialogRecord* m = ui::TestScript::FindMessageStartingWith(QStringLiteral("Impossible d'écrire le fichier "));
    ASSERT_NE(m, nullptr) << ui::TestScript::Messages().size();
    EXPECT_EQ(m->title.value_or(QString()), QStringLiteral("ERREUR"));
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_EQ(g_->Book[1]->Formats().BorderSRC(1, 10, 1, sheet::kBottom).style, 0);
    EXPECT_EQ(g_->Book[1]->Layout().RowHeight(separators_[0], 1), 400);
}

TEST_F(PreviewTest, APrinterErrorIsSaidOnBothRoadsAndTheReportIsGivenBack) {
    for (const bool viaSpreadsheet : {false, true}) {
        SCOPED_TRACE(viaSpreadsheet);
        ui::TestScript::Reset();
        // Report() only adds to this list, so without clearing it the second round would still
        // hold the rows of the first.
        separators_.clear();
        g_ = std::make_unique<ReportGen>();
        g_->PageSep = QStringLiteral("  ");
        g_->Book[2]->SetNumSheets(4);
        Report(3);
        FrameRight(*g_->Book[1]);
        // The path leads through folders that do not exist, so the printer cannot open its output
        // and the print fails on either road.
        ui::ThePrinter().SetOutputFile(dir_.filePath(QStringLiteral("no/such/folder/out.pdf")));
        Open(-1, [&](Preview& p) {
            if (viaSpreadsheet) {
                ui::TestScript::AnswerFormAs<ShowViaExcel>([](ShowViaExcel& w) {
                    ui::TestScript::Answer(ui::vbOK);
                    w.Timer1_Timer();
                });
                p.Command7->click();
            } else {
                ui::TestScript::Answer(ui::vbOK);
                p.Command11->click();
            }
            EXPECT_FALSE(p.isVisible());
        });
        const ui::DialogRecord* m = ui::TestScript::FindMessage(
            QStringLiteral("Erreur d'impression, vérifiez l'état de l'imprimante et le papier disponible S.V.P."));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(g_->Book[1]->Layout().RowHeight(separators_[0], 1), 400);
        EXPECT_EQ(g_->Book[1]->Formats().BorderSRC(1, 10, 1, sheet::kBottom).style, 0);
    }
}

TEST_F(PreviewTest, ThePaginationLosingARowIsSaidAndTheDialogCloses) {
    Report(2);
    g_->IntegrityCheckFailed = true;
    g_->Outputs().JustPrint = 0;
    // Open() is not used because it runs the timer handler before `act`; here the handler itself
    // shows the message, so the answer must be queued ahead of it.
    ui::TestScript::AnswerFormAs<Preview>([](Preview& p) {
        ui::TestScript::Answer(ui::vbOK);
        p.Timer1_Timer();
        EXPECT_FALSE(p.isVisible());
    });
    g_->Outputs().ShowPreview();
    // The row in the message is the last one of the report: 10 lines, a separator and 10 lines
    // make 21.
    EXPECT_NE(ui::TestScript::FindMessage(
                  QStringLiteral("Le contrôleur d'intégrité de l'état a révélé la disparition d'une ligne lors de la "
                                 "pagination !\r\n\r\nSupprimez tous les sauts de pages et/ou réindexez le devis "
                                 "SVP.\r\n\r\nL'erreur s'est produite en ligne 21")),
              nullptr);
    EXPECT_EQ(g_->Book[1]->Layout().RowHeight(separators_[0], 1), 400);
}

TEST_F(PreviewTest, MarginsLeavingNoRoomAreSaidWithTheirAdvice) {
    Report(2);
    sheet::PageSetup page = g_->Book[1]->Print().Page(1);
    // The left and right margins together leave no width to print on. The message does not close
    // the dialog, which the test then closes itself.
    page.leftMargin = page.rightMargin = 5;
    g_->Book[1]->Print().SetPageSetup(page, 1);
    g_->Outputs().JustPrint = 0;
    ui::TestScript::AnswerFormAs<Preview>([](Preview& p) {
        ui::TestScript::Answer(ui::vbOK);
        p.Timer1_Timer();
        p.Command2->click();
    });
    g_->Outputs().ShowPreview();
    const ui::DialogRecord* m = ui::TestScript::FindMessage(
        QStringLiteral("Marges de page incorrectes\r\n\r\nAjustez les valeurs de marge correctement dans 'Configurer "
                       "l'impression'."));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->title.value_or(QString()), QStringLiteral("ERREUR NON PREVUE"));
}

TEST_F(PreviewTest, TheWheelBrowsesThePages) {
    Report(3);
    QStringList shown;
    Open(0, [&](Preview& p) {
        const auto turn = [&](int dy) {
            QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&p, &wheel);
            shown << p.Label1[1]->text();
        };
        // A turn of -120 goes one page forward and 120 one page back; the third turn forward finds
        // the last page already shown and changes nothing.
        for (int dy : {-120, -120, -120, 120})
            turn(dy);
        p.Command2->click();
    });
    EXPECT_EQ(shown, (QStringList{"2/3", "3/3", "3/3", "2/3"}));
}

// A report paginated only in part: the indicator shows the page number alone while a walk
// paginates as it goes; meanwhile input waits, except the dialog's own cancel, which ends the walk.
TEST_F(PreviewTest, AWalkThroughAnUnfinishedPaginationPaginatesAsItGoes) {
    Report(4);
    // This comes after Report(), which marks the pagination complete. Row 5 lies within page 1, so
    // every later page still has to be reached by the walk.
    g_->LastLineMade = 5;
    QStringList shown;
    bool stayedOpen = false;
    QString progress;
    Open(0, [&](Preview& p) {
        shown << p.Label1[1]->text();
        // Escape pressed while the walk paginates does not close the dialog.
        QCoreApplication::postEvent(&p, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        p.Command4->click();
        QCoreApplication::processEvents();
        stayedOpen = p.isVisible();
        shown << p.Label1[1]->text();
        progress = p.SSPanel1->text();
        p.Command4->click();
        shown << p.Label1[1]->text();
        p.Command3->click();
        shown << p.Label1[1]->text();
        // "&Annuler" clicked while a print of every page paginates the rest stops it: nothing
        // printed.
        p.Command1->click();
        p.Option1[0]->click();
        const QPointF at = QRectF(p.Command12->rect()).center();
        // Press and release are posted to the button so that they arrive while the print is
        // paginating. Calling click() would cancel at once, before the print had begun.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(p.Command12, new QMouseEvent(type, at, p.Command12->mapToGlobal(at),
                                                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        p.Command11->click();
        EXPECT_TRUE(p.CanceledByUser);
    });
    EXPECT_EQ(shown, (QStringList{"1", "2", "3", "2"}));
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_EQ(progress, QStringLiteral("Pagination à partir de : Page : 1"));
}

} // namespace
