#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "platform/sheet/SheetTypes.h"

namespace sheet {
class Workbook;
}

namespace ui {

// The engine's own clipboard of cells, shared by every sheet control of the process: a copy keeps
// the cells (values, formulas, formats) in a scratch workbook of its own, so that a paste works
// after the source changed or closed, and formulas come out with the engine's copy semantics.
// The system clipboard only ever gets the copied text, for other programs.
class CellClipboard {
public:
    // Copies a range of a sheet (0: the active one); whole rows and columns stop at the data.
    void Copy(const sheet::Workbook& book, int sheet, const sheet::Range& range);
    bool IsEmpty() const { return cells_ == nullptr; }
    void Clear();
    // The copied block's size, as a range from A1.
    int Rows() const { return IsEmpty() ? 0 : range_.Rows(); }
    int Cols() const { return IsEmpty() ? 0 : range_.Cols(); }
    // The copied cells' texts as TextOf gives them, which a copy also puts on the system
    // clipboard; empty when nothing was copied.
    const QString& Text() const { return text_; }
    // The cells a paste at `destination` writes.
    sheet::Range PasteTarget(const sheet::Range& destination) const;
    // Pastes at a destination: one cell takes the block from there, a multiple of the block repeats
    // it. As the user's paste, locked cells of a protected sheet refuse it (LockedCells). Returns
    // the cells written; InvalidArgument when nothing was copied.
    sheet::Range Paste(sheet::Workbook& book, int sheet, const sheet::Range& destination,
                       sheet::CopyKind kind = sheet::CopyKind::All, bool asUser = true) const;

    // The cells' texts as other programs take them: tabs between cells, CR LF after each row.
    static QString TextOf(const sheet::Workbook& book, int sheet, const sheet::Range& range);
    // Writes such a text as the user's entries from a cell; returns the cells written. The cells
    // `asTyped` names take their texts as they are (sheet, row, column of the cell).
    static sheet::Range PasteText(sheet::Workbook& book, int sheet, int row, int col, const QString& text,
                                  bool asUser = true, const std::function<bool(int, int, int)>& asTyped = {});

    static CellClipboard& Shared();

private:
    std::shared_ptr<sheet::Workbook> cells_;
    int sheet_ = 1;
    sheet::Range range_;
    QString text_;
};

} // namespace ui
