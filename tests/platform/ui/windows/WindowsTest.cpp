/*
 * Checks the helpers that lock, arrange, close, style and centre windows, and those that carry
 * drags and held presses. Most tests build real widgets, drive them through Qt calls or hand-made
 * events, and have callbacks note what they receive in a list whose order is then compared. The
 * MDI tests share a fixture with three forms already shown in an area. The hourglass depth is
 * shared by the whole process, so a test that raises it must bring it back to zero. Timing is
 * tested with a clock moved by hand.
 */
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/windows/DragDrop.h"
#include "platform/ui/windows/MdiArea.h"
#include "platform/ui/windows/Unload.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/ui/windows/WindowLock.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// ------------------------------------------------------------------------------ window lock

TEST(WindowLockGuard, EveryWayOutUnlocksAndClearsTheFlags) {
    QStringList calls;
    bool longOperation = false;
    bool windowsLocked = false;
    const auto enableAll = [&](bool enabled) { calls << (enabled ? "enable" : "disable"); };
    try {
        // Locking calls the switch with false, sets each flag it was given and shows the
        // hourglass. The throw below leaves the scope without a call to Release, so the destructor
        // alone has to undo all three.
        ui::WindowLockGuard lock(enableAll, {&longOperation, &windowsLocked});
        EXPECT_TRUE(longOperation && windowsLocked);
        EXPECT_TRUE(ui::IsBusyCursor());
        throw basic::Error(53);
    } catch (const basic::Error&) {
    }
    EXPECT_EQ(calls, (QStringList{"disable", "enable"}));
    EXPECT_FALSE(longOperation || windowsLocked);
    EXPECT_FALSE(ui::IsBusyCursor());

    // Released early, the end of the scope does nothing more.
    {
        // The last argument, false, leaves the hourglass out while the switch and the flag work as
        // before.
        ui::WindowLockGuard lock(enableAll, {&longOperation}, false);
        EXPECT_FALSE(ui::IsBusyCursor());
        lock.Release();
        EXPECT_FALSE(lock.Locked());
    }
    // Two calls come from the first lock and two from this one. A second unlock in the destructor
    // after Release would make it five.
    EXPECT_EQ(calls.size(), 4);
}

TEST(WindowLockGuard, AFailingSwitchStillClearsTheFlagsAndTheHourglass) {
    bool flag = false;
    {
        ui::WindowLockGuard lock(
            [](bool enabled) {
                // This switch fails only on unlocking, which happens in the destructor. An
                // exception leaving a destructor would normally end the program, so the guard has
                // to keep it inside and still clear the flag and the hourglass.
                if (enabled)
                    throw basic::Error(5);
            },
            {&flag});
    }
    EXPECT_FALSE(flag);
    EXPECT_FALSE(ui::IsBusyCursor());
    // A switch failing while locking leaves nothing locked behind it.
    EXPECT_THROW(ui::WindowLockGuard(
                     [](bool enabled) {
                         // Here the failure comes while the guard is being constructed. The
                         // destructor of an object that was never completed does not run, so the
                         // flag and the hourglass must be restored as the constructor is left, and
                         // the caller still receives the error.
                         if (!enabled)
                             throw basic::Error(5);
                     },
                     {&flag}),
                 basic::Error);
    EXPECT_FALSE(flag);
    EXPECT_EQ(ui::BusyCursor::Depth(), 0);
}

TEST(BusyCursor, NestedHourglassesShowUntilTheLastEnds) {
    {
        ui::BusyCursor outer;
        {
            ui::BusyCursor inner;
            // The depth counts the hourglasses alive at once: two here, one when the inner scope
            // ends, none after the outer one.
            EXPECT_EQ(ui::BusyCursor::Depth(), 2);
        }
        EXPECT_TRUE(ui::IsBusyCursor());
    }
    EXPECT_FALSE(ui::IsBusyCursor());
}

// ------------------------------------------------------------------------------- MDI area

class MdiAreaTest : public ::testing::Test {
protected:
    // Shows three forms in their frames. The signals are connected last, after the window is
    // exposed, so the activations caused by showing the forms are not noted in events.
    void SetUp() override {
        area.resize(900, 600);
        for (int i = 0; i < 3; ++i) {
            forms[i] = new QLabel(QStringLiteral("form %1").arg(i));
            forms[i]->setObjectName(QStringLiteral("Poste%1").arg(i));
            area.AddForm(*forms[i])->show();
        }
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        QObject::connect(&area, &ui::MdiArea::FormActivated,
                         [this](QWidget* f) { events << "activate " + f->objectName(); });
        QObject::connect(&area, &ui::MdiArea::FormDeactivated,
                         [this](QWidget* f) { events << "deactivate " + f->objectName(); });
    }
    ui::MdiArea area;
    QLabel* forms[3] = {};
    QStringList events;
};

