#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "MemoryBook.h"
#include "platform/sheet/formula/IndexRows.h"

using namespace formulatest;

namespace {

std::vector<CellKey> Sorted(std::vector<CellKey> v) {
    std::sort(v.begin(), v.end(), [](const CellKey& a, const CellKey& b) {
        return std::tie(a.sheet, a.row, a.col) < std::tie(b.sheet, b.row, b.col);
    });
    return v;
}

std::vector<std::pair<CellKey, QString>> Results(const MemoryBook& book) {
    std::vector<std::pair<CellKey, QString>> out;
    book.ForEachFormula([&](const CellKey& k, const Formula&, const Offset&) {
        const Value v = book.CellValue(k);
        out.emplace_back(k, QStringLiteral("%1:%2").arg(int(v.GetKind())).arg(v.DisplayText()));
    });
    return out;
}

constexpr int kRows = 20;

// Two sheets whose formulas cannot read themselves round in a circle, whatever rows are shifted
// and whatever whole columns are inserted or deleted: on the first sheet a formula reads only
// columns left of its own, the second sheet reads only the first.
class IndexShift : public ::testing::Test {
protected:
    IndexShift() { Reset(); }

    void Reset() {
        b = std::make_unique<MemoryBook>();
        s1 = b->AddSheet(QStringLiteral("Edition"));
        s2 = b->AddSheet(QStringLiteral("Arborescence"));
    }

    void Fill(std::mt19937& rng) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto col = [](int c) { return ColumnLetters(c); };
        b->Define(QStringLiteral("Zone"), QStringLiteral("Edition!$A$3:$A$9"));
        b->Define(QStringLiteral("Taux"), QStringLiteral("Edition!$A$2*3"));
        b->Define(QStringLiteral("Double"), QStringLiteral("Taux*2"));
        b->Define(QStringLiteral("Total"), QStringLiteral("SUM(Edition!$A:$A)"));
        for (int r = 1; r <= kRows; ++r) {
            b->SetNumber(s1, r, 1, r * 1.5 - 7);
            for (int c = 2; c <= 5; ++c) {
                const QString l = col(pick(1, c - 1));
                const int r1 = pick(1, kRows);
                const int r2 = std::min(kRows + 5, r1 + pick(0, 8));
                const QString texts[] = {
                    QStringLiteral("%1%2*2+1").arg(l).arg(r1),
                    QStringLiteral("SUM(%1%2:%1%3)").arg(l).arg(r1).arg(r2),
                    QStringLiteral("SUM(%1:%1)").arg(l),
                    QStringLiteral("IF(%1%2>10,Taux,Double)").arg(l).arg(r1),
                    QStringLiteral("SUM(Zone)+ROW()"),
                    QStringLiteral("%1%2+COLUMN()").arg(l).arg(r1),
                    QStringLiteral("Total-%1%2").arg(l).arg(r1),
                    QStringLiteral("INDEX(%1$1:%1$20,3)").arg(l),
                    QStringLiteral("$A$%1+%2%3").arg(r1).arg(l).arg(r),
                    QStringLiteral("Zone*2"),
                };
                b->SetFormula(s1, r, c, texts[pick(0, 9)]);
            }
        }
        for (int r = 1; r <= 12; ++r) {
            for (int c = 1; c <= 4; ++c) {
                const int r1 = pick(1, kRows);
                const QString a = col(pick(1, 5));
                const QString d = col(pick(1, 5));
                const QString texts[] = {
                    QStringLiteral("Edition!%1%2+Edition!%3%4").arg(a).arg(r1).arg(d).arg(pick(1, kRows)),
                    QStringLiteral("SUM(Edition!A%1:%2%3)").arg(r1).arg(d).arg(r1 + pick(0, 6)),
                    QStringLiteral("SUM(Edition!%1:%2)").arg(r1).arg(r1 + pick(0, 2)),
                    QStringLiteral("SUM(Edition!B:C)"),
                    QStringLiteral("SUM(Zone)+Edition!E%1").arg(r),
                    QStringLiteral("NOW()-Double"),
                };
                b->SetFormula(s2, r, c, texts[pick(0, 5)]);
            }
        }
    }

