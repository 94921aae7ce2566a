// The bill's format and display commands that come with the bill's own formatting: until then
// each records its call on the window, with its arguments, and changes nothing.
#include "quotewin/bill/BillFormatCommands.h"

#include "quotewin/shell/PosteState.h"

namespace {

// Every command here builds one line of text from its own name and arguments and passes it to the
// Journal of the shared state, without reading the workbook, the selection or any gate. The lines
// read like calls, with the arguments in parentheses and separated by commas. Booleans go through
// one helper so that they appear as the words true and false rather than as numbers.
QString Flag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void BillFormatCommands::SheetShowGridLines(bool shown) {
    state_.Journal(QStringLiteral("SheetShowGridLines(%1)").arg(Flag(shown)));
}

void BillFormatCommands::FreesPanesToggle() {
    state_.Journal(QStringLiteral("FreesPanesToggle()"));
}

void BillFormatCommands::TheToolFormat(const QString& setWhat) {
    state_.Journal(QStringLiteral("TheToolFormat(%1)").arg(setWhat));
}

void BillFormatCommands::ToolAlign(int index) {
    state_.Journal(QStringLiteral("ToolAlign(%1)").arg(index));
}

void BillFormatCommands::ToolFormatCell(int formatCell) {
    state_.Journal(QStringLiteral("ToolFormatCell(%1)").arg(formatCell));
}

void BillFormatCommands::SetTheFontsMenu(int kind, bool alignment) {
    // The arguments fill the markers in order, so kind 2 with alignment on is recorded as
    // SetTheFontsMenu(2,true).
    state_.Journal(QStringLiteral("SetTheFontsMenu(%1,%2)").arg(kind).arg(Flag(alignment)));
}

void BillFormatCommands::AutoRowSettings(bool manual) {
    state_.Journal(QStringLiteral("AutoRowSettings(%1)").arg(Flag(manual)));
}

void BillFormatCommands::RowHeight() {
    state_.Journal(QStringLiteral("RowHeight()"));
}

void BillFormatCommands::BorderMnu_Click() {
    state_.Journal(QStringLiteral("BorderMnu_Click()"));
}

void BillFormatCommands::FillMnu_Click() {
    state_.Journal(QStringLiteral("FillMnu_Click()"));
}

void BillFormatCommands::FmnNumberMnu_Click() {
    state_.Journal(QStringLiteral("FmnNumberMnu_Click()"));
}

void BillFormatCommands::ProtectMnu_Click() {
    state_.Journal(QStringLiteral("ProtectMnu_Click()"));
}

void BillFormatCommands::AssignFonts(const QString& fontText, int fontSize, bool bold, bool italic,
                                     bool underline, bool strikeout, int32_t color, bool outline, bool shadow, int changeWhat) {
    // Each arg call fills the lowest-numbered markers still left, so the chain must keep the order
    // of the parameters. The four-flag call takes %3 to %6 at once, the colour %7, the next pair
    // %8 and %9. Qt reads %10 as marker ten, not as %1 followed by a zero.
    state_.Journal(QStringLiteral("AssignFonts(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10)")
                       .arg(fontText)
                       .arg(fontSize)
                       .arg(Flag(bold), Flag(italic), Flag(underline), Flag(strikeout))
                       .arg(color)
                       .arg(Flag(outline), Flag(shadow))
                       .arg(changeWhat));
}
