// Manual drags between the list boxes of a form: the drag icon, the events the target receives
// and the source they name, played through the drag events a pointer produces.
#include "platform/ui/Events.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/metrics/Twips.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <array>
#include <gtest/gtest.h>

namespace {

// The rate-kind lists of the price breakdown settings: four sorted lists of one array; a drop on
// another list moves the source's selected item, a drop on the source itself beeps.
struct RateLists : ::testing::Test {
    // The four lists share the object name "List1", so a drag source's control name cannot tell
    // them apart and Index has to compare the controls themselves. Each list gets its own pair of
    // handlers, with its number captured as i, so a line in the log shows which list was the
    // target.
    void SetUp() override {
        form.setObjectName(QStringLiteral("DecompSettings"));
        auto* layout = new QVBoxLayout(&form);
        QPixmap icon(16, 16);
        icon.fill(Qt::darkBlue);
        for (int i = 0; i < 4; ++i) {
            lists[i] = new ui::ListBox(&form);
            lists[i]->setObjectName(QStringLiteral("List1"));
            lists[i]->SetSorted(true);
            lists[i]->SetDragIcon(icon);
            layout->addWidget(lists[i]);
            QObject::connect(lists[i], &ui::ListBox::DragOver,
                             [this, i](const ui::DragSource& s, int x, int y, int state) {
                                 // HitTest turns the pointer position into the item below it, or
                                 // -1 where there is none, so one log line checks the target, the
                                 // source, the state and the coordinates together.
                                 seen << QStringLiteral("over %1 from %2 state %3 item %4")
                                             .arg(i)
                                             .arg(Index(s))
                                             .arg(state)
                                             .arg(lists[i]->HitTest(x, y));
                             });
            QObject::connect(lists[i], &ui::ListBox::DragDrop, [this, i](const ui::DragSource& s, int, int) {
                seen << QStringLiteral("drop %1 from %2 %3")
                            .arg(i)
                            .arg(Index(s))
                            .arg(s.controlName + u'/' + s.formName);
                // The cast gives null when the source control is gone or is not a list box. A null
                // source never equals lists[i], so it passes the next test and is stopped by the
                // check after it.
                ui::ListBox* source = qobject_cast<ui::ListBox*>(s.control.data());
                if (source == lists[i]) {
                    ui::Beep();
                    return;
                }
                if (!source || source->ListIndex() < 0)
                    return;
                // The index is kept in a local and the text is copied to the target before the row
                // is removed. With RemoveItem first, the text would be lost and the index would
                // point at another row or past the end.
                const int from = source->ListIndex();
                lists[i]->AddItem(source->List(from));
                source->RemoveItem(from);
            });
        }
        lists[0]->AddItems({QStringLiteral("MO 01 - Maçon"), QStringLiteral("MO 02 - Coffreur")});
        lists[3]->AddItem(QStringLiteral("FO 00 - Matériels non spécifiés"));
        form.resize(300, 600);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The runner captures this fixture and is held outside it, so it is cleared here; otherwise a
    // later drag would call into a destroyed object.
    void TearDown() override { ui::SetDragRunner({}); }

    // Gives the position of the drag's source among the four lists, or -1 when the source is none
    // of them.
    int Index(const ui::DragSource& s) const {
        for (int i = 0; i < 4; ++i)
            if (s.Is(lists[i]))
                return i;
        return -1;
    }

    // The pointer enters `target` at its first item, moves to its middle and lets go there.
    void PlayDragOnto(ui::ListBox* target) {
        // This only installs the runner. Its body plays when Drag is called, so a test calls
        // PlayDragOnto first and Drag afterwards.
        ui::SetDragRunner([this, target](QWidget& control, QMimeData* data, const QPixmap& icon) {
            // Read here because both states hold only while the drag runs; the tests check after
            // Drag returns that they are off again. The cast is not tested for null, so the
            // dragged control must be a ListBox.
            runnerSawDragging = qobject_cast<ui::ListBox*>(&control)->Dragging() && ui::DragInProgress();
            runnerIcon = icon;
            QWidget* viewport = target->viewport();
            // Near the top edge, this point falls on the first row if the target has one. The
            // middle of the viewport, with few rows in a tall list, lies below them.
            const QPoint top(10, 5);
            const QPoint middle = viewport->rect().center();
            QDragEnterEvent enter(top, Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(middle, Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &move);
            QDropEvent drop(QPointF(middle), Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &drop);
            // The drop's acceptance is handed back as the outcome of the drag, as a real drag loop
            // would report it.
            return drop.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
        });
    }

    QWidget form;
    // Plain pointers: the lists are children of the form, which deletes them.
    std::array<ui::ListBox*, 4> lists{};
    // The log of events in the order they arrived, written by the handlers in SetUp and compared
    // as a whole by the tests.
    QStringList seen;
    bool runnerSawDragging = false;
    QPixmap runnerIcon;
};

TEST_F(RateLists, ADropOnAnotherListMovesTheSelectedItemAndNamesItsSource) {
    lists[0]->SetListIndex(1); // "MO 02 - Coffreur"
    PlayDragOnto(lists[2]);
    lists[0]->Drag(ui::vbBeginDrag);
    EXPECT_TRUE(runnerSawDragging);
    EXPECT_FALSE(lists[0]->Dragging());
    EXPECT_FALSE(ui::DragInProgress());
    // Equal cache keys mean that both pixmaps share the same contents, which is stricter than
    // comparing sizes.
    EXPECT_EQ(runnerIcon.cacheKey(), lists[0]->DragIcon().cacheKey());
    // List 2 is still empty during the drag, so both points hit no item and give -1. Entering and
    // moving each raise DragOver, told apart by the state, before the single DragDrop.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("over 2 from 0 state %1 item -1").arg(ui::DropEnter),
                                 QStringLiteral("over 2 from 0 state %1 item -1").arg(ui::DropOver),
                                 QStringLiteral("drop 2 from 0 List1/DecompSettings")}));
    ASSERT_EQ(lists[0]->ListCount(), 1);
    EXPECT_EQ(lists[0]->List(0), QStringLiteral("MO 01 - Maçon"));
    ASSERT_EQ(lists[2]->ListCount(), 1);
    EXPECT_EQ(lists[2]->List(0), QStringLiteral("MO 02 - Coffreur"));

