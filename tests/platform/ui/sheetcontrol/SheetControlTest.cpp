/*
 * Drives a spreadsheet control with simulated keys, mouse clicks and wheel turns, and checks what
 * reached the workbook, where the selection went and which signals came in which order. The
 * interactive tests share a fixture that ties one workbook to one shown control, writes its
 * signals to a string log, and lets a test step into an edit through two optional callbacks or
 * swallow a key or character. The tab tests build controls of their own, because they look at the
 * state before the first show. The painter tests work on a bare workbook and check rendered pixels
 * or the computed layout.
 */
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/CellPainter.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

namespace {

using ui::SheetControl;

// A control on screen with every event it raises written down in order.
class SheetControlTest : public ::testing::Test {
protected:
    // Signals are connected last, after the show and one round of event processing, so whatever
    // the control raises while it is attached, sized and focused stays out of the log and a test
    // starts with an empty list.
    void SetUp() override {
        book.SetShowTabs(false);
        control.SetWorkbook(&book);
        control.SetIndex(3);
        control.resize(600, 400);
        control.show();
        control.setFocus();
        QApplication::processEvents();
        QObject::connect(&control, &SheetControl::SelChange, [this](int i) { Log("SelChange", i); });
        QObject::connect(&control, &SheetControl::TopLeftChanged, [this](int i) { Log("TopLeft", i); });
        // The key arrives by reference: setting it to 0 tells the control to skip its own action.
        // The log line is written first, so it keeps the code the control sent.
        QObject::connect(&control, &SheetControl::KeyDown, [this](int i, int& k, int s) {
            Log(QStringLiteral("KeyDown %1 %2").arg(k).arg(s), i);
            if (consumeKey == k)
                k = 0;
        });
        QObject::connect(&control, &SheetControl::KeyPress, [this](int i, int& a) {
            Log(QStringLiteral("KeyPress %1").arg(a), i);
            if (dropChar == a)
                a = 0;
        });
        // Logged before the callback runs, so the log holds the text the control proposed, while
        // the editor gets whatever the callback leaves in t.
        QObject::connect(&control, &SheetControl::StartEdit, [this](int i, QString& t, bool& cancel) {
            Log(QStringLiteral("StartEdit '%1'").arg(t), i);
            if (startEdit)
                startEdit(t, cancel);
        });
        QObject::connect(&control, &SheetControl::EndEdit, [this](int i, QString& t, bool& cancel) {
            Log(QStringLiteral("EndEdit '%1'").arg(t), i);
            if (endEdit)
                endEdit(t, cancel);
        });
        QObject::connect(&control, &SheetControl::CancelEdit, [this](int i) { Log("CancelEdit", i); });
        QObject::connect(&control, &SheetControl::Modified, [this](int i) { Log("Modified", i); });
        QObject::connect(&control, &SheetControl::CellClick, [this](int i, int r, int c) {
            Log(QStringLiteral("CellClick %1 %2").arg(r).arg(c), i);
        });
    }
    void Log(const QString& what, int index) {
        EXPECT_EQ(index, 3);
        log << what;
    }
    QWidget* Grid() { return control.focusProxy(); }
    // Pixel centre of a cell on the grid view.
    QPoint At(int row, int col) {
        // CellRectangle answers in twips measured from the control's corner, whereas QTest wants
        // pixels inside the grid widget; hence the conversion, then the subtraction of the grid's
        // position.
        const QRect px = ui::ToPixels(control.View().CellRectangle(row, col));
        return px.center() - Grid()->pos();
    }
    // The focused widget is looked up once per call, so the whole text goes to the widget that had
    // the focus at the start, even when its first character opens the editor. Key looks it up
    // anew, and so reaches the editor if that took the focus meanwhile.
    void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }

    // Declared before the control, which is given its address: members are destroyed in reverse
    // order, so the book outlives the control.
    sheet::Workbook book;
    SheetControl control;
    QStringList log;
    int consumeKey = -1;
    int dropChar = -1;
    std::function<void(QString&, bool&)> startEdit;
    std::function<void(QString&, bool&)> endEdit;
};

