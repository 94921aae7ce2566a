#pragma once
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

namespace sheet::formula {

// Sheet extent of the workbook: columns A..IV, rows 1..65536 (1-based everywhere).
inline constexpr int kMaxRow = 65536;
inline constexpr int kMaxCol = 256;

// A cell of a workbook. `sheet` is the stable identifier the workbook gives each sheet (it does not
// change when sheets are renamed or reordered).
struct CellKey {
    int sheet = 0;
    int row = 0;
    int col = 0;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    size_t operator()(const CellKey& k) const noexcept {
        return std::hash<long long>()((static_cast<long long>(k.sheet) << 32) ^
                                      (static_cast<long long>(k.row) << 9) ^ k.col);
    }
};

// A rectangle of cells of one sheet, bounds included.
struct Rect {
    int row1 = 1;
    int col1 = 1;
    int row2 = 1;
    int col2 = 1;
    bool Contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    bool operator==(const Rect&) const = default;
};

// A resolved area a formula reads: a sheet and a rectangle.
struct Area {
    int sheet = 0;
    Rect rect;
    bool operator==(const Area&) const = default;
};

// How far a cell lies from the compiled formula it shares with other copies of that formula: the
// cell's formula is the shared one copied by this many rows and columns (relative parts moved,
// absolute ones not). Zero for a cell that holds a formula of its own.
struct Offset {
    int dRow = 0;
    int dCol = 0;
    bool IsZero() const { return dRow == 0 && dCol == 0; }
    bool operator==(const Offset&) const = default;
};

// Column letters of a 1-based column ("A", "IV"); column digits of a name ("AA" -> 27), 0 if not
// letters of a valid column.
QString ColumnLetters(int col);
int ColumnFromLetters(const QString& letters);

// Whether a sheet name must be quoted in a reference ('Champs Utilisateurs'!A1); letters with
// accents, digits (not first), "_" and "." do not need quotes.
bool SheetNameNeedsQuotes(const QString& name);
// "Sheet!" or "'Sheet name'!" with inner quotes doubled.
QString SheetPrefix(const QString& name);
// The text of a single-cell reference as the program reads it back: "Quantités!$AA$1".
QString AbsoluteCellText(const QString& sheetName, int row, int col);

} // namespace sheet::formula
