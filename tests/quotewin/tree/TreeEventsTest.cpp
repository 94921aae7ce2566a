#include "tests/quotewin/tree/TreeFixture.h"

#include "platform/ui/Timer.h"
#include "platform/ui/controls/TextBox.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <utility>

namespace {

using testsupport::TaskIndex;
using testsupport::TreeFixture;

class TreeEventsTest : public TreeFixture {
protected:
    Poste* OpenBranches() {
        auto designed = Task({1, 2, 1}, 5, QStringLiteral("2.1"));
        designed.thirdLines = QStringLiteral("Enduit\r\nde façade");
        Poste* w = OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")),
                              Task({1, 1, 1}, 2, QStringLiteral("1.1")), Task({1, 1, 2}, 3, QStringLiteral("1.2")),
                              Task({1, 2}, 4, QStringLiteral("2")), designed});
        if (w) {
            w->show();
            w->Tree().DevelopTheTask();
        }
        return w;
    }
    // Where a user points at a node: the middle of its line in the tree's viewport.
    static QPoint On(Poste& w, const char* key) {
        Tree(w).EnsureVisible(QString::fromLatin1(key));
        return Tree(w).NodeRect(QString::fromLatin1(key)).center();
    }
    // The pointer moved over the tree with no button down.
    static void Move(Poste& w, const QPoint& at) {
        QWidget* viewport = Tree(w).viewport();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    static void Click(Poste& w, const char* key, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Tree(w).viewport(), button, {}, On(w, key));
        QApplication::processEvents();
    }
};

// A click on a task of the tree is how a contractor picks the task to work on: in the build-up
// view it opens that task's sheet, in the bill view it moves the bill onto the task, and in the
// reorganisation view it reads nothing.
TEST_F(TreeEventsTest, AClickOnATaskReadsItInTheViewsThatFollowTheTree) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->MenuStrip(QStringLiteral("M"));
    ASSERT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
    Click(*w, "5A");
    EXPECT_EQ(Tree(*w).SelectedItem(), QStringLiteral("5A"));
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 2, 1}));
    // A branch opens the nearest sheet under it.
    Click(*w, "1A");
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 1, 1}));
    const int loads = w->BuildUp().SheetLoads;
    Click(*w, "3A");
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 1, 2}));
    // Read once: the release over the node and the click that follows do not open it twice.
    EXPECT_EQ(w->BuildUp().SheetLoads, loads + 1);

    w->MenuStrip(QStringLiteral("B"));
    Click(*w, "2A");
    EXPECT_EQ(w->Tree().LastReadTaskIndex, TaskIndex({1, 1, 1}));

    w->MenuStrip(QStringLiteral("T"));
    Click(*w, "4A");
    EXPECT_EQ(w->Tree().LastReadTaskIndex, TaskIndex({1, 1, 1}));
}

// The pointer resting on a task shows its item code and designation on one line, half a second
// later; moving along the same line keeps the box as it is.
TEST_F(TreeEventsTest, ThePointerOnATaskShowsItsCodeAndDesignation) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->MenuStrip(QStringLiteral("A"));
    ui::TextBox& box = *w->MText2;
    Move(*w, On(*w, "5A"));
    EXPECT_FALSE(box.isVisibleTo(w));
    ASSERT_TRUE(w->MTimer1->Enabled());
    w->Tree().MTimer1_Timer();
    EXPECT_TRUE(box.isVisibleTo(w));
    EXPECT_EQ(box.text(), QStringLiteral("2.1 - Enduit  de façade"));
    EXPECT_FALSE(w->MTimer1->Enabled());

    Move(*w, On(*w, "5A") + QPoint(8, 0));
    EXPECT_FALSE(w->MTimer1->Enabled());
    EXPECT_TRUE(box.isVisibleTo(w));

    Move(*w, On(*w, "2A"));
    w->Tree().MTimer1_Timer();
    EXPECT_EQ(box.text(), QStringLiteral("1.1 - "));

    // Below the last node: the box goes.
    Move(*w, QPoint(5, Tree(*w).viewport()->height() - 2));
    EXPECT_FALSE(box.isVisibleTo(w));

    // Shown, then the pointer goes straight from the tree onto a sheet: the box would stay over
    // the sheet's cells until the pointer came back to the tree.
    for (const auto& [view, sheet] : {std::pair{"A", 0}, std::pair{"M", 2}}) {
        w->MenuStrip(QString::fromLatin1(view));
        Move(*w, On(*w, "5A"));
        w->Tree().MTimer1_Timer();
        ASSERT_TRUE(box.isVisibleTo(w)) << view;
        QWidget* grid = w->F1Book1(sheet);
        ASSERT_NE(grid, nullptr);
        QWidget* cells = grid->childAt(grid->rect().center());
        ASSERT_NE(cells, nullptr) << view;
        const QPoint at = cells->rect().center();
        QMouseEvent move(QEvent::MouseMove, at, cells->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(cells, &move);
        EXPECT_FALSE(box.isVisibleTo(w)) << view;
    }
}

// The right button opens the main window's tree menu of the view, and none in the other views.
TEST_F(TreeEventsTest, TheRightButtonOpensTheTreeMenuOfTheView) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    struct Case {
        const char* view;
        const char* menu;
    };
    const Case cases[] = {{"A", "PopUpEditArborescence"}, {"B", "PopUpEditArborescence"},
                          {"M", "PopUpEditCatalog"}, {"E", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        w->MenuStrip(QString::fromLatin1(c.view));
        QTest::mousePress(Tree(*w).viewport(), Qt::RightButton, {}, On(*w, "2A"));
        QApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        if (c.menu) {
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(qobject_cast<QMenu*>(popup)->title(), QString::fromLatin1(c.menu));
            popup->close();
        } else {
            EXPECT_EQ(popup, nullptr);
        }
        QTest::mouseRelease(Tree(*w).viewport(), Qt::RightButton, {}, On(*w, "2A"));
    }
}

} // namespace