TEST_F(MdiAreaTest, ActivationTellsTheFormLeftAndTheFormEntered) {
    area.setActiveSubWindow(ui::MdiArea::SubWindowOf(*forms[0]));
    // Drops what activating the first form noted, so the list holds just the change that follows.
    events.clear();
    area.setActiveSubWindow(ui::MdiArea::SubWindowOf(*forms[1]));
    EXPECT_EQ(events, (QStringList{"deactivate Poste0", "activate Poste1"}));
    EXPECT_EQ(area.ActiveForm(), forms[1]);
    // With no active frame there is no active form either, and callers of ActiveForm must expect
    // null.
    area.setActiveSubWindow(nullptr);
    EXPECT_EQ(area.ActiveForm(), nullptr);
}

TEST_F(MdiAreaTest, TilesPerAxisAndLinesUpIcons) {
    const QSize view = area.viewport()->size();
    // Mode 2 puts the windows one above the other at full width, mode 3 side by side at full
    // height, both in the order they were added.
    area.ArrangeWindows(2);
    for (int i = 0; i < 3; ++i) {
        const QRect g = ui::MdiArea::SubWindowOf(*forms[i])->geometry();
        EXPECT_EQ(g.width(), view.width());
        // Multiplying before dividing spreads the remainder over the windows: a view 500 pixels
        // high gives tops at 0, 166 and 333.
        EXPECT_EQ(g.top(), view.height() * i / 3);
    }
    area.ArrangeWindows(3);
    for (int i = 0; i < 3; ++i) {
        const QRect g = ui::MdiArea::SubWindowOf(*forms[i])->geometry();
        EXPECT_EQ(g.height(), view.height());
        EXPECT_EQ(g.left(), view.width() * i / 3);
    }
    // The middle form stays a normal window, so the icons must close up and leave no place for it.
    ui::MdiArea::SubWindowOf(*forms[0])->showMinimized();
    ui::MdiArea::SubWindowOf(*forms[2])->showMinimized();
    area.ArrangeWindows(4);
    const QRect first = ui::MdiArea::SubWindowOf(*forms[0])->geometry();
    const QRect second = ui::MdiArea::SubWindowOf(*forms[2])->geometry();
    EXPECT_EQ(first.left(), 0);
    // QRect::right is the last column inside the rectangle, so one more is the first free column.
    // In the same way bottom is the height less one when an icon touches the lower edge.
    EXPECT_EQ(second.left(), first.right() + 1);
    EXPECT_EQ(second.bottom(), area.viewport()->height() - 1);
}

TEST_F(MdiAreaTest, CascadeStepsTheWindowsOneTitleApartAtTwoThirdsOfTheArea) {
    // Starting from maximised frames shows that the cascade brings them back to normal before it
    // sets their places.
    for (QLabel* f : forms)
        ui::MdiArea::SubWindowOf(*f)->showMaximized();
    QMdiSubWindow* active = ui::MdiArea::SubWindowOf(*forms[1]);
    area.setActiveSubWindow(active);
    area.ArrangeWindows(1);
    const QSize view = area.viewport()->size();
    QStyleOptionTitleBar title;
    title.initFrom(active);
    // The step is asked of the style for this very frame, so the test holds for whatever title
    // height the platform's style uses. A step of zero would put all the expected corners on one
    // point, hence the assertion.
    const int step = active->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, active);
    ASSERT_GT(step, 0);
    // The active window comes last, in front, and stays active.
    const QLabel* order[3] = {forms[0], forms[2], forms[1]};
    for (int i = 0; i < 3; ++i) {
        QMdiSubWindow* sub = ui::MdiArea::SubWindowOf(*order[i]);
        EXPECT_FALSE(sub->isMaximized()) << i;
        // In a view of 900 by 600 each window measures 600 by 400, and with a step of 24 the third
        // one starts at 48,48.
        EXPECT_EQ(sub->geometry(), QRect(QPoint(i * step, i * step), QSize(view.width() * 2 / 3, view.height() * 2 / 3)))
            << i;
    }
    EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder).last(), active);
    EXPECT_EQ(area.activeSubWindow(), active);
}

