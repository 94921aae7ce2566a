#pragma once
#include "core/ForMainOnly_Slots.h"
#include "platform/db/DBEngine.h"
#include "reportgen/engine/DetailSpecialColumns.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>

namespace sheet {
class Workbook;
}

// What every part of the report generator shares: the four workbooks and the working copy's
// connection and recordsets, the layout work arrays copied from the hand-over, the report type
// and the settings that the build reads from the parameter sheet, and the busy and guard flags
// that keep the build, the pagination, the profiles and the window from stepping on each other.
// The window is one; the engine's areas work on it without a window. A value that one area alone
// reads stays with that area.
struct ReportGenState {
    ReportGenState();
    ~ReportGenState();
    ReportGenState(const ReportGenState&) = delete;
    ReportGenState& operator=(const ReportGenState&) = delete;

    // --- The four workbooks: 0 the export copy, 1 the report sheet, 2 the template, 3 the bill of
    // the hand-over; and the working copy of the quotation with its recordsets.
    std::array<std::unique_ptr<sheet::Workbook>, 4> Book;
    db::DatabasePtr QuotationDatabase;
    db::RecordsetPtr WPRRecordset;
    std::array<db::RecordsetPtr, 2> MinuteRecordsets;

    // --- Outcome of this run's builds and profile
    // Set by a build error of this run: the unload then keeps no generic profile.
    bool BuildFailed = false;
    // Set once the generic profile of this run has been written.
    bool GenericProfileSaved = false;

    // --- The layout work arrays (copied from the hand-over, changed by the layout dialogs).
    std::array<ColumnDefinition, 96> ColumnDefinerWorkArray;
    // [item 0..2][row 0..9], and [column 0..3][row 0..9].
    std::array<std::array<int16_t, 10>, 3> DisplayInRowsWorkArray = {};
    std::array<std::array<int32_t, 10>, 4> DisplayInRowsBackWorkArray = {};
    std::array<std::array<int16_t, 10>, 4> DisplayInRowsWidthWorkArray = {};
    std::array<std::array<QString, 10>, 4> DisplayInRowsFormatWorkArray;
    int32_t MinuteExtendColorWork = 0;
    QString MinuteFontNameWork;
    int16_t MinuteFontSizeWork = 0;
    void LoadMinuteFontDefaults();
    // The template book emptied in place, so that the header page's control and every area that
    // holds it go on showing the one the next build lays out.
    void EmptyTemplateBook();
    // Position out of range gives an empty value (RETURN) or changes nothing (ASSIGN), as an
    // unknown attribute name does.
    QVariant RETURNColumnDefinerWorkArray(int32_t Pos1, const QString& What) const;
    void ASSIGNColumnDefinerWorkArray(int32_t Pos1, const QString& What, const QVariant& PassedValue);
    int16_t RETURNDisplayInRowsWorkArray(int32_t Pos1, int32_t Pos2) const;
    void ASSIGNDisplayInRowsWorkArray(int32_t Pos1, int32_t Pos2, int16_t PassedValue);
    int32_t RETURNDisplayInRowsBackWorkArray(int32_t Pos1, int32_t Pos2) const;
    void ASSIGNDisplayInRowsBackWorkArray(int32_t Pos1, int32_t Pos2, int32_t PassedValue);
    int16_t RETURNDisplayInRowsWidthWorkArray(int32_t Pos1, int32_t Pos2) const;
    void ASSIGNDisplayInRowsWidthWorkArray(int32_t Pos1, int32_t Pos2, int16_t PassedValue);
    QString RETURNDisplayInRowsFormatWorkArray(int32_t Pos1, int32_t Pos2) const;
    void ASSIGNDisplayInRowsFormatWorkArray(int32_t Pos1, int32_t Pos2, const QString& PassedValue);

    // Report columns of the minutes-only report, laid by its layout: the column of each build-up
    // field (-1 when it has none; readers take anything below 1 as none) and the column of the
    // description.
    std::array<int32_t, 96> MinuteFieldColumns = {};
    int32_t MinuteDescriptionColumn = 0;

