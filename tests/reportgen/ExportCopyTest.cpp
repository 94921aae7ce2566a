// The export copy of the report and the export options, on reports laid out here.
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/winsys/LaunchHook.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ExportWhat.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ShowViaExcel.h"
#include "tests/reportgen/ProgramsOnPath.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <array>
#include <memory>

namespace {

// One part of an .xlsx package, as its XML text.
QString PackagePart(const QString& windowsPath, const char* part) {
    // Runs the unzip tool with -p, which writes the named part to standard output, and waits up to
    // 20 seconds. If unzip is absent or the package has no such part, the result is an empty
    // string.
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), fs::ToNative(windowsPath), QString::fromLatin1(part)});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Stands in column 1 of the options page's title row and in OptionsHeaderTitle; the two must be
// equal for the export to recognise that row.
const QString kTitle = QStringLiteral("OPTIONS & VARIANTES");

class ExportCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::TestScript::Reset();
        // The order here is the order TearDown reads back by index. Derived fixtures must call
        // this SetUp before they change the folders, or the changed values would be the ones kept.
        savedFolders_ = {ProgramFolder, TempFolder, SystemFolder};
        g_ = std::make_unique<ReportGen>();
        // Two spaces, the same text the report rows below carry in column 1 of a separator. It is
        // not an empty string, so Report does write it.
        g_->PageSep = QStringLiteral("  ");
        g_->OptionsHeaderTitle = kTitle;
        g_->Book[2]->SetNumSheets(4);
        // These three counts describe TwoPagesAndOptions: rows 1-2 are the first header, row 6 the
        // common header and row 9 the options header. A test with another layout has to set its
        // own.
        g_->FirstHeaderRows = 2;
        g_->CommonHeaderRows = 1;
        g_->OptionHeaderRows = 1;
    }

    // Column 1 marks and column 2 texts, one row each; "=" in a text makes it a formula.
    void Report(const std::vector<std::pair<QString, QString>>& rows) {
        // Book[1] is the report and Book[0] the copy made from it. Rows are numbered from 1, so
        // element 0 of the list becomes row 1.
        sheet::Workbook& r = *g_->Book[1];
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = int(i) + 1;
            // An empty mark is not written, so column 1 stays a truly empty cell on ordinary
            // lines.
            if (!rows[i].first.isEmpty())
                r.SetTextSRC(1, row, 1, rows[i].first);
            // The formula is stored without its equals sign: "=1+1" goes in as "1+1" and shows 2.
            if (rows[i].second.startsWith(u'='))
                r.SetFormulaSRC(1, row, 2, rows[i].second.mid(1));
            else if (!rows[i].second.isEmpty())
                r.SetTextSRC(1, row, 2, rows[i].second);
            // Every row, separators included, gets a third column, so the report is three columns
            // wide. The border, column break and print area checks count on that width.
            r.SetTextSRC(1, row, 3, QStringLiteral("c"));
        }
        // The value a finished build leaves here, as DetailSpecialColumnsTest checks after its own
        // build. The reports laid out by hand need it because no build runs.
        g_->LastLineMade = 10000000;
    }

    // A report of two pages and an options page: first header, lines, separator and common
    // header, lines, separator, option header, title, option line.
    void TwoPagesAndOptions() {
        // By row: 1-2 first header, 3-4 lines, 5 separator, 6 common header, 7 line, 8 separator,
        // 9 options header, 10 title, 11 option. The row numbers in the tests refer to this list.
        Report({{"", "Entete 1"},
                {"", "Entete 2"},
                {"", "Ligne 1"},
                {"", "=1+1"},
                {"  ", ""},
                {"", "Commun"},
                {"", "Ligne 3"},
                {"  ", ""},
                {"", "Entete options"},
                {kTitle, ""},
                {"", "Option 1"}});
    }

    // Lists the copy's rows by their column 2 text. A row with a mark in column 1 appears as that
    // mark in brackets, so a separator or title left behind shows up in the comparison.
    QStringList Column2() const {
        const sheet::Workbook& c = *g_->Book[0];
        QStringList out;
        // An empty copy has last data row 0 and gives an empty list.
        for (int r = 1; r <= c.LastDataRow(1); ++r)
            out << (c.TextSRC(1, r, 1).isEmpty() ? c.TextSRC(1, r, 2) : QStringLiteral("[") + c.TextSRC(1, r, 1) + "]");
        return out;
    }

    // The folders of the other tests of the program, given back.
    void TearDown() override {
        ProgramFolder = savedFolders_[0];
        TempFolder = savedFolders_[1];
        SystemFolder = savedFolders_[2];
    }

    // Made anew for each test, so cells, hidden columns and header counts never carry over.
    std::unique_ptr<ReportGen> g_;
    std::array<QString, 3> savedFolders_;
};