TEST_F(MdiAreaTest, AWindowBroughtInFrontIsActiveAndMaximisedWhenTheActiveOneWas) {
    QMdiSubWindow* first = ui::MdiArea::SubWindowOf(*forms[0]);
    QMdiSubWindow* third = ui::MdiArea::SubWindowOf(*forms[2]);
    area.setActiveSubWindow(first);
    first->showMaximized();
    // The window brought forward takes over the maximised state of the one that was active, so the
    // user keeps a full view when changing windows.
    ui::MdiArea::ShowInFront(*third);
    EXPECT_EQ(area.activeSubWindow(), third);
    EXPECT_TRUE(third->isMaximized());
    EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder).last(), third);
    // From an icon, beside windows of normal size, it comes back at its normal size.
    third->showNormal();
    first->showMinimized();
    // The active window must now be one of normal size, because its state decides how the icon
    // comes back: a maximised one would have the icon maximised, as above.
    area.setActiveSubWindow(third);
    ui::MdiArea::ShowInFront(*first);
    EXPECT_EQ(area.activeSubWindow(), first);
    EXPECT_FALSE(first->isMinimized() || first->isMaximized());
}

TEST_F(MdiAreaTest, TheFramesMenuHoldsNoShortcut) {
    // A child added by the area's own call, as the main window adds the quotation windows.
    auto* form = new QLabel(QStringLiteral("added"));
    QMdiSubWindow* sub = area.addSubWindow(form);
    sub->show();
    // The list holds the three frames made by AddForm and the one from addSubWindow, so the menus
    // must be cleared for both ways of adding. Qt gives the Close entry of a frame's menu a key of
    // its own, which could compete with the same key elsewhere in the program.
    for (QMdiSubWindow* frame : area.subWindowList()) {
        ASSERT_NE(frame->systemMenu(), nullptr);
        for (QAction* action : frame->systemMenu()->actions())
            EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();
    }
}

TEST_F(MdiAreaTest, EnablingAWindowDoesNotMoveTheActivation) {
    area.setActiveSubWindow(ui::MdiArea::SubWindowOf(*forms[2]));
    // All three are disabled before one is enabled again, so for a while no enabled window is left
    // to hold the activation, yet the third form must still have it at the end.
    for (QLabel* f : forms)
        area.SetFormEnabled(*f, false);
    for (QLabel* f : forms)
        area.SetFormEnabled(*f, true);
    EXPECT_EQ(area.ActiveForm(), forms[2]);
    EXPECT_TRUE(ui::MdiArea::SubWindowOf(*forms[0])->isEnabled());
}

// ------------------------------------------------------------------------------ unloading

TEST(QueryUnload, TheModeSaysWhoClosesAndCancelKeepsTheWindow) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QList<int> modes;
    bool refuse = true;
    // A cancel other than 0 keeps the window open. The flag is captured by reference, so changing
    // refuse later changes the answer of this same query.
    new ui::QueryUnload(window, [&](int& cancel, int mode) {
        modes << mode;
        cancel = refuse ? 1 : 0;
    });
    // Unload asks with mode 1, while CloseAllWindows hands on the mode it is given, 2 and then 3
    // here. Both return false when the window refuses, and the window stays visible.
    EXPECT_FALSE(ui::Unload(window));
    EXPECT_FALSE(ui::CloseAllWindows(ui::vbAppWindows));
    EXPECT_TRUE(window.isVisible());
    refuse = false;
    EXPECT_TRUE(ui::CloseAllWindows(ui::vbAppTaskManager));
    EXPECT_FALSE(window.isVisible());
    // (The close box gives 0: Qt marks that event spontaneous, which no test can fake.)
    EXPECT_EQ(modes, (QList<int>{1, 2, 3}));
}

TEST(QueryUnload, AMinimiseCanBeRefused) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The unload callback is left empty, as only the refusal of a minimise matters here.
    auto* query = new ui::QueryUnload(window, {});
    int asked = 0;
    query->SetMinimizeRefusal([&] {
        ++asked;
        return true;
    });
    // Qt reports a state change after the new state is set, so refusing means putting the old
    // state back. The count of one shows that this restoring does not ask again.
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.isMinimized());
}

// ------------------------------------------------------------------------------ window kinds

