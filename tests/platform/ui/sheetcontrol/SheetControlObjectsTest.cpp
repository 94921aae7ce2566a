/*
 * Runs a sheet control on screen and works its drawing objects, lists, dialogs, focus and drag and
 * drop through simulated input. Helpers turn cells into pixel positions on the grid, events go
 * there, and the signals that follow are written to a log in order. The tests compare that log and
 * the workbook with what is expected, so both the result and the sequence of events are fixed. The
 * last part needs no control: it paints cell ranges straight into an image and looks for dark
 * pixels where text may or may not run.
 */
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/CellPainter.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/NameDialogs.h"
#include "platform/ui/sheetcontrol/dialogs/ObjectFormatDialog.h"
#include "platform/ui/sheetcontrol/dialogs/SizeDialogs.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "platform/ui/windows/DragDrop.h"
#include "tests/support/ui/ScriptAsserts.h"

namespace {

using ui::SheetControl;
using ui::TestScript;

// A control on screen with its objects, focus, drag and dialog events written down.
class SheetControlObjects : public ::testing::Test {
protected:
    // The signals are connected after the control is set up and shown, so each test starts with an
    // empty log.
    void SetUp() override {
        book.SetShowTabs(false);
        control.SetWorkbook(&book);
        // The index is the first argument of the control's signals; the drag test expects this 2
        // back.
        control.SetIndex(2);
        control.resize(600, 400);
        control.show();
        control.setFocus();
        QApplication::processEvents();
        QObject::connect(&control, &SheetControl::SelChange, [this](int) { log << "SelChange"; });
        QObject::connect(&control, &SheetControl::Modified, [this](int) { log << "Modified"; });
        QObject::connect(&control, &SheetControl::ObjectEvent, [this](int, int kind, int id) {
            log << QStringLiteral("ObjectEvent %1 %2").arg(kind).arg(id);
        });
        QObject::connect(&control, &SheetControl::RClick,
                         [this](int, int r, int c) { log << QStringLiteral("RClick %1 %2").arg(r).arg(c); });
    }
    QWidget* Grid() { return control.focusProxy(); }
    // The view gives cell rectangles in twips relative to the control. Mouse events go to the
    // inner grid widget, so its offset is taken off after the conversion to pixels.
    QPoint At(int row, int col) {
        return ui::ToPixels(control.View().CellRectangle(row, col)).center() - Grid()->pos();
    }
    // A solid red rectangle over rows r1..r2 and columns c1..c2, whole cells.
    int Box(int r1, int c1, int r2, int c2, int32_t color = 0x0000FF) {
        // The object's end row and column lie one past the last covered cell, hence the + 1:
        // Box(2, 2, 3, 3) covers B2:C3 and ends at 4, 4. The colour has red in its lowest byte, so
        // 0x0000FF paints red.
        sheet::DrawingObject o;
        o.type = sheet::ObjectType::Rectangle;
        o.row1 = r1;
        o.col1 = c1;
        o.row2 = r2 + 1;
        o.col2 = c2 + 1;
        o.fillPattern = 1;
        o.fillColor = color;
        return book.Objects().AddObject(o);
    }
    // The image starts at the grid's own top-left corner, so points from At() and Corner() can be
    // used on it directly.
    QImage Shot() { return Grid()->grab().toImage(); }
    // Top-left corner of a cell on the grid view.
    QPoint Corner(int row, int col) {
        return ui::ToPixels(control.View().CellRectangle(row, col)).topLeft() - Grid()->pos();
    }
    // Goes by way of the midpoint, so the control sees several moves within one drag and must
    // still report a single change at the end.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(Grid(), Qt::LeftButton, mods, from);
        QTest::mouseMove(Grid(), (from + to) / 2);
        QTest::mouseMove(Grid(), to);
        QTest::mouseRelease(Grid(), Qt::LeftButton, mods, to);
    }
    // Positions count in cells, x for columns and y for rows: from 2 to 4 spans the second and
    // third. They are fractional numbers, so a small tolerance is allowed.
    void ExpectAt(int id, ui::ObjectPosition expected) {
        const ui::ObjectPosition p = ui::GetObjectPosition(book, id);
        EXPECT_NEAR(p.x1, expected.x1, 1e-6);
        EXPECT_NEAR(p.y1, expected.y1, 1e-6);
        EXPECT_NEAR(p.x2, expected.x2, 1e-6);
        EXPECT_NEAR(p.y2, expected.y2, 1e-6);
    }
    // The field covers B2:C2: one row high and two columns wide, since the end row and column are
    // not included.
    int DropDown(const QStringList& items, const QString& linked) {
        sheet::DrawingObject o;
        o.type = sheet::ObjectType::DropDown;
        o.row1 = 2;
        o.col1 = 2;
        o.row2 = 3;
        o.col2 = 4;
        o.items = items;
        o.linkedCell = linked;
        return book.Objects().AddObject(o);
    }
    // Gives null as long as the control has no such child, so a test asserts it once before using
    // it.
    QListWidget* List() { return control.findChild<QListWidget*>(QStringLiteral("DropDownList")); }
    // Item views take mouse events on their viewport, so the click goes there and not to the list
    // itself. Rows count from 0.
    void ClickEntry(int row) {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    // Declared before the control so that it outlives it; the control was given its address.
    sheet::Workbook book;
    SheetControl control;
    QStringList log;
};

TEST_F(SheetControlObjects, ClickSelectsAnObjectCtrlAddsAndACellClickLetsGo) {
    const int a = Box(2, 2, 3, 3);
    const int b = Box(6, 2, 7, 3);
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 1);
    EXPECT_EQ(book.Objects().SelectedObjectId(1), a);
    // Selecting an object takes the cell selection away altogether: an empty range and a count of
    // 0.
    EXPECT_EQ(control.SelectionRange(), QString());
    EXPECT_EQ(control.SelectedRangeCount(), 0);
    EXPECT_EQ(log, QStringList({"SelChange", QStringLiteral("ObjectEvent 1 %1").arg(a)}));

