// Pagination of the report sheet on synthetic reports and templates built here: given row
// heights, header sizes and printable height, the separators fall on known rows.
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <QStringList>
#include <algorithm>
#include <memory>

namespace {

// Both constants are written into column 1 of a report row, never column 2. A row marked with
// kTitle opens the options on a page of their own under the option header, while the pages of the
// free area opened by kFree are cut by a separator with no header after it.
const QString kTitle = QStringLiteral("OPTIONS & VARIANTES");
const QString kFree = QStringLiteral("START FREE AREA HERE");

// One report line: its column-1 mark, column-2 text, height and running number.
struct Line {
    QString mark;
    QString text;
    int height = 1000;
    int number = 0;
};

// Each test gets a fresh ReportGen in which Book[1] is the report to cut and Book[2] the template
// that supplies the header rows. A test fills the report with Report(), runs PositionPageBreaks
// and reads the rows back with Layout(). A second report in the same test needs another SetUp(),
// which replaces g_, so whatever must outlive the first one is copied beforehand.
class PaginationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::TestScript::Reset();
        g_ = std::make_unique<ReportGen>();
        // Two spaces in column 1 mark an automatic separator, and one more space in front makes it
        // manual. Layout() tests for these exact strings, so a change here must be made there too.
        g_->PageSep = QStringLiteral("  ");
        g_->OptionsHeaderTitle = kTitle;
        g_->TemplateReady = true;
        g_->LastColumn = 3;
        g_->TheGlobalPrintWidth = 3000;
        g_->TheGlobalPrintHeight = 3000;
        sheet::Workbook& report = *g_->Book[1];
        // Three columns of 1000 twips fill the print width of 3000 exactly, and the margins are
        // set to zero below, so a page has the full 3000 twips of height for its header and lines.
        for (int c = 1; c <= 3; ++c)
            report.Layout().SetColWidthTwips(c, c, 1000, 1);
        sheet::PageSetup page = report.Print().Page(1);
        page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0;
        report.Print().SetPageSetup(page, 1);
        Template({QStringLiteral("first")}, {QStringLiteral("common1"), QStringLiteral("common2")},
                 {QStringLiteral("option1")});
    }

    // Template: the six column rows, then the first-page header on sheet 1; the common header on
    // sheet 3 (its second row hidden) and the option header on sheet 4.
    void Template(const QStringList& first, const QStringList& common, const QStringList& option) {
        sheet::Workbook& t = *g_->Book[2];
        t.SetNumSheets(4);
        // These six rows push the first-page header down to row 7. They do not reach the report,
        // whose row 1 after a pass is the text "first".
        for (int r = 1; r <= 6; ++r)
            t.SetTextSRC(1, r, 1, QStringLiteral("template"));
        for (int i = 0; i < first.size(); ++i) {
            t.SetTextSRC(1, 7 + i, 2, first[i]);
            t.Layout().SetRowHeight(7 + i, 7 + i, 500, 1);
        }
        // The heights differ by row, 200 then 300, so that a test can tell from the height alone
        // which template row a report row was copied from.
        for (int i = 0; i < common.size(); ++i) {
            t.SetTextSRC(3, 1 + i, 2, common[i]);
            t.Layout().SetRowHeight(1 + i, 1 + i, 200 + 100 * i, 3);
        }
        if (common.size() > 1)
            t.Layout().SetRowHidden(2, 2, true, 3);
        for (int i = 0; i < option.size(); ++i)
            t.SetTextSRC(4, 1 + i, 2, option[i]);
        // The whole option header is hidden and has no height, so the pages of the options keep
        // all 3000 twips for their lines.
        t.Layout().SetRowHidden(1, option.size(), true, 4);
        t.Layout().SetRowHeight(1, option.size(), 0, 4);
        // The sizes are read last, when the texts, heights and hidden flags are all in place; the
        // pass would otherwise measure its pages with the headers of a half-filled template.
        g_->Pages().ReadHeaderSizes();
    }

    // Writes the lines from row 1 on without clearing what was there, so a longer report left from
    // before would show through. The running number goes to column 111, where the integrity check
    // looks for rows out of order; a line with number 0 leaves that cell unset.
    void Report(const std::vector<Line>& lines) {
        sheet::Workbook& report = *g_->Book[1];
        for (size_t i = 0; i < lines.size(); ++i) {
            const int r = int(i) + 1;
            if (!lines[i].mark.isEmpty())
                report.SetTextSRC(1, r, 1, lines[i].mark);
            report.SetTextSRC(1, r, 2, lines[i].text);
            report.Layout().SetRowHeight(r, r, lines[i].height, 1);
            if (lines[i].number)
                report.SetNumberSRC(1, r, 111, lines[i].number);
        }
    }

    // L1 .. Ln of 1000 twips numbered 1 .. n, then a last row "END".
    static std::vector<Line> Plain(int n, int height = 1000) {
        std::vector<Line> lines;
        for (int i = 1; i <= n; ++i)
            lines.push_back({QString(), QStringLiteral("L%1").arg(i), height, i});
        // The pass never examines the last used row, so this closing row lets Ln be treated like
        // the other lines. Its number carries the sequence on and keeps the integrity check quiet.
        lines.push_back({QString(), QStringLiteral("END"), 300, n + 1});
        return lines;
    }

    // The sheet row by row: "|" for an automatic separator, "|m" for a manual one, else the text
    // of column 2 (column 1 when that is empty).
    QStringList Layout() const {
        // Falling back to column 1 is what makes the options title and the free area mark visible
        // in the result, since their rows have no text in column 2.
        const sheet::Workbook& report = *g_->Book[1];
        QStringList out;
        for (int r = 1; r <= report.LastUsedRow(1); ++r) {
            const QString mark = report.TextSRC(1, r, 1);
            if (mark == QStringLiteral("  "))
                out << QStringLiteral("|");
            else if (mark == QStringLiteral("   "))
                out << QStringLiteral("|m");
            else
                out << (report.TextSRC(1, r, 2).isEmpty() ? mark : report.TextSRC(1, r, 2));
        }
        return out;
    }

    std::unique_ptr<ReportGen> g_;
};