    // Marks of the report sheet.
    QString PageSep;
    QString OptionsHeaderTitle;
    bool KeepFoldState = false;
    bool SheetEventsMuted = false;

    // --- What the build lays and reads (its flags, the report type, the parameter settings)
    bool ReportInitialised = false;
    bool TemplateReady = false;
    bool ReportDisplayedOnce = false;
    bool GenericProfileFailed = false;
    bool BuildInProgress = false;
    bool ReportSheetShown = false;
    // The wheel on the report is hooked by the end of a build and let go by the next.
    bool WheelHooked = false;
    bool KeysBlocked = false;
    bool ToolEventsMuted = false;
    bool BordereauModeWarningArmed = false;
    bool HeaderEditingShown = false;
    bool SpecialColumnsShown = false;
    bool SpecialColumnsWarningShown = false;
    bool CoeffAnomalyShown = false;
    bool PaginationBlocked = false;
    bool WeReGettingAnOldOne = false;
    bool RestoringKeptLayout = false;
    bool KeepMasked = false;
    bool ShouldRepaginate = false;
    bool TheReportGenIsLoaded = false;
    bool PartPagingIsDone = false;
    bool DoNotDisplayGraphics = false;
    bool IntegrityCheckFailed = false;
    bool QuotationHasOptions = false;
    int OptionsHeaderRow = 0;
    int Timer4Request = 0;
    bool Timer4IsOver = false;
    QString TheMinutesToPrint;
    QString LastBuiltReportType;
    int ZoomScale = 100;
    int32_t ReportRowCount = 0;
    int32_t LastColumn = 9;
    int LastSpecialColumn = 0;
    int32_t LastLineMade = 0;
    int FirstHeaderRows = 2;
    int CommonHeaderRows = 2;
    int OptionHeaderRows = 3;
    // The report type.
    bool WithMinutesDetail = false;
    bool MarketBordereau = false;
    bool SortedMarketLines = false;
    bool MarketByFamilies = false;
    bool FamiliesWithBase = false;
    bool ShowOnlyTheMinutes = false;
    // Settings read from the parameter sheet at every build.
    QString ReportedLanguageOfLetters;
    QString ReportedMultipleCur;
    int ReportedGenreWord = 0;
    QString ReportedSingleCur;
    QString ReportedSingleCent;
    QString ReportedMultipleCent;
    int ReportedCurLetterMode = 0;
    int ReportTopMargin = 13;
    int ReportBottomMargin = 13;
    int ReportLeftMargin = 10;
    int ReportRightMargin = 10;
    int ReportOrientation = 1;
    bool HorizPrint = false;
    bool VerticPrint = false;
    bool DisplayRefOn = false;
    bool MaskDetailOn = false;
    bool BlackWhite = false;
    bool NoGroupOn = false;
    bool NSZeroOn = false;
    bool PercentOn = false;
    bool DisplayAllTheBordLines = false;
    bool ShowGrouped = false;
    bool TheTimerPVAreShown = false;
    bool PriceViewFree = false;
    // The printer chosen in the page setup; empty follows the system's default printer.
    QString ChosenPrinter;
    // The next build lays the default template whatever the program folder holds (after a
    // failed build).
    bool DefaultTemplateForced = false;
    // Names of environment variables refused by the last build.
    QStringList RejectedEnvironmentNames;

    // --- Special columns and the bill report
    // Special columns 10 to 50: the kind code followed by the definition; empty for others.
    std::array<QString, 51> SpecialColumnSpecs;
    bool SpecialKindColumnsFound = false;
    bool SingleTaskQuotation = false;
    bool SpecialTotalsErrorShown = false;
    // The chapter totals of the special columns across the calls of the detail of one pagination.
    SpecialChapterTotals SpecialTotals;
    // Set by the minutes-only layout when it shows kinds as columns: no group detail then.
    bool TypesShownAsColumns = false;
    // Set only for the rebuild a type change starts.
    bool CheckSpecialColumnsOnBuild = false;

    // --- The page size oriented as the report, in twips.
    int32_t TheGlobalPrintWidth = 11906;
    int32_t TheGlobalPrintHeight = 16838;
};