TEST_F(SheetControlTest, TypingOpensTheEditorAndEnterStoresTheEntryThenMovesDown) {
    control.SetActiveCell(2, 2);
    // SetActiveCell raised a SelChange of its own; without the clear, log[0] below would be that
    // and not the first key.
    log.clear();
    Type(QStringLiteral("=1+2"));
    EXPECT_TRUE(control.Editing().EditInProgress());
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("=1+2"));
    Key(Qt::Key_Return);
    EXPECT_FALSE(control.Editing().EditInProgress());
    EXPECT_EQ(book.FormulaRC(2, 2), QStringLiteral("1+2"));
    EXPECT_EQ(book.NumberRC(2, 2), 3.0);
    EXPECT_EQ(control.Row(), 3);
    // KeyDown, then KeyPress, then the edit starts with the character typed as its text.
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith("KeyDown "));
    EXPECT_EQ(log[1], QStringLiteral("KeyPress 61"));
    EXPECT_EQ(log[2], QStringLiteral("StartEdit '='"));
    const int end = int(log.indexOf("EndEdit '=1+2'"));
    ASSERT_GE(end, 0);
    EXPECT_EQ(log.mid(end, 3), (QStringList{"EndEdit '=1+2'", "Modified", "SelChange"}));
}

TEST_F(SheetControlTest, F2ProposesTheEntryThatTheHandlerMayRewrite) {
    book.SetNumberRC(1, 1, 0);
    startEdit = [](QString& t, bool&) {
        if (t == QStringLiteral("0"))
            t.clear();
    };
    Key(Qt::Key_F2);
    ASSERT_TRUE(control.Editing().EditInProgress());
    EXPECT_EQ(control.Editing().EditText(), QString());
    EXPECT_TRUE(log.contains("StartEdit '0'"));
}

// The handler sees the character typed, knows it was typed, and what it leaves is the editor's
// whole text.
TEST_F(SheetControlTest, TypedStartEditShowsTheCharacterAndTheHandlersTextIsTheEditors) {
    book.SetTextRC(1, 1, QStringLiteral("old"));
    QString typedSeen;
    startEdit = [&](QString& t, bool&) {
        // Read inside the event, because the typed character is known just there: once the edit
        // has opened it is empty again.
        typedSeen = control.Editing().TypedAtStartEdit();
        if (t == QStringLiteral("="))
            t = QStringLiteral("12");
    };
    Type(QStringLiteral("="));
    ASSERT_TRUE(control.Editing().EditInProgress());
    EXPECT_EQ(typedSeen, QStringLiteral("="));
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("12"));
    EXPECT_TRUE(control.Editing().TypedAtStartEdit().isEmpty());
    // Escape drops "12", so the cell still holds "old". F2 then proposes that text, the handler
    // leaves it alone as it is not "=", and no typed character is reported.
    Key(Qt::Key_Escape);
    Key(Qt::Key_F2);
    EXPECT_TRUE(typedSeen.isEmpty());
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("old"));
}

TEST_F(SheetControlTest, RefusedStartEditOpensNothingAndReportsTheCancel) {
    startEdit = [](QString&, bool& cancel) { cancel = true; };
    Type(QStringLiteral("x"));
    EXPECT_FALSE(control.Editing().EditInProgress());
    EXPECT_EQ(book.TextRC(1, 1), QString());
    EXPECT_EQ(log.filter("CancelEdit").size(), 1);
}