TEST_F(PaginationTest, BreaksFallWhereThePageIsFullAndCarryTheCommonHeader) {
    Report(Plain(10));
    // The first argument starts a pass from the top, where false carries on from LastLineMade. The
    // second is the stop row, and 65535 lets the pass run to the end. The third is false for the
    // print dialog, and the fourth is true where kept breaks are replayed.
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    // The first page holds 500 + 1000 + 1000 = 2500 twips, and L3 would bring it to 3500, over the
    // 3000 available. Later pages start with the common header, and a third line of 1000 does not
    // fit there either, so each page carries two lines.
    const QStringList expected = {"first", "L1", "L2", "|", "common1", "common2", "L3", "L4", "|", "common1",
                                  "common2", "L5", "L6", "|", "common1", "common2", "L7", "L8", "|", "common1",
                                  "common2", "L9", "L10", "END"};
    EXPECT_EQ(Layout(), expected);
    const sheet::Workbook& report = *g_->Book[1];
    // This value in LastLineMade says that the pass reached the end; after a partial pass it holds
    // a row number instead.
    EXPECT_EQ(g_->LastLineMade, 10000000);
    EXPECT_TRUE(g_->PartPagingIsDone);
    EXPECT_FALSE(g_->IntegrityCheckFailed);
    // After the first separator on row 4 the pattern repeats every five rows: a separator, two
    // header rows and two lines. The hidden state of the second header row has to come along with
    // its height.
    for (int sep : {4, 9, 14, 19}) {
        EXPECT_EQ(report.Layout().RowHeight(sep, 1), 400) << sep;
        const sheet::Fill fill = report.Formats().PatternSRC(1, sep, 3);
        EXPECT_EQ(fill.pattern, 1);
        EXPECT_EQ(fill.foreground.value, 0xC0C0C0);
        EXPECT_EQ(report.Layout().RowHeight(sep + 1, 1), 200);
        EXPECT_FALSE(report.Layout().RowHidden(sep + 1, 1));
        EXPECT_EQ(report.Layout().RowHeight(sep + 2, 1), 300);
        EXPECT_TRUE(report.Layout().RowHidden(sep + 2, 1));
    }
    EXPECT_EQ(report.Layout().RowHeight(1, 1), 500);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
}

