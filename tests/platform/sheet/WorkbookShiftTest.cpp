#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

// Formulas moved by whole rows opened and closed: at once, in blocks, and left pending behind
// rows opened while nothing is recalculated.

using namespace sheet;
using sheettest::Structure;

namespace {

// Every cell of the region in use: kind, formula and shown text, for comparing two workbooks.
std::vector<QString> Snapshot(const Workbook& b, int rows = 45, int cols = 9) {
    std::vector<QString> out;
    for (int s = 1; s <= 2; ++s)
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (b.TypeSRC(s, r, c) != CellKind::Empty)
                    out.push_back(QStringLiteral("%1!R%2C%3 %4 [%5] %6")
                                      .arg(s)
                                      .arg(r)
                                      .arg(c)
                                      .arg(int(b.TypeSRC(s, r, c)))
                                      .arg(b.HasFormulaSRC(s, r, c) ? b.FormulaSRC(s, r, c) : QString())
                                      .arg(b.TextSRC(s, r, c)));
    return out;
}

// The same cells entered anew, formulas by their text: what a workbook that never shifted holds.
void Rebuild(const Workbook& from, Workbook& to, int rows = 45, int cols = 9) {
    to.SetNumSheets(2);
    for (int s = 1; s <= 2; ++s)
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (from.HasFormulaSRC(s, r, c))
                    to.SetFormulaSRC(s, r, c, from.FormulaSRC(s, r, c));
                else if (from.TypeSRC(s, r, c) != CellKind::Empty)
                    to.SetNumberSRC(s, r, c, from.NumberSRC(s, r, c));
            }
}

constexpr int kShiftCols = 14;

int LastRow(const Workbook& b) {
    return std::max({b.LastDataRow(1), b.LastDataRow(2), 1}) + 2;
}

// What the formulas show.
std::vector<std::string> Results(const Workbook& b, int rows) {
    std::vector<std::string> out;
    for (int s = 1; s <= 2; ++s)
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= kShiftCols; ++c)
                if (b.HasFormulaSRC(s, r, c))
                    out.push_back(QStringLiteral("%1!R%2C%3 %4").arg(s).arg(r).arg(c).arg(b.TextSRC(s, r, c)).toStdString());
    return out;
}

// A bill of `n` rows from row 3: quantities in A, prices in J and K, a formula on each row
// reading its own row, a running total reading the row above, a grand total, names over the top
// and the bottom rows and a rate, and a second sheet reading the first.
void Bill(Workbook& b, int n) {
    b.SetNumSheets(2);
    for (int r = 3; r < 3 + n; ++r) {
        b.SetNumberSRC(1, r, 1, r % 7 + 1);
        b.SetNumberSRC(1, r, 10, r * 1.5);
        b.SetNumberSRC(1, r, 11, r % 5);
        b.SetFormulaSRC(1, r, 12, QStringLiteral("J%1+K%1").arg(r));
        b.SetFormulaSRC(1, r, 4, r == 3 ? QStringLiteral("L3*A3") : QStringLiteral("D%1+L%2*A%2").arg(r - 1).arg(r));
    }
    const int end = 3 + n;
    b.DefinedNames().SetDefinedName("HAUT", QStringLiteral("Feuil1!$J$3:$J$6"));
    b.DefinedNames().SetDefinedName("BAS", QStringLiteral("Feuil1!$K$%1:$K$%2").arg(end - 4).arg(end - 1));
    b.DefinedNames().SetDefinedName("TAUX", QStringLiteral("Feuil1!$A$1*2"));
    b.SetNumberSRC(1, 1, 1, 3);
    b.SetFormulaSRC(1, end, 12, QStringLiteral("SUM(L3:L%1)").arg(end - 1));
    b.SetFormulaSRC(1, end + 1, 12, QStringLiteral("SUM(HAUT)+SUM(BAS)*TAUX"));
    b.SetFormulaSRC(1, 1, 5, QStringLiteral("SUM(J:J)-L%1").arg(end));
    b.SetFormulaSRC(1, 2, 5, QStringLiteral("SUM(3:4)"));
    b.SetFormulaSRC(2, 1, 1, QStringLiteral("Feuil1!L%1+Feuil1!D%2").arg(end).arg(end - 1));
    b.SetFormulaSRC(2, 2, 1, QStringLiteral("SUM(Feuil1!J5:K%1)").arg(end - 2));
    b.SetFormulaSRC(2, 3, 1, QStringLiteral("Feuil1!$J$4*2"));
}

// Each bill row from the top gets `lines` rows below it, its formulas copied into them and a
// sub-total under them reading them, as a report lays the detail of each task; `reach`, when
// given, is called under the 6th and the 14th bill row once their detail is laid (`at`: the row
// of the next bill row, the rows below it not yet reached by the walk).
void LayDetails(Workbook& b, int lines, const std::function<void(int at)>& reach = {}) {
    int task = 0;
    // A formula entered while the recalculation is held back has no result yet: the walk looks
    // for formulas, not for what they show.
    for (int r = 3; b.HasFormulaSRC(1, r, 12) && !b.FormulaSRC(1, r, 12).startsWith("SUM");) {
        const int first = r + 1;
        b.Ranges().InsertCells(1, Range::Rows(first, first + lines), Shift::Down);
        b.Ranges().CopyCells(1, Range{first, 10, first + lines - 1, 12}, b, 1, Range{r, 10, r, 12});
        for (int k = 0; k < lines; ++k)
            b.SetNumberSRC(1, first + k, 10, k + 0.5);
        b.SetFormulaSRC(1, first + lines, 11, QStringLiteral("SUM(L%1:L%2)*A%3").arg(first).arg(first + lines - 1).arg(r));
        r = first + lines + 1;
        if (reach && (++task == 6 || task == 14))
            reach(r);
    }
}

} // namespace

