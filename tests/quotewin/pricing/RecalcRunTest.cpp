/*
 * Runs the recalculation of a whole quotation on small task trees and checks what it returns,
 * stores, shows in the grid and reports. A test opens a tree, sets fields of the stored tasks,
 * queues an answer for each message box it expects, then calls Recalc and reads the tasks and
 * cells back. Answers have to be queued before the run, and the log is cleared before a window is
 * run again so that earlier messages are not counted. Successful runs must leave prices consistent
 * with quantities; failing ones must return false, mark the prices wrong and give the window back
 * unchanged.
 */
#include "tests/quotewin/pricing/PricingFixture.h"

#include "core/MainWindowLink.h"
#include "platform/ui/Events.h"

#include <cmath>
#include <optional>

namespace {

using testsupport::TaskIndex;

const QString Root = TaskIndex({1});
const QString Chapter = TaskIndex({1, 1});
const QString Leaf = TaskIndex({1, 1, 1});
const QString Other = TaskIndex({1, 1, 2});

const QString QuantitiesChanged = QStringLiteral(
    "Le niveau d'arrondi demandé pour le bordereau a provoqué la modification de certaines quantités");
const QString Overflow = QStringLiteral("Les recalculs au niveau du bordereau\r"
                                        "entrainent un dépassement de capactité.\r"
                                        "Vérifiez les quantités et les très\r"
                                        "grands nombres.\r\r"
                                        "Erreur N°:000006");

class RecalcRunTest : public testsupport::PricingFixture {
protected:
    // A chapter of two unit-mode leaves priced 10 and 20 by their sheets.
    Poste* OpenTwo() {
        // The number after each path is the task's row, the same one TaskCell takes: Leaf is row 2
        // and Other row 3. No quantity is given, so each task counts 1 and the root sells at 10 +
        // 20 = 30.
        return OpenTasks({Task({1}, 0), Task({1, 1}, 1),
                          Task({1, 1, 1}, 2, {{"WPRPRDataFromMinute", 8}, {"WPRPVFromMinute", 10}}),
                          Task({1, 1, 2}, 3, {{"WPRPRDataFromMinute", 16}, {"WPRPVFromMinute", 20}})});
    }
};

// An empty quantity is written as Null. The changed flag stands for any correction the run must
// report, including Null replaced by 1, not only a rounding.
struct QuantityCase {
    const char* name;
    int code;
    std::optional<double> quantity;
    double stored;
    bool changed;
};

TEST_F(RecalcRunTest, QuantitiesTakeTheDecimalsOfTheBill) {
    // The codes do not follow the number of decimals: 0 keeps two, 1 keeps one, 2 none and 4
    // three. The halves are exact in binary, so they are true ties: 2.125 is 212.5 hundredths and
    // goes to the even 212, 2.375 is 237.5 and goes to 238.
    const std::vector<QuantityCase> cases = {
        {"two decimals, a half to the even below", 0, 2.125, 2.12, true},
        {"two decimals, a half to the even above", 0, 2.375, 2.38, true},
        {"no decimal", 2, 2.5, 2, true},
        {"one decimal", 1, 0.25, 0.2, true},
        {"automatic adjustment: what does not show at four decimals stays", 3, 1.2345678, 1.2345678, false},
        {"millionths", 7, 1.2345678, 1.2345678, false},
        {"thousandths", 4, 1.23456, 1.235, true},
        {"a quantity already rounded", 0, 3.5, 3.5, false},
        {"no quantity counts 1", 0, std::nullopt, 1, true},
    };
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    // In this mode the totals below are the quantity times WPRPVFromMinute: 2.12 x 10 = 21.2 for
    // the first case.
    w->PVMode = 1;
    for (const QuantityCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestScript::ClearLog();
        w->RoundedQtyInBordereau = int16_t(c.code);
        // Written again for each case because the same window serves them all and the previous run
        // may have replaced the stored quantity.
        SetField(w, Leaf, QStringLiteral("WPRQuantity"), c.quantity ? QVariant(*c.quantity) : QVariant());
        if (c.changed)
            ui::TestScript::Answer(ui::vbOK);
        EXPECT_TRUE(Recalc(w));
        EXPECT_EQ(Number(Leaf, QStringLiteral("WPRQuantity")), c.stored);
        // The bill shows a quantity the run changed.
        if (c.changed) {
            // Column 4 shows the quantity; column 38, read in other tests, shows the selling
            // total.
            EXPECT_EQ(TaskCell(w, 2, 4), c.stored);
        }
        // The leaf is priced with the quantity it now has.
        EXPECT_DOUBLE_EQ(Number(Leaf, QStringLiteral("WPRSellingTotalPrice")), c.stored * 10);
        if (c.changed) {
            ExpectOnlyMessage(QuantitiesChanged, ui::vbInformation);
        } else {
            EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        }
    }
}

// With branches held to a quantity of 1, an option must have none: it is reported and kept; the
// other branches are set to 1 and priced with it in the same run.
TEST_F(RecalcRunTest, BranchQuantitiesAreHeldToOne) {
    // Chapter 1.1 goes from 2 to 1 and branch 1.3 from 0 to 1, so a zero is corrected as well.
    // Option 1.2 keeps its 2. The rule concerns branches only: the leaf of 1.1 keeps its 3 and
    // still sells at 3 x 10 = 30.
    Poste* w = OpenTasks({
        Task({1}, 0),
        Task({1, 1}, 1, {{"WPRQuantity", 2}}),
        Task({1, 1, 1}, 2, {{"WPRQuantity", 3}, {"WPRPRDataFromMinute", 8}, {"WPRPVFromMinute", 10}}),
        Task({1, 2}, 3, {{"WPRQuantity", 2}, {"WPRIsAnOption", 1}}),
        Task({1, 2, 1}, 4, {{"WPRPRDataFromMinute", 4}, {"WPRPVFromMinute", 5}, {"WPRIsAnOption", 3}}),
        Task({1, 3}, 5, {{"WPRQuantity", 0}}),
        Task({1, 3, 1}, 6, {{"WPRPRDataFromMinute", 1}, {"WPRPVFromMinute", 1}}),
    });
    ASSERT_NE(w, nullptr);
    w->PVMode = 1;
    w->ProhibitsQtyDiffOne = true;
    // Two boxes come up in one run, the option first and the corrected branches second; the checks
    // on messages depend on that order.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    EXPECT_TRUE(Recalc(w));
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("Le poste en option : 1.2 n'a pas pour quantité zéro !"));
    EXPECT_EQ(messages[0].title, QStringLiteral("Anomalie sur quantité d'option"));
    EXPECT_EQ(messages[0].icon, ui::vbCritical);
    EXPECT_EQ(messages[1].text,
              QStringLiteral(
                  "Des quantités de branches qui ne figuraient pas dans la zone 'options' comportaient des "
                  "valeur différentes de 1. Elles ont été corrigées !\r\r"
                  "Si vous souhaitez entrer des quantités différentes de 1 dans les branches, désactivez "
                  "l'option appropriée dans le menu 'Options/Arborescence' SVP."));
    EXPECT_EQ(messages[1].title, QStringLiteral("Quantités différentes de 1 interdites dans les branches"));
    EXPECT_EQ(messages[1].icon, ui::vbExclamation);

