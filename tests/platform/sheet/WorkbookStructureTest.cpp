/*
 * Checks through Google Test what happens to a workbook when cells are inserted, deleted, copied,
 * moved, cleared, sorted, filled, replaced or trimmed. A test builds cells, formulas and formats,
 * runs one or more operations from Ranges(), then reads back values, formula texts, formats and
 * sizes. Rows, columns and sheets count from 1. A sheet argument of 0 reaches the same cells as
 * the RC calls, which take no sheet. Steps within a test often build on the state left by the step
 * before, so their order matters. Copies and trims are partly checked against a second workbook
 * brought to the same state by a longer way.
 */
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;
using sheettest::Structure;

TEST_F(Structure, InsertAndDeleteWholeRowsMoveEverythingAndReferencesFollow) {
    // The numbers below rest on rows holding their own number in column A and its double, as a
    // formula on A, in column B: A3 is 3 and B3 is A3*2.
    Fill(5);
    book.SetFormulaRC(10, 1, "SUM(A1:A5)");
    book.Layout().SetRowHeight(3, 3, 500);
    book.Layout().SetRowHidden(4, 4, true);
    book.Layout().MergeCells(Range{5, 3, 5, 4});
    book.Display().SetRowHeadingText(4, "H");
    // Two full rows open at row 3, so what stood in row r from 3 on ends in row r+2: the height of
    // row 3 goes to 5, the hidden row 4 to 6 and the merge of row 5 to 7. SUM(A1:A5) straddles the
    // gap, so it moves to row 12 and its range grows to A1:A7, while the sum stays 1+2+3+4+5 = 15.
    book.Ranges().InsertRange(3, 1, 4, 256, Shift::Down);
    EXPECT_EQ(book.NumberRC(5, 1), 3);
    EXPECT_EQ(book.FormulaRC(5, 2), "A5*2");
    EXPECT_EQ(book.FormulaRC(12, 1), "SUM(A1:A7)");
    EXPECT_EQ(book.NumberRC(12, 1), 15);
    EXPECT_EQ(book.Layout().RowHeight(5), 500);
    EXPECT_TRUE(book.Layout().RowHidden(6));
    EXPECT_EQ(book.Layout().Merges().front(), (Range{7, 3, 7, 4}));
    EXPECT_EQ(book.Display().RowHeadingText(6), "H");
    EXPECT_EQ(book.TypeRC(3, 1), CellKind::Empty);

    // A row deleted inside a summed range shrinks the range instead of breaking it: A1:A7 becomes
    // A1:A6 and the sum drops from 15 to 12.
    book.Ranges().DeleteRange(5, 1, 5, 256, Shift::Up); // the row holding 3
    EXPECT_EQ(book.FormulaRC(11, 1), "SUM(A1:A6)");
    EXPECT_EQ(book.NumberRC(11, 1), 12);
    book.SetFormulaRC(20, 1, "A5+1"); // A5 holds 4 now
    // The formula names the deleted cell itself, not a range around it, so nothing is left for it
    // to point to. It climbs from row 20 to 19 and shows #REF!.
    book.Ranges().DeleteRange(5, 1, 5, 256, Shift::Up);
    EXPECT_EQ(book.TextRC(19, 1), "#REF!");
}

TEST_F(Structure, InsertAndDeleteCellsShiftOnlyTheirColumnsOrRows) {
    // The gap is as large as the range and opens along the shift. Inserting A3:B3 to the right
    // moves C3 by two columns to E3, and deleting C1:C2 upwards brings C3 to C1.
    struct Case {
        Range range;
        Shift shift;
        bool insert;
        int row, col; // where the value of C3 ends
    } cases[] = {
        {Range{2, 3, 2, 3}, Shift::Down, true, 4, 3},      {Range{3, 1, 3, 2}, Shift::Right, true, 3, 5},
        {Range{1, 3, 2, 3}, Shift::Up, false, 1, 3},       {Range{3, 1, 3, 1}, Shift::Left, false, 3, 2},
        {Range{2, 4, 2, 4}, Shift::Down, true, 3, 3}, // another column: nothing moves
        {Range{1, 1, 65536, 1}, Shift::Right, true, 3, 4},
    };
    for (const Case& c : cases) {
        // The index of the case in the table. It needs c to be a reference, since the address of a
        // copy would not lie within the array.
        SCOPED_TRACE(int(&c - cases));
        Workbook b;
        b.SetNumSheets(2);
        b.SetNumberSRC(1, 3, 3, 42);
        // A neighbour with another value, so that a shift landing one column off would read 7 or
        // nothing instead of 42.
        b.SetNumberSRC(1, 3, 4, 7);
        // A formula on the other sheet watches C3. It has to name the new place of the cell and
        // still give 42, which shows that references follow across sheets too.
        b.SetFormulaSRC(2, 1, 1, "Feuil1!C3");
        if (c.insert)
            b.Ranges().InsertCells(1, c.range, c.shift);
        else
            b.Ranges().DeleteCells(1, c.range, c.shift);
        EXPECT_EQ(b.NumberSRC(1, c.row, c.col), 42);
        EXPECT_EQ(b.FormulaSRC(2, 1, 1), CellReference(c.row, c.col, false, "Feuil1"));
        EXPECT_EQ(b.NumberSRC(2, 1, 1), 42);
    }
}

