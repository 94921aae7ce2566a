#pragma once
#include <QString>
#include <cstdint>

namespace sheet {
class Workbook;
}

// The pricing environment workbook as a whole: its 37 sheets, their names and headings, the
// template a new or damaged environment starts from, and the steps that bring an older workbook
// to the current structure (the currency sheet, the custom-columns sheet, the reserved and free
// sheets). The template is made here, cell by cell; a FullMast.VTS in the program folder, when
// there is one and it reads, takes its place. The steps work on any workbook, so the template and
// an upgraded quotation come out of the same code.
namespace EnvironTemplate {

inline constexpr int SheetCount = 37;
inline constexpr int SummarySheet = 2;
inline constexpr int LabourSheet = 3;
inline constexpr int SupplySheet = 4;
inline constexpr int MakersSheet = 5;
inline constexpr int FamiliesSheet = 6;
inline constexpr int UserFieldsSheet = 7;
inline constexpr int CurrencySheet = 8;
inline constexpr int CustomColumnsSheet = 9;
inline constexpr int FirstReservedSheet = 10;
inline constexpr int FirstFreeSheet = 20;

// The file name in the program folder.
QString FileName();
// The program folder's template, written there from the built one when it is missing. Raises the
// file system's error when it can be neither found nor written.
QString LaidOutPath(const QString& programFolder);
// Replaces the whole content of `book` with the built template.
void Build(sheet::Workbook& book);
// Reads the template into `book`: the program folder's file when it exists and reads as a
// workbook with a price summary, else the built one.
void Load(sheet::Workbook& book, const QString& programFolder);
// Writes the template to `path` (the working file of a quotation); raises on failure.
void CopyTo(const QString& path, const QString& programFolder);

// Names sheets 3, 4, 5, 6 and 8 and the reserved sheets 10 to 19, unless a sheet's name already
// equals its name whatever the case; failures are ignored one by one.
void AssignLockedNames(sheet::Workbook& book);
// Writes the titles and column headings of the fixed sheets; a missing sheet leaves its headings
// out.
void WriteHeadings(sheet::Workbook& book);
// A workbook of exactly 7 sheets gets the template's currency sheet as sheet 8.
void AddCurrencySheet(sheet::Workbook& book, const sheet::Workbook& templ);
// A workbook of exactly 8 sheets gets the custom-columns sheet as sheet 9.
void BuildCustomColumnsSheet(sheet::Workbook& book);
// A workbook of 36 sheets or fewer is completed to 37 at position 10; sheets 10 to 37 have every
// cell unlocked and the free sheets their names.
void NameFreeEnvironSheets(sheet::Workbook& book);
// The name of the price summary, given "Calcul2" first when it has none.
QString Calc2SheetName(sheet::Workbook& book);

// The fill of the cells the user types into (its low 24 bits are cyan's).
inline constexpr int32_t InputFill = -256;
// C7 of the price summary unlocked with the input fill: where the user types the selling price of
// the quotation, a value or a formula, in the pricing modes that take it (0 and 1).
void OpenSellingPriceCell(sheet::Workbook& book);
// H10 of the price summary: the margin in percent of the selling price, (PV - PR) / PV, which the
// pricing of mode 0 gives every task.
void MarginInPercent(sheet::Workbook& book);
// Whether H10 still holds the margin as a fraction, as environments made before held it.
bool MarginAsFraction(const sheet::Workbook& book);

} // namespace EnvironTemplate