// The handler turns down "bad" alone, and its replacement goes back into the open editor. A
// refused confirmation skips both the store and the move to row 2 that Return would bring.
TEST_F(SheetControlTest, EndEditCancelKeepsEditingWithTheHandlersText) {
    endEdit = [](QString& t, bool& cancel) {
        if (t == QStringLiteral("bad")) {
            t = QStringLiteral("fix me");
            cancel = true;
        }
    };
    Type(QStringLiteral("bad"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(control.Editing().EditInProgress());
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("fix me"));
    EXPECT_EQ(book.TextRC(1, 1), QString());
    EXPECT_EQ(control.Row(), 1);
}

TEST_F(SheetControlTest, CancelCellEditInsideEndEditKeepsTheOldContent) {
    book.SetTextRC(1, 1, QStringLiteral("old"));
    // The handler ends the edit itself and leaves its cancel flag false. On return the control
    // must notice that the edit is gone, or "new" would overwrite "old" and raise Modified.
    endEdit = [this](QString&, bool&) { control.Editing().CancelCellEdit(); };
    Type(QStringLiteral("new"));
    Key(Qt::Key_Return);
    EXPECT_FALSE(control.Editing().EditInProgress());
    EXPECT_EQ(book.TextRC(1, 1), QStringLiteral("old"));
    EXPECT_TRUE(log.contains("CancelEdit"));
    EXPECT_FALSE(log.contains("Modified"));
}

TEST_F(SheetControlTest, NestedEndEditIsRaisedButOnlyTheFirstConfirmationStores) {
    int calls = 0;
    endEdit = [&](QString& t, bool&) {
        // The outer FinishCellEdit raises the first EndEdit, whose handler confirms again and so
        // raises the second; the count keeps that from going on without end. "kept" is assigned
        // after the nested call has returned, so finding it in the cell shows that the outer
        // confirmation's text is what remains.
        if (++calls == 1) {
            control.Editing().FinishCellEdit(); // what pumping events during a message can bring
            t = QStringLiteral("kept");
        }
    };
    Type(QStringLiteral("typed"));
    control.Editing().FinishCellEdit();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(book.TextRC(1, 1), QStringLiteral("kept"));
    EXPECT_FALSE(control.Editing().EditInProgress());
}

// Unlike an edit started by typing, StartCellEdit opens with the cell's content and the cursor
// behind it, so d makes "abcd". Escape leaves the stored "abc" untouched.
TEST_F(SheetControlTest, EscapeCancelsAndStartCellEditKeepsTheContent) {
    book.SetTextRC(1, 1, QStringLiteral("abc"));
    control.Editing().StartCellEdit();
    ASSERT_TRUE(control.Editing().EditInProgress());
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("abc"));
    Type(QStringLiteral("d"));
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("abcd"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(control.Editing().EditInProgress());
    EXPECT_EQ(book.TextRC(1, 1), QStringLiteral("abc"));
    EXPECT_TRUE(log.contains("CancelEdit"));
}

TEST_F(SheetControlTest, HandlersConsumeKeysAndDropCharacters) {
    consumeKey = 40; // Down
    Key(Qt::Key_Down);
    EXPECT_EQ(control.Row(), 1);
    consumeKey = -1;
    dropChar = 'a';
    // A dropped character must not open the editor. The b that follows starts one with "b" alone,
    // so nothing of the a was kept.
    Type(QStringLiteral("a"));
    EXPECT_FALSE(control.Editing().EditInProgress());
    Type(QStringLiteral("b"));
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("b"));
}

// Down from row 2 lands on 5, as rows 3 and 4 are hidden. With Shift the far corner moves to C6
// while the active cell stays at B5; Ctrl+Home then drops the range and goes to A1.
TEST_F(SheetControlTest, KeysMoveAndExtendTheSelectionSkippingHiddenRows) {
    book.Layout().SetRowHidden(3, 4, true);
    control.SetActiveCell(2, 2);
    Key(Qt::Key_Down);
    EXPECT_EQ(control.Row(), 5);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$B$5:$C$6"));
    EXPECT_EQ(control.Row(), 5);
    EXPECT_EQ(control.CurrentColumn(), 2);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$A$1"));
}

TEST_F(SheetControlTest, DeleteClearsTheSelectionUnlessTheHandlerTakesIt) {
    book.SetTextRC(1, 1, QStringLiteral("a"));
    book.SetTextRC(2, 1, QStringLiteral("b"));
    control.SetSelection(1, 1, 2, 1);
    // 46 is the code the handler receives for Delete. Once it is zeroed A1 keeps its text; the
    // same key afterwards clears the whole selection, not just the active cell.
    consumeKey = 46;
    Key(Qt::Key_Delete);
    EXPECT_EQ(book.TextRC(1, 1), QStringLiteral("a"));
    consumeKey = -1;
    Key(Qt::Key_Delete);
    EXPECT_EQ(book.TextRC(1, 1), QString());
    EXPECT_EQ(book.TextRC(2, 1), QString());
}