TEST_F(Structure, InsertRefusesToPushDataOutOfTheSheet) {
    book.SetNumberRC(65535, 2, 1);
    // Two rows more would carry the value of row 65535 to 65537, past the last row 65536, so the
    // insertion is refused. One row more, below, just fits.
    EXPECT_EQ(ErrorOf([&] { book.Ranges().InsertRange(10, 1, 11, 256, Shift::Down); }), err::SheetLimit);
    EXPECT_EQ(book.NumberRC(65535, 2), 1); // nothing changed
    book.Ranges().InsertRange(10, 1, 10, 256, Shift::Down);
    EXPECT_EQ(book.NumberRC(65536, 2), 1);
    // Blocks of rows opened at once are refused alike, before any of them opens.
    book.SetNumberRC(20, 2, 7);
    // Row 65536 is occupied now, so no row can open above it. The 7 in row 20 lies below the start
    // of the first block and would have moved if that block had opened before the refusal.
    EXPECT_EQ(ErrorOf([&] { book.Ranges().InsertRows(1, {{5, 1}, {30, 2}}); }), err::SheetLimit);
    EXPECT_EQ(book.NumberRC(20, 2), 7);
    EXPECT_EQ(book.NumberRC(65536, 2), 1);
    // Column 256 is the last one, so a single cell inserted in row 1 would push this value off the
    // right edge.
    book.SetNumberRC(1, 256, 5);
    EXPECT_EQ(ErrorOf([&] { book.Ranges().InsertRange(1, 1, 1, 1, Shift::Right); }), err::SheetLimit);
    // Formats only pushed out are dropped without complaint.
    Workbook b;
    b.Selections().SetSelection(65536, 1, 65536, 1);
    b.Formats().SetPattern(1, 255, 255);
    // The last row carries a pattern but no content. The insertion goes through, and row 65536
    // then has the plain look of the row that was above it.
    b.Ranges().InsertRange(1, 1, 1, 256, Shift::Down);
    EXPECT_EQ(b.Formats().PatternSRC(0, 65536, 1).pattern, 0);
}

TEST_F(Structure, InsertedRowsTakeTheLookOfTheRowAbove) {
    book.Selections().SetSelection(4, 1, 4, 2);
    book.Formats().SetPattern(1, 255, 0);
    book.Layout().SetRowHeight(4, 4, 450);
    book.SetNumberRC(4, 1, 9);
    // Both new rows take after row 4: the pattern is checked on the first and the height on the
    // second. The 9 of A4 must not come along, as the look is inherited and the contents are not.
    book.Ranges().InsertRange(5, 1, 6, 256, Shift::Down);
    EXPECT_EQ(book.Formats().PatternSRC(0, 5, 1).pattern, 1);
    EXPECT_EQ(book.Layout().RowHeight(6), 450);
    EXPECT_EQ(book.TypeRC(5, 1), CellKind::Empty);
}

