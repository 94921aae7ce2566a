/*
 * Turns workbooks built in memory into print plans and compares the page ranges, page numbers and
 * scale with values worked out by hand from twips. A test fills cells, takes a copy of the page
 * setup, changes the copy and stores it back with SetPageSetup, and then calls ui::PlanPrint; a
 * change that is not stored back has no effect on the plan. A plan describes the workbook at the
 * moment of the call, so a test that changes the settings asks for a new one. The last test covers
 * the text side: reading area references into ranges and writing ranges back as absolute
 * references.
 */
#include "platform/ui/sheetcontrol/print/Pagination.h"

#include <gtest/gtest.h>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/print/AreaText.h"

namespace {

// A4 portrait with the default margins leaves 13,958 twips down and 9,746 across: 54 rows of
// the standard 255 twips and 10 standard columns of 960 twips.
constexpr int kRowsPerPage = 54;
constexpr int kColsPerPage = 10;

// Gives every cell of the block a value, so that the used area, and with it the printed area, ends
// exactly at rows and cols. The values differ from cell to cell, for example 3002 for row 3,
// column 2.
void Fill(sheet::Workbook& book, int rows, int cols) {
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            book.SetNumberRC(r, c, r * 1000 + c);
}

// Returns copies of the ranges, so the result can be looped over even when the plan passed in is a
// temporary that is gone before the loop body runs.
std::vector<sheet::Range> Cells(const ui::PrintPlan& plan) {
    std::vector<sheet::Range> out;
    for (const auto& p : plan.pages)
        out.push_back(p.cells);
    return out;
}

TEST(Pagination, RowsFollowHeightsBreaksAndHiddenRows) {
    struct Case {
        const char* what;
        std::function<void(sheet::Workbook&)> prepare;
        std::vector<std::pair<int, int>> rowPages;
    };
    // A break at 20 falls before row 20, and the next page then gets a full 54 rows, 20 to 73. Ten
    // hidden rows let the first page reach row 64. At 1400 twips nine rows take 12,600, while a
    // tenth would make 14,000, 42 more than the page has, so 100 rows need eleven pages of nine
    // and one page with the last row.
    const std::vector<Case> cases = {
        {"standard rows", [](sheet::Workbook&) {}, {{1, kRowsPerPage}, {kRowsPerPage + 1, 100}}},
        {"manual break kept",
         [](sheet::Workbook& b) { b.Print().AddRowPageBreak(20); },
         {{1, 19}, {20, 19 + kRowsPerPage}, {20 + kRowsPerPage, 100}}},
        {"hidden rows take no room",
         [](sheet::Workbook& b) { b.Layout().SetRowHidden(10, 19, true); },
         {{1, kRowsPerPage + 10}, {kRowsPerPage + 11, 100}}},
        {"tall rows",
         [](sheet::Workbook& b) { b.Layout().SetRowHeight(1, 100, 1400); },
         {{1, 9},
          {10, 18},
          {19, 27},
          {28, 36},
          {37, 45},
          {46, 54},
          {55, 63},
          {64, 72},
          {73, 81},
          {82, 90},
          {91, 99},
          {100, 100}}},
    };
    // A new workbook for each case keeps breaks, hidden rows and heights from reaching the next
    // one. Two columns fit on one page across, so each page of the plan is one step down the rows.
    for (const Case& c : cases) {
        sheet::Workbook book;
        Fill(book, 100, 2);
        c.prepare(book);
        const ui::PrintPlan plan = ui::PlanPrint(book);
        std::vector<std::pair<int, int>> got;
        for (const auto& r : Cells(plan))
            got.emplace_back(r.row1, r.row2);
        EXPECT_EQ(got, c.rowPages) << c.what;
    }
}

TEST(Pagination, ARowHigherThanThePageHasAPageOfItsOwn) {
    sheet::Workbook book;
    Fill(book, 12, 1);
    sheet::PageSetup ps = book.Print().Page();
    // Margins are in inches: 16,838 twips of paper less twice 5 × 1440 leaves 2,438.
    ps.topMargin = ps.bottomMargin = 5; // 2,438 twips down: 9 standard rows
    book.Print().SetPageSetup(ps);
    // Row 2 cannot share a page: 255 + 5000 is over 2,438, so row 1 stands alone, and row 2 gets a
    // page although it is too high even for that. Rows 3 to 11 then fill nine places and row 12 is
    // left over.
    book.Layout().SetRowHeight(2, 2, 5000);
    std::vector<std::pair<int, int>> got;
    for (const auto& r : Cells(ui::PlanPrint(book)))
        got.emplace_back(r.row1, r.row2);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 11}, {12, 12}}));
}

