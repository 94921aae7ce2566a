/*
 * Copies, cuts and pastes between the workbook shown and three stores: the program's shared cell
 * buffer, its shared object buffer and the system clipboard's text. EditCopy fills one shared
 * buffer and clears the other, so that a later paste knows which kind was copied last. EditPaste
 * tries objects, then the engine's cells, then plain text. Pasted cells and text go through
 * SelectPasted, and each paste that wrote something ends in Modified.
 */
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/sheetcontrol/CellClipboard.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"

namespace ui {

namespace {

constexpr int kKeyC = 67, kKeyV = 86, kKeyX = 88;

// The text our last copy of cells put on the system clipboard: while the clipboard still holds it,
// a paste takes the engine's own copy, which keeps formulas and formats.
QString& OurText() {
    // One string for the whole program, like the buffers it goes with; it is null until cells are
    // first copied.
    static QString text;
    return text;
}

bool SystemTextIsOurs() {
    // Qt treats a null string as equal to an empty one, so without the null test an empty
    // clipboard would pass for our own copy.
    return !OurText().isNull() && Clipboard::Text() == OurText();
}

} // namespace

void SheetControlClipboard::EditCopy() {
    c_.edit_.FinishCellEdit();
    sheet::Workbook& b = c_.Book();
    if (b.Objects().SelectedObjectCount() > 0) {
        ObjectBuffer::Shared().CopySelection(b);
        CellClipboard::Shared().Clear();
        return;
    }
    const sheet::Range r = b.Selections().Selection().front();
    CellClipboard::Shared().Copy(b, 0, r);
    ObjectBuffer::Shared().Clear();
    OurText() = CellClipboard::Shared().Text();
    Clipboard::SetText(OurText());
}

void SheetControlClipboard::EditCut() {
    c_.edit_.FinishCellEdit();
    sheet::Workbook& b = c_.Book();
    const sheet::Range r = b.Selections().Selection().front();
    // Checked before the copy, so that a refused cut leaves the clipboards as they were too.
    if (b.Protection().RangeHasLockedCells(0, r))
        sheet::Fail(sheet::err::LockedCells,
                    QStringLiteral("Impossible de couper des cellules verrouillées"));
    EditCopy();
    b.Ranges().ClearCells(0, r, sheet::ClearKind::All, true);
    emit c_.Modified(c_.index_);
}

bool SheetControlClipboard::CanPaste() const {
    return !ObjectBuffer::Shared().IsEmpty() || !CellClipboard::Shared().IsEmpty() || Clipboard::HasText();
}

void SheetControlClipboard::SelectPasted(const sheet::Range& range) {
    // Read before SetSelection can move the active cell. If (3,2) was active and rows 2-5, columns
    // 1-3 were pasted, it becomes active again; (9,9) would not.
    const int r = c_.Row(), c = c_.CurrentColumn();
    c_.ChangeSelection([&] {
        c_.Book().Objects().ClearObjectSelection();
        c_.Book().Selections().SetSelection(range.row1, range.col1, range.row2, range.col2);
        if (range.Contains(r, c))
            c_.Book().SetActiveCell(r, c);
    });
}

void SheetControlClipboard::EditPaste() {
    c_.edit_.FinishCellEdit();
    sheet::Workbook& b = c_.Book();
    const sheet::Range dst = b.Selections().Selection().front();
    if (!ObjectBuffer::Shared().IsEmpty()) {
        std::vector<int> ids;
        c_.ChangeSelection([&] { ids = ObjectBuffer::Shared().Paste(b); });
        c_.Redraw();
        for (int id : ids)
            emit c_.ObjectEvent(c_.index_, 2, id);
        emit c_.Modified(c_.index_);
        return;
    }
    // With no text on the system clipboard nothing newer competes with the engine's copy, so it is
    // used then as well.
    if (!CellClipboard::Shared().IsEmpty() && (SystemTextIsOurs() || !Clipboard::HasText())) {
        SelectPasted(CellClipboard::Shared().Paste(b, 0, dst));
        emit c_.Modified(c_.index_);
        return;
    }
    if (!Clipboard::HasText())
        return;
    SelectPasted(CellClipboard::PasteText(
        b, 0, dst.row1, dst.col1, Clipboard::Text(), true,
        [this](int sheet, int row, int col) { return c_.edit_.KeepsEntryAsTyped(sheet, row, col); }));
    emit c_.Modified(c_.index_);
}

void SheetControlClipboard::EditPasteSpecial(sheet::CopyKind kind) {
    c_.edit_.FinishCellEdit();
    sheet::Workbook& b = c_.Book();
    if (CellClipboard::Shared().IsEmpty())
        sheet::Fail(sheet::err::InvalidArgument, QStringLiteral("Rien à coller"));
    SelectPasted(CellClipboard::Shared().Paste(b, 0, b.Selections().Selection().front(), kind));
    emit c_.Modified(c_.index_);
}

bool SheetControlClipboard::ClipboardKey(int key, int shift) {
    // Shift is not in the mask, so Ctrl+Shift+C copies too, while Ctrl+Alt+V is left alone.
    if ((shift & (vbCtrlMask | vbAltMask)) != vbCtrlMask || (key != kKeyC && key != kKeyV && key != kKeyX))
        return false;
    try {
        if (key == kKeyC)
            EditCopy();
        else if (key == kKeyX)
            EditCut();
        else
            EditPaste();
    } catch (const basic::Error& err) {
        // The key still counts as handled after the message.
        MsgBox(err.Description(), vbExclamation, c_.display_.appName_);
    }
    return true;
}

} // namespace ui