TEST_F(Structure, CopyShiftsRelativeReferencesAndRepeatsIntoLargerTargets) {
    Fill(3);
    book.SetFormulaRC(1, 3, "$A$1+A1");
    book.Selections().SetSelection(1, 3, 1, 3);
    book.Formats().SetPattern(5, 255, 0xFFFFFF);
    // The target comes first, then the source workbook and its block. B1:C2 goes into B5:C8, so
    // rows 5 and 7 come from row 1, rows 6 and 8 from row 2. B8 is B2 moved six rows down: A2*2
    // becomes A8*2, whereas $A$1 stays as it is.
    book.Ranges().CopyRange(5, 2, 8, 3, book, 1, 2, 2, 3); // two rows repeated twice
    EXPECT_EQ(book.FormulaRC(5, 2), "A5*2");
    EXPECT_EQ(book.FormulaRC(8, 2), "A8*2");
    EXPECT_EQ(book.FormulaRC(5, 3), "$A$1+A5");
    EXPECT_EQ(book.FormulaRC(7, 3), "$A$1+A7");
    // C8 comes from C2, which is empty.
    EXPECT_EQ(book.TypeRC(8, 3), CellKind::Empty);
    // $A$1+A7 is 1+0, as A7 is empty.
    EXPECT_EQ(book.NumberRC(7, 3), 1);
    EXPECT_EQ(book.Formats().PatternSRC(0, 7, 3).pattern, 5);
    // Values only turn formulas into their results; formats only leave contents alone.
    book.Ranges().CopyCells(0, Range{1, 5, 3, 5}, book, 0, Range{1, 2, 3, 2}, CopyKind::Values);
    EXPECT_FALSE(book.HasFormulaSRC(0, 2, 5));
    EXPECT_EQ(book.NumberRC(2, 5), 4);
    // E1 holds the value 2 from the copy of values just above. It keeps it and takes only the
    // pattern of C1.
    book.Ranges().CopyCells(0, Range{1, 5, 1, 5}, book, 0, Range{1, 3, 1, 3}, CopyKind::Formats);
    EXPECT_EQ(book.NumberRC(1, 5), 2);
    EXPECT_EQ(book.Formats().PatternSRC(0, 1, 5).pattern, 5);
    // A reference shifted off the sheet becomes #REF!.
    book.Ranges().CopyRange(1, 1, 1, 1, book, 1, 2, 1, 2);
    EXPECT_EQ(book.TextRC(1, 1), "#REF!");
}

TEST_F(Structure, CopyBetweenWorkbooksMapsFormatsAndSheets) {
    Workbook src;
    src.SetNumSheets(2);
    src.SetSheetName(2, "Personnel");
    src.SetNumberSRC(2, 5, 3, 4);
    src.SetFormulaSRC(1, 1, 1, "Personnel!C5*2");
    src.Selections().SetSelection(1, 1, 1, 1);
    src.Formats().SetFont("Courier", 14, 1, -1, -1, -1, -1, -1, -1);
    src.Formats().SetNumberFormat("0.00");
    src.Layout().SetRowHeight(1, 1, 900);
    book.SetNumSheets(2);
    book.SetSheetName(2, "Personnel");
    // This differs from the 4 that src holds in the same cell, so the two workbooks cannot be
    // confused.
    book.SetNumberSRC(2, 5, 3, 10);
    // Row 1 lands in row 3, so the reference into the other sheet moves down two rows as well,
    // from C5 to C7. Since whole rows are copied, the row height comes along.
    book.Ranges().CopyCells(1, Range::Rows(3, 3), src, 1, Range::Rows(1, 1));
    EXPECT_EQ(book.FormulaSRC(1, 3, 1), "Personnel!C7*2");
    // The copied formula reads the Personnel sheet of the target workbook: 1.5*2 gives 3, shown as
    // 3,00 through the copied number format and the decimal comma.
    book.SetNumberSRC(2, 7, 3, 1.5);
    EXPECT_EQ(book.TextSRC(1, 3, 1), "3,00");
    EXPECT_EQ(book.Formats().FontSRC(1, 3, 1).name, "Courier");
    EXPECT_EQ(book.Layout().RowHeight(3, 1), 900);
    Workbook lacking;
    // This workbook has no sheet named Personnel, so the copied formula has nothing to refer to
    // and gives #REF! once calculated.
    lacking.Ranges().CopyCells(1, Range::Cell(1, 1), src, 1, Range::Cell(1, 1));
    lacking.Calc().Recalc();
    EXPECT_EQ(lacking.TextSRC(1, 1, 1), "#REF!");
}

TEST_F(Structure, WholeSheetCopyBetweenWorkbooks) {
    Workbook src;
    src.SetSheetName(1, "Source");
    Fill(0);
    src.SetNumberRC(1, 1, 3);
    src.SetFormulaRC(2, 1, "A1+1");
    src.Layout().SetColWidth(1, 1, 5000);
    src.Selections().SetSelection(2, 1, 2, 1);
    src.Formats().SetProtection(false, false);
    src.Protection().SetProtected(true);
    src.Display().SetFrozenPanes(1, 0);
    // Beyond cells, a whole-sheet copy brings column widths, the unlocked state of A2, the sheet's
    // protection and its frozen row. The formula is calculated in its new place: 3+1 = 4.
    book.Ranges().CopySheetFrom(src, 1, 1);
    EXPECT_EQ(book.NumberRC(2, 1), 4);
    EXPECT_EQ(book.Layout().ColWidth(1), 5000);
    EXPECT_FALSE(book.Formats().LockedSRC(0, 2, 1));
    EXPECT_TRUE(book.Protection().Protected());
    EXPECT_EQ(book.Display().View().frozenRows, 1);
}