TEST_F(PaginationTest, AReportShorterThanTheWindowIsCompleteAfterTheFirstPass) {
    // The rows add up to 500 + 3 x 300 + 300 = 1700 twips, under one page, so even a stop row of 0
    // leaves nothing for a later pass.
    Report(Plain(3, 300));
    g_->Pages().PositionPageBreaks(true, 0, false, false);
    EXPECT_EQ(g_->LastLineMade, 10000000);
    EXPECT_EQ(g_->Book[1]->MaxRow(1), g_->Book[1]->LastUsedRow(1));
    EXPECT_EQ(Layout(), (QStringList{"first", "L1", "L2", "L3", "END"}));
}

TEST_F(PaginationTest, ARowTallerThanThePageStandsAlone) {
    std::vector<Line> lines = Plain(4);
    // L2 alone exceeds the 3000 of a page. It gets a break before and after it, and the pass must
    // still move on, not break again before the same row.
    lines[1].height = 5000;
    Report(lines);
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    const QStringList expected = {"first", "L1", "|", "common1", "common2", "L2", "|",
                                  "common1", "common2", "L3", "L4", "END"};
    EXPECT_EQ(Layout(), expected);
}

TEST_F(PaginationTest, TheLastUsedRowIsNeverExamined) {
    // The last row overflows the page but stays on it.
    std::vector<Line> lines = Plain(1);
    // The page comes to 500 + 1000 + 8000 = 9500 twips, and still no separator goes before END.
    lines.back().height = 8000;
    Report(lines);
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    EXPECT_EQ(Layout(), (QStringList{"first", "L1", "END"}));
}

TEST_F(PaginationTest, TheOptionsOpenAPageWithTheOptionHeaderAndASecondPassMakesNoBreakThere) {
    // L1 is only 200 high, so the first page is far from full when the title arrives: the break
    // before the title comes from the mark and not from the height.
    std::vector<Line> lines = {{QString(), "L1", 200, 1}, {kTitle, QString(), 10, 2}, {QString(), "O1", 1000, 3},
                               {QString(), "O2", 1000, 4}, {QString(), "O3", 1000, 5}, {QString(), "END", 300, 6}};
    Report(lines);
    // A stop row that ends the first pass right after the options' first page.
    g_->Pages().PositionPageBreaks(true, 7, true, false);
    const sheet::Workbook& report = *g_->Book[1];
    EXPECT_EQ(Layout().mid(0, 6), (QStringList{"first", "L1", "|", "option1", kTitle, "O1"}));
    // The title row keeps its text but is hidden with height 0 once its page is opened, although
    // it was written 10 high.
    EXPECT_EQ(report.Layout().RowHeight(5, 1), 0);
    EXPECT_TRUE(report.Layout().RowHidden(5, 1));
    EXPECT_TRUE(report.Layout().RowHidden(4, 1)); // the option header as its template row
    EXPECT_LT(g_->LastLineMade, 100000);
    // Carrying on must not open the options a second time at the title. O1 and O2 stay together,
    // and O3, which would bring the lines to the full 3000, goes to the next page under the option
    // header.
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    const QStringList expected = {"first", "L1", "|", "option1", kTitle, "O1", "O2", "|", "option1", "O3", "END"};
    EXPECT_EQ(Layout(), expected);
}

TEST_F(PaginationTest, TheFreeAreaGetsASeparatorOnly) {
    // The mark row is hidden by the pass but stays in the sheet. The first page ends after F1, as
    // F2 would exceed the 3000, and F2 follows the separator directly because no header is copied
    // in the free area.
    std::vector<Line> lines = {{QString(), "L1", 1000, 1}, {kFree, QString(), 300, 0}, {QString(), "F1", 1000, 0},
                               {QString(), "F2", 1000, 0}, {QString(), "F3", 1000, 0}, {QString(), "END", 300, 0}};
    Report(lines);
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    EXPECT_EQ(Layout(), (QStringList{"first", "L1", kFree, "F1", "|", "F2", "F3", "END"}));
    EXPECT_TRUE(g_->Book[1]->Layout().RowHidden(3, 1));
}