TEST_F(ExportCopyTest, HeadersKeptMakeEachSeparatorAThinEmptyRowAndAPageBreak) {
    TwoPagesAndOptions();
    // Going by what the tests vary, the first flag drops the headers, the third leaves out hidden
    // columns, the fourth drops total rows and the fifth works out the selection for Word. The
    // second is false in every call here.
    g_->Outputs().CopyToBookZero(false, false, false, false, false);
    const sheet::Workbook& c = *g_->Book[0];
    // Rows 5 and 8 are the two separators. With the headers kept no row is deleted, so the copy
    // has the same row numbers as the report.
    for (int r : {5, 8}) {
        EXPECT_FALSE(c.Layout().RowHidden(r, 1));
        EXPECT_EQ(c.Layout().RowHeight(r, 1), 25) << r;
        EXPECT_TRUE(c.TextSRC(1, r, 1).isEmpty());
        // A break is recorded on the row that starts the new page, so the thin row itself stays at
        // the foot of the old one: separator 5 gives a break at 6, separator 8 one at 9.
        EXPECT_TRUE(c.SheetAt(1).rowBreaks.count(r + 1)) << r;
    }
    // The last line of a page gets a medium bottom border; the separator before the options has
    // become the options' own blank row by then.
    EXPECT_EQ(c.Formats().BorderSRC(1, 4, 3, sheet::kBottom).style, 2);
    EXPECT_EQ(c.Formats().BorderSRC(1, 7, 3, sheet::kBottom).style, 0);
    // The title row is hidden and not deleted, which keeps the rows below it at their numbers.
    EXPECT_TRUE(c.Layout().RowHidden(10, 1)) << "the options title";
    EXPECT_EQ(c.Display().View(1).zoom, 50);
    // The same rule across: the last column is 3, so the break stands at 4.
    EXPECT_TRUE(c.SheetAt(1).colBreaks.count(4));
    // Values, not formulas.
    EXPECT_EQ(c.TextSRC(1, 4, 2), QStringLiteral("2"));
    EXPECT_TRUE(c.FormulaSRC(1, 4, 2).isEmpty());
    EXPECT_FALSE(g_->Book[1]->FormulaSRC(1, 4, 2).isEmpty()) << "the report keeps its formula";
}

TEST_F(ExportCopyTest, HeadersRemovedLeaveTheLinesAloneWithTheOptionsHeaderGone) {
    TwoPagesAndOptions();
    g_->Outputs().CopyToBookZero(true, false, false, false, false);
    // Rows 1-2, 5-6 and 8-10 are gone, and with them both separators. The formula row comes
    // through as its value, 2.
    EXPECT_EQ(Column2(), (QStringList{"Ligne 1", "2", "Ligne 3", "Option 1"}));
}

TEST_F(ExportCopyTest, WithoutAnOptionsTitleNoLineIsTakenForOne) {
    // Ordinary lines have an empty column 1, so comparing it with an empty title would match every
    // one of them and hide it.
    g_->OptionsHeaderTitle.clear();
    Report({{"", "Ligne 1"}, {"", "Ligne 2"}, {"  ", ""}, {"", "Ligne 3"}});
    g_->Outputs().CopyToBookZero(false, false, false, false, false);
    // Row 3 is left out because it is the separator.
    for (int r : {1, 2, 4})
        EXPECT_FALSE(g_->Book[0]->Layout().RowHidden(r, 1)) << r;
}

TEST_F(ExportCopyTest, NoFirstHeaderDeletesNothingAtTheTop) {
    Report({{"", "Ligne 1"}, {"", "Ligne 2"}});
    // With a count of 0 the range to delete would run from row 1 to row 0. Nothing may go, or
    // "Ligne 1" would be lost.
    g_->FirstHeaderRows = 0;
    g_->Outputs().CopyToBookZero(true, false, false, false, false);
    EXPECT_EQ(Column2(), (QStringList{"Ligne 1", "Ligne 2"}));
}

TEST_F(ExportCopyTest, TotalsRemovedTakeTheirRowsWhateverTheCase) {
    Report({{"", "Ligne 1"},
            {"", "Sous TOTAL poste 1"},
            {"", "sous le total"},
            {"", "Ligne 2"},
            {"", "MONTANT TOTAL HT"},
            {"", "T.V.A. (20 %)"},
            {"", "Fin"}});
    // Without this the first two rows would be deleted as a header, and "Ligne 1" would be missing
    // for a reason that has nothing to do with totals.
    g_->FirstHeaderRows = 0;
    g_->Outputs().CopyToBookZero(true, false, false, true, false);
    EXPECT_EQ(Column2(), (QStringList{"Ligne 1", "Ligne 2", "Fin"}));
}

