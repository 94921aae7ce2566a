#include "tests/quotewin/recalc/RecalcFixture.h"

#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QAction>

namespace {

using testsupport::NoMessageShown;
using testsupport::QuotationContent;
using testsupport::ScriptLog;
using testsupport::TaskIndex;

// The commands that recalculate the open quotation short of the global recalculation: the cost
// prices, and what the active view shows, through the real progress window.
class RecalcCommandsTest : public testsupport::RecalcFixture {
protected:
    void TearDown() override {
        ForMainOnly::EnableToolBars = savedSwitch_;
        RecalcFixture::TearDown();
    }
    // Three leaves of one line each, worth 10, 20 and 30 once priced, all to be priced again;
    // the first one selected.
    Poste* OpenThree(const QString& name = QStringLiteral("Commandes")) {
        QuotationContent c = Leaves(3);
        for (int k = 1; k <= 3; ++k) {
            c.tasks[size_t(k)].dataIsWrong = true;
            c.lines.push_back(Line(TaskIndex({1, k}), 1, {{Qty, 1}, {Price, 10 * k}}));
        }
        Poste* w = OpenQuotation(c, name);
        if (w)
            w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(1));
        return w;
    }
    // The windows' switch recorded: false for a lock, true for an unlock.
    void RecordLocks() {
        savedSwitch_ = ForMainOnly::EnableToolBars;
        ForMainOnly::EnableToolBars = [this](bool enabled) {
            locks_.push_back(enabled);
            if (savedSwitch_)
                savedSwitch_(enabled);
        };
    }
    static void Trigger(MDIZX& main, const QString& id) {
        QAction* action = main.SSToolBarsMDIZX->Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        action->trigger();
    }
    // The total price of a task, as the bill recalculation wrote it.
    static double BillTotal(Poste* w, const QString& task) {
        return TaskField(w, task, QStringLiteral("WPRTotalPrice")).toDouble();
    }
    static int Forms() {
        int forms = 0;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            forms += r.kind == ui::DialogKind::Form ? 1 : 0;
        return forms;
    }

    std::vector<bool> locks_;
    std::function<void(bool)> savedSwitch_;
};

