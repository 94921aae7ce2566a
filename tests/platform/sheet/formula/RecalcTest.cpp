#include "tests/platform/sheet/formula/MemoryBook.h"

#include "platform/basic/Error.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace formulatest;

namespace {

// Counts the evaluations the manager asks for.
class CountingBook : public MemoryBook {
public:
    void StoreResult(const CellKey& cell, const Value& value) override {
        ++stored;
        MemoryBook::StoreResult(cell, value);
    }
    int stored = 0;
};

class Recalc : public ::testing::Test {
protected:
    Recalc() { s = book.AddSheet(QStringLiteral("Feuil1")); }
    CountingBook book;
    int s = 0;
};

TEST_F(Recalc, AutomaticRecalculationFollowsDependencies) {
    book.SetNumber(s, 1, 1, 2);
    book.SetFormula(s, 1, 2, QStringLiteral("A1*10"));
    book.SetFormula(s, 1, 3, QStringLiteral("B1+1"));
    book.SetFormula(s, 5, 3, QStringLiteral("SUM(A1:A4)"));
    book.SetNumber(s, 9, 9, 1);
    book.SetFormula(s, 9, 10, QStringLiteral("I9*2"));
    EXPECT_EQ(book.Get(s, 1, 3), Value::Number(21));
    book.stored = 0;
    book.SetNumber(s, 1, 1, 3);
    EXPECT_EQ(book.Get(s, 1, 2), Value::Number(30));
    EXPECT_EQ(book.Get(s, 1, 3), Value::Number(31));
    EXPECT_EQ(book.Get(s, 5, 3), Value::Number(3));
    EXPECT_EQ(book.stored, 3); // J9 does not read A1
    book.SetNumber(s, 3, 1, 4);
    EXPECT_EQ(book.Get(s, 5, 3), Value::Number(7));
}

TEST_F(Recalc, ManualModeWaitsAndNotifies) {
    int starts = 0, ends = 0;
    book.recalc.OnStartRecalc = [&] { ++starts; };
    book.recalc.OnEndRecalc = [&] { ++ends; };
    book.recalc.SetAutoRecalc(false);
    EXPECT_FALSE(book.recalc.AutoRecalc());
    book.SetNumber(s, 1, 1, 2);
    book.SetFormula(s, 2, 1, QStringLiteral("A1+1"));
    EXPECT_TRUE(book.Get(s, 2, 1).IsEmpty());
    EXPECT_EQ(starts, 0);
    book.recalc.Recalc();
    EXPECT_EQ(book.Get(s, 2, 1), Value::Number(3));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    book.SetNumber(s, 1, 1, 5);
    EXPECT_EQ(book.Get(s, 2, 1), Value::Number(3));
    book.recalc.SetAutoRecalc(true); // switching back on catches up
    EXPECT_EQ(book.Get(s, 2, 1), Value::Number(6));
    EXPECT_EQ(ends, 2);
    book.SetNumber(s, 1, 1, 6); // an edit's recalculation notifies too
    EXPECT_EQ(ends, 3);
}

TEST_F(Recalc, LongChainsAndDefinedNames) {
    book.recalc.SetAutoRecalc(false);
    book.SetNumber(s, 1, 1, 1);
    for (int r = 2; r <= 20000; ++r)
        book.SetFormula(s, r, 1, QStringLiteral("A%1+1").arg(r - 1));
    book.Define(QStringLiteral("MO01"), QStringLiteral("2"));
    book.SetFormula(s, 1, 2, QStringLiteral("A20000*MO01"));
    book.recalc.SetAutoRecalc(true);
    EXPECT_EQ(book.Get(s, 20000, 1), Value::Number(20000));
    EXPECT_EQ(book.Get(s, 1, 2), Value::Number(40000));
    book.Define(QStringLiteral("mo01"), QStringLiteral("\"#NOM non défini#\""));
    EXPECT_EQ(book.Get(s, 1, 2), Value::Error(ErrorCode::Value));
    EXPECT_TRUE(book.recalc.NameIsUsed(QStringLiteral("Mo01")));
    book.SetNumber(s, 1, 2, 0);
    EXPECT_FALSE(book.recalc.NameIsUsed(QStringLiteral("MO01")));
}

TEST_F(Recalc, CircularReferencesWithoutAndWithIteration) {
    book.SetNumber(s, 1, 1, 10);
    book.SetFormula(s, 2, 1, QStringLiteral("A1+A3/2"));
    book.SetFormula(s, 3, 1, QStringLiteral("A2/2"));
    book.SetFormula(s, 4, 1, QStringLiteral("A4+1"));
    book.recalc.Recalc();
    EXPECT_EQ(book.recalc.CircularCells().size(), 3u);
    EXPECT_TRUE(book.Get(s, 4, 1).IsEmpty());

    book.recalc.SetIteration(true, 100, 0.001);
    book.recalc.Recalc();
    // A2 = 10 + A2/4 converges to 13.333...
    ASSERT_TRUE(book.Get(s, 2, 1).IsNumber());
    EXPECT_NEAR(book.Get(s, 2, 1).NumberValue(), 40.0 / 3, 0.01);
    EXPECT_EQ(book.Get(s, 4, 1), Value::Number(100)); // stops at the maximum of iterations
}

// A full recalculation takes formulas that read only figures before the others: each must
// still come after every formula it reads, through a column holding other formulas, another
// sheet, a cell whose formula gave way to a figure, and beside a circular reference.
TEST_F(Recalc, FormulasReadingOnlyFiguresComeFirstAndTheirReadersAfterThem) {
    const int t = book.AddSheet(QStringLiteral("Feuil2"));
    book.recalc.SetAutoRecalc(false);
    book.SetNumber(s, 1, 1, 1);
    book.SetNumber(s, 2, 1, 2);
    book.SetNumber(s, 3, 1, 3);
    book.SetFormula(s, 1, 2, QStringLiteral("C2*2"));    // reads a formula lying below it
    book.SetFormula(s, 2, 3, QStringLiteral("A2+1"));    // figures only
    book.SetNumber(s, 1, 5, 7);
    book.SetFormula(s, 1, 4, QStringLiteral("E1+A1"));   // a figure of a column holding a formula
    book.SetFormula(s, 5, 5, QStringLiteral("A3*3"));
    book.SetFormula(s, 1, 6, QStringLiteral("E5+1"));    // that formula
    book.SetFormula(t, 1, 1, QStringLiteral("Feuil1!A1*100"));
    book.SetFormula(s, 1, 7, QStringLiteral("Feuil2!A1+1")); // another sheet's formula
    book.SetFormula(s, 1, 8, QStringLiteral("H2+A1"));
    book.SetFormula(s, 2, 8, QStringLiteral("H1"));
    book.SetFormula(s, 3, 9, QStringLiteral("I4"));      // an empty cell
    book.SetFormula(s, 4, 10, QStringLiteral("B1+D1+F1+G1"));
    // Row, column, result on the first sheet.
    using Results = std::vector<std::tuple<int, int, double>>;
    const auto recalcGives = [&](const Results& results) {
        book.recalc.Recalc();
        for (const auto& [row, col, result] : results)
            EXPECT_EQ(book.Get(s, row, col), Value::Number(result)) << "row " << row << ", column " << col;
        EXPECT_EQ(book.recalc.CircularCells().size(), 2u);
    };
    recalcGives({{1, 2, 6}, {1, 4, 8}, {1, 6, 10}, {1, 7, 101}, {3, 9, 0}, {4, 10, 6 + 8 + 10 + 101}});

    // The formula E5 gives way to a figure and C2 takes one that reads a formula.
    book.SetNumber(s, 5, 5, 20);
    book.SetFormula(s, 2, 3, QStringLiteral("D1+A2"));
    book.SetNumber(s, 1, 1, 4);
    recalcGives({{1, 4, 11}, {2, 3, 13}, {1, 2, 26}, {1, 6, 21}, {1, 7, 401}, {4, 10, 26 + 11 + 21 + 401}});
}

TEST_F(Recalc, IterationLimitsAreRefused) {
    const struct {
        int iterations;
        double change;
        bool ok;
    } cases[] = {{1, 0.001, true},      {32767, 1e-9, true}, {0, 0.001, false},
                 {32768, 0.001, false}, {100, 0, false},     {100, -1, false}};
    for (const auto& c : cases) {
        RecalcManager m(book);
        if (c.ok) {
            EXPECT_NO_THROW(m.SetIteration(true, c.iterations, c.change));
            EXPECT_EQ(m.MaxIterations(), c.iterations);
            continue;
        }
        try {
            m.SetIteration(true, c.iterations, c.change);
            ADD_FAILURE() << c.iterations << " " << c.change;
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), kErrIterationLimits);
            EXPECT_EQ(m.MaxIterations(), 100);
            EXPECT_FALSE(m.Iteration());
        }
    }
}

