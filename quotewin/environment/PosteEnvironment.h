#pragma once
#include <QDateTime>
#include "quotewin/environment/EnvironmentCommands.h"
#include "quotewin/environment/EnvironmentImports.h"
#include "quotewin/shell/PosteArea.h"

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace sheet {
class Workbook;
struct Range;
} // namespace sheet
namespace ui {
class ListBox;
class SheetControl;
} // namespace ui
namespace EnvironFigures {
struct Sums;
}
class EnvironSteps;
struct QuotationSlot;

// The environment of a quotation window: the environment workbook shown in grid 1, its load from
// the sheet stored with the quotation and its store back, its active sheet, and the names it
// defines (the file's name and folder, the environment variables, the management data). The
// workbook is in the window's state, since the bill's formulas read its names.
class PosteEnvironment : public PosteArea {
    // The import replaces the workbook through the working file, quietly.
    friend class EnvironmentImports;

public:
    PosteEnvironment(Poste& window, PosteState& state);

    sheet::Workbook& Book();

    // --- Taking the environment from the quotation and giving it back (PosteEnvironment_Book.cpp).
    // Prepares the working file of the quotation, once per opened quotation: the stored copy, or
    // the template for a new quotation; a failed last store keeps the last good stored copy.
    void EmulateEnvironForm_Load();
    // Reads the working file into the workbook the first time, upgrades or replaces it, then
    // shows the sheet CurrentTabVCI and lays out the view.
    void EnvironForm_Activate();
    // The two above when they have not run yet, pending events let through after each.
    void LoadAndActivate();
    // Writes the workbook to the working file when it changed since the last write (to a
    // temporary file renamed over it) and marks the stored copy for replacement; raises after
    // telling the user when the file could not be written, so that the save fails visibly.
    void EOverUnload();
    // The fixed names and headings of the sheets, then the tabs.
    void AssignSheetNamesIn();
    void AssignLockedNames();
    void NameFreeEnvironSheets();
    void BuildCustomColumnsSheet();
    // The name of sheet 2, given "Calcul2" first when it has none: every formula the program
    // writes with a reference to the price summary is built with it.
    QString GetCalc2SheetName();
    void SetEnvironBookOptions();
    void LoadENVVar();

    // --- The view of the environment (PosteEnvironment_View.cpp).
    // Rebuilds the sheet tabs from the option words.
    void FillTheSheetBar();
    // Lays out view E for the active sheet and cell: the display panel, the page tools, the
    // bottom panel.
    void SetupEnvironView();
    // 0 the supply kinds, 1 the labour types, 2 the currencies.
    void GoDirectlyToEnviron(int16_t valPass);
    void EGiveFocusToGrid();
    // Whether the option words hide the tab of a sheet (1 to 37).
    bool SheetTabHidden(int sheetNumber) const;
    // What the bottom panel shows for the active cell.
    enum class BannerKind { Hidden, Content, Text, EditImpossible };
    BannerKind BannerFor(int sheetNumber, int row, int col) const;
    // Where the display panel was last placed in the window, in twips; empty when hidden.
    QRect DisplayPanelTwips;

    // Selects the tab of the active sheet; false when that sheet has no tab.
    bool SelectActiveSheetTab();
    // The tab of the active sheet selected; a sheet without a tab gives way to the selected tab's.
    void SyncSheetTab();

    // --- The guards of the rate sheets and their pick list (PosteEnvironment_EditGuards.cpp).
    // True when the active sheet is a rate sheet locked for this quotation (3 labour kinds, 4
    // supply kinds, 8 currencies); unless quiet the refusal is shown.
    bool CheckRateSheetLocked(bool quiet);
    // True when the protection of the selected cells must not be changed.
    bool CheckEnvironSelectionEditable();
    // Lays the window's pick list over the active cell when that cell takes a time unit or a
    // currency (the unit and currency of a labour rate, the master currency), hides it elsewhere.
    void ShowTimeUnitCombo();
    // The pick list's events: the cell it belongs to, the entry picked, Enter and Escape, and
    // the pick applied when it loses the focus.
    void Combo1_GotFocus();
    void Combo1_Click();
    void Combo1_KeyDown(int& keyCode, int shift);
    void Combo1_LostFocus();
    // The list is being filled and placed: picks are ignored meanwhile.
    bool ComboFilling = false;
    QString ComboPickedText;
    int32_t ComboCellRow = 0;
    int32_t ComboCellColumn = 0;

