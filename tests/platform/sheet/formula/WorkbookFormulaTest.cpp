#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Reference.h"

using namespace sheet;

namespace {

// Values of every formula cell of the workbook, sheet by sheet.
std::vector<QString> FormulaResults(const Workbook& book) {
    std::vector<QString> out;
    for (int s = 1; s <= book.NumSheets(); ++s)
        for (int r = 1; r <= book.LastDataRow(s); ++r)
            for (int c = 1; c <= book.LastDataColumn(s); ++c)
                if (book.HasFormulaSRC(s, r, c))
                    out.push_back(QStringLiteral("%1!R%2C%3=%4 %5")
                                      .arg(s)
                                      .arg(r)
                                      .arg(c)
                                      .arg(book.FormulaSRC(s, r, c))
                                      .arg(book.ValueSRC(s, r, c).kind == CellKind::Number
                                               ? QString::number(book.ValueSRC(s, r, c).number)
                                               : book.TextSRC(s, r, c)));
    return out;
}

class WorkbookFormulas : public ::testing::Test {
protected:
    WorkbookFormulas() {
        book.SetNumSheets(2);
        book.SetSheetName(1, QStringLiteral("Edition"));
        book.SetSheetName(2, QStringLiteral("Arborescence"));
    }
    Workbook book;
};

// Structure changes recalculate only what they may affect: after each, the results must be the
// ones a full recalculation gives.
TEST_F(WorkbookFormulas, StructureChangesLeaveTheResultsOfAFullRecalculation) {
    for (int r = 1; r <= 40; ++r) {
        book.SetNumberSRC(1, r, 1, r * 1.5);
        book.SetNumberSRC(2, r, 1, 100 - r);
        book.SetFormulaSRC(1, r, 2, QStringLiteral("ROUND(A%1*1.196,2)").arg(r));
        book.SetFormulaSRC(1, r, 3,
                           r == 1 ? QStringLiteral("B1") : QStringLiteral("C%1+B%2").arg(r - 1).arg(r));
        book.SetFormulaSRC(1, r, 4, QStringLiteral("SUM(A$1:A%1)-ROW()").arg(r));
        book.SetFormulaSRC(1, r, 5, QStringLiteral("$A$10:$A$30*2+Arborescence!A%1").arg(r));
        book.SetFormulaSRC(2, r, 2, QStringLiteral("Edition!C%1+SUM(Edition!B:B)+Zone").arg(r));
    }
    book.SetFormulaSRC(1, 45, 1, QStringLiteral("SUM(A1:A40)+MATCH(30,A:A,0)+INDEX(A1:A40,5)+COUNT(3:7)"));
    book.DefinedNames().SetDefinedName(QStringLiteral("Zone"), QStringLiteral("SUM(Edition!$A$5:$A$15)"));
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"insert rows 5-6",
         [&] {
             book.Ranges().InsertCells(1, Range{5, 1, 6, kMaxCols}, Shift::Down);
         }},
        {"delete rows 20-22",
         [&] {
             book.Ranges().DeleteCells(1, Range{20, 1, 22, kMaxCols}, Shift::Up);
         }},
        {"insert cells A12:A13",
         [&] {
             book.Ranges().InsertCells(1, Range{12, 1, 13, 1}, Shift::Down);
         }},
        {"delete cells B3:C3",
         [&] {
             book.Ranges().DeleteCells(1, Range{3, 2, 3, 3}, Shift::Up);
         }},
        {"insert a column",
         [&] {
             book.Ranges().InsertCells(1, Range{1, 2, kMaxRows, 2}, Shift::Right);
         }},
        {"delete a column",
         [&] {
             book.Ranges().DeleteCells(1, Range{1, 1, kMaxRows, 1}, Shift::Left);
         }},
        {"delete rows on the other sheet",
         [&] {
             book.Ranges().DeleteCells(2, Range{1, 1, 3, kMaxCols}, Shift::Up);
         }},
        {"insert rows at the top",
         [&] {
             book.Ranges().InsertCells(1, Range{1, 1, 4, kMaxCols}, Shift::Down);
         }},
        {"shift cells right",
         [&] {
             book.Ranges().InsertCells(1, Range{8, 1, 9, 2}, Shift::Right);
         }},
        {"move a block onto formulas",
         [&] {
             book.Ranges().MoveCells(1, Range{10, 1, 14, 3}, 28, 1);
         }},
        {"cut and paste whole rows", [&] { book.Ranges().MoveRange(2, 1, 4, kMaxCols, 50, 0); }},
        {"copy a block",
         [&] {
             book.Ranges().CopyCells(1, Range{60, 1, 65, 5}, book, 1, Range{3, 1, 8, 5});
         }},
        {"fill down over formulas",
         [&] {
             book.Ranges().FillDown(1, Range{20, 2, 35, 4});
         }},
        {"fill right",
         [&] {
             book.Ranges().FillRight(1, Range{1, 5, 10, 7});
         }},
        {"sort rows",
         [&] {
             book.Ranges().Sort(1, Range{1, 1, 40, 5}, true, {SortKey{1, false}});
         }},
        {"clear formulas", [&] { book.Ranges().ClearRange(5, 2, 9, 3, ClearKind::All); }},
        {"clear values read by formulas",
         [&] { book.Ranges().ClearRange(1, 1, 12, 1, ClearKind::Contents); }},
        {"delete most of the rows",
         [&] {
             book.Ranges().DeleteCells(1, Range{4, 1, 38, kMaxCols}, Shift::Up);
         }},
        {"delete the other sheet", [&] { book.DeleteSheets(2); }},
    };
    for (const auto& step : steps) {
        step.change();
        const std::vector<QString> incremental = FormulaResults(book);
        book.Calc().Recalc();
        EXPECT_EQ(incremental, FormulaResults(book)) << step.what;
    }
}

