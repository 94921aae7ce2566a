#pragma once
#include <QString>
#include <cstdint>

namespace sheet {
class Workbook;
}

// The tender service's bill file (.ZXS) as the marking lays it out, the marking rules that decide
// which rows stay tasks of the bill and which become build-up lines of the task above, and the
// marked copy (.ZSB) that the conversion reads. No widget: the marking window shows the workbook
// that these routines shape.
namespace PennatSheet {

// Columns of the marking sheet.
inline constexpr int kCode = 1;       // level code, hidden
inline constexpr int kFirstLevel = 2; // level columns 2 (level 0) to 10 (level 8)
inline constexpr int kLastLevel = 10;
inline constexpr int kItem = 11;
inline constexpr int kLabel = 12;
inline constexpr int kUnit = 13;
inline constexpr int kQuantity = 14;
// The option code "O1".."O7" as the file gave it, kept beside the digit that replaces it in
// column 1 so that options survive the marking.
inline constexpr int kOptionCode = 15;
inline constexpr int kMinuteMark = 20; // "M": the row goes into the build-up sheet of its task
inline constexpr int kBlockMark = 21;  // "X": the row lies in a block of last-level rows
inline constexpr int kShownColumns = 14;

// Fill colours (Windows colour values).
inline constexpr int32_t kRed = 255;
inline constexpr int32_t kGrey = 10526880;
inline constexpr int32_t kSilver = 12632256;
inline constexpr int32_t kHeadingFill = 12648384;

// LOT2.ZXS gives LOT2.ZSB in the same folder.
QString MarkedCopyPath(const QString& tenderPath);

// The file just read turned into the marking sheet: heading row, nine level columns, formats,
// every cell locked, the sheet protected, column 1 hidden, the cursor on A2.
void LayOut(sheet::Workbook& book);
// A marked copy read back: the visible size, the protection, the cursor and the hidden column as
// the layout leaves them, the stored marks untouched.
void LayOutMarkedCopy(sheet::Workbook& book);

// A marked copy read back checked against the bill it was made from: the marking sheet's
// headings, one row for each row of the bill, and the same codes, numbers, labels, units and
// quantities on each. A copy left from another version of the bill, or not made by the marking,
// raises basic::Error saying where it differs, so that it is never converted in place of the bill.
void CheckMarkedCopy(const sheet::Workbook& marked, const sheet::Workbook& tender);

// Option codes of column 1 become the digit of their level; the code is kept in kOptionCode.
void NormalizeLevels(sheet::Workbook& book);

// What a failed marking pass was on, for the window's message.
struct MarkingRows {
    int outer = 0;
    int inner = 0;
};
// The global marking: every last-level run into the bill (grey) or, with toMinutes, into the
// build-up sheets (red). Raises basic::Error after storing in `where` the rows it was on.
void MarkAllRows(sheet::Workbook& book, bool toMinutes, MarkingRows& where);

// The block of last-level rows around a row of the marking sheet; invalid when the row lies in
// no level column or the block has no start.
struct Block {
    bool valid = false;
    int column = 0;
    int level = 0;
    int first = 0;
    int last = 0;
};
Block BlockOfRow(const sheet::Workbook& book, int row);
// The block around `row` into the build-up sheets; false (nothing changed) when the row is not
// in a last-level block or the block is invalid.
bool PlaceBlockInMinutes(sheet::Workbook& book, int row);
// The block around `row` back into the bill; false when the block is invalid.
bool PlaceBlockInBill(sheet::Workbook& book, int row);

// The whole marking sheet written as a spreadsheet file at `path` (a Windows path), through a
// temporary file renamed over it.
void WriteMarkedCopy(sheet::Workbook& book, const QString& path);

// --- Reading the sheet, shared by the marking and the conversion.
// The trimmed text of column 1.
QString CodeOf(const sheet::Workbook& book, int row);
// The first number above 0 in columns 1 to 10; 0 when none.
int LevelValue(const sheet::Workbook& book, int row);
void FillCells(sheet::Workbook& book, int row1, int col1, int row2, int col2, int32_t color);
int32_t FillOf(const sheet::Workbook& book, int row, int col);

} // namespace PennatSheet