TEST_F(Structure, ShiftedFormulasReadAndRecalculateAsIfEnteredWhereTheyEnd) {
    struct Case {
        Range range;
        Shift shift;
        bool insert;
        const char* sum; // E20 afterwards, where it ends
        int sumRow;
    } cases[] = {
        {Range::Rows(3, 4), Shift::Down, true, "SUM(A7:A17)", 22},       // above every range
        {Range::Rows(12, 12), Shift::Down, true, "SUM(A5:A16)", 21},     // inside the ranges
        {Range::Rows(40, 41), Shift::Down, true, "SUM(A5:A15)", 20},     // below everything
        {Range::Rows(5, 6), Shift::Up, false, "SUM(A5:A13)", 18},        // the ranges' first rows
        {Range::Rows(14, 14), Shift::Up, false, "SUM(A5:A14)", 19},      // inside the ranges
        {Range::Rows(29, 30), Shift::Up, false, "SUM(A5:A15)", 20},      // below most, the last ones
        {Range{8, 1, 9, 1}, Shift::Down, true, "SUM(A5:A17)", 20},       // column A only
        {Range{1, 3, 2, 3}, Shift::Up, false, "SUM(A5:A15)", 20},        // column C only
        {Range::Cols(2, 2), Shift::Right, true, "SUM(A5:A15)", 20},      // a column: E goes to F
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        Workbook b;
        b.SetNumSheets(2);
        for (int r = 1; r <= 30; ++r) {
            b.SetNumberSRC(1, r, 1, r);
            b.SetNumberSRC(1, r, 3, r * 10);
        }
        b.SetNumberSRC(2, 3, 2, 7);
        const char* formulas[][3] = {
            {"1", "E2", "A1+A3"},          {"1", "E10", "$A$5*2+E2"},  {"1", "E20", "SUM(A5:A15)"},
            {"1", "E25", "SUM($A$1:A30)"}, {"1", "F28", "A$29+$C28"},  {"1", "E5", "Feuil2!B3+A6"},
            {"1", "G12", "SUM(A:A)"},      {"1", "H3", "SUM(3:4)"},    {"1", "E30", "E20+E25"},
            {"1", "A33", "C1+C2*2"},
            {"2", "B1", "Feuil1!A12+Feuil1!$C$20"}, {"2", "B2", "SUM(Feuil1!A10:C14)+B1"},
        };
        for (const auto& f : formulas) {
            const QString at = QString::fromLatin1(f[1]);
            b.SetFormulaSRC(QString::fromLatin1(f[0]).toInt(), at.mid(1).toInt(), at.at(0).unicode() - 'A' + 1,
                            QString::fromLatin1(f[2]));
        }
        if (c.insert)
            b.Ranges().InsertCells(1, c.range, c.shift);
        else
            b.Ranges().DeleteCells(1, c.range, c.shift);
        const int sumCol = c.shift == Shift::Right ? 6 : 5;
        EXPECT_EQ(b.FormulaSRC(1, c.sumRow, sumCol), c.sum);

        Workbook fresh;
        Rebuild(b, fresh);
        EXPECT_EQ(Snapshot(b), Snapshot(fresh));
        // What the shifted formulas are recorded as reading must be what they read: inputs
        // changed afterwards reach the same formulas in both.
        for (Workbook* w : {&b, &fresh}) {
            for (int r = 1; r <= 40; r += 3)
                w->SetNumberSRC(1, r, 1, 1000 + r);
            w->SetNumberSRC(1, 20, 3, 3);
            w->SetNumberSRC(1, 1, 3, 4);
            w->SetNumberSRC(2, 3, 2, 5);
        }
        EXPECT_EQ(Snapshot(b), Snapshot(fresh));
    }
}

