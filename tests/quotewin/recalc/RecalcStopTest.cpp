#include "tests/quotewin/recalc/RecalcFixture.h"

#include "core/ForMainOnly.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Folders.h"

#include <QAction>
#include <QTest>

namespace {

using testsupport::NoMessageShown;
using testsupport::QuotationContent;
using testsupport::ScriptLog;
using testsupport::TaskIndex;

// The stop button of the progress window, and the rest of the program while a run is on: only
// that button takes the user's input, and nothing the program's windows or timers start meanwhile
// runs inside the run.
class RecalcStopTest : public testsupport::RecalcFixture {
protected:
    // Three leaves of 42 lines worth 1 each, every leaf to be calculated again, opened for a cost
    // recalculation whose earlier steps went well.
    Poste* OpenThree() {
        QuotationContent c = Leaves(3);
        for (int k = 1; k <= 3; ++k) {
            c.tasks[size_t(k)].dataIsWrong = true;
            for (int n = 1; n <= 42; ++n)
                c.lines.push_back(Line(TaskIndex({1, k}), n, {{Qty, 1}, {Price, 1}}));
        }
        Poste* w = OpenQuotation(c);
        if (w) {
            w->State().FromCalculPR = true;
            DialogNumber6 = -1;
        }
        return w;
    }
    void TearDown() override {
        if (Poste* w = Current())
            w->State().FromCalculPR = false;
        RecalcFixture::TearDown();
    }
    // A press of the window's stop button as the user makes it, through the window system.
    static void PressStop(Recalcul& window) {
        QWidget* button = window.CommandCalc1;
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
    }
    static bool At(const Recalcul& window, const QString& task, const QString& lines) {
        return window.LabelCalc3->Caption() == task && window.Evolut->Caption() == lines;
    }
};

TEST_F(RecalcStopTest, TheStopButtonEndsTheRunAfterTheLineItIsOn) {
    Poste* w = OpenThree();
    ASSERT_NE(w, nullptr);
    bool pressed = false;
    QString caption;
    bool enabled = true;
    RunInWindow(QStringLiteral("RECALCUL"), {}, [&](Recalcul& window) {
        if (pressed || !At(window, QStringLiteral("Recalcul ") + Path(2), QStringLiteral("0010/0042")))
            return;
        pressed = true;
        PressStop(window);
        caption = window.CommandCalc1->Caption();
        enabled = window.CommandCalc1->isEnabled();
        // A second press does nothing more.
        PressStop(window);
    });
    ASSERT_TRUE(pressed);
    EXPECT_EQ(caption, QStringLiteral("Arrêt en cours..."));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(Recalcul::Shown(), nullptr);

    // The sheet before is kept, the stopped one keeps its lines done and is marked, the next one
    // is not reached.
    EXPECT_EQ(TaskField(w, First, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 42);
    EXPECT_FALSE(TaskField(w, First, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_EQ(Priced(w, Second), 10);
    EXPECT_EQ(LineField(w, Second, 0, QStringLiteral("Unit")).toString(), QStringLiteral("RECALC!"));
    EXPECT_TRUE(TaskField(w, Second, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_EQ(Priced(w, Third), 0);
    EXPECT_EQ(DialogNumber6, 0);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// A press while the window waits for its run to start holds for the run: its first sheet stops
// after its first line.
TEST_F(RecalcStopTest, AStopPressedBeforeTheRunStartsHoldsForIt) {
    Poste* w = OpenThree();
    ASSERT_NE(w, nullptr);
    bool pressed = false;
    RunInWindow(QStringLiteral("RECALCUL"), {}, [&](Recalcul& window) {
        if (!pressed)
            PressStop(window);
        pressed = true;
    });
    EXPECT_EQ(Priced(w, First), 1);
    EXPECT_EQ(LineField(w, First, 0, QStringLiteral("Unit")).toString(), QStringLiteral("RECALC!"));
    EXPECT_EQ(Priced(w, Second), 0);
    EXPECT_EQ(DialogNumber6, 0);
}

// A stopped update reports nothing: its report is deleted.
TEST_F(RecalcStopTest, AStoppedUpdateLeavesNoReport) {
    Poste* w = OpenThree();
    ASSERT_NE(w, nullptr);
    const QString report = winsys::TempFolder() + QStringLiteral("UDTERROR.TMP");
    bool pressed = false;
    RunInWindow(QStringLiteral("UPDATE"), {}, [&](Recalcul& window) {
        if (!pressed && window.LabelCalc3->Caption() == QStringLiteral("Mise à jour ") + Path(2)) {
            pressed = true;
            PressStop(window);
        }
    });
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(fs::FileExists(report));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// Keys and clicks on the main window, tool commands, the program's timers and new calls of the
// recalculation all do nothing while a run is on; the run goes on to its end.
TEST_F(RecalcStopTest, NothingStartedDuringARunRunsInsideIt) {
    Poste* w = OpenThree();
    ASSERT_NE(w, nullptr);
    w->State().FromCalculPR = false;
    w->State().CommandJournal.clear();
    const QString handOff = ProgramFolder + MDIZX::HandOffName;
    const bool timer2 = main_->Timer2->Enabled();
    bool tried = false;
    int enginesWithin = 0;
    const Shown shown = RunInWindow(QStringLiteral("RECALCUL"), {}, [&](Recalcul& window) {
        if (tried || !At(window, QStringLiteral("Recalcul ") + Path(2), QStringLiteral("0020/0042")))
            return;
        tried = true;
        QWindow* main = main_->windowHandle();
        QTest::keyClick(main, Qt::Key_Delete);
        QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(main, Qt::Key_F9);
        QTest::mouseClick(main, Qt::LeftButton, {}, QPoint(main_->width() / 2, main_->height() / 2));
        // Escape does not close the window.
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        for (const char* id : {"ID_SommePR", "ID_SommePRPV", "ID_Save", "ID_Annuler"})
            if (QAction* action = main_->SSToolBarsMDIZX->Action(QString::fromLatin1(id)))
                action->trigger();
        // A second start hands a file over; the highlighter and the task display wait too.
        fs::WriteTextLines(handOff, {Folder + QStringLiteral("Autre.DEV")});
        emit main_->Timer2->Tick();
        emit main_->StabiloTimer->Tick();
        w->Timer8->SetEnabled(true);
        emit w->Timer8->Tick();
        const int labels = window.Evolut->Caption().size();
        ForMainOnly::RecalcMinutes(0);
        main_->CalculPr();
        main_->CalculPartiel();
        ForMainOnly::RunRecalculation(0);
        enginesWithin = labels == window.Evolut->Caption().size() ? 0 : 1;
    });
    ASSERT_TRUE(tried);
    EXPECT_EQ(enginesWithin, 0);
    EXPECT_EQ(shown.tasks, (QStringList{QStringLiteral("Recalcul..."), QStringLiteral("Recalcul ") + Path(1),
                                        QStringLiteral("Recalcul ") + Path(2), QStringLiteral("Recalcul ") + Path(3)}));
    for (const QString& task : {First, Second, Third})
        EXPECT_EQ(TaskField(w, task, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 42);
    EXPECT_EQ(w->CommandJournal(), std::vector<QString>{});
    EXPECT_EQ(OpenCount(), 1);
    // What waited runs once the run is over: the hand-off is still there for Timer2.
    EXPECT_TRUE(fs::FileExists(handOff));
    EXPECT_EQ(main_->Timer2->Enabled(), timer2);
    EXPECT_TRUE(w->Timer8->Enabled());
    ForMainOnly::DeleteFileIfExists(handOff);
    w->Timer8->SetEnabled(false);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

} // namespace
