#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <array>
#include <cstdint>

namespace sheet {
class Workbook;
}
namespace ui {
class ListBox;
}

// The environment of a quotation window: the environment workbook shown in grid 1, its load from
// the sheet stored with the quotation and its store back, its active sheet, and the names it
// defines (the file's name and folder, the environment variables, the management data). The
// workbook is in the window's state, since the bill's formulas read its names.
class PosteEnvironment : public PosteArea {
public:
    using PosteArea::PosteArea;

    sheet::Workbook& Book();

    // Extracts the environment workbook stored with the quotation, once; a sheet that the last
    // save left unreadable is given up for an empty one, after a message.
    void EmulateEnvironForm_Load();
    // Writes the workbook to the scratch file that the save stores with the quotation.
    void EOverUnload();
    void LoadENVVar();

    // --- The commands of the environment's menus (PosteEnvironment_Commands.cpp); each call is
    // journaled on the window until the environment sheet's own routines come.
    void ECopyMnu_Click();
    void EPasteMnu_Click();
    void ECutMnu_Click();
    void EDeleteMnu_Click();
    void EInsertMnu_Click();
    void EKillMnu_Click();
    void EFindMnu_Click();
    void EGotoMnu_Click();
    void ENameMnu_Click();
    void EpasteNameMnu_Click();
    void FindAndReplace();
    // The environment sheet stored with the quotation, which is saved.
    void ErecordMnu_Click();
    void ESaveAS();
    // The calculation menu of the environment by number (11 automatic modifications).
    void EMnuCalcItem_Click(int index);

    // Active sheet of the environment workbook, stored with it.
    int16_t CurrentTabVCI = 0;

    // --- The environment of a quotation being loaded (PosteEnvironment.cpp,
    // PosteEnvironment_Load.cpp): the stored workbook extracted once, read into the workbook at
    // its first activation, its names brought to the program's own language.
    // Reads the extracted workbook the first time, then shows the sheet it was left on.
    void EnvironForm_Activate();
    // Gives the names that a program of another language defined their French form.
    void ShouldTranslateVariables();
    bool EnvironIsLoadedYet = false;
    bool DataSheetIsLoaded = false;

    // --- The coefficient cells of the environment (PosteEnvironment_Cells.cpp)
    // Clears the selected cells; in pricing mode 1 a coefficient cell of the labour (sheet 3,
    // column 10) or supply (sheet 4, column 8) kinds of rows 4 to 103 gets its automatic formula
    // and colours back instead.
    void EC_Clear();
    // In pricing mode 2: whether a coefficient formula of rows 4 to 103 takes its value from
    // another sheet (sheet 3 columns 9 and 10, sheet 4 column 7); stored in CoeffsAreAutoSet.
    void SetCoeffsAreAutoSet();
    // --- The rate tables (PosteEnvironment_Rates.cpp): supply kinds, currencies and labour rates
    // written one entry at a time into the quotation's table, the slot's arrays and the build-up
    // view's pick lists, as the environment sheet's end of edit asks. A refused write sets failed
    // to -1 after telling the user; nothing of it is then written and the caller cancels the edit.
    void WriteSupplyKind(int16_t& failed, int32_t kind, const QString& label);
    // code comes back trimmed.
    void WriteCurrency(int32_t line, QString& code, double rate, int16_t& failed);
    // label is "[unit] label" or a bare label; an empty currencyCode takes the master currency and
    // comes back with it. rateInBase receives the rate per hour in the master currency.
    void WriteLabourRate(int16_t& failed, int32_t kind, const QString& label, QString& currencyCode,
                         double rate, double hoursPerUnit, double& rateInBase);
    // The labour names (labour -1) or the supply names before a write, for the refresh of the lists.
    void CopyKindNamesToCache(int16_t labour);
    void RefreshSupplyKindList();
    void RefreshLabourRateList();
    // The open build-up sheet bound again to its lines, where it was.
    void RebindMinuteColumns();
    // The hourly rates of the arrays and the table brought into line with sheet 3 when a rate
    // formula there changed (or always, with checkAnyway -1).
    void CheckIfRatesChanged(int16_t checkAnyway);
    // The slot's labour rates written, in one transaction, into the rows of the rate table that
    // differ from them (rates compared to four decimals); false, with nothing written, when the
    // table refused them.
    bool StoreHourlyRates();
    // Makes `code` the master currency: every rate of the table, the arrays and sheet 8 rescaled
    // and the option written in one transaction. Refused, with a message, for a code that no line
    // holds or whose rate is 0; false then or when the transaction failed, nothing changed.
    bool ChangeMasterCurrency(const QString& code);
    // Entries 1 to 99: the kind names as they were before the last write.
    std::array<QString, 100> KindNamesCache;

private:
    void RefreshPickList(ui::ListBox*& list, bool labour);
};