TEST_F(PaginationTest, AManualMarkWhereABreakFallsDueBecomesAutomaticUnlessJustPlaced) {
    struct Case {
        bool justPlaced;
        QString expectedMark;
    };
    for (const Case& c : {Case{false, "|"}, Case{true, "|m"}}) {
        // The fixture has already run SetUp once; running it again for each case gives the second
        // case a report without the rows and breaks of the first.
        SetUp();
        // L1 L2 then the manual mark where L3 would break anyway.
        std::vector<Line> lines = Plain(4);
        // The mark is 600 high and follows 500 + 1000 + 1000 twips, which makes 3100, so a break
        // falls due on the mark itself. The mark is reused as the separator and no second one is
        // inserted beside it.
        lines.insert(lines.begin() + 2, Line{QStringLiteral("   "), QString(), 600, 0});
        Report(lines);
        // Column 256 tells the pass that the user has just placed this break, so it stays manual.
        // The flag serves once: the pass clears it, which is checked on row 4 because the
        // first-page header moves row 3 down by one.
        if (c.justPlaced)
            g_->Book[1]->SetTextSRC(1, 3, 256, QStringLiteral("MANUAL"));
        g_->Pages().PositionPageBreaks(true, 65535, true, false);
        const QStringList layout = Layout();
        EXPECT_EQ(layout.mid(0, 4), (QStringList{"first", "L1", "L2", c.expectedMark})) << c.justPlaced;
        EXPECT_EQ(layout.mid(4, 3), (QStringList{"common1", "common2", "L3"}));
        EXPECT_TRUE(g_->Book[1]->TextSRC(1, 4, 256).isEmpty());
    }
}

// Kept breaks replayed on a rebuilt report land on the rows they were kept for, each with its
// kind, and leave no extra row: the report ends as an automatic pass would have cut it. Once the
// list is used up the page height comes back and the breaks are automatic again.
TEST_F(PaginationTest, KeptBreaksAreReplayedWithTheirKindsAndNoExtraRow) {
    Report(Plain(10));
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    QStringList expected = Layout();
    ASSERT_EQ(expected.count(QStringLiteral("|")), 4);
    // Searching from index 4 skips the first separator at index 3 and finds the one at index 8,
    // which is sheet row 9 in the kept list.
    expected[int(expected.indexOf(QStringLiteral("|"), 4))] = QStringLiteral("|m");

    SetUp();
    Report(Plain(10));
    g_->Pages().NoAutoBreaks = true;
    g_->Pages().SavedPrintableHeight = 3000;
    // Before L3 and before L5 of the report with its first-page row.
    g_->Pages().KeptBreakRows = {4, 9, 0};
    // The flags run parallel to the rows: row 4 is automatic and row 9 manual. The closing 0 marks
    // the end of the list and makes no break.
    g_->Pages().KeptBreakManual = {false, true, false};
    g_->Pages().KeptBreakIndex = 0;
    g_->Pages().PositionPageBreaks(true, 65535, true, true);
    EXPECT_EQ(Layout(), expected);
    EXPECT_EQ(g_->Pages().PrintableHeight, 3000);
    EXPECT_FALSE(g_->IntegrityCheckFailed);
}