// An insertion or deletion adjusts only the formulas it moves and those reading past it: the
// formulas must be found where the cells went after earlier moves, sorts, copies, fills and
// shifts, on either sheet, through names, and in a copy of the workbook sharing them.
TEST_F(Structure, SuccessiveShiftsAfterOtherChangesLeaveFormulasAsIfEnteredWhereTheyEnd) {
    Workbook b;
    b.SetNumSheets(2);
    for (int r = 1; r <= 30; ++r) {
        b.SetNumberSRC(1, r, 1, r);
        b.SetNumberSRC(1, r, 3, 100 - r);
        b.SetNumberSRC(2, r, 1, r * 3);
    }
    b.DefinedNames().SetDefinedName("BAS", "Feuil1!$A$25:$A$28");
    const char* formulas[][3] = {
        {"1", "E2", "SUM(A20:A30)"},  {"1", "E3", "A25+C26"},        {"1", "E4", "ROW(A28)"},
        {"1", "E6", "SUM(BAS)"},      {"1", "E7", "SUM(C:C)"},       {"1", "E8", "Feuil2!A20*2"},
        {"1", "F10", "ROW()"},        {"1", "G12", "A10:A14"},       {"1", "F14", "NA()"},
        {"1", "F16", "A16*2"},        {"1", "F18", "$A$18+A$19"},    {"1", "E22", "SUM(A1:A3)"},
        {"1", "H26", "SUM(A26:C27)"}, {"2", "B2", "Feuil1!A27+A15"}, {"2", "B20", "SUM(Feuil1!A5:A9)"},
        {"2", "C25", "NA()"},
    };
    for (const auto& f : formulas) {
        const QString at = QString::fromLatin1(f[1]);
        b.SetFormulaSRC(QString::fromLatin1(f[0]).toInt(), at.mid(1).toInt(), at.at(0).unicode() - 'A' + 1,
                        QString::fromLatin1(f[2]));
    }
    const std::unique_ptr<Workbook> before = b.Clone();
    const std::vector<QString> kept = Snapshot(*before);

    struct Step {
        const char* what;
        std::function<void(Workbook&)> run;
    } steps[] = {
        {"rows inserted above most",
         [](Workbook& w) { w.Ranges().InsertCells(1, Range::Rows(5, 6), Shift::Down); }},
        {"block moved down",
         [](Workbook& w) {
             w.Ranges().MoveCells(1, Range{20, 1, 22, 3}, 8, 0);
         }},
        {"rows sorted",
         [](Workbook& w) {
             w.Ranges().Sort(1, Range{8, 1, 14, 3}, true, {SortKey{3, true}});
         }},
        {"formula copied",
         [](Workbook& w) {
             w.Ranges().CopyCells(1, Range{33, 6, 34, 6}, w, 1, Range::Cell(18, 6), CopyKind::All);
         }},
        {"formula filled",
         [](Workbook& w) {
             w.Ranges().FillDown(1, Range{22, 6, 24, 6});
         }},
        {"part of the columns pushed down",
         [](Workbook& w) {
             w.Ranges().InsertCells(1, Range{18, 1, 19, 3}, Shift::Down);
         }},
        {"rows deleted inside ranges",
         [](Workbook& w) { w.Ranges().DeleteCells(1, Range::Rows(27, 28), Shift::Up); }},
        {"rows inserted on the other sheet",
         [](Workbook& w) { w.Ranges().InsertCells(2, Range::Rows(10, 12), Shift::Down); }},
        {"rows deleted on the other sheet",
         [](Workbook& w) { w.Ranges().DeleteCells(2, Range::Rows(1, 1), Shift::Up); }},
        {"a column inserted",
         [](Workbook& w) { w.Ranges().InsertCells(1, Range::Cols(2, 2), Shift::Right); }},
        {"rows inserted one by one",
         [](Workbook& w) {
             for (int r = 12; r <= 36; r += 6)
                 w.Ranges().InsertCells(1, Range::Rows(r, r), Shift::Down);
         }},
        {"rows deleted below everything",
         [](Workbook& w) { w.Ranges().DeleteCells(1, Range::Rows(44, 45), Shift::Up); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run(b);
        Workbook fresh;
        fresh.SetNumSheets(2);
        fresh.DefinedNames().SetDefinedName("BAS", b.DefinedNames().DefinedName("BAS"));
        Rebuild(b, fresh);
        ASSERT_EQ(Snapshot(b), Snapshot(fresh));
    }
    // The copy taken before shares the formulas it held: none of them moved with the original.
    EXPECT_EQ(Snapshot(*before), kept);

    // What the formulas are recorded as reading after all that is what they read.
    Workbook fresh;
    fresh.SetNumSheets(2);
    fresh.DefinedNames().SetDefinedName("BAS", b.DefinedNames().DefinedName("BAS"));
    Rebuild(b, fresh);
    for (Workbook* w : {&b, &fresh}) {
        for (int r = 1; r <= 45; r += 2)
            w->SetNumberSRC(1, r, 1, 1000 + r);
        for (int r = 1; r <= 45; r += 5) {
            w->SetNumberSRC(1, r, 4, r);
            w->SetNumberSRC(2, r, 1, -r);
        }
    }
    EXPECT_EQ(Snapshot(b), Snapshot(fresh));
}

namespace {

// The plain path: the same cells of the bill entered where they ended, in a workbook that never
// had a row inserted or deleted, show the same; then each input changed alone gives the same
// results in both (a formula not recorded as reading it would keep its result until something
// else it reads changes).
void ExpectAsEnteredAfresh(Workbook& b, int rows) {
    Workbook fresh;
    fresh.SetNumSheets(2);
    for (const QString& name : {QStringLiteral("HAUT"), QStringLiteral("BAS"), QStringLiteral("TAUX")})
        fresh.DefinedNames().SetDefinedName(name, b.DefinedNames().DefinedName(name));
    Rebuild(b, fresh, rows, kShiftCols);
    ASSERT_EQ(Snapshot(b, rows, kShiftCols), Snapshot(fresh, rows, kShiftCols));
    std::vector<std::function<void(Workbook&)>> inputs{[](Workbook& w) { w.SetNumberSRC(1, 1, 1, 5); },
                                                       [](Workbook& w) { w.SetNumberSRC(2, 2, 1, 11); }};
    for (int r = 2; r <= rows; r += 3) {
        inputs.push_back([r](Workbook& w) { w.SetNumberSRC(1, r, 1, r % 4 + 2); });
        inputs.push_back([r](Workbook& w) { w.SetNumberSRC(1, r + 1, 10, r * 0.25); });
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        inputs[i](b);
        inputs[i](fresh);
        ASSERT_EQ(Results(b, rows), Results(fresh, rows)) << "input " << i;
    }
    EXPECT_EQ(Snapshot(b, rows, kShiftCols), Snapshot(fresh, rows, kShiftCols));
}

} // namespace

// Whole rows inserted and deleted leave every formula, name and what each is recorded as reading
// as if the cells had been entered where they end: the same texts, the same results, and the
// same results again once the inputs change and only what reads them is recalculated.
TEST_F(Structure, FormulasAfterManyInsertedRowsReadAsIfEnteredWhereTheyEnd) {
    struct Case {
        const char* what;
        int bill;
        std::function<void(Workbook&)> run;
    } cases[] = {
        {"a detail under each of 100 rows", 100, [](Workbook& b) { LayDetails(b, 3); }},
        {"a detail under each row, recalculation held back", 60,
         [](Workbook& b) {
             const auto held = b.Calc().DeferRecalc();
             LayDetails(b, 5);
         }},
        {"a detail under each row, recalculation manual", 60,
         [](Workbook& b) {
             b.Calc().SetAutoRecalc(false);
             LayDetails(b, 2);
             b.Calc().SetAutoRecalc(true);
         }},
        {"sixty rows one by one at the same place, inside every range", 20,
         [](Workbook& b) {
             for (int i = 0; i < 60; ++i)
                 b.Ranges().InsertCells(1, Range::Rows(8, 8), Shift::Down);
         }},
        {"rows one by one at the top of the sheet", 20,
         [](Workbook& b) {
             for (int i = 0; i < 40; ++i)
                 b.Ranges().InsertCells(1, Range::Rows(1, 1), Shift::Down);
         }},
        {"rows at a range's first row, after its last, then deleted there", 20,
         [](Workbook& b) {
             for (int i = 0; i < 20; ++i) {
                 b.Ranges().InsertCells(1, Range::Rows(3, 4), Shift::Down);
                 b.Ranges().InsertCells(1, Range::Rows(27 + 2 * i, 27 + 2 * i), Shift::Down);
                 if (i % 3 == 2) {
                     b.Ranges().DeleteCells(1, Range::Rows(3, 3), Shift::Up);
                     b.Ranges().DeleteCells(1, Range::Rows(25, 26), Shift::Up);
                 }
             }
         }},
        {"rows deleted under the names and the totals, then inserted back", 30,
         [](Workbook& b) {
             b.Ranges().DeleteCells(1, Range::Rows(5, 9), Shift::Up);
             b.Ranges().DeleteCells(1, Range::Rows(27, 28), Shift::Up);
             for (int i = 0; i < 30; ++i)
                 b.Ranges().InsertCells(1, Range::Rows(6 + i % 4, 6 + i % 4), Shift::Down);
             b.Ranges().DeleteCells(1, Range::Rows(1, 2), Shift::Up);
         }},
        {"rows of the second sheet, read from the first", 20,
         [](Workbook& b) {
             b.SetFormulaSRC(1, 2, 6, QStringLiteral("Feuil2!A1+SUM(Feuil2!A2:A3)"));
             for (int i = 0; i < 25; ++i)
                 b.Ranges().InsertCells(2, Range::Rows(2, 2), Shift::Down);
             b.Ranges().DeleteCells(2, Range::Rows(3, 10), Shift::Up);
         }},
        {"whole rows mixed with part of the columns and a column", 20,
         [](Workbook& b) {
             for (int i = 0; i < 12; ++i) {
                 b.Ranges().InsertCells(1, Range::Rows(10, 11), Shift::Down);
                 b.Ranges().InsertCells(1, Range{12, 10, 12, 12}, Shift::Down);
             }
             b.Ranges().InsertCells(1, Range::Cols(2, 2), Shift::Right);
             b.Ranges().DeleteCells(1, Range::Rows(10, 14), Shift::Up);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workbook b;
        Bill(b, c.bill);
        c.run(b);
        ExpectAsEnteredAfresh(b, LastRow(b));
    }
}

namespace {

// The bill the block tests change: detail rows under each bill row, formulas that depend on where
// they are (ROW(), a range read through the formula's own row, a whole column), one on the other
// sheet reading a range of the first, a merge and row heights.
void BlockTestBill(Workbook& b, int bill, int lines) {
    Bill(b, bill);
    if (lines > 0)
        LayDetails(b, lines);
    b.SetFormulaSRC(1, 4, 13, QStringLiteral("ROW()*2+A4"));
    b.SetFormulaSRC(1, 9, 13, QStringLiteral("J5:J20"));
    b.SetFormulaSRC(1, 20, 13, QStringLiteral("ROW()"));
    b.SetFormulaSRC(1, 30, 13, QStringLiteral("SUM(A:A)+ROW(A12)"));
    b.SetFormulaSRC(2, 5, 2, QStringLiteral("Feuil1!J7:J40"));
    b.Layout().MergeCells(Range{11, 2, 13, 3});
    b.Layout().SetRowHeight(14, 14, 400);
    b.Layout().SetRowHeight(26, 26, 700);
}

// Runs `run` with the recalculation automatic (0), held back (1) or manual (2).
void RunInMode(Workbook& b, int mode, const std::function<void()>& run) {
    if (mode == 2)
        b.Calc().SetAutoRecalc(false);
    if (mode == 1) {
        const auto held = b.Calc().DeferRecalc();
        run();
    } else {
        run();
    }
    if (mode == 2)
        b.Calc().SetAutoRecalc(true);
}

// Both ways gave the same workbook, which reads as if entered afresh.
void ExpectSameBlocks(Workbook& b, Workbook& other) {
    const int rows = LastRow(b) + 2;
    EXPECT_EQ(Snapshot(b, rows, kShiftCols), Snapshot(other, rows, kShiftCols));
    EXPECT_EQ(b.Layout().Merges(), other.Layout().Merges());
    for (int r = 1; r <= rows; ++r)
        ASSERT_EQ(b.Layout().RowHeight(r), other.Layout().RowHeight(r)) << "row " << r;
    EXPECT_EQ(b.DefinedNames().DefinedName("BAS"), other.DefinedNames().DefinedName("BAS"));
    ExpectAsEnteredAfresh(b, rows);
}

// The block test bill changed by `run` at once (batch) and one block at a time, compared.
void ExpectBothWaysAlike(int bill, int lines, int mode, const std::function<void(Workbook&, bool batch)>& run) {
    std::unique_ptr<Workbook> made[2];
    for (int way = 0; way < 2; ++way) {
        made[way] = std::make_unique<Workbook>();
        Workbook& b = *made[way];
        BlockTestBill(b, bill, lines);
        RunInMode(b, mode, [&] { run(b, way == 0); });
    }
    ExpectSameBlocks(*made[0], *made[1]);
}

} // namespace

// Blocks of whole rows deleted at once leave what deleting them one after the other leaves: the
// same cells, formulas, names, merges, breaks and heights, the same results, and what each formula
// is recorded as reading is what it reads once the inputs change. Insertions between the
// deletions, a deferred and a manual recalculation, blocks touching and overlapping, blocks at the
// top, inside and around the ranges and under the names, and formulas that depend on where they
// are (ROW(), a range read through the formula's own row, a whole column) are all in the table.
TEST_F(Structure, RowsDeletedInBlocksLeaveWhatDeletingThemOneByOneLeaves) {
    using Blocks = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        int bill;
        int lines; // detail rows laid under each bill row first (0: none)
        std::vector<Blocks> deletions;
        std::vector<std::pair<int, int>> inserted; // rows (first, count) opened after each deletion
        int mode; // 0 automatic, 1 held back, 2 manual
    } cases[] = {
        {"one row under each of many bill rows", 60, 2, {{{5, 5}, {9, 9}, {13, 13}, {17, 17}, {40, 40}}}, {}, 0},
        {"blocks across the ranges' first and last rows", 30, 0, {{{3, 4}, {10, 12}, {25, 32}}}, {}, 0},
        {"the top rows and a block under the names", 30, 0, {{{1, 2}, {6, 8}, {29, 31}}}, {}, 0},
        {"blocks that touch or overlap", 30, 0, {{{8, 9}, {10, 10}, {9, 12}, {20, 21}}}, {}, 0},
        {"a range's rows all deleted", 40, 0, {{{3, 6}, {40, 45}}}, {}, 0},
        {"deletions and insertions in turn", 40, 3,
         {{{4, 4}, {20, 22}, {50, 51}}, {{7, 8}, {30, 30}}, {{2, 3}, {60, 70}, {90, 92}}},
         {{10, 2}, {5, 1}, {40, 3}}, 0},
        {"recalculation held back", 40, 2, {{{6, 7}, {15, 15}, {33, 36}}, {{3, 3}, {50, 52}}}, {{8, 4}}, 1},
        {"recalculation manual", 40, 2, {{{6, 7}, {15, 15}, {33, 36}}, {{3, 3}, {50, 52}}}, {{8, 4}}, 2},
        {"blocks below everything", 20, 0, {{{60, 61}, {70, 80}}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectBothWaysAlike(c.bill, c.lines, c.mode, [&](Workbook& b, bool batch) {
            for (size_t i = 0; i < c.deletions.size(); ++i) {
                if (batch) {
                    b.Ranges().DeleteRows(1, c.deletions[i]);
                } else {
                    // One by one from the bottom, where each block still is; overlapping
                    // blocks are deleted as their union.
                    Blocks apart;
                    Blocks sorted = c.deletions[i];
                    std::sort(sorted.begin(), sorted.end());
                    for (const auto& bl : sorted)
                        if (!apart.empty() && bl.first <= apart.back().second + 1)
                            apart.back().second = std::max(apart.back().second, bl.second);
                        else
                            apart.push_back(bl);
                    for (auto it = apart.rbegin(); it != apart.rend(); ++it)
                        b.Ranges().DeleteCells(1, Range::Rows(it->first, it->second), Shift::Up);
                }
                if (i < c.inserted.size())
                    b.Ranges().InsertCells(
                        1, Range::Rows(c.inserted[i].first, c.inserted[i].first + c.inserted[i].second - 1),
                        Shift::Down);
            }
        });
    }
}

// Blocks of whole rows opened at once leave what opening them one after the other, from the top
// down, leaves: the same cells, formulas, names, merges and heights (each new row with the look of
// the row above it), the same results, and what each formula is recorded as reading is what it
// reads once the inputs change. Blocks inside, at the first and past the last row of ranges and
// names, several before the same row, at the top, below everything, deletions between the
// insertions, and a deferred and a manual recalculation are in the table.
TEST_F(Structure, RowsInsertedInBlocksLeaveWhatInsertingThemOneByOneLeaves) {
    using Blocks = std::vector<std::pair<int, int>>; // (row before which, count)
    struct Case {
        const char* what;
        int bill;
        int lines;
        std::vector<Blocks> insertions;
        std::vector<std::pair<int, int>> deleted; // rows (first, last) deleted after each insertion
        int mode;
    } cases[] = {
        {"a page header under each of many bill rows", 60, 2,
         {{{5, 3}, {9, 3}, {13, 1}, {17, 4}, {40, 3}, {120, 2}}}, {}, 0},
        {"blocks at the ranges' first rows and past their last", 30, 0, {{{3, 2}, {20, 1}, {21, 3}, {31, 2}}}, {}, 0},
        {"the top row, inside the merge and under the names", 30, 0, {{{1, 2}, {12, 2}, {26, 1}, {29, 5}}}, {}, 0},
        {"several blocks before the same row", 30, 0, {{{8, 1}, {8, 2}, {10, 1}, {8, 1}}}, {}, 0},
        {"insertions and deletions in turn", 40, 3,
         {{{4, 1}, {20, 3}, {50, 2}}, {{7, 2}, {30, 1}}, {{2, 3}, {60, 7}, {90, 2}}}, {{10, 11}, {5, 5}, {40, 42}}, 0},
        {"recalculation held back", 40, 2, {{{6, 2}, {15, 1}, {33, 4}}, {{3, 1}, {50, 3}}}, {{8, 11}}, 1},
        {"recalculation manual", 40, 2, {{{6, 2}, {15, 1}, {33, 4}}, {{3, 1}, {50, 3}}}, {{8, 11}}, 2},
        {"blocks below everything", 20, 0, {{{60, 2}, {70, 11}}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectBothWaysAlike(c.bill, c.lines, c.mode, [&](Workbook& b, bool batch) {
            for (size_t i = 0; i < c.insertions.size(); ++i) {
                if (batch) {
                    b.Ranges().InsertRows(1, c.insertions[i]);
                } else {
                    // One by one from the top, each where the blocks above it pushed its row.
                    Blocks sorted = c.insertions[i];
                    std::stable_sort(sorted.begin(), sorted.end(),
                                     [](const auto& x, const auto& y) { return x.first < y.first; });
                    int opened = 0;
                    for (const auto& [at, count] : sorted) {
                        b.Ranges().InsertCells(1, Range::Rows(at + opened, at + opened + count - 1), Shift::Down);
                        opened += count;
                    }
                }
                if (i < c.deleted.size())
                    b.Ranges().DeleteCells(1, Range::Rows(c.deleted[i].first, c.deleted[i].second), Shift::Up);
            }
        });
    }
}

namespace {

// The formula texts of the region in use, without their results.
QString Texts(const Workbook& b, int rows) {
    QStringList out;
    for (int s = 1; s <= b.NumSheets(); ++s)
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= kShiftCols; ++c)
                if (b.HasFormulaSRC(s, r, c))
                    out << QStringLiteral("%1!R%2C%3 %4").arg(s).arg(r).arg(c).arg(b.FormulaSRC(s, r, c));
    return out.join('|');
}

} // namespace

// Whole rows opened under one bill row after another while nothing is recalculated at once leave
// the formulas below them to be brought up to date when something reaches them. Each row of the
// table reaches them another way in the middle of such a run (twice): what is read then, and the
// whole workbook at the end, are what the same run gives with the recalculation automatic, where
// every opening rewrites the formulas below it at once; and the workbook reads as if entered
// afresh, each formula recorded as reading what it reads. The bill has formulas that depend on
// where they are (ROW(), a range read through its own row, a whole column), ranges over the
// openings, names and a second sheet reading the first.
TEST_F(Structure, FormulasLeftBehindOpenedRowsReadAsShiftedAtOnceWhateverReachesThem) {
    using Log = QStringList;
    struct Case {
        const char* what;
        std::function<void(Workbook&, int at, Log&)> reach;
    } cases[] = {
        {"the texts of formulas further down, then of the last ones",
         [](Workbook& b, int at, Log& log) {
             for (int r = at + 6; r <= at + 9; ++r)
                 log << b.FormulaSRC(1, r, 12) << b.FormulaSRC(1, r, 4);
             const int last = b.LastDataRow(1);
             log << b.FormulaSRC(1, last, 12) << b.FormulaSRC(1, last - 1, 12);
         }},
        {"the results of formulas further down that only moved",
         [](Workbook& b, int at, Log& log) {
             for (int r = at + 4; r <= at + 8; ++r)
                 log << b.TextSRC(1, r, 12);
         }},
        {"a formula written further down, reading above and below it",
         [](Workbook& b, int at, Log& log) {
             b.SetFormulaSRC(1, at + 7, 13, QStringLiteral("L%1+D%2+J%3").arg(at + 9).arg(at - 2).arg(at + 7));
             log << b.FormulaSRC(1, at + 7, 13) << b.FormulaSRC(1, at + 9, 12);
         }},
        {"numbers written further down, read by the formulas there",
         [](Workbook& b, int at, Log&) {
             b.SetNumberSRC(1, at + 5, 10, 99);
             b.SetNumberSRC(1, at + 12, 1, 4);
         }},
        {"formulas further down copied up, and a row copied down over them",
         [](Workbook& b, int at, Log& log) {
             b.Ranges().CopyCells(1, Range{at - 3, 6, at - 1, 8}, b, 1, Range{at + 6, 10, at + 8, 12});
             b.Ranges().CopyCells(1, Range{at + 10, 10, at + 10, 12}, b, 1, Range{at, 10, at, 12});
             log << Texts(b, at + 12);
         }},
        {"rows further down sorted",
         [](Workbook& b, int at, Log& log) {
             b.Ranges().Sort(1, Range{at + 3, 1, at + 9, 12}, true, {SortKey{10, false}});
             log << Texts(b, at + 12);
         }},
        {"rows deleted further down, above the walk and across it",
         [](Workbook& b, int at, Log&) {
             b.Ranges().DeleteCells(1, Range::Rows(at + 8, at + 9), Shift::Up);
             b.Ranges().DeleteCells(1, Range::Rows(at - 2, at - 2), Shift::Up);
             b.Ranges().DeleteRows(1, {{at - 4, at - 4}, {at + 1, at + 2}});
         }},
        {"rows opened inside the detail just laid, and blocks opened further down at once",
         [](Workbook& b, int at, Log&) {
             b.Ranges().InsertCells(1, Range::Rows(at - 2, at - 1), Shift::Down);
             b.Ranges().InsertRows(1, {{at + 4, 2}, {at + 9, 1}, {b.LastDataRow(1) - 1, 3}});
         }},
        {"rows opened and deleted on the second sheet, read from the first",
         [](Workbook& b, int at, Log& log) {
             b.SetFormulaSRC(1, at + 6, 14, QStringLiteral("Feuil2!A1+SUM(Feuil2!A2:A4)+Feuil2!A3"));
             b.Ranges().InsertCells(2, Range::Rows(2, 3), Shift::Down);
             b.Ranges().DeleteCells(2, Range::Rows(1, 1), Shift::Up);
             log << b.FormulaSRC(1, at + 6, 14) << b.FormulaSRC(2, 1, 1);
         }},
        {"part of the columns and a column opened",
         [](Workbook& b, int at, Log&) {
             b.Ranges().InsertCells(1, Range{at + 2, 10, at + 3, 11}, Shift::Down);
             b.Ranges().InsertCells(1, Range::Cols(14, 14), Shift::Right);
         }},
        {"a block further down moved up", [](Workbook& b, int at, Log&) { b.Ranges().MoveCells(1, Range{at + 5, 10, at + 7, 11}, -(at + 3), 2); }},
        {"rows further down cleared", [](Workbook& b, int at, Log&) { b.Ranges().ClearCells(1, Range{at + 4, 1, at + 6, 12}, ClearKind::Contents); }},
        {"a replacement in formulas further down",
         [](Workbook& b, int at, Log& log) {
             log << QString::number(b.Ranges().ReplaceInRange(1, Range{at + 4, 12, at + 9, 12}, "K", "A"));
         }},
        {"names redefined, one over rows further down",
         [](Workbook& b, int at, Log& log) {
             b.DefinedNames().SetDefinedName("HAUT", QStringLiteral("Feuil1!$J$%1:$J$%2").arg(at + 3).arg(at + 8));
             b.DefinedNames().SetDefinedName("TAUX", QStringLiteral("Feuil1!$A$2*3"));
             b.SetFormulaSRC(1, 2, 7, QStringLiteral("SUM(HAUT)"));
             log << b.DefinedNames().DefinedName("HAUT") << b.DefinedNames().DefinedName("BAS");
         }},
        {"a full recalculation, then the results of everything",
         [](Workbook& b, int, Log& log) {
             b.Calc().Recalc();
             for (const std::string& r : Results(b, LastRow(b)))
                 log << QString::fromStdString(r);
         }},
        {"a copy of the workbook, changed and read",
         [](Workbook& b, int at, Log& log) {
             const std::unique_ptr<Workbook> copy = b.Clone();
             copy->Ranges().InsertCells(1, Range::Rows(at, at), Shift::Down);
             log << Texts(*copy, LastRow(*copy));
             copy->Calc().Recalc();
             for (const std::string& r : Results(*copy, LastRow(*copy)))
                 log << QString::fromStdString(r);
         }},
        {"the workbook saved and read back",
         [](Workbook& b, int, Log& log) {
             Workbook read;
             read.FromBytes(b.ToBytes());
             log << Texts(read, LastRow(read));
             read.Calc().Recalc();
             for (const std::string& r : Results(read, LastRow(read)))
                 log << QString::fromStdString(r);
         }},
        {"an undo point, rows opened and deleted, then undone",
         [](Workbook& b, int at, Log& log) {
             b.SetUndoPoint();
             b.Ranges().InsertCells(1, Range::Rows(at + 1, at + 3), Shift::Down);
             b.Ranges().DeleteCells(1, Range::Rows(at + 8, at + 8), Shift::Up);
             b.Undo();
             log << Texts(b, LastRow(b));
         }},
        {"the sheet copied into another workbook",
         [](Workbook& b, int, Log& log) {
             Workbook other;
             other.SetNumSheets(2);
             other.Ranges().CopySheetFrom(b, 1, 1);
             log << Texts(other, LastRow(other));
         }},
    };
    for (const Case& c : cases) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (mode == 1 ? ", held back" : ", manual"));
            Log logs[2];
            std::unique_ptr<Workbook> made[2];
            for (int way = 0; way < 2; ++way) {
                made[way] = std::make_unique<Workbook>();
                Workbook& b = *made[way];
                BlockTestBill(b, 40, 0);
                RunInMode(b, way == 0 ? 0 : mode,
                          [&] { LayDetails(b, 3, [&](int at) { c.reach(b, at, logs[way]); }); });
            }
            ASSERT_EQ(logs[1].join('\n').toStdString(), logs[0].join('\n').toStdString());
            ExpectSameBlocks(*made[1], *made[0]);
        }
    }
}

// Formulas left behind rows opened while nothing is recalculated, whose result depends on where
// they are or on what the openings put inside their ranges, are recalculated when the
// recalculation comes, as if shifted at once: nothing else is waiting then, so a result left out
// would stay as it was.
TEST_F(Structure, FormulasLeftBehindOpenedRowsWhoseResultMovedAreRecalculatedWhenTheTimeComes) {
    const auto lay = [](Workbook& b) {
        for (int r = 1; r <= 60; ++r) {
            b.SetNumberRC(r, 1, r);
            b.SetFormulaRC(r, 2, QStringLiteral("A%1*2").arg(r));
        }
        for (int r = 30; r <= 60; r += 6) {
            b.SetFormulaRC(r, 3, QStringLiteral("ROW()+A%1").arg(r));
            b.SetFormulaRC(r, 4, QStringLiteral("COUNTBLANK(A%1:A%2)").arg(r - 8).arg(r));
            b.SetFormulaRC(r + 1, 3, QStringLiteral("A%1:A%2").arg(r - 9).arg(r + 3));
        }
    };
    const auto open = [](Workbook& b) {
        // Above every formula that reads across them, so that only the formulas left behind
        // have a result to compute again.
        for (int i = 0; i < 6; ++i) {
            b.Ranges().InsertCells(1, Range::Rows(10, 11), Shift::Down);
            b.Ranges().InsertCells(1, Range::Rows(26, 26), Shift::Down);
            // Rows deleted above them move them all, which changes none of their results.
            if (i == 2 || i == 5)
                b.Ranges().DeleteCells(1, Range::Rows(1, 1), Shift::Up);
        }
    };
    // Also in copies of a workbook whose formulas were left pending: the copy's own openings are
    // its own to recalculate.
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode % 2 == 1 ? "held back" : "manual");
        SCOPED_TRACE(mode > 2 ? "in a copy" : "in the workbook");
        Workbook atOnce, laid;
        lay(atOnce);
        lay(laid);
        open(atOnce);
        open(atOnce);
        std::unique_ptr<Workbook> later;
        if (mode > 2) {
            RunInMode(laid, 2 - mode % 2, [&] {
                open(laid);
                later = laid.Clone();
            });
        } else {
            RunInMode(laid, 2 - mode % 2, [&] { open(laid); });
            later = laid.Clone();
        }
        RunInMode(*later, 2 - mode % 2, [&] { open(*later); });
        const int rows = later->LastDataRow(1);
        ASSERT_EQ(rows, atOnce.LastDataRow(1));
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= 4; ++c)
                ASSERT_EQ(later->TextRC(r, c).toStdString(), atOnce.TextRC(r, c).toStdString()) << r << "," << c;
    }
}