    log.clear();
    // C7 belongs to the second object, which is added to the selection without dropping the first.
    QTest::mouseClick(Grid(), Qt::LeftButton, Qt::ControlModifier, At(7, 3));
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 2);
    EXPECT_TRUE(log.contains("SelChange"));
    // Selecting the other object alone is a change of selection too, though the count is the same.
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(6, 2));
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    EXPECT_EQ(book.Objects().SelectedObjectId(1), a);
    // One for the Ctrl+click and one for each of the two plain clicks after it.
    EXPECT_EQ(log.count("SelChange"), 3);

    log.clear();
    QTest::mouseClick(Grid(), Qt::RightButton, {}, At(6, 3));
    EXPECT_EQ(book.Objects().SelectedObjectId(1), b);
    // The right button selects the object first, so a handler of RClick that opens a menu already
    // finds the right object selected.
    EXPECT_EQ(log, QStringList({"SelChange", QStringLiteral("ObjectEvent 1 %1").arg(b), "RClick 6 3"}));

    // E10 lies clear of both objects, so the click goes to the cell and drops the object
    // selection.
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(10, 5));
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 0);
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$E$10"));
    // Delete goes to the selected objects, not to the cells under them.
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_FALSE(book.Objects().HasObject(a));
    EXPECT_TRUE(book.Objects().HasObject(b));
}

TEST_F(SheetControlObjects, ObjectsArePaintedAndHitInEveryFrozenPane) {
    const int top = Box(1, 3, 1, 3);     // in the frozen rows, over a scrolled column
    const int below = Box(60, 1, 60, 1); // in the frozen column, over scrolled rows
    const int far = Box(61, 5, 61, 5);   // in the scrolling part only
    // Rows 1 and 2 and column A stay fixed, while the rest scrolls to begin at row 58, column B.
    // The three objects then each show in a different pane.
    control.Display().SetFrozenPanes(2, 1);
    control.View().SetTopLeft(58, 2);
    const QImage shot = Shot();
    for (auto [row, col, id] : {std::tuple{1, 3, top}, {60, 1, below}, {61, 5, far}}) {
        EXPECT_EQ(shot.pixelColor(At(row, col)), QColor(255, 0, 0)) << row << "," << col;
        // Hit testing wants twips relative to the control, so the grid offset that At() took off
        // is added again before converting.
        const QPoint twips = ui::ToTwips(At(row, col) + Grid()->pos());
        EXPECT_EQ(control.Objects().ObjectAtPosition(twips.x(), twips.y()), id) << row << "," << col;
    }
    // Scrolled away: the frozen-row object stays put over column C, nothing shows where it was.
    control.View().SetTopLeft(58, 4);
    // Column D now comes straight after the frozen column A. The object over C is out of view and
    // must not be painted over D.
    EXPECT_NE(Shot().pixelColor(At(1, 4)), QColor(255, 0, 0));
    EXPECT_EQ(Shot().pixelColor(At(61, 5)), QColor(255, 0, 0));
}

