#pragma once
#include "platform/sheet/SheetTypes.h"

namespace ui {

class SheetControl;

// Copying, cutting and pasting in a sheet control. Cells and objects go through the engine's own
// clipboards, shared by every control of the program; other programs get the copied cells' text on
// the system clipboard. Reached by SheetControl::Clipboard().
class SheetControlClipboard {
public:
    explicit SheetControlClipboard(SheetControl& control) : c_(control) {}

    // Ctrl+C, Ctrl+X and Ctrl+V run these unless a KeyDown handler consumes them. Each ends any
    // in-cell edit first.
    // Copies the selected objects, or else the first range of the selection.
    void EditCopy();
    // Copies the first range, then clears it; LockedCells (nothing done) when a protected sheet
    // has locked cells in it. Raises Modified.
    void EditCut();
    // Pastes what was copied last at the selection: objects where they were, cells from the first
    // range's top-left cell (or repeated over a multiple of their size), then selects what it
    // wrote. When another program has put text on the system clipboard since, that text is pasted
    // as typed entries instead. LockedCells on locked cells; raises Modified.
    void EditPaste();
    // The paste of cells with a kind (all, formats, formulas, values) from the engine's clipboard.
    void EditPasteSpecial(sheet::CopyKind kind);
    // True when a paste has something to paste.
    bool CanPaste() const;

private:
    friend class SheetControl;
    friend class SheetGridView;
    friend class SheetControlGeometry;
    friend class SheetControlDisplay;
    friend class SheetControlObjects;
    friend class SheetControlEditing;
    friend class SheetControlDialogs;
    friend class SheetControlInput;

    // Ctrl+C, Ctrl+X, Ctrl+V; failures are told. True when the key was one of them.
    bool ClipboardKey(int keyCode, int shift);
    void SelectPasted(const sheet::Range& range);

    SheetControl& c_;
};

} // namespace ui
