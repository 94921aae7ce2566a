#pragma once
#include "core/ForMainOnly_Slots.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace sheet {
class Workbook;
}

// What the quotation window hands over to the report generator, and the files the two programs
// meet through. Both programs link this one definition of the positional file ForReports.INI:
// the writer and the reader walk the same list of lines, so they cannot drift apart.
namespace PassThroughReportGen {

// Files of the hand-over folder, matched without regard to case by the file layer.
inline const QString HandOverFileName = QStringLiteral("ForReports.INI");
inline const QString BillBookFileName = QStringLiteral("SpredRep.VTS");
inline const QString LockFileName = QStringLiteral("Finished.tmp");
inline const QString RecalcMarkerName = QStringLiteral("PVCalc.TMP");
inline const QString MinuteModeMarkerName = QStringLiteral("ModeChg.TMP");
inline const QString OptionsMarkerName = QStringLiteral("COption.TMP");
inline const QString NoCompensationMarkerName = QStringLiteral("NoComp.TMP");
inline const QString GenericProfileName = QStringLiteral("Generic.PFL");
// The lines the files hold; only their existence means something to the main program.
inline const QString LockLine = QStringLiteral("TryToRemoveMe");
inline const QString RecalcMarkerLine = QStringLiteral("Should recalc selling prices");
inline const QString MinuteModeMarkerLine = QStringLiteral("Should activate minute mode");
inline const QString OptionsMarkerLine = QStringLiteral("Should call options");
inline const QString NoCompensationMarkerLine = QStringLiteral("Should not compensated forced prices");

inline constexpr int HandOverLineCount = 1733;
// Where the blocks of the file start (1-based line numbers).
inline constexpr int FirstDataPathLine = 44;
inline constexpr int FirstPaletteLine = 55;
inline constexpr int FirstColumnLine = 111;
inline constexpr int FirstRowColumnLine = 783;
inline constexpr int FirstKindLine = 933;

struct ReportHandOver {
    QString ProfilePath;
    QString QuotationFilePath;
    bool GlobalPVIsWrong = false;
    QString DecimalSeparator = QStringLiteral(".");
    int32_t CurrentExtendColor = 0;
    QString CurrentFontName;
    int16_t CurrentFontSize = 0;
    QString MasterMoney;
    QString SingleCur;
    QString MultipleCur;
    QString SingleCent;
    QString MultipleCent;
    // 0 to 4: build-up amounts with 2, 1, 0, -1, -2 decimals.
    int16_t SharedRoundedMinute = 0;
    int16_t EnvirWord = 0;
    int32_t FreeBottomLines = 0;
    // The number of total lines under the grand total of the bill (0, 1, 2 or 5).
    int32_t MaxiTotalLine = 0;
    QString MTpName;
    int16_t MTpSize = 0;
    QString NTpName;
    int16_t NTpSize = 0;
    int32_t MTpcrColor = 0;
    int16_t ReportLanguage = 0;
    QString LanguageOfLetters;
    int16_t GenreWord = 0;
    QString QuotationDisplayPath;
    bool ForcedPriceHasToBeCompensated = false;
    bool NTpBold = false;
    bool NTpItalic = false;
    bool NTpUnderline = false;
    QString STpName;
    int16_t STpSize = 0;
    bool STpBold = false;
    bool STpItalic = false;
    bool STpUnderline = false;
    bool STpStrikeout = false;
    bool STpOutline = false;
    bool STpShadow = false;
    int16_t STHAlign = 0;
    bool STbWordWrap = false;
    int16_t STVAlign = 0;
    int16_t STnOrientation = 0;
    int32_t STpcrColor = 0;
    int16_t SurlinedPVLines = 0;

    std::array<QString, 11> DataPaths;
    // Palette entry i (1 to 56) of the bill workbook at index i - 1.
    std::array<int32_t, 56> BillPaletteColors = {};
    std::array<ColumnDefinition, 96> MinuteColumns;
    // [value 0..2][attribute row 0..9] and [column 0..3][attribute row 0..9], as the slots keep them.
    std::array<std::array<int16_t, 10>, 3> ColumnPlacement = {};
    std::array<std::array<int32_t, 10>, 4> RowColumnColors = {};
    std::array<std::array<int16_t, 10>, 4> RowColumnWidths = {};
    std::array<std::array<QString, 10>, 4> RowColumnFormats;
    std::array<QString, 100> EnvironmentVariableNames;
    std::array<QString, 100> EnvironmentVariableValues;
    std::array<double, 100> CurrencyRates = {};
    std::array<double, 100> HourlyRateUnitsPerHour = {};
    std::array<double, 100> HourlyRatesInBase = {};
    // Three characters each once read.
    std::array<QString, 100> CurrencyCodes;
    std::array<QString, 100> SupplyKindNames;
    std::array<QString, 100> HourlyRateNames;
    // Decimals of build-up quantities, from the quotation's rounding code of build-up quantities.
    int16_t NbDecRoundedQtyInMinutes = 0;
};

// The 1,733 lines of the file. Reals are written with `h.DecimalSeparator`; a line break inside a
// text would shift every later line, so CR and LF travel as the characters 255 and 254.
QStringList HandOverLines(const ReportHandOver& h);
// Reads the lines back. An empty real of the rate entries reads 0 and calls `emptyRate`; any other
// line that does not convert, or a count other than 1,733, raises a basic::Error whose description
// names the line.
ReportHandOver ParseHandOverLines(const QStringList& lines, const std::function<void()>& emptyRate = {});

// Writes ForReports.INI (Windows-1252, CR LF) and then the bill workbook as SpredRep.VTS in the
// workbook's own file type, into `folder` (a Windows folder ending with "\"). Each file goes to a
// temporary file first and is renamed into place. Raises the file layer's error.
void WriteHandOverFiles(const QString& folder, const ReportHandOver& h, const sheet::Workbook& bill);
// Reads ForReports.INI of `folder`, then SpredRep.VTS into `bill`. Raises on a missing, short or
// unconvertible file.
ReportHandOver ReadHandOverFiles(const QString& folder, sheet::Workbook& bill,
                                 const std::function<void()>& emptyRate = {});

// Writes a one-line marker file (its text and CR LF) into the folder, replacing it. Raises.
void WriteMarker(const QString& folder, const QString& name, const QString& line);

} // namespace PassThroughReportGen