TEST_F(SheetControlObjects, CheckBoxClickTogglesItsLinkedCellAndCtrlClickSelectsIt) {
    sheet::DrawingObject box;
    box.type = sheet::ObjectType::CheckBox;
    box.row1 = 2;
    box.col1 = 2;
    box.row2 = 3;
    box.col2 = 4;
    box.linkedCell = QStringLiteral("$F$1");
    const int id = book.Objects().AddObject(box);
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    EXPECT_EQ(book.Objects().Object(id).value, 1);
    // F1 receives a logical value, not the number 1 that the object itself holds.
    EXPECT_EQ(book.ValueSRC(0, 1, 6), sheet::CellValue::Logical(true));
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 0);
    // Operating the box is not selecting it, so no SelChange appears, and the object's event comes
    // before Modified.
    EXPECT_EQ(log, QStringList({QStringLiteral("ObjectEvent 1 %1").arg(id), "Modified"}));
    // C2 is under the same box, so this second click turns it off again.
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 3));
    EXPECT_EQ(book.Objects().Object(id).value, 0);
    EXPECT_EQ(book.ValueSRC(0, 1, 6), sheet::CellValue::Logical(false));
    // With Ctrl the click selects the box for editing and leaves its value alone.
    QTest::mouseClick(Grid(), Qt::LeftButton, Qt::ControlModifier, At(2, 2));
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 1);
    EXPECT_EQ(book.Objects().Object(id).value, 0);
}

// Whole cells are 64 x 17 pixels at 100 %, so drags by whole cells land on whole cells.
TEST_F(SheetControlObjects, DraggingMovesAndHandlesResizeTheObject) {
    const int id = Box(2, 2, 3, 3); // B2:C3, that is 2..4 both ways
    const int dx = 64, dy = 17;
    // One column right and two rows down takes the frame from 2, 2, 4, 4 to 3, 4, 5, 6.
    Drag(At(2, 2), At(2, 2) + QPoint(dx, 2 * dy));
    ExpectAt(id, {3, 4, 5, 6});
    EXPECT_EQ(book.Objects().SelectedObjectId(1), id);
    // The press selects and reports the object; the move is reported once on release, although the
    // mouse moved twice.
    EXPECT_EQ(log, QStringList({"SelChange", QStringLiteral("ObjectEvent 1 %1").arg(id),
                                QStringLiteral("ObjectEvent 2 %1").arg(id), "Modified"}));

    struct Case {
        const char* handle;
        QPoint at; // the handle, on the frame now at C4:D5
        QPoint by;
        ui::ObjectPosition expected;
    };
    // Each case starts from the frame the one before it left, so their order matters. In the last
    // one the right edge at 6 goes six columns left to 0. That is past the left edge at 2, so the
    // two swap, and the sheet's first column stops it at 1: the frame spans 1 to 2.
    const Case cases[] = {
        {"bottom-right", Corner(6, 5), {dx, dy}, {3, 4, 6, 7}},
        {"top-left", Corner(4, 3), {-dx, -dy}, {2, 3, 6, 7}},
        {"top side", QPoint(Corner(3, 2).x() + 2 * dx, Corner(3, 2).y()), {0, 2 * dy}, {2, 5, 6, 7}},
        {"right side, past the left edge",
         QPoint(Corner(5, 6).x(), Corner(5, 6).y() + dy),
         {-6 * dx, 0},
         {1, 5, 2, 7}},
    };
    for (const Case& c : cases) {
        log.clear();
        Drag(c.at, c.at + c.by);
        ExpectAt(id, c.expected);
        // Pulling a handle of a selected object is neither a selection nor a click on it, so only
        // the change is reported.
        EXPECT_EQ(log, QStringList({QStringLiteral("ObjectEvent 2 %1").arg(id), "Modified"})) << c.handle;
    }

    // A click without a drag and a move beyond the sheet's corner keep the size.
    log.clear();
    // A5 is inside the object now that it reaches from column 1 to 2.
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(5, 1));
    ExpectAt(id, {1, 5, 2, 7});
    EXPECT_FALSE(log.contains("Modified"));
    // H10 lies outside the object, so this click deselects it.
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(10, 8));
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 0);
}