// A full recalculation evaluates every formula after what it reads, whichever way its chain runs
// through the sheet, and keeps its order from one run to the next while the cells it reads move
// in memory under it (values typed into new cells of the same rows) and the order is rebuilt once
// a formula changes.
TEST_F(WorkbookFormulas, FullRecalculationsFollowChainsInEveryDirection) {
    constexpr int kRows = 300;
    const struct {
        const char* what;
        // The formula of column B, and of column C where the chain runs through both.
        std::function<QString(int)> b, c;
        // Where the chain ends: the sum of column A.
        int lastRow, lastCol;
    } shapes[] = {
        {"down", [](int r) { return r == 1 ? QStringLiteral("A1") : QStringLiteral("B%1+A%2").arg(r - 1).arg(r); },
         nullptr, kRows, 2},
        {"up",
         [](int r) { return r == kRows ? QStringLiteral("A%1").arg(r) : QStringLiteral("B%1+A%2").arg(r + 1).arg(r); },
         nullptr, 1, 2},
        // B reads the row below in C, C reads its own row in B: up the sheet, across and back.
        {"zigzag",
         [](int r) { return r == kRows ? QStringLiteral("A%1").arg(r) : QStringLiteral("C%1+A%2").arg(r + 1).arg(r); },
         [](int r) { return QStringLiteral("B%1").arg(r); }, 1, 3},
    };
    for (const auto& shape : shapes) {
        Workbook wb;
        wb.Calc().SetAutoRecalc(false);
        double sum = 0;
        for (int r = 1; r <= kRows; ++r) {
            wb.SetNumberSRC(1, r, 1, r);
            sum += r;
            wb.SetFormulaSRC(1, r, 2, shape.b(r));
            if (shape.c)
                wb.SetFormulaSRC(1, r, 3, shape.c(r));
        }
        wb.Calc().Recalc();
        EXPECT_EQ(wb.NumberSRC(1, shape.lastRow, shape.lastCol), sum) << shape.what;
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 5; c <= 12; ++c)
                wb.SetTextSRC(1, r, c, QStringLiteral("note %1").arg(r));
            wb.SetNumberSRC(1, r, 1, 2 * r);
        }
        wb.Calc().Recalc();
        EXPECT_EQ(wb.NumberSRC(1, shape.lastRow, shape.lastCol), 2 * sum) << shape.what;
        // The chain cut in its middle: only the inputs past the cut still reach its end.
        wb.SetFormulaSRC(1, kRows / 2, 2, QStringLiteral("0"));
        wb.Calc().Recalc();
        double past = 0;
        for (int r = 1; r <= kRows; ++r) {
            if (shape.lastRow == 1 ? r < kRows / 2 : r > kRows / 2)
                past += 2 * r;
        }
        EXPECT_EQ(wb.NumberSRC(1, shape.lastRow, shape.lastCol), past) << shape.what;
    }
}