// The cost recalculation runs every sheet under its flag with the windows locked, then the bill.
TEST_F(RecalcCommandsTest, TheCostPricesRunEverySheetThenTheBill) {
    Poste* w = OpenThree();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(BillTotal(w, Second), 0);
    Shown shown;
    bool flagged = false, locked = false;
    AnswerProgressWindow(shown, {}, [&](Recalcul&) {
        flagged = w->State().FromCalculPR;
        locked = WindowsLocked;
    });
    main_->CalculPr();
    EXPECT_EQ(shown.tasks, (QStringList{QStringLiteral("Recalcul..."), QStringLiteral("Recalcul ") + Path(1),
                                        QStringLiteral("Recalcul ") + Path(2), QStringLiteral("Recalcul ") + Path(3)}));
    EXPECT_TRUE(flagged);
    EXPECT_TRUE(locked);
    EXPECT_FALSE(w->State().FromCalculPR);
    EXPECT_FALSE(w->State().NoMoreMessage);
    EXPECT_FALSE(w->State().SetOptionsOk);
    EXPECT_FALSE(WindowsLocked);
    for (int k = 1; k <= 3; ++k)
        EXPECT_DOUBLE_EQ(BillTotal(w, TaskIndex({1, k})), 10 * k) << k;
    EXPECT_EQ(DialogNumber6, -1);
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// In pricing mode 2 with coefficients typed by hand the cost command is the global recalculation:
// the sheets priced by the environment's refresh, the typed coefficients carried into the
// quotation, the bill recalculated.
TEST_F(RecalcCommandsTest, InModeTwoWithTypedCoefficientsTheCostPricesAreTheGlobalRecalculation) {
    Poste* w = OpenThree();
    ASSERT_NE(w, nullptr);
    w->PVMode = 2;
    w->CoeffsAreAutoSet = false;
    sheet::Workbook& environment = *w->State().EnvironBook;
    environment.SetNumberSRC(3, 2 + 4, 9, 1.7);
    environment.SetNumberSRC(4, 1 + 4, 7, 1.3);
    Shown shown;
    bool global = false;
    AnswerProgressWindow(shown, {}, [&](Recalcul&) { global = w->State().FromCalculGlobal; });
    main_->CalculPr();
    EXPECT_TRUE(global);
    EXPECT_EQ(shown.tasks.value(0), QStringLiteral("Recalc/Coeffs..."));
    EXPECT_EQ(shown.tasks.size(), 4);
    EXPECT_DOUBLE_EQ(Slot().LabourCoefficients[2], 1.7);
    EXPECT_DOUBLE_EQ(Slot().SupplyCoefficients[1], 1.3);
    EXPECT_EQ(main_->StatusText(1), QStringLiteral("Terminé"));
    EXPECT_FALSE(w->State().FromCalculGlobal);
    EXPECT_FALSE(w->State().CalcReallyEverything);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_DOUBLE_EQ(TaskField(w, Second, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 20);
    w->PVMode = 0;
}

// Without a quotation the commands recalculate nothing.
TEST_F(RecalcCommandsTest, WithoutAQuotationNothingIsRecalculated) {
    Poste* w = OpenThree();
    ASSERT_NE(w, nullptr);
    CloseWindow(w);
    main_->CalculPr();
    main_->CalculPartiel();
    EXPECT_EQ(Forms(), 0) << ScriptLog();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_FALSE(WindowsLocked);
}

// The partial recalculation follows the active view.
TEST_F(RecalcCommandsTest, ThePartialRecalculationFollowsTheView) {
    const struct {
        const char* view;
        int forms;
        double first, second;
        bool bill;
    } cases[] = {
        {"M", 0, 10, 0, false}, {"A", 1, 10, 20, true}, {"B", 1, 10, 20, true},
        {"E", 1, 10, 20, true}, {"N", 0, 0, 0, false},  {"T", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        const QString view = QString::fromLatin1(c.view);
        SCOPED_TRACE(c.view);
        Poste* w = OpenThree(QStringLiteral("Vue") + view);
        ASSERT_NE(w, nullptr);
        w->MenuStrip(view);
        ui::DoEvents();
        ASSERT_EQ(w->TheWhereAmIStringValue, view);
        ui::TestScript::ClearLog();
        Shown shown;
        if (c.forms)
            AnswerProgressWindow(shown);
        locks_.clear();
        RecordLocks();
        main_->CalculPartiel();
        ForMainOnly::EnableToolBars = savedSwitch_;
        EXPECT_EQ(Forms(), c.forms) << ScriptLog();
        EXPECT_DOUBLE_EQ(Priced(w, First), c.first);
        EXPECT_DOUBLE_EQ(Priced(w, Second), c.second);
        if (c.bill) {
            EXPECT_DOUBLE_EQ(BillTotal(w, Second), 20);
        }
        // Locked first, unlocked at the end.
        ASSERT_FALSE(locks_.empty());
        EXPECT_FALSE(locks_.front());
        EXPECT_TRUE(locks_.back());
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_TRUE(NoMessageShown()) << ScriptLog();
        CloseWindow(w);
    }
}

// The calculation tools reach the commands through each view's calculation menu.
TEST_F(RecalcCommandsTest, TheCalculationToolsReachTheCommands) {
    const struct {
        const char* view;
        const char* tool;
        int forms;
        const char* routine;
    } cases[] = {
        {"B", "ID_SommePR", 1, "MnuCalcItem_Click(4)"},
        {"M", "ID_Somme", 0, "MMnuCalcItem_Click(3)"},
        {"M", "ID_SommePR", 1, "MMnuCalcItem_Click(4)"},
        {"E", "ID_SommePR", 1, "EMnuCalcItem_Click(4)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.tool);
        Poste* w = OpenThree(QStringLiteral("Outil%1").arg(++n));
        ASSERT_NE(w, nullptr);
        w->MenuStrip(QString::fromLatin1(c.view));
        ui::DoEvents();
        ui::TestScript::ClearLog();
        w->State().CommandJournal.clear();
        Shown shown;
        if (c.forms)
            AnswerProgressWindow(shown);
        Trigger(*main_, QString::fromLatin1(c.tool));
        EXPECT_EQ(Forms(), c.forms) << ScriptLog();
        const std::vector<QString>& journal = w->CommandJournal();
        EXPECT_NE(std::find(journal.begin(), journal.end(), QString::fromLatin1(c.routine)), journal.end());
        EXPECT_DOUBLE_EQ(Priced(w, First), 10);
        EXPECT_FALSE(WindowsLocked);
        EXPECT_TRUE(NoMessageShown()) << ScriptLog();
        CloseWindow(w);
    }
}

} // namespace