// A copy that keeps the formulas of the first rows only holds, below them, what a copy of values
// over the whole copy would leave: each formula's result in the formula's format.
TEST_F(Structure, WholeSheetCopyKeepsFormulasAboveARowOnly) {
    Workbook src;
    src.SetNumberRC(1, 1, 3);
    src.SetFormulaRC(2, 1, "A1+1");
    src.SetFormulaRC(3, 1, "A2*2");
    src.SetFormulaRC(4, 2, "SUM(A1:A3)");
    src.Selections().SetSelection(3, 1, 3, 1);
    src.Formats().SetPattern(1, 255, 0);
    // Results are what gets copied below the kept rows, so they are worked out first: A2 = 4, A3 =
    // 8 and B4 = 3+4+8 = 15.
    src.Calc().Recalc();
    Workbook valued;
    // The long way, used as the yardstick: copy the sheet with all its formulas, then lay the
    // values of rows 3 and below over it.
    valued.Ranges().CopySheetFrom(src, 1, 1);
    valued.Ranges().CopyCells(1, Range{3, 1, kMaxRows, 12}, src, 1, Range{3, 1, kMaxRows, 12},
                              CopyKind::Values);
    // The last argument is the first row whose formulas become results, so A2 keeps its formula
    // while A3 and B4 hold plain numbers.
    book.Ranges().CopySheetFrom(src, 1, 1, 3);
    EXPECT_TRUE(book.HasFormulaSRC(1, 2, 1));
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 2; ++c) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
            EXPECT_EQ(book.HasFormulaSRC(1, r, c), valued.HasFormulaSRC(1, r, c));
            EXPECT_EQ(book.TextSRC(1, r, c), valued.TextSRC(1, r, c));
            EXPECT_EQ(book.Formats().FormatSRC(1, r, c), valued.Formats().FormatSRC(1, r, c));
        }
    EXPECT_EQ(book.NumberRC(3, 1), 8);
    EXPECT_EQ(book.NumberRC(4, 2), 15);
}

TEST_F(Structure, MoveCarriesReferencesIntoTheBlock) {
    Fill(3);
    book.SetFormulaRC(10, 1, "A2+B2");
    // The last two arguments are offsets, not a target cell: four rows down and no column across,
    // so rows 1 to 3 land in rows 5 to 7. The formula in A10 stays outside the block, yet its
    // A2+B2 becomes A6+B6, because a move takes along the references to the cells moved.
    book.Ranges().MoveRange(1, 1, 3, 256, 4, 0);
    EXPECT_EQ(book.NumberRC(6, 1), 2);
    EXPECT_EQ(book.FormulaRC(6, 2), "A6*2");
    EXPECT_EQ(book.FormulaRC(10, 1), "A6+B6");
    EXPECT_EQ(book.TypeRC(1, 1), CellKind::Empty);
}

TEST_F(Structure, ClearKindsRemoveWhatTheySay) {
    book.Selections().SetSelection(1, 1, 2, 2);
    book.Formats().SetPattern(1, 255, 0);
    book.SetNumberRC(1, 1, 1);
    book.SetFormulaRC(1, 2, "A1");
    book.SetNumberRC(2, 1, 2);
    // Values and formulas go, the pattern stays.
    book.Ranges().ClearRange(1, 1, 1, 2, ClearKind::Contents);
    EXPECT_EQ(book.TypeRC(1, 1), CellKind::Empty);
    EXPECT_FALSE(book.HasFormulaSRC(0, 1, 2));
    EXPECT_EQ(book.Formats().PatternSRC(0, 1, 1).pattern, 1);
    // The other way round: the 2 stays in A2 and the pattern goes.
    book.Ranges().ClearRange(2, 1, 2, 1, ClearKind::Formats);
    EXPECT_EQ(book.NumberRC(2, 1), 2);
    EXPECT_EQ(book.Formats().PatternSRC(0, 2, 1).pattern, 0);
    book.Ranges().ClearRange(1, 1, 65536, 256, ClearKind::All);
    EXPECT_EQ(book.LastDataRow(), 0);
    EXPECT_EQ(book.Formats().PatternSRC(0, 2, 2).pattern, 0);
    // Clearing formats inside a formatted column gives the cells the default look.
    book.Selections().SetSelection(1, 3, 65536, 3);
    book.Formats().SetPattern(1, 255, 0);
    // Column C was formatted over its whole height. Rows 5 and 6 need the default look of their
    // own, or the column's pattern would show through; row 7 keeps that pattern.
    book.Ranges().ClearRange(5, 3, 6, 3, ClearKind::Formats);
    EXPECT_EQ(book.Formats().PatternSRC(0, 5, 3).pattern, 0);
    EXPECT_EQ(book.Formats().PatternSRC(0, 7, 3).pattern, 1);
}