TEST_F(SheetControlObjects, SelectedObjectsMoveTogetherUnlessEditingIsOff) {
    const int a = Box(2, 2, 2, 2);
    const int b = Box(5, 3, 5, 3);
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    QTest::mouseClick(Grid(), Qt::LeftButton, Qt::ControlModifier, At(5, 3));
    ASSERT_EQ(book.Objects().SelectedObjectCount(), 2);
    log.clear();
    // Pressing on an object that is already selected keeps the whole selection, and both move one
    // column right and one row down. The first goes from 2, 2, 3, 3 to 3, 3, 4, 4.
    Drag(At(5, 3), At(6, 4));
    ExpectAt(a, {3, 3, 4, 4});
    ExpectAt(b, {4, 6, 5, 7});
    // The click event names only the object under the mouse. The change event comes for each moved
    // object, followed by one Modified for the whole drag.
    EXPECT_EQ(log, QStringList({"ObjectEvent 1 " + QString::number(b), "ObjectEvent 2 " + QString::number(a),
                                "ObjectEvent 2 " + QString::number(b), "Modified"}));

    // A protected sheet, or the switch off, leave objects where they are; they can still be chosen.
    for (bool protectedSheet : {true, false}) {
        // The first pass protects the sheet with editing switched on, the second does the reverse,
        // so each lock is shown to hold by itself.
        book.Protection().SetProtected(protectedSheet);
        control.Objects().SetObjectEditing(protectedSheet);
        log.clear();
        Drag(Corner(4, 4), Corner(9, 9)); // a's handle
        // Presses inside the object this time, which would move it if editing were allowed.
        Drag(At(3, 3), At(8, 8));
        ExpectAt(a, {3, 3, 4, 4});
        EXPECT_EQ(book.Objects().SelectedObjectId(1), a);
        EXPECT_FALSE(log.contains("Modified")) << protectedSheet;
    }
}

TEST_F(SheetControlObjects, DropDownListOpensOnAClickAndAChoiceWritesTheLinkedCell) {
    const int id = DropDown({"Heure", "Jour", "Semaine"}, QStringLiteral("$F$1"));
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 3));
    // The id is 0 whenever no list is open.
    ASSERT_EQ(control.Objects().OpenDropDownId(), id);
    ASSERT_TRUE(List() && List()->isVisible());
    EXPECT_EQ(List()->count(), 3);
    EXPECT_EQ(List()->item(1)->text(), QStringLiteral("Jour"));
    EXPECT_TRUE(List()->hasFocus());
    EXPECT_GE(List()->geometry().top(), ui::ToPixels(control.View().CellRectangle(2, 2)).bottom())
        << "the list drops below the field";
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 0) << "working a list does not select it";
    EXPECT_EQ(log, QStringList({QStringLiteral("ObjectEvent 1 %1").arg(id)}));

    log.clear();
    ClickEntry(1);
    EXPECT_EQ(control.Objects().OpenDropDownId(), 0);
    EXPECT_FALSE(List()->isVisible());
    // The list widget counts rows from 0 but the object's value counts from 1, so row 1, "Jour",
    // is stored as 2 in the object and in F1.
    EXPECT_EQ(book.Objects().Object(id).value, 2);
    EXPECT_EQ(book.NumberRC(1, 6), 2.0);
    EXPECT_EQ(log, QStringList({QStringLiteral("ObjectEvent 2 %1").arg(id), "Modified"}));

    // The keyboard: the list opens on the entry the linked cell holds.
    book.SetNumberRC(1, 6, 3);
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    // The cell's 3 was written straight to the workbook, past the object, so the list has to read
    // the linked cell when it opens. Value 3 is row 2.
    EXPECT_EQ(List()->currentRow(), 2);
    // Two steps up lead from row 2 to row 0, which Return stores as 1.
    QTest::keyClick(List(), Qt::Key_Up);
    QTest::keyClick(List(), Qt::Key_Up);
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_EQ(book.NumberRC(1, 6), 1.0);
    EXPECT_EQ(book.Objects().Object(id).value, 1);

    // Escape and a click elsewhere close it without a choice.
    for (bool escape : {true, false}) {
        QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
        ASSERT_EQ(control.Objects().OpenDropDownId(), id);
        log.clear();
        // Moves to another entry first, so that there is something to discard: F1 must still hold
        // 1 after the list closes.
        QTest::keyClick(List(), Qt::Key_Down);
        if (escape)
            QTest::keyClick(List(), Qt::Key_Escape);
        else
            QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(10, 1));
        EXPECT_EQ(control.Objects().OpenDropDownId(), 0);
        EXPECT_FALSE(List()->isVisible());
        EXPECT_EQ(book.NumberRC(1, 6), 1.0);
        EXPECT_FALSE(log.contains("Modified")) << escape;
    }

    // Selected with Ctrl+click for its settings, F4 opens it from the keyboard.
    QTest::mouseClick(Grid(), Qt::LeftButton, Qt::ControlModifier, At(2, 2));
    ASSERT_EQ(book.Objects().SelectedObjectId(1), id);
    // A click with Ctrl selects the field but does not open its list.
    EXPECT_EQ(control.Objects().OpenDropDownId(), 0);
    QTest::keyClick(Grid(), Qt::Key_F4);
    EXPECT_EQ(control.Objects().OpenDropDownId(), id);
    QTest::keyClick(List(), Qt::Key_Down);
    QTest::keyClick(List(), Qt::Key_Enter);
    // The list opened on entry 1, one step down makes it 2, and the keypad's Enter confirms as
    // Return does.
    EXPECT_EQ(book.NumberRC(1, 6), 2.0);
}