TEST(WindowKinds, BorderStylesGiveTheirKindBoxesAndFixedSizes) {
    // The three box fields are both what is asked for and what the flags must show afterwards. The
    // type, the missing frame and the fixed size follow from the style alone.
    struct Case {
        ui::BorderStyle style;
        bool min, max, close;
        Qt::WindowType type;
        bool frameless, fixed;
    };
    const Case cases[] = {
        {ui::BorderStyle::FixedDialog, false, false, true, Qt::Dialog, false, true},
        {ui::BorderStyle::FixedToolWindow, false, false, false, Qt::Tool, false, true},
        {ui::BorderStyle::SizableToolWindow, false, false, true, Qt::Tool, false, false},
        {ui::BorderStyle::Sizable, true, true, true, Qt::Window, false, false},
        {ui::BorderStyle::FixedSingle, true, false, true, Qt::Window, false, true},
        {ui::BorderStyle::None, false, false, false, Qt::Window, true, false},
    };
    for (const Case& c : cases) {
        QWidget form;
        form.resize(300, 200);
        // Set before the style is applied: the style rewrites the window flags, and this one has
        // to survive that.
        form.setWindowFlag(Qt::WindowStaysOnTopHint);
        ui::ApplyBorderStyle(form, c.style, c.min, c.max, c.close);
        const Qt::WindowFlags flags = form.windowFlags();
        const int style = static_cast<int>(c.style);
        EXPECT_EQ(form.windowType(), c.type) << style;
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), c.frameless) << style;
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.min) << style;
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.max) << style;
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.close) << style;
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint)) << "a topmost form stays topmost " << style;
        // A fixed size is expressed by equal minimum and maximum sizes. A plain widget starts with
        // 0 by 0 and a very large maximum, so the two differ for the other styles.
        EXPECT_EQ(form.minimumSize() == form.maximumSize(), c.fixed) << style;
    }
}

TEST(WindowKinds, TopmostDialogsKeepShowingAndTheMainWindowIsOnlyRaised) {
    QDialog dialog;
    dialog.show();
    ui::SetTopmost(dialog, true);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.isVisible()) << "changing the flags hid it; it shows again";
    ui::SetTopmost(dialog, false);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.isVisible());

    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // A main window keeps its flags, so it is spared the hiding that Qt does whenever the flags of
    // a window change.
    ui::SetTopmost(main, true);
    EXPECT_FALSE(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(main.isVisible());
}

TEST(WindowKinds, SideWindowsFloatOverTheOwnersWindowAndCloseWithTheOwner) {
    QMainWindow main;
    auto* area = new ui::MdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    auto* article = new QWidget;
    area->AddForm(*article);
    article->show();
    bool refuse = true;
    new ui::QueryUnload(*article, [&](int& cancel, int) { cancel = refuse ? 1 : 0; });
    // A QPointer turns null when its widget is destroyed, so the test can tell a side window that
    // was closed from one that was deleted.
    QPointer<QWidget> side = new QWidget;
    // The article sits inside an MDI frame and is no window of its own, so the side window gets
    // the main window as its parent but still follows the article's closing.
    ui::MakeSideWindow(*side, *article);
    side->show();
    EXPECT_EQ(side->parentWidget(), &main);
    EXPECT_EQ(side->windowType(), Qt::Tool);

    // A refused close leaves both open.
    EXPECT_FALSE(ui::Unload(*article));
    // Lets queued events run, so a hide that was only posted would be noticed by the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(side->isVisible());

    refuse = false;
    // This close goes to the frame round the article and not to the article itself, and the side
    // window must follow all the same.
    EXPECT_TRUE(ui::Unload(*ui::MdiArea::SubWindowOf(*article)));
    QCoreApplication::processEvents();
    // Closing hides the side window without deleting it, so the object must still be there to be
    // asked.
    ASSERT_TRUE(side);
    EXPECT_FALSE(side->isVisible());

    // Destroyed without a close, the owner takes its side window down all the same.
    auto* other = new QWidget;
    area->AddForm(*other);
    other->show();
    QPointer<QWidget> side2 = new QWidget;
    ui::MakeSideWindow(*side2, *other);
    side2->show();
    // Deleting the frame deletes the form in it, and no close event is sent. The side window must
    // react to the owner's destruction, and may end up either hidden or deleted.
    delete ui::MdiArea::SubWindowOf(*other);
    EXPECT_FALSE(side2 && side2->isVisible());
    // If the side window is already gone the pointer is null, and deleting null does nothing. A
    // live one leaves the main window's list of children, so it is not deleted twice.
    delete side2;
    delete side;
}

