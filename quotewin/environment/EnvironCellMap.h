#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <span>

// Where things are on the data sheets 3 to 9 of the environment workbook: the users' formulas
// and the program's refreshes rely on these positions, so they are written down once, here, and
// every routine that lays out, fills or reads the sheets takes them from this map.
namespace EnvironCellMap {

// --- Sheets
inline constexpr int CalcSheet = 2;
inline constexpr int LabourSheet = 3;
inline constexpr int SupplySheet = 4;
inline constexpr int MakerSheet = 5;
inline constexpr int FamilySheet = 6;
inline constexpr int UserFieldSheet = 7;
inline constexpr int CurrencySheet = 8;
inline constexpr int CustomColumnSheet = 9;
// The names of sheets 1 to 9 in a workbook of the program's own (sheet 7 keeps its template's).
inline constexpr std::array<const char*, 9> SheetNames = {"Calcul1",
                                                          "Calcul2",
                                                          "Personnel",
                                                          "Fournitures",
                                                          "Fabricants",
                                                          "Familles",
                                                          "Champs Utilisateurs",
                                                          "Monnaies",
                                                          "Champs personnalisés"};

// --- Colours (Windows colour values)
inline constexpr int32_t LightOrange = 12640511;
inline constexpr int32_t White = 0xFFFFFF;
inline constexpr int32_t Red = 0x0000FF;

// --- Rows shared by the data sheets
inline constexpr int HeadingRow = 3;
inline constexpr int HeadingRowHeight = 1200;
inline constexpr int StandardRowHeight = 256;
// The entries 0 to 99 of sheets 3, 4 and 8: entry k is on row k + 4.
inline constexpr int EntryRowOffset = 4;
inline constexpr int FirstEntryRow = 4;
inline constexpr int LastEntryRow = 103;
inline constexpr int EntriesTotalsRow = 104;
// The lists of sheets 5 to 7: 250 rows, the row of lines without a name, the totals.
inline constexpr int FirstListRow = 4;
inline constexpr int LastListRow = 253;
inline constexpr int UnnamedRow = 254;
inline constexpr int ListTotalsRow = 255;
// Columns right of a sheet's extent that are given the width 0.
inline constexpr int ZeroWidthColumnsAfter = 10;

// --- Sheet 3, labour kinds
inline constexpr int LabourRows = 110;
inline constexpr int LabourColumns = 23;
inline constexpr int LabourColumnsMode0 = 8;
inline constexpr int LabourColumnsWithPrices = 11;
// The columns locked on every rebuild (through Y).
inline constexpr int LabourLockedColumns = 25;
inline constexpr int LabourNumberCol = 1;
inline constexpr int LabourLabelCol = 2;
inline constexpr int LabourUnitCol = 6;
inline constexpr int LabourRateCol = 20;     // T, the rate as entered
inline constexpr int LabourCurrencyCol = 21; // U
inline constexpr int LabourHoursCol = 22;    // V, hours per unit
inline constexpr int LabourInBaseCol = 23;   // W, per hour in the main currency
// The block of an older layout that the rates came in (E1:H104).
inline constexpr int OldRateBlockCol = 5;
// Columns hidden whatever the mode (L to S), and from I in mode 0.
inline constexpr int LabourLastHiddenCol = 19;
// The totals under the table: the label in B (orange, its height fitted), the figure in C (white).
inline constexpr std::array<int, 3> LabourTotalRows = {106, 108, 110};

// --- Sheet 4, supply kinds
inline constexpr int SupplyRows = 108;
inline constexpr int SupplyColumns = 9;
inline constexpr int SupplyColumnsMode0 = 6;
inline constexpr int SupplyLabelCol = 2;
inline constexpr std::array<int, 2> SupplyTotalRows = {106, 108};

// --- Sheets 5 to 7
inline constexpr int ListRows = 255;
inline constexpr int MakerColumns = 6;
inline constexpr int ListColumnsShown = 104;
inline constexpr int ListColumnsHidden = 6;
inline constexpr int ListTotalsHeight = 255;
// The option bits of EnvirWord that show sheets 5, 6 and 7.
inline constexpr int16_t MakerOptionBit = 1;
inline constexpr int16_t FamilyOptionBit = 2;
inline constexpr int16_t UserFieldOptionBit = 4;

// --- Sheet 8, currencies
inline constexpr int CurrencyRows = 104;
inline constexpr int CurrencyColumnsFirst = 5;
inline constexpr int CurrencyColumns = 7;
inline constexpr int CurrencyCodeCol = 2;
inline constexpr int CurrencyRateCol = 6;    // F, one unit in the main currency
inline constexpr int CurrencyInverseCol = 7; // G
// The main currency's row (entry 0).
inline constexpr int MasterCurrencyRow = 4;

// --- Sheet 9, custom columns
inline constexpr int CustomColumnRows = 63;
inline constexpr int CustomColumnColumns = 3;

// --- Number formats
inline constexpr const char* AmountFormat = "0.00";
inline constexpr const char* HoursFormat = "0.0000";
inline constexpr const char* RateFormat = "0.000000";

// --- Texts the layout writes
inline constexpr const char* LabourKindZero = "Type 00 = Non valorisé (ATTENTION !)";
inline constexpr const char* SupplyKindZero = "Type 00 = Non spécifié";
inline constexpr std::array<const char*, 3> LabourRateHeadings = {"Taux horaire", "Monnaie", "Qté par Heure"};
inline constexpr const char* DefaultTimeUnit = "Heure";
inline constexpr const char* CurrencyReference = "Référence";

// --- The blocks each sheet's layout gives a fill and a lock: a range, its fill (0 none) and
// whether the user types into it.
enum class Fill : uint8_t { Keep, Orange, White };
struct Block {
    int row1, col1, row2, col2;
    Fill fill;
    bool entry;
};
// A width in the component's units (2560 a standard column) over a run of columns.
struct Widths {
    int col1, col2, width;
};

inline constexpr std::array<Block, 12> LabourBlocks = {{
    {3, 1, 3, 23, Fill::Orange, false},
    {4, 2, 4, 2, Fill::White, false},
    {5, 2, 103, 2, Fill::Orange, true},
    {4, 3, 103, 5, Fill::White, false},
    {5, 6, 103, 6, Fill::Orange, false},
    {4, 7, 103, 8, Fill::White, false},
    {4, 9, 103, 10, Fill::Keep, true},
    {5, 20, 103, 20, Fill::Orange, true},
    {5, 21, 103, 21, Fill::Orange, false},
    {5, 22, 103, 22, Fill::Orange, true},
    {4, 23, 103, 23, Fill::White, false},
    {104, 1, 104, 23, Fill::Orange, false},
}};
inline constexpr std::array<Widths, 10> LabourWidths = {{{1, 1, 2000},
                                                         {2, 2, 10000},
                                                         {3, 5, 4000},
                                                         {6, 6, 2560},
                                                         {7, 10, 3000},
                                                         {11, 11, 4000},
                                                         {20, 20, 3000},
                                                         {21, 21, 2560},
                                                         {22, 22, 3000},
                                                         {23, 23, 3000}}};

inline constexpr std::array<Block, 8> SupplyBlocks = {{
    {3, 1, 3, 9, Fill::Orange, false},
    {4, 2, 4, 2, Fill::White, false},
    {5, 2, 103, 2, Fill::Orange, true},
    {4, 3, 103, 5, Fill::White, false},
    {4, 6, 4, 6, Fill::White, false},
    {5, 6, 103, 6, Fill::Orange, true},
    {4, 7, 103, 8, Fill::Keep, true},
    {104, 1, 104, 9, Fill::Orange, false},
}};
inline constexpr std::array<Widths, 5> SupplyWidths = {
    {{1, 1, 2000}, {2, 2, 10000}, {3, 5, 4000}, {6, 8, 3000}, {9, 9, 4000}}};

inline constexpr std::array<Block, 6> MakerBlocks = {{
    {3, 1, 3, 6, Fill::Orange, false},
    {4, 1, 253, 5, Fill::White, false},
    {4, 6, 253, 6, Fill::Orange, true},
    {254, 1, 254, 6, Fill::White, false},
    {255, 1, 255, 6, Fill::Orange, false},
    {257, 2, 257, 2, Fill::White, false},
}};
inline constexpr std::array<Widths, 3> MakerWidths = {{{1, 1, 10000}, {2, 4, 4000}, {5, 6, 3000}}};

// Sheets 6 and 7 have the same layout; the hours columns run to column 102.
inline constexpr std::array<Block, 3> ListBlocks = {{
    {3, 1, 3, 104, Fill::Orange, false},
    {4, 1, 254, 104, Fill::White, false},
    {255, 1, 255, 104, Fill::Orange, false},
}};
inline constexpr std::array<Widths, 2> ListWidths = {{{1, 1, 10000}, {2, 2, 4000}}};
// With the sheet's option off, the columns past the figures stay narrow or go.
inline constexpr Widths ListNarrowColumns = {4, 8, 2560};
inline constexpr Widths ListGoneColumns = {9, 106, 0};

// The rate columns F and G come last: they are laid over a copy of columns C and D.
inline constexpr std::array<Block, 5> CurrencyBlocks = {{
    {3, 1, 3, 7, Fill::Orange, false},
    {5, 2, 103, 2, Fill::Orange, true},
    {4, 3, 103, 5, Fill::White, false},
    {104, 1, 104, 7, Fill::Orange, false},
    {5, 6, 103, 7, Fill::Orange, true},
}};
inline constexpr std::array<Widths, 5> CurrencyWidths = {
    {{1, 1, 3000}, {2, 2, 2560}, {3, 4, 4000}, {5, 5, 3000}, {6, 7, 4000}}};

inline constexpr std::array<Block, 2> CustomColumnBlocks = {{
    {3, 1, 3, 3, Fill::Orange, false},
    {4, 1, 63, 3, Fill::White, false},
}};

// --- The row filter of sheets 3, 4 and 8, one letter in A120: valued lines, lines with a label,
// all lines.
inline constexpr int RowFilterRow = 120;
inline constexpr int RowFilterCol = 1;
enum class RowFilter : uint8_t { Valued, Labelled, All };
// The filter a cell's text names; a text that names none shows all lines.
RowFilter RowFilterOf(const QString& text);
QString RowFilterLetter(RowFilter filter);

// --- The markers of sheets 1 and 2: "{SCANROWS}" in row 1 names the marker column, in which
// "{HIDEROW}" hides its row and "{SHOWROW}" shows it. They compare trimmed, without regard to case.
inline constexpr int MarkerScanRow = 1;
inline constexpr int MarkerLastColumn = 256;
enum class RowMarker : uint8_t { None, ScanRows, HideRow, ShowRow };
RowMarker RowMarkerOf(const QString& text);

// --- The defined names of the lists: a prefix, then the entry's safe name, referring to the
// entry's row of the list's amount column.
struct NamePrefix {
    const char* prefix;
    int sheet;
    const char* sheetName;
    int column;
};
inline constexpr NamePrefix MakerNames = {"PxNetFourn._", MakerSheet, "Fabricants", 4};
inline constexpr NamePrefix FamilyNames = {"PxNetFamille_", FamilySheet, "Familles", 2};
inline constexpr NamePrefix UserFieldNames = {"PxNetUtilis._", UserFieldSheet, "Champs Utilisateurs", 2};
inline constexpr std::array<NamePrefix, 3> ListNamePrefixes = {MakerNames, FamilyNames, UserFieldNames};

// The entry's name as a defined name can hold it: trimmed, blanks to "_", "+" and "%" to "P", "-"
// and "*" to "M", "/" and "\" to "D", "!" and "?" to "I", "&" to "E", in capitals.
QString SafeName(const QString& entry);
struct ListName {
    QString name;
    QString definition;
};
// The defined name of the entry on `row` of the list, and what it refers to ("Fabricants!$D$7",
// the sheet quoted when its name needs it).
ListName ListEntryName(const NamePrefix& prefix, const QString& entry, int row);

} // namespace EnvironCellMap