TEST_F(SheetControlObjects, DropDownEntriesComeFromItsInputRange) {
    book.SetTextRC(1, 8, QStringLiteral("Euro"));
    book.SetTextRC(2, 8, QStringLiteral("Franc"));
    // The linked cell is given without dollar signs here, and no entries of its own are set, so
    // the texts have to come from H1:H2.
    const int id = DropDown({}, QStringLiteral("A20"));
    // The object is changed on a local copy and takes effect only once it is handed back with
    // SetObject.
    sheet::DrawingObject o = book.Objects().Object(id);
    o.sourceRange = QStringLiteral("$H$1:$H$2");
    book.Objects().SetObject(o);
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    ASSERT_EQ(control.Objects().OpenDropDownId(), id);
    ASSERT_EQ(List()->count(), 2);
    ClickEntry(1);
    EXPECT_EQ(book.NumberRC(20, 1), 2.0);
    // The field shows the choice: ink where the text starts.
    const QImage shot = Shot();
    // A little inside the field's left edge and about halfway down its 17-pixel row, where a line
    // through the text should meet dark pixels.
    const QPoint text = Corner(2, 2) + QPoint(6, 8);
    bool ink = false;
    for (int x = text.x(); x < text.x() + 30; ++x)
        ink = ink || shot.pixelColor(x, text.y()).lightness() < 128;
    EXPECT_TRUE(ink);

    // A list without entries does not open.
    o = book.Objects().Object(id);
    // With the range gone and no items of its own, the object has nothing left to list.
    o.sourceRange.clear();
    book.Objects().SetObject(o);
    QTest::mouseClick(Grid(), Qt::LeftButton, {}, At(2, 2));
    EXPECT_EQ(control.Objects().OpenDropDownId(), 0);
}

TEST_F(SheetControlObjects, FocusEventsComeOnceForTheGridAndItsEditor) {
    // A second window that can take the focus away from the control.
    QLineEdit other;
    other.show();
    QStringList focus;
    QObject::connect(&control, &SheetControl::GotFocus, [&](int) { focus << "Got"; });
    QObject::connect(&control, &SheetControl::LostFocus, [&](int) { focus << "Lost"; });
    other.activateWindow();
    other.setFocus();
    // Focus changes between windows arrive through the event loop, so it has to run before the
    // list is looked at. Whatever came up to here is thrown away, and counting starts with the
    // focus elsewhere.
    QApplication::processEvents();
    focus.clear();
    control.activateWindow();
    control.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(focus, QStringList({"Got"}));
    // Typing moves the focus into the in-cell editor: still inside the control.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
    ASSERT_TRUE(control.Editing().EditInProgress());
    EXPECT_EQ(focus, QStringList({"Got"}));
    other.activateWindow();
    other.setFocus();
    QApplication::processEvents();
    // The focus leaves from the in-cell editor, yet it counts as the control losing it, once.
    EXPECT_EQ(focus, QStringList({"Got", "Lost"}));
}

TEST_F(SheetControlObjects, DragOverAndDropCarryTheSourceAndTwips) {
    QStringList seen;
    QObject::connect(&control, &SheetControl::DragOver,
                     [&](int index, const ui::DragSource& s, int x, int y, int state) {
                         seen << QStringLiteral("over %1 %2 %3 %4 %5")
                                     .arg(index)
                                     .arg(s.controlName)
                                     .arg(x)
                                     .arg(y)
                                     .arg(state);
                     });
    QObject::connect(
        &control, &SheetControl::DragDrop, [&](int index, const ui::DragSource& s, int x, int y) {
            seen << QStringLiteral("drop %1 %2 %3 %4").arg(index).arg(s.controlName).arg(x).arg(y);
            int row = 0, col = 0;
            // The coordinates a handler receives can be passed on to HitTest unchanged, which is
            // how it learns the cell under the drop.
            control.View().HitTest(x, y, row, col);
            seen << QStringLiteral("cell %1 %2").arg(row).arg(col);
        });
    ui::DragSource source;
    source.controlName = QStringLiteral("ListArtMatrix");
    source.formName = QStringLiteral("Articles");
    // Carries the description of the source as the drag's data, so that the control can hand it on
    // to its handlers.
    ui::DragData data(source);
    const QPoint p = At(4, 2);
    const QPoint twips = ui::ToTwips(p + Grid()->pos());
    QDragEnterEvent enter(p, Qt::MoveAction, &data, Qt::LeftButton, {});
    // The events are sent by hand, with no real drag under way. Entering alone already raises
    // DragOver, with state 0.
    QApplication::sendEvent(Grid(), &enter);
    QDropEvent drop(QPointF(p), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(Grid(), &drop);
    // One DragOver, one DragDrop and the cell found inside the drop handler; entering must not
    // report twice.
    ASSERT_EQ(seen.size(), 3) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("over 2 ListArtMatrix %1 %2 0").arg(twips.x()).arg(twips.y()));
    EXPECT_EQ(seen[1], QStringLiteral("drop 2 ListArtMatrix %1 %2").arg(twips.x()).arg(twips.y()));
    EXPECT_EQ(seen[2], QStringLiteral("cell 4 2"));
}