// Random sequences of row and column insertions and deletions, on the formula sheet, on the sheet
// it reads and through defined names: after each, the workbook holds what a fresh copy of it
// (every formula registered and recalculated anew) holds, and answers changed inputs alike. The
// formulas of the first sheet read only columns left of their own and the second sheet only the
// first, so no shift below closes a circle.
TEST_F(WorkbookFormulas, RandomInsertsAndDeletesMatchAFreshCopy) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Workbook wb;
        wb.SetNumSheets(2);
        wb.SetSheetName(1, QStringLiteral("Edition"));
        wb.SetSheetName(2, QStringLiteral("Arborescence"));
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        wb.DefinedNames().SetDefinedName(QStringLiteral("Zone"), QStringLiteral("Edition!$A$3:$A$9"));
        wb.DefinedNames().SetDefinedName(QStringLiteral("Taux"), QStringLiteral("Edition!$A$2*3"));
        wb.DefinedNames().SetDefinedName(QStringLiteral("Double"), QStringLiteral("Taux*2"));
        for (int r = 1; r <= 16; ++r) {
            wb.SetNumberSRC(1, r, 1, r * 1.5 - 7);
            for (int c = 2; c <= 4; ++c) {
                const QString l = formula::ColumnLetters(pick(1, c - 1));
                const int r1 = pick(1, 16);
                const QString texts[] = {
                    QStringLiteral("%1%2*2+1").arg(l).arg(r1),
                    QStringLiteral("SUM(%1%2:%1%3)").arg(l).arg(r1).arg(r1 + pick(0, 6)),
                    QStringLiteral("SUM(%1:%1)-ROW()").arg(l),
                    QStringLiteral("IF(%1%2>10,Taux,Double)+SUM(Zone)").arg(l).arg(r1),
                    QStringLiteral("Zone*2+COLUMN()"),
                };
                wb.SetFormulaSRC(1, r, c, texts[pick(0, 4)]);
            }
        }
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 3; ++c) {
                const int r1 = pick(1, 16);
                const QString texts[] = {
                    QStringLiteral("Edition!D%1+Edition!B%2").arg(r1).arg(pick(1, 16)),
                    QStringLiteral("SUM(Edition!A%1:C%2)").arg(r1).arg(r1 + pick(0, 5)),
                    QStringLiteral("SUM(Edition!%1:%2)+Double").arg(r1).arg(r1 + 1),
                };
                wb.SetFormulaSRC(2, r, c, texts[pick(0, 2)]);
            }
        for (int i = 0; i < 20; ++i) {
            const bool insert = pick(0, 1) == 1;
            const int n = pick(1, 3);
            int sheet = 1;
            Range range;
            Shift shift = insert ? Shift::Down : Shift::Up;
            switch (pick(0, 3)) {
            case 0: { // cells of some columns
                const int at = pick(1, 18);
                const int c1 = pick(1, 5);
                range = Range{at, c1, at + n - 1, pick(c1, 5)};
                break;
            }
            case 1: { // whole rows
                const int at = pick(1, 18);
                range = Range{at, 1, at + n - 1, kMaxCols};
                break;
            }
            case 2: { // whole columns
                const int at = pick(1, 5);
                range = Range{1, at, kMaxRows, at};
                shift = insert ? Shift::Right : Shift::Left;
                break;
            }
            default: { // the other sheet, rows or columns
                sheet = 2;
                const int at = pick(1, 8);
                if (pick(0, 1)) {
                    range = Range{at, 1, at + n - 1, pick(0, 1) ? kMaxCols : 2};
                } else {
                    range = Range{1, at, pick(0, 1) ? kMaxRows : 4, at};
                    shift = insert ? Shift::Right : Shift::Left;
                }
                break;
            }
            }
            if (insert)
                wb.Ranges().InsertCells(sheet, range, shift);
            else
                wb.Ranges().DeleteCells(sheet, range, shift);
            const QString where = QStringLiteral("seed %1 step %2: %3 sheet %4 R%5C%6:R%7C%8")
                                      .arg(seed)
                                      .arg(i)
                                      .arg(insert ? "insert" : "delete")
                                      .arg(sheet)
                                      .arg(range.row1)
                                      .arg(range.col1)
                                      .arg(range.row2)
                                      .arg(range.col2);
            const std::unique_ptr<Workbook> fresh = wb.Clone();
            ASSERT_EQ(FormulaResults(wb), FormulaResults(*fresh)) << where.toStdString();
            for (int probe = 0; probe < 2; ++probe) {
                const int r = pick(1, 18);
                const double v = pick(-20, 40);
                wb.SetNumberSRC(1, r, 1, v);
                fresh->SetNumberSRC(1, r, 1, v);
                ASSERT_EQ(FormulaResults(wb), FormulaResults(*fresh))
                    << where.toStdString() << " probe R" << r;
            }
        }
    }
}

// A sort moves formulas as copies: what they read follows them, references from outside the
// sorted rows and defined names keep pointing at the same cells.
TEST_F(WorkbookFormulas, SortLeavesOutsideReferencesAndNamesInPlace) {
    const double values[] = {3, 1, 2};
    for (int r = 1; r <= 3; ++r) {
        book.SetNumberSRC(1, r, 1, values[r - 1]);
        book.SetFormulaSRC(1, r, 2, QStringLiteral("A%1*10").arg(r));
    }
    book.SetFormulaSRC(1, 1, 4, QStringLiteral("A1"));
    book.DefinedNames().SetDefinedName(QStringLiteral("Premier"), QStringLiteral("Edition!$A$1"));
    book.SetFormulaSRC(1, 1, 5, QStringLiteral("Premier+B1"));
    book.SetFormulaSRC(2, 1, 1, QStringLiteral("SUM(Edition!B1:B2)"));
    book.Ranges().Sort(1, Range{1, 1, 3, 2}, true, {SortKey{1, true}});
    EXPECT_EQ(book.FormulaSRC(1, 1, 2), QStringLiteral("A1*10"));
    EXPECT_EQ(book.NumberSRC(1, 1, 2), 10);
    EXPECT_EQ(book.NumberSRC(1, 3, 2), 30);
    EXPECT_EQ(book.FormulaSRC(1, 1, 4), QStringLiteral("A1"));
    EXPECT_EQ(book.NumberSRC(1, 1, 4), 1);
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("Premier")), QStringLiteral("Edition!$A$1"));
    EXPECT_EQ(book.NumberSRC(1, 1, 5), 11);
    EXPECT_EQ(book.NumberSRC(2, 1, 1), 30);
}