    // The save and save-as of view E (PosteEnvironment_Book.cpp).
    void ErecordMnu_Click();
    void ESaveAS();
    // A command of view E changes the workbook: the quotation is marked modified (the environment
    // to refresh, with refresh) and the environment stored at the next save.
    void MarkEnvironChanged(bool refresh);
    ui::SheetControl& Control();

    // Active sheet of the environment workbook, stored with it.
    int16_t CurrentTabVCI = 0;
    // --- The language of formulas and names (PosteEnvironment_FormulaLanguage.cpp).
    // The names that a program of another language defined (costs per manufacturer, family and
    // user field, the file's name and folder) given their French form in the formulas of sheets 1
    // and 2, at most 1000 prefixed names a run; then the file's names defined from its path.
    void ShouldTranslateVariables();
    // The conditional formulas of sheets 1 to lastSheet entered again in the program's language.
    static void SetSI(sheet::Workbook& book, int lastSheet);
    bool EnvironIsLoadedYet = false;
    bool DataSheetIsLoaded = false;

    // --- The keys, the mouse and the wheel on the environment workbook (PosteEnvironment_Keys.cpp).
    // Delete clears the selection, refused on a locked rate sheet; at its release a rate cell
    // takes its default. A letter picks from the combo of a time-unit or currency cell; in
    // pricing mode 1 a coefficient typed into is prepared as a forced one.
    void KeyDownEnvironment(int& keyCode, int shift);
    void KeyPressEnvironment(int& keyAscii);
    void KeyUpEnvironment(int& keyCode, int shift);
    void MouseDownEnvironment(int button, int shift, int x, int y);
    void MouseMoveEnvironment(int button, int shift, int x, int y);
    void MouseUpEnvironment(int button, int shift, int x, int y);
    void CellDblClickEnvironment();
    void GotFocusEnvironment();
    // One notch: three rows that are not hidden, +1 up, -1 down.
    void WheelEnvironment(int direction);
    // In pricing mode 2: whether a coefficient formula of rows 4 to 103 takes its value from
    // another sheet (sheet 3 column I, sheet 4 column G); stored in CoeffsAreAutoSet.
    void SetCoeffsAreAutoSet();

    // --- The pricing modes (PosteEnvironment_PricingModes.cpp).
    // The mode chosen in the main toolbar's combo ID_Mode (its item index), confirmed and laid out.
    void ECboModeCheck();
    // The coefficients of the current mode into the saved-copy columns, C7 of the price summary
    // into L115 of sheet 3.
    void ApplyModeToCoeffFormulas();
    // The layout of the current mode on sheets 2, 3 and 4. The steps that fail are named to the
    // user at the end, or added to `steps` when the caller gathers them.
    void ApplyEnvironMode(class EnvironSteps* steps = nullptr);
    // In mode 1, the coefficient formulas of sheets 3 and 4 written again with the current name of
    // sheet 2 (when the workbook is first read).
    void RenameCoefficientFormulas();
    // Leaving view E: the coefficients into the tasks, once per global recalculation.
    void ApplyEnvironCoeffsOnLeave();
    // How many times the coefficients went into the tasks during this global recalculation.
    int AlreadyDoneEnv = 0;
    // The data areas laid out again for this window's quotation, whichever slot is current.
    void RebuildDataAreas(const QString& statusText);