TEST(WindowKinds, CentringPutsTheFrameInTheMiddleOfTheScreenOrOfTheOwner) {
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog;
    dialog.resize(200, 100);
    ui::CenterOnOwner(dialog, owner);
    const QPoint ownerCentre = owner.frameGeometry().center();
    const QPoint centre = dialog.frameGeometry().center();
    // Halving an odd difference loses up to a pixel on each axis, and the Manhattan length adds
    // both axes, hence the allowance of two.
    EXPECT_LE((centre - ownerCentre).manhattanLength(), 2);

    ui::CenterOnScreen(dialog);
    // The available geometry leaves out panels and docks, so the middle can differ from that of
    // the whole screen.
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

// ---------------------------------------------------------------------------- drag and drop

TEST(DropTarget, GetsTheSourceWithTheOriginalStatesAndRefusesForeignDrags) {
    QWidget target;
    target.resize(200, 100);
    QStringList seen;
    new ui::DropTarget(
        target,
        [&](const ui::DragSource& s, QPoint p, int state, bool& accept) {
            seen << QStringLiteral("over %1 %2 %3,%4").arg(s.controlName).arg(state).arg(p.x()).arg(p.y());
            // The source below is named "Frame1", with a capital, and is still refused, so
            // IsControl compares names without regard to case.
            accept = !s.IsControl(QStringLiteral("frame1"));
        },
        [&](const ui::DragSource& s, QPoint p) {
            seen << QStringLiteral("drop %1 %2 %3 %4,%5")
                        .arg(s.controlName, s.formName, s.myId.toString())
                        .arg(p.x())
                        .arg(p.y());
        });

    // The value 7 travels with the drag as the source's id and comes back in the drop line of the
    // list.
    ui::DragData data(ui::DragSource{QStringLiteral("F1BookART"), QStringLiteral("ListArtMatrix"), 7});
    QDragEnterEvent enter(QPoint(10, 20), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(30, 40), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &move);
    QDragLeaveEvent leave;
    // A leave event carries neither data nor position, so the target has to remember the source
    // from the enter event. That is why only the start of this entry is compared further down.
    QApplication::sendEvent(&target, &leave);
    // The leave ended the first drag, so a new enter must come before the drop.
    QDragEnterEvent again(QPoint(1, 2), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &again);
    QDropEvent drop(QPointF(31, 41), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &drop);
    EXPECT_TRUE(drop.isAccepted());

    ui::DragData splitter(ui::DragSource{QStringLiteral("Frame1"), QStringLiteral("Poste"), 0});
    QDragEnterEvent refused(QPoint(5, 5), Qt::MoveAction, &splitter, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData foreign;
    // The text equals a control's name, but this is no DragData. The source is therefore null and
    // the callback is not called, which keeps the list at six entries.
    foreign.setText(QStringLiteral("F1BookART"));
    QDragEnterEvent other(QPoint(1, 1), Qt::MoveAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(&target, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_EQ(ui::DragSourceOf(&foreign), nullptr);

    // Stops the test when the count is wrong, as the lines below read entries 0 to 5. The states
    // among them are 0 on entering, 2 on moving and 1 on leaving.
    ASSERT_EQ(seen.size(), 6) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("over F1BookART 0 10,20"));
    EXPECT_EQ(seen[1], QStringLiteral("over F1BookART 2 30,40"));
    EXPECT_TRUE(seen[2].startsWith(QStringLiteral("over F1BookART 1 ")));
    EXPECT_EQ(seen[3], QStringLiteral("over F1BookART 0 1,2"));
    EXPECT_EQ(seen[4], QStringLiteral("drop F1BookART ListArtMatrix 7 31,41"));
    EXPECT_EQ(seen[5], QStringLiteral("over Frame1 0 5,5"));
    EXPECT_TRUE(data.hasFormat(QString::fromLatin1(ui::DragMimeType)));
}

TEST(PressAndHold, FiresOnlyWhenTheButtonStaysDownLongEnough) {
    // Time passes for the hold only through Advance, so the limits can be tested to the
    // millisecond without waiting.
    basic::ScopedTestClock clock;
    QWidget widget;
    widget.resize(100, 100);
    ui::PressAndHold hold(widget, 600);
    QSignalSpy held(&hold, &ui::PressAndHold::Held);

    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    // One millisecond short of the 600 asked for; the next step of one reaches it, and the signal
    // brings the place of the press.
    clock.Advance(599);
    EXPECT_EQ(held.count(), 0);
    clock.Advance(1);
    ASSERT_EQ(held.count(), 1);
    EXPECT_EQ(held[0][0].toPoint(), QPoint(10, 10));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(10, 10));

    // Released early: nothing.
    hold.SetInterval(400);
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    clock.Advance(300);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    // Together 800 ms have passed since the press, well over the 400 of the new interval, so only
    // the release can have stopped it. The count of one is from the first press.
    clock.Advance(500);
    EXPECT_EQ(held.count(), 1);
}

} // namespace