TEST_F(Structure, SortOrdersNumbersTextsAndEmptiesWithTheirFormulas) {
    // They are entered as typed, so "10" and "2" become numbers and sort as 2, 10; as texts, "10"
    // would come first. "A" and "a" rank as equal, and the empty key tests where blanks go.
    const QString keys[] = {"b", "10", "", "A", "2", "zz", "a"};
    int r = 1;
    for (const QString& k : keys) {
        book.SetEntryRC(r, 1, k);
        book.SetFormulaRC(r, 2, QStringLiteral("ROW()*100+LEN(A%1)").arg(r));
        // The original row number travels as a plain value and tells afterwards where a row came
        // from.
        book.SetNumberRC(r, 3, r);
        ++r;
    }
    // The flag true sorts rows, and the pair names the key column and whether it ascends. Numbers
    // come first, then texts, then blanks.
    book.Ranges().Sort(0, Range{1, 1, 7, 3}, true, {{1, true}});
    const QString expected[] = {"2", "10", "A", "a", "b", "zz", ""};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(book.TextRC(i + 1, 1), expected[i]);
        // The formula moved with its row and still reads its own row.
        EXPECT_EQ(book.FormulaRC(i + 1, 2), QStringLiteral("ROW()*100+LEN(A%1)").arg(i + 1));
    }
    EXPECT_EQ(book.NumberRC(3, 3), 4); // "A" came from row 4 and kept its row's values
    EXPECT_EQ(book.NumberRC(4, 3), 7); // stable: "a" after "A"
    book.Ranges().Sort(0, Range{1, 1, 7, 3}, true, {{1, false}});
    EXPECT_EQ(book.TextRC(1, 1), "zz");
    EXPECT_EQ(book.TextRC(7, 1), ""); // empty last whatever the order
    // Several keys: the second decides between equal firsts.
    Workbook b;
    const int data[][2] = {{2, 1}, {1, 9}, {2, 0}, {1, 3}};
    for (int i = 0; i < 4; ++i) {
        b.SetNumberRC(i + 1, 1, data[i][0]);
        b.SetNumberRC(i + 1, 2, data[i][1]);
    }
    // The first key ascends and the second descends: the rows end as (1,9), (1,3), (2,1), (2,0).
    b.Ranges().Sort(0, Range{1, 1, 4, 2}, true, {{1, true}, {2, false}});
    EXPECT_EQ(b.NumberRC(1, 2), 9);
    EXPECT_EQ(b.NumberRC(2, 2), 3);
    EXPECT_EQ(b.NumberRC(3, 2), 1);
    EXPECT_EQ(b.NumberRC(4, 2), 0);
    // Columns sort on a row the same way, carrying their cells.
    Workbook c;
    const double top[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        c.SetNumberRC(1, i + 1, top[i]);
        c.SetFormulaRC(2, i + 1, CellReference(1, i + 1, false) + "*10");
    }
    // With false the columns are sorted and the key names a row. The columns headed 3, 1, 2 end as
    // 1, 2, 3. B1*10 moves to column A and becomes A1*10, and the last column gives 3*10 = 30.
    c.Ranges().Sort(0, Range{1, 1, 2, 3}, false, {{1, true}});
    EXPECT_EQ(c.NumberRC(1, 1), 1);
    EXPECT_EQ(c.FormulaRC(2, 1), "A1*10");
    EXPECT_EQ(c.NumberRC(2, 3), 30);
}

TEST_F(Structure, FillDownCopiesTheFirstRow) {
    book.SetNumberRC(1, 1, 1);
    book.SetFormulaRC(1, 2, "A1+1");
    for (int r = 2; r <= 4; ++r)
        book.SetNumberRC(r, 1, r);
    // The first row of the range is the source, so B1 goes into B2:B4 and its A1 follows the row:
    // B4 reads A4+1 = 5.
    book.Ranges().FillDown(0, Range{1, 2, 4, 2});
    EXPECT_EQ(book.FormulaRC(4, 2), "A4+1");
    EXPECT_EQ(book.NumberRC(4, 2), 5);
    // The same sideways: the 1 of A1 is repeated over B1 and C1, replacing the formula B1 held.
    book.Ranges().FillRight(0, Range{1, 1, 1, 3});
    EXPECT_EQ(book.NumberRC(1, 3), 1);
}