TEST_F(SheetControlObjects, DialogsRaiseModifiedOnlyForAConfirmedChange) {
    // Row 1, columns B and C: the new width is then checked on C, the last column of the
    // selection.
    book.Selections().SetSelection(1, 2, 1, 3);
    // Registered before the dialog is opened, because opening it waits until it is answered. The
    // function gets the live dialog and presses its buttons.
    TestScript::AnswerFormAs<ui::ColumnWidthDialog>([](ui::ColumnWidthDialog& d) {
        d.Width->setValue(20);
        d.OkButton->click();
    });
    EXPECT_TRUE(control.Dialogs().ColumnWidthDialog());
    // Widths are kept in 1/256 of the unit the dialog shows, so 20 becomes 5120.
    EXPECT_EQ(book.Layout().ColWidth(3), 20 * 256);
    EXPECT_EQ(log, QStringList({"Modified"}));

    log.clear();
    TestScript::AnswerFormAs<ui::ColumnWidthDialog>([](ui::ColumnWidthDialog& d) {
        d.Width->setValue(5);
        d.CancelButton->click();
    });
    // The width was changed to 5 before cancelling, so the false result shows that the entry was
    // dropped.
    EXPECT_FALSE(control.Dialogs().ColumnWidthDialog());
    EXPECT_TRUE(log.isEmpty());

    // Going somewhere changes no content: a selection change only.
    TestScript::AnswerFormAs<ui::GotoDialog>([](ui::GotoDialog& d) {
        d.Reference->setText(QStringLiteral("D40"));
        d.OkButton->click();
    });
    EXPECT_TRUE(control.Dialogs().GotoDialog());
    EXPECT_EQ(control.Row(), 40);
    // Going to D40 also scrolls the row into view; it is not enough to select it.
    EXPECT_GE(control.View().BottomVisibleRow(), 40);
    EXPECT_EQ(log, QStringList({"SelChange"}));

    // An edit in progress is stored before the dialog opens.
    log.clear();
    QTest::keyClicks(Grid(), QStringLiteral("7"));
    TestScript::AnswerFormAs<ui::RowHeightDialog>([](ui::RowHeightDialog& d) { d.CancelButton->click(); });
    control.Dialogs().RowHeightDialog();
    // The typed 7 went into D40, the cell the dialog before had gone to, and it stays although
    // this dialog was cancelled.
    EXPECT_EQ(book.NumberRC(40, 4), 7.0);
    EXPECT_FALSE(control.Editing().EditInProgress());
}

TEST_F(SheetControlObjects, ObjectFormatDialogActsOnTheSelectedObject) {
    // Returns false at once; no answer is queued for a dialog here.
    EXPECT_FALSE(control.Dialogs().ObjectFormatDialog()) << "no object selected";
    const int id = Box(2, 2, 3, 3);
    // Selected through the workbook and not by a click, so the log further down holds no selection
    // events.
    book.Objects().SelectObject(id);
    TestScript::AnswerFormAs<ui::ObjectFormatDialog>([](ui::ObjectFormatDialog& d) {
        d.Printable->setChecked(false);
        d.OkButton->click();
    });
    EXPECT_TRUE(control.Dialogs().ObjectFormatDialog());
    EXPECT_FALSE(book.Objects().Object(id).printable);
    EXPECT_EQ(log, QStringList({QStringLiteral("ObjectEvent 2 %1").arg(id), "Modified"}));
}

TEST_F(SheetControlObjects, RefusedFormulaKeepsTheOldContentWhileTheEditorStaysOpen) {
    book.SetNumberRC(1, 1, 42);
    QTest::keyClicks(Grid(), QStringLiteral("=1+"));
    // The incomplete formula brings up a message box on Return, so its answer has to be queued
    // first.
    TestScript::Answer(ui::vbOK);
    // The key goes to whatever has the focus, which is the in-cell editor once typing has begun.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(control.Editing().EditInProgress());
    EXPECT_EQ(control.Editing().EditText(), QStringLiteral("=1+"));
    EXPECT_EQ(book.NumberRC(1, 1), 42.0);
    // Giving up the edit must not store the refused text either.
    control.Editing().CancelCellEdit();
    EXPECT_EQ(book.NumberRC(1, 1), 42.0);
}