TEST_F(SheetControlTest, SelectionTextsReadAndWrite) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Texts are read back in absolute form. Whole rows are filled out to the last column, IV,
    // whole columns to the last row, 65536, and corners given backwards are put in order, so H8:A1
    // returns as $A$1:$H$8.
    const Case cases[] = {
        {"A1:H8", "$A$1:$H$8"},   {"$A$2:$IV$4,$A$7:$IV$7", "$A$2:$IV$4,$A$7:$IV$7"},
        {"C3", "$C$3"},           {"2:4", "$A$2:$IV$4"},
        {"B:C", "$B$1:$C$65536"}, {"H8:A1", "$A$1:$H$8"},
    };
    for (const Case& c : cases) {
        control.SetSelectionRange(QString::fromLatin1(c.in));
        EXPECT_EQ(control.SelectionRange(), QString::fromLatin1(c.out)) << c.in;
    }
    EXPECT_EQ(control.SelectedRangeCount(), 1);
    // Each is refused with an exception: no text at all, a column without a row, a cell paired
    // with a column, a column past IV, row 0, a semicolon as separator, a range of three parts.
    for (const char* bad : {"", "A", "A1:B", "ZZ1", "A0", "A1;B2", "A1:B2:C3"})
        EXPECT_THROW(control.SetSelectionRange(QString::fromLatin1(bad)), basic::Error) << bad;
}

TEST_F(SheetControlTest, SelChangeComesForCodeChangesOnlyWhenSomethingChangedAndNotWhileSuspended) {
    control.SetSelection(1, 1, 3, 3);
    EXPECT_EQ(log.count("SelChange"), 1);
    control.SetActiveCell(2, 2); // inside: the selection stays
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$A$1:$C$3"));
    EXPECT_EQ(log.count("SelChange"), 2);
    control.SetActiveCell(2, 2);
    EXPECT_EQ(log.count("SelChange"), 2);
    // An event held back by the suspension is dropped, not delivered later: the move to row 9
    // leaves the count at 2 even after the resume.
    control.SuspendSelChange();
    control.SetActiveCell(9, 9);
    control.ResumeSelChange();
    EXPECT_EQ(log.count("SelChange"), 2);
    // Re-entrant: a handler moving the selection gets its own event at once.
    int depth = 0;
    // The move to row 10 calls this handler with depth 1, which moves on to row 20 and so is
    // called again inside the first call. The test on depth ends the chain there.
    QObject::connect(&control, &SheetControl::SelChange, [&](int) {
        if (++depth == 1)
            control.SetActiveCell(20, 1);
    });
    control.SetActiveCell(10, 1);
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(control.Row(), 20);
}

TEST_F(SheetControlTest, MouseSelectsCellsHeadingsAndCtrlRanges) {
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(3, 2));
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$B$3"));
    EXPECT_TRUE(log.contains("CellClick 3 2"));
    // x = 3 falls in the strip of row headings left of the cells. A click there selects the full
    // row and is reported with column 0.
    const QPoint rowHeading(3, At(5, 1).y());
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, rowHeading);
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$A$5:$IV$5"));
    EXPECT_TRUE(log.contains("CellClick 5 0"));
    // Ctrl adds a range and keeps the old one; the newest is listed first.
    QTest::mouseClick(Grid(), Qt::LeftButton, Qt::ControlModifier, QPoint(3, At(7, 1).y()));
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$A$7:$IV$7,$A$5:$IV$5"));
    EXPECT_EQ(control.SelectedRangeCount(), 2);
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, QPoint(At(1, 3).x(), 3));
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$C$1:$C$65536"));
    // Whole-row mode: one whole row at a time, even with Ctrl.
    control.SetWholeRowSelection(true);
    QTest::mouseClick(Grid(), Qt::LeftButton, Qt::ControlModifier, At(4, 3));
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$A$4:$IV$4"));
}

TEST_F(SheetControlTest, ClickElsewhereConfirmsTheEdit) {
    Type(QStringLiteral("12"));
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(4, 4));
    EXPECT_EQ(book.NumberRC(1, 1), 12.0);
    EXPECT_EQ(control.Row(), 4);
}

TEST_F(SheetControlTest, DoubleClickEditsWithoutClearing) {
    book.SetTextRC(2, 2, QStringLiteral("kept"));
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    QTest::mouseDClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    ASSERT_TRUE(control.Editing().EditInProgress());
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("kept"));
}