TEST_F(Structure, ReplaceWorksOnEntriesAndReentersThem) {
    book.SetFormulaRC(1, 1, "SUM(1,2)");
    book.SetTextRC(1, 2, "Rue de la Paix");
    book.SetNumberRC(1, 3, 5);
    // Without its sign the formula's entry is no longer a formula, so the cell turns into text.
    // Putting the sign back makes it a formula again, with the result 3. The returned count is the
    // number of cells changed, 1 here since the other two contain no sign.
    EXPECT_EQ(book.Ranges().ReplaceInRange(0, Range::All(), "=", "~Fmla~"), 1);
    EXPECT_EQ(book.TypeRC(1, 1), CellKind::Text);
    EXPECT_EQ(book.TextRC(1, 1), "~Fmla~SUM(1,2)");
    EXPECT_EQ(book.Ranges().ReplaceInRange(0, Range::All(), "~fmla~", "="), 1); // case ignored
    EXPECT_EQ(book.NumberRC(1, 1), 3);
    // The last argument asks for matching case, so "paix" does not find "Paix".
    EXPECT_EQ(book.Ranges().ReplaceInRange(0, Range::All(), "paix", "Liberté", true), 0);
    EXPECT_EQ(book.Ranges().ReplaceInRange(0, Range::All(), "SUM(", "MAX("), 1);
    EXPECT_EQ(book.FormulaRC(1, 1), "MAX(1,2)");
}