// Cells rewritten in bulk (a paste, a sort) are reported as areas: only the formulas now in them,
// the formulas rewritten in place, and what reads any of them are evaluated.
TEST_F(Recalc, ReplacedCellsRecalculateOnlyWhatTheyFeed) {
    for (int r = 1; r <= 10; ++r) {
        book.SetNumber(s, r, 1, r);
        book.SetFormula(s, r, 2, QStringLiteral("A%1*2").arg(r));
    }
    book.SetFormula(s, 1, 3, QStringLiteral("SUM(B1:B10)"));
    book.SetFormula(s, 1, 4, QStringLiteral("A1+100"));
    book.SetFormula(s, 5, 5, QStringLiteral("B4"));
    book.SetFormula(s, 6, 5, QStringLiteral("SUM((A9,B9))"));
    book.SetFormula(s, 7, 5, QStringLiteral("D1*2"));
    ASSERT_EQ(book.Get(s, 1, 3), Value::Number(110));

    // A3:B4 now hold 50, A3*3, and nothing; E7 was rewritten to read A9.
    book.Put(CellKey{s, 3, 1}, Value::Number(50));
    book.PutFormula(CellKey{s, 3, 2}, QStringLiteral("A3*3"));
    book.Put(CellKey{s, 4, 1}, Value());
    book.Put(CellKey{s, 4, 2}, Value());
    book.PutFormula(CellKey{s, 7, 5}, QStringLiteral("A9*2"));
    book.stored = 0;
    book.recalc.CellsReplaced({Area{s, Rect{3, 1, 4, 2}}}, {CellKey{s, 7, 5}}, {});
    EXPECT_EQ(book.Get(s, 3, 2), Value::Number(150));
    EXPECT_EQ(book.Get(s, 1, 3), Value::Number(110 - 6 - 8 + 150));
    EXPECT_EQ(book.Get(s, 5, 5), Value::Number(0));
    EXPECT_EQ(book.Get(s, 7, 5), Value::Number(18));
    EXPECT_EQ(book.stored, 4); // B3, C1, E5, E7: not D1, E6 nor the other B cells
    EXPECT_FALSE(book.recalc.Dependencies().Contains(CellKey{s, 4, 2}));

    // What is registered follows the replacement: B3 reads its new A3, nothing reads B4 any more.
    book.stored = 0;
    book.SetNumber(s, 3, 1, 1);
    EXPECT_EQ(book.Get(s, 1, 3), Value::Number(110 - 6 - 8 + 3));
    book.SetNumber(s, 9, 1, 0);
    EXPECT_EQ(book.Get(s, 6, 5), Value::Number(0)); // a reference list is followed too
    EXPECT_EQ(book.Get(s, 7, 5), Value::Number(0));

    // A whole column replaced is found by scanning the index, not cell by cell.
    for (int r = 1; r <= 10; ++r)
        book.PutFormula(CellKey{s, r, 2}, QStringLiteral("A%1").arg(r));
    book.recalc.CellsReplaced({Area{s, Rect{1, 2, kMaxRow, 2}}}, {}, {});
    EXPECT_EQ(book.Get(s, 1, 3), Value::Number(1 + 2 + 1 + 0 + 5 + 6 + 7 + 8 + 0 + 10));
    EXPECT_EQ(book.Get(s, 5, 5), Value::Number(0));
}