TEST_F(ExportCopyTest, HiddenColumnsLeaveTheCopyAndTheColumnCount) {
    Report({{"a", "b"}});
    sheet::Workbook& r = *g_->Book[1];
    r.SetTextSRC(1, 1, 4, QStringLiteral("d"));
    // The columns hold a, b, c and d. With column 2 left out, c moves to column 2 and the last
    // column drops from 4 to 3.
    r.Layout().SetColHidden(2, 2, true, 1);
    g_->FirstHeaderRows = 0;
    g_->Outputs().CopyToBookZero(true, false, true, false, false);
    EXPECT_EQ(g_->Outputs().ExportLastColumn, 3);
    EXPECT_EQ(g_->Book[0]->TextSRC(1, 1, 2), QStringLiteral("c"));
    // With every column hidden the count must come down to 0, not stay at the 3 of the previous
    // copy.
    r.Layout().SetColHidden(1, 4, true, 1);
    g_->Outputs().CopyToBookZero(true, false, true, false, false);
    EXPECT_EQ(g_->Outputs().ExportLastColumn, 0);
}

// The build leaves working columns (task indexes, markers) far right of the report's columns;
// the workbook handed to the user holds the report's columns alone.
TEST_F(ExportCopyTest, TheBuildsWorkingColumnsStayOutOfTheCopy) {
    Report({{"a", "b"}});
    sheet::Workbook& r = *g_->Book[1];
    r.SetTextSRC(1, 1, 4, QStringLiteral("d"));
    r.SetNumberSRC(1, 1, 67, 40000);
    r.SetNumberSRC(1, 1, 210, 3);
    // The data now reach column 210 while the report's own limit is 4. The copy has to take its
    // width from this limit, not from the last column that holds data.
    r.SetMaxCol(4, 1);
    g_->FirstHeaderRows = 0;
    g_->Outputs().CopyToBookZero(true, false, true, false, false);
    EXPECT_EQ(g_->Outputs().ExportLastColumn, 4);
    EXPECT_EQ(g_->Book[0]->LastDataColumn(1), 4);
    EXPECT_EQ(g_->Book[0]->TextSRC(1, 1, 4), QStringLiteral("d"));
}

TEST_F(ExportCopyTest, ForWordTheSelectionFollowsTheDeletions) {
    TwoPagesAndOptions();
    sheet::Workbook& r = *g_->Book[1];
    // Cell C7 is "Ligne 3", a line that survives the deletions but moves both up and left.
    r.Selections().SetSelection(7, 3, 7, 3, 1);
    r.Layout().SetColHidden(2, 2, true, 1);
    g_->Outputs().CopyToBookZero(true, false, true, false, true);
    // Rows 1-2 (first header) and 5-6 (separator and common header) went before row 7; column 2
    // was hidden.
    EXPECT_EQ(g_->Outputs().ExportSelStartRow, 3);
    // Four rows went from above row 7, so 7 - 4 = 3; one hidden column went from the left of
    // column 3, so 3 - 1 = 2.
    EXPECT_EQ(g_->Outputs().ExportSelEndRow, 3);
    EXPECT_EQ(g_->Outputs().ExportSelStartCol, 2);
    // A selection of whole columns has no last row of its own. No header is removed this time, so
    // the 11 rows of the report remain.
    r.Selections().SetSelection({sheet::Range::Cols(1, 1)}, 1);
    g_->Outputs().CopyToBookZero(false, false, false, false, true);
    EXPECT_EQ(g_->Outputs().ExportSelEndRow, 11) << "whole columns give the last data row";
}

TEST_F(ExportCopyTest, PrepareSheetForOutputPutsTheScreenFormBack) {
    TwoPagesAndOptions();
    sheet::Workbook& r = *g_->Book[1];
    // Row 5 is a separator, set here to a low height and followed by a page break, as a sheet left
    // in its output form. The call must bring back the height of 400 and drop the break.
    r.Layout().SetRowHeight(5, 5, 30, 1);
    r.Print().AddRowPageBreak(6, 1);
    g_->Outputs().PrepareSheetForOutput();
    EXPECT_EQ(r.Layout().RowHeight(5, 1), 400);
    EXPECT_TRUE(r.SheetAt(1).rowBreaks.empty());
}

