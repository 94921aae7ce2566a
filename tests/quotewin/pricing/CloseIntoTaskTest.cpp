/*
 * These tests close a price build-up sheet into its task: WriteValidDataInWPR gets a key, a cost
 * and the wrong mark, and the task's prices, its mark and its row of the bill are checked
 * afterwards. Each test opens a small quotation through the fixture, closes one or more costs into
 * it, then reads the stored fields, the bill's cells and the messages. Snapshots taken before and
 * after show that nothing was written where nothing should be. The shared task cursor and the
 * MasterDoNotCalcTree flag live in the window's state, so tests that change the flag put it back.
 */
#include "tests/quotewin/pricing/PricingFixture.h"

#include "quotewin/bill/PosteBill.h"

#include <cmath>
#include <tuple>

namespace {

using testsupport::QuotationTask;
using testsupport::TaskIndex;

const QString Root = TaskIndex({1});
const QString Unit = TaskIndex({1, 1});
const QString ByTotal = TaskIndex({1, 2});
const QString Empty = TaskIndex({1, 3});
// The tenth place puts a letter into the key, so its lower-case form is a different text that the
// index still finds.
const QString Tenth = TaskIndex({1, 10});

class CloseIntoTaskTest : public testsupport::PricingFixture {
protected:
    // A total, a unit-mode task of quantity 3, total-mode tasks of quantity 4 and 0, and a task
    // whose key has a letter in it.
    Poste* OpenFour() {
        // The second argument is the task's position on the screen. The tests use it again to find
        // the task's row in the bill, and the ScreenIndex order follows it.
        return OpenTasks(
            {Task({1}, 0), Task({1, 1}, 1, {{"WPRQuantity", 3}}),
             Task({1, 2}, 2, {{"WPRQuantity", 4}, {"WPRByTotal", true}}),
             Task({1, 3}, 3, {{"WPRQuantity", 0}, {"WPRByTotal", true}}),
             Task({1, 10}, 4, {{"WPRQuantity", 1}, {"WPRtotalPrice", 7}, {"WPRPricePerUnit", 7}})});
    }
    // The wrong mark goes both ways: the caller passes -1 for a sheet whose calculation failed,
    // and the close sets it to -1 itself when the cost overflows or cannot be stored.
    static bool Close(Poste* w, QString key, double cost, int16_t& wrong) {
        return w->Bill().WriteValidDataInWPR(key, cost, wrong);
    }
};

// One close and what it must leave behind. The wrong value is both what goes in and what must come
// back unchanged.
struct CloseCase {
    const char* name;
    QString key;
    int position;
    double cost;
    int16_t wrong;
    double unitPrice, totalPrice;
};

TEST_F(CloseIntoTaskTest, TheCostGoesToTheUnitOrTheTotalPrice) {
    // In unit mode the cost is the unit price: 12.5 x 3 = 37.5 in total. In total mode it is the
    // total, and the unit price is 100 / 4 = 25. With quantity 0 both prices become 0 and nothing
    // is divided. A failed sheet still has its prices stored, 8 and 8 x 3 = 24, along with the
    // mark.
    const std::vector<CloseCase> cases = {
        {"unit mode, quantity 3", Unit, 1, 12.5, 0, 12.5, 37.5},
        {"total mode, quantity 4", ByTotal, 2, 100, 0, 25, 100},
        {"total mode, quantity 0", Empty, 3, 100, 0, 0, 0},
        {"a sheet whose calculation failed", Unit, 1, 8, -1, 8, 24},
    };
    Poste* w = OpenFour();
    ASSERT_NE(w, nullptr);
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the close may write into it and the case has to keep its value for the
        // comparison.
        int16_t wrong = c.wrong;
        EXPECT_TRUE(Close(w, c.key, c.cost, wrong));
        EXPECT_EQ(wrong, c.wrong);
        // The cost itself is kept as it came, even for quantity 0, where both prices are 0.
        EXPECT_EQ(Number(c.key, QStringLiteral("WPRPRDataFromMinute")), c.cost);
        EXPECT_EQ(Number(c.key, QStringLiteral("WPRPricePerUnit")), c.unitPrice);
        EXPECT_EQ(Number(c.key, QStringLiteral("WPRtotalPrice")), c.totalPrice);
        EXPECT_EQ(Stored(c.key, QStringLiteral("WPRDataIsWrong")).toBool(), c.wrong != 0);
        // The task's row of the bill: its level-2 total, and its price or the error mark.
        EXPECT_EQ(TaskCellIsNA(w, c.position, 20), c.wrong != 0);
        // Under the error mark the cell has no figure to compare.
        if (c.wrong == 0) {
            EXPECT_EQ(TaskCell(w, c.position, 20), c.totalPrice);
        }
        // The price column is checked for the unit-mode task alone, where it must show the cost.
        if (c.key == Unit) {
            EXPECT_EQ(TaskCellIsNA(w, c.position, 5), c.wrong != 0);
        }
        if (c.key == Unit && c.wrong == 0) {
            EXPECT_EQ(TaskCell(w, c.position, 5), c.cost);
        }
    }
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(CloseIntoTaskTest, KeysThatNameNoTaskWriteNothing) {
    Poste* w = OpenFour();
    ASSERT_NE(w, nullptr);
    const QStringList before = Snapshot();
    // No task open, sixteen null characters, a well-formed key that no task has, an empty key and
    // one cut short. Each is passed over without a message, and the close still returns true.
    for (const QString& key : {PosteState::NoTaskOpen, QString(16, QChar(0)), TaskIndex({1, 9}), QString(),
                               QStringLiteral("0101")}) {
        // Starting from -1 shows that the mark is not reset for a key that names no task.
        int16_t wrong = -1;
        EXPECT_TRUE(Close(w, key, 55, wrong));
        EXPECT_EQ(wrong, -1);
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // The index finds a key without regard to case; a task found under a key that reads
    // otherwise is a damage, and nothing is written into it.
    ui::TestScript::Answer(ui::vbOK);
    int16_t wrong = 0;
    // The close returns true here as well: the damage is told by the message, not by the result.
    EXPECT_TRUE(Close(w, Tenth.toLower(), 55, wrong));
    EXPECT_TRUE(
        testsupport::MessageShown(QStringLiteral("Votre devis est endommagé. Veuillez le réindexer SVP !")));
    EXPECT_EQ(ui::TestScript::Messages().back().icon, ui::vbCritical);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CloseIntoTaskTest, ACostThatOverflowsIsReportedAndMarksTheTaskWrong) {
    // The quantity is chosen for the overflow: 1e10 x 1e300 would be 1e310, above the largest
    // double, about 1.8e308. The 5 is there to show that the old total survives.
    Poste* w =
        OpenTasks({Task({1}, 0), Task({1, 1}, 1, {{"WPRQuantity", 1e300}, {"WPRtotalPrice", 5}}),
                   Task({1, 1, 1}, 2, {{"WPRQuantity", 2}, {"WPRPricePerUnit", 4}, {"WPRtotalPrice", 8}})});
    ASSERT_NE(w, nullptr);
    const QString warning = QStringLiteral("Le PR total issu du poste %1\r"
                                           "est tel qu'il dépasse les capacités lorsqu'il\r"
                                           "est multiplié par la quantité du bordereau !\r\r"
                                           "Erreur N°: 000006");
    ui::TestScript::Answer(ui::vbOK);
    int16_t wrong = 0;
    EXPECT_TRUE(Close(w, Unit, 1e10, wrong));
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages()[0].text, warning.arg(QStringLiteral("...1.1")));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbExclamation);
    EXPECT_EQ(ui::TestScript::Messages()[0].titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(wrong, -1);
    // The unit price needs no multiplication, so it is stored, while the total that overflowed
    // keeps its 5. The task is left with figures that do not match, which is why it must carry the
    // mark.
    EXPECT_EQ(Number(Unit, QStringLiteral("WPRPricePerUnit")), 1e10);
    EXPECT_EQ(Number(Unit, QStringLiteral("WPRtotalPrice")), 5);
    EXPECT_TRUE(Stored(Unit, QStringLiteral("WPRDataIsWrong")).toBool());

    // A cost that is no number at all: every field keeps its value, one warning for each.
    ui::TestScript::ClearLog();
    // Three answers, one for each of the three warnings that follow.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK, ui::vbOK});
    wrong = 0;
    EXPECT_TRUE(Close(w, TaskIndex({1, 1, 1}), std::nan(""), wrong));
    EXPECT_EQ(ui::TestScript::Messages().size(), 3u);
    EXPECT_EQ(ui::TestScript::Messages()[0].text, warning.arg(QStringLiteral("...1.1.1")));
    EXPECT_EQ(Number(TaskIndex({1, 1, 1}), QStringLiteral("WPRPricePerUnit")), 4);
    EXPECT_EQ(Number(TaskIndex({1, 1, 1}), QStringLiteral("WPRtotalPrice")), 8);
    // What matters is that no NaN reaches the file, where later sums would take it up.
    EXPECT_TRUE(std::isfinite(Number(TaskIndex({1, 1, 1}), QStringLiteral("WPRPRDataFromMinute"))));
}

TEST_F(CloseIntoTaskTest, AWrongSheetDuringAnEnvironmentRecalculationMarksTheTotalWrong) {
    Poste* w = OpenFour();
    ASSERT_NE(w, nullptr);
    // Outside a recalculation of the environment, a wrong sheet marks its own task and leaves the
    // total alone.
    int16_t wrong = -1;
    EXPECT_FALSE(Stored(Root, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_TRUE(Close(w, Unit, 10, wrong));
    EXPECT_FALSE(Stored(Root, QStringLiteral("WPRDataIsWrong")).toBool());

    // With the flag set, a good sheet still leaves the total unmarked; only the flag and a wrong
    // sheet together mark it, as the next close shows.
    w->State().MasterDoNotCalcTree = true;
    wrong = 0;
    EXPECT_TRUE(Close(w, ByTotal, 10, wrong));
    EXPECT_FALSE(Stored(Root, QStringLiteral("WPRDataIsWrong")).toBool());
    wrong = -1;
    EXPECT_TRUE(Close(w, ByTotal, 10, wrong));
    EXPECT_TRUE(Stored(Root, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_TRUE(Stored(ByTotal, QStringLiteral("WPRDataIsWrong")).toBool());
    // The task's own row was rewritten, not the total's.
    EXPECT_TRUE(TaskCellIsNA(w, 2, 20));
    // The flag is put back so that the window does not go on as if the recalculation were still
    // running.
    w->State().MasterDoNotCalcTree = false;
}

// A sheet closed with the figures its task already holds writes nothing (a file that refuses every
// change takes it without a word) yet shows the task's row of the bill; any figure that differs,
// the wrong mark included, is written.
TEST_F(CloseIntoTaskTest, ATaskThatHoldsTheClosedFiguresIsNotWrittenAgain) {
    Poste* w = OpenFour();
    ASSERT_NE(w, nullptr);
    int16_t wrong = 0;
    // These first closes store the figures that the later ones repeat. They must come before
    // changes are refused.
    ASSERT_TRUE(Close(w, Unit, 12.5, wrong));
    ASSERT_TRUE(Close(w, ByTotal, 100, wrong));
    RefuseChangesOf(w, Unit);
    const QStringList before = Snapshot();
    for (const auto& [key, position, cost] : {std::tuple{Unit, 1, 12.5}, std::tuple{ByTotal, 2, 100.0}}) {
        // The bill's cell is set to 0 first, so the right total found afterwards can only have
        // been put there by this close. The task at position 1 stands in row 4 of the task sheet,
        // hence the 3 added.
        Book(w).SetNumberSRC(TaskSheet, position + 3, 20, 0);
        EXPECT_TRUE(Close(w, key, cost, wrong));
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(TaskCell(w, position, 20), key == Unit ? 37.5 : 100.0);
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    AllowChanges(w);
    // The cost is the one already held and only the mark differs, yet the close has to write. The
    // next one, back at 0, has to write again to take the mark off.
    wrong = -1;
    EXPECT_TRUE(Close(w, Unit, 12.5, wrong));
    EXPECT_TRUE(Stored(Unit, QStringLiteral("WPRDataIsWrong")).toBool());
    wrong = 0;
    EXPECT_TRUE(Close(w, Unit, 12.5, wrong));
    EXPECT_FALSE(Stored(Unit, QStringLiteral("WPRDataIsWrong")).toBool());
    // 80 in total for a quantity of 4 gives a unit price of 20.
    EXPECT_TRUE(Close(w, ByTotal, 80, wrong));
    EXPECT_EQ(Number(ByTotal, QStringLiteral("WPRtotalPrice")), 80);
    EXPECT_EQ(Number(ByTotal, QStringLiteral("WPRPricePerUnit")), 20);
}

TEST_F(CloseIntoTaskTest, TheTaskCursorComesBackWhereItWas) {
    Poste* w = OpenFour();
    ASSERT_NE(w, nullptr);
    db::Recordset& clone = *w->State().WPRCloneRecordset;
    clone.SetIndex(QStringLiteral("ScreenIndex"));
    // The first task at position 3 or later is the one at 3, with the key Empty, and the close
    // below is for another task.
    clone.Seek(QStringLiteral(">="), 3);
    ASSERT_FALSE(clone.NoMatch());
    int16_t wrong = 0;
    EXPECT_TRUE(Close(w, Unit, 2, wrong));
    EXPECT_EQ(clone.Index(), QStringLiteral("ScreenIndex"));
    EXPECT_EQ(clone.Fields(QStringLiteral("WPRIndex")).Value().toString(), Empty);
}

// Wherever the cursor stands and in whichever order, a close leaves it there and in that order:
// on the closed task or elsewhere, with the figures the task holds or new ones, and when the
// environment's recalculation marks the whole quotation wrong.
TEST_F(CloseIntoTaskTest, EveryCloseLeavesTheTaskCursorInItsOrderAndOnItsRow) {
    // The index and standingOn say in which order and on which row the cursor is put before the
    // close. The task closed is Unit in every case.
    struct Case {
        const char* name;
        const char* index;
        QString standingOn;
        double cost;
        int16_t wrong;
        bool environmentRecalculating;
    };
    // The order of the cases counts. The first repeats the 12.5 stored just before the loop, so
    // nothing needs writing; each later cost differs from the one before it and so is new.
    const std::vector<Case> cases = {
        {"on the task in screen order, same figures", "ScreenIndex", Unit, 12.5, 0, false},
        {"on the task in screen order, new figures", "ScreenIndex", Unit, 9, 0, false},
        {"on the task in key order, new figures", "MasterIndex", Unit, 11, 0, false},
        {"on the task in screen order, the quotation marked wrong", "ScreenIndex", Unit, 7, -1, true},
        {"on the task in key order, the quotation marked wrong", "MasterIndex", Unit, 6, -1, true},
        {"elsewhere in screen order, new figures", "ScreenIndex", Tenth, 5, 0, false},
        {"elsewhere in key order, the quotation marked wrong", "MasterIndex", Empty, 4, -1, true},
    };
    Poste* w = OpenFour();
    ASSERT_NE(w, nullptr);
    int16_t first = 0;
    ASSERT_TRUE(Close(w, Unit, 12.5, first));
    db::Recordset& clone = *w->State().WPRCloneRecordset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clone.SetIndex(QString::fromLatin1(c.index));
        clone.MoveFirst();
        // The row is reached by walking, not by a seek, because the screen order is not sorted by
        // key. The same loop serves both orders.
        while (!clone.EOF_() && clone.Fields(QStringLiteral("WPRIndex")).Value().toString() != c.standingOn)
            clone.MoveNext();
        ASSERT_FALSE(clone.EOF_());
        // The following row is noted and the cursor stepped back. For the last task there is none,
        // and next stays empty.
        clone.MoveNext();
        const QString next = clone.EOF_() ? QString() : clone.Fields(QStringLiteral("WPRIndex")).Value().toString();
        clone.MovePrevious();
        w->State().MasterDoNotCalcTree = c.environmentRecalculating;
        int16_t wrong = c.wrong;
        EXPECT_TRUE(Close(w, Unit, c.cost, wrong));
        w->State().MasterDoNotCalcTree = false;
        EXPECT_EQ(Number(Unit, QStringLiteral("WPRPRDataFromMinute")), c.cost);
        // In these cases the flag comes with a wrong sheet each time, so it alone tells whether
        // the total is marked.
        EXPECT_EQ(Stored(Root, QStringLiteral("WPRDataIsWrong")).toBool(), c.environmentRecalculating);
        EXPECT_EQ(TaskCellIsNA(w, 1, 5), c.wrong != 0);
        if (c.wrong == 0) {
            EXPECT_EQ(TaskCell(w, 1, 5), c.cost);
        }
        EXPECT_EQ(clone.Index(), QString::fromLatin1(c.index));
        EXPECT_EQ(clone.Fields(QStringLiteral("WPRIndex")).Value().toString(), c.standingOn);
        // Stepping on shows that the cursor really stands in its order, and does not merely hold
        // the right row and index name.
        clone.MoveNext();
        EXPECT_EQ(clone.EOF_() ? QString() : clone.Fields(QStringLiteral("WPRIndex")).Value().toString(), next);
        if (c.environmentRecalculating) {
            // The total's mark taken off again for the next case.
            clone.SetIndex(QStringLiteral("MasterIndex"));
            // Without this the total would still be marked in the next case, where it may have to
            // be unmarked. Moving the cursor does no harm, as each case places it afresh.
            clone.Seek(QStringLiteral("="), Root);
            clone.Edit();
            clone.Fields(QStringLiteral("WPRDataIsWrong")).SetValue(false);
            clone.Update();
        }
    }
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(CloseIntoTaskTest, AStoreThatFailsIsReportedAndRolledBack) {
    Poste* w = OpenFour();
    ASSERT_NE(w, nullptr);
    RefuseChangesOf(w, Unit);
    // With the flag set, the total's mark is within the closing's reach too, so the snapshot below
    // covers it along with the task's figures.
    w->State().MasterDoNotCalcTree = true;
    const QStringList before = Snapshot();
    ui::TestScript::Answer(ui::vbOK);
    int16_t wrong = 0;
    // False is kept for a store that failed; an overflow or an unknown key still returns true.
    EXPECT_FALSE(Close(w, Unit, 12, wrong));
    w->State().MasterDoNotCalcTree = false;
    // The sheet came in as good, and the caller learns from this mark that its cost was not
    // recorded.
    EXPECT_EQ(wrong, -1);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    // Only the fixed parts of the message are compared; what stands between them and the error
    // number are left open.
    EXPECT_TRUE(ui::TestScript::Messages()[0].text.startsWith(
        QStringLiteral("Le PR issu de la minute du poste ...1.1 n'a pas pu être enregistré dans le devis ")));
    EXPECT_TRUE(ui::TestScript::Messages()[0].text.contains(
        QStringLiteral(".\rLe poste est marqué comme étant à recalculer.\r\rErreur N°: ")));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
    // Nothing of the closing is left: not the task's figures, not the total's mark.
    EXPECT_EQ(Snapshot(), before);
    // The file could not take the mark, so the window itself remembers that its prices are wrong.
    EXPECT_TRUE(w->GlobalPVIsWrong);
}

} // namespace