// A move carries references into the block, from any sheet and through names; a cell it
// overwrites is lost to what read it.
TEST_F(WorkbookFormulas, MoveCarriesReferencesAcrossSheetsAndNames) {
    book.SetNumberSRC(1, 1, 1, 5);
    book.SetNumberSRC(1, 5, 2, 7);
    book.SetFormulaSRC(2, 1, 1, QStringLiteral("Edition!A1*2"));
    book.DefinedNames().SetDefinedName(QStringLiteral("Source"), QStringLiteral("Edition!$A$1"));
    book.SetFormulaSRC(1, 1, 3, QStringLiteral("Source+1"));
    book.SetFormulaSRC(1, 1, 4, QStringLiteral("B5+SUM(B4:B6)"));
    book.Ranges().MoveCells(1, Range{1, 1, 1, 1}, 4, 1);
    EXPECT_EQ(book.FormulaSRC(2, 1, 1), QStringLiteral("Edition!B5*2"));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("Source")), QStringLiteral("Edition!$B$5"));
    EXPECT_EQ(book.FormulaSRC(1, 1, 4), QStringLiteral("#REF!+SUM(B4:B6)"));
    EXPECT_EQ(book.TextSRC(1, 1, 4), QStringLiteral("#REF!"));
    EXPECT_EQ(book.NumberSRC(2, 1, 1), 10);
    book.SetNumberSRC(1, 5, 2, 6);
    EXPECT_EQ(book.NumberSRC(2, 1, 1), 12);
    EXPECT_EQ(book.NumberSRC(1, 1, 3), 7);
    book.SetFormulaSRC(1, 2, 4, QStringLiteral("SUM(B4:B6)"));
    EXPECT_EQ(book.NumberSRC(1, 2, 4), 6);
}

// A deleted sheet takes with it what cells and names read on it.
TEST_F(WorkbookFormulas, DeletedSheetLeavesReferenceErrors) {
    book.SetNumberSRC(2, 2, 2, 4);
    book.DefinedNames().SetDefinedName(QStringLiteral("Taux"), QStringLiteral("Arborescence!$B$2"));
    book.SetFormulaSRC(1, 1, 1, QStringLiteral("Taux*2"));
    book.SetFormulaSRC(1, 2, 1, QStringLiteral("Arborescence!B2+1"));
    book.SetFormulaSRC(1, 3, 1, QStringLiteral("ISERROR(A2)"));
    EXPECT_EQ(book.NumberSRC(1, 1, 1), 8);
    book.DeleteSheets(2);
    EXPECT_EQ(book.TextSRC(1, 1, 1), QStringLiteral("#REF!"));
    EXPECT_EQ(book.FormulaSRC(1, 2, 1), QStringLiteral("#REF!+1"));
    EXPECT_EQ(book.TextSRC(1, 2, 1), QStringLiteral("#REF!"));
    EXPECT_EQ(book.ValueSRC(1, 3, 1).kind, CellKind::Logical);
    EXPECT_EQ(book.NumberSRC(1, 3, 1), 1);
}