// A formula's entry is its sign and its text: a search may start on the sign, or not.
TEST_F(Structure, ReplaceFindsInAFormulaItsEntryFromTheSignOn) {
    // The entry searched is =SUM(1,2). "=UM(" fails because S follows the sign, "==" because there
    // is a single sign, and "SUM(1,2)x" because it runs past the end. Replacing "=" by itself
    // counts as one change although the entry stays the same.
    const struct {
        const char* find;
        const char* by;
        int changed;
        const char* entry; // the cell's entry then
    } cases[] = {
        {"=SUM(", "=MAX(", 1, "=MAX(1,2)"}, {"=sum(", "=MAX(", 1, "=MAX(1,2)"}, {"=UM(", "=X(", 0, "=SUM(1,2)"},
        {"M(1", "M(4", 1, "=SUM(4,2)"},     {"==", "=", 0, "=SUM(1,2)"},        {"=", "=", 1, "=SUM(1,2)"},
        {"2)", "2)*2", 1, "=SUM(1,2)*2"},   {"SUM(1,2)x", "", 0, "=SUM(1,2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        Workbook b;
        b.SetFormulaRC(1, 1, "SUM(1,2)");
        EXPECT_EQ(b.Ranges().ReplaceInRange(0, Range::All(), c.find, c.by), c.changed);
        EXPECT_EQ(b.EntrySRC(1, 1, 1), c.entry);
    }
}

// A number is searched in its entry as typed, with the regional decimal separator and the
// exponent's letter; texts and formulas next to it answer as before.
TEST_F(Structure, ReplaceFindsInNumbersWhatTheirEntryShows) {
    // With the decimal comma, 12.5 is searched as 12,5: "5" by "7" gives 12,7, dropping the comma
    // gives 125, and a point is not found. 1e20 is searched as 1E+20, so changing "E+2" to "E+1"
    // leaves 1E+10.
    const struct {
        double number;
        const char* find;
        const char* by;
        int changed;
        double after; // the number the cell holds then
    } cases[] = {
        {12.5, "5", "7", 1, 12.7},  {12.5, ",", "", 1, 125},   {1e20, "E+2", "E+1", 1, 1e10},
        {1e20, "e+2", "E+1", 1, 1e10}, {-3, "-", "", 1, 3},    {12.5, ".", ",", 0, 12.5},
        {12.5, "x", "y", 0, 12.5},  {12.5, "5x", "7", 0, 12.5}, {100, "00", "1", 1, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        Workbook b;
        b.SetNumberRC(1, 1, c.number);
        b.SetTextRC(1, 2, QStringLiteral("x5,"));
        b.SetFormulaRC(1, 3, "A1*2");
        // The neighbours may match as well and then count in the total, so their matches are
        // worked out here, ignoring case as the replacement does by default. For "5", the text x5,
        // matches and =A1*2 does not, so with the number itself 2 changes are expected.
        const int inOthers = QStringLiteral("x5,").contains(QString::fromUtf8(c.find), Qt::CaseInsensitive) +
                             QStringLiteral("=A1*2").contains(QString::fromUtf8(c.find), Qt::CaseInsensitive);
        EXPECT_EQ(b.Ranges().ReplaceInRange(0, Range::All(), c.find, c.by), c.changed + inOthers);
        EXPECT_DOUBLE_EQ(b.NumberRC(1, 1), c.after);
    }
}

// Thousands of formulas, as a bill holds: names renamed inside the compiled formulas, texts
// replaced and entered again, each cell with its own result.
TEST_F(Structure, ReplaceOverThousandsOfFormulasChangesEachInTurn) {
    Workbook b;
    // The two names have different values, so an even row that kept its old result would show r*2
    // instead of r*3.
    b.DefinedNames().DefineNumber("PX_A", 2);
    b.DefinedNames().DefineNumber("PX_B", 3);
    constexpr int kRows = 6000;
    for (int r = 1; r <= kRows; ++r) {
        b.SetNumberRC(r, 1, r);
        // Odd rows get IF and even rows the name, so either replacement below must touch exactly
        // half of the rows.
        b.SetFormulaRC(r, 2, r % 2 ? QStringLiteral("IF(A%1>2,A%1,0)").arg(r) : QStringLiteral("A%1*PX_A").arg(r));
    }
    EXPECT_EQ(b.Ranges().ReplaceInRange(1, Range::All(), "PX_A", "PX_B"), kRows / 2);
    EXPECT_EQ(b.Ranges().ReplaceInRange(1, Range::All(), "IF(", "MAX("), kRows / 2);
    for (int r : {1, 2, 3, 4, 5999, 6000}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(b.FormulaRC(r, 2), r % 2 ? QStringLiteral("MAX(A%1>2,A%1,0)").arg(r) : QStringLiteral("A%1*PX_B").arg(r));
        // In row 1 the result itself changes: IF(A1>2,A1,0) gave 0, while MAX takes the comparison
        // as 0 and gives 1. In the other odd rows tested, both formulas give r.
        EXPECT_EQ(b.NumberRC(r, 2), r % 2 ? r : r * 3);
    }
}

TEST_F(Structure, TrimRemovesEmptyRowsAndColumnsAndSetsExtents) {
    book.SetNumberRC(3, 4, 1);
    book.Layout().SetRowHeight(100, 200, 600);
    book.Layout().SetColWidth(10, 10, 9000);
    // A height or a width alone does not keep a row or column: the extents shrink to D3, the one
    // cell with data, and sizes beyond it return to the standard ones.
    book.Ranges().RemoveBottomLinesRightCols();
    EXPECT_EQ(book.MaxRow(), 3);
    EXPECT_EQ(book.MaxCol(), 4);
    EXPECT_EQ(book.Layout().RowHeight(150), WorkbookLayout::kStandardRowHeight);
    EXPECT_EQ(book.Layout().ColWidth(10), 2560);
    EXPECT_EQ(book.NumberRC(3, 4), 1);
}

// A whole sheet copied without its cells right of a column, then cut at that column, is the copy
// of all of it cut there: the rows' and columns' formats and sizes still come with it, and the
// formats left out are taken in as they were, so that those kept keep their places.
TEST_F(Structure, WholeSheetCopyUpToAColumnThenCutThereIsTheWholeCopyCut) {
    Workbook src;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c)
            src.SetNumberRC(r, c, r * 10 + c);
    // This formula stays in the kept columns but refers to E1, which is cut away, so both ways
    // must leave the same formula and result.
    src.SetFormulaRC(1, 2, "A1+E1");
    src.SetFormulaRC(2, 5, "A2*2");
    src.Layout().SetColWidth(2, 5, 3000);
    src.Selections().SetSelection(1, 5, kMaxRows, 5);
    src.Formats().SetPattern(1, 255, 0);
    src.Selections().SetSelection(4, 1, 4, kMaxCols);
    src.Formats().SetFont(QStringLiteral("Courier"), 12, 1, -1, -1, -1, -1, -1, -1);
    // The merge reaches across the cut, from column 2 to 5.
    src.Layout().MergeCells(Range{6, 2, 6, 5});
    src.Selections().SetSelection(1, 5, 1, 5);
    // This number format is created before the one of A2 but is used only in a column that is left
    // out. Were it skipped, the format of A2 would take another place than in the whole copy.
    src.Formats().SetNumberFormat(QStringLiteral("0.000"));
    src.Selections().SetSelection(2, 1, 2, 1);
    src.Formats().SetNumberFormat(QStringLiteral("0.0%"));
    Workbook whole, cut;
    whole.Ranges().CopySheetFrom(src, 1, 1, 2);
    // The fifth argument is the last column whose cells are copied. Both copies keep formulas
    // above row 2 only, so that column is the sole difference between them.
    cut.Ranges().CopySheetFrom(src, 1, 1, 2, 3);
    for (Workbook* b : {&whole, &cut})
        b->Ranges().DeleteCells(1, Range::Cols(4, kMaxCols), Shift::Left);
    // The loops run past the three kept columns and the six filled rows, so anything left over
    // beyond the cut would show too.
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
            EXPECT_EQ(cut.FormulaSRC(1, r, c), whole.FormulaSRC(1, r, c));
            EXPECT_EQ(cut.TextSRC(1, r, c), whole.TextSRC(1, r, c));
            EXPECT_EQ(cut.Formats().FormatSRC(1, r, c), whole.Formats().FormatSRC(1, r, c));
        }
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(cut.Layout().ColWidth(c, 1), whole.Layout().ColWidth(c, 1)) << c;
    EXPECT_EQ(cut.Layout().ColWidth(2, 1), 3000);
    EXPECT_EQ(cut.LastDataColumn(1), 3);
}

