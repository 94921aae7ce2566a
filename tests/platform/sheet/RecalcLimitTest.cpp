// The time limit of a workbook's recalculations, which the readers of workbooks from outside files
// set: a recalculation beyond it stops where it is and says so, whatever started it.
#include "platform/basic/Clock.h"
#include "platform/sheet/Workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A clock whose milliseconds pass each time it is read: the recalculation's checks move it.
class SteppingClock : public basic::Clock {
public:
    QDateTime Now() const override { return QDateTime(QDate(2026, 2, 3), QTime(9, 0)); }
    int64_t MonotonicMs() const override { return ++ms_; }

private:
    mutable int64_t ms_ = 0;
};

class RecalcLimitTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = basic::Clock::Install(&clock_); }
    void TearDown() override { basic::Clock::Install(previous_); }

    // Two thousand rows whose column B doubles column A.
    static void Fill(sheet::Workbook& book) {
        book.Calc().SetAutoRecalc(false);
        for (int r = 1; r <= 2000; ++r) {
            book.SetNumberRC(r, 1, r);
            book.SetFormulaRC(r, 2, QStringLiteral("A%1*2").arg(r));
        }
    }

    SteppingClock clock_;
    basic::Clock* previous_ = nullptr;
};

TEST_F(RecalcLimitTest, ARecalculationBeyondItsLimitStopsWhereItIsUntilTheLimitIsLifted) {
    sheet::Workbook book;
    Fill(book);
    book.Calc().SetRecalcTimeLimit(5);
    book.Calc().Recalc();
    EXPECT_TRUE(book.Calc().RecalcWasCut());
    int computed = 0;
    for (int r = 1; r <= 2000; ++r)
        computed += book.NumberRC(r, 2) == 2.0 * r ? 1 : 0;
    EXPECT_GT(computed, 0);
    EXPECT_LT(computed, 2000);
    book.Calc().ClearRecalcCut();
    EXPECT_FALSE(book.Calc().RecalcWasCut());

    book.Calc().SetRecalcTimeLimit(0);
    book.Calc().Recalc();
    EXPECT_FALSE(book.Calc().RecalcWasCut());
    EXPECT_EQ(book.NumberRC(2000, 2), 4000.0);
}

TEST_F(RecalcLimitTest, TheLimitStopsAnIterationAndStaysWithTheWorkbookThroughAReadOfAnotherContent) {
    sheet::Workbook circular;
    circular.Calc().SetAutoRecalc(false);
    circular.Calc().SetIteration(true, 32767, 1e-300);
    circular.SetFormulaRC(1, 1, QStringLiteral("B1+1"));
    circular.SetFormulaRC(1, 2, QStringLiteral("A1+1"));
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/circulaire.vts");
    circular.WriteNative(file);

    sheet::Workbook book;
    book.Calc().SetRecalcTimeLimit(50);
    book.ReadNative(file);
    EXPECT_EQ(book.Calc().RecalcTimeLimit(), 50);
    book.Calc().ClearRecalcCut();
    const double before = book.NumberRC(1, 1);
    book.Calc().Recalc();
    EXPECT_TRUE(book.Calc().RecalcWasCut());
    EXPECT_LT(book.NumberRC(1, 1) - before, 32767.0 * 2) << "the iteration did not run to its end";
}

} // namespace