TEST_F(SheetControlTest, ScrollingKeepsTheActiveCellInViewAndReportsTopLeft) {
    control.SetActiveCell(500, 1);
    control.View().ShowActiveCell();
    EXPECT_TRUE(log.contains("TopLeft"));
    EXPECT_LE(control.View().TopRow(), 500);
    EXPECT_GE(control.View().BottomVisibleRow(), 500);
    const int top = control.View().TopRow();
    control.PageDown();
    EXPECT_GT(control.Row(), 500);
    EXPECT_GE(control.View().BottomVisibleRow(), control.Row());
    EXPECT_GE(control.View().TopRow(), top);
    log.clear();
    control.View().SetTopRow(65536);
    EXPECT_EQ(control.View().TopRow(), 65536);
    EXPECT_EQ(log.count("TopLeft"), 1);
    // An angle of 120 is one notch of the wheel, turned away from the user: the top row goes back
    // by three, from 65536 to 65533.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Grid(), &wheel);
    EXPECT_EQ(control.View().TopRow(), 65533);
}

// Two rows and one column are frozen and the rest is scrolled to row 40, column 5, so the five
// cells fall into the frozen corner, the frozen rows right of it and the scrolled part. The wider
// first column and taller second row would expose code that assumes equal sizes. The centre of
// each rectangle, still in twips, must lead back to its cell.
TEST_F(SheetControlTest, GeometryAndHitTestAgreeWithFrozenPanesAndZoom) {
    book.Layout().SetColWidthTwips(1, 1, 1500);
    book.Layout().SetRowHeight(2, 2, 600);
    for (int zoom : {100, 50, 200}) {
        control.Display().SetViewScale(zoom);
        control.Display().SetFrozenPanes(2, 1);
        control.View().SetTopLeft(40, 5);
        for (auto [r, c] : {std::pair{1, 1}, {2, 1}, {40, 5}, {41, 6}, {2, 6}}) {
            bool visible = false;
            const QRect t = control.View().CellRectangle(r, c, &visible);
            EXPECT_TRUE(visible) << zoom << " " << r << "," << c;
            int hr = 0, hc = 0;
            control.View().HitTest(t.center().x(), t.center().y(), hr, hc);
            EXPECT_EQ(hr, r) << zoom;
            EXPECT_EQ(hc, c) << zoom;
        }
        bool visible = true;
        control.View().CellRectangle(10, 3, &visible); // scrolled away under the frozen rows
        EXPECT_FALSE(visible);
        EXPECT_EQ(control.View().RowHeightTwips(2), 600 * zoom / 100);
    }
    // Started at -1 so that both zeros must come from HitTest; 0,0 stands for the corner where the
    // two strips of headings meet.
    int r = -1, c = -1;
    control.View().HitTest(15, 15, r, c);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(control.View().RowAtPosition(control.View().RowTopTwips(41) + 20), 41);
}

TEST_F(SheetControlTest, DisplaySwitchesReadBack) {
    control.SetRepaint(false);
    EXPECT_FALSE(control.Repaint());
    control.SetRepaint(true);
    EXPECT_TRUE(control.Repaint());
    control.Display().SetGridLinesShown(false);
    EXPECT_FALSE(book.Display().View().gridLines);
    control.Display().SetRowHeadingsShown(false);
    EXPECT_EQ(control.View().RowHeadingWidthTwips(), 0);
    EXPECT_THROW(control.Display().SetViewScale(401), basic::Error);
    control.Display().SetViewScale(150);
    EXPECT_EQ(book.Display().View().zoom, 150);
}