// Past the 2,000 breaks a re-application keeps: the first 2,000 come back at their rows with
// their kinds, and the pages after them are cut automatically where they were.
TEST_F(PaginationTest, PastTheKeptBreaksLimitThePagesAreCutAutomatically) {
    // Two lines a page.
    const int lines = 4300;
    // Two lines a page make 2150 pages and so 2149 breaks, enough to pass the limit of 2,000 by
    // more than the 50 asserted below.
    Report(Plain(lines));
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    QStringList expected = Layout();
    ASSERT_GT(expected.count(QStringLiteral("|")), ReportPages::kMostKeptBreaks + 50);
    // Every break made by hand.
    sheet::Workbook& report = *g_->Book[1];
    for (int r = 1; r <= report.LastUsedRow(1); ++r)
        if (report.TextSRC(1, r, 1) == g_->PageSep)
            report.SetTextSRC(1, r, 1, QStringLiteral(" ") + g_->PageSep);
    g_->Pages().RecordKeptBreaks();
    // These are copies, since the next SetUp() destroys the ReportGen that recorded them.
    const std::vector<int32_t> kept = g_->Pages().KeptBreakRows;
    const std::vector<bool> manual = g_->Pages().KeptBreakManual;
    const int32_t printable = g_->Pages().PrintableHeight;
    ASSERT_EQ(kept.size(), size_t(ReportPages::kMostKeptBreaks));
    EXPECT_EQ(std::count(manual.begin(), manual.end(), true), ReportPages::kMostKeptBreaks);
    // Only the first 2,000 separators are expected to come back as manual; the later ones are cut
    // by the pass and stay automatic, though all of them were manual when recorded.
    for (int i = 0, n = 0; i < expected.size() && n < ReportPages::kMostKeptBreaks; ++i)
        if (expected[i] == QStringLiteral("|")) {
            expected[i] = QStringLiteral("|m");
            ++n;
        }

    // The report rebuilt without its pages, then the kept breaks replayed.
    SetUp();
    Report(Plain(lines));
    g_->Pages().KeptBreakRows = kept;
    g_->Pages().KeptBreakManual = manual;
    g_->Pages().KeptBreakIndex = 0;
    g_->Pages().SavedPrintableHeight = printable;
    g_->Pages().PositionPageBreaks(true, 65535, true, true);
    EXPECT_EQ(Layout(), expected);
    EXPECT_FALSE(g_->IntegrityCheckFailed);
}

TEST_F(PaginationTest, AManualMarkOnAHalfEmptyPageStaysManual) {
    std::vector<Line> lines = Plain(3);
    // The mark comes after 500 + 1000 twips and is 400 high, 1900 in all, so no automatic break is
    // due there and the mark has no reason to change its kind.
    lines.insert(lines.begin() + 1, Line{QStringLiteral("   "), QString(), 400, 0});
    Report(lines);
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    EXPECT_EQ(Layout().mid(0, 6), (QStringList{"first", "L1", "|m", "common1", "common2", "L2"}));
}

TEST_F(PaginationTest, RemovingTheHeadersGivesBackTheUnpaginatedRows) {
    for (int withOptions = 0; withOptions < 2; ++withOptions) {
        SetUp();
        std::vector<Line> lines = Plain(23, 700);
        if (withOptions) {
            // The title goes in as row 16 with number 16, and the lines after it are renumbered
            // from 17, so the sequence has no gap or repeat that the integrity check could report.
            lines.insert(lines.begin() + 15, Line{kTitle, QString(), 10, 16});
            for (int i = 16; i < int(lines.size()); ++i)
                lines[size_t(i)].number = i + 1;
        }
        Report(lines);
        const QStringList before = Layout();
        g_->Pages().PositionPageBreaks(true, 65535, true, false);
        ASSERT_NE(Layout(), before);
        ASSERT_FALSE(g_->IntegrityCheckFailed);
        // Starting from 0 takes away the first-page header as well as the separators and the later
        // headers. The title row must also get back its height of 10 and be shown again, since the
        // pass had hidden it.
        g_->Pages().RemovePageHeadersFrom(0);
        EXPECT_EQ(Layout(), before) << withOptions;
        if (withOptions) {
            EXPECT_EQ(g_->Book[1]->Layout().RowHeight(16, 1), 10);
            EXPECT_FALSE(g_->Book[1]->Layout().RowHidden(16, 1));
        }
    }
}

TEST_F(PaginationTest, APassForThePrintDialogMakesAlmostWhiteSeparators) {
    Report(Plain(6));
    g_->Pages().PositionPageBreaks(true, 65535, false, false);
    EXPECT_EQ(g_->Book[1]->Formats().PatternSRC(1, 4, 1).foreground.value, 0xFFFFFE);
}

