#pragma once
#include "core/ForMainOnly_Slots.h"

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <vector>

// One build-up layout as the layout dialog, the formula editor and the profiles edit it: the 96
// column definitions, the ten rows of kinds shown as blocks of columns with their sub-columns,
// and the sheet's zone colour and font. The dialog edits a copy of the quotation's current set
// and writes it back only when the user validates.
struct MinuteLayoutWork {
    static constexpr int Rows = 10;
    std::array<ColumnDefinition, 96> ColumnDefinerWorkArray;
    // [0 kind, 1 location, 2 reserved value][row]
    std::array<std::array<int16_t, Rows>, 3> DisplayInRowsWorkArray = {};
    // [sub-column 0..3][row]
    std::array<std::array<int32_t, Rows>, 4> DisplayInRowsBackWorkArray = {};
    std::array<std::array<int16_t, Rows>, 4> DisplayInRowsWidthWorkArray = {};
    std::array<std::array<QString, Rows>, 4> DisplayInRowsFormatWorkArray;
    int32_t MinuteExtendColorWork = 12640511;
    QString MinuteFontNameWork = QStringLiteral("Arial");
    int16_t MinuteFontSizeWork = 8;

    // The current set of a slot, its kinds as columns and its three attributes.
    static MinuteLayoutWork FromCurrent(const QuotationSlot& slot);
    // Written back into the current set; the rows of kinds only when asked (the nomenclature has
    // none of its own and must not clear the build-up's).
    void WriteToCurrent(QuotationSlot& slot, bool withRows) const;

    // The attribute of a column by its name ("ShownFieldName", "PositionOfField", "HAlign",
    // "NumberFormat", "Width", "BackColor", "ColumnFormula"), exact case; an empty variant, or no
    // change, for any other name.
    QVariant RETURNColumnDefinerWorkArray(int32_t pos1, const QString& what) const;
    void ASSIGNColumnDefinerWorkArray(int32_t pos1, const QString& what, const QVariant& passedValue);
    int16_t RETURNDisplayInRowsWorkArray(int row, int value) const { return DisplayInRowsWorkArray[size_t(value)][size_t(row)]; }
    int32_t RETURNDisplayInRowsBackWorkArray(int row, int sub) const { return DisplayInRowsBackWorkArray[size_t(sub)][size_t(row)]; }
    int16_t RETURNDisplayInRowsWidthWorkArray(int row, int sub) const { return DisplayInRowsWidthWorkArray[size_t(sub)][size_t(row)]; }
    QString RETURNDisplayInRowsFormatWorkArray(int row, int sub) const { return DisplayInRowsFormatWorkArray[size_t(sub)][size_t(row)]; }
    void ASSIGNDisplayInRowsWorkArray(int row, int value, int16_t v) { DisplayInRowsWorkArray[size_t(value)][size_t(row)] = v; }
    void ASSIGNDisplayInRowsBackWorkArray(int row, int sub, int32_t v) { DisplayInRowsBackWorkArray[size_t(sub)][size_t(row)] = v; }
    void ASSIGNDisplayInRowsWidthWorkArray(int row, int sub, int16_t v) { DisplayInRowsWidthWorkArray[size_t(sub)][size_t(row)] = v; }
    void ASSIGNDisplayInRowsFormatWorkArray(int row, int sub, const QString& v) { DisplayInRowsFormatWorkArray[size_t(sub)][size_t(row)] = v; }

    // Every row of kinds emptied (kind, location, reserved value, colours, widths, formats).
    void ClearRowsWorkArrays();
    // Values an older file or another program may hold brought into their ranges, as a profile's
    // load accepts them: kinds 0, 1-99, 101-199 (else 0), locations 0-255, widths 0-32767,
    // positions 0-255, alignments 1-4 (else left, as the sheets take it).
    void Clamp();
    // The rows packed at the top in ascending location (equal locations keep their order), those
    // of location 0 or less dropped.
    void PackRows();
    // The first free row, -1 when the ten are used.
    int FreeRow() const;
    // The row showing a kind code (1..99 supply, 101..199 labour), -1 when none.
    int RowOfKind(int16_t kind) const;
    // A kind shown as columns in a free row with the defaults of its block; false when the ten
    // rows are used.
    bool AddKindRow(int16_t kind);
};

namespace MinuteLayout {

// Millimetres as the dialog takes them, in twips rounded to the nearest (5 mm is 283).
int32_t TwipsFromMillimetres(double millimetres);
// Twips shown in millimetres without decimals.
QString MillimetresText(int32_t twips);

// The shown columns in their display order, their positions renumbered 1..n. Of two columns at one
// position the higher index comes first.
std::vector<int> RenumberPositions(std::array<ColumnDefinition, 96>& columns);

// What a sheet laid out from a layout shows, in order from its first field column: a column of a
// field, or a block of a row of kinds (four columns for a supply kind, three for a labour kind).
struct PlacedItem {
    bool block = false;
    int index = 0; // the field, or the row
};
// The placement of the kind blocks among the shown columns, shared by the build-up sheet's
// binding, the layout dialog's list and the preview so that the three always agree: the first row
// at location 2 before every column, after the column of position p every unplaced row at p + 2,
// the other rows after the last column. The rows' locations are rewritten: where they were put,
// 97 + row for those appended, 0 for the empty rows. `shown` is the renumbered order; with a
// column budget, columns past it are left out and the rows they would have carried are appended.
std::vector<PlacedItem> PlaceColumnsAndBlocks(const std::vector<int>& shown,
                                              const std::array<ColumnDefinition, 96>& columns,
                                              const std::array<int16_t, 10>& kinds,
                                              std::array<int16_t, 10>& locations, int columnBudget = 1 << 20);
// A kind code that places a block: 1..99 or 101..199; anything else 0.
int16_t KindCode(int16_t code);
// Number of sheet columns of a kind's block.
inline int BlockWidth(int16_t kind) { return kind < 100 ? 4 : 3; }

} // namespace MinuteLayout
