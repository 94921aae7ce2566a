/*
 * Holds copied cells in a private workbook that Copy builds and Paste and Text read. Cut is a Copy
 * followed by clearing the source. The cells keep the sheet number and addresses they had in the
 * source, so heldSheet_ and heldRange_ locate them in the held workbook.
 */
#include "platform/sheet/CellBuffer.h"

#include <algorithm>

#include "platform/sheet/SpreadsheetFile.h"
#include "platform/sheet/Workbook.h"

namespace sheet {

// Both are defined here because the header only declares Workbook, and destroying held_ needs the
// complete type.
CellBuffer::CellBuffer() = default;
CellBuffer::~CellBuffer() = default;

CellBuffer& CellBuffer::Shared() {
    static CellBuffer buffer;
    return buffer;
}

void CellBuffer::Copy(const Workbook& book, int sheet, const Range& range) {
    auto held = std::make_unique<Workbook>();
    // Keeps the held workbook from recalculating by itself.
    held->Calc().SetAutoRecalc(false);
    // The copy keeps the source's sheet names so that references to other sheets survive until
    // the paste maps them by name into the target workbook.
    held->SetNumSheets(book.NumSheets());
    // Temporary names first, so that a final name cannot clash with one a later sheet still bears,
    // as when the source's first sheet is called what the new workbook calls its second.
    for (int s = 1; s <= book.NumSheets(); ++s)
        held->SetSheetName(s, QStringLiteral("~%1").arg(s));
    for (int s = 1; s <= book.NumSheets(); ++s)
        held->SetSheetName(s, book.SheetName(s));
    const int from = sheet == 0 ? book.Sheet() : sheet;
    held->SetSheet(from);
    held->Formats().CopyPaletteFrom(book);
    held->Ranges().CopyCells(from, range, book, from, range);
    // Replaced only once the copy is complete, so an exception before this point leaves the former
    // contents usable.
    held_ = std::move(held);
    heldSheet_ = from;
    heldRange_ = range;
    rows_ = range.Rows();
    cols_ = range.Cols();
}

void CellBuffer::Cut(Workbook& book, int sheet, const Range& range) {
    // Checked first, so a refused cut neither replaces the buffer nor clears cells.
    if (book.Protection().RangeHasLockedCells(sheet, range))
        Fail(err::LockedCells, QStringLiteral("Vous ne pouvez couper les données de cellules verrouillées."));
    Copy(book, sheet, range);
    book.Ranges().ClearCells(sheet, range, ClearKind::All);
}

void CellBuffer::Paste(Workbook& book, int sheet, const Range& target, CopyKind kind) const {
    if (!held_)
        return;
    book.Ranges().CopyCells(sheet, target, *held_, heldSheet_, heldRange_, kind, true);
}

void CellBuffer::Clear() {
    // The held range and sheet may stay as they are, since Paste and Text stop when held_ is null.
    held_.reset();
    rows_ = cols_ = 0;
}

QString CellBuffer::Text() const {
    if (!held_)
        return {};
    // Whole rows or columns stop at the data, as other programs expect.
    const int lastRow = std::min(heldRange_.row2, std::max(heldRange_.row1, held_->LastDataRow(heldSheet_)));
    // The inner max keeps at least the first column: for columns 2 to 256, data ending at 5 gives
    // 5, and data ending at 1 gives 2.
    const int lastCol =
        std::min(heldRange_.col2, std::max(heldRange_.col1, held_->LastDataColumn(heldSheet_)));
    QString out;
    for (int r = heldRange_.row1; r <= lastRow; ++r) {
        for (int c = heldRange_.col1; c <= lastCol; ++c) {
            if (c > heldRange_.col1)
                out += u'\t';
            out += held_->TextSRC(heldSheet_, r, c);
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

} // namespace sheet