TEST_F(PaginationTest, APartialPassStopsAtTheStopRowAndContinues) {
    Report(Plain(40));
    g_->Pages().PositionPageBreaks(true, 12, true, false);
    // A stop at row 12 leaves LastLineMade at 13, the row where the next pass carries on.
    EXPECT_EQ(g_->LastLineMade, 13);
    const QStringList partial = Layout();
    // Index 11 is sheet row 12, the first line of the third page. L7 would open a new page, but no
    // separator stands before it yet because the pass stopped earlier.
    EXPECT_EQ(partial.mid(11, 5), (QStringList{"L5", "L6", "L7", "L8", "L9"})) << partial.join(',').toStdString();
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    EXPECT_EQ(g_->LastLineMade, 10000000);
    // The pass made in two steps gives the same pages as one.
    const QStringList twoSteps = Layout();
    SetUp();
    Report(Plain(40));
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    EXPECT_EQ(Layout(), twoSteps);
}

TEST_F(PaginationTest, DownPageLooksAheadByTheZoom) {
    struct Case {
        int zoom;
        int ahead;
    };
    // The expected values follow 150 x 100 / zoom, rounded: 400 gives 37.5 and so 38, and 80 gives
    // 187.5 and so 188. A smaller zoom shows more rows, so the look-ahead grows.
    for (const Case& c : {Case{400, 38}, Case{80, 188}, Case{10, 1500}, Case{100, 150}}) {
        g_->Book[1]->Display().SetZoom(c.zoom, 1);
        EXPECT_EQ(g_->Pages().DownPageLookAhead(), c.ahead) << c.zoom;
    }
    Report(Plain(400, 300));
    g_->Book[1]->Display().SetZoom(400, 1);
    // A short first pass leaves LastLineMade at 13, so that DownPage has rows left to paginate.
    g_->Pages().PositionPageBreaks(true, 12, true, false);
    g_->Pages().DownPage();
    // Paginated to first visible row (1) + 38 + 10.
    EXPECT_EQ(g_->LastLineMade, 1 + 38 + 10 + 1);
}

TEST_F(PaginationTest, TheIntegrityCheckFindsALostLine) {
    std::vector<Line> lines = Plain(5);
    lines[2].number = 2; // equal numbers pass
    Report(lines);
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    EXPECT_FALSE(g_->IntegrityCheckFailed);

    SetUp();
    // The number falls from 2 on L3 to 1 on L4, and a falling number is what the check reports;
    // the repeated 2 just before is accepted. The answer to the message is queued before the pass,
    // because the box appears while the pass runs.
    lines[3].number = 1;
    Report(lines);
    ui::TestScript::Answer(ui::vbOK);
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    EXPECT_TRUE(g_->IntegrityCheckFailed);
    // L4 sits on row 8 once the first page is cut after L2.
    const QString expected = QStringLiteral(
        "Le contrôleur d'intégrité de l'état a révélé la disparition d'une ligne lors de la pagination !\r\n\r\n"
        "Supprimez tous les sauts de pages et/ou réindexez le devis SVP.\r\n\r\n"
        "L'erreur s'est produite en ligne 8");
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{expected});
    EXPECT_EQ(ui::TestScript::Messages().front().icon, ui::vbCritical);
}

TEST_F(PaginationTest, ABrokenBuildUpBlockIsToleratedNextToATotalWhenBranchesAreFolded) {
    struct Case {
        bool keepFold;
        QString nearText;
        bool fails;
    };
    const QString message2 = QStringLiteral(
        "Le contrôleur d'intégrité de l'état a révélé la disparition d'une ligne lors de la pagination de la "
        "minute figurant en ligne 3 !\r\n\r\nSupprimez tous les sauts de pages et/ou réindexez le devis SVP.");
    // A broken block passes only when the fold state is kept and the text beside it is the total.
    // Lower case is accepted, but "Montant totalisé" is not, so beginning with the right words is
    // not enough.
    for (const Case& c : {Case{false, "Montant total", true}, Case{true, "montant total", false},
                          Case{true, "Montant totalisé", true}}) {
        SetUp();
        g_->WithMinutesDetail = true;
        g_->KeepFoldState = c.keepFold;
        // The block of row 2 (number 2) should run to number 5; number 4 is lost.
        std::vector<Line> lines = {{QString(), "L1", 200, 1}, {QString(), "B", 200, 2},  {QString(), "B1", 200, 3},
                                   {QString(), "B3", 200, 5}, {QString(), c.nearText, 200, 0}, {QString(), "END", 200, 6}};
        Report(lines);
        // Column 110 holds the last number of the block that this row opens. The row is 2 here and
        // 3 in the message, as the first-page header is above it by then.
        g_->Book[1]->SetNumberSRC(1, 2, 110, 5);
        if (c.fails)
            ui::TestScript::Answer(ui::vbOK);
        g_->Pages().PositionPageBreaks(true, 65535, true, false);
        EXPECT_EQ(g_->IntegrityCheckFailed, c.fails) << c.nearText.toStdString();
        EXPECT_EQ(ui::TestScript::MessageTexts(), c.fails ? QStringList{message2} : QStringList{});
    }
}

