// The tree view driven as the forms drive it: nodes by key, relatives, errors, clicks, pictures.
#include "platform/ui/controls/TreeView.h"
#include "platform/basic/Error.h"
#include "platform/ui/controls/ImageList.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Exercises the tree view through string keys: nodes are added relative to others, moved, renamed,
// removed, clicked and dragged over. Most tests start from the five-node tree that the fixture
// builds afresh for each, and read it back through the key-based queries; the volume test fills a
// tree of its own. Refused calls go through this helper, which turns a basic::Error into its
// number and gives 0 when nothing was thrown. Mouse and drag events are sent to the viewport in
// pixels, whereas the tree's own signals and HitTest work in twips, 15 to the pixel.
int ErrorOf(const std::function<void()>& act) {
    try {
        act();
    } catch (const basic::Error& e) {
        return e.Number();
    }
    return 0;
}

// root > A (a1, a2) , B
struct Family : ::testing::Test {
    // Each test gets a new fixture object and so a new tree; nothing carries over from one test to
    // the next.
    ui::TreeView tree;
    // Parents are added before their children, because a relative that does not exist raises an
    // error. The empty relative of the first call makes 0A a root.
    void SetUp() override {
        tree.Add({}, ui::tvwLast, QStringLiteral("0A"), QStringLiteral("Devis"));
        tree.Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("1A"), QStringLiteral("Gros oeuvre"));
        tree.Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("4A"), QStringLiteral("Peinture"));
        tree.Add(QStringLiteral("1A"), ui::tvwChild, QStringLiteral("2A"), QStringLiteral("Fondations"));
        tree.Add(QStringLiteral("1A"), ui::tvwChild, QStringLiteral("3A"), QStringLiteral("Murs"));
    }
    // Reads the order of the children as the tree reports it, from the first child along the Next
    // links. An empty key ends the walk, and a node without children gives an empty list.
    QStringList ChildrenOf(const QString& key) {
        QStringList keys;
        for (QString k = tree.Child(key); !k.isEmpty(); k = tree.Next(k))
            keys << k;
        return keys;
    }
};

// Each case adds one node beside or under an existing one, checks the order under 1A and removes
// it again, so that the next case starts from 2A, 3A.
TEST_F(Family, RelativesPlaceNodesAndTheFamilyReadsBack) {
    struct Case {
        const char* relative;
        int relationship;
        const char* key;
        QStringList expectedUnder1A;
    };
    // Next and Previous place the node right beside its relative, First and Last at the ends of
    // the relative's siblings, and Child at the end of the relative's own children.
    const Case cases[] = {
        {"2A", ui::tvwNext, "x1", {"2A", "x1", "3A"}},  {"3A", ui::tvwPrevious, "x2", {"2A", "x2", "3A"}},
        {"3A", ui::tvwFirst, "x3", {"x3", "2A", "3A"}}, {"2A", ui::tvwLast, "x4", {"2A", "3A", "x4"}},
        {"1A", ui::tvwChild, "x5", {"2A", "3A", "x5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        tree.Add(QString::fromUtf8(c.relative), c.relationship, QString::fromUtf8(c.key),
                 QStringLiteral("t"));
        EXPECT_EQ(ChildrenOf(QStringLiteral("1A")), c.expectedUnder1A);
        // Without this the nodes would pile up and each later expected list would be wrong.
        tree.Remove(QString::fromUtf8(c.key));
    }
    EXPECT_EQ(tree.Parent(QStringLiteral("2A")), QStringLiteral("1A"));
    // A root has no parent, and a first sibling has no previous one; both are answered with an
    // empty key and no error.
    EXPECT_EQ(tree.Parent(QStringLiteral("0A")), QString());
    EXPECT_EQ(tree.Children(QStringLiteral("1A")), 2);
    EXPECT_EQ(tree.LastChild(QStringLiteral("0A")), QStringLiteral("4A"));
    EXPECT_EQ(tree.FirstSibling(QStringLiteral("3A")), QStringLiteral("2A"));
    EXPECT_EQ(tree.LastSibling(QStringLiteral("2A")), QStringLiteral("3A"));
    EXPECT_EQ(tree.Previous(QStringLiteral("2A")), QString());
    EXPECT_EQ(tree.Root(QStringLiteral("3A")), QStringLiteral("0A"));
    // Levels count from 1 at the root: 0A is 1, 1A is 2 and 3A is 3.
    EXPECT_EQ(tree.Level(QStringLiteral("3A")), 3);
    // The path joins node texts, not keys, from the root down with a backslash between them.
    EXPECT_EQ(tree.FullPath(QStringLiteral("3A")), QStringLiteral("Devis\\Gros oeuvre\\Murs"));
}

TEST_F(Family, MissingKeysDuplicatesAndBadIndentationRaise) {
    EXPECT_EQ(ErrorOf([&] { tree.Text(QStringLiteral("9A")); }), ui::treeerr::NodeNotFound);
    // The relative is valid here, so the refusal is due to the key alone: 2A is already in the
    // tree.
    EXPECT_EQ(ErrorOf([&] { tree.Add({}, ui::tvwLast, QStringLiteral("2A"), {}); }),
              ui::treeerr::KeyNotUnique);
    // A child of a level that has no node yet: the rebuild of a badly indented outline.
    EXPECT_EQ(ErrorOf([&] { tree.Add({}, ui::tvwChild, QStringLiteral("5A"), {}); }), 32001);
    // A relative that is named but absent gives the same number as an empty one used with
    // tvwChild.
    EXPECT_EQ(ErrorOf([&] { tree.Add(QStringLiteral("7A"), ui::tvwChild, QStringLiteral("5A"), {}); }),
              32001);
    // 3A lies under 1A, so the move would make the node its own ancestor.
    EXPECT_EQ(ErrorOf([&] { tree.SetParent(QStringLiteral("1A"), QStringLiteral("3A")); }),
              ui::treeerr::InvalidMove);
    EXPECT_EQ(ErrorOf([&] { tree.SetKey(QStringLiteral("2A"), QStringLiteral("3A")); }),
              ui::treeerr::KeyNotUnique);
    // The refused calls changed nothing: the tree still has the five nodes of the fixture.
    EXPECT_EQ(tree.Count(), 5);
}

TEST_F(Family, RemoveTakesTheSubtreeAndReKeyAndReParentKeepTheNodes) {
    // Expanded before the move, so that the later check proves the state survives a change of
    // parent.
    tree.SetExpanded(QStringLiteral("1A"), true);
    // The two children travel with 1A: the chain is now 0A, 4A, 1A, and then 2A and 3A.
    tree.SetParent(QStringLiteral("1A"), QStringLiteral("4A"));
    EXPECT_EQ(tree.FullPath(QStringLiteral("2A")),
              QStringLiteral("Devis\\Peinture\\Gros oeuvre\\Fondations"));
    EXPECT_TRUE(tree.Expanded(QStringLiteral("1A")));
    // Renaming changes the key by which the node is found and leaves its text; the old key is free
    // afterwards.
    tree.SetKey(QStringLiteral("2A"), QStringLiteral("20A"));
    EXPECT_FALSE(tree.Exists(QStringLiteral("2A")));
    EXPECT_EQ(tree.Text(QStringLiteral("20A")), QStringLiteral("Fondations"));
    // Removing 4A takes 1A, 20A and 3A with it, so of five nodes only the root is left.
    tree.Remove(QStringLiteral("4A"));
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_FALSE(tree.Exists(QStringLiteral("20A")));
    EXPECT_FALSE(tree.Exists(QStringLiteral("3A")));
    // The keys of removed nodes can be used again.
    EXPECT_NO_THROW(
        tree.Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("3A"), QStringLiteral("Murs")));
}

