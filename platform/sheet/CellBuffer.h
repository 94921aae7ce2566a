#pragma once
#include <QString>
#include <memory>

#include "platform/sheet/SheetTypes.h"

// The engine's own clipboard for cells: copies, cuts and pastes between the program's workbooks
// never go through the system clipboard. The copied cells are kept in a private workbook, so a
// paste works even after the source changed or was closed.
namespace sheet {

class Workbook;

class CellBuffer {
public:
    CellBuffer();
    ~CellBuffer();

    // Copies the range of a sheet (0: the active one) with values, formulas, formats and, for
    // whole rows, row heights and hidden flags.
    void Copy(const Workbook& book, int sheet, const Range& range);
    // Copies, then clears the source; refused with "Vous ne pouvez couper les données de
    // cellules verrouillées." when the protected sheet has locked cells in the range.
    void Cut(Workbook& book, int sheet, const Range& range);
    // Pastes at the top-left cell of `target`, repeated over it when it is a multiple of the
    // copied size; refused on locked cells of a protected sheet.
    void Paste(Workbook& book, int sheet, const Range& target, CopyKind kind = CopyKind::All) const;
    void Clear();
    bool IsEmpty() const { return !held_; }
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // The copied cells as tab-separated text with their displayed texts, for other programs.
    QString Text() const;

    // The buffer the program's windows share.
    static CellBuffer& Shared();

private:
    std::unique_ptr<Workbook> held_;
    int heldSheet_ = 1;
    Range heldRange_;
    int rows_ = 0;
    int cols_ = 0;
};

} // namespace sheet