// The tab bar is built when the control is first shown with its tabs on, and the layout keeps its
// place before that; a control whose tabs are hidden before it shows builds none until they are
// turned on.
TEST(SheetControlTabsTest, TheTabBarComesAtTheFirstShowThatNeedsItAndFollowsTheSheets) {
    SheetControl shown;
    shown.Book().SetNumSheets(2);
    shown.resize(500, 300);
    shown.Display().SetShowTabs(true); // laid out again at that size, still hidden
    EXPECT_EQ(shown.findChild<QTabBar*>(), nullptr);
    // Taken before the bar exists and compared after the show: room for the bar is already left
    // free, so the grid does not jump when it appears.
    const QRect before = shown.focusProxy()->geometry();
    shown.show();
    QApplication::processEvents();
    auto* tabs = shown.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisible());
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), shown.Book().SheetName(2));
    EXPECT_EQ(shown.focusProxy()->geometry(), before) << "the grid keeps the place it had before the bar";
    EXPECT_EQ(tabs->geometry().bottom(), shown.rect().bottom() - 1);
    // Bar positions count from 0 and sheets from 1, so index 1 brings up sheet 2.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(shown.Book().Sheet(), 2);
    shown.Book().SetNumSheets(3);
    EXPECT_EQ(tabs->count(), 3);

    SheetControl hidden;
    hidden.Display().SetShowTabs(false);
    hidden.resize(500, 300);
    hidden.show();
    QApplication::processEvents();
    EXPECT_EQ(hidden.findChild<QTabBar*>(), nullptr);
    const int gridHeight = hidden.focusProxy()->height();
    hidden.Display().SetShowTabs(true);
    tabs = hidden.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->count(), hidden.Book().NumSheets());
    EXPECT_LT(hidden.focusProxy()->height(), gridHeight);
}

// Before its tab bar is built, a control keeps the place a bar of its font takes: each layout
// follows the font the control has then, back and forth between fonts.
TEST(SheetControlTabsTest, ThePlaceKeptForTheTabsFollowsTheFontOfEachLayout) {
    SheetControl control;
    control.Book().SetNumSheets(2);
    control.resize(500, 300);
    const QFont plain = control.font();
    QFont large = plain;
    large.setPixelSize(40);
    QFont largeBold = large;
    largeBold.setBold(true);
    // Returns the grid's height as the measure for the unbuilt bar: the more room is kept for the
    // tabs, the less is left for the grid.
    auto gridHeightWith = [&](const QFont& font) {
        control.setFont(font);
        control.Display().SetShowTabs(true); // laid out again, still hidden
        EXPECT_EQ(control.findChild<QTabBar*>(), nullptr);
        return control.focusProxy()->height();
    };
    const int plainHeight = gridHeightWith(plain);
    const int largeHeight = gridHeightWith(large);
    EXPECT_LT(largeHeight, plainHeight);
    struct Case {
        const char* name;
        QFont font;
        int height;
    };
    // The order matters: each font is laid out straight after the one before it, so a height
    // wrongly remembered from an earlier font would show. A height of -1 leaves the exact value
    // open; the bold font need only leave less room than the plain one.
    const Case cases[] = {
        {"back to the plain font", plain, plainHeight},
        {"the large font again", large, largeHeight},
        {"a copy of the plain font", QFont(plain), plainHeight},
        {"the large font made bold", largeBold, -1},
        {"the plain font after the bold one", plain, plainHeight},
    };
    for (const Case& c : cases) {
        const int height = gridHeightWith(c.font);
        if (c.height >= 0)
            EXPECT_EQ(height, c.height) << c.name;
        else
            EXPECT_LT(height, plainHeight) << c.name;
    }
}

TEST_F(SheetControlTest, ToolModeDragDrawsASelectedRectangle) {
    // In this mode a drag from B2 to C4 makes one rectangle over those cells instead of a cell
    // range. The new object is selected in place of the cells, so the cell selection reads as
    // empty, and the mode drops back to 0 after one drawing.
    control.Objects().SetToolMode(2);
    QTest::mousePress(Grid(), Qt::LeftButton, {}, At(2, 2));
    QTest::mouseMove(Grid(), At(4, 3));
    QTest::mouseRelease(Grid(), Qt::LeftButton, {}, At(4, 3));
    ASSERT_EQ(book.Objects().ObjectCount(), 1);
    const sheet::DrawingObject& o = book.Objects().Object(book.Objects().FirstObjectId());
    EXPECT_EQ(o.type, sheet::ObjectType::Rectangle);
    EXPECT_EQ(o.row1, 2);
    EXPECT_EQ(o.col2, 3);
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 1);
    EXPECT_EQ(control.SelectionRange(), QString());
    EXPECT_EQ(control.SelectedRangeCount(), 0);
    EXPECT_EQ(control.Objects().ToolMode(), 0);
}

// ---- painting ----------------------------------------------------------------------------------