TEST_F(Family, UserClicksRaiseNodeClickButCodeSelectionDoesNot) {
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Opens the parents of 3A. An item under a collapsed parent has no rectangle on screen to
    // click.
    tree.EnsureVisible(QStringLiteral("3A"));
    QSignalSpy nodeClicks(&tree, &ui::TreeView::NodeClick);
    QSignalSpy clicks(&tree, &ui::TreeView::Click);
    QSignalSpy downs(&tree, &ui::TreeView::MouseDown);
    // Selects a node other than the one clicked later, so that the click really moves the
    // selection. Set by code, it raises no NodeClick.
    tree.SetSelectedItem(QStringLiteral("2A"));
    EXPECT_EQ(nodeClicks.count(), 0);
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("2A"));

    const QRect r = tree.visualItemRect(tree.ItemOf(QStringLiteral("3A")));
    // Item views receive the mouse on their viewport, and the item rectangle is in viewport
    // coordinates.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(nodeClicks.count(), 1);
    EXPECT_EQ(nodeClicks.at(0).at(0).toString(), QStringLiteral("3A"));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("3A"));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs.at(0).at(0).toInt(), 1);
    // Argument 3 of MouseDown is y. Signals carry twips, so a click at pixel 50 would arrive as
    // 750.
    EXPECT_EQ(downs.at(0).at(3).toInt(), r.center().y() * 15);
    // HitTest takes the same twips as the signals deliver, so a handler can pass its x and y
    // straight on.
    EXPECT_EQ(tree.HitTest(r.center().x() * 15, r.center().y() * 15), QStringLiteral("3A"));

    // The right button opens menus; it leaves the selection where it was.
    const QRect r2 = tree.visualItemRect(tree.ItemOf(QStringLiteral("2A")));
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, r2.center());
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("3A"));
    EXPECT_EQ(nodeClicks.count(), 1);
}

