/*
 * Turns the key, mouse, wheel and focus events of the grid view and its cell editor into the
 * control's own events and actions. A key raises KeyDown, then goes to BuiltInKey, and if that
 * declines it, on to KeyPress and TypeCharacter; handlers can change or swallow it on the way.
 * OpenEditor and ConfirmEdit begin and end a cell edit, and editing_ tells the other methods which
 * state they are in. A mouse press picks one kind of drag (edge, tool, object or selection), moves
 * update it and the release finishes it, so the order of the tests in the press, move and release
 * handlers decides who gets the mouse.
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

// Numbers as KeyMap::VirtualKey returns them, not Qt::Key values; the two must not be mixed.
constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
              kDown = 40, kDelete = 46, kF2 = 113, kF4 = 115, kEnter = 13, kTab = 9, kEscape = 27;

// True for the control itself and for its descendants. A null widget, which Qt reports when no
// widget of the application has the focus, counts as outside.
bool InsideControl(const QWidget* w, const QWidget* control) {
    return w && (w == control || control->isAncestorOf(w));
}

} // namespace

// ---- the grid view -----------------------------------------------------------------------------

SheetGridView::SheetGridView(SheetControl& control) : QWidget(&control), control_(control) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and the pointer could not
    // change over an edge.
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so Paint has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SheetGridView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    control_.Paint(p);
}

void SheetGridView::keyPressEvent(QKeyEvent* e) {
    control_.HandleKeyPress(e);
}
void SheetGridView::keyReleaseEvent(QKeyEvent* e) {
    control_.HandleKeyRelease(e);
}
void SheetGridView::mousePressEvent(QMouseEvent* e) {
    control_.HandleMousePress(e);
}
void SheetGridView::mouseMoveEvent(QMouseEvent* e) {
    control_.HandleMouseMove(e);
}
void SheetGridView::mouseReleaseEvent(QMouseEvent* e) {
    control_.HandleMouseRelease(e);
}
void SheetGridView::mouseDoubleClickEvent(QMouseEvent* e) {
    control_.HandleDoubleClick(e);
}
void SheetGridView::wheelEvent(QWheelEvent* e) {
    control_.HandleWheel(e);
}

// Focus moving between the grid and its editor stays inside the control: no event for it.
void SheetGridView::focusInEvent(QFocusEvent*) {
    if (!control_.focusInside_) {
        control_.focusInside_ = true;
        emit control_.GotFocus(control_.index_);
    }
    update();
}

void SheetGridView::focusOutEvent(QFocusEvent*) {
    // Asks where the focus is now: a move to the cell editor leaves focusInside_ set and raises
    // nothing. The flag also keeps LostFocus from being raised twice for one departure.
    if (control_.focusInside_ && !InsideControl(QApplication::focusWidget(), &control_)) {
        control_.focusInside_ = false;
        emit control_.LostFocus(control_.index_);
    }
    update();
}

// Tab moves inside the sheet, never to the next control of the form.
bool SheetGridView::focusNextPrevChild(bool) {
    // With false, Qt passes Tab on to keyPressEvent as an ordinary key, and BuiltInKey moves the
    // active cell.
    return false;
}

// ---- keys --------------------------------------------------------------------------------------

void SheetControl::HandleKeyPress(QKeyEvent* e) {
    KeyMap::Observe(*e);
    int key = KeyMap::VirtualKey(*e);
    const int shift = KeyMap::ShiftMask(e->modifiers());
    if (key != 0) {
        // key is passed as a variable that the handler may overwrite: 0 swallows the keystroke,
        // another code makes BuiltInKey act on that key instead. The character below is still
        // taken from the Qt event.
        emit KeyDown(index_, key, shift);
        if (key == 0)
            return;
        if (BuiltInKey(key, shift))
            return;
    }
    // Ctrl and Alt combinations that BuiltInKey did not take end here and raise no KeyPress.
    if (shift & (vbCtrlMask | vbAltMask))
        return;
    int ascii = KeyMap::KeyAscii(*e);
    if (ascii == 0)
        return;
    emit KeyPress(index_, ascii);
    // Control codes below 32 raise KeyPress but type nothing. The same test covers a handler that
    // set ascii to 0.
    if (ascii >= 32)
        TypeCharacter(ascii);
}

void SheetControl::HandleKeyRelease(QKeyEvent* e) {
    int key = KeyMap::VirtualKey(*e);
    if (key != 0)
        emit KeyUp(index_, key, KeyMap::ShiftMask(e->modifiers()));
}

// Plays a whole keystroke from code, in the order a real one follows: KeyDown, the built-in action
// or KeyPress with typing, then KeyUp. If the handler swallows KeyDown, the rest is left out,
// KeyUp included.
void SheetControl::SendKey(int virtualKey, int shift) {
    int key = virtualKey;
    emit KeyDown(index_, key, shift);
    if (key == 0)
        return;
    if (!BuiltInKey(key, shift) && !(shift & (vbCtrlMask | vbAltMask))) {
        // There is no Qt event to take the character from, so it is derived from the key code for
        // digits, letters and space. Key 65 gives 65 (A) with Shift and 97 (a) without; 53 gives
        // 53 (the digit 5) either way. Other keys give 0 and raise no KeyPress.
        int ascii = (key >= 48 && key <= 57) || (key >= 65 && key <= 90) || key == 32
                        ? ((shift & vbShiftMask) || key < 65 ? key : key + 32)
                        : 0;
        if (ascii) {
            emit KeyPress(index_, ascii);
            if (ascii >= 32)
                TypeCharacter(ascii);
        }
    }
    // KeyUp reports the key the caller sent, even when the KeyDown handler replaced it.
    int up = virtualKey;
    emit KeyUp(index_, up, shift);
}

// Returns true when the key is used up, also where it has no effect, and false when the caller
// should treat it as a character or leave it to the editor.
bool SheetControl::BuiltInKey(int key, int shift) {
    const bool ext = shift & vbShiftMask;
    const bool ctrl = shift & vbCtrlMask;
    if (editing_) {
        switch (key) {
        case kEnter:
            // A refused entry keeps the editor open, so the active cell must not move; the key
            // counts as used either way.
            if (ConfirmEdit() && enterMovesDown_)
                MoveActive(ext ? -1 : 1, 0, false);
            return true;
        case kTab:
            if (ConfirmEdit())
                MoveActive(0, ext ? -1 : 1, false);
            return true;
        case kEscape:
            CancelCellEdit();
            return true;
        case kUp:
        case kDown:
        case kLeft:
        case kRight:
            // Without arrowsExit_ the arrows belong to the editor and move its text cursor.
            if (!arrowsExit_)
                return false;
            if (ConfirmEdit())
                MoveActive(key == kUp     ? -1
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
    if (ClipboardKey(key, shift))
        return true;
    // F4 or Alt+Down opens the list of a selected drop-down list, as on a combo box.
    if ((key == kF4 || (key == kDown && (shift & vbAltMask))) &&
        Book().Objects().SelectedObjectCount() == 1) {
        const int id = Book().Objects().SelectedObjectId(1);
        if (Book().Objects().HasObject(id) &&
            Book().Objects().Object(id).type == sheet::ObjectType::DropDown) {
            OpenDropDown(id);
            return true;
        }
    }
    switch (key) {
    case kUp:
        MoveActive(-1, 0, ext);
        return true;
    case kDown:
        MoveActive(1, 0, ext);
        return true;
    case kLeft:
        MoveActive(0, -1, ext);
        return true;
    case kRight:
        MoveActive(0, 1, ext);
        return true;
    case kPageUp:
        // A page is one row less than the rows shown, so one row stays in sight: 20 rows move by
        // 19. The lower limit of 1 keeps the key working when a single row fits.
        MoveActive(-std::max(1, int(Geo().rows.size()) - 1), 0, ext);
        return true;
    case kPageDown:
        MoveActive(std::max(1, int(Geo().rows.size()) - 1), 0, ext);
        return true;
    case kHome:
        // MoveActive takes distances, not targets. From row 7, column 4, Ctrl+Home moves by -6 and
        // -3 to reach row 1, column 1.
        if (ctrl)
            MoveActive(1 - Row(), 1 - CurrentColumn(), ext);
        else
            MoveActive(0, 1 - CurrentColumn(), ext);
        return true;
    case kEnd:
        // The limits of 1 keep the target on the sheet when it holds no data. End without Ctrl is
        // used up but moves nothing.
        if (ctrl)
            MoveActive(std::max(1, Book().LastDataRow()) - Row(),
                       std::max(1, Book().LastDataColumn()) - CurrentColumn(), ext);
        return true;
    case kEnter:
        if (enterMovesDown_)
            MoveActive(ext ? -1 : 1, 0, false);
        return true;
    case kTab:
        MoveActive(0, ext ? -1 : 1, false);
        return true;
    case kF2:
        StartCellEdit();
        return true;
    case kDelete:
        // Selected objects take precedence: the cells under the selection keep their contents.
        if (Book().Objects().SelectedObjectCount() > 0) {
            Book().Objects().DeleteSelectedObjects();
            emit Modified(index_);
            Redraw();
            return true;
        }
        // An engine error is shown to the user instead of leaving the key handler, and Modified is
        // then not raised.
        try {
            for (const sheet::Range& r : Book().Selections().Selection())
                Book().Ranges().ClearCells(0, r, sheet::ClearKind::Contents, true);
            emit Modified(index_);
        } catch (const basic::Error& err) {
            MsgBox(err.Description(), vbExclamation, appName_);
        }
        return true;
    default:
        return false;
    }
}

void SheetControl::TypeCharacter(int ascii) {
    const QString typed = KeyMap::TextOfKeyAscii(ascii);
    if (editing_) {
        editor_->insert(typed);
        return;
    }
    // A locked cell of a protected sheet takes no typing: the user is told why nothing happens.
    const sheet::Workbook& b = Book();
    // The message is for cells that could otherwise be typed into. When in-cell editing is off or
    // an object is selected, typing stays silent, because OpenEditor declines it.
    if (b.Protection().Protected() && b.Protection().AllowInCellEditing() &&
        b.Objects().SelectedObjectCount() == 0 && b.Formats().LockedSRC(0, Row(), CurrentColumn())) {
        MsgBox(sheet::ErrorDescription(sheet::err::LockedCells), vbExclamation, appName_);
        return;
    }
    // An empty proposal makes the typed character replace the old content, whereas StartCellEdit
    // proposes that content for further editing.
    OpenEditor(QString(), typed);
}

// ---- editing -----------------------------------------------------------------------------------

bool SheetControl::EditInProgress() const {
    return editing_;
}

QString SheetControl::EditText() const {
    return editing_ ? editor_->text() : QString();
}

void SheetControl::SetEditText(const QString& text) {
    if (editing_)
        editor_->setText(text);
}

void SheetControl::StartCellEdit() {
    // An edit already running keeps its text; it only gets the focus back, with the cursor at the
    // end.
    if (editing_) {
        editor_->setFocus();
        editor_->end(false);
        return;
    }
    OpenEditor(Book().ActiveCellEntry(), QString());
}

// Returns whether an editor is open afterwards. If one was open already, its text stays and both
// arguments are ignored.
bool SheetControl::OpenEditor(const QString& proposed, const QString& typed) {
    if (editing_)
        return true;
    sheet::Workbook& b = Book();
    if (!b.Protection().AllowInCellEditing() || b.Objects().SelectedObjectCount() > 0)
        return false;
    if (b.Protection().Protected() && b.Formats().LockedSRC(0, Row(), CurrentColumn()))
        return false;
    // The handler sees what the editor will hold, the typed characters included, and may change
    // all of it.
    QString text = proposed + typed;
    bool cancel = false;
    // Holds the typed characters only while the StartEdit handler runs.
    typedAtStart_ = typed;
    emit StartEdit(index_, text, cancel);
    typedAtStart_.clear();
    // Here editing_ is still false and the editor was never shown, so there is nothing to close;
    // the handlers get the same two events as from CancelCellEdit.
    if (cancel) {
        emit CancelEdit(index_);
        emit LeaveEditMode(index_);
        return false;
    }
    editing_ = true;
    // The cell is read after the event, so a handler that moved the active cell decides where the
    // edit opens. From here on the edit belongs to this cell and sheet, and ConfirmEdit writes
    // there even if the active cell has moved.
    editRow_ = Row();
    editCol_ = CurrentColumn();
    editSheet_ = b.Sheet();
    const sheet::Font f = b.Formats().FontSRC(0, editRow_, editCol_);
    QFont font(SubstituteFamily(f.name));
    // Scales the font with the sheet: size20 of 200 at 1/15 pixel per unit gives 13.3, rounded to
    // 13 pixels. Qt accepts only sizes above 0, hence the limit of 1.
    font.setPixelSize(std::max(1, int(std::lround(f.size20 * Geo().u))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    editor_->setFont(font);
    editor_->setText(text);
    // Needs editing_ and the edit cell set above, and comes before show, so the editor does not
    // flash up at its former place.
    PlaceEditor();
    editor_->show();
    editor_->setFocus();
    editor_->end(false);
    return true;
}

void SheetControl::PlaceEditor() {
    if (!editing_)
        return;
    bool visible = false;
    const QRect t = RangeToTwips(editRow_, editCol_, editRow_, editCol_, &visible);
    // The rectangle is measured from the control's corner, so the view's offset is taken off to
    // get the view's own coordinates.
    QRect px = ToPixels(t).translated(-view_->pos());
    // A narrow column still gives 40 pixels to type in; the next line then takes one pixel off
    // every side, which leaves 38.
    px.setWidth(std::max(px.width(), 40));
    editor_->setGeometry(px.adjusted(1, 1, -1, -1));
}

// Ends the edit by writing its text to the cell. True means that no edit is open any more and the
// caller may go on; false means that the entry was refused or is still being decided, and the
// caller must stop. The order is EndEdit, the write, closing the editor, then Modified.
bool SheetControl::ConfirmEdit() {
    if (!editing_)
        return true;
    if (editSerial_ > 0) {
        // An EndEdit handler is still running (it showed a message and let events run): the
        // event is raised again for it to ignore; the running confirmation decides.
        QString again = editor_->text();
        bool cancelAgain = false;
        emit EndEdit(index_, again, cancelAgain);
        return false;
    }
    QString text = editor_->text();
    const QString typed = text;
    bool cancel = false;
    // Counts running EndEdit handlers, so that a nested call made while one is active takes the
    // branch above and does not write the cell a second time.
    ++editSerial_;
    emit EndEdit(index_, text, cancel);
    --editSerial_;
    if (!editing_)
        return true; // the handler cancelled the edit: the old content stays
    // The editor stays open with the text the handler left, which may differ from what was typed.
    if (cancel) {
        editor_->setText(text);
        editor_->setFocus();
        return false;
    }
    // Read before the write, because it is needed to put the cell back after a refused formula.
    const QString before = Book().EntrySRC(editSheet_, editRow_, editCol_);
    try {
        // A formula that the handler put in place of the typed text is one; a locked cell goes
        // through the entry, which refuses it.
        const bool handlerFormula = text != typed && text.startsWith(QLatin1Char('='));
        // In a cell that keeps entries as typed, a user's own "=A1*2" is stored as text. If the
        // user types 5 and the handler turns it into "=A1*2", text and typed differ and it goes in
        // as a formula. Empty text always takes the entry path.
        if (!text.isEmpty() && !handlerFormula && KeepsEntryAsTyped(editSheet_, editRow_, editCol_) &&
            !Book().Protection().RangeHasLockedCells(editSheet_, sheet::Range::Cell(editRow_, editCol_)))
            Book().SetTextSRC(editSheet_, editRow_, editCol_, text);
        else
            Book().SetEntrySRC(editSheet_, editRow_, editCol_, text, true);
    } catch (const basic::Error& err) {
        // A refused formula must not cost the cell its old content while the user corrects it.
        if (err.Number() == sheet::err::InvalidFormula) {
            // A failure while restoring is swallowed, so that the message below reports the user's
            // mistake and not a follow-up error.
            try {
                Book().SetEntrySRC(editSheet_, editRow_, editCol_, before);
            } catch (const basic::Error&) {
            }
        }
        MsgBox(err.Description(), vbExclamation, appName_);
        // Tested again, since the edit may have ended while the message box was open.
        if (editing_)
            editor_->setFocus();
        return false;
    }
    // Closed before Modified is raised, so a handler finds no edit in progress and can start
    // another.
    CloseEditor();
    emit Modified(index_);
    return true;
}

// Drops the result of ConfirmEdit. Code that has to stop when the entry is refused calls
// ConfirmEdit directly.
void SheetControl::FinishCellEdit() {
    ConfirmEdit();
}

// Leaves the cell untouched. When an EndEdit handler calls this, ConfirmEdit sees editing_ cleared
// on return and skips the write.
void SheetControl::CancelCellEdit() {
    if (!editing_)
        return;
    CloseEditor();
    emit CancelEdit(index_);
    emit LeaveEditMode(index_);
}

void SheetControl::CloseEditor() {
    editing_ = false;
    // Asked before hiding, because a hidden widget loses the focus. The grid takes the focus only
    // if the editor had it, so closing does not pull it away from another control.
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus)
        view_->setFocus();
    Redraw();
}

// Sees the events of the cell editor and of the open drop-down list before they do; returning true
// keeps an event from them.
bool SheetControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress)
        return HandleEditorKey(static_cast<QKeyEvent*>(event));
    if (watched == editor_ && event->type() == QEvent::KeyRelease) {
        HandleKeyRelease(static_cast<QKeyEvent*>(event));
        // KeyUp is only a notice, so the editor still gets the release.
        return false;
    }
    if (dropList_ && watched == dropList_) {
        if (event->type() == QEvent::KeyPress) {
            // This is a Qt::Key code, unlike the virtual keys used elsewhere. Keys pressed in the
            // list raise no KeyDown or KeyPress.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
                ChooseDropDown(dropList_->currentRow());
                return true;
            }
            if (key == Qt::Key_Escape) {
                CloseDropDown();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            CloseDropDown();
            if (focusInside_ && !InsideControl(QApplication::focusWidget(), this)) {
                focusInside_ = false;
                emit LostFocus(index_);
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    // The counterpart of SheetGridView::focusOutEvent for the editor. Both share focusInside_, so
    // leaving the control raises LostFocus once, whichever of the two had the focus.
    if (watched == editor_ && event->type() == QEvent::FocusOut && focusInside_ &&
        !InsideControl(QApplication::focusWidget(), this)) {
        focusInside_ = false;
        emit LostFocus(index_);
    }
    return QWidget::eventFilter(watched, event);
}

// Keys typed into the editor go through the same events as keys on the grid; the handler may
// consume or replace them before the editor sees them.
bool SheetControl::HandleEditorKey(QKeyEvent* e) {
    // Returns true when the editor must not see the key. A key that the KeyDown handler replaced
    // affects BuiltInKey only; if that declines it, the editor still receives the original key
    // event.
    KeyMap::Observe(*e);
    int key = KeyMap::VirtualKey(*e);
    const int shift = KeyMap::ShiftMask(e->modifiers());
    if (key != 0) {
        emit KeyDown(index_, key, shift);
        if (key == 0)
            return true;
        if (BuiltInKey(key, shift))
            return true;
    }
    int ascii = KeyMap::KeyAscii(*e);
    // Keys without a character and Ctrl or Alt combinations are left to the editor's own handling.
    if (ascii == 0 || (shift & (vbCtrlMask | vbAltMask)))
        return false;
    const int original = ascii;
    emit KeyPress(index_, ascii);
    if (ascii == 0)
        return true;
    // The Qt event still carries the old character, so a replacement is inserted here and the
    // event withheld: a turned into A inserts A. A replacement below 32 inserts nothing.
    if (ascii != original) {
        if (ascii >= 32)
            editor_->insert(KeyMap::TextOfKeyAscii(ascii));
        return true;
    }
    return false;
}

// ---- mouse -------------------------------------------------------------------------------------

void SheetControl::SelectFromPress(int row, int col, int shift) {
    const int maxRow = Book().MaxRow(), maxCol = Book().MaxCol();
    const bool ctrl = shift & vbCtrlMask;
    const bool ext = shift & vbShiftMask;
    std::vector<sheet::Range> sel = Book().Selections().Selection();
    sheet::Range r;
    int ar = row, ac = col;
    // Row 0 is the column headings and column 0 the row headings. The flag tells later moves to
    // keep extending by whole rows or columns.
    headingDrag_ = row == 0 || col == 0;
    if (row == 0 && col == 0) {
        r = {1, 1, maxRow, maxCol};
        // The whole sheet is selected, but the active cell goes to the first cell on show and not
        // to row 1, column 1.
        ar = TopRow();
        ac = LeftColumn();
    } else if (row == 0) {
        // A column heading selects the whole column; rows run over the whole sheet.
        r = sheet::Range::Cols(col, col);
        ar = std::max(1, TopRow());
    } else if (col == 0 || wholeRowMode_) {
        r = sheet::Range::Rows(row, row);
        ac = col == 0 ? std::max(1, LeftColumn()) : col;
    } else {
        r = sheet::Range::Cell(row, col);
    }
    // Shift extends from the active cell and adds no new range: with row 2, column 2 active, a
    // press on row 5, column 4 selects rows 2 to 5 and columns 2 to 4. A heading counts as the far
    // end of the sheet.
    if (ext && !wholeRowMode_) {
        anchorRow_ = Row();
        anchorCol_ = CurrentColumn();
        ExtendTo(row == 0 ? maxRow : row, col == 0 ? maxCol : col);
        return;
    }
    // Headings are numbered 0, but a range starts at 1, so the anchor is raised to the first row
    // or column.
    anchorRow_ = row == 0 ? 1 : row;
    anchorCol_ = col == 0 ? 1 : col;
    ChangeSelection([&] {
        Book().Objects().ClearObjectSelection();
        // Ctrl adds a range up to 1000 of them; beyond that, the press starts a new selection.
        if (ctrl && !wholeRowMode_ && sel.size() < 1000) {
            sel.push_back(r);
            // The new range comes first, so that the active cell (the first cell of the first
            // range) is where the user clicked.
            std::rotate(sel.rbegin(), sel.rbegin() + 1, sel.rend());
            Book().Selections().SetSelection(sel);
        } else {
            Book().Selections().SetSelection(r.row1, r.col1, r.row2, r.col2);
        }
        // Comes after SetSelection, because a heading press wants the active cell in the shown
        // part and not at the start of the range.
        Book().SetActiveCell(ar, ac);
    });
}

// Replaces the first range, the one being dragged, with the rectangle between the anchor and the
// given cell; other ranges stay. The corners may come in any order: anchor row 5, column 3 and
// target row 2, column 6 give rows 2 to 5 and columns 3 to 6.
void SheetControl::ExtendTo(int row, int col) {
    const int maxRow = Book().MaxRow(), maxCol = Book().MaxCol();
    int r1 = anchorRow_, c1 = anchorCol_;
    int r2 = std::clamp(row, 1, maxRow), c2 = std::clamp(col, 1, maxCol);
    if (headingDrag_) {
        if (Book().Selections().Selection().front().IsWholeRows() || wholeRowMode_) {
            c1 = 1;
            c2 = maxCol;
        }
        if (Book().Selections().Selection().front().IsWholeCols()) {
            r1 = 1;
            r2 = maxRow;
        }
    }
    // In this mode the anchor row is given up, so the selection is the one row under the pointer
    // and does not grow.
    if (wholeRowMode_) {
        r1 = r2;
        c1 = 1;
        c2 = maxCol;
    }
    // Saved because setting the selection moves the active cell; it is put back below if the new
    // range still contains it.
    const int ar = Row(), ac = CurrentColumn();
    ChangeSelection([&] {
        std::vector<sheet::Range> sel = Book().Selections().Selection();
        sel.front() = sheet::Range{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
        Book().Selections().SetSelection(sel);
        if (sel.front().Contains(ar, ac))
            Book().SetActiveCell(ar, ac);
    });
}

// Offers the press in a fixed order: pending tool, open edit, edge, object handle, object, cell.
// Whoever takes it ends the method.
void SheetControl::HandleMousePress(QMouseEvent* e) {
    const QPointF local = e->position();
    const QPointF c = local + QPointF(view_->pos());
    const int button = KeyMap::MouseButton(e->button());
    const int shift = KeyMap::ShiftMask(e->modifiers());
    view_->setFocus();
    // Raised before the press has any effect, so the handler still sees the old selection. The
    // coordinates are relative to the control, while the hit tests below use those of the grid
    // view.
    emit MouseDown(index_, button, shift, MouseX(c), MouseY(c));
    CloseDropDown();
    int row = -1, col = -1;
    HitTestPixels(local, row, col);
    if (e->button() == Qt::LeftButton && (toolMode_ == 2 || insertType_)) {
        toolDrag_ = true;
        toolStart_ = toolEnd_ = local;
        return;
    }
    // If the entry is refused, the press is dropped, so the selection stays with the cell being
    // edited.
    if (editing_ && !ConfirmEdit())
        return;
    if (e->button() == Qt::LeftButton) {
        if (const std::optional<EdgeDrag> edge = EdgeAt(local)) {
            edgeDrag_ = edge;
            return;
        }
    }
    // Asked before the object itself, as a press on a handle would otherwise be taken for the
    // start of a move.
    if (e->button() == Qt::LeftButton && PressOnHandle(local))
        return;
    if (PressOnObject(local, e->button(), shift))
        return;
    if (row < 0 || col < 0)
        return;
    if (e->button() == Qt::LeftButton) {
        // The selection changes first, so a CellClick handler already finds the clicked cell
        // active.
        SelectFromPress(row, col, shift);
        dragging_ = true;
        emit CellClick(index_, row, col);
    } else if (e->button() == Qt::RightButton && rightButtonSelects_) {
        bool inside = false;
        // A right click inside the selection keeps it, so that a menu can act on all of it. A
        // heading, numbered 0, is tested by its first cell: column heading 3 by row 1, column 3.
        for (const sheet::Range& r : Book().Selections().Selection())
            inside = inside || r.Contains(std::max(row, 1), std::max(col, 1));
        // Passing 0 for shift makes a right click outside select afresh, whatever modifier keys
        // are held.
        if (!inside)
            SelectFromPress(row, col, 0);
        emit RClick(index_, row, col);
    } else if (e->button() == Qt::RightButton) {
        emit RClick(index_, row, col);
    }
}

std::optional<SheetControl::EdgeDrag> SheetControl::EdgeAt(QPointF local) const {
    const sheet::Workbook& b = Book();
    if (b.Protection().Protected() || !b.Protection().AllowResize())
        return std::nullopt;
    const Geometry& g = Geo();
    // Within this many pixels of an edge the press takes the edge.
    constexpr double kReach = 3;
    // Column edges can be taken in the headings and across the frozen rows, row edges further down
    // only in the row headings; elsewhere the press belongs to the cells.
    if (local.y() < g.headH + g.frozenH && local.x() >= g.headW) {
        for (const std::vector<CellBand>* bands : {&g.frozenCols, &g.cols})
            for (const CellBand& c : *bands) {
                const double right = ColX(c.index) + c.size * g.u;
                // With an edge at 164, presses from 161 to 167 take it. The column's present size
                // is stored along with the press position, for DragEdge to count from.
                if (std::abs(local.x() - right) <= kReach)
                    return EdgeDrag{true, c.index, local.x(), b.Layout().ColWidthTwips(c.index)};
            }
    }
    if (local.x() < g.headW && local.y() >= g.headH) {
        for (const std::vector<CellBand>* bands : {&g.frozenRows, &g.rows})
            for (const CellBand& r : *bands) {
                const double bottom = RowY(r.index) + r.size * g.u;
                if (std::abs(local.y() - bottom) <= kReach)
                    return EdgeDrag{false, r.index, local.y(), b.Layout().RowHeight(r.index)};
            }
    }
    return std::nullopt;
}

void SheetControl::DragEdge(QPointF local) {
    // Requires an edge drag in progress.
    const EdgeDrag& d = *edgeDrag_;
    // Counts from the press, not from the previous move, so rounding does not add up. At 1/15
    // pixel per twip, 10 pixels are 150 twips, and a column of 960 becomes 1110. Dragging past the
    // opposite edge stops at 0.
    const double moved = ((d.column ? local.x() : local.y()) - d.start) / Geo().u;
    const int size = std::max(0, int(std::lround(d.startSize + moved)));
    sheet::Workbook& b = Book();
    if (d.column)
        b.Layout().SetColWidthTwips(d.index, d.index, size);
    else
        b.Layout().SetRowHeight(d.index, d.index, size);
}

bool SheetControl::PressOnObject(QPointF local, Qt::MouseButton button, int shift) {
    // Other buttons fall through to the caller as if no object were there.
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return false;
    const int id = ObjectAtPixels(local);
    if (id == 0)
        return false;
    sheet::Workbook& b = Book();
    const sheet::DrawingObject& o = b.Objects().Object(id);
    const bool ctrl = shift & vbCtrlMask;
    const bool formControl = o.type == sheet::ObjectType::CheckBox || o.type == sheet::ObjectType::DropDown;
    bool alreadySelected = false;
    for (int i = 1; i <= b.Objects().SelectedObjectCount(); ++i)
        alreadySelected = alreadySelected || b.Objects().SelectedObjectId(i) == id;
    // A plain click works a form control; Ctrl+click selects it for its settings, after which a
    // drag moves it like any other object.
    if (formControl && button == Qt::LeftButton && !ctrl && !(alreadySelected && ObjectsEditable())) {
        if (o.type == sheet::ObjectType::CheckBox) {
            try {
                ToggleCheckBox(b, id);
            } catch (const basic::Error& err) {
                MsgBox(err.Description(), vbExclamation, appName_);
            }
            Redraw();
            emit ObjectEvent(index_, 1, id);
            emit Modified(index_);
        } else {
            emit ObjectEvent(index_, 1, id);
            // The ObjectEvent handler may have deleted the object, so it is looked up again before
            // its list opens.
            if (b.Objects().HasObject(id))
                OpenDropDown(id);
        }
        return true;
    }
    // A right click on a selected object keeps the whole object selection for its menu; a press on
    // one keeps it for a drag of them all, and becomes a choice of that one if no drag follows.
    const bool keepForDrag = button == Qt::LeftButton && !ctrl && alreadySelected &&
                             b.Objects().SelectedObjectCount() > 1 && ObjectsEditable();
    if (!(button == Qt::RightButton && alreadySelected) && !keepForDrag) {
        // Ctrl with the left button adds to the objects already selected; in the other cases the
        // object becomes the only one.
        const bool add = ctrl && button == Qt::LeftButton && b.Objects().SelectedObjectCount() > 0;
        ChangeSelection([&] {
            if (!add)
                b.Objects().ClearObjectSelection();
            b.Objects().SelectObject(id, add);
        });
    }
    emit ObjectEvent(index_, 1, id);
    if (button == Qt::LeftButton && !ctrl) {
        BeginObjectMove(local);
        // BeginObjectMove may start no drag, so objectDrag_ is tested before the object to reduce
        // to is noted.
        if (objectDrag_ && keepForDrag)
            objectDrag_->reduceTo = id;
    }
    if (button == Qt::RightButton) {
        int row = -1, col = -1;
        HitTestPixels(local, row, col);
        emit RClick(index_, row, col);
    }
    return true;
}

void SheetControl::HandleMouseMove(QMouseEvent* e) {
    const QPointF local = e->position();
    const QPointF c = local + QPointF(view_->pos());
    emit MouseMove(index_, KeyMap::MouseButton(e->buttons()), KeyMap::ShiftMask(e->modifiers()), MouseX(c),
                   MouseY(c));
    // The running drags are asked first, in the same order as on release, so a drag keeps the
    // mouse even when it passes over something else.
    if (edgeDrag_) {
        DragEdge(local);
        return;
    }
    if (toolDrag_) {
        toolEnd_ = local;
        view_->update();
        return;
    }
    // Over an edge that a press would take, the pointer says which way it goes.
    if (mousePointer_ == 0 && !objectCursor_) {
        if (const std::optional<EdgeDrag> edge = EdgeAt(local)) {
            view_->setCursor(edge->column ? Qt::SplitHCursor : Qt::SplitVCursor);
            edgeCursor_ = true;
        } else if (edgeCursor_) {
            view_->unsetCursor();
            edgeCursor_ = false;
        }
    }
    if (objectDrag_) {
        // Only the position is noted and the preview repainted; FinishObjectDrag acts on it at the
        // release.
        objectDrag_->now = local;
        view_->update();
        return;
    }
    UpdateObjectCursor(local);
    if (!dragging_ || !(e->buttons() & Qt::LeftButton))
        return;
    int row = -1, col = -1;
    HitTestPixels(local, row, col);
    // Past the last shown row or column the selection keeps its far edge.
    if (row < 0)
        row = Geo().rows.empty() ? Row() : Geo().rows.back().index;
    if (col < 0)
        col = Geo().cols.empty() ? CurrentColumn() : Geo().cols.back().index;
    // A drag that began on a column heading keeps the full height, whichever row the pointer is
    // over; the next test does the same for rows.
    if (headingDrag_ && Book().Selections().Selection().front().IsWholeCols())
        row = Book().MaxRow();
    if (headingDrag_ && Book().Selections().Selection().front().IsWholeRows())
        col = Book().MaxCol();
    ExtendTo(std::max(row, 1), std::max(col, 1));
}

void SheetControl::HandleMouseRelease(QMouseEvent* e) {
    const QPointF local = e->position();
    const QPointF c = local + QPointF(view_->pos());
    dragging_ = false;
    if (edgeDrag_) {
        // Applies the release position too, since it may differ from that of the last move.
        DragEdge(local);
        edgeDrag_.reset();
        Invalidate();
    } else if (objectDrag_) {
        objectDrag_->now = local;
        FinishObjectDrag();
    } else if (toolDrag_) {
        toolDrag_ = false;
        FinishToolDrag(local);
    } else if (insertType_) {
        // A release without a tool drag, for example of the right button, also ends a pending
        // insertion.
        insertType_.reset();
    }
    // Raised after the drag is finished, so handlers see its result. Click follows for the left
    // button, after a drag as well.
    emit MouseUp(index_, KeyMap::MouseButton(e->button()), KeyMap::ShiftMask(e->modifiers()), MouseX(c),
                 MouseY(c));
    if (e->button() == Qt::LeftButton)
        emit Click(index_);
}

void SheetControl::FinishToolDrag(QPointF end) {
    const std::optional<sheet::ObjectType> type = insertType_;
    // Tool and insertion are good for one drag. Both are cleared before the first return, so an
    // unusable drag ends them too.
    insertType_.reset();
    const int mode = toolMode_;
    toolMode_ = 0;
    // Normalized, so that dragging up or to the left gives the same rectangle as the opposite way.
    const QRectF r = QRectF(toolStart_, end).normalized();
    int r1, c1, r2, c2;
    HitTestPixels(r.topLeft(), r1, c1);
    HitTestPixels(r.bottomRight(), r2, c2);
    // The upper left corner must lie in a cell; on a heading or outside the cells no object is
    // made. The lower right corner is more lenient and falls back to the last row or column shown.
    if (r1 < 1 || c1 < 1 || (!type && mode != 2))
        return;
    if (r2 < 1)
        r2 = Geo().rows.empty() ? r1 : Geo().rows.back().index;
    if (c2 < 1)
        c2 = Geo().cols.empty() ? c1 : Geo().cols.back().index;
    const double u = Geo().u;
    sheet::DrawingObject obj;
    obj.type = type.value_or(sheet::ObjectType::Rectangle);
    obj.row1 = r1;
    obj.col1 = c1;
    obj.row2 = r2;
    obj.col2 = c2;
    // Offsets inside the anchor cells, in the sheet's twips.
    obj.dx1 = int(std::lround((r.left() - ColX(c1)) / u));
    obj.dy1 = int(std::lround((r.top() - RowY(r1)) / u));
    obj.dx2 = int(std::lround((r.right() - ColX(c2)) / u));
    obj.dy2 = int(std::lround((r.bottom() - RowY(r2)) / u));
    const int id = Book().Objects().AddObject(obj);
    ChangeSelection([&] { Book().Objects().SelectObject(id); });
    Redraw();
    emit ObjectEvent(index_, 2, id);
    emit Modified(index_);
}

void SheetControl::HandleDoubleClick(QMouseEvent* e) {
    const QPointF local = e->position();
    int row = -1, col = -1;
    HitTestPixels(local, row, col);
    emit DblClick(index_);
    if (row < 0 || col < 0)
        return;
    emit CellDblClick(index_, row, col);
    // The edit opens only if the active cell is the one double-clicked, which a CellDblClick
    // handler may have changed. Headings, numbered 0, are left out.
    if (doubleClickEdits_ && row > 0 && col > 0 && e->button() == Qt::LeftButton && !editing_ && Row() == row &&
        CurrentColumn() == col)
        StartCellEdit();
}

void SheetControl::HandleWheel(QWheelEvent* e) {
    // Three rows a notch of 120.
    const int notches = e->angleDelta().y() / 120;
    // Whole-number division makes 0 of a movement below 120, and such small steps are dropped
    // rather than added up.
    if (notches == 0)
        return;
    if (editing_ && !ConfirmEdit())
        return;
    int top = TopRow();
    // A positive angle means the wheel was turned away from the user, which scrolls up. An angle
    // of -240 is two notches and takes six steps down through NextShownRow.
    const int step = notches > 0 ? -1 : 1;
    for (int i = 0; i < std::abs(notches) * 3; ++i)
        top = NextShownRow(top, step);
    SetTopRow(top);
}

} // namespace ui