TEST_F(ExportCopyTest, OptionsDialogKeepsItsBoxesConsistentAndInItsFile) {
    ProgramFolder = QStringLiteral("C:\\ZX6TEST\\");
    fs::MkDir(QStringLiteral("C:\\ZX6TEST"));
    // A file left by an earlier run would replace the designed state of the boxes that the next
    // checks expect.
    if (fs::FileExists(ExportWhat::OptionsFile()))
        fs::Kill(ExportWhat::OptionsFile());
    {
        ExportWhat d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Exporter vers Microsoft® Excel"));
        EXPECT_TRUE(d.Check6->isChecked());
        EXPECT_TRUE(d.Check2->isChecked());
        // Check2 is ticked and locked while Check6 is on. Ticking Check4 turns Check6 off and
        // locks it, which frees Check2.
        EXPECT_FALSE(d.Check2->isEnabled());
        d.Check4->click();
        EXPECT_FALSE(d.Check6->isChecked());
        EXPECT_FALSE(d.Check6->isEnabled());
        EXPECT_TRUE(d.Check2->isEnabled());
        d.Check2->click();
        d.Check1->click();
        d.Command4->click();
        EXPECT_EQ(DialogText1, QStringLiteral("EXPORT"));
    }
    // One number per line, with a space on each side. Check4 is the one box still ticked and gives
    // the second line its 1. The road tests write their options in this same form.
    EXPECT_EQ(fs::ReadTextLines(ExportWhat::OptionsFile()), (QStringList{" 0 ", " 1 ", " 0 ", " 0 "}));
    // A second dialog has to take its state from the file, including what follows from it: Check4
    // is on, so Check6 is locked again.
    ExportWhat again;
    EXPECT_FALSE(again.Check2->isChecked());
    EXPECT_TRUE(again.Check4->isChecked());
    EXPECT_FALSE(again.Check6->isEnabled());
    EXPECT_FALSE(again.Check1->isChecked());
    // DialogText1 still holds "EXPORT" from the first dialog. Leaving by this button must empty
    // it, or the caller would read a confirmation.
    again.Command5_Click();
    EXPECT_TRUE(DialogText1.isEmpty());
}

TEST_F(ExportCopyTest, ZoomFollowsTheWidthOrTheFirstPageHeight) {
    sheet::Workbook& r = *g_->Book[1];
    sheet::PageSetup page = r.Print().Page(1);
    // With no margins, the whole 10000 by 10000 print area is there for the sheet, which keeps the
    // ratios below easy to follow.
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0;
    r.Print().SetPageSetup(page, 1);
    g_->TheGlobalPrintWidth = 10000;
    g_->TheGlobalPrintHeight = 10000;
    Report({{"", "a"}, {"", "b"}, {"", "c"}});
    r.Layout().SetColWidthTwips(1, 3, 2000, 1);
    r.Layout().SetRowHeight(1, 3, 8000, 1);
    // Three columns of 2000 make 6000, and 10000 / 6000 is 166.7 %. The expected 160 is 96 % of
    // that.
    EXPECT_NEAR(g_->Outputs().TransferZoom(), 160, 1) << "no separator: the width alone";
    r.SetTextSRC(1, 4, 1, QStringLiteral("  "));
    // The separator in row 4 closes a first page of three rows, 24000 high. 10000 / 24000 is 41.7
    // %, and 96 % of it is 40, less than the 160 from the width.
    EXPECT_NEAR(g_->Outputs().TransferZoom(), 40, 1) << "the first page's height when it is smaller";
    r.SetTextSRC(1, 1, 20, QStringLiteral("z"));
    r.Layout().SetColWidthTwips(1, 20, 20000, 1);
    // Excel takes a zoom from 10 to 400, and the very wide sheet ends at the lower limit.
    EXPECT_EQ(g_->Outputs().TransferZoom(), 10);
    r.Ranges().ClearCells(1, sheet::Range::Cell(4, 1), sheet::ClearKind::All);
    // With the separator gone and columns 1 to 20 hidden there is neither a page height nor a
    // visible width to divide by, and the result is the upper limit.
    r.Layout().SetColHidden(1, 20, true, 1);
    EXPECT_EQ(g_->Outputs().TransferZoom(), 400);
}