    // One random structure change (or a value change), of the kinds the sheets above survive
    // without circular references.
    std::string Step(std::mt19937& rng) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const bool insert = pick(0, 1) == 1;
        const int n = pick(1, 3);
        Rect area;
        Shift shift = Shift::Rows;
        int sheet = s1;
        switch (pick(0, 5)) {
        case 0: { // cells of some columns of the formula sheet shift down or up
            const int at = pick(1, kRows + 2);
            const int c1 = pick(1, 6);
            area = Rect{at, c1, at + n - 1, pick(c1, 6)};
            break;
        }
        case 1: { // whole rows of the formula sheet
            const int at = pick(1, kRows + 2);
            area = Rect{at, 1, at + n - 1, kMaxCol};
            break;
        }
        case 2: { // whole columns of the formula sheet
            const int at = pick(1, 6);
            area = Rect{1, at, kMaxRow, at + pick(0, 1)};
            shift = Shift::Columns;
            break;
        }
        case 3: { // anything on the other sheet
            sheet = s2;
            const int at = pick(1, 12);
            const int b = pick(1, 5);
            shift = pick(0, 1) ? Shift::Rows : Shift::Columns;
            area = shift == Shift::Rows ? Rect{at, b, at + n - 1, pick(0, 1) ? kMaxCol : b + 1}
                                        : Rect{b, at, pick(0, 1) ? kMaxRow : b + 2, at + n - 1};
            break;
        }
        case 4: { // a value, maybe over a formula
            const int r = pick(1, kRows + 6);
            const int c = pick(1, 5);
            b->SetNumber(s1, r, c, pick(-20, 40));
            return QStringLiteral("value at R%1C%2").arg(r).arg(c).toStdString();
        }
        default: { // rows shifted while recalculation waits, with a value changed before
            b->recalc.SetAutoRecalc(false);
            b->SetNumber(s1, pick(1, kRows), 1, pick(-20, 40));
            const int at = pick(1, kRows);
            b->ShiftCells(s1, Rect{at, 1, at + n - 1, kMaxCol}, Shift::Rows, insert);
            b->recalc.SetAutoRecalc(true);
            return QStringLiteral("manual rows at %1").arg(at).toStdString();
        }
        }
        b->ShiftCells(sheet, area, shift, insert);
        return QStringLiteral("%1 %2 sheet %3 R%4C%5:R%6C%7")
            .arg(insert ? "insert" : "delete", shift == Shift::Rows ? "rows" : "cols")
            .arg(sheet)
            .arg(area.row1)
            .arg(area.col1)
            .arg(area.row2)
            .arg(area.col2)
            .toStdString();
    }

    // The index kept up through the changes answers as one built afresh from the formulas.
    void ExpectIndexOfAFreshRebuild(const std::string& where, int rows = kRows + 12) {
        RecalcManager fresh(*b);
        fresh.SetAutoRecalc(false);
        fresh.Rebuild();
        const DependencyManager& kept = b->recalc.Dependencies();
        const DependencyManager& built = fresh.Dependencies();
        ASSERT_EQ(Sorted(kept.Cells()), Sorted(built.Cells())) << where;
        ASSERT_EQ(Sorted(kept.CellsIn(Area{s1, Rect{3, 2, rows, 4}})),
                  Sorted(built.CellsIn(Area{s1, Rect{3, 2, rows, 4}})))
            << where;
        for (int sheet : {s1, s2}) {
            for (int r = 1; r <= rows; ++r) {
                for (int c = 1; c <= 10; ++c) {
                    std::vector<CellKey> a, b;
                    kept.DependentsOf(CellKey{sheet, r, c}, a);
                    built.DependentsOf(CellKey{sheet, r, c}, b);
                    ASSERT_EQ(Sorted(a), Sorted(b))
                        << where << " readers of " << sheet << "!R" << r << "C" << c;
                }
            }
            for (const Rect& rect :
                 {Rect{1, 1, kMaxRow, kMaxCol}, Rect{4, 2, 9, 3}, Rect{15, 1, 15, kMaxCol}}) {
                std::vector<CellKey> a, b;
                kept.DependentsOfArea(Area{sheet, rect}, a);
                built.DependentsOfArea(Area{sheet, rect}, b);
                ASSERT_EQ(Sorted(a), Sorted(b)) << where;
            }
        }
        for (const QString& name : b->NameList())
            ASSERT_EQ(Sorted(kept.UsersOfName(name)), Sorted(built.UsersOfName(name))) << where;
    }

    std::unique_ptr<MemoryBook> b;
    int s1 = 0;
    int s2 = 0;
};

