// The commands of the long text window: printing by page, the clipboard, find and replace, the
// colours of the selection.
#include "bases/articles/AuxWProc.h"

#include "bases/Log.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/richtext/RichTextEditor.h"

#include <QColor>

namespace {

// Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB: red 255,
// green 128, blue 0 give 0x0080FF. The alpha is dropped.
uint32_t WindowsColour(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

QColor FromWindows(uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

void AuxWProc::mnuFile_Click(int index) {
    if (index == 8)
        PrintText();
}

void AuxWProc::PrintText() {
    ui::Printer& printer = ui::ThePrinter();
    // At least one page is assumed, so that the range offered, 1 to pages, is valid.
    const int pages = std::max(1, VisualWriter1->PageCount(&printer));
    ui::CommonDialog dialog(this);
    dialog.Copies = 1;
    dialog.FromPage = 1;
    dialog.ToPage = pages;
    dialog.Min = 1;
    dialog.Max = pages;
    dialog.Flags = ui::cdlPDNoSelection;
    dialog.CancelError = true;
    if (!dialog.ShowPrinter())
        return;
    int from = 1, to = pages;
    // The page numbers count only when the dialog comes back with the page range flag; otherwise
    // the whole text is printed.
    if (dialog.Flags & ui::cdlPDPageNums) {
        from = dialog.FromPage;
        to = dialog.ToPage;
    }
    VisualWriter1->PrintPages(printer, from, to, std::max(1, dialog.Copies));
}

void AuxWProc::EditCutProc() {
    // The editor takes these commands by number: 1 cuts, 2 copies, 3 pastes, 4 deletes.
    VisualWriter1->ClipboardAction(1);
}

void AuxWProc::EditCopyProc() {
    VisualWriter1->ClipboardAction(2);
}

void AuxWProc::EditPasteProc() {
    VisualWriter1->ClipboardAction(3);
}

void AuxWProc::EditDeleteProc() {
    VisualWriter1->ClipboardAction(4);
}

void AuxWProc::EditFindReplaceProc(int mode) {
    // Any mode other than 2 opens the plain find dialog.
    VisualWriter1->ShowFindDialog(mode == 2);
}

void AuxWProc::EditSelectAll() {
    VisualWriter1->SelectAll();
}

void AuxWProc::FormatColorProc(int which) {
    const ui::RichCharFormat format = VisualWriter1->SelFormat();
    QColor current = which == 1 ? format.color : format.background;
    // Without a valid colour in the selection, the dialog starts from black.
    if (!current.isValid())
        current = Qt::black;
    ui::CommonDialog dialog(this);
    dialog.Color = WindowsColour(current);
    dialog.Flags = ui::cdlCCRGBInit | ui::cdlCCPreventFullOpen;
    dialog.CancelError = true;
    if (!dialog.ShowColor())
        return;
    // Choosing the colour already shown applies no format. The comparison is made on the converted
    // values, the form in which the dialog returns its choice.
    if (dialog.Color == WindowsColour(current))
        return;
    if (which == 1)
        VisualWriter1->SetSelColor(FromWindows(dialog.Color));
    else
        VisualWriter1->SetSelBackColor(FromWindows(dialog.Color));
}