// The export road from the tool's entry to the file opened, saved or left for the mail.
class ExportRoadTest : public ExportCopyTest {
protected:
    void SetUp() override {
        // Comes first because it keeps the real folders, which are replaced a few lines below.
        ExportCopyTest::SetUp();
        for (const char* f : {"C:\\ZX6P", "C:\\ZX6T", "C:\\ZX6S", "C:\\ZX6U"})
            if (!fs::FolderExists(QString::fromLatin1(f)))
                fs::MkDir(QString::fromLatin1(f));
        ProgramFolder = QStringLiteral("C:\\ZX6P\\");
        TempFolder = QStringLiteral("C:\\ZX6T\\");
        SystemFolder = QStringLiteral("C:\\ZX6S\\");
        // Files of an earlier run would change the outcome: saved options set the boxes, and
        // ZXAPPPaths.INI names a program to start. The paths use the folders just set, so this
        // must follow them.
        for (const QString& f : {ExportWhat::OptionsFile(), Temp("ZXXLTEMP.xlsx"), Temp("DEVIS.xlsx"),
                                 SystemFolder + QStringLiteral("ZXAPPPaths.INI")})
            if (fs::FileExists(f))
                fs::Kill(f);
        // A desktop that opens workbooks, unless a test says otherwise; its settings are asked
        // of it, which is no start.
        path_ = std::make_unique<reportgentest::ProgramsOnPath>(
            QStringList{QStringLiteral("xdg-open"), QStringLiteral("xdg-mime")});
        // Returning true tells the caller the launch was dealt with, so no program really starts.
        // The lambda holds this fixture, which is why TearDown removes it before the fixture goes.
        winsys::SetLaunchInterceptor([this](const winsys::LaunchRequest& r) {
            if (r.kind == QStringLiteral("Query")) {
                if (r.output)
                    *r.output = desktopApplication_;
                return true;
            }
            // Kept as one line made of kind, program and arguments, joined by spaces. The tests
            // compare these lines.
            launches_ << (QStringList{r.kind, r.program} + r.arguments).join(u' ');
            return true;
        });
        TwoPagesAndOptions();
        g_->Book[1]->Layout().SetColHidden(3, 3, false, 1);
    }
    void TearDown() override {
        // The interceptor and the program path are taken down before the base class puts the
        // folders back. The global flag is cleared here because one test sets it and a failed
        // check would not undo it.
        winsys::SetLaunchInterceptor(nullptr);
        path_.reset();
        PassedGlobalPVIsWrong = false;
        ExportCopyTest::TearDown();
    }
    static QString Temp(const char* name) { return TempFolder + QString::fromLatin1(name); }
    void Options(const QStringList& lines) { fs::WriteTextLines(ExportWhat::OptionsFile(), lines); }
    // The options dialog confirmed as it loads.
    static void Confirm() {
        // Queues the answer for the next options dialog, so it has to be called before the export
        // that opens it.
        ui::TestScript::AnswerFormAs<ExportWhat>([](ExportWhat& d) { d.Command4->click(); });
    }
    static const ui::DialogRecord* LastDialog(ui::DialogKind kind) {
        // The log is in order, so the last match wins; null means no such dialog was shown. The
        // pointer leads into the script's log and must be used before the log is cleared or reset.
        const ui::DialogRecord* last = nullptr;
        for (const auto& r : ui::TestScript::Log())
            if (r.kind == kind)
                last = &r;
        return last;
    }
    static void RunAutomation() {
        // Calls the window's timer step directly, so the automation runs at once without waiting
        // for a real timer.
        ui::TestScript::AnswerFormAs<ShowViaExcel>([](ShowViaExcel& w) { w.Timer1_Timer(); });
    }
    QStringList launches_;
    std::unique_ptr<reportgentest::ProgramsOnPath> path_;
    // What the desktop answers when asked for its workbook application; an empty text means it has
    // none.
    QString desktopApplication_ = QStringLiteral("calc.desktop");
};

TEST_F(ExportRoadTest, WithoutOptionsTheWorkbookIsOpenedByTheDesktop) {
    ui::TestScript::AnswerFormAs<ExportWhat>([](ExportWhat& d) {
        // No file: the boxes as designed; the export then reads the file the button wrote.
        EXPECT_TRUE(d.Check1->isChecked());
        d.Check6->click();
        d.Command4->click();
    });
    g_->Outputs().ExportToExcel();
    EXPECT_TRUE(g_->Outputs().ExportFileReady);
    ASSERT_EQ(launches_.size(), 1);
    EXPECT_TRUE(launches_[0].startsWith(QStringLiteral("OpenUrl "))) << launches_[0].toStdString();
    EXPECT_TRUE(launches_[0].endsWith(QStringLiteral("ZXXLTEMP.xlsx"))) << launches_[0].toStdString();
    sheet::Workbook back;
    // Read from the file because the copy in Book[0] is emptied after the write. The headers were
    // kept, so "Ligne 1" is in row 3 and the former formula, now 2, in row 4.
    back.Read(Temp("ZXXLTEMP.xlsx"));
    EXPECT_EQ(back.TextSRC(1, 3, 2), QStringLiteral("Ligne 1"));
    EXPECT_EQ(back.TextSRC(1, 4, 2), QStringLiteral("2"));
    EXPECT_TRUE(g_->Book[0]->LastDataRow(1) == 0) << "the copy is emptied after the write";
}

