/*
 * Gathers what a report needs to know of one quotation into a single flat record and has it
 * written to the program folder. The record is filled from the quotation's window, from its slot
 * record and from two program globals, the decimal separator and the data paths.
 * WriteReportHandOver works on the current slot: it finds the window, has the record collected,
 * then hands it over together with the bill workbook.
 */
#include "quotewin/shell/ReportHandOverWriter.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"

namespace PassThroughReportGen {

// The window and the slot must belong to the same quotation: the fields are drawn from both by
// turns and nothing here compares them, so a mismatched pair would give a record mixing two
// quotations.
ReportHandOver CollectReportHandOver(Poste& w, int16_t slot) {
    const QuotationSlot& s = ForMainOnly::Slot(slot);
    ReportHandOver h;
    h.QuotationFilePath = s.QuotationFilePaths;
    h.GlobalPVIsWrong = w.GlobalPVIsWrong;
    h.DecimalSeparator = DecimalSeparator;
    h.CurrentExtendColor = s.CurrentExtendColors;
    h.CurrentFontName = s.CurrentFontNames;
    h.CurrentFontSize = s.CurrentFontSizes;
    h.MasterMoney = w.MasterMoney;
    h.SingleCur = w.SingleCur;
    h.MultipleCur = w.MultipleCur;
    h.SingleCent = w.SingleCent;
    h.MultipleCent = w.MultipleCent;
    h.SharedRoundedMinute = w.SharedRoundedMinute;
    h.EnvirWord = w.EnvirWord;
    h.FreeBottomLines = w.FreeBottomLines;
    h.MaxiTotalLine = w.Bill().MaxiTotalLine;
    h.MTpName = w.MTp.Name;
    h.MTpSize = w.MTp.Size;
    h.NTpName = w.NTp.Name;
    h.NTpSize = w.NTp.Size;
    h.MTpcrColor = w.MTp.CrColor;
    h.ReportLanguage = 0;
    h.LanguageOfLetters = w.LanguageOfLetters;
    h.GenreWord = w.GenreWord;
    h.QuotationDisplayPath = ForMainOnly::GetQuotationPath(slot);
    h.ForcedPriceHasToBeCompensated = w.ForcedPriceHasToBeCompensated;
    h.NTpBold = w.NTp.Bold;
    h.NTpItalic = w.NTp.Italic;
    h.NTpUnderline = w.NTp.Underline;
    h.STpName = w.STp.Name;
    h.STpSize = w.STp.Size;
    h.STpBold = w.STp.Bold;
    h.STpItalic = w.STp.Italic;
    h.STpUnderline = w.STp.Underline;
    h.STpStrikeout = w.STp.Strikeout;
    h.STpOutline = w.STp.Outline;
    h.STpShadow = w.STp.Shadow;
    h.STHAlign = w.STHAlign;
    h.STbWordWrap = w.STbWordWrap;
    h.STVAlign = w.STVAlign;
    h.STnOrientation = w.STnOrientation;
    h.STpcrColor = w.STp.CrColor;
    h.SurlinedPVLines = w.SurlinedPVLines;
    h.DataPaths = DataPaths;
    const sheet::Workbook& bill = w.BillWorkbook();
    // Palette entries are numbered from 1 and the array from 0: entry 1 goes to element 0 and
    // entry 56 to element 55.
    for (int i = 1; i <= 56; ++i)
        h.BillPaletteColors[size_t(i - 1)] = bill.Formats().PaletteEntry(i);
    h.MinuteColumns = s.MinuteColumns;
    h.ColumnPlacement = s.ColumnPlacement;
    h.RowColumnColors = s.RowColumnColors;
    h.RowColumnWidths = s.RowColumnWidths;
    h.RowColumnFormats = s.RowColumnFormats;
    h.EnvironmentVariableNames = s.EnvironmentVariableNames;
    h.EnvironmentVariableValues = s.EnvironmentVariableValues;
    h.CurrencyRates = s.CurrencyRates;
    h.HourlyRateUnitsPerHour = s.HourlyRateUnitsPerHour;
    h.HourlyRatesInBase = s.HourlyRatesInBase;
    h.CurrencyCodes = s.CurrencyCodes;
    h.SupplyKindNames = s.SupplyKindNames;
    h.HourlyRateNames = s.HourlyRateNames;
    h.NbDecRoundedQtyInMinutes = ForMainOnly::GetNbDecRoundedQtyInMinutes(w);
    return h;
}

void WriteReportHandOver() {
    // The current slot may have no window. The error is then raised before the writer is called,
    // so no file is touched.
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window)
        basic::Raise(basic::err::ObjectNotSet);
    WriteHandOverFiles(ProgramFolder, CollectReportHandOver(*window, CurrentQuotationSlot), window->BillWorkbook());
}

} // namespace PassThroughReportGen