// The same copy without the rows below a row too, then cut there: a number format first met in the
// rows left out keeps its place, so that a format made after the copy takes the same code as in the
// whole copy; the rows kept keep their heights.
TEST_F(Structure, WholeSheetCopyUpToARowThenCutThereIsTheWholeCopyCut) {
    Workbook src;
    for (int r = 1; r <= 9; ++r)
        for (int c = 1; c <= 5; ++c)
            src.SetNumberRC(r, c, r * 10 + c);
    // One reference points to a row that will be cut, the other to a row that stays.
    src.SetFormulaRC(1, 2, "A8+B2");
    src.Selections().SetSelection(7, 1, 7, 1);
    src.Formats().SetNumberFormat(QStringLiteral("0.00E+00"));
    src.Selections().SetSelection(8, 1, 8, kMaxCols);
    src.Formats().SetNumberFormat(QStringLiteral("0.0%"));
    src.Selections().SetSelection(2, 2, 2, 2);
    // Row 8, which is left out, was given this format first; B2, which is kept, uses it again.
    src.Formats().SetNumberFormat(QStringLiteral("0.0%"));
    src.Selections().SetSelection(3, 1, 3, 1);
    src.Formats().SetNumberFormat(QStringLiteral("#,##0"));
    src.Layout().SetRowHeight(8, 8, 600, 1);
    src.Layout().MergeCells(Range{7, 2, 8, 3});
    Workbook whole, cut;
    whole.Ranges().CopySheetFrom(src, 1, 1, 2, 3);
    // The sixth argument is the last row copied: rows 6 to 9 stay out here, while the whole copy
    // holds them until they are deleted below.
    cut.Ranges().CopySheetFrom(src, 1, 1, 2, 3, 5);
    for (Workbook* b : {&whole, &cut}) {
        b->Ranges().DeleteCells(1, Range::Cols(4, kMaxCols), Shift::Left);
        b->Ranges().DeleteCells(1, Range::Rows(6, kMaxRows), Shift::Up);
        // A format made after the copy takes the next code in each.
        b->Selections().SetSelection(4, 1, 4, 1);
        b->Formats().SetNumberFormat(QStringLiteral("0.0000"));
    }
    for (int r = 1; r <= 10; ++r) {
        EXPECT_EQ(cut.Layout().RowHeight(r, 1), whole.Layout().RowHeight(r, 1)) << r;
        for (int c = 1; c <= 5; ++c) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
            EXPECT_EQ(cut.FormulaSRC(1, r, c), whole.FormulaSRC(1, r, c));
            EXPECT_EQ(cut.TextSRC(1, r, c), whole.TextSRC(1, r, c));
            EXPECT_EQ(cut.Formats().FormatSRC(1, r, c), whole.Formats().FormatSRC(1, r, c));
        }
    }
    // The code is compared by itself as well: it would differ if the shorter copy had taken in
    // fewer formats before the new one was made.
    EXPECT_EQ(cut.Formats().FormatSRC(1, 4, 1).numberFormat, whole.Formats().FormatSRC(1, 4, 1).numberFormat);
    EXPECT_EQ(cut.LastDataRow(1), 5);
}