    EXPECT_EQ(Number(Chapter, QStringLiteral("WPRQuantity")), 1);
    EXPECT_EQ(Number(TaskIndex({1, 3}), QStringLiteral("WPRQuantity")), 1);
    EXPECT_EQ(Number(TaskIndex({1, 2}), QStringLiteral("WPRQuantity")), 2);
    EXPECT_EQ(TaskCell(w, 1, 4), 1);
    EXPECT_EQ(TaskCell(w, 5, 4), 1);
    // The totals are those of the corrected quantities: 30 + 2 x 5 + 1.
    EXPECT_EQ(Number(Chapter, QStringLiteral("WPRSellingTotalPrice")), 30);
    EXPECT_EQ(TaskCell(w, 1, 38), 30);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRSellingTotalPrice")), 41);
    EXPECT_EQ(Number(Leaf, QStringLiteral("WPRInternalQuantity")), 3);

    // Once corrected, nothing more is said.
    ui::TestScript::ClearLog();
    // The option still has a quantity of 2, so one box is still expected and needs its answer. The
    // branches now hold 1 and give no second message.
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(Recalc(w));
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
}

TEST_F(RecalcRunTest, WhileTheEnvironmentCalculatesTheRowsOnlyShowAgain) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    w->PVMode = 1;
    // A real pricing would replace this Null by 1 and the 123 below by 10, so any calculation
    // would show in the snapshot.
    SetField(w, Leaf, QStringLiteral("WPRQuantity"), QVariant());
    SetField(w, Leaf, QStringLiteral("WPRSellingTotalPrice"), 123);
    SetField(w, Leaf, QStringLiteral("WPRSellingPricePerUnit"), 123);
    // Sheet rows 5 and 6 are rows 2 and 3 for TaskCell. No task holds -5, so the cells can read
    // 123 and 0 afterwards only if the run wrote them again.
    Book(w).SetNumberSRC(TaskSheet, 5, 38, -5);
    Book(w).SetNumberSRC(TaskSheet, 6, 38, -5);
    // Taken after the fields are set, so that equality after the run means the run itself stored
    // nothing.
    const QStringList before = Snapshot();
    w->State().MasterDoNotCalcTree = true;
    EXPECT_TRUE(Recalc(w));
    w->State().MasterDoNotCalcTree = false;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // Every row shows what its task holds.
    EXPECT_EQ(TaskCell(w, 2, 38), 123);
    // Other shows 0 and not the 20 its sheet would give, since it was not priced.
    EXPECT_EQ(TaskCell(w, 3, 38), 0);
}