// Formulas are stored in their canonical English form: re-entering "IF(" as "IF(" (the pass run
// after every load) changes nothing, the pass stripping source-workbook prefixes finds nothing,
// and what the engine does not know survives the workbook's own file.
TEST_F(WorkbookFormulas, StoredFormulasSurviveReentryStrippingAndTheFile) {
    book.SetNumberSRC(1, 1, 1, 4);
    book.SetNumberSRC(2, 1, 1, 6);
    const struct {
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"SI(A1>0,SOMME((A1,A1:A2)),0)", "IF(A1>0,SUM((A1,A1:A2)),0)", "8"},
        {"IF(A1<>\"\",1,0)", "IF(A1<>\"\",1,0)", "1"},
        {"MYSTERY(A1,\"x\")+1", "MYSTERY(A1,\"x\")+1", "#NAME?"},
        {"SUM(Arborescence!A:A)+SUM($1:$1)", "SUM(Arborescence!A:A)+SUM($1:$1)", "10"},
        {"ARRONDI(A1/3,2)&\" €\"", "ROUND(A1/3,2)&\" €\"", "1.33 €"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        book.SetFormulaSRC(1, 3 + i, 2, QString::fromUtf8(cases[i].typed));
    auto check = [&](const Workbook& b, const char* when) {
        for (int i = 0; i < int(std::size(cases)); ++i) {
            EXPECT_EQ(b.FormulaSRC(1, 3 + i, 2), QString::fromUtf8(cases[i].stored)) << when << " " << i;
            EXPECT_EQ(b.TextSRC(1, 3 + i, 2), QString::fromUtf8(cases[i].shown)) << when << " " << i;
        }
    };
    check(book, "typed");
    book.Ranges().ReplaceInRange(1, Range::All(), QStringLiteral("IF("), QStringLiteral("IF("));
    check(book, "re-entered");
    EXPECT_EQ(book.Ranges().ReplaceInRange(1, Range::All(), QStringLiteral("[F1Book1(0)]"), QString()), 0);
    Workbook copy;
    copy.FromBytes(book.ToBytes());
    copy.Calc().Recalc();
    check(copy, "read back");
}

// A sheet copied over another replaces all of it: what read the cells it had, past the copied
// rows too, sees the new contents.
TEST_F(WorkbookFormulas, SheetCopiedOverAnotherIsReadAnew) {
    book.SetNumberSRC(2, 100, 1, 5);
    book.SetNumberSRC(2, 1, 1, 1);
    book.SetFormulaSRC(1, 1, 1, QStringLiteral("Arborescence!A100"));
    book.SetFormulaSRC(1, 2, 1, QStringLiteral("SUM(Arborescence!A:A)"));
    book.SetFormulaSRC(2, 50, 2, QStringLiteral("A1*2"));
    book.SetFormulaSRC(1, 3, 1, QStringLiteral("Arborescence!B50"));
    EXPECT_EQ(book.NumberSRC(1, 2, 1), 6);
    Workbook src;
    src.SetNumberSRC(1, 1, 1, 7);
    src.SetFormulaSRC(1, 2, 1, QStringLiteral("A1+1"));
    book.Ranges().CopySheetFrom(src, 1, 2);
    EXPECT_EQ(book.NumberSRC(1, 1, 1), 0);
    EXPECT_EQ(book.NumberSRC(1, 2, 1), 15);
    EXPECT_EQ(book.NumberSRC(1, 3, 1), 0);
    book.SetNumberSRC(2, 1, 1, 10);
    EXPECT_EQ(book.NumberSRC(1, 2, 1), 21);
}

TEST_F(WorkbookFormulas, ManualRecalculationWaitsThroughStructureChanges) {
    book.SetNumberSRC(1, 1, 1, 2);
    book.SetFormulaSRC(1, 2, 1, QStringLiteral("A1*10"));
    book.Calc().SetAutoRecalc(false);
    book.SetNumberSRC(1, 1, 1, 3);
    book.Ranges().InsertCells(1, Range{1, 1, 1, kMaxCols}, Shift::Down);
    EXPECT_EQ(book.NumberSRC(1, 3, 1), 20);
    book.Calc().SetAutoRecalc(true);
    EXPECT_EQ(book.NumberSRC(1, 3, 1), 30);
}

// Formulas cleared leave their readers recalculated, by a cell or through an area, at once or
// when a manual recalculation comes; a circular reference through a cleared formula is gone; a
// cleared cell given a figure later is read as such.
TEST_F(WorkbookFormulas, ClearedFormulasLeaveTheirReadersAsAFullRecalculationDoes) {
    for (const bool automatic : {true, false}) {
        Workbook b;
        b.Calc().SetAutoRecalc(automatic);
        for (int r = 1; r <= 5; ++r) {
            b.SetNumberSRC(1, r, 1, r);
            b.SetFormulaSRC(1, r, 2, QStringLiteral("=A%1*2").arg(r));
        }
        b.SetFormulaSRC(1, 3, 2, QStringLiteral("=A3*2+D1*0"));
        b.SetFormulaSRC(1, 1, 3, QStringLiteral("=SUM(B1:B5)"));
        b.SetFormulaSRC(1, 1, 4, QStringLiteral("=B3+1"));
        b.SetFormulaSRC(1, 6, 2, QStringLiteral("=B4*10"));
        // B3 and D1 read each other: left alone.
        b.Calc().Recalc();
        b.Ranges().ClearCells(1, Range{2, 2, 4, 2}, ClearKind::Contents);
        if (!automatic) {
            EXPECT_EQ(b.NumberSRC(1, 6, 2), 80) << "manual";
            b.Calc().RecalcPending();
        }
        EXPECT_EQ(b.NumberSRC(1, 1, 3), 2 + 10) << automatic;
        EXPECT_EQ(b.NumberSRC(1, 1, 4), 1) << automatic;
        EXPECT_EQ(b.NumberSRC(1, 6, 2), 0) << automatic;
        b.SetNumberSRC(1, 3, 2, 7);
        b.SetNumberSRC(1, 2, 1, 100);
        b.Calc().RecalcPending();
        const std::vector<QString> held = FormulaResults(b);
        EXPECT_EQ(b.NumberSRC(1, 1, 4), 8) << automatic;
        EXPECT_EQ(b.NumberSRC(1, 1, 3), 2 + 7 + 10) << automatic;
        b.Calc().Recalc();
        EXPECT_EQ(FormulaResults(b), held) << automatic;
    }
}

TEST_F(WorkbookFormulas, ChangesWaitingInManualModeFollowAMove) {
    book.SetNumberSRC(1, 1, 1, 2);
    book.SetFormulaSRC(1, 1, 2, QStringLiteral("A1*10"));
    book.SetFormulaSRC(1, 5, 3, QStringLiteral("B1+1"));
    book.Calc().SetAutoRecalc(false);
    book.SetNumberSRC(1, 1, 1, 3);
    book.Ranges().MoveCells(1, Range{1, 1, 1, 2}, 2, 0);
    EXPECT_EQ(book.FormulaSRC(1, 5, 3), QStringLiteral("B3+1"));
    EXPECT_EQ(book.NumberSRC(1, 5, 3), 21);
    book.Calc().SetAutoRecalc(true);
    EXPECT_EQ(book.NumberSRC(1, 3, 2), 30);
    EXPECT_EQ(book.NumberSRC(1, 5, 3), 31);
}

TEST_F(WorkbookFormulas, ReferencesToAMissingSheetFollowItWhenItAppears) {
    book.SetFormulaSRC(1, 1, 1, QStringLiteral("Monnaies!B4*2"));
    book.SetFormulaSRC(1, 2, 1, QStringLiteral("SUM(Quantités!A:A)"));
    EXPECT_EQ(book.TextSRC(1, 1, 1), QStringLiteral("#REF!"));
    book.InsertSheets(3);
    book.SetNumberSRC(3, 4, 2, 6.55957);
    book.SetSheetName(3, QStringLiteral("Monnaies"));
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, 1, 1), 13.11914);
    book.SetNumberSRC(3, 4, 2, 1);
    EXPECT_DOUBLE_EQ(book.NumberSRC(1, 1, 1), 2);
    // Renamed away, the formula keeps following the sheet, under its new name.
    book.SetSheetName(3, QStringLiteral("Devises"));
    EXPECT_EQ(book.FormulaSRC(1, 1, 1), QStringLiteral("Devises!B4*2"));
    EXPECT_EQ(book.FormulaSRC(1, 2, 1), QStringLiteral("SUM(Quantités!A:A)"));
}

