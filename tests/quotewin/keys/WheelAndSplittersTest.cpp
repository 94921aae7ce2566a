// The wheel over the sheet of each view, turned on the sheet control as the user turns it, and
// the splitters between the tree and the sheets dropped onto them: the tree's width of the view,
// clamped, kept in the bill and found again when the quotation is opened again.
#include "tests/quotewin/keys/KeysFixture.h"

#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "tests/support/DragPlay.h"

#include <QWheelEvent>
#include <algorithm>

namespace {

using namespace BuildUpFields;
constexpr int kBill = 0, kEnv = 1, kBuildUp = 2;

class WheelAndSplittersTest : public testsupport::KeysFixture {
protected:
    void TearDown() override {
        testsupport::StopPlayingDrags();
        KeysFixture::TearDown();
    }
    // One notch towards the user (down) or away (up) over a sheet's grid.
    static void Notch(Poste* w, int index, bool down) {
        QWidget* view = View(w, index);
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent e(at, view->mapToGlobal(at), {}, QPoint(0, down ? -120 : 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
        QApplication::processEvents();
    }
    static int KeyUps(Poste* w) {
        const std::vector<QString>& journal = w->CommandJournal();
        return int(std::count_if(journal.begin(), journal.end(),
                                 [](const QString& call) { return call.startsWith(QLatin1String("F1Book1_KeyUp")); }));
    }
};

// A notch moves the cursor of the view's sheet three steps, through the key handler where the view
// has one, with one update at its key up; nothing in view T, nor while the windows are held.
TEST_F(WheelAndSplittersTest, OneNotchIsThreeStepsOfTheViewsSheet) {
    Poste* w = OpenBlocks(3, 8);
    ASSERT_NE(w, nullptr);
    const int desc = Col(w, Description);
    // View M: three Down keys over the visible rows.
    sheet::Workbook& lines = Sheet(w);
    const int first = RowOf(w, 1, 1);
    lines.Layout().SetRowHidden(first + 1, first + 1, true);
    Put(w, kBuildUp, first, desc);
    w->State().CommandJournal.clear();
    Notch(w, kBuildUp, true);
    EXPECT_EQ(lines.Row(), RowOf(w, 1, 5));
    EXPECT_EQ(KeyUps(w), 1);
    Notch(w, kBuildUp, false);
    EXPECT_EQ(lines.Row(), first);
    EXPECT_TRUE(View(w, kBuildUp)->isEnabled());

    // View B: three rows down, one update of the tools.
    w->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& bill = *w->State().BillBook;
    Put(w, kBill, 4, 2);
    w->State().CommandJournal.clear();
    Notch(w, kBill, true);
    EXPECT_EQ(bill.Row(), 7);
    EXPECT_EQ(KeyUps(w), 1);
    // Nothing while the windows are held.
    WindowsLocked = true;
    Notch(w, kBill, true);
    WindowsLocked = false;
    EXPECT_EQ(bill.Row(), 7);

    // View E: the rows that are not hidden.
    w->MenuStrip(QStringLiteral("E"));
    sheet::Workbook& env = *w->State().EnvironBook;
    Grid(w, kEnv).SetActiveSheet(3);
    env.Layout().SetRowHidden(6, 7, true);
    Put(w, kEnv, 5, 2);
    Notch(w, kEnv, true);
    EXPECT_EQ(env.Row(), 10);
    Notch(w, kEnv, false);
    EXPECT_EQ(env.Row(), 5);

    // View T: nothing.
    w->MenuStrip(QStringLiteral("T"));
    w->State().CommandJournal.clear();
    Notch(w, kBill, true);
    EXPECT_EQ(KeyUps(w), 0);
}

// A release over a heading of the bill of quantities hides the technical columns again a moment
// later, with the headings at their sizes.
TEST_F(WheelAndSplittersTest, TheTechnicalColumnsAreHiddenAgainAfterAHeadingWasDragged) {
    Poste* w = OpenBlocks(2, 2);
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& bill = *w->State().BillBook;
    bill.Layout().SetColHidden(10, 26, false);
    const QPoint heading = PixelOf(w, kBill, Grid(w, kBill).View().RowHeadingWidthTwips() + 300, 100);
    QTest::mouseClick(View(w, kBill), Qt::LeftButton, {}, heading);
    QApplication::processEvents();
    EXPECT_TRUE(w->Timer5->Enabled());
    ui::LetTimePass(300);
    EXPECT_FALSE(w->Timer5->Enabled());
    for (int c = 10; c <= 26; ++c)
        EXPECT_TRUE(bill.Layout().ColHidden(c)) << c;
    EXPECT_FALSE(bill.Layout().ColHidden(9));
}

// A splitter dropped on a sheet sets the tree's width of the view, clamped; the widths are kept in
// the bill, and a tree folded away in view B comes back at its default width at the next opening.
TEST_F(WheelAndSplittersTest, ASplitterDroppedOnASheetSetsTheTreesWidth) {
    Poste* w = OpenBlocks(2, 2);
    ASSERT_NE(w, nullptr);
    const auto dropSplitter = [&](QWidget* splitter, int index, int xTwips) {
        QWidget* view = View(w, index);
        const QPoint at = PixelOf(w, index, xTwips - ui::ToTwips(w->F1Book1(index)->x()), 600);
        testsupport::PlayDragOnto(view, at);
        QTest::mousePress(splitter, Qt::LeftButton, {}, splitter->rect().center());
        QApplication::processEvents();
    };
    const int width = w->WidthTwips();
    sheet::Workbook& bill = *w->State().BillBook;
    w->MenuStrip(QStringLiteral("A"));
    dropSplitter(w->Frame1, kBill, 200);
    EXPECT_EQ(w->TaskViewTreeWidth, 500);
    // At the right edge: the window less 500, which the layout shows at most 3500 wide.
    dropSplitter(w->Frame1, kBill, width - 100);
    EXPECT_EQ(bill.NumberSRC(BillCells::EditionSheet, 1, 21), width - 500);
    EXPECT_EQ(w->TaskViewTreeWidth, 3500);
    dropSplitter(w->Frame1, kBill, 2400);
    EXPECT_NEAR(w->TaskViewTreeWidth, 2400, 15);

    // View B folds its tree away below 10 twips (the tree's own drop goes there).
    w->MenuStrip(QStringLiteral("B"));
    w->SplitterDropped(u'B', 5);
    EXPECT_EQ(w->BordereauTreeWidth, 0);
    EXPECT_EQ(bill.NumberSRC(BillCells::EditionSheet, 1, 22), 0);
    const int billLeft = ui::ToTwips(w->F1Book1(kBill)->x());
    dropSplitter(w->Frame5, kBill, billLeft + 1500);
    EXPECT_NEAR(w->BordereauTreeWidth, billLeft + 1500, 20);

    w->MenuStrip(QStringLiteral("M"));
    w->SplitterDropped(u'M', 1000);
    const int minuteTree = ui::ToTwips(w->SSPanel2->x()) + 600;
    dropSplitter(w->Frame3, kBuildUp, minuteTree);
    EXPECT_NEAR(w->MinuteTreeWidth, minuteTree, 20);
    EXPECT_NEAR(bill.NumberSRC(BillCells::EditionSheet, 2, 23), w->MinuteTreeWidth, 0.5);
    // Dropped on the environment, a splitter changes nothing.
    w->MenuStrip(QStringLiteral("E"));
    const int before = w->MinuteTreeWidth;
    dropSplitter(w->Frame3, kEnv, 3000);
    EXPECT_EQ(w->MinuteTreeWidth, before);

    // Saved and opened again: the stored widths come back, the folded tree at its default.
    const int taskTree = w->TaskViewTreeWidth;
    w->MenuStrip(QStringLiteral("B"));
    w->SplitterDropped(u'B', 5);
    AnswerZipWindow();
    w->MenuStrip(QStringLiteral("A"));
    w->MnuFileItem_Click(4);
    CloseWindow(w);
    AnswerZipWindow();
    Open(QString(path_).replace(QStringLiteral(".DEV"), QStringLiteral(".DVZ")));
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* again = Current();
    EXPECT_EQ(again->TaskViewTreeWidth, taskTree);
    EXPECT_EQ(again->BordereauTreeWidth, 2000);
}

} // namespace