TEST_F(Recalc, DeferralRecalculatesOnceAtTheEnd) {
    int ends = 0;
    book.recalc.OnEndRecalc = [&] { ++ends; };
    book.SetFormula(s, 1, 2, QStringLiteral("A1+A2"));
    ends = 0;
    {
        auto hold = book.recalc.Defer();
        book.SetNumber(s, 1, 1, 1);
        book.SetNumber(s, 2, 1, 2);
        EXPECT_EQ(book.Get(s, 1, 2), Value::Number(0));
        {
            auto inner = book.recalc.Defer();
            book.SetNumber(s, 2, 1, 3);
        }
        EXPECT_EQ(ends, 0);
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(book.Get(s, 1, 2), Value::Number(4));

    // An explicit release recalculates at once; a deferral left by an exception leaves the
    // change waiting.
    auto hold = book.recalc.Defer();
    book.SetNumber(s, 1, 1, 10);
    hold.Release();
    EXPECT_EQ(book.Get(s, 1, 2), Value::Number(13));
    try {
        auto failing = book.recalc.Defer();
        book.SetNumber(s, 1, 1, 20);
        throw basic::Error(1, QString());
    } catch (const basic::Error&) {
    }
    EXPECT_EQ(book.Get(s, 1, 2), Value::Number(13));
    EXPECT_TRUE(book.recalc.HasPending());
    book.SetNumber(s, 2, 1, 0);
    EXPECT_EQ(book.Get(s, 1, 2), Value::Number(20));
}

TEST_F(Recalc, VolatileFormulasAndRemovedFormulas) {
    book.SetFormula(s, 1, 1, QStringLiteral("NOW()"));
    book.SetFormula(s, 1, 2, QStringLiteral("A1+1"));
    book.now = 50000;
    book.SetNumber(s, 9, 9, 1); // any edit recalculates the volatile cells
    EXPECT_EQ(book.Get(s, 1, 2), Value::Number(50001));
    book.SetNumber(s, 1, 1, 7); // the formula gives way to a value
    EXPECT_EQ(book.Get(s, 1, 2), Value::Number(8));
}

} // namespace