TEST(Pagination, ColumnsSplitAndPageOrder) {
    sheet::Workbook book;
    Fill(book, 60, 15);
    // 60 rows need two pages down (54 and 6) and 15 columns two across (10 and 5), which makes
    // four pages in either order.
    const ui::PrintPlan down = ui::PlanPrint(book);
    ASSERT_EQ(down.PageCount(), 4);
    // Down, then across.
    EXPECT_EQ(down.pages[0].cells, (sheet::Range{1, 1, kRowsPerPage, kColsPerPage}));
    EXPECT_EQ(down.pages[1].cells, (sheet::Range{kRowsPerPage + 1, 1, 60, kColsPerPage}));
    EXPECT_EQ(down.pages[2].cells, (sheet::Range{1, kColsPerPage + 1, kRowsPerPage, 15}));
    EXPECT_EQ(down.pages[3].number, 4);

    sheet::PageSetup ps = book.Print().Page();
    // With leftToRight the second page is the right half of the top rows, the range that came
    // third before. Numbering starts at 7, so the fourth page is 10; the order of the pages and
    // their numbers are independent settings.
    ps.leftToRight = true;
    ps.firstPageNumber = 7;
    book.Print().SetPageSetup(ps);
    const ui::PrintPlan across = ui::PlanPrint(book);
    EXPECT_EQ(across.pages[1].cells, (sheet::Range{1, kColsPerPage + 1, kRowsPerPage, 15}));
    EXPECT_EQ(across.pages[0].number, 7);
    EXPECT_EQ(across.pages[3].number, 10);
}

TEST(Pagination, PrintTitlesRepeatOnLaterPagesAndTakeTheirRoom) {
    sheet::Workbook book;
    Fill(book, 200, 2);
    // A reference over all 256 columns stands for whole rows, here rows 1 and 2.
    book.Print().SetPrintTitles(QStringLiteral("A1:IV2"));
    const ui::PrintPlan plan = ui::PlanPrint(book);
    // 200 rows give pages of 54, 52, 52 and 42 rows. The check also guards the indexing below.
    ASSERT_GE(plan.PageCount(), 4);
    EXPECT_EQ(plan.titleRow1, 1);
    EXPECT_EQ(plan.titleRow2, 2);
    EXPECT_FALSE(plan.pages[0].withTitleRows); // the titles are already there
    EXPECT_EQ(plan.pages[0].cells.row2, kRowsPerPage);
    EXPECT_TRUE(plan.pages[1].withTitleRows);
    EXPECT_EQ(plan.pages[1].cells.row1, kRowsPerPage + 1);
    // The two repeated rows take two of the 54 places, so page 2 holds 52 rows of its own, 55 to
    // 106.
    EXPECT_EQ(plan.pages[1].cells.row2, kRowsPerPage + kRowsPerPage - 2);
}

TEST(Pagination, FitToPagesTakesTheLargestScaleThatFits) {
    sheet::Workbook book;
    Fill(book, 200, 12);
    sheet::PageSetup ps = book.Print().Page();
    ps.fitToPage = true;
    ps.fitWidth = 1;
    ps.fitHeight = 1;
    // When fitting, the set scale is the upper limit, not the result.
    ps.scale = 100;
    book.Print().SetPageSetup(ps);
    book.Print().AddRowPageBreak(50); // fitting ignores manual breaks
    const ui::PrintPlan plan = ui::PlanPrint(book);
    ASSERT_EQ(plan.PageCount(), 1);
    // 200 rows of 255 twips on 13,958 twips: 27 % fits, 28 % does not.
    EXPECT_EQ(plan.ScalePercent(), 27);

    // Zero lifts the limit on pages down, so the width alone decides: 12 columns are 11,520 twips,
    // which is 9,677 at 84 % and 9,792 at 85 %, too wide for 9,746.
    ps.fitHeight = 0; // only one page across
    book.Print().SetPageSetup(ps);
    const ui::PrintPlan wide = ui::PlanPrint(book);
    EXPECT_EQ(wide.ScalePercent(), 84); // 12 columns of 960 on 9,746 twips
    for (const auto& p : wide.pages)
        EXPECT_EQ(p.cells.col2, 12);

    // A small sheet is never enlarged beyond the set scale.
    sheet::Workbook small;
    Fill(small, 3, 2);
    ps.fitHeight = 1;
    // Even at four times the size, three rows take 3,060 twips and two columns 7,680, so both
    // directions fit and the limit of 400 is reached.
    ps.scale = 400;
    small.Print().SetPageSetup(ps);
    EXPECT_EQ(ui::PlanPrint(small).ScalePercent(), 400);
}

TEST(Pagination, PrintAreaListPrintsEachRangeOnItsOwnPages) {
    sheet::Workbook book;
    Fill(book, 30, 6);
    // The same three areas, once with semicolons and once with commas and partly absolute
    // references; both must be read alike. Together they would fit on one page, so three pages
    // show that areas are not merged. The area index counts from zero.
    for (const QString& area :
         {QStringLiteral("A1:B5;D1:E5;A20:F21"), QStringLiteral("$A$1:$B$5,$D$1:$E$5,A20:F21")}) {
        book.Print().SetPrintArea(area);
        const ui::PrintPlan plan = ui::PlanPrint(book);
        ASSERT_EQ(plan.PageCount(), 3) << area.toStdString();
        EXPECT_EQ(plan.pages[0].cells, (sheet::Range{1, 1, 5, 2}));
        EXPECT_EQ(plan.pages[1].cells, (sheet::Range{1, 4, 5, 5}));
        EXPECT_EQ(plan.pages[2].area, 2);
        EXPECT_EQ(plan.pages[2].cells, (sheet::Range{20, 1, 21, 6}));
    }
}