TEST_F(RecalcRunTest, AnOverflowIsReportedOncePerGlobalRecalculation) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    w->PVMode = 1;
    // Quantity times cost would be 1e400, beyond the largest double of about 1.8e308. The 7 put in
    // WPRtotalPrice is a marker that tells a kept value from a recalculated one.
    SetField(w, Leaf, QStringLiteral("WPRQuantity"), 1e200);
    SetField(w, Leaf, QStringLiteral("WPRPRDataFromMinute"), 1e200);
    SetField(w, Leaf, QStringLiteral("WPRtotalPrice"), 7);
    StartGlobalRecalculation(w);

    ui::TestScript::Answer(ui::vbOK);
    int16_t shown = 0;
    EXPECT_FALSE(Recalc(w, &shown));
    EXPECT_EQ(shown, 0);
    ExpectOnlyMessage(Overflow, ui::vbCritical);
    // Set by the first overflow. The second run below meets the same data and still returns false,
    // but without a message, so no answer is queued for it.
    EXPECT_TRUE(w->State().NoMoreMessage);
    EXPECT_EQ(DialogNumber6, 0);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    // The field that overflowed keeps its value; no infinity is stored; the branches above are
    // marked wrong.
    EXPECT_EQ(Number(Leaf, QStringLiteral("WPRtotalPrice")), 7);
    for (const QString& field :
         {QStringLiteral("WPRSellingTotalPrice"), QStringLiteral("WPRForcedTotalPrice"),
          QStringLiteral("WPRForcedSellingTotalPrice")})
        EXPECT_TRUE(std::isfinite(Number(Leaf, field))) << field.toStdString();
    EXPECT_TRUE(Stored(Chapter, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_TRUE(Stored(Root, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_TRUE(std::isfinite(Number(Root, QStringLiteral("WPRtotalPrice"))));
    // The other leaf is priced all the same.
    EXPECT_EQ(Number(Other, QStringLiteral("WPRSellingTotalPrice")), 20);

    // Later runs of the same global recalculation say nothing more.
    ui::TestScript::ClearLog();
    EXPECT_FALSE(Recalc(w));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EndGlobalRecalculation(w);

    // A quantity beyond the fixed point of the bill cannot be rounded: it keeps its value.
    SetField(w, Leaf, QStringLiteral("WPRQuantity"), 1e15);
    // With a cost of 1 the product stays at 1e15, well within a double, so the failure can come
    // only from rounding the quantity. The message appears again because the global recalculation
    // has ended.
    SetField(w, Leaf, QStringLiteral("WPRPRDataFromMinute"), 1);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(Recalc(w));
    ExpectOnlyMessage(Overflow, ui::vbCritical);
    EXPECT_EQ(Number(Leaf, QStringLiteral("WPRQuantity")), 1e15);
}

TEST_F(RecalcRunTest, AMissingNumberIsReportedAsAFailureOfTheRun) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    w->PVMode = 1;
    // A Null cost makes the run fail, unlike a Null quantity, which counts 1.
    SetField(w, Leaf, QStringLiteral("WPRPRDataFromMinute"), QVariant());
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(Recalc(w));
    ExpectOnlyMessage(QStringLiteral("Une erreur s'est produite durant le recalcul du bordereau.\r"
                                     "Essayez de lancer une réindexation (menu 'données').\r\r"
                                     "Erreur N°:000094  Utilisation incorrecte de Null"),
                      ui::vbCritical);
    EXPECT_TRUE(Stored(Chapter, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_TRUE(w->GlobalPVIsWrong);
}

// A run that cannot be stored leaves the quotation as it was, says so, and gives the window back
// as it found it.
TEST_F(RecalcRunTest, ARunThatCannotBeStoredIsRolledBack) {
    // The condition is SQL over the OLD and NEW row of the task; "1" holds for every change. IS
    // NOT also holds when just one side is Null, where <> would give Null and let the change pass.
    struct RefusalCase {
        const char* name;
        QString condition;
        QString start;
    };
    const std::vector<RefusalCase> cases = {
        // The tasks' coefficient and sheet mark are given as the pricing reads them: a task whose row
        // takes no change at all fails where the priced rows are stored.
        {"every change of the task", QStringLiteral("1"),
         QStringLiteral("Le recalcul du bordereau n'a pas pu être enregistré dans le devis ")},
        {"the priced rows", QStringLiteral("NEW.WPRSellingTotalPrice IS NOT OLD.WPRSellingTotalPrice"),
         QStringLiteral("Le recalcul du bordereau n'a pas pu être enregistré dans le devis ")},
    };
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    w->PVMode = 1;
    // Other now sells at 21, which differs from its stored total, so the second condition has a
    // change to refuse. The rollback of the first case leaves that change still to be made for the
    // second.
    SetField(w, Other, QStringLiteral("WPRPRDataFromMinute"), 18);
    SetField(w, Other, QStringLiteral("WPRPVFromMinute"), 21);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestScript::ClearLog();
        RefuseChangesOf(w, Other, c.condition);
        const QStringList before = Snapshot();
        core::MainWindowLink* main = core::MainWindow();
        ASSERT_NE(main, nullptr);
        const QString status = main->StatusText(1);
        main->SetTimer1Enabled(true);
        // A reference to the window's own recordset, not a copy: the run may move it and must put
        // it back. Row 2 in ScreenIndex is Leaf.
        db::Recordset& clone = *w->State().WPRCloneRecordset;
        clone.SetIndex(QStringLiteral("ScreenIndex"));
        clone.Seek(QStringLiteral("="), 2);
        ASSERT_FALSE(clone.NoMatch());
        // Cleared so that the true expected after the run can come only from this failure.
        w->GlobalPVIsWrong = false;

        ui::TestScript::Answer(ui::vbOK);
        EXPECT_FALSE(Recalc(w));
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
        const QString& text = ui::TestScript::Messages()[0].text;
        EXPECT_TRUE(text.startsWith(c.start)) << text.toStdString();
        if (c.condition != QStringLiteral("1")) {
            EXPECT_TRUE(
                text.startsWith(c.start + ForMainOnly::GetQuotationPath(w->QuotationIDValue) +
                                QStringLiteral(".\rLes prix de vente sont à recalculer.\r\rErreur N°: ")))
                << text.toStdString();
        }
        EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
        // Only changes to Other are refused, yet the whole snapshot must match: whatever the run
        // wrote for Leaf and the branches has to be undone too.
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(w->GlobalPVIsWrong);
        EXPECT_EQ(main->StatusText(1), status);
        EXPECT_TRUE(main->Timer1Enabled());
        EXPECT_FALSE(ui::IsBusyCursor());
        EXPECT_EQ(clone.Index(), QStringLiteral("ScreenIndex"));
        // Read without a new Seek, so it checks the current record as well as the index.
        EXPECT_EQ(clone.Fields(QStringLiteral("WPRIndex")).Value().toString(), Leaf);
        main->SetTimer1Enabled(false);
        // Lifts the refusal before the next case sets its own condition.
        AllowChanges(w);
    }
}

TEST_F(RecalcRunTest, TheWindowComesBackAsItWas) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    w->PVMode = 1;
    core::MainWindowLink* main = core::MainWindow();
    ASSERT_NE(main, nullptr);
    const QString status = main->StatusText(1);
    db::Recordset& clone = *w->State().WPRCloneRecordset;
    // Both states are tried because a run that simply turned the timer on, or off, at its end
    // would pass with one of them.
    for (const bool timer : {true, false}) {
        SCOPED_TRACE(timer);
        main->SetTimer1Enabled(timer);
        // MasterIndex is searched by task path, where ScreenIndex takes a row number. With the
        // rollback test, both indexes and both leaves are covered.
        clone.SetIndex(QStringLiteral("MasterIndex"));
        clone.Seek(QStringLiteral("="), Other);
        ASSERT_FALSE(clone.NoMatch());
        EXPECT_TRUE(Recalc(w));
        EXPECT_EQ(main->StatusText(1), status);
        EXPECT_EQ(main->Timer1Enabled(), timer);
        EXPECT_FALSE(ui::IsBusyCursor());
        EXPECT_EQ(clone.Index(), QStringLiteral("MasterIndex"));
        EXPECT_EQ(clone.Fields(QStringLiteral("WPRIndex")).Value().toString(), Other);
    }
    main->SetTimer1Enabled(false);
    EXPECT_EQ(Number(Root, QStringLiteral("WPRSellingTotalPrice")), 30);
}

} // namespace
