// The mouse on the reference tree of a real group window: a press takes its node's group outside
// the title band and the lines' strip, and a group node dragged with the button down goes into
// the real quotation's build-up sheet at the drop row; folders and edit mode drag nothing.
#include "tests/bases/groups/GroupInsertFixture.h"

#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "tests/support/DragPlay.h"

#include <QMouseEvent>
#include <QTest>

namespace {

using namespace testsupport;
using ui::TestScript;

class GroupTreeMouseTest : public GroupInsertTest {
protected:
    // The site of MakeSite under the folder "R": [R] Réseau, then [RA] A, [RB] B, [RC] C.
    static QString MakeSiteTree() {
        const QString path = MakeSite();
        AddGroups(path, {{QStringLiteral("Réseau"), QStringLiteral("R"), 0}}, QStringLiteral("TreeGroupsTable"));
        return path;
    }
    static ListGroupMatrix* InTreeOrder(ListGroupMatrix* w) {
        if (!w)
            return nullptr;
        w->List().Label2_Click();
        w->List().Label2_Click();
        EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
        w->TreeView1->ExpandAll();
        return w;
    }
    // The user's press with the left button on the tree's viewport at a point in pixels.
    static void Press(ui::TreeView& tree, QPoint at) {
        QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
    }
    // A move of the pointer with the left button held down.
    static void DragTo(ui::TreeView& tree, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), tree.viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
    }
    static void Release(ui::TreeView& tree, QPoint at) {
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
    }
    static void OnScreen(QWidget* w) {
        for (QWidget* p = w; p; p = p->parentWidget())
            p->show();
        ui::DoEvents();
    }
};

TEST_F(GroupTreeMouseTest, AGroupNodeDraggedOntoTheBuildUpSheetGoesInAtTheDropRow) {
    MakePlumbing();
    MakeSiteTree();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64;
    ListGroupMatrix* w = InTreeOrder(OpenSite());
    ASSERT_NE(w, nullptr) << ScriptLog();
    ClickTool(*w, "ID_InsertGroup");
    auto* grid = qobject_cast<ui::SheetControl*>(q->F1Book1(2));
    ASSERT_NE(grid, nullptr);
    OnScreen(grid);
    grid->resize(900, 600);
    OnScreen(w->TreeView1);
    ui::DoEvents();
    const QStringList before = MinuteLines(q);
    ASSERT_FALSE(before.value(0).isEmpty());
    sheet::Workbook& sheet = grid->Book();
    const int descriptionCol = q->BuildUp().GetTheColFromField(2);
    int dropRow = 0;
    for (int r = 1; r <= sheet.LastUsedRow(); ++r)
        if (sheet.TextSRC(1, r, descriptionCol) == before.value(0))
            dropRow = r;
    ASSERT_GT(dropRow, 0);

    ui::TreeView& tree = *w->TreeView1;
    const QString b = QStringLiteral("A00003");
    ASSERT_EQ(tree.Text(b), QStringLiteral("[RB] B"));
    const QPoint onB = tree.NodeRect(b).center();
    ASSERT_GT(onB.y() * ui::TwipsPerPixel, 510) << "the node lies below the band a press leaves alone";
    int dropped = 0;
    PlayDragOnto(grid->focusProxy(), [&] {
        ++dropped;
        return ui::ToPixels(grid->View().CellRectangle(dropRow, descriptionCol).center()) - grid->focusProxy()->pos();
    });
    Press(tree, onB);
    EXPECT_EQ(w->State().DragSourceNode_, b);
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1002) << "the press shows the group at once";
    DragTo(tree, onB + QPoint(0, 3));
    StopPlayingDrags();
    Release(tree, onB);
    EXPECT_EQ(dropped, 1);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(MinuteLines(q), QStringList{QStringLiteral("Coude")} + before);
    EXPECT_TRUE(q->isEnabled());
    EXPECT_FALSE(WindowsLocked);
}

// Where a press counts, and what a drag starts from: a press in the title band or on the strip of
// the lines takes no node; a folder is never dragged; edit mode drags nothing.
TEST_F(GroupTreeMouseTest, APressCountsOutsideItsMarginsAndOnlyGroupNodesAreDragged) {
    MakePlumbing();
    MakeSiteTree();
    ListGroupMatrix* w = InTreeOrder(Open(2, QStringLiteral("Chantier.GRP")));
    ASSERT_NE(w, nullptr) << ScriptLog();
    ui::TreeView& tree = *w->TreeView1;
    OnScreen(&tree);
    int drags = 0;
    ui::SetDragRunner([&](QWidget&, QMimeData* data, const QPixmap&) {
        const ui::DragSource* s = ui::DragSourceOf(data);
        EXPECT_TRUE(s && s->IsControl(QStringLiteral("TreeView1")) && s->IsForm(QStringLiteral("ListGroupMatrix")) &&
                    s->myId.toInt() == w->State().MyID);
        ++drags;
        return Qt::IgnoreAction;
    });
    GroupWindowTree& area = w->Tree();
    struct Case {
        const char* what;
        int x, y; // twips over the viewport
        const char* pressed;
    };
    const QRect c = tree.NodeRect(QStringLiteral("A00004"));
    const int cy = ui::ToTwips(c.center().y());
    const Case cases[] = {
        {"in the title band", 600, 500, ""},
        {"on the lines' strip", 180, cy, ""},
        {"on the node C", 600, cy, "A00004"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        w->State().DragSourceNode_.clear();
        area.TreeView1_MouseDown(ui::vbLeftButton, 0, k.x, k.y);
        EXPECT_EQ(w->State().DragSourceNode_, QString::fromLatin1(k.pressed));
    }
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("A00004"));
    // A move over the folder starts nothing, over a group one drag; a right button none.
    const QRect folder = tree.NodeRect(QStringLiteral("A00001"));
    area.TreeView1_MouseMove(ui::vbLeftButton, 0, 600, ui::ToTwips(folder.center().y()));
    EXPECT_EQ(drags, 0);
    area.TreeView1_MouseMove(ui::vbRightButton, 0, 600, cy);
    EXPECT_EQ(drags, 0);
    area.TreeView1_MouseMove(ui::vbLeftButton, 0, 600, cy);
    EXPECT_EQ(drags, 1);
    // In edit mode the tree is for choosing only.
    TestScript::ClearLog();
    ClickTool(*w, "ID_EditMode");
    ASSERT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit) << ScriptLog();
    w->State().DragSourceNode_.clear();
    area.TreeView1_MouseDown(ui::vbLeftButton, 0, 600, cy);
    area.TreeView1_MouseMove(ui::vbLeftButton, 0, 600, cy);
    EXPECT_TRUE(w->State().DragSourceNode_.isEmpty());
    EXPECT_EQ(drags, 1);
    ui::SetDragRunner({});
}

} // namespace