TEST_F(WorkbookFormulas, RenamingANameRenamesItsUses) {
    book.DefinedNames().SetDefinedName(QStringLiteral("CostManufa_1"), QStringLiteral("Edition!$A$1"));
    book.DefinedNames().SetDefinedName(QStringLiteral("Double"), QStringLiteral("CostManufa_1*2"));
    book.SetNumberSRC(1, 1, 1, 4);
    book.SetFormulaSRC(1, 2, 1, QStringLiteral("CostManufa_1+Double&\"CostManufa_1\""));
    book.DefinedNames().RenameDefinedName(QStringLiteral("costmanufa_1"), QStringLiteral("PxNetFourn._1"));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("CostManufa_1")));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("Double")), QStringLiteral("PxNetFourn._1*2"));
    EXPECT_EQ(book.FormulaSRC(1, 2, 1), QStringLiteral("PxNetFourn._1+Double&\"CostManufa_1\""));
    book.SetNumberSRC(1, 1, 1, 5);
    EXPECT_EQ(book.TextSRC(1, 2, 1), QStringLiteral("15CostManufa_1"));
    const auto errorOf = [&](const char* from, const char* to) {
        try {
            book.DefinedNames().RenameDefinedName(QString::fromUtf8(from), QString::fromUtf8(to));
        } catch (const basic::Error& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(errorOf("Absent", "Autre"), err::NoSuchName);
    EXPECT_EQ(errorOf("Double", "A1"), err::InvalidName);
    EXPECT_EQ(errorOf("Double", "pxnetfourn._1"), err::InvalidName);
    EXPECT_EQ(errorOf("Double", "DOUBLE"), 0);
}

TEST_F(WorkbookFormulas, ReplacingANamePrefixInFormulasRenamesTheNames) {
    book.DefinedNames().SetDefinedName(QStringLiteral("PxNetFamille_A"), QStringLiteral("3"));
    book.SetFormulaSRC(1, 1, 1, QStringLiteral("CostFamily_A*2"));
    book.SetFormulaSRC(1, 2, 1, QStringLiteral("IF(A1>0,\"CostFamily_A\",CostFamily_A)"));
    EXPECT_EQ(book.TextSRC(1, 1, 1), QStringLiteral("#NAME?"));
    EXPECT_EQ(book.Ranges().ReplaceInRange(1, Range::All(), QStringLiteral("CostFamily_"),
                                           QStringLiteral("PxNetFamille_")),
              2);
    EXPECT_EQ(book.FormulaSRC(1, 1, 1), QStringLiteral("PxNetFamille_A*2"));
    EXPECT_EQ(book.NumberSRC(1, 1, 1), 6);
    // The text route still renames what the name route leaves alone.
    EXPECT_EQ(book.FormulaSRC(1, 2, 1), QStringLiteral("IF(A1>0,\"PxNetFamille_A\",PxNetFamille_A)"));
}

// The sheets the writes of many cells at once are checked on: values to read, a name, another
// sheet, a formula to write over, and readers of the cells written, one through an area.
void LayCellsToWriteOver(Workbook& b, bool automatic) {
    b.SetNumSheets(2);
    b.SetSheetName(2, QStringLiteral("Arborescence"));
    for (int r = 1; r <= 12; ++r) {
        b.SetNumberSRC(1, r, 1, r * 1.5);
        b.SetNumberSRC(2, r, 1, 100 - r);
    }
    b.DefinedNames().SetDefinedName(QStringLiteral("Zone"), QStringLiteral("$A$2*3"));
    b.SetFormulaSRC(1, 3, 2, QStringLiteral("A2+1"));
    b.SetFormulaSRC(1, 1, 7, QStringLiteral("B3*10"));
    b.SetFormulaSRC(1, 2, 7, QStringLiteral("COUNT(B2:F12)"));
    b.Calc().SetAutoRecalc(automatic);
}

// Two workbooks written two ways still alike after rows inserted above the cells written and
// values they read changed, and after a full recalculation.
void ExpectTheSameThroughChanges(Workbook& one, Workbook& many) {
    for (Workbook* b : {&one, &many}) {
        b->Ranges().InsertCells(1, Range{2, 1, 3, kMaxCols}, Shift::Down);
        b->SetNumberSRC(1, 1, 1, 40);
        b->SetNumberSRC(1, 10, 1, -2);
    }
    EXPECT_EQ(FormulaResults(one), FormulaResults(many)) << "after the changes";
    for (Workbook* b : {&one, &many})
        b->Calc().Recalc();
    EXPECT_EQ(FormulaResults(one), FormulaResults(many)) << "recalculated";
}

} // namespace