TEST_F(PaginationTest, AnOverflowBlocksFurtherPassesUntilTheNextBuild) {
    sheet::Workbook& report = *g_->Book[1];
    // 65,530 rows of 1000 twips: the breaks soon run the sheet out of rows.
    for (int r = 1; r <= 65530; ++r)
        report.SetNumberSRC(1, r, 2, r);
    // The sheet ends at 65,536 rows, so six are free. The first-page header takes one and each
    // break three, a separator and two header rows, so the second break no longer fits.
    report.Layout().SetRowHeight(1, 65530, 1000, 1);
    ui::TestScript::Answer(ui::vbOK);
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    const QString expected = QStringLiteral(
        "Votre devis comporte trop de lignes pour le générateur d'états (Plus de 65536 lignes). Vous ne pouvez "
        "éditer les minutes dans cet état.\r\n\r\nutilisez un état de type Crystal Reports si vous souhaitez "
        "éditer les minutes.");
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{expected});
    EXPECT_EQ(ui::TestScript::Messages().front().titleKind(), ui::TitleKind::Empty);
    EXPECT_TRUE(g_->PaginationBlocked);
    EXPECT_EQ(g_->LastLineMade, 10000000);
    const QStringList layout = Layout();
    // A value no pass would leave on this sheet shows that the blocked call returns before it
    // touches either the rows or the progress.
    g_->LastLineMade = 5;
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    EXPECT_EQ(Layout(), layout);
    EXPECT_EQ(g_->LastLineMade, 5);
}

TEST_F(PaginationTest, HeaderGraphicsAreCopiedAtTheirRows) {
    sheet::Workbook& t = *g_->Book[2];
    sheet::DrawingObject logo;
    // Row 7 of the template is the first row of the first-page header, so the logo must land on
    // row 1 of the report. The fill colours serve only to recognise each object after the copy.
    logo.row1 = 7;
    logo.row2 = 7;
    logo.fillColor = 0x123456;
    t.Objects().AddObject(logo, 1);
    sheet::DrawingObject line;
    line.row1 = 1;
    line.row2 = 2;
    line.fillColor = 0x654321;
    t.Objects().AddObject(line, 3);
    Report(Plain(4));
    g_->Pages().PositionPageBreaks(true, 65535, true, false);
    const sheet::Workbook& report = *g_->Book[1];
    std::vector<std::tuple<int, int, int32_t>> placed;
    for (int id = report.Objects().FirstObjectId(1); id != 0; id = report.Objects().NextObjectId(id, 1))
        placed.emplace_back(report.Objects().Object(id, 1).row1, report.Objects().Object(id, 1).row2,
                            report.Objects().Object(id, 1).fillColor);
    // The separator of the second page is on row 4, its header on rows 5 and 6.
    const std::vector<std::tuple<int, int, int32_t>> expected = {{1, 1, 0x123456}, {5, 6, 0x654321}};
    EXPECT_EQ(placed, expected);
}

TEST_F(PaginationTest, ATemplateWithoutFirstPageRowsGivesAnEmptyFirstHeader) {
    // Four rows do not even reach row 7, where the first-page header starts; the count must be 0
    // here and not a negative number.
    sheet::Workbook t;
    for (int r = 1; r <= 4; ++r)
        t.SetTextSRC(1, r, 1, QStringLiteral("x"));
    EXPECT_EQ(ReportPages::TemplateFirstHeaderRows(t), 0);
}

} // namespace