TEST_F(ExportRoadTest, TransferredPrintSettingsAreInTheWorkbook) {
    Options({" 1 ", " 0 ", " 1 ", " 1 "});
    // The settings go on the report, Book[1]; the checks then look for them in the exported file.
    sheet::PageSetup page = g_->Book[1]->Print().Page(1);
    page.landscape = true;
    page.leftMargin = 0.5;
    page.centerHorizontally = true;
    g_->Book[1]->Print().SetPageSetup(page, 1);
    Confirm();
    RunAutomation();
    g_->Outputs().ExportToExcel();
    // Eleven rows and three columns, the whole report with its headers kept.
    EXPECT_EQ(DialogText3, QStringLiteral("A1:C11"));
    const QString sheetXml = PackagePart(Temp("ZXXLTEMP.xlsx"), "xl/worksheets/sheet1.xml");
    const QString workbookXml = PackagePart(Temp("ZXXLTEMP.xlsx"), "xl/workbook.xml");
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("orientation=\"landscape\""))) << sheetXml.toStdString();
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("left=\"0.5\"")));
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("horizontalCentered=\"1\"")));
    // The expected scale is worked out by TransferZoom on the same report, so the test does not
    // depend on default widths. Fit to page must be absent, because Excel ignores the scale when
    // it is on.
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("scale=\"%1\"").arg(g_->Outputs().TransferZoom())));
    EXPECT_FALSE(sheetXml.contains(QStringLiteral("fitToPage")));
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("showGridLines=\"0\"")));
    EXPECT_TRUE(workbookXml.contains(QStringLiteral("$A$1:$C$11"))) << workbookXml.toStdString();
    // The same settings as the engine reads the workbook back.
    sheet::Workbook back;
    back.Read(Temp("ZXXLTEMP.xlsx"));
    const sheet::PageSetup& p = back.Print().Page(1);
    EXPECT_EQ(p.printArea, QStringLiteral("$A$1:$C$11"));
    EXPECT_TRUE(p.landscape);
    EXPECT_DOUBLE_EQ(p.leftMargin, 0.5);
    EXPECT_TRUE(p.centerHorizontally);
    EXPECT_FALSE(p.fitToPage);
    EXPECT_EQ(p.scale, g_->Outputs().TransferZoom());
    EXPECT_EQ(back.Display().View(1).zoom, g_->Outputs().TransferZoom());
    EXPECT_FALSE(back.Display().View(1).gridLines);
    EXPECT_FALSE(back.Display().View(1).zerosShown);
    // Entry 15 is compared with that of a new workbook, so the default colour is not written down
    // here.
    EXPECT_EQ(back.Formats().PaletteEntry(15), sheet::Workbook().Formats().PaletteEntry(15))
        << "not a minutes-only report";
}

TEST_F(ExportRoadTest, AMinutesOnlyReportCarriesItsPaletteIntoTheWorkbook) {
    Options({" 1 ", " 0 ", " 1 ", " 1 "});
    g_->ShowOnlyTheMinutes = true;
    // A colour unlike the default, so finding it in the file proves the palette was carried over.
    g_->Book[1]->Formats().SetPaletteEntry(15, 0x336699);
    Confirm();
    RunAutomation();
    g_->Outputs().ExportToExcel();
    sheet::Workbook back;
    back.Read(Temp("ZXXLTEMP.xlsx"));
    EXPECT_EQ(back.Formats().PaletteEntry(15), 0x336699);
}

