#include "tests/quotewin/pricing/PricingFixture.h"

#include "core/MainWindowLink.h"
#include "platform/ui/Events.h"

namespace {

using testsupport::TaskIndex;

const QString Root = TaskIndex({1});

class InternalQuantitiesTest : public testsupport::PricingFixture {
protected:
    static bool Recall(Poste* w, int16_t from = 0) { return w->Bill().RecallInternalQuantities(from); }
    static int Option(const QString& key) { return Stored(key, QStringLiteral("WPRIsAnOption")).toInt(); }
    static double Quantity(const QString& key) { return Number(key, QStringLiteral("WPRQuantity")); }
    static double Internal(const QString& key) { return Number(key, QStringLiteral("WPRInternalQuantity")); }

    // A branch of quantity 2 with leaves by unit and by total, a branch marked as an option over
    // two levels, an option leaf, and a branch parked beyond the displayed positions.
    Poste* OpenTree() {
        return OpenTasks({
            Task({1}, 0),
            Task({1, 1}, 1, {{"WPRQuantity", 2}}),
            Task({1, 1, 1}, 2, {{"WPRQuantity", 3}}),
            Task({1, 1, 2}, 3, {{"WPRQuantity", 5}, {"WPRByTotal", true}}),
            Task({1, 1, 3}, 4, {{"WPRQuantity", 0}, {"WPRByTotal", true}}),
            Task({1, 2}, 5, {{"WPRQuantity", 4}, {"WPRIsAnOption", 1}}),
            Task({1, 2, 1}, 6, {{"WPRQuantity", 2}}),
            Task({1, 2, 1, 1}, 7, {{"WPRQuantity", 3}}),
            Task({1, 3}, 8, {{"WPRQuantity", 7}, {"WPRIsAnOption", 1}}),
            Task({1, 4}, 9, {{"WPRIsAnOption", 3}}),
            Task({1, 4, 1}, 10),
        });
    }
};

TEST_F(InternalQuantitiesTest, EachTaskCountsAsOftenAsItsAncestors) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr);
    SetField(w, TaskIndex({1, 4}), QStringLiteral("WPRPosOnScreen"), 20000);
    SetField(w, TaskIndex({1, 4, 1}), QStringLiteral("WPRPosOnScreen"), 20001);
    core::MainWindowLink* main = core::MainWindow();
    ASSERT_NE(main, nullptr);
    const QString status = main->StatusText(3);
    main->SetTimer1Enabled(true);
    EXPECT_TRUE(Recall(w));
    EXPECT_EQ(main->StatusText(3), status);
    EXPECT_TRUE(main->Timer1Enabled());
    EXPECT_FALSE(ui::IsBusyCursor());
    main->SetTimer1Enabled(false);

    const std::vector<std::pair<QString, double>> expected = {
        {Root, 1},
        {TaskIndex({1, 1}), 2},
        {TaskIndex({1, 1, 1}), 6},
        {TaskIndex({1, 1, 2}), 2},
        {TaskIndex({1, 1, 3}), 0},
        {TaskIndex({1, 2}), 4},
        {TaskIndex({1, 2, 1}), 8},
        {TaskIndex({1, 2, 1, 1}), 24},
        {TaskIndex({1, 3}), 7},
    };
    for (const auto& [key, quantity] : expected)
        EXPECT_EQ(Internal(key), quantity) << key.toStdString();
    // Outside a global or cost recalculation the option flags are left alone.
    EXPECT_EQ(Quantity(TaskIndex({1, 2})), 4);
    EXPECT_EQ(Option(TaskIndex({1, 2, 1})), 0);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // A total of quantity 2 counts twice, with or without tasks under it.
    SetField(w, Root, QStringLiteral("WPRQuantity"), 2);
    EXPECT_TRUE(Recall(w));
    EXPECT_EQ(Internal(Root), 2);
    EXPECT_EQ(Internal(TaskIndex({1, 1, 1})), 12);
    w->State().WPRObject->Execute(QStringLiteral("DELETE FROM WordProc WHERE WPRIndex <> ?"), {Root});
    SetField(w, Root, QStringLiteral("WPRIsAnOption"), 3);
    EXPECT_TRUE(Recall(w));
    EXPECT_EQ(Internal(Root), 2);
    EXPECT_EQ(Option(Root), 0);
}

TEST_F(InternalQuantitiesTest, AGlobalRecalculationMakesTheOptionsConsistentOnce) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr);
    SetField(w, TaskIndex({1, 4}), QStringLiteral("WPRPosOnScreen"), 20000);
    SetField(w, TaskIndex({1, 4, 1}), QStringLiteral("WPRPosOnScreen"), 20001);
    w->State().FromCalculGlobal = true;
    w->State().SetOptionsOk = false;
    EXPECT_TRUE(Recall(w, -1));
    EXPECT_TRUE(w->State().SetOptionsOk);
    // The option branch has no quantity any more, and everything under it lies in the option; its
    // quantity counted in this call still.
    EXPECT_EQ(Quantity(TaskIndex({1, 2})), 0);
    EXPECT_EQ(Option(TaskIndex({1, 2})), 1);
    EXPECT_EQ(Option(TaskIndex({1, 2, 1})), 3);
    EXPECT_EQ(Option(TaskIndex({1, 2, 1, 1})), 3);
    EXPECT_EQ(Internal(TaskIndex({1, 2, 1, 1})), 24);
    // An option leaf keeps its quantity; the parked branch is passed over; the rest is untouched.
    EXPECT_EQ(Quantity(TaskIndex({1, 3})), 7);
    EXPECT_EQ(Option(TaskIndex({1, 3})), 1);
    EXPECT_EQ(Option(TaskIndex({1, 4})), 3);
    EXPECT_EQ(Quantity(TaskIndex({1, 4})), 1);
    EXPECT_EQ(Option(TaskIndex({1, 4, 1})), 0);
    EXPECT_EQ(Option(TaskIndex({1, 1, 1})), 0);

    // Once per global recalculation: a second call changes no flag; the quantities follow.
    SetField(w, TaskIndex({1, 2, 1}), QStringLiteral("WPRIsAnOption"), 0);
    EXPECT_TRUE(Recall(w, -1));
    EXPECT_EQ(Option(TaskIndex({1, 2, 1})), 0);
    EXPECT_EQ(Internal(TaskIndex({1, 2, 1, 1})), 0);
    w->State().FromCalculGlobal = false;
    w->State().SetOptionsOk = false;
}

TEST_F(InternalQuantitiesTest, QuantitiesThatCannotBeStoredAreReported) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr);
    RefuseChangesOf(w, TaskIndex({1, 1, 1}));
    const QStringList before = Snapshot();
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(Recall(w));
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(ui::TestScript::Messages()[0].text.startsWith(
        QStringLiteral("Les quantités des postes n'ont pas pu être mises à jour dans le devis ") +
        ForMainOnly::GetQuotationPath(w->QuotationIDValue) + QStringLiteral(".\r\rErreur N°: ")))
        << ui::TestScript::Messages()[0].text.toStdString();
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