// ---- texts and merges at the edges of the painted area -----------------------------------------

// Whether any dark pixel lies inside a rectangle of the image.
bool Ink(const QImage& image, const QRect& r) {
    // Both ends are included, since right() and bottom() of a QRect name its last pixel, not the
    // one after it.
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (image.pixelColor(x, y).lightness() < 100)
                return true;
    return false;
}

QImage PaintRange(const sheet::Workbook& book, const sheet::Range& range,
                  const ui::CellPaintOptions& o = {}) {
    // Paints at a fixed scale at which a standard cell measures 64 x 17 pixels; the tests below
    // work out their positions from that.
    const ui::CellPainter painter(book);
    const double u = 1.0 / 15;
    QImage image(painter.PaintedSize(range, u).toSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and leftovers could be taken for ink.
    image.fill(Qt::white);
    QPainter p(&image);
    painter.Paint(p, range, QPointF(0, 0), u, o);
    return image;
}

TEST(CellPainterEdges, TextOfACellScrolledOutOnTheLeftStillRunsIn) {
    sheet::Workbook book;
    book.SetTextRC(1, 1, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    book.SetTextRC(2, 1, QStringLiteral("W"));
    book.SetTextRC(3, 1, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    book.SetTextRC(3, 2, QStringLiteral("x")); // blocks the run of row 3 in B
    const sheet::Range cd{1, 3, 3, 4};         // columns C and D; A and B are out of view
    const QImage image = PaintRange(book, cd);
    const int rowH = 17, colW = 64;
    // The image begins at column C, so x = 0 is C's left edge. The rectangles stay two pixels
    // inside the cells to keep grid lines out.
    EXPECT_TRUE(Ink(image, QRect(2, 2, colW - 4, rowH - 4))) << "row 1 runs over B into C";
    EXPECT_FALSE(Ink(image, QRect(2, rowH + 2, 2 * colW - 4, rowH - 4))) << "row 2 is short";
    EXPECT_FALSE(Ink(image, QRect(2, 2 * rowH + 2, 2 * colW - 4, rowH - 4))) << "row 3 is blocked by B3";

    // A pane right of frozen columns leaves their texts to them.
    ui::CellPaintOptions o;
    // Only cells from column B onwards may now run into the painted area, so the long text in A1
    // no longer appears in C.
    o.overflowFromCol = 2;
    EXPECT_FALSE(Ink(PaintRange(book, cd, o), QRect(2, 2, colW - 4, rowH - 4)));
}

TEST(CellPainterEdges, MergedAreaWhoseFirstRowIsHiddenShowsItsText) {
    sheet::Workbook book;
    book.SetTextRC(1, 1, QStringLiteral("Titre"));
    // Formats apply to the selected cells, so the area is selected before it is aligned and
    // merged.
    book.Selections().SetSelection(1, 1, 3, 2);
    book.Formats().SetAlignment(3, 0, 2, 0); // centred both ways
    book.Layout().MergeCells({1, 1, 3, 2});
    // Row 1 holds the text and is now hidden. The area is left with rows 2 and 3, which fill the
    // image's first 34 pixels.
    book.Layout().SetRowHidden(1, 1, true);
    const QImage image = PaintRange(book, {1, 1, 4, 3});
    const int rowH = 17, colW = 64;
    EXPECT_TRUE(Ink(image, QRect(2, 2, 2 * colW - 4, 2 * rowH - 4)));
    // One area: no grid line between its two shown rows.
    EXPECT_GT(image.pixelColor(5, rowH).lightness(), 250);
    // Row 3 ends at pixel 34, twice the row height, and there the ordinary grid line must still be
    // drawn.
    EXPECT_LT(image.pixelColor(5, 2 * rowH).lightness(), 250) << "the grid below the area stays";
}

// Texts that leave their cell, next to neighbours that stop them: each stays inside the room it
// was given, whatever its alignment, wrap or turn, and a number too wide shows as signs.
TEST(CellPainterEdges, TextsThatLeaveTheirCellStayInTheRoomTheyWereGiven) {
    sheet::Workbook book;
    const QString longText = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW");
    // Formats act on the selection, so each cell is selected before its alignment is set.
    auto select = [&](int r, int c) { book.Selections().SetSelection(r, c, r, c); };
    // Row 1: left-aligned runs right over B, stopped by C1.
    book.SetTextRC(1, 1, longText);
    book.SetTextRC(1, 3, QStringLiteral("x"));
    // Row 2: right-aligned in C runs left over B, stopped by A2.
    book.SetTextRC(2, 1, QStringLiteral("x"));
    book.SetTextRC(2, 3, longText);
    select(2, 3);
    // The arguments are horizontal alignment, wrap, vertical alignment and turn; -1 leaves a
    // setting as it is. 4 aligns to the right, and 3 further down centres.
    book.Formats().SetAlignment(4, -1, -1, -1);
    // Row 3: centred in B, both neighbours filled: cut at B's edges.
    book.SetTextRC(3, 1, QStringLiteral("x"));
    book.SetTextRC(3, 2, longText);
    book.SetTextRC(3, 3, QStringLiteral("x"));
    select(3, 2);
    book.Formats().SetAlignment(3, -1, -1, -1);
    // Row 4: a wrapped text in B, taller than its row; a number too wide in D.
    book.SetTextRC(4, 2, longText + QStringLiteral(" ") + longText + QStringLiteral(" ") + longText);
    select(4, 2);
    // Only wrapping is switched on; the text then needs more lines than the row's height can show.
    book.Formats().SetAlignment(-1, 1, -1, -1);
    book.SetNumberRC(4, 4, 123456789012345.0);
    // Row 5: turned and stacked texts, with borders of several styles and colours.
    book.SetTextRC(5, 1, longText);
    select(5, 1);
    // A quarter turn here; the two cells beside it get the other values, 180 and 255, the last one
    // for stacked letters.
    book.Formats().SetAlignment(-1, -1, -1, 90);
    book.SetTextRC(5, 2, longText);
    select(5, 2);
    book.Formats().SetAlignment(-1, -1, -1, 180);
    book.SetTextRC(5, 3, longText);
    select(5, 3);
    book.Formats().SetAlignment(-1, -1, -1, 255);
    const int styles[] = {1, 2, 3, 6, 8};
    const int32_t colors[] = {0x000000, 0x0000FF, 0x0000FF, 0x00FF00, 0x000000};
    // Each of the five columns of row 6 gets its own outline style and colour.
    for (int i = 0; i < 5; ++i) {
        book.Selections().SetSelection(6, i + 1, 6, i + 1);
        sheet::BorderChange b;
        b.outline = styles[i];
        b.color = colors[i];
        book.Formats().SetBorders(b);
    }
    const QImage image = PaintRange(book, {1, 1, 7, 5});
    const int rowH = 17, colW = 64;
    // The inside of a cell, two pixels clear of its edges. Neighbours with an "x" of their own are
    // looked at only from halfway on: A2 spans x 2 to 61 and is checked from 34, so its own letter
    // does not count as spilled text.
    auto cell = [&](int r, int c) { return QRect((c - 1) * colW + 2, (r - 1) * rowH + 2, colW - 4, rowH - 4); };
    // The stopping neighbours hold only their own short text, on their own side.
    EXPECT_FALSE(Ink(image, cell(1, 3).adjusted(colW / 2, 0, 0, 0))) << "row 1 stops before C";
    EXPECT_TRUE(Ink(image, cell(1, 2))) << "row 1 runs over B";
    EXPECT_TRUE(Ink(image, cell(2, 2))) << "row 2 runs left over B";
    EXPECT_FALSE(Ink(image, cell(2, 1).adjusted(colW / 2, 0, 0, 0))) << "row 2 stops after A";
    EXPECT_FALSE(Ink(image, cell(3, 3).adjusted(colW / 2, 0, 0, 0))) << "row 3 is cut at C";
    EXPECT_FALSE(Ink(image, cell(3, 1).adjusted(colW / 2, 0, 0, 0))) << "row 3 is cut at B's left";
    // The wrapped text stays in B, the signs stay in D.
    EXPECT_TRUE(Ink(image, cell(4, 2)));
    // The cells left and right of the wrapped text are empty, so any ink there would have spilled
    // out of B.
    EXPECT_FALSE(Ink(image, cell(4, 1)));
    EXPECT_FALSE(Ink(image, cell(4, 3)));
    // The number needs more room than D offers, and unlike a text it must not borrow from the
    // empty E.
    EXPECT_TRUE(Ink(image, cell(4, 4)));
    EXPECT_FALSE(Ink(image, cell(4, 5)));
    // D5 is empty and next to the stacked text in C5, so it would show any run to the right.
    EXPECT_FALSE(Ink(image, cell(5, 4))) << "turned and stacked texts keep to their cells";
}

} // namespace
