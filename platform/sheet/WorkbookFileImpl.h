#pragma once
// What the files of the workbook's own file type share (Workbook_File.cpp and WorkbookFile_*.cpp
// only): the records that the stream carries (WorkbookFile_Records.cpp) and the cells block of a
// sheet (WorkbookFile_Cells.cpp), which Workbook_File.cpp lays out and checks as a whole.
#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <functional>
#include <set>
#include <vector>

#include "platform/sheet/Workbook.h"

namespace sheet::WorkbookFileParts {

[[noreturn]] inline void Damaged() {
    Fail(err::DamagedFile);
}

// The records of the workbook, its styles and its sheets.
QDataStream& operator<<(QDataStream& s, const Color& c);
QDataStream& operator>>(QDataStream& s, Color& c);
QDataStream& operator<<(QDataStream& s, const Range& r);
QDataStream& operator>>(QDataStream& s, Range& r);
void WriteFormat(QDataStream& s, const CellFormat& f);
// Marks the stream corrupt when the format names a number-format code past `codeCount`.
void ReadFormat(QDataStream& s, CellFormat& f, size_t codeCount);
void WritePage(QDataStream& s, const PageSetup& p);
void ReadPage(QDataStream& s, PageSetup& p);
void WriteView(QDataStream& s, const SheetView& v);
void ReadView(QDataStream& s, SheetView& v);
void WriteObject(QDataStream& s, const DrawingObject& o);
void ReadObject(QDataStream& s, DrawingObject& o);
template <typename C> void WriteInts(QDataStream& s, const C& c) {
    s << quint32(c.size());
    for (int v : c)
        s << qint32(v);
}
// Marks the stream corrupt on more than `limit` values or a value outside 1 to `limit`.
void ReadIntSet(QDataStream& s, std::set<int>& out, int limit);

using FormulaText = std::function<QString(int, int, const FormulaSlot&)>;

// The cells block of a sheet, written at the buffer's position (see WorkbookFile_Cells.cpp).
void WriteCellsBlock(QDataStream& s, QBuffer& buffer, const Worksheet& ws, const FormulaText& formulaText);

// A formula cell waiting for its compilation, with the index of its text in PendingFormulas. Its
// record stays where it is once its row is read.
struct PendingFormula {
    int sheet, row, col;
    quint32 text;
    CellRec* rec;
};

// The formula texts are kept once each: cells that hold the same text share one compiled formula.
struct PendingFormulas {
    std::vector<QString> texts;
    std::vector<PendingFormula> cells;
};

// Reads the cells block of sheet number `sheet` (see WorkbookFile_Cells.cpp).
void ReadCellsBlock(const QByteArray& block, Worksheet& ws, int sheet, quint32 nFormats,
                    PendingFormulas& formulas);

} // namespace sheet::WorkbookFileParts
