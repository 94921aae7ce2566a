#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The open-quotation slots, the code of the active view and the window lock. Each open quotation
// is one quotation window held in a slot; CurrentQuotationSlot (core/Globals.h) names the one
// that commands act on.

// One column of a quotation's column sets.
struct ColumnDefinition {
    QString name;
    int16_t position = 0; // 0: hidden
    int16_t alignment = 0;
    QString numberFormat;
    int32_t width = 0;
    int32_t backColor = 0;
    QString formula;
};

// What the slots need of a quotation window, without the core depending on the window's library
// above it. The window implements it and is held by its slot.
class QuotationWindowLink {
public:
    virtual ~QuotationWindowLink() = default;
    virtual QWidget* Window() = 0;
    // The window's own slot.
    virtual int16_t QuotationID() const = 0;
    // The letter of the window's view (A, T, B, M, N, E); empty until its load has finished.
    virtual QString TheWhereAmIString() const = 0;
    virtual void SetTheGlobalSharingUSER(const QString& user) = 0;
    // The task tree and the three grids (0 tasks and bill, 1 environment, 2 build-up).
    virtual QWidget* Catalog() = 0;
    virtual QWidget* F1Book1(int index) = 0;
    virtual void EGiveFocusToGrid() = 0;
    // Gives the bill grid its ordinary pointer and settings back after the highlighter tool.
    virtual void EndHighlighter() = 0;
    // Full path of the tree node with this key, nothing when there is no such node.
    virtual std::optional<QString> NodeFullPath(const QString& key) const = 0;
    // Runs the window's unload; the window is gone afterwards.
    virtual void Unload() = 0;
    // The code of the quotation's main currency, and the colour (RGB) of its sheets' grid lines:
    // windows showing lines of the quotation outside it take them.
    virtual QString MasterMoneyOfWindow() const { return {}; }
    virtual int32_t GetGridColor() const { return 0xC0C0C0; }
};

// Everything kept per open quotation outside its window.
struct QuotationSlot {
    QuotationWindowLink* QuotationWindows = nullptr;
    bool QuotationSlotInUse = false;
    QString QuotationFilePaths;
    QString QuotationOriginalPaths;
    bool QuotationIsCompressed = false;

    std::array<QString, 100> EnvironmentVariableNames;
    std::array<QString, 100> EnvironmentVariableValues;
    std::array<QString, 8> SharedFontLevelNames;
    std::array<int16_t, 8> SharedFontLevelSizes = {};
    std::array<int16_t, 8> SharedFontLevelTypes = {};
    std::array<double, 100> LabourCoefficients = {};
    std::array<double, 100> SupplyCoefficients = {};
    std::array<double, 100> CurrencyRates = {};
    std::array<QString, 100> CurrencyCodes;
    std::array<QString, 100> SupplyKindNames;
    std::array<double, 100> HourlyRateValues = {};
    std::array<double, 100> HourlyRatesInBase = {};
    std::array<double, 100> HourlyRateUnitsPerHour = {};
    std::array<int16_t, 100> HourlyRateCurrencies = {};
    std::array<QString, 100> HourlyRateNames;
    std::array<double, 96> MinuteLineBufferValues = {};
    std::array<QString, 96> MinuteLineBufferTexts;
    QString CurrentTaskKeyQuoted;
    QString CurrentTaskKeys;
    QString OpenMinuteTaskKeys;
    QString ScanTaskKeys;
    int32_t CurrentExtendColors = 0;
    int32_t MinuteExtendColors = 0;
    int32_t NomenclatureExtendColors = 0;
    QString CurrentFontNames;
    QString MinuteFontNames;
    QString NomenclatureFontNames;
    int16_t CurrentFontSizes = 0;
    int16_t MinuteFontSizes = 0;
    int16_t NomenclatureFontSizes = 0;
    std::array<ColumnDefinition, 96> MinuteColumns;
    std::array<ColumnDefinition, 196> StoredColumnSets;
    // [value 0..2][attribute row 0..9]
    std::array<std::array<int16_t, 10>, 3> ColumnPlacement = {};
    // [column 0..3][attribute row 0..9]
    std::array<std::array<int32_t, 10>, 4> RowColumnColors = {};
    std::array<std::array<int16_t, 10>, 4> RowColumnWidths = {};
    std::array<std::array<QString, 10>, 4> RowColumnFormats;
};

// The slots 0..n; they grow and shrink only through AllocateQuotationSlot and FreeQuotationSlot.
inline std::vector<QuotationSlot> QuotationSlots;

// The open article and group base windows, by window number.
struct ArticleBaseSlot {
    QWidget* ArticleBaseWindows = nullptr;
    bool ArticleWindowInUse = false;
};
struct GroupBaseSlot {
    QWidget* GroupBaseWindows = nullptr;
    bool GroupWindowInUse = false;
};
inline std::vector<ArticleBaseSlot> ArticleBaseSlots;
inline std::vector<GroupBaseSlot> GroupBaseSlots;

namespace ForMainOnly {

// Enables or disables the main window's tools (and sets ToolEventsEnabled); set by the main
// window, which owns them.
inline std::function<void(bool enabled)> EnableToolBars;

// One free slot 0, current: the state of the main window's load.
void ResetQuotationSlots();
// One free window 0 of each base kind, as the main window's load leaves them.
void ResetDatabaseWindowSlots();
int16_t QuotationSlotCount();
// The slot's record; error 9 outside the slots.
QuotationSlot& Slot(int16_t slot);
// The window of the current slot when that slot is in use, else nullptr.
QuotationWindowLink* CurrentQuotationWindow();

// The lowest free slot, else a new slot at the top. Neither marks it in use nor clears it.
int16_t AllocateQuotationSlot();
// Unloads the slot's window, frees the slot, shrinks the slots when it was the top one, and
// makes the highest slot in use current.
void FreeQuotationSlot(int16_t slot);
bool IsOnlyOpenQuotation(int16_t slot);
// The path to show for a slot, in proper case (the opened file for a quotation worked on as a
// copy); sets the current window's sharing user from it.
QString GetQuotationPath(int16_t slot);
// X, A, T, B, M, N or E.
QString GetWhereAmI();
// The window lock of long operations.
void EnableAllWindows(bool enabled);
// The same lock for a command of a moment (a view switch, an undo): while it holds, the main
// window, its tools and the quotation windows refuse the user's input as disabled widgets do,
// the tool events are off and the windows count as locked, but no widget is switched off and on
// again; its end is EnableAllWindows(true). A lock asked while a hold is in force is the hold's.
void HoldAllWindows(bool enabled);
void FocusCurrentView();
void ShowEnvironmentGrid();
void EndStabiloMode();
// The tree path of a task shown at a screen position, without its bracketed texts.
QString GetTaskPathText(int16_t position);
// The removal of the bracketed parts alone.
QString RemoveBracketedParts(const QString& path);

} // namespace ForMainOnly