TEST_F(IndexShift, RandomInsertsAndDeletesKeepTheIndexAndResultsOfAFreshRebuild) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Reset();
        std::mt19937 rng(seed);
        Fill(rng);
        b->recalc.Recalc();
        for (int i = 0; i < 25; ++i) {
            const std::string step = Step(rng);
            const std::string where =
                QStringLiteral("seed %1 step %2: ").arg(seed).arg(i).toStdString() + step;
            ExpectIndexOfAFreshRebuild(where);
            if (HasFatalFailure())
                return;
            const auto incremental = Results(*b);
            b->recalc.Recalc();
            ASSERT_TRUE(b->recalc.CircularCells().empty()) << where;
            ASSERT_EQ(incremental, Results(*b)) << where;
        }
    }
}

// A formula that moves without its references changing keeps its readings under its new place,
// and a deleted one leaves nothing behind: what reads the deleted cell now gets #REF!.
TEST_F(IndexShift, MovedFormulasKeepTheirReadingsAndDeletedOnesLeave) {
    b->SetNumber(s1, 1, 1, 5);
    b->SetFormula(s1, 10, 2, QStringLiteral("$A$1*2"));
    b->SetFormula(s1, 11, 2, QStringLiteral("B10+1"));
    b->SetFormula(s1, 12, 2, QStringLiteral("B11+NOW()*0"));
    b->SetFormula(s2, 1, 1, QStringLiteral("Edition!B12"));
    b->ShiftCells(s1, Rect{3, 1, 5, kMaxCol}, Shift::Rows, true);
    const DependencyManager& deps = b->recalc.Dependencies();
    std::vector<CellKey> readers;
    deps.DependentsOf(CellKey{s1, 1, 1}, readers);
    EXPECT_EQ(readers, (std::vector<CellKey>{CellKey{s1, 13, 2}}));
    EXPECT_FALSE(deps.Contains(CellKey{s1, 10, 2}));
    b->SetNumber(s1, 1, 1, 6);
    EXPECT_EQ(b->Get(s2, 1, 1), Value::Number(13));

    b->ShiftCells(s1, Rect{14, 1, 14, kMaxCol}, Shift::Rows, false);
    EXPECT_FALSE(deps.Contains(CellKey{s1, 15, 2}));
    EXPECT_EQ(b->FormulaText(s1, 14, 2), QStringLiteral("#REF!+NOW()*0"));
    EXPECT_EQ(b->Get(s1, 14, 2), Value::Error(ErrorCode::Ref));
    EXPECT_EQ(b->Get(s2, 1, 1), Value::Error(ErrorCode::Ref));
    ExpectIndexOfAFreshRebuild("after the delete");
}