TEST(CellPainterTest, PaintsFillsTextsAndGridAtTheGivenScale) {
    sheet::Workbook book;
    book.Selections().SetSelection(2, 2, 2, 2);
    book.Formats().SetPattern(1, 0x0000FF, 0); // red
    book.SetTextRC(1, 1, QStringLiteral("WWWWWWWWWWWWWWWW"));
    ui::CellPainter painter(book);
    const sheet::Range range{1, 1, 3, 3};
    // Pixels per twip: a column of 960 twips becomes 64 pixels and a row of 255 becomes 17.
    const double u = 1.0 / 15;
    const QSizeF size = painter.PaintedSize(range, u);
    EXPECT_NEAR(size.width(), 3 * 960 * u, 0.01);
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        painter.Paint(p, range, QPointF(0, 0), u);
    }
    const QPoint b2(int(960 * 1.5 * u), int(255 * 1.5 * u));
    EXPECT_EQ(image.pixelColor(b2), QColor(255, 0, 0));
    // The long text of A1 runs over the empty B1: no grid line between them, dark ink inside B1.
    const int gridX = int(std::lround(960 * u));
    // Pixel columns 66 to 103 are scanned, inside B1, which begins at 64; the margins keep the
    // grid lines out.
    bool ink = false;
    for (int x = gridX + 2; x < gridX + 40; ++x)
        for (int y = 2; y < int(255 * u) - 2; ++y)
            ink = ink || image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(ink);
    // A2/A3 keep their grid line between them.
    EXPECT_EQ(image.pixelColor(3, int(std::lround(255 * 2 * u))).lightness() < 250, true);
}

// The same caption is painted at both heights and the pixel rows with dark ink are counted. If the
// empty second line took part in placing the text, the low band could cut the capitals and its
// count would be smaller.
TEST(CellPainterTest, AHeadingOfTwoLinesInABandOfOneShowsItsFirstLineWhole) {
    // The caption followed by a line feed, in a heading row 255 twips high: its capitals stand
    // whole in the band, as they do in a band of two lines.
    auto inkRows = [](int height) {
        sheet::Workbook book;
        book.Formats().SetDefaultFont(QStringLiteral("Ms Sans Serif"), 8 * 20);
        book.Display().SetColHeadingText(1, QStringLiteral("LIBELLE >>\n"));
        book.Display().SetHeadingSizes(height, 500);
        ui::CellPainter painter(book);
        ui::CellPaintOptions o;
        o.colHeadings = true;
        const double u = 1.0 / 15;
        QImage image(painter.PaintedSize({1, 1, 1, 1}, u, o).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            painter.Paint(p, {1, 1, 1, 1}, QPointF(0, 0), u, o);
        }
        std::vector<int> rows;
        for (int y = 0; y < int(height * u) - 1; ++y)
            for (int x = 2; x < int(960 * u) - 2; ++x)
                if (image.pixelColor(x, y).lightness() < 100) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    const std::vector<int> one = inkRows(255), two = inkRows(510);
    ASSERT_FALSE(one.empty());
    EXPECT_GT(one.front(), 0) << "not cut at the top";
    EXPECT_EQ(one.size(), two.size()) << "as tall as in a band of two lines";
}

TEST(CellPainterTest, LayoutSkipsHiddenRowsAndColumnsAndAddsHeadings) {
    sheet::Workbook book;
    book.Layout().SetRowHidden(2, 2, true);
    book.Layout().SetColHidden(2, 2, true);
    ui::CellPainter painter(book);
    ui::CellPaintOptions o;
    o.rowHeadings = o.colHeadings = true;
    // With row 2 and column 2 hidden, the layout keeps the sheet numbers of the others and closes
    // the gap: row 3 starts at 255, right under row 1. Starts are counted from the first cell,
    // without the headings, while Width and Height include them.
    const ui::CellLayout l = painter.Layout({1, 1, 3, 3}, o);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[1].index, 3);
    EXPECT_EQ(l.rows[1].start, 255);
    EXPECT_EQ(l.cols[1].index, 3);
    EXPECT_EQ(l.Width(), painter.RowHeadingWidth() + 2 * 960);
    EXPECT_EQ(l.Height(), painter.ColHeadingHeight() + 2 * 255);
    // 300 falls in the second row listed, from 255 to 510; 5000 lies past the 1920 twips of the
    // two columns, which gives a null pointer.
    EXPECT_EQ(l.RowAt(300)->index, 3);
    EXPECT_EQ(l.ColAt(5000), nullptr);
}

} // namespace