namespace {

// A report's sheet: figures in A, a formula on each row reading its own row from row 10, and the
// formulas a case adds; rows 1 to 9 hold no formula.
void ReportSheet(Workbook& b, const std::vector<std::pair<int, QString>>& more) {
    b.SetNumSheets(2);
    for (int r = 1; r <= 40; ++r)
        b.SetNumberSRC(1, r, 1, r % 9 + 1);
    for (int r = 10; r <= 40; ++r)
        b.SetFormulaSRC(1, r, 2, QStringLiteral("A%1*2").arg(r));
    for (const auto& [row, text] : more)
        b.SetFormulaSRC(1, row, 3, text);
}

// Formula texts and results of the first sheet, and the results of the second.
QStringList Shown(const Workbook& b) {
    QStringList out;
    const int rows = std::max(b.LastDataRow(1), 1) + 2;
    for (int s = 1; s <= 2; ++s)
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= 4; ++c)
                if (b.TypeSRC(s, r, c) != CellKind::Empty)
                    out << QStringLiteral("%1!R%2C%3 %4 %5")
                               .arg(s)
                               .arg(r)
                               .arg(c)
                               .arg(b.HasFormulaSRC(s, r, c) ? b.FormulaSRC(s, r, c) : QString())
                               .arg(b.TextSRC(s, r, c));
    return out;
}

} // namespace