TEST(Pagination, UsedAreaEmptySheetAndObjects) {
    sheet::Workbook book;
    // With neither cells nor objects there is nothing to print, and the plan is empty rather than
    // one blank page or an error.
    EXPECT_EQ(ui::PlanPrint(book).PageCount(), 0);
    sheet::DrawingObject logo;
    // The object's three rows alone would fit on one page. Two pages show that the printed area
    // starts well above the object and runs down to its last row, 72.
    logo.row1 = 70;
    logo.row2 = 72;
    logo.col1 = 2;
    logo.col2 = 3;
    book.Objects().AddObject(logo);
    const ui::PrintPlan plan = ui::PlanPrint(book);
    ASSERT_EQ(plan.PageCount(), 2);
    EXPECT_EQ(plan.pages[1].cells.row2, 72);
}

TEST(Pagination, MarginsThatLeaveNoRoomFailWithTheirOwnError) {
    sheet::Workbook book;
    Fill(book, 3, 3);
    sheet::PageSetup ps = book.Print().Page();
    // Two margins of 6 inches are 17,280 twips, more than the 16,838 of the paper's height.
    ps.topMargin = 6;
    ps.bottomMargin = 6;
    book.Print().SetPageSetup(ps);
    try {
        ui::PlanPrint(book);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "no error";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), sheet::err::BadPageMargins);
    }
    EXPECT_THROW(ui::PrintableSizeTwips(book), basic::Error);
}

TEST(Pagination, PrintableSizeFollowsPaperOrientationAndMargins) {
    sheet::Workbook book;
    sheet::PageSetup ps = book.Print().Page();
    // The margins take 2 × 0.5 × 1440 = 1440 twips from the width and 2 × 1440 = 2880 from the
    // height. Landscape swaps the paper's sides first, so the long side, 16,838, is the width.
    ps.leftMargin = ps.rightMargin = 0.5;
    ps.topMargin = ps.bottomMargin = 1;
    ps.landscape = true;
    book.Print().SetPageSetup(ps);
    const QSizeF s = ui::PrintableSizeTwips(book);
    EXPECT_NEAR(s.width(), 16838 - 1440, 10);
    EXPECT_NEAR(s.height(), 11906 - 2880, 10);
}

TEST(AreaText, ReferencesOfAreasTitlesAndGoTo) {
    struct Case {
        const char* text;
        bool ok;
        // The fields run first row, first column, last row, last column, so H40 as the lower
        // corner is 40, 8.
        sheet::Range range;
        const char* sheetName;
    };
    // Corners given in the wrong order are sorted, a single cell is a range of one, and references
    // to whole rows or columns run to the sheet's limits of 256 columns and 65,536 rows. The
    // refused texts lie just outside those limits (row 0, column IW as the 257th, row 65,537),
    // carry a stray letter or are empty.
    const Case cases[] = {
        {"A1:H121", true, {1, 1, 121, 8}, ""},
        {"$A$1:$H$40", true, {1, 1, 40, 8}, ""},
        {"H8:A1", true, {1, 1, 8, 8}, ""},
        {"B5", true, {5, 2, 5, 2}, ""},
        {"A1:IV2", true, {1, 1, 2, 256}, ""},
        {"$1:$2", true, {1, 1, 2, 256}, ""},
        {"$A:$C", true, {1, 1, 65536, 3}, ""},
        {"'Mon devis'!$B$3", true, {3, 2, 3, 2}, "Mon devis"},
        {"Feuil2!A1:B2", true, {1, 1, 2, 2}, "Feuil2"},
        {"A0", false, {}, ""},
        {"IW1", false, {}, ""},
        {"A65537", false, {}, ""},
        {"MO01x", false, {}, ""},
        {"", false, {}, ""},
    };
    for (const Case& c : cases) {
        const auto ref = ui::ParseAreaRef(QString::fromUtf8(c.text));
        // Must be fatal, since the range is read through ref just below.
        ASSERT_EQ(ref.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ref->range, c.range) << c.text;
            EXPECT_EQ(ref->sheetName, QString::fromUtf8(c.sheetName)) << c.text;
        }
    }
    // One bad item refuses the whole list; the good part is not returned.
    EXPECT_FALSE(ui::ParseAreaList(QStringLiteral("A1:B2;zz")).has_value());
    EXPECT_EQ(ui::AreaText({1, 1, 40, 8}), QStringLiteral("$A$1:$H$40"));
    EXPECT_EQ(ui::AreaText({5, 2, 5, 2}), QStringLiteral("$B$5"));
}

} // namespace