// One formula written into many cells at once leaves the workbook as writing it into each cell
// in turn does: the same formulas and results, with or without automatic recalculation, over a
// cell that held a formula and a cell named twice, and through the changes that follow (rows
// inserted above, a value read changed). Written as the same cells wherever it stands, formulas
// that read nothing, read cells, read a name, depend on their place or on the time are shared by
// the cells. Copied from the first cell, relative references shift with each cell (off the sheet
// for some), absolute ones stay, and mixed ones do both, as copying the first cell into each does.
TEST_F(WorkbookFormulas, OneFormulaWrittenIntoManyCellsActsAsWrittenIntoEachInTurn) {
    using Cells = std::vector<std::pair<int, int>>;
    const struct {
        const char* how;
        std::vector<QString> texts;
        std::function<void(Workbook&, const Cells&, const QString&)> each;
        std::function<void(Workbook&, const Cells&, const QString&)> many;
    } writes[] = {
        {"the same cells",
         // The time's formula keeps one value: the two workbooks are evaluated a moment apart.
         {QStringLiteral("NA()"), QStringLiteral("=1+2"), QStringLiteral("A1*2"),
          QStringLiteral("SUM(A1:A5)+Zone"), QStringLiteral("ROW()"), QStringLiteral("NOW()*0")},
         [](Workbook& b, const Cells& cells, const QString& text) {
             for (const auto& [r, c] : cells)
                 b.SetFormulaSRC(1, r, c, text);
         },
         [](Workbook& b, const Cells& cells, const QString& text) { b.Ranges().SetFormulaInCells(1, cells, text); }},
        {"copied from the first cell",
         {QStringLiteral("A8*2"), QStringLiteral("=$A$2+B8"), QStringLiteral("$A9+A$3"), QStringLiteral("A1-1"),
          QStringLiteral("SUM(A$1:A8)+ROW()+COLUMN()"), QStringLiteral("Zone+Arborescence!A8")},
         [](Workbook& b, const Cells& cells, const QString& text) {
             const auto [r0, c0] = cells.front();
             b.SetFormulaSRC(1, r0, c0, text);
             for (const auto& [r, c] : cells)
                 if (r != r0 || c != c0)
                     b.Ranges().CopyCells(1, Range::Cell(r, c), b, 1, Range::Cell(r0, c0), CopyKind::Formulas);
         },
         [](Workbook& b, const Cells& cells, const QString& text) {
             b.Ranges().SetFormulaCopiedToCells(1, cells, text);
         }},
    };
    const Cells cells = {{8, 3}, {3, 2}, {3, 4}, {5, 2}, {3, 2}, {12, 6}, {9, 3}, {10, 3}};
    for (const auto& write : writes)
        for (const bool automatic : {true, false})
            for (const QString& text : write.texts) {
                SCOPED_TRACE((QString::fromLatin1(write.how) + u' ' + text + (automatic ? " automatic" : " manual"))
                                 .toStdString());
                Workbook one, many;
                for (Workbook* b : {&one, &many})
                    LayCellsToWriteOver(*b, automatic);
                write.each(one, cells, text);
                write.many(many, cells, text);
                EXPECT_EQ(FormulaResults(one), FormulaResults(many));
                for (Workbook* b : {&one, &many}) {
                    b->Calc().Recalc();
                    // A full recalculation evaluates what reads nothing before its readers.
                    if (text == QStringLiteral("=1+2")) {
                        EXPECT_EQ(b->NumberSRC(1, 1, 7), 30);
                    }
                }
                ExpectTheSameThroughChanges(one, many);
            }
}

