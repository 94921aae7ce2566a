/*
 * Turns key, mouse, wheel and focus events on a sheet's grid into selection changes, edits,
 * resizes and the control's own signals. The grid view hands its input events on to the input
 * object, which reaches the editing, object, geometry and display state through the control.
 * KeyDown and MouseDown go out before the built-in action, so a handler acts first. A press
 * chooses what the following moves and the release mean by setting one drag state: edge, object,
 * tool or cell selection. The event filter adds the keys and focus changes of the cell editor and
 * the drop-down list, so that the control gains and loses focus as one.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/metrics/Fonts.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/SheetGridView.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"

namespace ui {

namespace {

// Windows virtual-key codes, the same numbers that KeyDown and KeyUp carry to handlers, so
// BuiltInKey can switch on the value a handler has left in place.
constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
              kDown = 40, kDelete = 46, kF2 = 113, kF4 = 115, kEnter = 13, kTab = 9, kEscape = 27;

// A null widget counts as outside. That is what QApplication::focusWidget() gives when no widget
// of the program has the focus, so switching to another program ends in LostFocus too.
bool InsideControl(const QWidget* w, const QWidget* control) {
    return w && (w == control || control->isAncestorOf(w));
}

} // namespace

// ---- the grid view -----------------------------------------------------------------------------

SheetGridView::SheetGridView(SheetControl& control) : QWidget(&control), control_(control) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and the pointer could not
    // change over a draggable edge or an object handle.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so Paint has to cover the whole exposed
    // area or old pixels stay behind.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SheetGridView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    control_.display_.Paint(p);
}

void SheetGridView::keyPressEvent(QKeyEvent* e) {
    control_.input_.HandleKeyPress(e);
}
void SheetGridView::keyReleaseEvent(QKeyEvent* e) {
    control_.input_.HandleKeyRelease(e);
}
void SheetGridView::mousePressEvent(QMouseEvent* e) {
    control_.input_.HandleMousePress(e);
}
void SheetGridView::mouseMoveEvent(QMouseEvent* e) {
    control_.input_.HandleMouseMove(e);
}
void SheetGridView::mouseReleaseEvent(QMouseEvent* e) {
    control_.input_.HandleMouseRelease(e);
}
void SheetGridView::mouseDoubleClickEvent(QMouseEvent* e) {
    control_.input_.HandleDoubleClick(e);
}
void SheetGridView::wheelEvent(QWheelEvent* e) {
    control_.input_.HandleWheel(e);
}

// Focus moving between the grid and its editor stays inside the control: no event for it.
void SheetGridView::focusInEvent(QFocusEvent*) {
    // The flag is shared with focusOutEvent and the event filter. It makes GotFocus and LostFocus
    // alternate, however often the focus moves between the grid, the editor and the drop-down
    // list.
    if (!control_.focusInside_) {
        control_.focusInside_ = true;
        emit control_.GotFocus(control_.index_);
    }
    update();
}

void SheetGridView::focusOutEvent(QFocusEvent*) {
    // Qt has already recorded the new focus widget when it delivers this event, so the test looks
    // at where the focus went, not at where it was.
    if (control_.focusInside_ && !InsideControl(QApplication::focusWidget(), &control_)) {
        control_.focusInside_ = false;
        emit control_.LostFocus(control_.index_);
    }
    update();
}

// Tab moves inside the sheet, never to the next control of the form.
bool SheetGridView::focusNextPrevChild(bool) {
    // Refusing here makes Qt deliver Tab to keyPressEvent as an ordinary key, and from there it
    // reaches BuiltInKey.
    return false;
}

// ---- keys --------------------------------------------------------------------------------------

void SheetControlInput::HandleKeyPress(QKeyEvent* e) {
    KeyMap::Observe(*e);
    int key = KeyMap::VirtualKey(*e);
    const int shift = KeyMap::ShiftMask(e->modifiers());
    if (key != 0) {
        emit c_.KeyDown(c_.index_, key, shift);
        // Handlers get the key by reference and cancel it by setting it to 0; then neither the
        // built-in action nor KeyPress follows. A changed key is acted on as the new one.
        if (key == 0)
            return;
        if (BuiltInKey(key, shift))
            return;
    }
    // With Ctrl or Alt held, the key is a command and not text, so no KeyPress is raised and
    // nothing is typed into the cell.
    if (shift & (vbCtrlMask | vbAltMask))
        return;
    int ascii = KeyMap::KeyAscii(*e);
    if (ascii == 0)
        return;
    emit c_.KeyPress(c_.index_, ascii);
    // The handler may have replaced the character or set it to 0. Codes below 32 are control
    // characters, such as 8 for Backspace, and are not typed.
    if (ascii >= 32)
        c_.edit_.TypeCharacter(ascii);
}

// Serves the editor too: the event filter passes the editor's key releases here, so KeyUp is
// raised wherever in the two the key was let go.
void SheetControlInput::HandleKeyRelease(QKeyEvent* e) {
    int key = KeyMap::VirtualKey(*e);
    if (key != 0)
        emit c_.KeyUp(c_.index_, key, KeyMap::ShiftMask(e->modifiers()));
}

// Plays a key from the program in the order a real one takes: KeyDown, built-in action, KeyPress
// with typing, KeyUp. There is no Qt event to read a character from, so it is worked out from the
// key code.
void SheetControl::SendKey(int virtualKey, int shift) {
    int key = virtualKey;
    emit KeyDown(index_, key, shift);
    if (key == 0)
        return;
    if (!input_.BuiltInKey(key, shift) && !(shift & (vbCtrlMask | vbAltMask))) {
        // Digits, letters and the space are the keys that give a character. Letter codes are the
        // capitals, so 65 gives 97 (a) without Shift and 65 (A) with it; 53 stays 53 (5) either
        // way. Other keys give 0 and raise no KeyPress.
        int ascii = (key >= 48 && key <= 57) || (key >= 65 && key <= 90) || key == 32
                        ? ((shift & vbShiftMask) || key < 65 ? key : key + 32)
                        : 0;
        if (ascii) {
            emit KeyPress(index_, ascii);
            if (ascii >= 32)
                edit_.TypeCharacter(ascii);
        }
    }
    // KeyUp reports the key that was sent, even if a KeyDown handler turned it into another one.
    int up = virtualKey;
    emit KeyUp(index_, up, shift);
}

bool SheetControlInput::BuiltInKey(int key, int shift) {
    const bool ext = shift & vbShiftMask;
    const bool ctrl = shift & vbCtrlMask;
    // While a cell is being edited only the keys that end the edit are taken; the others return
    // false and are left to the editor. The cursor moves only if ConfirmEdit accepts the entry. On
    // a refusal the key still counts as used, and the edit stays where it is.
    if (c_.edit_.editing_) {
        switch (key) {
        case kEnter:
            if (c_.edit_.ConfirmEdit() && c_.edit_.enterMovesDown_)
                c_.MoveActive(ext ? -1 : 1, 0, false);
            return true;
        case kTab:
            if (c_.edit_.ConfirmEdit())
                c_.MoveActive(0, ext ? -1 : 1, false);
            return true;
        case kEscape:
            c_.edit_.CancelCellEdit();
            return true;
        case kUp:
        case kDown:
        case kLeft:
        case kRight:
            // When arrowsExit_ is off, the arrows belong to the text being edited.
            if (!c_.edit_.arrowsExit_)
                return false;
            if (c_.edit_.ConfirmEdit())
                c_.MoveActive(key == kUp     ? -1
                           : key == kDown ? 1
                                          : 0,
                           key == kLeft    ? -1
                           : key == kRight ? 1
                                           : 0,
                           false);
            return true;
        default:
            return false;
        }
    }
    // The clipboard goes before the switch below, so a combination it takes, such as one with
    // Delete or an arrow, does not also run the plain action of that key.
    if (c_.clipboard_.ClipboardKey(key, shift))
        return true;
    // F4 or Alt+Down opens the list of a selected drop-down list, as on a combo box.
    if ((key == kF4 || (key == kDown && (shift & vbAltMask))) &&
        c_.Book().Objects().SelectedObjectCount() == 1) {
        const int id = c_.Book().Objects().SelectedObjectId(1);
        if (c_.Book().Objects().HasObject(id) &&
            c_.Book().Objects().Object(id).type == sheet::ObjectType::DropDown) {
            c_.objects_.OpenDropDown(id);
            return true;
        }
    }
    switch (key) {
    case kUp:
        c_.MoveActive(-1, 0, ext);
        return true;
    case kDown:
        c_.MoveActive(1, 0, ext);
        return true;
    case kLeft:
        c_.MoveActive(0, -1, ext);
        return true;
    case kRight:
        c_.MoveActive(0, 1, ext);
        return true;
    case kPageUp:
        // A page is one row less than the scrolling rows in view, so one row stays visible for
        // orientation: with 20 rows in view the cursor moves 19. Frozen rows do not count, and the
        // step is at least 1 even when no row fits.
        c_.MoveActive(-std::max(1, int(c_.geometry_.Geo().rows.size()) - 1), 0, ext);
        return true;
    case kPageDown:
        c_.MoveActive(std::max(1, int(c_.geometry_.Geo().rows.size()) - 1), 0, ext);
        return true;
    case kHome:
        // MoveActive takes distances, so the target is written as a difference: from row 5 and
        // column 3, Ctrl+Home moves by -4 and -2 to reach row 1, column 1. Home alone keeps the
        // row.
        if (ctrl)
            c_.MoveActive(1 - c_.Row(), 1 - c_.CurrentColumn(), ext);
        else
            c_.MoveActive(0, 1 - c_.CurrentColumn(), ext);
        return true;
    case kEnd:
        // The outer max keeps the target at row 1 and column 1 or beyond when the sheet holds no
        // data. End without Ctrl does nothing but still counts as handled.
        if (ctrl)
            c_.MoveActive(std::max(1, c_.Book().LastDataRow()) - c_.Row(),
                       std::max(1, c_.Book().LastDataColumn()) - c_.CurrentColumn(), ext);
        return true;
    case kEnter:
        // Enter is used up even when it does not move the cursor, so it never goes on to KeyPress.
        if (c_.edit_.enterMovesDown_)
            c_.MoveActive(ext ? -1 : 1, 0, false);
        return true;
    case kTab:
        c_.MoveActive(0, ext ? -1 : 1, false);
        return true;
    case kF2:
        c_.edit_.StartCellEdit();
        return true;
    case kDelete:
        // Selected objects come first: when there are any, Delete removes them and leaves the
        // cells alone.
        if (c_.Book().Objects().SelectedObjectCount() > 0) {
            c_.Book().Objects().DeleteSelectedObjects();
            emit c_.Modified(c_.index_);
            c_.Redraw();
            return true;
        }
        // Clearing can be refused by an error, which is shown to the user here and does not travel
        // on into Qt's event handling.
        try {
            for (const sheet::Range& r : c_.Book().Selections().Selection())
                c_.Book().Ranges().ClearCells(0, r, sheet::ClearKind::Contents, true);
            emit c_.Modified(c_.index_);
        } catch (const basic::Error& err) {
            MsgBox(err.Description(), vbExclamation, c_.display_.appName_);
        }
        return true;
    default:
        return false;
    }
}

// ---- events of the editor and of the open drop-down list ---------------------------------------

bool SheetControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_.editor_ && event->type() == QEvent::KeyPress)
        return edit_.HandleEditorKey(static_cast<QKeyEvent*>(event));
    // Returning false lets the editor see the release as well; the control only listens in to
    // raise KeyUp.
    if (watched == edit_.editor_ && event->type() == QEvent::KeyRelease) {
        input_.HandleKeyRelease(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (objects_.dropList_ && watched == objects_.dropList_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter and Tab take the highlighted entry, Escape closes without a choice. Returning
            // true keeps the key from the list's own handling.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
                objects_.ChooseDropDown(objects_.dropList_->currentRow());
                return true;
            }
            if (key == Qt::Key_Escape) {
                objects_.CloseDropDown();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // An open list closes as soon as it loses the focus. Where the focus then is decides
            // about LostFocus, so the question is asked after the close, which can hand the focus
            // back to the grid.
            objects_.CloseDropDown();
            if (focusInside_ && !InsideControl(QApplication::focusWidget(), this)) {
                focusInside_ = false;
                emit LostFocus(index_);
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    // The editor's share of the focus bookkeeping: moving from the editor to the grid or the list
    // is silent, leaving the control is not.
    if (watched == edit_.editor_ && event->type() == QEvent::FocusOut && focusInside_ &&
        !InsideControl(QApplication::focusWidget(), this)) {
        focusInside_ = false;
        emit LostFocus(index_);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- mouse -------------------------------------------------------------------------------------

void SheetControlInput::SelectFromPress(int row, int col, int shift) {
    const int maxRow = c_.Book().MaxRow(), maxCol = c_.Book().MaxCol();
    const bool ctrl = shift & vbCtrlMask;
    const bool ext = shift & vbShiftMask;
    // The old ranges are copied before anything changes, because a Ctrl press adds to them.
    std::vector<sheet::Range> sel = c_.Book().Selections().Selection();
    sheet::Range r;
    int ar = row, ac = col;
    // Remembered for the whole drag: ExtendTo and HandleMouseMove then keep whole rows or whole
    // columns selected and do not narrow them to cells.
    headingDrag_ = row == 0 || col == 0;
    // The corner selects the whole sheet. The active cell goes to the first cell of the scrolling
    // area, not to row 1, column 1, and the cases below likewise keep it near what the user is
    // looking at.
    if (row == 0 && col == 0) {
        r = {1, 1, maxRow, maxCol};
        ar = c_.geometry_.TopRow();
        ac = c_.geometry_.LeftColumn();
    } else if (row == 0) {
        // A column heading selects the whole column; rows run over the whole sheet.
        r = sheet::Range::Cols(col, col);
        ar = std::max(1, c_.geometry_.TopRow());
    } else if (col == 0 || c_.wholeRowMode_) {
        r = sheet::Range::Rows(row, row);
        ac = col == 0 ? std::max(1, c_.geometry_.LeftColumn()) : col;
    } else {
        r = sheet::Range::Cell(row, col);
    }
    // Shift extends from the active cell, which becomes the anchor. In whole-row mode one row is
    // selected at a time, so Shift is ignored there and the press selects afresh.
    if (ext && !c_.wholeRowMode_) {
        anchorRow_ = c_.Row();
        anchorCol_ = c_.CurrentColumn();
        ExtendTo(row == 0 ? maxRow : row, col == 0 ? maxCol : col);
        return;
    }
    // A heading has index 0, which is no cell, so the anchor starts at 1 in that direction.
    anchorRow_ = row == 0 ? 1 : row;
    anchorCol_ = col == 0 ? 1 : col;
    c_.ChangeSelection([&] {
        c_.Book().Objects().ClearObjectSelection();
        // Ctrl keeps the earlier ranges: with A and B selected, pressing C gives A, B, C and the
        // rotation turns it into C, A, B. Once 1000 ranges are held, the press starts a new
        // selection.
        if (ctrl && !c_.wholeRowMode_ && sel.size() < 1000) {
            sel.push_back(r);
            // The new range comes first, so that the active cell (the first cell of the first
            // range) is where the user clicked.
            std::rotate(sel.rbegin(), sel.rbegin() + 1, sel.rend());
            c_.Book().Selections().SetSelection(sel);
        } else {
            c_.Book().Selections().SetSelection(r.row1, r.col1, r.row2, r.col2);
        }
        c_.Book().SetActiveCell(ar, ac);
    });
}

void SheetControlInput::ExtendTo(int row, int col) {
    const int maxRow = c_.Book().MaxRow(), maxCol = c_.Book().MaxCol();
    // The anchor stays and the other corner follows the pointer, clamped to the sheet. Anchor row
    // 5, column 3 with the pointer at row 2, column 6 gives rows 2 to 5 and columns 3 to 6, the
    // corners being put in order when the range is built.
    int r1 = anchorRow_, c1 = anchorCol_;
    int r2 = std::clamp(row, 1, maxRow), c2 = std::clamp(col, 1, maxCol);
    // A drag that began on a heading goes by the kind of range it made: whole rows keep all
    // columns, whole columns keep all rows. With the whole sheet selected both apply and it stays
    // selected.
    if (headingDrag_) {
        if (c_.Book().Selections().Selection().front().IsWholeRows() || c_.wholeRowMode_) {
            c1 = 1;
            c2 = maxCol;
        }
        if (c_.Book().Selections().Selection().front().IsWholeCols()) {
            r1 = 1;
            r2 = maxRow;
        }
    }
    // In whole-row mode the selection does not grow; the single selected row follows the pointer.
    if (c_.wholeRowMode_) {
        r1 = r2;
        c1 = 1;
        c2 = maxCol;
    }
    // Read before the selection changes, so the same cell can be made active again afterwards if
    // the new range still contains it.
    const int ar = c_.Row(), ac = c_.CurrentColumn();
    c_.ChangeSelection([&] {
        std::vector<sheet::Range> sel = c_.Book().Selections().Selection();
        // Only the first range is replaced; ranges added earlier with Ctrl stay. SelectFromPress
        // puts the newest range first for this reason as well.
        sel.front() = sheet::Range{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
        c_.Book().Selections().SetSelection(sel);
        if (sel.front().Contains(ar, ac))
            c_.Book().SetActiveCell(ar, ac);
    });
}

void SheetControlInput::HandleMousePress(QMouseEvent* e) {
    const QPointF local = e->position();
    // `local` is a point of the grid view and serves the hit tests; `c` is the same point from the
    // control's corner, as the mouse signals report it.
    const QPointF c = local + QPointF(c_.view_->pos());
    const int button = KeyMap::MouseButton(e->button());
    const int shift = KeyMap::ShiftMask(e->modifiers());
    c_.view_->setFocus();
    emit c_.MouseDown(c_.index_, button, shift, c_.geometry_.MouseX(c), c_.geometry_.MouseY(c));
    c_.objects_.CloseDropDown();
    int row = -1, col = -1;
    // Tested after MouseDown has been raised, so if a handler scrolled the sheet, the cell is the
    // one now under the pointer.
    c_.geometry_.HitTestPixels(local, row, col);
    // An armed drawing tool takes the press before anything on the sheet can, so a new object may
    // start on top of a cell edge or another object.
    if (e->button() == Qt::LeftButton && (c_.objects_.toolMode_ == 2 || c_.objects_.insertType_)) {
        c_.objects_.toolDrag_ = true;
        c_.objects_.toolStart_ = c_.objects_.toolEnd_ = local;
        return;
    }
    // An entry that is refused stops the press here, and the selection cannot leave the cell until
    // the entry is accepted or cancelled.
    if (c_.edit_.editing_ && !c_.edit_.ConfirmEdit())
        return;
    if (e->button() == Qt::LeftButton) {
        if (const std::optional<EdgeDrag> edge = EdgeAt(local)) {
            edgeDrag_ = edge;
            return;
        }
    }
    // Handles go before objects: they reach a little outside the frame and may lie over a
    // neighbouring object.
    if (e->button() == Qt::LeftButton && c_.objects_.PressOnHandle(local))
        return;
    if (c_.objects_.PressOnObject(local, e->button(), shift))
        return;
    if (row < 0 || col < 0)
        return;
    if (e->button() == Qt::LeftButton) {
        SelectFromPress(row, col, shift);
        dragging_ = true;
        emit c_.CellClick(c_.index_, row, col);
    } else if (e->button() == Qt::RightButton && rightButtonSelects_) {
        // A right press inside the selection keeps it, so a context menu can act on all of it.
        // Headings count as row or column 1 for this test, and outside the selection the press
        // selects as if no Shift or Ctrl were held.
        bool inside = false;
        for (const sheet::Range& r : c_.Book().Selections().Selection())
            inside = inside || r.Contains(std::max(row, 1), std::max(col, 1));
        if (!inside)
            SelectFromPress(row, col, 0);
        emit c_.RClick(c_.index_, row, col);
    } else if (e->button() == Qt::RightButton) {
        emit c_.RClick(c_.index_, row, col);
    }
}

std::optional<SheetControlInput::EdgeDrag> SheetControlInput::EdgeAt(QPointF local) const {
    const sheet::Workbook& b = c_.Book();
    if (b.Protection().Protected() || !b.Protection().AllowResize())
        return std::nullopt;
    const SheetControlGeometry::Geometry& g = c_.geometry_.Geo();
    // Within this many pixels of an edge the press takes the edge.
    constexpr double kReach = 3;
    if (local.y() < g.headH + g.frozenH && local.x() >= g.headW) {
        // Frozen columns are tried first, and the first edge within reach wins: with edges at 100
        // and 104 pixels, a press at 102 takes the one at 100.
        for (const std::vector<CellBand>* bands : {&g.frozenCols, &g.cols})
            for (const CellBand& c : *bands) {
                // Bands give their size in twips, so it is scaled by `u` before it is added to the
                // pixel position of the left edge.
                const double right = c_.geometry_.ColX(c.index) + c.size * g.u;
                if (std::abs(local.x() - right) <= kReach)
                    return EdgeDrag{true, c.index, local.x(), b.Layout().ColWidthTwips(c.index)};
            }
    }
    if (local.x() < g.headW && local.y() >= g.headH) {
        for (const std::vector<CellBand>* bands : {&g.frozenRows, &g.rows})
            for (const CellBand& r : *bands) {
                const double bottom = c_.geometry_.RowY(r.index) + r.size * g.u;
                if (std::abs(local.y() - bottom) <= kReach)
                    return EdgeDrag{false, r.index, local.y(), b.Layout().RowHeight(r.index)};
            }
    }
    return std::nullopt;
}

void SheetControlInput::DragEdge(QPointF local) {
    const EdgeDrag& d = *edgeDrag_;
    // Always measured from the press and the size at that time, so rounding does not add up over
    // the moves. At 1/15 pixel per twip, a column of 1000 twips dragged 10 pixels to the right
    // becomes 1150; dragging far to the left stops at 0.
    const double moved = ((d.column ? local.x() : local.y()) - d.start) / c_.geometry_.Geo().u;
    const int size = std::max(0, int(std::lround(d.startSize + moved)));
    sheet::Workbook& b = c_.Book();
    if (d.column)
        b.Layout().SetColWidthTwips(d.index, d.index, size);
    else
        b.Layout().SetRowHeight(d.index, d.index, size);
}

void SheetControlInput::HandleMouseMove(QMouseEvent* e) {
    const QPointF local = e->position();
    const QPointF c = local + QPointF(c_.view_->pos());
    // A move reports the buttons that are held, unlike a press or release, which reports the one
    // that changed.
    emit c_.MouseMove(c_.index_, KeyMap::MouseButton(e->buttons()), KeyMap::ShiftMask(e->modifiers()), c_.geometry_.MouseX(c),
                   c_.geometry_.MouseY(c));
    if (edgeDrag_) {
        DragEdge(local);
        return;
    }
    if (c_.objects_.toolDrag_) {
        c_.objects_.toolEnd_ = local;
        c_.view_->update();
        return;
    }
    // Over an edge that a press would take, the pointer says which way it goes.
    if (c_.display_.mousePointer_ == 0 && !c_.objects_.objectCursor_) {
        if (const std::optional<EdgeDrag> edge = EdgeAt(local)) {
            c_.view_->setCursor(edge->column ? Qt::SplitHCursor : Qt::SplitVCursor);
            edgeCursor_ = true;
        } else if (edgeCursor_) {
            // The cursor is taken back only if it was set here, so one set elsewhere is left
            // alone.
            c_.view_->unsetCursor();
            edgeCursor_ = false;
        }
    }
    if (c_.objects_.objectDrag_) {
        c_.objects_.objectDrag_->now = local;
        c_.view_->update();
        return;
    }
    c_.objects_.UpdateObjectCursor(local);
    // The held button is checked as well as the flag, so the selection stops following the pointer
    // if the release never arrived.
    if (!dragging_ || !(e->buttons() & Qt::LeftButton))
        return;
    int row = -1, col = -1;
    c_.geometry_.HitTestPixels(local, row, col);
    // Past the last shown row or column the selection keeps its far edge.
    if (row < 0)
        row = c_.geometry_.Geo().rows.empty() ? c_.Row() : c_.geometry_.Geo().rows.back().index;
    if (col < 0)
        col = c_.geometry_.Geo().cols.empty() ? c_.CurrentColumn() : c_.geometry_.Geo().cols.back().index;
    // A hit on a cell gives its own row or column; in a heading drag it is widened to the sheet's
    // last one, so the range keeps its full length.
    if (headingDrag_ && c_.Book().Selections().Selection().front().IsWholeCols())
        row = c_.Book().MaxRow();
    if (headingDrag_ && c_.Book().Selections().Selection().front().IsWholeRows())
        col = c_.Book().MaxCol();
    // Over a heading the hit test gives 0, which becomes the first row or column.
    ExtendTo(std::max(row, 1), std::max(col, 1));
}

void SheetControlInput::HandleMouseRelease(QMouseEvent* e) {
    const QPointF local = e->position();
    const QPointF c = local + QPointF(c_.view_->pos());
    dragging_ = false;
    // The release point is applied before the drag ends, since the last move may have been
    // somewhere else. Row or column positions behind the resized edge have shifted, hence the
    // Invalidate.
    if (edgeDrag_) {
        DragEdge(local);
        edgeDrag_.reset();
        c_.geometry_.Invalidate();
    } else if (c_.objects_.objectDrag_) {
        c_.objects_.objectDrag_->now = local;
        c_.objects_.FinishObjectDrag();
    } else if (c_.objects_.toolDrag_) {
        c_.objects_.toolDrag_ = false;
        c_.objects_.FinishToolDrag(local);
    } else if (c_.objects_.insertType_) {
        // A release without a tool drag, for instance after a press of the right button, disarms
        // the insertion.
        c_.objects_.insertType_.reset();
    }
    // Sent after the drag has been finished, so handlers of MouseUp and Click see the sheet in its
    // final state.
    emit c_.MouseUp(c_.index_, KeyMap::MouseButton(e->button()), KeyMap::ShiftMask(e->modifiers()), c_.geometry_.MouseX(c),
                 c_.geometry_.MouseY(c));
    if (e->button() == Qt::LeftButton)
        emit c_.Click(c_.index_);
}

void SheetControlInput::HandleDoubleClick(QMouseEvent* e) {
    const QPointF local = e->position();
    int row = -1, col = -1;
    // Taken before the signals, so both the event and the edit refer to the cell that was clicked
    // even if a DblClick handler scrolls.
    c_.geometry_.HitTestPixels(local, row, col);
    emit c_.DblClick(c_.index_);
    if (row < 0 || col < 0)
        return;
    emit c_.CellDblClick(c_.index_, row, col);
    // The first press of the double click has normally made the cell active; if the active cell is
    // another one, no editor opens. Headings raise CellDblClick with a 0 but are not edited.
    if (doubleClickEdits_ && row > 0 && col > 0 && e->button() == Qt::LeftButton && !c_.edit_.editing_ && c_.Row() == row &&
        c_.CurrentColumn() == col)
        c_.edit_.StartCellEdit();
}

void SheetControlInput::HandleWheel(QWheelEvent* e) {
    // Three rows a notch of 120.
    const int notches = e->angleDelta().y() / 120;
    if (notches == 0)
        return;
    if (c_.edit_.editing_ && !c_.edit_.ConfirmEdit())
        return;
    int top = c_.geometry_.TopRow();
    const int step = notches > 0 ? -1 : 1;
    // Goes one shown row at a time, so rows that are not shown do not use up any of the three.
    for (int i = 0; i < std::abs(notches) * 3; ++i)
        top = c_.geometry_.NextShownRow(top, step);
    c_.geometry_.SetTopRow(top);
}

} // namespace ui
