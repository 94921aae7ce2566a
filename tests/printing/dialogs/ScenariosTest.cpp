// The quantity scenarios through the real quotation window: the ten copies, the option tasks and
// the chapters without quantity, the values typed in the scenario columns, the display of the
// columns and a copy the file refuses.
#include "tests/quotewin/bill/BillFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Values.h"
#include "platform/ui/controls/Buttons.h"
#include "printing/Simulations.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/bill/BillScenarios.h"

#include <QTimer>
#include <sqlite3.h>

namespace {

using testsupport::kBill;
using testsupport::kTaskSheet;
using testsupport::RealisticTaskIndex;

class ScenariosTest : public testsupport::BillFixture {
protected:
    void Content(testsupport::QuotationContent& c) override {
        BillFixture::Content(c);
        for (testsupport::QuotationTask& t : c.tasks) {
            if (t.index == RealisticTaskIndex(2, 0)) {
                t.quantity.reset();
                t.fields.push_back({QStringLiteral("WPRQuantity"), QVariant(QMetaType(QMetaType::Double))});
            }
            if (t.index == RealisticTaskIndex(1, 2))
                t.isAnOption = 1;
        }
    }
    void SetUp() override {
        BillFixture::SetUp();
        w_->MenuStrip(QStringLiteral("A"));
        // The main window's routine is counted, then put back for the tests that follow.
        realColumns_ = ForMainOnly::ShowShareAndSimColumns;
        ForMainOnly::ShowShareAndSimColumns = [this] { ++columnsLaidOut_; };
    }
    void TearDown() override {
        ForMainOnly::ShowShareAndSimColumns = realColumns_;
        BillFixture::TearDown();
    }
    std::function<void()> realColumns_;
    int RowOf(const QString& task) { return TaskField(task, QStringLiteral("WPRPosOnScreen")).toInt() + 3; }
    double Cell(const QString& task, int col) { return Book(kBill).NumberSRC(kTaskSheet, RowOf(task), col); }
    // The dialog opened as the scenario tool opens it, `act` run once its controls are enabled.
    void WithDialog(const std::function<void(Simulations&)>& act) {
        bool shown = false;
        ui::TestScript::AnswerFormAs<Simulations>([&](Simulations& d) {
            shown = true;
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Scénarii sur les quantités"));
            // No click is taken during the first quarter of a second.
            EXPECT_FALSE(d.Command1[0]->isEnabled());
            EXPECT_FALSE(d.Command3->isEnabled());
            QTRY_VERIFY(d.Command3->isEnabled());
            act(d);
            d.Command3->Press();
        });
        BillScenarios::Show(*w_);
        EXPECT_TRUE(shown);
    }
    int columnsLaidOut_ = 0;
    const QString option_ = RealisticTaskIndex(1, 2);
    const QString noQuantity_ = RealisticTaskIndex(2, 0);
    const QString leaf_ = RealisticTaskIndex(1, 1);
};

// The quantities go into scenario 3 (a chapter without quantity writes 0), the user types into the
// scenario column, and scenario 3 comes back into the quantities: the typed values become the
// quantities, an option task's quantity is 0 and the chapter without quantity is left as it was.
TEST_F(ScenariosTest, TheQuantitiesGoIntoAScenarioAndATypedScenarioComesBack) {
    ASSERT_TRUE(db::IsNull(TaskField(noQuantity_, QStringLiteral("WPRQuantity"))));
    const double leafQuantity = TaskField(leaf_, QStringLiteral("WPRQuantity")).toDouble();
    WithDialog([&](Simulations& d) {
        ui::TestScript::Answer(ui::vbYes);
        d.Command1[7]->Press();
    });
    const ui::DialogRecord* asked = ui::TestScript::FindMessage(
        QStringLiteral("Cette opération  va remplacer les valeurs présentes dans la colonne de simulation N°3\r\r"
                       "Souhaitez vous tout de même continuer ?"));
    ASSERT_NE(asked, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(asked->title.value_or(QString()), QStringLiteral("Procéder au remplacement ?"));
    EXPECT_EQ(asked->defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(TaskField(leaf_, QStringLiteral("TheAlternateQty3")).toDouble(), leafQuantity);
    EXPECT_EQ(Cell(leaf_, 44), leafQuantity);
    EXPECT_EQ(TaskField(noQuantity_, QStringLiteral("TheAlternateQty3")).toDouble(), 0);
    EXPECT_FALSE(db::IsNull(TaskField(noQuantity_, QStringLiteral("TheAlternateQty3"))));
    EXPECT_EQ(Cell(noQuantity_, 44), 0);
    EXPECT_NE(w_->State().NeedToSave, 0);
    EXPECT_TRUE(w_->NeedEnvirRefresh);
    // Scenario 2 was not touched.
    EXPECT_EQ(TaskField(leaf_, QStringLiteral("TheAlternateQty2")).toDouble(), 0);

    // Values typed by the user in the scenario column, the option task's included, as the bill's
    // entry stores them.
    w_->TheSimColsAreShown = true;
    int16_t cancel = 0;
    Store(kTaskSheet, RowOf(leaf_), 44, QStringLiteral("7,5"), cancel);
    Store(kTaskSheet, RowOf(option_), 44, QStringLiteral("12"), cancel);
    Book(kBill).SetNumberSRC(kTaskSheet, RowOf(leaf_), 44, 7.5);
    Book(kBill).SetNumberSRC(kTaskSheet, RowOf(option_), 44, 12);
    ASSERT_EQ(Cell(leaf_, 44), 7.5);
    ASSERT_EQ(Cell(option_, 44), 12);
    ForMainOnly::SetGlobalPVIsWrong(0);
    WithDialog([&](Simulations& d) {
        // Refused first: nothing changes.
        ui::TestScript::Answer(ui::vbNo);
        d.Command1[2]->Press();
        EXPECT_EQ(TaskField(leaf_, QStringLiteral("WPRQuantity")).toDouble(), leafQuantity);
        ui::TestScript::Answer(ui::vbYes);
        d.Command1[2]->Press();
    });
    const ui::DialogRecord* warned = ui::TestScript::FindMessage(
        QStringLiteral("Cette opération  va remplacer les quantités du devis par celles de la colonne de simulation "
                       "N°3\r\rSouhaitez vous tout de même continuer ?"));
    ASSERT_NE(warned, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(warned->title.value_or(QString()), QStringLiteral("ATTENTION : CHANGEMENT DES QUANTITES !"));
    EXPECT_EQ(TaskField(leaf_, QStringLiteral("WPRQuantity")).toDouble(), 7.5);
    EXPECT_EQ(Cell(leaf_, 4), 7.5);
    EXPECT_EQ(TaskField(option_, QStringLiteral("WPRQuantity")).toDouble(), 0);
    EXPECT_EQ(Cell(option_, 4), 0);
    EXPECT_TRUE(db::IsNull(TaskField(noQuantity_, QStringLiteral("WPRQuantity"))));
    EXPECT_TRUE(w_->GlobalPVIsWrong);
}

// Each of the ten buttons copies its own scenario in its own direction.
TEST_F(ScenariosTest, EachButtonCopiesItsOwnScenario) {
    for (int n = 1; n <= 5; ++n)
        Book(kBill).SetNumberSRC(kTaskSheet, RowOf(leaf_), 41 + n, 100 + n);
    WithDialog([&](Simulations& d) {
        for (int i = 0; i < 10; ++i) {
            ui::TestScript::Answer(ui::vbYes);
            d.Command1[size_t(i)]->Press();
            if (i < 5) {
                EXPECT_EQ(TaskField(leaf_, QStringLiteral("WPRQuantity")).toDouble(), 101 + i) << i;
                EXPECT_EQ(Cell(leaf_, 4), 101 + i) << i;
            } else {
                EXPECT_EQ(TaskField(leaf_, QStringLiteral("TheAlternateQty%1").arg(i - 4)).toDouble(), 105) << i;
            }
        }
    });
    EXPECT_EQ(ui::TestScript::Messages().size(), 10u);
}

// The check box starts from the window's flag, acts only when clicked, and has the sharing and
// scenario columns laid out again.
TEST_F(ScenariosTest, TheCheckBoxShowsAndHidesTheScenarioColumns) {
    w_->TheSimColsAreShown = true;
    WithDialog([&](Simulations& d) {
        EXPECT_EQ(d.SSCheck1->Value(), 1);
        EXPECT_EQ(columnsLaidOut_, 0);
        QTest::mouseClick(d.SSCheck1, Qt::LeftButton);
        EXPECT_FALSE(w_->TheSimColsAreShown);
        EXPECT_EQ(columnsLaidOut_, 1);
        QTest::mouseClick(d.SSCheck1, Qt::LeftButton);
        EXPECT_TRUE(w_->TheSimColsAreShown);
        EXPECT_EQ(columnsLaidOut_, 2);
    });
}

// A task the file refuses half-way: no task changed in the file, the cells show the file's
// quantities again, one message, and the dialog goes on.
TEST_F(ScenariosTest, ACopyTheFileRefusesLeavesEveryQuantityAsItWas) {
    const double before = TaskField(leaf_, QStringLiteral("WPRQuantity")).toDouble();
    for (const QString& t : {leaf_, RealisticTaskIndex(2, 3)})
        Book(kBill).SetNumberSRC(kTaskSheet, RowOf(t), 42, 55);
    sqlite3* raw = w_->State().WPRObject->Conn()->Handle();
    const QString sql = QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE OF WPRQuantity ON WordProc WHEN "
                                       "NEW.WPRIndex = '%1' BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                            .arg(RealisticTaskIndex(2, 3));
    ASSERT_EQ(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    WithDialog([&](Simulations& d) {
        ui::TestScript::Answers({ui::vbYes, ui::vbOK});
        d.Command1[0]->Press();
        EXPECT_TRUE(d.isVisible());
    });
    ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER Refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(ui::TestScript::Messages().size(), 2u) << testsupport::ScriptLog();
    EXPECT_TRUE(ui::TestScript::Messages().back().text.startsWith(
        QStringLiteral("La copie des quantités n'a pas pu être enregistrée : le devis reste tel qu'il était.")));
    EXPECT_EQ(TaskField(leaf_, QStringLiteral("WPRQuantity")).toDouble(), before);
    EXPECT_EQ(Cell(leaf_, 4), before);
    // The scenario cells are the file's again.
    EXPECT_EQ(Cell(leaf_, 42), 0);
}

} // namespace