// Where the workbook goes: the program the user configured when it can be started, else the
// desktop's application for workbooks, else the office suite's calculator on the PATH; with none
// of them the user saves the workbook where they choose, and no program is ever asked for.
TEST_F(ExportRoadTest, TheWorkbookGoesToTheConfiguredProgramTheDesktopTheOfficeSuiteOrWhereTheUserSaysItGoes) {
    const QString program = QStringLiteral("C:\\ZX6U\\tableur");
    const QString plain = QStringLiteral("C:\\ZX6U\\notes.txt");
    fs::WriteTextLines(program, {QStringLiteral("#!/bin/sh")});
    fs::WriteTextLines(plain, {QStringLiteral("x")});
    // The owner's execute right is what sets this file apart from notes.txt, which exists but
    // cannot be started.
    QFile::setPermissions(fs::ToNative(program), QFile::permissions(fs::ToNative(program)) | QFile::ExeOwner);
    const QString ini = SystemFolder + QStringLiteral("ZXAPPPaths.INI");
    const QString workbook = fs::ToNative(Temp("ZXXLTEMP.xlsx"));
    const QString saved = QStringLiteral("C:\\ZX6U\\Devis.xlsx");
    // The 1 on the fourth line asks for the workbook to be opened; with 0 there, as in the saved
    // copy test, the export goes to the save dialog.
    Options({" 0 ", " 0 ", " 0 ", " 1 "});
    struct Case {
        const char* name;
        QStringList lines; // of ZXAPPPaths.INI, none: no file
        QStringList path;  // the programs on the PATH
        QString desktopApplication;
        QString started; // "configured", "desktop", or the office program; empty: the save dialog
    };
    const QString desktop = QStringLiteral("calc.desktop");
    const QString soffice = QStringLiteral("soffice"), libreoffice = QStringLiteral("libreoffice");
    const QStringList opener{QStringLiteral("xdg-open"), QStringLiteral("xdg-mime")};
    // With both office programs on the PATH soffice is taken before libreoffice. Without xdg-open
    // the desktop is passed over, even though it would name an application.
    const std::vector<Case> cases{
        {"second line after the title", {QStringLiteral("MS EXCEL"), program}, opener, desktop, "configured"},
        {"a lone path", {program}, opener, desktop, "configured"},
        {"not a program", {QStringLiteral("MS EXCEL"), plain}, opener, desktop, "desktop"},
        {"missing", {QStringLiteral("MS EXCEL"), QStringLiteral("C:\\ZX6U\\absent")}, opener, desktop, "desktop"},
        {"the desktop has nothing for workbooks", {}, opener + QStringList{soffice, libreoffice}, QString(), soffice},
        {"no desktop opener", {}, {libreoffice}, desktop, libreoffice},
        {"no program at all", {}, opener, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (fs::FileExists(ini))
            fs::Kill(ini);
        if (!c.lines.isEmpty())
            fs::WriteTextLines(ini, c.lines);
        // A file saved by an earlier run would let the existence check pass without a new save.
        if (fs::FileExists(saved))
            fs::Kill(saved);
        // The old path has to be released first. In a plain assignment the new object would be
        // built before the old one is destroyed, and the old one's clean-up would then undo the
        // new PATH.
        path_.reset();
        path_ = std::make_unique<reportgentest::ProgramsOnPath>(c.path);
        desktopApplication_ = c.desktopApplication;
        launches_.clear();
        // Drops the dialogs and answers of the previous case, so it must come before Confirm
        // queues the next one.
        ui::TestScript::Reset();
        Confirm();
        if (c.started.isEmpty()) {
            ui::TestScript::AnswerPaths({saved});
            ui::TestScript::Answer(ui::vbYes);
        }
        g_->Outputs().ExportToExcel();
        EXPECT_EQ(LastDialog(ui::DialogKind::FileOpen), nullptr) << "no program is asked for";
        if (c.started.isEmpty()) {
            EXPECT_TRUE(launches_.isEmpty()) << launches_.join(u'\n').toStdString();
            const ui::DialogRecord* save = LastDialog(ui::DialogKind::FileSave);
            ASSERT_NE(save, nullptr) << testsupport::ScriptLog();
            EXPECT_EQ(save->text, QStringLiteral("Exporter vers Ms EXCEL"));
            EXPECT_TRUE(fs::FileExists(saved));
            EXPECT_EQ(g_->Outputs().LastExportFile, saved);
        } else {
            // A configured program gets the workbook as its one argument, the desktop gets the
            // workbook to open, and an office program gets --calc before it. Comparing the whole
            // list also proves there was a single launch.
            const QString expected = c.started == QStringLiteral("configured")
                                         ? QStringLiteral("Shell ") + fs::ToNative(program) + u' ' + workbook
                                     : c.started == QStringLiteral("desktop")
                                         ? QStringLiteral("OpenUrl ") + workbook
                                         : QStringLiteral("Shell ") + path_->Program(c.started) +
                                               QStringLiteral(" --calc ") + workbook;
            EXPECT_EQ(launches_, QStringList{expected});
            EXPECT_EQ(LastDialog(ui::DialogKind::FileSave), nullptr);
        }
    }
}

TEST_F(ExportRoadTest, AStopOnTheAutomationOpensNothing) {
    Options({" 1 ", " 0 ", " 1 ", " 1 "});
    Confirm();
    ui::TestScript::AnswerFormAs<ShowViaExcel>([](ShowViaExcel& w) {
        EXPECT_EQ(w.Label1->text(), QStringLiteral("&Arrêter"));
        // The stop is clicked before the timer step runs, so the step finds the request already
        // made and must end without a file to open.
        w.Label1->click();
        w.Timer1_Timer();
    });
    g_->Outputs().ExportToExcel();
    EXPECT_EQ(DialogText2, QStringLiteral(":CANCELED"));
    EXPECT_TRUE(launches_.isEmpty());
    EXPECT_FALSE(g_->Outputs().ExportFileReady);
}

TEST_F(ExportRoadTest, MailModeLeavesALockedProtectedWorkbook) {
    // No answer is queued for the options dialog: the mail road goes without it and writes
    // DEVIS.xlsx in place of ZXXLTEMP.xlsx.
    g_->Outputs().ExportForMail = true;
    RunAutomation();
    g_->Outputs().ExportToExcel();
    EXPECT_TRUE(g_->Outputs().ExportFileReady);
    EXPECT_TRUE(launches_.isEmpty());
    const QString sheetXml = PackagePart(Temp("DEVIS.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("<sheetProtection"))) << sheetXml.toStdString();
    const QString styles = PackagePart(Temp("DEVIS.xlsx"), "xl/styles.xml");
    // Cells in an .xlsx are locked by default and a style says so only when it unlocks them, so no
    // locked="0" means no unlocked cell.
    EXPECT_FALSE(styles.contains(QStringLiteral("locked=\"0\""))) << "every cell locked";
}

TEST_F(ExportRoadTest, SavedCopyIsProposedAgainByTheNextExport) {
    Options({" 0 ", " 0 ", " 0 ", " 0 "});
    const QString target = QStringLiteral("C:\\ZX6U\\Mon devis.xlsx");
    Confirm();
    ui::TestScript::AnswerPaths({target});
    ui::TestScript::Answer(ui::vbYes);
    g_->Outputs().ExportToExcel();
    EXPECT_EQ(g_->Outputs().LastExportFile, target);
    EXPECT_TRUE(fs::FileExists(target));
    // Without this the save dialog of the first export would still be in the log, and LastDialog
    // could find it if the second one never opened.
    ui::TestScript::ClearLog();
    Confirm();
    // The second dialog is cancelled; the name it proposed is on record all the same.
    ui::TestScript::AnswerCancel();
    g_->Outputs().ExportToExcel();
    const ui::DialogRecord* save = LastDialog(ui::DialogKind::FileSave);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text, QStringLiteral("Exporter vers Ms EXCEL"));
    EXPECT_TRUE(save->defaultText.endsWith(QStringLiteral("Mon devis.xlsx"))) << save->defaultText.toStdString();
}

TEST_F(ExportRoadTest, PricesToRecalculateInTheSellingViewOnlyRaiseTheQuestion) {
    // With this flag set the export ends before its first dialog and leaves no file ready, so no
    // answers are queued.
    PassedGlobalPVIsWrong = true;
    g_->Outputs().ExportToExcel();
    EXPECT_TRUE(ui::TestScript::Log().empty()) << "no options dialog";
    EXPECT_FALSE(g_->Outputs().ExportFileReady);
}

TEST_F(ExportRoadTest, ANamedFileThatCannotBeWrittenIsReportedUnsaid) {
    bool error = false;
    // Puts a separator at a height other than the screen's 400, so the check after the failed
    // write shows that the sheet is restored on that road too.
    g_->Book[1]->Layout().SetRowHeight(5, 5, 30, 1);
    g_->Outputs().ExportaFileDirectly(QStringLiteral("C:\\NOWHERE\\X\\report.xlsx"), error, false, false, false, false);
    EXPECT_TRUE(error);
    // The caller learns of the failure from the flag alone; no message box may appear.
    EXPECT_TRUE(ui::TestScript::Messages().empty());
    EXPECT_EQ(g_->Book[1]->Layout().RowHeight(5, 1), 400) << "the report sheet restored";
    // The flag is still true from the failed call, so finding it false afterwards shows that the
    // method sets it on success as well.
    g_->Outputs().ExportaFileDirectly(Temp("macro.xlsx"), error, false, false, false, false);
    EXPECT_FALSE(error);
    EXPECT_TRUE(fs::FileExists(Temp("macro.xlsx")));
}

} // namespace