// A whole book registered at once, its formulas' readings found on several cores, indexes each
// reading as registering the formulas one at a time does: single cells, areas, whole columns,
// names within names and the other sheet.
TEST_F(IndexShift, AWholeBookRegisteredAtOnceIndexesAsOneFormulaAtATime) {
    constexpr int kManyRows = 3000; // formulas enough for every core
    b->recalc.SetAutoRecalc(false);
    b->Define(QStringLiteral("Zone"), QStringLiteral("Edition!$A$3:$A$9"));
    b->Define(QStringLiteral("Taux"), QStringLiteral("Edition!$A$2*3"));
    b->Define(QStringLiteral("Double"), QStringLiteral("Taux*2"));
    for (int r = 1; r <= kManyRows; ++r) {
        b->SetNumber(s1, r, 1, r % 17);
        const int up = std::max(1, r - 7);
        const QString texts[] = {
            QStringLiteral("A%1*2+A%2").arg(r).arg(up),
            QStringLiteral("SUM(A%1:B%2)").arg(up).arg(r),
            QStringLiteral("IF(B%1>3,Taux,Double)+SUM(Zone)").arg(r),
            QStringLiteral("SUM(A:A)-C%1").arg(r),
            QStringLiteral("Arborescence!A%1+D%1").arg(r % 40 + 1),
        };
        for (int c = 2; c <= 6; ++c)
            b->SetFormula(s1, r, c, texts[(r + c) % 5]);
    }
    for (int r = 1; r <= 40; ++r)
        b->SetFormula(s2, r, 2, QStringLiteral("Edition!B%1+Edition!F%2").arg(r).arg(r * 70));
    ExpectIndexOfAFreshRebuild("a whole book", kManyRows + 2);
    if (HasFatalFailure())
        return;
    RecalcManager fresh(*b);
    fresh.Rebuild();
    EXPECT_EQ(fresh.Dependencies().Count(), size_t(5 * kManyRows + 40));
}

// Blocks of rows opened in one pass file every row where opening them one by one from the last
// block up files it: random blocks, blocks at the top and near the bottom (rows pushed off, blocks
// pushed wholly off by those above them), on a map shifted before; and a block with no room left
// between its neighbours refuses as one by one.
TEST(IndexRowsBlocks, BlocksOpenedInOnePassFileTheRowsAsOneByOne) {
    using Blocks = std::vector<std::pair<int, int>>; // (first, last) before any opens
    constexpr int kLast = 65536;
    std::mt19937 rng(7);
    std::vector<Blocks> cases = {
        {{1, 2}, {10, 10}, {11, 13}, {400, 400}},
        {{5, 5}, {kLast - 3, kLast - 1}, {kLast, kLast}},
        {{kLast - 10, kLast - 1}, {kLast - 5, kLast - 5}},
        // The rows opened above push a later block wholly past the sheet's end.
        {{1, 100}, {kLast - 50, kLast - 48}, {kLast - 20, kLast - 20}},
    };
    for (int n = 0; n < 20; ++n) {
        Blocks b;
        int row = 0;
        while (true) {
            row += std::uniform_int_distribution<int>(1, 5000)(rng);
            if (row > kLast)
                break;
            b.emplace_back(row, row + std::uniform_int_distribution<int>(0, 3)(rng));
        }
        cases.push_back(b);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        for (const bool shiftedBefore : {false, true}) {
            SCOPED_TRACE(testing::Message() << "case " << i << (shiftedBefore ? " on a shifted map" : ""));
            Blocks blocks;
            for (const auto& [first, last] : cases[i])
                if (blocks.empty() || first > blocks.back().second)
                    blocks.emplace_back(first, last);
            IndexRows batch, single;
            for (IndexRows* r : {&batch, &single})
                if (shiftedBefore) {
                    ASSERT_TRUE(r->Insert(1, 30, 4));
                    ASSERT_TRUE(r->Delete(1, 200, 7));
                }
            ASSERT_TRUE(batch.Insert(1, blocks));
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
                ASSERT_TRUE(single.Insert(1, it->first, it->second - it->first + 1));
            for (int r = 1; r <= kLast; ++r)
                ASSERT_EQ(batch.ToIndex(1, r), single.ToIndex(1, r)) << "row " << r;
        }
    }
    // Filled up between two rows: the one-by-one opening refuses, and so does the batch.
    IndexRows full;
    ASSERT_TRUE(full.Insert(1, 8, IndexRows::kSpacing - 1));
    EXPECT_FALSE(full.Insert(1, 9, 1));
    EXPECT_FALSE(full.Insert(1, Blocks{{3, 3}, {9, 9}}));
}

} // namespace