// Several formulas copied in one call leave the workbook as each copied in its own call, one
// after the other: the columns of a block each reading its own row, cells of one formula among
// those of another, a cell named by two (the later one's copy stands), a formula reading cells
// another of the call writes, a cell that held a formula, names and another sheet.
TEST_F(WorkbookFormulas, SeveralFormulasCopiedInOneCallActAsCopiedOneAfterTheOther) {
    const std::vector<WorkbookRanges::CopiedFormula> formulas = {
        {QStringLiteral("A4*2"), {{4, 3}, {5, 3}, {7, 3}, {4, 4}, {5, 4}, {3, 2}}},
        {QStringLiteral("=C4+$A$2"), {{4, 5}, {6, 5}, {7, 5}, {5, 3}}},
        {QStringLiteral("SUM(C$4:C4)+ROW()+COLUMN()"), {{8, 2}, {4, 6}, {12, 6}, {1, 6}}},
        {QStringLiteral("Zone+Arborescence!A3"), {{9, 3}, {3, 2}, {10, 4}}},
    };
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic" : "manual");
        Workbook one, many;
        for (Workbook* b : {&one, &many})
            LayCellsToWriteOver(*b, automatic);
        for (const WorkbookRanges::CopiedFormula& f : formulas)
            one.Ranges().SetFormulaCopiedToCells(1, f.cells, f.text);
        many.Ranges().SetFormulasCopiedToCells(1, formulas);
        EXPECT_EQ(FormulaResults(one), FormulaResults(many));
        EXPECT_EQ(many.FormulaSRC(1, 5, 3), QStringLiteral("A5+$A$2"));
        // The later formula's copy, its reference pushed off the sheet.
        EXPECT_EQ(many.FormulaSRC(1, 3, 2), QStringLiteral("Zone+Arborescence!#REF!"));
        for (Workbook* b : {&one, &many})
            b->Calc().Recalc();
        ExpectTheSameThroughChanges(one, many);
    }
}

// A text that is not a formula fails as writing it into the first cell does, and writes nothing.
TEST_F(WorkbookFormulas, ATextThatIsNoFormulaIsWrittenIntoNoneOfTheCells) {
    book.SetFormulaSRC(1, 3, 2, QStringLiteral("1+1"));
    book.SetFormulaSRC(1, 4, 2, QStringLiteral("2+2"));
    EXPECT_THROW(book.Ranges().SetFormulaInCells(1, {{3, 2}, {4, 2}}, QStringLiteral("1+")), basic::Error);
    EXPECT_FALSE(book.HasFormulaSRC(1, 3, 2));
    EXPECT_EQ(book.FormulaSRC(1, 4, 2), "2+2");
    // Of several formulas in one call, none is written when one fails.
    book.SetFormulaSRC(1, 5, 2, QStringLiteral("3+3"));
    EXPECT_THROW(book.Ranges().SetFormulasCopiedToCells(
                     1, {{QStringLiteral("A1"), {{4, 2}, {6, 2}}}, {QStringLiteral("1+"), {{5, 2}, {7, 2}}}}),
                 basic::Error);
    EXPECT_EQ(book.FormulaSRC(1, 4, 2), "2+2");
    EXPECT_FALSE(book.HasFormulaSRC(1, 6, 2));
    EXPECT_FALSE(book.HasFormulaSRC(1, 5, 2));
    EXPECT_FALSE(book.HasFormulaSRC(1, 7, 2));
}
