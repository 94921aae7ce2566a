// The marks of the group list: right clicks, press-and-hold, the quantities typed with Ctrl in the
// search box, their colours and times, the count that drives the cancel tool, the drag out of the
// list, the insert tools that follow the quotation's view, and the drop marker's clean-up.
#include "tests/bases/groups/GroupInsertFixture.h"

#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowList.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/DragDrop.h"

#include <cmath>

namespace {

using namespace testsupport;
using ui::TestScript;

// The helpers work below the level of the fixture: one reads the colour a cell really has, one
// gives a point to press on, and one sends a key with Ctrl to the search box's handler.
class GroupMarksTest : public GroupInsertTest {
protected:
    // The colour of a cell is the foreground of its fill pattern. Resolve turns it into the plain
    // number that the tests compare.
    static int32_t Fill(ListGroupMatrix& w, int row, int col) {
        return List(w).Formats().Resolve(List(w).Formats().PatternSRC(1, row, col).foreground);
    }
    static QPoint Centre(ListGroupMatrix& w, int row) { return w.F1BookGROUP[0]->View().CellRectangle(row, 3).center(); }
    // Digits can be passed as characters, because the key code of a digit is its character code.
    static void CtrlKey(ListGroupMatrix& w, int key) {
        int code = key;
        w.List().Text1_KeyDown(code, ui::vbCtrlMask);
    }
};

TEST_F(GroupMarksTest, ARightClickMarksAndUnmarksWithTheColoursOfTheOrder) {
    MakeSite();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    const int b = RowOf(*w, QStringLiteral("B"));
    Mark(*w, QStringLiteral("B"));
    EXPECT_EQ(List(*w).TextSRC(1, b, 1), QStringLiteral("1"));
    // The mark colours the row well beyond the quantity cell, so columns at both ends are sampled.
    // 12303291 is 0xBBBBBB, a grey.
    for (int c : {1, 2, 9, 20})
        EXPECT_EQ(Fill(*w, b, c), 12303291) << c;
    // Column 9 holds the time of the mark as a fraction of a day without a date, hence the bounds
    // 0 and 1.
    const double time = List(*w).NumberSRC(1, b, 9);
    EXPECT_GT(time, 0.0);
    EXPECT_LT(time, 1.0);
    // The total row adds up column 7, so one marked group gives 1. The cancel tool is enabled as
    // long as something is marked.
    EXPECT_EQ(List(*w).NumberRC(w->State().TotalRow(), 7), 1.0);
    EXPECT_TRUE(GroupTool(*w, "ID_CancelSelection").Enabled());
    Mark(*w, QStringLiteral("B"));
    EXPECT_EQ(List(*w).TextSRC(1, b, 1), QString());
    // Name order: its column in the order's colour, the others white.
    EXPECT_EQ(Fill(*w, b, 2), 12640511);
    for (int c : {1, 3, 4, 5})
        EXPECT_EQ(Fill(*w, b, c), 0xFFFFFF) << c;
    EXPECT_FALSE(GroupTool(*w, "ID_CancelSelection").Enabled());

    Mark(*w, QStringLiteral("A"));
    Mark(*w, QStringLiteral("C"));
    ClickTool(*w, "ID_CancelSelection");
    // Each listed row is checked, not just A and C. For the colour, it is enough that the grey of
    // the mark has gone.
    for (int r = 1; r <= w->State().ListedGroupCount(); ++r) {
        EXPECT_EQ(List(*w).TextSRC(1, r, 1), QString()) << r;
        EXPECT_NE(Fill(*w, r, 1), 12303291) << r;
    }
    EXPECT_FALSE(GroupTool(*w, "ID_CancelSelection").Enabled());
}

TEST_F(GroupMarksTest, APressHeldStillMarksWithOneAndAMoveCancelsItOrStartsADrag) {
    MakeSite();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    const int a = RowOf(*w, QStringLiteral("A"));
    const QPoint p = Centre(*w, a);
    w->Insertion().F1BookGROUP_MouseDown(0, ui::vbLeftButton, 0, p.x(), p.y());
    // A shake of 49 in both directions still counts as holding still. The mark comes when 400 have
    // passed, not at 399.
    w->Insertion().F1BookGROUP_MouseMove(0, ui::vbLeftButton, 0, p.x() + 49, p.y() - 49);
    Pass(399);
    EXPECT_EQ(List(*w).TextSRC(1, a, 1), QString());
    Pass(1);
    EXPECT_EQ(List(*w).NumberSRC(1, a, 1), 1.0);
    EXPECT_EQ(Fill(*w, a, 5), 12303291);
    w->Insertion().F1BookGROUP_MouseUp(0, ui::vbLeftButton, 0, p.x(), p.y());
    // Held again on the marked row: the quantity stays, the time is renewed.
    List(*w).SetTextSRC(1, a, 1, QStringLiteral("4"));
    const double first = List(*w).NumberSRC(1, a, 9);
    // The wait makes sure that the second mark has a later time than the first, so that a renewed
    // time can be told from an old one.
    Pass(2000);
    w->Insertion().F1BookGROUP_MouseDown(0, ui::vbLeftButton, 0, p.x(), p.y());
    Pass(400);
    EXPECT_EQ(List(*w).TextSRC(1, a, 1), QStringLiteral("4"));
    EXPECT_GT(List(*w).NumberSRC(1, a, 9), first);
    w->Insertion().F1BookGROUP_MouseUp(0, ui::vbLeftButton, 0, p.x(), p.y());

    // 50 twips away: no mark, and with the button down the drag of the list begins.
    const int b = RowOf(*w, QStringLiteral("B"));
    const QPoint q = Centre(*w, b);
    QVariant carried;
    QString control;
    // The runner takes the place of the real drag loop, which would wait for a mouse. It reads the
    // source while the data is still there, and answers that nothing was dropped.
    ui::SetDragRunner([&](QWidget&, QMimeData* data, const QPixmap&) {
        if (const ui::DragSource* s = ui::DragSourceOf(data)) {
            carried = s->myId;
            control = s->controlName + QLatin1Char('/') + s->formName;
        }
        return Qt::IgnoreAction;
    });
    w->Insertion().F1BookGROUP_MouseDown(0, ui::vbLeftButton, 0, q.x(), q.y());
    w->Insertion().F1BookGROUP_MouseMove(0, ui::vbLeftButton, 0, q.x(), q.y() + 50);
    // The runner holds references to local variables of this test, so it is removed as soon as the
    // drag is over. The wait after it exceeds 400, which shows that the move cancelled the pending
    // mark.
    ui::SetDragRunner({});
    Pass(500);
    EXPECT_EQ(List(*w).TextSRC(1, b, 1), QString());
    EXPECT_EQ(carried, QVariant(w->State().MyID));
    EXPECT_EQ(control, QStringLiteral("F1BookGROUP/ListGroupMatrix"));
}

TEST_F(GroupMarksTest, CtrlAndDigitsTypeTheQuantityOfTheCurrentGroup) {
    MakeSite();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    const int a = RowOf(*w, QStringLiteral("A")), b = RowOf(*w, QStringLiteral("B"));
    SelectRow(*w, a);
    CtrlKey(*w, '2');
    CtrlKey(*w, '5');
    EXPECT_EQ(List(*w).TextSRC(1, a, 1), QStringLiteral("25"));
    EXPECT_EQ(Fill(*w, a, 1), 12303291);
    EXPECT_GT(List(*w).NumberSRC(1, a, 9), 0.0);
    // Changing the row starts a new quantity: the 3 goes to B alone, and A keeps its 25.
    SelectRow(*w, b);
    CtrlKey(*w, '3');
    EXPECT_EQ(List(*w).TextSRC(1, b, 1), QStringLiteral("3"));
    EXPECT_EQ(List(*w).TextSRC(1, a, 1), QStringLiteral("25"));
    // The decimal separator once; ten characters at most.
    CtrlKey(*w, 190);
    CtrlKey(*w, 188);
    // The two separator keys have added a single separator, so "3" and the separator take two of
    // the ten characters. Eight of the twelve sevens fit and the other four are dropped.
    for (int i = 0; i < 12; ++i)
        CtrlKey(*w, '7');
    EXPECT_EQ(List(*w).TextSRC(1, b, 1), QStringLiteral("3") + DecimalSeparator + QStringLiteral("77777777"));
    // A "0" gives way to the first digit.
    List(*w).SetTextSRC(1, a, 1, QStringLiteral("0"));
    SelectRow(*w, a);
    CtrlKey(*w, '8');
    EXPECT_EQ(List(*w).TextSRC(1, a, 1), QStringLiteral("8"));
    EXPECT_EQ(w->SSPanel3->Caption(), QStringLiteral("8"));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// The test never tells the group window that the quotation changed. Each check comes after a
// Pass(1000), the time the window is given to notice by itself.
TEST_F(GroupMarksTest, TheInsertToolsFollowTheBuildUpViewAndTheDropMarkerIsCleanedUp) {
    MakeSite();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    // No quotation open.
    EXPECT_FALSE(GroupTool(*w, "ID_InsertGroup").Visible());
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    Pass(1000);
    EXPECT_TRUE(GroupTool(*w, "ID_InsertGroup").Visible());
    EXPECT_TRUE(GroupTool(*w, "ID_InsertGroupAndReplace").Enabled());
    q->MenuStrip(QStringLiteral("T"));
    Pass(1000);
    EXPECT_FALSE(GroupTool(*w, "ID_InsertGroup").Visible());
    q->MenuStrip(QStringLiteral("M"));
    Pass(1000);
    EXPECT_TRUE(GroupTool(*w, "ID_InsertGroup").Visible());
    // Reducing the window hides the insert tool too, even though the quotation is still in the
    // view that showed it.
    ClickTool(*w, "ID_Reduce");
    Pass(1000);
    EXPECT_FALSE(GroupTool(*w, "ID_InsertGroup").Visible());

    // The marker is shown by hand with no drag under way, as if one had left it behind. The window
    // must hide it without being asked.
    w->Frame2->show();
    Pass(1000);
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
}

} // namespace
