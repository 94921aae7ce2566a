/*
 * Checks how a compiled formula is rewritten when cells, rows, columns, sheets or names change
 * around it. The usual path compiles a text for cell E20 of Edition, applies one change to the
 * formula alone, then prints it back and compares the texts. Other tests read a flag saying
 * whether the result may differ, or edit the workbook itself and check stored formulas, names and
 * recomputed values. The tests share a fixture whose book holds two sheets, and these must exist
 * before a text naming them is compiled, or the reference stays unlinked until it is relinked.
 */
#include "tests/platform/sheet/formula/MemoryBook.h"

#include <gtest/gtest.h>

using namespace formulatest;

namespace {

// GoogleTest builds a new fixture for each test, so sheets, values and names added to the book by
// one test do not reach the next.
class Adjust : public ::testing::Test {
protected:
    Adjust() {
        edition = book.AddSheet(QStringLiteral("Edition"));
        arbo = book.AddSheet(QStringLiteral("Arborescence"));
    }
    // The text of `text`, written on Edition!E20, after `change` (formula on Edition).
    QString After(const char* text, const std::function<void(Formula&)>& change, int host = 0) {
        // A default argument cannot name the member edition, so 0 stands for it.
        const int h = host ? host : edition;
        Formula f = Formula::Compile(QString::fromUtf8(text), CellKey{h, 20, 5}, book);
        change(f);
        // The text is printed for the same cell it was compiled for, even when the change moves or
        // copies the formula. Differences in the text therefore come from the change and not from
        // a new viewpoint.
        return f.ToText(CellKey{h, 20, 5}, book);
    }
    MemoryBook book;
    int edition = 0, arbo = 0;
};

TEST_F(Adjust, InsertAndDeleteWholeRows) {
    // The first argument of InsertCells is the formula's own sheet, which tells where unqualified
    // references point; the second is the sheet being edited. That is why rows inserted on
    // Arborescence move Arborescence!C12 to C16 but leave the plain C12 alone.
    const auto insertRows = [&](int sheet, int row, int n) {
        // The returned function is stored in the table and runs after insertRows has returned, so
        // sheet, row and n must be captured by copy.
        return [=, this](Formula& f) {
            // Both ends of the rectangle are included: row 5 with n = 2 covers rows 5 to 6, hence
            // the - 1.
            f.InsertCells(edition, sheet, Rect{row, 1, row + n - 1, kMaxCol}, Shift::Rows);
        };
    };
    const auto deleteRows = [&](int sheet, int row, int n) {
        return [=, this](Formula& f) {
            f.DeleteCells(edition, sheet, Rect{row, 1, row + n - 1, kMaxCol}, Shift::Rows);
        };
    };
    // Position decides whether a range grows or moves. For K10:K24, three rows inserted at 12 fall
    // inside and push the end to 27, a row at 10 moves both ends, and rows at 25 lie past the end.
    // Deleting rows 1 to 10 takes seven rows from O4:O103, leaving 93 that now start at row 1. A
    // single cell pushed past row 65536 is lost, whereas a range already ending there keeps its
    // end.
    const struct {
        const char* in;
        std::function<void(Formula&)> change;
        const char* out;
    } cases[] = {
        {"A5+$B$10+C4", insertRows(edition, 5, 2), "A7+$B$12+C4"},
        {"SUM(K10:K24)", insertRows(edition, 12, 3), "SUM(K10:K27)"},
        {"SUM(K10:K24)", insertRows(edition, 25, 3), "SUM(K10:K24)"},
        {"SUM(K10:K24)", insertRows(edition, 10, 1), "SUM(K11:K25)"},
        {"Arborescence!C12+C12", insertRows(arbo, 1, 4), "Arborescence!C16+C12"},
        {"A5+A6+A7", deleteRows(edition, 6, 1), "A5+#REF!+A6"},
        {"SUM(O4:O103)", deleteRows(edition, 50, 10), "SUM(O4:O93)"},
        {"SUM(O4:O103)", deleteRows(edition, 1, 10), "SUM(O1:O93)"},
        {"SUM(O4:O6)", deleteRows(edition, 4, 3), "SUM(#REF!)"},
        {"Arborescence!K12*2", deleteRows(arbo, 12, 1), "Arborescence!#REF!*2"},
        {"SUM((A5:A9,C3,Arborescence!A5))", insertRows(edition, 4, 1), "SUM((A6:A10,C3,Arborescence!A5))"},
        {"SUM((A5:A9,C6))", deleteRows(edition, 6, 1), "SUM((A5:A8,#REF!))"},
        {"A65535", insertRows(edition, 1, 5), "#REF!"},
        {"SUM(A10:A65536)", insertRows(edition, 20, 5), "SUM(A10:A65536)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(After(c.in, c.change), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(Adjust, InsertAndDeleteColumnsAndShiftedCells) {
    EXPECT_EQ(After("B1+AA5+SUM(A1:IV1)",
                    [&](Formula& f) {
                        // Columns 2 to 10 are nine columns, so B (2) becomes K (11) and AA (27)
                        // becomes AJ (36). IV is the last column, so the end of A1:IV1 stays there
                        // instead of turning into #REF!.
                        f.InsertCells(edition, edition, Rect{1, 2, kMaxRow, 10}, Shift::Columns);
                    }),
              QStringLiteral("K1+AJ5+SUM(A1:IV1)"));
    EXPECT_EQ(After("B1+C1+D1",
                    [&](Formula& f) {
                        f.DeleteCells(edition, edition, Rect{1, 2, kMaxRow, 2}, Shift::Columns);
                    }),
              QStringLiteral("#REF!+B1+C1"));
    // Cells B5:C6 pushed down: only references within columns B..C follow.
    EXPECT_EQ(After("B7+D7+SUM(B5:C9)+SUM(A5:C9)",
                    [&](Formula& f) {
                        // Two rows are inserted, in columns B and C only. A5:C9 also covers column
                        // A, which stays put, so the range cannot follow as a block and is left as
                        // it was.
                        f.InsertCells(edition, edition, Rect{5, 2, 6, 3}, Shift::Rows);
                    }),
              QStringLiteral("B9+D7+SUM(B7:C11)+SUM(A5:C9)"));
}

TEST_F(Adjust, MoveCarriesReferencesIntoTheBlock) {
    const auto move = [&](Formula& f) {
        // The arguments are the formula's sheet before and after the move, the block's sheet and
        // area, then the target sheet and the row and column offsets. Rows 10 to 12 land on 30 to
        // 32, so A31 loses the cell it named and becomes #REF!, while A13 lies outside both
        // places.
        f.MoveCells(edition, edition, edition, Rect{10, 1, 12, kMaxCol}, edition, 20, 0);
    };
    EXPECT_EQ(After("A10+SUM(B10:B12)+A13+A31", move), QStringLiteral("A30+SUM(B30:B32)+A13+#REF!"));
    // Moved to another sheet: unqualified references into the block now name that sheet.
    EXPECT_EQ(After("A10+A1",
                    [&](Formula& f) {
                        f.MoveCells(edition, edition, edition, Rect{10, 1, 10, 1}, arbo, 0, 0);
                    }),
              QStringLiteral("Arborescence!A10+A1"));
    // The formula itself moved to Arborescence: what stayed behind gets qualified.
    EXPECT_EQ(After("A1+A10",
                    [&](Formula& f) {
                        // A10 is inside the moved block and travels with the formula, so it needs
                        // no sheet name. A1 stays on Edition and must now say so.
                        f.MoveCells(edition, arbo, edition, Rect{10, 1, 20, 5}, arbo, 0, 0);
                    }),
              QStringLiteral("Edition!A1+A10"));
}

TEST_F(Adjust, CopyShiftsRelativeParts) {
    // Copied returns a new formula and leaves its source as it was, so the result has to be
    // assigned back for After to print it.
    const auto copy = [](int dr, int dc) { return [=](Formula& f) { f = f.Copied(dr, dc); }; };
    EXPECT_EQ(After("E2*F2+E2*MO03", copy(15, 0)), QStringLiteral("E17*F17+E17*MO03"));
    // Three rows down and two columns right: AM2 becomes AO5, $A2 shifts only its row, B$2 only
    // its column, and $M$1 neither.
    EXPECT_EQ(After("IF($M$1=0,AM2,NA())+$A2+B$2", copy(3, 2)),
              QStringLiteral("IF($M$1=0,AO5,NA())+$A5+D$2"));
    // K24 moves up to K4, above the fixed K$10. The corners are put back in order, and the $ stays
    // with row 10.
    EXPECT_EQ(After("SUM(K$10:K24)", copy(-20, 0)), QStringLiteral("SUM(K4:K$10)"));
    // Row 1 minus 2 falls off the sheet, so the reference is lost instead of wrapping round to the
    // bottom.
    EXPECT_EQ(After("A1+B5", copy(-2, 0)), QStringLiteral("#REF!+B3"));
    EXPECT_EQ(After("Arborescence!C12", copy(1, 1)), QStringLiteral("Arborescence!D13"));
    EXPECT_EQ(After("SUM((A1:A3,$C$1:C3))", copy(2, 1)), QStringLiteral("SUM((B3:B5,$C$1:D5))"));
    // The row-2 rewriting done right: E22 does not become E172.
    EXPECT_EQ(TranslateFormulaText(QStringLiteral("E2*F2+E22"), CellKey{edition, 2, 7},
                                   CellKey{edition, 17, 7}, book),
              QStringLiteral("E17*F17+E37"));
}

TEST_F(Adjust, SheetsRemovedAndFormulasCopiedToAnotherWorkbook) {
    EXPECT_EQ(After("Arborescence!A1+A1", [&](Formula& f) { f.SheetDeleted(arbo); }),
              QStringLiteral("Arborescence!#REF!+A1"));

    MemoryBook other;
    other.AddSheet(QStringLiteral("Autre"));
    // Edition is the first sheet of book but edition the second of other, and the case differs
    // too: rebinding has to match sheets by name, ignoring case.
    const int otherEdition = other.AddSheet(QStringLiteral("edition"));
    Formula f =
        Formula::Compile(QStringLiteral("Edition!A1+Arborescence!B2+C3"), CellKey{edition, 1, 1}, book);
    // other has no Arborescence, so that reference keeps its name in the text but has no sheet to
    // read.
    f.RebindSheets(book, other);
    EXPECT_EQ(f.ToText(CellKey{otherEdition, 1, 1}, other), QStringLiteral("edition!A1+Arborescence!B2+C3"));
    other.SetNumber(otherEdition, 1, 1, 5);
    other.SetNumber(otherEdition, 3, 3, 1);
    EXPECT_EQ(Formula::Compile(QStringLiteral("edition!A1+C3"), CellKey{otherEdition, 1, 2}, other)
                  .Evaluate(CellKey{otherEdition, 1, 2}, other),
              Value::Number(6));
    // A1 and C3 could be read here, but the unlinked Arborescence!B2 turns the whole sum into a
    // #REF! error.
    EXPECT_EQ(f.Evaluate(CellKey{otherEdition, 1, 2}, other), Value::Error(ErrorCode::Ref));
}

TEST_F(Adjust, WorkbookRowsFollowThroughCellsAndNames) {
    book.SetNumber(arbo, 12, 3, 7);
    book.SetFormula(edition, 1, 1, QStringLiteral("Arborescence!C12*2"));
    book.Define(QStringLiteral("PxNetFourn._ACIER"), QStringLiteral("Arborescence!$C$12"));
    book.SetFormula(edition, 2, 1, QStringLiteral("PxNetFourn._ACIER+1"));
    // Three rows inserted at row 5 take C12 to C15, in the cell's formula and in the name alike.
    // The $ signs fix a reference against copying, not against inserted rows.
    book.InsertRows(arbo, 5, 3);
    EXPECT_EQ(book.FormulaText(edition, 1, 1), QStringLiteral("Arborescence!C15*2"));
    EXPECT_EQ(book.NameFormula(QStringLiteral("pxnetfourn._acier"))->ToText(CellKey{0, 1, 1}, book),
              QStringLiteral("Arborescence!$C$15"));
    EXPECT_EQ(book.Get(edition, 1, 1), Value::Number(14));
    EXPECT_EQ(book.Get(edition, 2, 1), Value::Number(8));
    // Writing to the new place of the cell must reach A2 through the name: 10 + 1 gives 11.
    book.SetNumber(arbo, 15, 3, 10);
    EXPECT_EQ(book.Get(edition, 2, 1), Value::Number(11));
    book.DeleteRows(arbo, 15, 1);
    EXPECT_EQ(book.FormulaText(edition, 1, 1), QStringLiteral("Arborescence!#REF!*2"));
    EXPECT_EQ(book.Get(edition, 1, 1), Value::Error(ErrorCode::Ref));
    EXPECT_EQ(book.Get(edition, 2, 1), Value::Error(ErrorCode::Ref));
}

} // namespace

namespace {

class AdjustMore : public Adjust {};

TEST_F(AdjustMore, WholeColumnsAndRowsFollowOnlyTheirOwnAxis) {
    // Rect takes first row, first column, last row, last column; whole rows run to kMaxCol and
    // whole columns to kMaxRow.
    const Rect rows5to6{5, 1, 6, kMaxCol};
    const Rect colsBtoC{1, 2, kMaxRow, 3};
    const struct {
        const char* in;
        bool insert;
        Rect area;
        Shift shift;
        const char* out;
    } cases[] = {
        {"SUM(A:A)+SUM(4:8)", true, rows5to6, Shift::Rows, "SUM(A:A)+SUM(4:10)"},
        {"SUM(A:A)+SUM(4:8)", false, rows5to6, Shift::Rows, "SUM(A:A)+SUM(4:6)"},
        {"SUM(5:6)", false, rows5to6, Shift::Rows, "SUM(#REF!)"},
        {"SUM($D:E)+SUM(1:1)", true, colsBtoC, Shift::Columns, "SUM($F:G)+SUM(1:1)"},
        {"SUM(B:C)", false, colsBtoC, Shift::Columns, "SUM(#REF!)"},
        {"SUM(A:D)", false, colsBtoC, Shift::Columns, "SUM(A:B)"},
    };
    for (const auto& c : cases) {
        // Capturing c by reference is enough here, because After runs the function before the
        // iteration ends.
        const auto change = [&](Formula& f) {
            if (c.insert)
                f.InsertCells(edition, edition, c.area, c.shift);
            else
                f.DeleteCells(edition, edition, c.area, c.shift);
        };
        EXPECT_EQ(After(c.in, change), QString::fromUtf8(c.out)) << c.in;
    }
    // The space is the intersection operator. Whole columns take only the column offset and whole
    // rows only the row offset, so B:B becomes C:C and 2:2 becomes 5:5.
    EXPECT_EQ(After("SUM(B:B)+$C:$C 2:2", [](Formula& f) { f = f.Copied(3, 1); }),
              QStringLiteral("SUM(C:C)+$C:$C 5:5"));
}

// Whether a formula on Edition!E20 may give another result after whole rows are inserted or
// deleted on Edition: references that moved with their cells keep it.
TEST_F(AdjustMore, ReportsWhichResultsMayChange) {
    // The flag may err towards true but must not miss a change. A1:A100*2 on row 20 reads A20;
    // after two rows go in at row 10 it sits on row 22 and reads A22, the same cell, yet it is
    // still reported.
    const struct {
        const char* in;
        bool insert;
        int row;
        int count;
        int hostDRow; // how far the formula's own cell moved
        bool mayChange;
    } cases[] = {
        {"A5+A30", true, 40, 3, 0, false}, // nothing it reads moved
        {"A5+A30", true, 10, 3, 3, false}, // A30 moved along with its cell
        {"SUM(A1:A9)+SUM(A50:A60)", true, 10, 5, 5, false},
        {"SUM(A1:A30)", true, 10, 5, 5, true},   // grew
        {"SUM(A1:A30)", false, 10, 5, -5, true}, // shrank
        {"SUM(A40:A50)", false, 10, 5, -5, false},
        {"A12", false, 12, 1, -1, true},    // lost: #REF!
        {"SUM(A:A)", true, 50, 1, 0, true}, // a whole column sees its cells move
        {"SUM(3:4)", true, 50, 1, 0, false},
        {"ROW()", true, 10, 2, 2, true}, // its own position
        {"ROW(A5)", true, 1, 2, 2, true},
        {"A1:A100*2", true, 10, 2, 2, true}, // read through its own row, which moved
        {"A1:A5*2", true, 10, 2, 2, true},
        {"A30:A40*2", true, 10, 2, 2, false}, // moved together with the formula
        {"Arborescence!B1:B9*2", true, 10, 2, 2, true},
        {"Arborescence!B1+MO01", true, 1, 9, 9, false},
    };
    for (const auto& c : cases) {
        Formula f = Formula::Compile(QString::fromUtf8(c.in), CellKey{edition, 20, 5}, book);
        Formula::Effect e;
        // Effect works both ways: the caller fills in how far the formula's cell moved before the
        // call, and the call sets valueMayChange. Without hostDRow, a range read through the
        // formula's own row could not be told to have moved along with it.
        e.hostDRow = c.hostDRow;
        const Rect area{c.row, 1, c.row + c.count - 1, kMaxCol};
        if (c.insert)
            f.InsertCells(edition, edition, area, Shift::Rows, e);
        else
            f.DeleteCells(edition, edition, area, Shift::Rows, e);
        EXPECT_EQ(e.valueMayChange, c.mayChange) << c.in;
    }
}

// Whether a formula on Edition!E20 may give another result after the block A10:E12 of Edition
// moved 20 rows down: references that followed their cells keep it.
TEST_F(AdjustMore, ReportsWhichResultsAMoveMayChange) {
    const struct {
        const char* in;
        int hostDRow; // 20 when the formula came with the block
        bool mayChange;
    } cases[] = {
        {"A10+SUM(B10:B12)", 0, false},
        {"A5+A40+Arborescence!A10", 0, false},
        {"A31", 0, true},          // overwritten by the block: #REF!
        {"SUM(A1:A11)", 0, true},  // straddles the place the block left
        {"SUM(A25:A35)", 0, true}, // covers the place it took
        {"A15+1", 20, false},      // came with the block, reads what stayed
        {"ROW()", 20, true},
        {"ROW()", 0, false},
        {"A10:A12*2", 0, true}, // read through its own row, which did not move with it
    };
    for (const auto& c : cases) {
        Formula f = Formula::Compile(QString::fromUtf8(c.in), CellKey{edition, 20, 5}, book);
        Formula::Effect e;
        e.hostDRow = c.hostDRow;
        // The block goes from rows 10 to 12 to rows 30 to 32. E20 lies outside it, so hostDRow
        // alone says whether the formula came along.
        f.MoveCells(edition, edition, edition, Rect{10, 1, 12, 5}, edition, 20, 0, e);
        EXPECT_EQ(e.valueMayChange, c.mayChange) << c.in << " " << c.hostDRow;
    }
}

TEST_F(AdjustMore, UnknownSheetsAreRelinkedWhenTheyAppear) {
    Formula f = Formula::Compile(QStringLiteral("Futur!A1+SUM('Futur'!B:B)+Futur!MO01+Edition!A1"),
                                 CellKey{edition, 1, 1}, book);
    EXPECT_FALSE(f.RelinkSheets(book));
    // Only Edition!A1 counts while Futur is unknown. Once the sheet exists, its A1 and B:B make
    // three; MO01 is a name, not a cell reference. The sheet passed in is no filter, since two of
    // the three lie on FUTUR.
    EXPECT_TRUE(f.References(edition).size() == 1u);
    const int futur = book.AddSheet(QStringLiteral("FUTUR"));
    EXPECT_TRUE(f.RelinkSheets(book));
    EXPECT_EQ(f.References(edition).size(), 3u);
    // Once linked, the sheet is printed as the book spells it, without the needless quotes.
    EXPECT_EQ(f.ToText(CellKey{edition, 1, 1}, book),
              QStringLiteral("FUTUR!A1+SUM(FUTUR!B:B)+FUTUR!MO01+Edition!A1"));
    // A deleted sheet: references are lost, a qualified name keeps the sheet's last name.
    f.SheetDeleted(futur, QStringLiteral("FUTUR"));
    EXPECT_EQ(f.ToText(CellKey{edition, 1, 1}, book),
              QStringLiteral("FUTUR!#REF!+SUM(FUTUR!#REF!)+FUTUR!MO01+Edition!A1"));
}

TEST_F(AdjustMore, RenamesNamesWithoutTouchingTheRest) {
    const CellKey at{edition, 3, 3};
    Formula f = Formula::Compile(
        QStringLiteral("CostManufa_12*costmanufa_12+Edition!CostManufa_12&\"CostManufa_12\""), at, book);
    EXPECT_TRUE(f.RenameName(QStringLiteral("COSTMANUFA_12"), QStringLiteral("PxNetFourn._12")));
    EXPECT_EQ(f.ToText(at, book),
              QStringLiteral("PxNetFourn._12*PxNetFourn._12+Edition!PxNetFourn._12&\"CostManufa_12\""));
    // The earlier call replaced the name wherever it was used; what remains is inside a quoted
    // text, which does not count.
    EXPECT_FALSE(f.RenameName(QStringLiteral("CostManufa_12"), QStringLiteral("X")));

    // MO11 is accepted as a name because column MO would be number 353, beyond IV at 256, whereas
    // A1 would turn the name into a cell. SUM is a function, not a name.
    const struct {
        const char* in;
        const char* find;
        const char* by;
        const char* out; // "" when the replacement is left to the text route
    } cases[] = {
        {"CostFamily_A+CostFamily_B*2", "CostFamily_", "PxNetFamille_", "PxNetFamille_A+PxNetFamille_B*2"},
        {"costfamily_A+1", "CostFamily_", "PxNetFamille_", "PxNetFamille_A+1"},
        {"CostFamily_A&\"CostFamily_\"", "CostFamily_", "PxNetFamille_", ""}, // also in a text
        {"ENV_X+1", "ENV_X", "A1", ""},                                       // would be a cell
        {"SUM(A1:A3)", "SUM", "MAX", ""},
        {"MO01+MO02", "MO0", "MO1", "MO11+MO12"},
    };
    for (const auto& c : cases) {
        Formula g = Formula::Compile(QString::fromUtf8(c.in), at, book);
        const bool done = g.ReplaceInNames(QString::fromUtf8(c.find), QString::fromUtf8(c.by),
                                           Qt::CaseInsensitive, at, book);
        EXPECT_EQ(done, *c.out != 0) << c.in;
        // A refused replacement must leave the formula whole: with CostFamily_ also in a text,
        // even the name CostFamily_A keeps its old spelling.
        EXPECT_EQ(g.ToText(at, book), QString::fromUtf8(*c.out ? c.out : c.in)) << c.in;
    }
}

} // namespace