// Drag events are sent by hand in the order Qt delivers them: enter, move, drop. The handlers
// write down what they got, and the list is compared once at the end.
TEST_F(Family, DragsOfTheProgramArriveWithTheirSourceInTwipsOverTheNodes) {
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.EnsureVisible(QStringLiteral("3A"));
    QStringList seen;
    QObject::connect(&tree, &ui::TreeView::DragOver, [&](const ui::DragSource& s, int x, int y, int state) {
        // HitTest is called inside the handler with the coordinates just received, as a form would
        // do to find the node under the mouse.
        seen << QStringLiteral("over %1 %2 %3 %4")
                    .arg(s.controlName)
                    .arg(state)
                    .arg(x)
                    .arg(tree.HitTest(x, y));
    });
    QObject::connect(&tree, &ui::TreeView::DragDrop, [&](const ui::DragSource& s, int x, int y) {
        // The two-argument arg fills the first two places in one pass; the single ones after it
        // fill the next lowest.
        seen << QStringLiteral("drop %1 %2 %3 %4")
                    .arg(s.formName, s.myId.toString())
                    .arg(x)
                    .arg(tree.HitTest(x, y));
    });
    const QPoint murs = tree.visualItemRect(tree.ItemOf(QStringLiteral("3A"))).center();
    const QPoint devis = tree.visualItemRect(tree.ItemOf(QStringLiteral("0A"))).center();
    // The drag data carries its source in the program itself. The first name is read back as
    // controlName, the second as formName and the number as myId.
    ui::DragData data(ui::DragSource{QStringLiteral("F1BookART"), QStringLiteral("ListArtMatrix"), 4});
    // The enter lands on 0A and the move on 3A, so the two entries differ in both state and node.
    QDragEnterEvent enter(devis, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(murs, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &move);
    QDropEvent drop(QPointF(murs), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // What other programs drag is refused and raises nothing.
    QMimeData foreign;
    foreign.setText(QStringLiteral("Murs"));
    // Text from elsewhere is offered over the same node, so the refusal can only be due to its
    // data.
    QDragEnterEvent other(murs, Qt::MoveAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &other);
    EXPECT_FALSE(other.isAccepted());
    // Exactly three entries: an event raised for the foreign data would show as a fourth.
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("over F1BookART %1 %2 0A").arg(ui::DropEnter).arg(devis.x() * 15),
                           QStringLiteral("over F1BookART %1 %2 3A").arg(ui::DropOver).arg(murs.x() * 15),
                           QStringLiteral("drop ListArtMatrix 4 %1 3A").arg(murs.x() * 15)}));
}

// Two solid pictures make the state visible in one pixel: red while the node is closed, green
// while it is open.
TEST_F(Family, ExpandAndCollapseShowTheirPicturesAndRaiseEvents) {
    ui::ImageList images;
    QPixmap closed(16, 16), open(16, 16);
    closed.fill(Qt::red);
    open.fill(Qt::green);
    images.Add(closed, QStringLiteral("closed"));
    images.Add(open, QStringLiteral("open"));
    tree.SetImageList(&images);
    // Pictures are named by their place in the list, counted from 1: the first added is 1 and the
    // second is 2.
    tree.SetImage(QStringLiteral("1A"), 1);
    tree.SetExpandedImage(QStringLiteral("1A"), 2);
    QSignalSpy expands(&tree, &ui::TreeView::Expand);
    QSignalSpy collapses(&tree, &ui::TreeView::Collapse);
    // Expanding by code raises Expand, unlike selecting by code, which raises no NodeClick.
    tree.SetExpanded(QStringLiteral("1A"), true);
    const QImage shown = tree.ItemOf(QStringLiteral("1A"))->icon(0).pixmap(16, 16).toImage();
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::green));
    tree.SetExpanded(QStringLiteral("1A"), false);
    EXPECT_EQ(tree.ItemOf(QStringLiteral("1A"))->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8),
              QColor(Qt::red));
    ASSERT_EQ(expands.count(), 1);
    EXPECT_EQ(expands.at(0).at(0).toString(), QStringLiteral("1A"));
    EXPECT_EQ(collapses.count(), 1);
}

// Fills a shown tree with the root and 19999 further nodes, then needs a lookup near the end and a
// clear to work at that size.
TEST(TreeViewVolume, TwentyThousandNodesFillFindAndClear) {
    ui::TreeView tree;
    tree.resize(300, 400);
    tree.show();
    tree.Add({}, ui::tvwLast, QStringLiteral("0A"), QStringLiteral("Devis"));
    QString lastBranch;
    for (int i = 1; i < 20000; ++i) {
        const QString key = QString::number(i) + QLatin1Char('A');
        // Numbers ending in 1 become branches under the root, and the nine that follow go under
        // the latest branch. The first number is 1, so a branch exists before a leaf needs one.
        const bool branch = i % 10 == 1;
        tree.Add(branch ? QStringLiteral("0A") : lastBranch, ui::tvwChild, key,
                 QStringLiteral("Poste %1").arg(i));
        if (branch)
            lastBranch = key;
    }
    tree.expandAll();
    tree.EnsureVisible(QStringLiteral("19999A"));
    // Lets the pending layout and painting of the expanded tree run before the lookups.
    QApplication::processEvents();
    // 19991 ends in 1 and is the last branch, so 19999 hangs under it.
    EXPECT_EQ(tree.FullPath(QStringLiteral("19999A")), QStringLiteral("Devis\\Poste 19991\\Poste 19999"));
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
}

} // namespace