namespace {

TEST_F(PaginationTest, TheZoomStepsAndTheirLimits) {
    struct Case {
        int scale;
        bool in;
        int expected; // 0: a beep
    };
    // The steps agree with a factor of 1.1, rounded: 364 gives 400, and 100 gives 110 or 91.
    // Zooming out does not go below 60, so 62 gives 60, and even 41 comes back up to 60; at 40
    // there is only the beep.
    for (const Case& c : {Case{364, true, 400}, Case{400, true, 0}, Case{100, true, 110}, Case{62, false, 60},
                          Case{41, false, 60}, Case{66, false, 60}, Case{40, false, 0}, Case{100, false, 91}})
        EXPECT_EQ(ReportGen::ZoomedScale(c.scale, c.in), c.expected) << c.scale << c.in;
    g_->Book[1]->Display().SetZoom(400, 1);
    g_->ZoomReport(true);
    EXPECT_EQ(ui::TestScript::Log().back().kind, ui::DialogKind::Beep);
    EXPECT_EQ(g_->ZoomScale, 400);
    g_->ZoomReport(false);
    EXPECT_EQ(g_->Book[1]->Display().View(1).zoom, 364);
    EXPECT_EQ(g_->ZoomScale, 364);
}

// The combo is first set to another entry, so the expected text can come only from the update.
// Hidden price columns give the selling price view, and all of them shown gives the view with all
// data.
TEST_F(PaginationTest, ThePriceViewFollowsThePriceColumnsShown) {
    g_->Book[2]->SetNumberSRC(2, 25, 1, 0);
    sheet::Workbook& report = *g_->Book[1];
    g_->ID_PVPR->setCurrentIndex(2);
    report.Layout().SetColHidden(5, 6, true, 1);
    report.Layout().SetColWidthTwips(8, 8, 99, 1);
    report.Layout().SetColWidthTwips(9, 9, 50, 1);
    g_->UpdatePVPRCombo();
    EXPECT_EQ(g_->ID_PVPR->currentText(), QStringLiteral("Prix de vente"));
    report.Layout().SetColHidden(5, 6, false, 1);
    for (int c : {5, 6, 8, 9})
        report.Layout().SetColWidthTwips(c, c, 98, 1);
    g_->ID_PVPR->setCurrentIndex(2);
    g_->UpdatePVPRCombo();
    EXPECT_EQ(g_->ID_PVPR->currentText(), QStringLiteral("Toutes données"));
    // The columns are left as they were, so this template cell alone changes the view: at -1 it
    // outweighs what the columns show.
    g_->Book[2]->SetNumberSRC(2, 25, 1, -1);
    g_->UpdatePVPRCombo();
    EXPECT_EQ(g_->ID_PVPR->currentText(), QStringLiteral("Déboursé"));
    EXPECT_FALSE(g_->ToolEventsMuted);
}

TEST_F(PaginationTest, PageDownOnTheReportSheetPaginatesAheadUnlessMuted) {
    Report(Plain(400, 300));
    g_->Pages().PositionPageBreaks(true, 12, true, false);
    g_->Book[1]->Display().SetZoom(400, 1);
    // While muted, the key leaves the pagination where the first pass stopped, at row 13, and does
    // not raise the handling flag.
    g_->SheetEventsMuted = true;
    EXPECT_TRUE(g_->ReportSheetKey(34));
    EXPECT_EQ(g_->LastLineMade, 13);
    EXPECT_FALSE(g_->KeyHandlingFlag);
    g_->SheetEventsMuted = false;
    EXPECT_FALSE(g_->ReportSheetKey(34));
    // Page Down goes as far as DownPage does at this zoom: first visible row 1, plus 38 ahead,
    // plus 10, and LastLineMade is the row after that.
    EXPECT_EQ(g_->LastLineMade, 1 + 38 + 10 + 1);
    EXPECT_TRUE(g_->KeyHandlingFlag);
    EXPECT_TRUE(g_->Timer2->isActive());
}

} // namespace
