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

void SheetControlEditing::TypeCharacter(int ascii) {
    const QString typed = KeyMap::TextOfKeyAscii(ascii);
    if (editing_) {
        editor_->insert(typed);
        return;
    }
    // A locked cell of a protected sheet takes no typing: the user is told why nothing happens.
    const sheet::Workbook& b = c_.Book();
    if (b.Protection().Protected() && b.Protection().AllowInCellEditing() &&
        b.Objects().SelectedObjectCount() == 0 && b.Formats().LockedSRC(0, c_.Row(), c_.CurrentColumn())) {
        MsgBox(sheet::ErrorDescription(sheet::err::LockedCells), vbExclamation, c_.display_.appName_);
        return;
    }
    OpenEditor(QString(), typed);
}

bool SheetControlEditing::EditInProgress() const {
    return editing_;
}

QString SheetControlEditing::EditText() const {
    return editing_ ? editor_->text() : QString();
}

void SheetControlEditing::SetEditText(const QString& text) {
    if (editing_)
        editor_->setText(text);
}

void SheetControlEditing::StartCellEdit() {
    if (editing_) {
        editor_->setFocus();
        editor_->end(false);
        return;
    }
    OpenEditor(c_.Book().ActiveCellEntry(), QString());
}

bool SheetControlEditing::OpenEditor(const QString& proposed, const QString& typed) {
    if (editing_)
        return true;
    sheet::Workbook& b = c_.Book();
    if (!b.Protection().AllowInCellEditing() || b.Objects().SelectedObjectCount() > 0)
        return false;
    if (b.Protection().Protected() && b.Formats().LockedSRC(0, c_.Row(), c_.CurrentColumn()))
        return false;
    // The handler sees what the editor will hold, the typed characters included, and may change
    // all of it.
    QString text = proposed + typed;
    bool cancel = false;
    typedAtStart_ = typed;
    emit c_.StartEdit(c_.index_, text, cancel);
    typedAtStart_.clear();
    if (cancel) {
        emit c_.CancelEdit(c_.index_);
        emit c_.LeaveEditMode(c_.index_);
        return false;
    }
    editing_ = true;
    editRow_ = c_.Row();
    editCol_ = c_.CurrentColumn();
    editSheet_ = b.Sheet();
    const sheet::Font f = b.Formats().FontSRC(0, editRow_, editCol_);
    QFont font(SubstituteFamily(f.name));
    font.setPixelSize(std::max(1, int(std::lround(f.size20 * c_.geometry_.Geo().u))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    editor_->setFont(font);
    editor_->setText(text);
    PlaceEditor();
    editor_->show();
    editor_->setFocus();
    editor_->end(false);
    return true;
}

void SheetControlEditing::PlaceEditor() {
    if (!editing_)
        return;
    bool visible = false;
    const QRect t = c_.geometry_.RangeToTwips(editRow_, editCol_, editRow_, editCol_, &visible);
    QRect px = ToPixels(t).translated(-c_.view_->pos());
    px.setWidth(std::max(px.width(), 40));
    editor_->setGeometry(px.adjusted(1, 1, -1, -1));
}

bool SheetControlEditing::ConfirmEdit() {
    if (!editing_)
        return true;
    if (editSerial_ > 0) {
        // An EndEdit handler is still running (it showed a message and let events run): the
        // event is raised again for it to ignore; the running confirmation decides.
        QString again = editor_->text();
        bool cancelAgain = false;
        emit c_.EndEdit(c_.index_, again, cancelAgain);
        return false;
    }
    QString text = editor_->text();
    const QString typed = text;
    bool cancel = false;
    ++editSerial_;
    emit c_.EndEdit(c_.index_, text, cancel);
    --editSerial_;
    if (!editing_)
        return true; // the handler cancelled the edit: the old content stays
    if (cancel) {
        editor_->setText(text);
        editor_->setFocus();
        return false;
    }
    const QString before = c_.Book().EntrySRC(editSheet_, editRow_, editCol_);
    try {
        // A formula that the handler put in place of the typed text is one; a locked cell goes
        // through the entry, which refuses it.
        const bool handlerFormula = text != typed && text.startsWith(QLatin1Char('='));
        if (!text.isEmpty() && !handlerFormula && KeepsEntryAsTyped(editSheet_, editRow_, editCol_) &&
            !c_.Book().Protection().RangeHasLockedCells(editSheet_, sheet::Range::Cell(editRow_, editCol_)))
            c_.Book().SetTextSRC(editSheet_, editRow_, editCol_, text);
        else
            c_.Book().SetEntrySRC(editSheet_, editRow_, editCol_, text, true);
    } catch (const basic::Error& err) {
        // A refused formula must not cost the cell its old content while the user corrects it.
        if (err.Number() == sheet::err::InvalidFormula) {
            try {
                c_.Book().SetEntrySRC(editSheet_, editRow_, editCol_, before);
            } catch (const basic::Error&) {
            }
        }
        MsgBox(err.Description(), vbExclamation, c_.display_.appName_);
        if (editing_)
            editor_->setFocus();
        return false;
    }
    CloseEditor();
    emit c_.Modified(c_.index_);
    return true;
}

void SheetControlEditing::FinishCellEdit() {
    ConfirmEdit();
}

void SheetControlEditing::CancelCellEdit() {
    if (!editing_)
        return;
    CloseEditor();
    emit c_.CancelEdit(c_.index_);
    emit c_.LeaveEditMode(c_.index_);
}

void SheetControlEditing::CloseEditor() {
    editing_ = false;
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus)
        c_.view_->setFocus();
    c_.Redraw();
}

// Keys typed into the editor go through the same events as keys on the grid; the handler may
// consume or replace them before the editor sees them.
bool SheetControlEditing::HandleEditorKey(QKeyEvent* e) {
    KeyMap::Observe(*e);
    int key = KeyMap::VirtualKey(*e);
    const int shift = KeyMap::ShiftMask(e->modifiers());
    if (key != 0) {
        emit c_.KeyDown(c_.index_, key, shift);
        if (key == 0)
            return true;
        if (c_.input_.BuiltInKey(key, shift))
            return true;
    }
    int ascii = KeyMap::KeyAscii(*e);
    if (ascii == 0 || (shift & (vbCtrlMask | vbAltMask)))
        return false;
    const int original = ascii;
    emit c_.KeyPress(c_.index_, ascii);
    if (ascii == 0)
        return true;
    if (ascii != original) {
        if (ascii >= 32)
            editor_->insert(KeyMap::TextOfKeyAscii(ascii));
        return true;
    }
    return false;
}

} // namespace ui