    // --- The view buttons of the rate sheets (PosteEnvironment_RateViews.cpp): 0 the rows with
    // values, 1 the rows with values or a name, 2 every row (the filter kept in A120), 3 the
    // columns typed in and every row, 4 every column (the column filter kept in A121), on the
    // active sheet; 5 back to the build-up sheet or the nomenclature a pick list's button left.
    void CommandX_Click(int index);
    void ReturnToBuildUp();
    void ShowAllColumnsOf(int sheetNumber);
    // The row filter kept in A120 of a rate sheet applied again.
    void ApplyRowFilterOf(int sheetNumber);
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
    // --- The refresh of the environment's figures (PosteEnvironment_Refresh.cpp). The build-up
    // sheets priced as the pricing mode asks (every sheet through the progress window in modes 1
    // and 2; in mode 0 only when the first task is marked wrong or the bill's total is "#N/A"),
    // then the leaf tasks walked and their sums written into the statistics sheets, unless a
    // global recalculation was stopped meanwhile. letSheetHidden keeps the waiting label of view E up unless
    // the grid showed before. The windows are left locked: the calling command unlocks them.
    void GetAllDataForEnvironnement(bool letSheetHidden);
    // A refresh or a change of pricing mode is running: the environment's own handlers wait.
    bool EnvironBusy = false;
    // The sums of the walk written into sheets 2 to 9, the row markers of sheets 1 and 2 applied
    // and, with `filters`, the row filters of the rate sheets again; each step that fails is
    // skipped and named in `steps`.
    void WriteFigures(const EnvironFigures::Sums& sums, const QuotationSlot& slot, bool filters,
                      EnvironSteps& steps);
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

    // C7 and H7 of the price summary at the last write of the working file.
    double ImageOfEnvirCell = 0;
    double ImageOfEnvirPR = 0;
    // The window is closing: the grid is not shown again.
    bool ClosingSheet = false;
    // Printing around a load: the loading activates at once.
    bool ForPrintProcess = false;
    // The global recalculation drives the window: it unlocks the windows itself.
    bool FormMDIEnv = false;
    // Some step of the last activation failed; read by the import, which asks for no message.
    bool EnvironBookDamaged = false;
    // False while the workbook is being loaded: the view's layout leaves the bottom panel alone.
    bool EnvironViewReady = false;
    // An environment import runs: the view is not laid out meanwhile.
    bool EnvironImportRunning = false;

public:
    // --- The environment workbook's side of the in-cell edits and selection changes
    // (PosteEnvironment_SheetEvents.cpp, PosteEnvironment_EntryRules.cpp)
    // The rules of the environment's entries; false when the rule refused and leaves at once.
    bool ApplyEnvironEntryRules(QString& editString, bool& cancel);
    // The start of an edit of the environment workbook, and the updates of its selection change.
    void StartEditEnvironment(bool& cancel);
    void SelChangeEnvironment();
    // The sheet control's notifications that only the environment workbook acts on: the end of a
    // recalculation (the automatic coefficients of pricing mode 2) and a changed object.
    void F1Book1_EndRecalc(int index);
    void F1Book1_ObjectEvent(int index, int kind, int objectId);

private:
    void RefreshPickList(ui::ListBox*& list, bool labour);
    // The three ways the working file is found damaged.
    void ReplaceDamagedBook();
    void ReadIntoBook(const QString& path);
    // The fixed names and headings of the sheets, the tabs left as they are.
    void NameSheetsIn();
    // The template read straight into the workbook, named and completed.
    void LoadTemplateIntoBook();
    QString WorkingFile() const;
    // The workbook changed while view E shows it.
    void BookChanged();

    bool loading_ = false;

public:
    // --- What entering view E noted of the coefficients, compared on leaving it
    // The coefficients of the quotation (row 0 supplies, row 1 labour) and the environment's
    // selling-price total when view E was entered; -888.888 in each when the selling prices were
    // already out of date, and then leaving E compares nothing.
    static constexpr double kPricesAlreadyWrong = -888.888;
    std::array<std::array<float, 100>, 2> EnvironCoeffSnapshot{};
    double EnvironCheckValue = 0;

public:
    // The commands of view E: its cell commands, objects, menus and printing.
    EnvironmentCommands& Commands() { return commands_; }
    // The workbook of another quotation or of the spreadsheet application taken in, and the export.
    EnvironmentImports& Imports() { return imports_; }

private:
    EnvironmentCommands commands_{window_, state_};
    EnvironmentImports imports_{window_, state_};
};