// Rows opened while the recalculation is held back leave the formulas below them as they were
// past the end of the hold, unless one of them may now give another result: one that reads where
// it is (ROW(), OFFSET), through a name, through a range the rows opened inside, or rows pushed
// off the sheet's end. Then every formula is brought up to date when the hold ends, and those are
// recalculated; otherwise each is brought up to date when read. Either way the workbook reads,
// recalculates, is copied, saved and undone as if the rows had been opened with the
// recalculation automatic.
TEST_F(Structure, RowsOpenedWhileHeldBackLeaveOnlyFormulasThatOnlyMovePending) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> formulas;
        std::function<void(Workbook&)> change;
        bool leftPending; // once the hold ended, before anything is read
        std::function<void(Workbook&, QStringList&)> after;
    } cases[] = {
        {"rows opened above every formula", {{41, "SUM(B10:B40)"}},
         [](Workbook& b) { b.Ranges().InsertCells(1, Range::Rows(1, 3), Shift::Down); }, true, {}},
        {"rows opened inside a SUM's range, then filled",
         {{41, "SUM(B10:B40)"}, {42, "COUNTBLANK(A10:A40)"}},
         [](Workbook& b) {
             b.Ranges().InsertRows(1, {{15, 2}, {30, 1}});
             b.Ranges().CopyCells(1, Range{15, 1, 15, 1}, b, 1, Range{5, 1, 5, 1});
             b.SetNumberSRC(1, 32, 2, 1000);
         },
         false, {}},
        {"rows opened below a SUM over rows above them", {{5, "SUM(A1:A4)"}, {41, "SUM(B10:B40)*2"}},
         [](Workbook& b) { b.Ranges().InsertCells(1, Range::Rows(8, 9), Shift::Down); }, true, {}},
        {"a range's end held at the last row", {{41, "SUM(A30:A65536)"}, {42, "COUNT(A:A)"}},
         [](Workbook& b) { b.Ranges().InsertCells(1, Range::Rows(2, 4), Shift::Down); }, false, {}},
        {"a name over the sheet", {{41, "SUM(HAUT)*TAUX"}},
         [](Workbook& b) {
             b.Ranges().InsertCells(1, Range::Rows(1, 2), Shift::Down);
             b.Ranges().InsertCells(1, Range::Rows(16, 16), Shift::Down);
         },
         false, {}},
        {"ROW() and OFFSET", {{20, "ROW()+A20"}, {30, "OFFSET(A1,ROW()-1,0)+A$2"}},
         [](Workbook& b) { b.Ranges().InsertCells(1, Range::Rows(1, 1), Shift::Down); }, false, {}},
        {"two openings pending, then a read and a third", {{41, "SUM(B10:B40)"}},
         [](Workbook& b) {
             b.Ranges().InsertCells(1, Range::Rows(1, 2), Shift::Down);
             b.Ranges().InsertRows(1, {{3, 1}, {8, 2}});
         },
         true,
         [](Workbook& b, QStringList& log) {
             log << b.TextSRC(1, 30, 2) << b.FormulaSRC(1, 30, 2);
             b.Ranges().InsertCells(1, Range::Rows(25, 25), Shift::Down);
             log << b.TextSRC(1, 47, 3);
         }},
        {"saved, read back and copied with an opening pending", {{41, "SUM(B10:B40)"}},
         [](Workbook& b) { b.Ranges().InsertCells(1, Range::Rows(1, 2), Shift::Down); }, true,
         [](Workbook& b, QStringList& log) {
             Workbook read;
             read.FromBytes(b.ToBytes());
             log << Shown(read);
             const std::unique_ptr<Workbook> copy = b.Clone();
             copy->SetNumberSRC(1, 20, 1, 50);
             log << Shown(*copy);
             Workbook other;
             other.SetNumSheets(2);
             other.Ranges().CopySheetFrom(b, 1, 1);
             log << Shown(other);
         }},
        {"an opening undone", {{41, "SUM(B10:B40)"}},
         [](Workbook& b) {
             b.SetUndoPoint();
             b.Ranges().InsertCells(1, Range::Rows(1, 2), Shift::Down);
         },
         true, [](Workbook& b, QStringList& log) {
             b.Undo();
             log << Shown(b);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList logs[2];
        for (int way = 0; way < 2; ++way) {
            Workbook b;
            b.DefinedNames().SetDefinedName("HAUT", QStringLiteral("Feuil1!$A$12:$A$20"));
            b.DefinedNames().SetDefinedName("TAUX", QStringLiteral("Feuil1!$A$3*2"));
            ReportSheet(b, c.formulas);
            b.SetFormulaSRC(2, 1, 1, QStringLiteral("SUM(Feuil1!B10:B20)"));
            if (way == 0) {
                c.change(b);
            } else {
                {
                    const auto held = b.Calc().DeferRecalc();
                    c.change(b);
                }
                EXPECT_EQ(b.SheetAt(1).HasPendingShifts(), c.leftPending);
            }
            logs[way] << Shown(b);
            if (c.after)
                c.after(b, logs[way]);
            // What each formula is recorded as reading holds where it is now.
            for (int r : {3, 12, 14, 18, 25, 33})
                b.SetNumberSRC(1, r, 1, r * 3);
            logs[way] << Shown(b);
        }
        ASSERT_EQ(logs[1].join('\n').toStdString(), logs[0].join('\n').toStdString());
    }
}

// Rows opened inside summed ranges while the recalculation is held back, then written: once it
// runs, every result reads what the rows hold, whichever of the sums' ranges, readers of the
// sums and other readers of the rows they are.
TEST_F(Structure, ResultsReadTheRowsOpenedInsideSummedRangesWhileHeldBack) {
    struct Case {
        const char* what;
        std::function<void(Workbook&)> run;
        // The row of the sums once the rows moved; column A's sum, twice it, the count of column
        // A's filled cells, and the sum of the other sheet over column A.
        int row;
        QString sum, twice, count, other;
    } cases[] = {
        {"texts in the rows opened",
         [](Workbook& b) {
             b.SetTextSRC(1, 5, 1, QStringLiteral("Suite"));
             b.SetTextSRC(1, 6, 1, QStringLiteral("  "));
         },
         14, "55", "110", "12", "55"},
        {"rows opened left blank", [](Workbook&) {}, 14, "55", "110", "10", "55"},
        {"a number in a row opened", [](Workbook& b) { b.SetNumberSRC(1, 6, 1, 100); }, 14, "155", "310", "11", "155"},
        {"an error in a row opened", [](Workbook& b) { b.SetFormulaSRC(1, 5, 1, QStringLiteral("1/0")); },
         14, "#DIV/0!", "#DIV/0!", "11", "#DIV/0!"},
        {"a number in a row opened, then a text over it",
         [](Workbook& b) {
             b.SetNumberSRC(1, 5, 1, 100);
             b.SetTextSRC(1, 5, 1, QStringLiteral("Suite"));
         },
         14, "55", "110", "11", "55"},
        {"a number in a row opened, then cleared",
         [](Workbook& b) {
             b.SetNumberSRC(1, 5, 1, 100);
             b.Ranges().ClearCells(1, Range::Rows(5, 6), ClearKind::All);
         },
         14, "55", "110", "10", "55"},
        {"a number in a row opened, then the first row deleted",
         [](Workbook& b) {
             b.SetNumberSRC(1, 5, 1, 100);
             b.Ranges().DeleteRows(1, {{1, 1}});
         },
         13, "154", "308", "10", "154"},
        {"a number in a row opened, then more rows opened above it",
         [](Workbook& b) {
             b.SetNumberSRC(1, 5, 1, 100);
             b.Ranges().InsertRows(1, {{2, 1}, {4, 3}});
             b.SetTextSRC(1, 2, 1, QStringLiteral("Suite"));
         },
         18, "155", "310", "12", "155"},
        {"texts in the rows opened, a number changed above them",
         [](Workbook& b) {
             b.SetTextSRC(1, 5, 1, QStringLiteral("Suite"));
             b.SetNumberSRC(1, 1, 1, 50);
         },
         14, "104", "208", "11", "104"},
        {"a header of a text and a number copied into the rows opened",
         [](Workbook& b) {
             b.Ranges().ClearCells(1, Range::Rows(5, 5), ClearKind::All);
             b.Ranges().CopyCells(1, Range::Rows(5, 6), b, 2, Range::Rows(1, 2));
         },
         14, "62", "124", "12", "62"},
        {"rows opened remembered, then a number in a row opened unremembered",
         [](Workbook& b) {
             {
                 const auto remembered = b.Calc().RememberRowsOpened();
                 b.Ranges().InsertRows(1, {{2, 1}});
             }
             b.SetTextSRC(1, 2, 1, QStringLiteral("Suite"));
             b.Ranges().InsertRows(1, {{4, 1}});
             b.SetNumberSRC(1, 4, 1, 100);
         },
         16, "155", "310", "12", "155"},
    };
    for (const Case& c : cases) {
        for (const bool remembering : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(remembering ? "the rows opened remembered" : "held");
            Workbook b;
            b.SetNumSheets(2);
            for (int r = 1; r <= 10; ++r)
                b.SetNumberSRC(1, r, 1, r);
            b.SetFormulaSRC(1, 12, 1, QStringLiteral("SUM(A1:A10)"));
            b.SetFormulaSRC(1, 12, 2, QStringLiteral("A12*2"));
            b.SetFormulaSRC(1, 12, 3, QStringLiteral("COUNTA(A1:A10)"));
            b.SetFormulaSRC(2, 5, 1, QStringLiteral("SUM(Feuil1!A1:A10)"));
            b.SetTextSRC(2, 1, 1, QStringLiteral("Désignation"));
            b.SetNumberSRC(2, 2, 1, 7);
            {
                const auto held = b.Calc().DeferRecalc();
                if (remembering) {
                    const auto remembered = b.Calc().RememberRowsOpened();
                    b.Ranges().InsertRows(1, {{5, 2}});
                } else {
                    b.Ranges().InsertRows(1, {{5, 2}});
                }
                c.run(b);
            }
            ASSERT_EQ(b.FormulaSRC(1, c.row, 2), QStringLiteral("A%1*2").arg(c.row));
            EXPECT_EQ(b.TextSRC(1, c.row, 1), c.sum);
            EXPECT_EQ(b.TextSRC(1, c.row, 2), c.twice);
            EXPECT_EQ(b.TextSRC(1, c.row, 3), c.count);
            EXPECT_EQ(b.TextSRC(2, 5, 1), c.other);
        }
    }
}
