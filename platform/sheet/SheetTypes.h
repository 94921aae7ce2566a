#pragma once
#include <QString>
#include <cstdint>

// Vocabulary shared by every part of the workbook engine: sizes, ranges, value kinds, the error
// values a cell can hold and the numbered errors the engine raises.
namespace sheet {

inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxCols = 256;

// A rectangle of cells, 1-based and inclusive. Whole rows run over columns 1..256, whole columns
// over rows 1..65536, exactly as the callers test them.
struct Range {
    int row1 = 1;
    int col1 = 1;
    int row2 = 1;
    int col2 = 1;

    static Range Cell(int row, int col) { return {row, col, row, col}; }
    static Range Rows(int r1, int r2) { return {r1, 1, r2, kMaxCols}; }
    static Range Cols(int c1, int c2) { return {1, c1, kMaxRows, c2}; }
    static Range All() { return {1, 1, kMaxRows, kMaxCols}; }

    int Rows() const { return row2 - row1 + 1; }
    int Cols() const { return col2 - col1 + 1; }
    bool IsWholeRows() const { return col1 == 1 && col2 == kMaxCols; }
    bool IsWholeCols() const { return row1 == 1 && row2 == kMaxRows; }
    bool Contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    bool Intersects(const Range& o) const {
        return row1 <= o.row2 && o.row1 <= row2 && col1 <= o.col2 && o.col1 <= col2;
    }
    bool operator==(const Range&) const = default;
};

// What a cell holds; for a formula cell, the kind of its last computed result.
enum class CellKind : uint8_t { Empty = 0, Number = 1, Text = 2, Logical = 3, Error = 4 };

// Error values of the formula language, shown with their English codes.
enum class ErrorValue : uint8_t { Null = 1, Div0 = 2, Value = 3, Ref = 4, Name = 5, Num = 6, NA = 7 };
QString ErrorText(ErrorValue e);
// The error value whose code is `text` (without regard to case), or 0 when it is none.
int ErrorFromText(const QString& text);

// A value as it crosses the engine's interface: what a typed cell holds or a formula computed.
struct CellValue {
    CellKind kind = CellKind::Empty;
    double number = 0; // Number; Logical as 0/1; Error as the ErrorValue code
    QString text;      // Text only

    static CellValue Number(double v) { return {CellKind::Number, v, {}}; }
    static CellValue Text(const QString& t) { return {CellKind::Text, 0, t}; }
    static CellValue Logical(bool b) { return {CellKind::Logical, b ? 1.0 : 0.0, {}}; }
    static CellValue Error(ErrorValue e) { return {CellKind::Error, double(e), {}}; }
    bool operator==(const CellValue&) const = default;
};

enum class Shift { Down, Right, Up = Down, Left = Right };

// Kinds of ClearRange, with the numbers the callers pass.
enum class ClearKind { All = 1, Formats = 2, Contents = 3 };

// Paste-special kinds of CopyRange.
enum class CopyKind { All, Formats, Formulas, Values, FormulasAndValues };

// File types of Write, with the numbers the callers pass.
enum class FileType { Workbook = 12, SpreadsheetV5 = 4, Spreadsheet = 11, Text = 3, Csv = 100 };

// Numbered errors of the engine. 20012, 20022, 20027, 20054 and 20061 are the numbers the
// callers' messages quote; the others are ours and stay stable.
namespace err {
inline constexpr int32_t InvalidArgument = 20001;
inline constexpr int32_t NoSuchSheet = 20002;
inline constexpr int32_t InvalidFormula = 20100; // the formula engine's number
inline constexpr int32_t InvalidName = 20004;
inline constexpr int32_t NameInUse = 20005;
inline constexpr int32_t DuplicateSheetName = 20006;
inline constexpr int32_t LockedCells = 20007;
inline constexpr int32_t SheetLimit = 20008;
inline constexpr int32_t InvalidNumberFormat = 20009;
inline constexpr int32_t IterationLimits = 20101; // the formula engine's number
inline constexpr int32_t DamagedFile = 20011;
inline constexpr int32_t UnsupportedOldFormat = 20012;
inline constexpr int32_t InvalidPrintArea = 20013;
inline constexpr int32_t CannotWriteFile = 20014;
inline constexpr int32_t NoSuchName = 20015;
inline constexpr int32_t UnknownFileType = 20016;
inline constexpr int32_t NoSuchObject = 20017;
inline constexpr int32_t BadPageMargins = 20022;
inline constexpr int32_t BuildFailure = 20027;
inline constexpr int32_t WriteLostFeatures = 20054;
inline constexpr int32_t WriteBeyondLimits = 20061;
} // namespace err

// Standard French description of an engine error number.
QString ErrorDescription(int32_t number);
// Raises basic::Error with the number and its standard description, or `description` when given.
[[noreturn]] void Fail(int32_t number, const QString& description = {});

// "A", "Z", "AA" ... "IV" for 1..256; "" out of range.
QString ColumnLetters(int col);
// 1..256 for "A".."IV" without regard to case; 0 for anything else.
int ColumnFromLetters(const QString& letters);
// "$D$7", "D7" or with a sheet: "Fabricants!$D$7"; the sheet name is quoted only when needed.
QString CellReference(int row, int col, bool absolute = true, const QString& sheetName = {});
// True when the sheet name can stand unquoted in a reference.
bool SheetNameNeedsNoQuotes(const QString& name);

} // namespace sheet
