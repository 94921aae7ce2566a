/*
 * Tests a workbook through its own calls: values, formulas and typed entries are written to cells,
 * then read back as kind, text, number or formula. Later tests turn to recalculation, sheets,
 * extents, copies, undo, selections, sums and the walk down a column. Cells are addressed by row
 * and column on the active sheet, or with a sheet number in front, where 0 stands for the active
 * sheet. Calls expected to fail run inside ErrorOf, whose result is compared with an err code.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

namespace {

// GoogleTest builds a new fixture for each test, so no cell, name or setting passes from one test
// to the next.
class Cells : public sheettest::FrenchDisplay {
protected:
    Workbook book;
};

} // namespace

TEST_F(Cells, ValuesOfEveryKindReadBackWithTheirKind) {
    book.SetNumberSRC(1, 1, 1, 12.5);
    book.SetTextSRC(1, 1, 2, "0012");
    book.SetLogicalSRC(1, 1, 3, true);
    book.SetValueSRC(1, 1, 4, CellValue::Error(ErrorValue::NA));
    EXPECT_EQ(book.TypeSRC(1, 1, 1), CellKind::Number);
    EXPECT_EQ(book.TypeSRC(1, 1, 2), CellKind::Text); // a text that looks like a number stays text
    EXPECT_EQ(book.TypeSRC(1, 1, 3), CellKind::Logical);
    EXPECT_EQ(book.TypeSRC(1, 1, 4), CellKind::Error);
    EXPECT_EQ(book.TypeSRC(1, 1, 5), CellKind::Empty);
    EXPECT_EQ(book.TextSRC(1, 1, 2), "0012");
    EXPECT_EQ(book.TextSRC(1, 1, 4), "#N/A");
    // Text, empty and errors read as 0; the second form tells them apart.
    EXPECT_EQ(book.NumberSRC(1, 1, 2), 0);
    EXPECT_EQ(book.NumberSRC(1, 1, 5), 0);
    EXPECT_FALSE(book.TryNumberSRC(1, 1, 2).has_value());
    EXPECT_FALSE(book.TryNumberSRC(1, 1, 5).has_value());
    EXPECT_EQ(book.TryNumberSRC(1, 1, 1).value(), 12.5);
}

TEST_F(Cells, AddressFormsReachTheSameCells) {
    book.SetNumSheets(2);
    book.SetSheet(2);
    // Selecting a single cell also makes it the active one, so the text below lands in row 3,
    // column 4 of sheet 2.
    book.Selections().SetSelection(3, 4, 3, 4);
    book.SetActiveCellText("actif");
    book.SetNumberRC(1, 1, 5);
    EXPECT_EQ(book.TextSRC(2, 3, 4), "actif");
    EXPECT_EQ(book.NumberSRC(2, 1, 1), 5);
    // The write without a sheet number went to the active sheet 2; the same address on sheet 1
    // must still be empty.
    EXPECT_EQ(book.TypeSRC(1, 1, 1), CellKind::Empty);
    EXPECT_EQ(ErrorOf([&] { book.TextSRC(3, 1, 1); }), err::NoSuchSheet);
    // Rows end at 65536 and columns at 256. One step past either is a bad argument, while a sheet
    // that does not exist has an error of its own.
    EXPECT_EQ(ErrorOf([&] { book.SetNumberSRC(1, 65537, 1, 1); }), err::InvalidArgument);
    EXPECT_EQ(ErrorOf([&] { book.SetNumberSRC(1, 1, 257, 1); }), err::InvalidArgument);
    book.SetNumberSRC(1, 65536, 256, 1); // the last cell of the sheet exists
    EXPECT_EQ(book.NumberSRC(1, 65536, 256), 1);
}

TEST_F(Cells, EntriesAreReadAsTheUserTypesThem) {
    struct Case {
        QString entry;
        CellKind kind;
        double number;
        QString formula;
    } cases[] = {
        {"12,5", CellKind::Number, 12.5, {}},
        {"-0,1", CellKind::Number, -0.1, {}},
        {"1 234,5", CellKind::Number, 1234.5, {}},
        {"12%", CellKind::Number, 0.12, {}},
        {"31/12/2024", CellKind::Number, 45657, {}},
        {"12.5", CellKind::Text, 0, {}}, // "." is no decimal separator for typing in this locale
        {"=1+2", CellKind::Number, 3, "1+2"},
        {" =J3*1.2", CellKind::Text, 0, {}}, // a blank before "=" keeps a template formula as text
        {"abc", CellKind::Text, 0, {}},
        {"VRAI", CellKind::Logical, 1, {}},
        {"#N/A", CellKind::Error, double(ErrorValue::NA), {}},
    };
    // All cases write the same cell, so each entry must also replace what the one before left: "
    // =J3*1.2" comes right after "=1+2" and has to show no formula.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        book.SetEntryRC(1, 1, c.entry);
        EXPECT_EQ(book.TypeRC(1, 1), c.kind);
        if (c.kind == CellKind::Number || c.kind == CellKind::Logical) {
            // A date is held as its day serial, 45657 for 31/12/2024, and VRAI as 1, so one
            // comparison serves them all. It allows a few units in the last place, as 12% need not
            // come out as the very double written 0.12.
            EXPECT_DOUBLE_EQ(book.ValueSRC(0, 1, 1).number, c.number);
        }
        EXPECT_EQ(book.FormulaRC(1, 1), c.formula);
    }
    // An empty entry empties the cell instead of storing a text of no characters.
    book.SetEntryRC(1, 1, "");
    EXPECT_EQ(book.TypeRC(1, 1), CellKind::Empty);
    // A text-formatted cell keeps typed digits as text.
    book.Selections().SetSelection(1, 2, 65536, 2);
    // The format goes to the current selection, so the range is selected first: column 2 down to
    // the last row, which takes in the cell written at row 4.
    book.Formats().SetNumberFormat("@");
    book.SetEntryRC(4, 2, "0012");
    EXPECT_EQ(book.TypeRC(4, 2), CellKind::Text);
    EXPECT_EQ(book.TextRC(4, 2), "0012");
}

TEST_F(Cells, EntryTextGivesBackWhatReentersTheSameCell) {
    book.SetNumberRC(1, 1, 0.1);
    book.SetFormulaRC(1, 2, "SUM(A1,2)");
    book.SetTextRC(1, 3, "texte");
    EXPECT_EQ(book.EntryRC(1, 1), "0,1");
    EXPECT_EQ(book.EntryRC(1, 2), "=SUM(A1,2)");
    EXPECT_EQ(book.EntryRC(1, 3), "texte");
    for (int c = 1; c <= 3; ++c) {
        const CellValue before = book.ValueSRC(0, 1, c);
        // Entering a cell's own entry text again must change nothing. This needs 0.1 given out
        // with the comma that typing expects, and the formula with the "=" that FormulaRC leaves
        // off.
        book.SetEntryRC(1, c, book.EntryRC(1, c));
        EXPECT_EQ(book.ValueSRC(0, 1, c), before);
    }
}

TEST_F(Cells, InvalidFormulaFailsAndLeavesNoFormula) {
    book.SetFormulaRC(2, 2, "1+1");
    EXPECT_EQ(ErrorOf([&] { book.SetFormulaRC(2, 2, "1+*"); }), err::InvalidFormula);
    // The valid "1+1" is gone too: a refused formula does not bring back the one it was to
    // replace, so a caller who wants that one must keep it.
    EXPECT_FALSE(book.HasFormulaSRC(0, 2, 2));
    EXPECT_EQ(book.FormulaRC(2, 2), "");
    EXPECT_EQ(ErrorOf([&] { book.SetEntryRC(2, 3, "=SUM(("); }), err::InvalidFormula);
    // A refused entry is not kept as text either; the cell stays as empty as it was.
    EXPECT_EQ(book.TypeRC(2, 3), CellKind::Empty);
}

TEST_F(Cells, FormulaResultsCarryKindAndErrors) {
    book.SetNumberRC(1, 1, 4);
    book.SetNumberRC(1, 2, 0);
    book.SetFormulaRC(2, 1, "A1/B1");
    book.SetFormulaRC(2, 2, "NA()+1");
    book.SetFormulaRC(2, 3, "\"Sous total \"&A1");
    book.SetFormulaRC(2, 4, "UNKNOWNNAME*2");
    EXPECT_EQ(book.TextRC(2, 1), "#DIV/0!");
    EXPECT_EQ(book.TextRC(2, 2), "#N/A");
    EXPECT_EQ(book.TypeRC(2, 3), CellKind::Text);
    EXPECT_TRUE(book.TextRC(2, 3).startsWith("Sous total"));
    // Which error an unknown name gives is left open; the test asks just for an error text.
    EXPECT_TRUE(book.TextRC(2, 4).contains(u'#'));
    EXPECT_TRUE(book.HasFormulaSRC(0, 2, 3));
    // B1 goes from 0 to 2, so A2 must leave its error and give 4 / 2 = 2 without any call to
    // Recalc.
    book.SetNumberRC(1, 2, 2);
    EXPECT_EQ(book.NumberRC(2, 1), 2);
}

TEST_F(Cells, ManualRecalculationWaitsForRecalc) {
    book.Calc().SetAutoRecalc(false);
    book.SetNumberRC(1, 1, 1);
    book.SetFormulaRC(1, 2, "A1*10");
    book.Calc().Recalc();
    EXPECT_EQ(book.NumberRC(1, 2), 10);
    book.SetNumberRC(1, 1, 2);
    // B1 still shows the result for the old A1, 1 * 10, and turns to 20 only at the next Recalc.
    EXPECT_EQ(book.NumberRC(1, 2), 10);
    book.Calc().Recalc();
    EXPECT_EQ(book.NumberRC(1, 2), 20);
    // Zero is refused for either limit, even when the other is good.
    EXPECT_EQ(ErrorOf([&] { book.Calc().SetIteration(true, 0, 0.001); }), err::IterationLimits);
    EXPECT_EQ(ErrorOf([&] { book.Calc().SetIteration(true, 100, 0); }), err::IterationLimits);
    book.Calc().SetIteration(true, 100, 0.001);
    EXPECT_TRUE(book.Calc().Iteration());
}

TEST_F(Cells, RecalculatingWhatWaitsGivesTheWholeRecalculationsResults) {
    book.Calc().SetAutoRecalc(false);
    book.SetNumberRC(1, 1, 1);
    book.SetFormulaRC(1, 2, "A1*10");
    book.SetFormulaRC(1, 3, "B1+SUM(A1:A3)");
    book.SetFormulaRC(1, 4, "NOW()");
    book.SetFormulaRC(2, 2, "A2*100");
    book.Calc().Recalc();
    const double then = book.NumberRC(1, 4);
    book.SetNumberRC(1, 1, 2);
    book.SetNumberRC(3, 1, 5);
    // The pause lets the clock move on, so that NOW() can be asked for a strictly greater value; 5
    // ms is about 5.8e-8 of a day, which a double holding a date still tells apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    book.Calc().RecalcPending();
    EXPECT_EQ(book.NumberRC(1, 2), 20);
    // C1 needs both changes and in the right order: B1 first becomes 20, then 20 + (2 + 5) = 27.
    // A3 is named by no formula on its own, so its change must be noticed through the range A1:A3.
    EXPECT_EQ(book.NumberRC(1, 3), 27);
    EXPECT_EQ(book.NumberRC(2, 2), 0);
    const double now = book.NumberRC(1, 4);
    EXPECT_GT(now, then);
    // Catching up on what waits must not switch automatic recalculation back on.
    EXPECT_FALSE(book.Calc().AutoRecalc());
    // Nothing written since: the clock is still read again, as a whole recalculation would.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    book.Calc().RecalcPending();
    EXPECT_GT(book.NumberRC(1, 4), now);
    book.Calc().Recalc();
    EXPECT_EQ(book.NumberRC(1, 3), 27);
}

TEST_F(Cells, FormulasOnOtherSheetsFollowRenames) {
    book.SetNumSheets(2);
    book.SetSheetName(2, "Calcul2");
    book.SetNumberSRC(2, 5, 3, 7);
    book.SetFormulaSRC(1, 1, 1, "Calcul2!C5*2");
    EXPECT_EQ(book.NumberSRC(1, 1, 1), 14);
    book.SetSheetName(2, "Champs Utilisateurs");
    // The formula's text is rewritten with the new name, in quotes because that name holds a
    // space.
    EXPECT_EQ(book.FormulaSRC(1, 1, 1), "'Champs Utilisateurs'!C5*2");
    book.SetNumberSRC(2, 5, 3, 8);
    // The link itself holds as well as its text: 8 * 2 = 16 comes from the renamed sheet.
    EXPECT_EQ(book.NumberSRC(1, 1, 1), 16);
}

TEST_F(Cells, SheetsInsertDeleteNameAndActivate) {
    int changed = 0;
    QObject::connect(&book, &Workbook::SheetChanged, [&](int) { ++changed; });
    book.SetSheetName(1, "Arborescence");
    book.InsertSheets(2, 2);
    EXPECT_EQ(book.NumSheets(), 3);
    book.SetSheetName(2, "Edition");
    // Names are compared without regard to case, so "edition" clashes with "Edition"; the lookup
    // by name further down follows the same rule.
    EXPECT_EQ(ErrorOf([&] { book.SetSheetName(3, "edition"); }), err::DuplicateSheetName);
    EXPECT_EQ(ErrorOf([&] { book.SetSheetName(3, "a:b"); }), err::InvalidArgument);
    book.SetSheetName(3, "Feuille libre N°1");
    EXPECT_EQ(book.SheetIndex("FEUILLE LIBRE n°1"), 3);
    book.SetSheet(3);
    // The counter was connected before the naming and inserting above, so a count of 1 also shows
    // that neither of them signals a change of sheet.
    EXPECT_EQ(changed, 1);
    book.InsertSheets(1); // in front of the active sheet: it keeps being the same sheet
    EXPECT_EQ(book.SheetName(book.Sheet()), "Feuille libre N°1");
    // The order is now the new sheet, Arborescence, Edition, Feuille libre N°1. Deleting two from
    // the third on takes the active sheet along and leaves Arborescence second.
    book.DeleteSheets(3, 2);
    EXPECT_EQ(book.NumSheets(), 2);
    EXPECT_EQ(book.SheetName(2), "Arborescence");
    EXPECT_EQ(ErrorOf([&] { book.DeleteSheets(1, 2); }), err::InvalidArgument); // one sheet must stay
    EXPECT_EQ(ErrorOf([&] { book.SetSheet(3); }), err::NoSuchSheet);
}

TEST_F(Cells, FormulaToDeletedSheetShowsRef) {
    book.SetNumSheets(2);
    book.SetNumberSRC(2, 1, 1, 3);
    // This relies on the added sheet being named Feuil2 by default; 3 + 1 = 4 below shows that the
    // name was found.
    book.SetFormulaSRC(1, 1, 1, "Feuil2!A1+1");
    EXPECT_EQ(book.NumberSRC(1, 1, 1), 4);
    book.DeleteSheets(2);
    book.Calc().Recalc();
    EXPECT_EQ(book.TextSRC(1, 1, 1), "#REF!");
}

TEST_F(Cells, ExtentsAndUsedRangeAreIndependent) {
    book.SetTextRC(10, 3, "x");
    book.SetNumberRC(4, 7, 1);
    book.Selections().SetSelection(20, 20, 20, 20);
    book.Formats().SetPattern(1, 255, 255); // formats alone do not count as data
    // The last row and the last column are found separately: 10 comes from the text in row 10, 7
    // from the number in row 4, and the cell where they meet is empty.
    EXPECT_EQ(book.LastDataRow(), 10);
    EXPECT_EQ(book.LastDataColumn(), 7);
    EXPECT_EQ(book.LastColumnInRow(10), 3);
    // A row without data gives 0, which is no column number.
    EXPECT_EQ(book.LastColumnInRow(11), 0);
    book.SetMaxRow(5);
    book.SetMaxCol(4);
    EXPECT_EQ(book.MaxRow(), 5);
    EXPECT_EQ(book.TextRC(10, 3), "x"); // beyond the extent, content stays
    book.SetMaxRow(65536);
    EXPECT_EQ(book.MaxRow(), 65536);
    EXPECT_EQ(ErrorOf([&] { book.SetMaxRow(65537); }), err::InvalidArgument);
    EXPECT_EQ(ErrorOf([&] { book.SetMaxCol(0); }), err::InvalidArgument);
}

TEST_F(Cells, ModifiedFlagAndNotification) {
    int notified = 0;
    QObject::connect(&book, &Workbook::ModifiedChanged, [&](bool) { ++notified; });
    EXPECT_FALSE(book.IsModified());
    book.SetNumberRC(1, 1, 1);
    book.SetNumberRC(1, 2, 1);
    EXPECT_TRUE(book.IsModified());
    EXPECT_EQ(notified, 1); // once per change of state, not per write
    book.SetModified(false);
    EXPECT_FALSE(book.IsModified());
}

TEST_F(Cells, ClearWorkbookLeavesOneEmptySheet) {
    book.SetNumSheets(3);
    book.SetNumberSRC(2, 1, 1, 1);
    book.DefinedNames().DefineNumber("MO01", 12.5);
    PageSetup p;
    p.landscape = true;
    book.SetSheet(2);
    book.Print().SetPageSetup(p);
    // With true the page setup outlives the clearing: landscape was set while sheet 2 was active
    // and is read back on the one sheet left. The call without an argument resets it too.
    book.ClearWorkbook(true);
    EXPECT_EQ(book.NumSheets(), 1);
    EXPECT_EQ(book.DefinedNames().NameCount(), 0);
    EXPECT_EQ(book.LastDataRow(), 0);
    EXPECT_TRUE(book.Print().Page().landscape);
    book.ClearWorkbook();
    EXPECT_FALSE(book.Print().Page().landscape);
}

TEST_F(Cells, CloneIsIndependentAndRestores) {
    book.SetNumberRC(1, 1, 2);
    book.SetFormulaRC(1, 2, "A1*3");
    auto undo = book.Clone();
    book.SetNumberRC(1, 1, 5);
    // A whole row goes in at the top, so the formula moves to row 2 and its reference becomes A2,
    // while the clone keeps both as they were.
    book.Ranges().InsertRange(1, 1, 1, 256, Shift::Down);
    EXPECT_EQ(book.FormulaRC(2, 2), "A2*3");
    EXPECT_EQ(undo->FormulaRC(1, 2), "A1*3");
    EXPECT_EQ(undo->NumberRC(1, 2), 6);
    book.RestoreFrom(*undo);
    EXPECT_EQ(book.NumberRC(1, 2), 6);
    // The restore copies, so the two stay apart afterwards: the workbook gives 4 * 3 = 12 and the
    // clone still 2 * 3 = 6, fit to be restored from again.
    book.SetNumberRC(1, 1, 4);
    EXPECT_EQ(book.NumberRC(1, 2), 12);
    EXPECT_EQ(undo->NumberRC(1, 2), 6);
}

// A workbook restored from one it takes over holds its cells, names and formulas, which go on
// recalculating in their new workbook; the one taken from is left with one empty sheet.
TEST_F(Cells, RestoreFromAWorkbookDoneWithTakesItsCellsAndFormulas) {
    // This value is there to be lost: sheet 1 has no data after the restore, which shows that old
    // cells are replaced and not merged with the new.
    book.SetNumberRC(1, 1, 7);
    auto read = std::make_unique<Workbook>();
    read->SetNumSheets(2);
    read->SetNumberSRC(2, 1, 1, 2);
    read->SetFormulaSRC(2, 1, 2, QStringLiteral("A1*3"));
    read->DefinedNames().DefineNumber("MO01", 12.5);
    book.RestoreFrom(std::move(*read));
    EXPECT_EQ(book.NumSheets(), 2);
    EXPECT_EQ(book.NumberSRC(2, 1, 2), 6);
    EXPECT_EQ(book.DefinedNames().NameCount(), 1);
    EXPECT_EQ(book.LastDataRow(1), 0);
    book.SetNumberSRC(2, 1, 1, 5);
    EXPECT_EQ(book.NumberSRC(2, 1, 2), 15);
    EXPECT_EQ(read->NumSheets(), 1);
    EXPECT_EQ(read->LastDataRow(1), 0);
    // The one taken from still calculates, on its own cells.
    read->SetNumberSRC(1, 1, 1, 4);
    read->SetFormulaSRC(1, 1, 2, QStringLiteral("A1+1"));
    EXPECT_EQ(read->NumberSRC(1, 1, 2), 5);
    // The 4 written to the other workbook's A1 does not reach this one, which keeps 5 * 3 = 15.
    EXPECT_EQ(book.NumberSRC(2, 1, 2), 15);
    // The source is destroyed before the last write, so a formula still tied to it could not give
    // 1 * 3 = 3.
    read.reset();
    book.SetNumberSRC(2, 1, 1, 1);
    EXPECT_EQ(book.NumberSRC(2, 1, 2), 3);
}

TEST_F(Cells, UndoPointGoesBackOnce) {
    book.SetNumberRC(1, 1, 1);
    // Writing a cell sets no undo point by itself, so there is nothing to go back to yet.
    EXPECT_FALSE(book.Undo());
    book.SetUndoPoint();
    book.SetNumberRC(1, 1, 2);
    book.InsertSheets(1);
    // One call goes back over everything done since the point, the new value and the inserted
    // sheet alike, and uses the point up: the next call returns false.
    EXPECT_TRUE(book.Undo());
    EXPECT_EQ(book.NumSheets(), 1);
    EXPECT_EQ(book.NumberRC(1, 1), 1);
    EXPECT_FALSE(book.Undo());
}

TEST_F(Cells, SelectionAndActiveCell) {
    book.Selections().SetSelection(5, 3, 2, 1); // given in any corner order
    EXPECT_EQ(book.Selections().SelStartRow(), 2);
    EXPECT_EQ(book.Selections().SelEndRow(), 5);
    // The active cell is the top left corner of the ordered range, not the corner that was given
    // first.
    EXPECT_EQ(book.Row(), 2);
    EXPECT_EQ(book.Col(), 1);
    EXPECT_EQ(book.Selections().SelectionReference(), "$A$2:$C$5");
    book.Selections().SetSelection({Range{1, 1, 1, 1}, Range{3, 2, 4, 2}});
    EXPECT_EQ(book.Selections().SelectedRangeCount(), 2);
    EXPECT_EQ(book.Selections().SelectionReference(), "$A$1,$B$3:$B$4");
    book.SetActiveCell(4, 2); // inside the selection: it stays
    EXPECT_EQ(book.Selections().SelectedRangeCount(), 2);
    // A cell outside every selected range replaces the whole selection with itself.
    book.SetActiveCell(9, 9);
    EXPECT_EQ(book.Selections().SelectedRangeCount(), 1);
}

TEST_F(Cells, MergedCellsCutBySelection) {
    book.Layout().MergeCells(Range{2, 2, 3, 4});
    // The merged block covers rows 2 and 3, columns 2 to 4. The selection starts at row 3 and so
    // cuts it; extending moves the start up to row 2 and leaves the columns, which already cover
    // the block.
    book.Selections().SetSelection(3, 1, 5, 256);
    EXPECT_TRUE(book.Selections().SelectionCutsMergedCells());
    book.Selections().ExtendSelectionToMergedCells();
    EXPECT_EQ(book.Selections().Selection().front(), (Range{2, 1, 5, 256}));
    EXPECT_FALSE(book.Selections().SelectionCutsMergedCells());
}

TEST_F(Cells, LongTextsAndLineFeedsAreKept) {
    const QString longText(32767, u'x');
    book.SetTextRC(1, 1, longText);
    // The accented letter and the line feed must come back in one text, neither replaced nor split
    // into two cells.
    book.SetTextRC(1, 2, "Maçon qua...\n(U/temps)");
    EXPECT_EQ(book.TextRC(1, 1), longText);
    EXPECT_EQ(book.TextRC(1, 2), "Maçon qua...\n(U/temps)");
}

// The sum of a selection is what SUM gives over the same ranges, without writing any formula.
TEST_F(Cells, SumOfRangesGivesWhatSumGives) {
    book.SetNumberSRC(1, 1, 1, 1.5);
    book.SetNumberSRC(1, 2, 1, 2);
    book.SetTextSRC(1, 3, 1, "4");
    book.SetLogicalSRC(1, 4, 1, true);
    book.SetFormulaSRC(1, 5, 1, "A1*2");
    book.SetNumberSRC(1, 1, 2, -0.5);
    struct Case {
        std::vector<Range> ranges;
        const char* formula;
        double sum;
    };
    // In the first case the text "4" and the logical count for nothing: 1.5 + 2 + 3 = 6.5. In the
    // second A1 lies in both ranges and counts twice: (1.5 - 0.5) + (1.5 + 2) = 4.5. A range of
    // empty cells sums to 0, which is not the same as having no sum.
    const Case cases[] = {
        {{{1, 1, 5, 1}}, "SUM(A1:A5)", 6.5},
        {{{1, 1, 1, 2}, {1, 1, 2, 1}}, "SUM(A1:B1,A1:A2)", 4.5},
        {{{1, 1, 65536, 1}}, "SUM(A:A)", 6.5},
        {{{10, 3, 20, 4}}, "SUM(C10:D20)", 0},
    };
    for (const Case& c : cases) {
        // The formula sits in E30, outside all the ranges summed, so that it never takes in its
        // own result.
        book.SetFormulaSRC(1, 30, 5, c.formula);
        book.Calc().Recalc();
        // Exact comparison is fine here, as halves and their sums have exact doubles.
        EXPECT_EQ(book.SumOfRanges(1, c.ranges), std::optional<double>(c.sum)) << c.formula;
        EXPECT_EQ(book.NumberSRC(1, 30, 5), c.sum) << c.formula;
    }
    // An error value in a range gives no sum, as SUM gives an error.
    book.SetValueSRC(1, 2, 2, CellValue::Error(ErrorValue::Div0));
    EXPECT_FALSE(book.SumOfRanges(1, {{1, 2, 3, 2}}).has_value());
    // The error is in B2, so a range in column A of the same rows still has its sum, 1.5 + 2.
    EXPECT_EQ(book.SumOfRanges(1, {{1, 1, 2, 1}}), std::optional<double>(3.5));
}

// A walk down one column of a span meets the records of that column only, in row order, and stops
// at the first the caller takes: rows without a record there, wide rows whose column lies between
// others, rows outside the span and past the sheet's last are passed over.
TEST_F(Cells, FirstRowInColumnMeetsTheColumnsRecordsOfASpanInOrder) {
    book.SetTextSRC(1, 2, 2, "a");
    book.SetTextSRC(1, 3, 1, "x");
    book.SetTextSRC(1, 3, 3, "x");
    book.SetTextSRC(1, 5, 2, "x");
    book.SetTextSRC(1, 7, 1, "b");
    book.SetTextSRC(1, 7, 2, "x");
    book.SetNumberSRC(1, 7, 9, 4);
    book.SetNumberSRC(1, 8, 2, 4);
    const Worksheet& ws = book.SheetAt(1);
    std::vector<int> met;
    // Noting each row before judging it lets the cases check the walk itself and not just its
    // result. The kind is tested first, so that the text is asked for on text records only.
    const auto isX = [&](int row, const CellRec& rec) {
        met.push_back(row);
        return rec.kind == uint8_t(CellKind::Text) && ws.Text(rec) == QStringLiteral("x");
    };
    struct Case {
        int col, row1, row2, found;
        std::vector<int> met;
    };
    // Column 2 has records in rows 2, 5, 7 and 8. From row 1 the walk is offered 2, refuses "a",
    // passes over row 3, takes 5 and never reaches 7. A result of 0 means none was taken, even if
    // some were met, as with the number in row 8. A span given backwards meets nothing, and one
    // starting at -3 begins with the first real row.
    for (const Case& c : {Case{2, 1, 100, 5, {2, 5}}, Case{2, 6, 100, 7, {7}}, Case{2, 8, 100, 0, {8}},
                          Case{2, 1, 4, 0, {2}}, Case{2, 3, 5, 5, {5}}, Case{1, 1, 100, 3, {3}},
                          Case{3, 4, 100, 0, {}}, Case{2, 9, 100, 0, {}}, Case{2, 6, 5, 0, {}},
                          Case{2, -3, 2, 0, {2}}}) {
        // The list is shared by all cases and must be emptied, or rows met in the case before
        // would count in this one.
        met.clear();
        EXPECT_EQ(ws.FirstRowInColumn(c.col, c.row1, c.row2, isX), c.found) << c.col << " " << c.row1;
        EXPECT_EQ(met, c.met) << c.col << " " << c.row1;
    }
}