    // Into a list that holds items already: sorted into place, and the target's item under the
    // pointer is what HitTest finds.
    lists[2]->SetListIndex(0);
    // The first drag left three lines, so without this value(0) below would read one of those.
    seen.clear();
    PlayDragOnto(lists[3]);
    lists[2]->Drag();
    // value(0) gives an empty string if nothing was logged, so a missing event fails the check
    // instead of reading out of range.
    EXPECT_TRUE(seen.value(0).startsWith(QStringLiteral("over 3 from 2 state 0 item 0")));
    EXPECT_EQ(lists[3]->List(0), QStringLiteral("FO 00 - Matériels non spécifiés"));
    EXPECT_EQ(lists[3]->List(1), QStringLiteral("MO 02 - Coffreur"));
    EXPECT_EQ(lists[2]->ListCount(), 0);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(RateLists, ADropOnTheSourceListBeepsAndMovesNothing) {
    lists[0]->SetListIndex(0);
    PlayDragOnto(lists[0]);
    lists[0]->Drag();
    EXPECT_EQ(seen.last(), QStringLiteral("drop 0 from 0 List1/DecompSettings"));
    // The handler returns after the beep, before AddItem and RemoveItem, so both items remain.
    EXPECT_EQ(lists[0]->ListCount(), 2);
    ASSERT_FALSE(ui::TestScript::Log().empty());
    EXPECT_EQ(ui::TestScript::Log().back().kind, ui::DialogKind::Beep);
}

TEST_F(RateLists, OnlyBeginDragStartsAndForeignDragsNeverArrive) {
    int runs = 0;
    // This runner sends no events and only counts its calls, which leaves the log empty for the
    // last check of the test.
    ui::SetDragRunner([&](QWidget&, QMimeData*, const QPixmap&) {
        ++runs;
        return Qt::IgnoreAction;
    });
    lists[0]->Drag(ui::vbEndDrag);
    lists[0]->Drag(ui::vbCancelDrag);
    EXPECT_EQ(runs, 0);
    lists[0]->Drag(ui::vbBeginDrag);
    EXPECT_EQ(runs, 1);

    // Plain text that did not come from a list's Drag. It goes straight to the viewport, past the
    // runner, as a drag from another program would.
    QMimeData foreign;
    foreign.setText(QStringLiteral("MO 01"));
    QDragEnterEvent other(QPoint(5, 5), Qt::MoveAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(lists[1]->viewport(), &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_TRUE(seen.isEmpty());
}

} // namespace
