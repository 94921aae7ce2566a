#pragma once
#include "core/ForMainOnly_Slots.h"
#include "platform/db/DBEngine.h"
#include "quotefile/QuotationOptionCatalogue.h"
#include "quotefile/QuotationSchema.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// The quotation parameters: the plain members of a quotation window that loading a quotation's
// settings fills from its option rows and that every save writes back. Each is typed as its
// option row is converted. A new window holds 0, false or "" in each, except NomHideNVRows.
struct QuotationParameters {
    int16_t PVMode = 0;
    bool ForcedPriceHasToBeCompensated = false;
    bool GlobalPVIsWrong = false;
    bool ImportWithNoPriceOff = false;
    int16_t EnvirWord = 0;
    int16_t ArrondiWord = 0;
    int16_t SharedRoundedMinute = 0;
    int16_t Arbore = 0;
    double TVADouble = 0;
    double ImageOfEnvirCell = 0;
    int16_t WPRZoomStatus = 0;
    double MainUnforcedSellingDevisPrice = 0;
    int16_t PathOneDataBase = 0;
    bool CoeffsAreAutoSet = false;
    int16_t PathOneGroupBase = 0;
    double ImageOfEnvirPR = 0;
    double MainUnforcedPRDevisPrice = 0;
    int32_t GenHeaderColor = 0;
    int32_t ForcedCellsColor = 0;
    int32_t UnForcedCellsColor = 0;
    int32_t FreeBottomLines = 0;
    bool PageBreakAfterTotal = false;
    bool PageBreakBeforeOptions = false;
    double SharedBordereauCoeff = 0;
    int16_t RoundedQtyInBordereau = 0;
    int16_t RoundedQtyInMinute = 0;
    int16_t NbDecQty = 0;
    int16_t NbDecPrice = 0;
    int16_t AlignTheQuantity = 0;
    int16_t AlignThePrices = 0;
    int16_t SurlinedPVLines = 0;
    bool LockTheStructure = false;
    bool SharedFlagForcedMinute = false;
    bool SharedFontFlag = false;
    int16_t GenreWord = 0;
    int16_t WriteThePVs = 0;
    int16_t SecondEnvirWord = 0;
    int16_t ThirdEnvirWord = 0;
    int16_t TheKeyOne = 0;
    int16_t TheKeyTwo = 0;
    bool NomHideNVRows = true;
    bool NomRowMode = false;
    int16_t NomGroupTheRows = 0;
    bool EnvironIsLocked = false;
    bool SPKindIsLocked = false;
    bool WFKindIsLocked = false;
    bool CurrencyIsLocked = false;
    bool TheShareColsAreShown = false;
    bool TheSimColsAreShown = false;
    int16_t EHPrintWord = 0;
    bool ProhibitsQtyDiffOne = false;

    QString MasterMoney;
    QString SingleCur;
    QString MultipleCur;
    QString SingleCent;
    QString MultipleCent;
    QString NameOneDataBase;
    QString LanguageOfLetters;
    QString TVAEuroString;
    // As stored: a protected digest, a plain value of an older file, or a password just typed.
    QString MyFilePassword;
    QString MyEnvironPassword;

    // Set when the quotation was last saved by a program of another language; the window's own
    // loading reindexes the quotation and clears both.
    bool MustChangeTheLang = false;
    QString TheTempOptAndVarForReindex;
};

// What loading and writing a quotation's settings need of its window, without the file code
// depending on the window's library above it. The quotation window implements it.
class QuotationSettingsLink {
public:
    virtual ~QuotationSettingsLink() = default;

    virtual QuotationParameters& Parameters() = 0;
    // The window's connection to its working copy (may be null or closed); the settings are
    // written through it, inside the window's own transaction.
    virtual db::DatabasePtr MinuteObject() const = 0;
    // Whether each task node shows its children (a leaf counts as shown), by the node's key; a key
    // that comes twice answers for its first node. Read once for a walk over the tasks.
    virtual QHash<QString, bool> TaskNodeStates() const = 0;

    // Bookmarks 0..24 of the window.
    virtual void WriteSignetsDeCetteForme(int16_t index, const QString& text) = 0;
    virtual QString ReadSignetsDeCetteForme(int16_t index) const = 0;
    // Moves the non-empty bookmarks to the front and refreshes the bookmark list.
    virtual void FillTheBookmarkBox() = 0;

    // Marks the quotation modified.
    virtual void SetNeedToSave() = 0;
    // The window's side of ForMainOnly::SetGlobalPVIsWrong.
    virtual void StoreGlobalPVIsWrong(bool wrong) = 0;
    // Clears the modified flag of the bill sheet.
    virtual void ClearBillModifiedFlag() = 0;
};

// The window of the current slot (whether or not the slot is marked in use yet); nullptr when the
// slot has none or its window does not offer the link.
QuotationSettingsLink* CurrentQuotationSettings();

// The print area of the bill sheet, as the last loaded quotation stored it (one value for the
// program, not one per slot).
inline QString BordereauPrintArea;

// The pieces that the load and the save share: where each option row of the catalogue lives in
// memory, and the tables the settings create in older files.
namespace QuotationSettings {

// The display colour given to columns and views that have none of their own.
inline constexpr int32_t DefaultExtendColor = 12640511;

struct Targets {
    QuotationSettingsLink& window;
    QuotationSlot& slot;
};

// Whether the catalogue entry names something in memory that this module fills.
bool HasTarget(const QuotationOptionCatalogue::OptionEntry& entry);
// Member `member` of the entry's target (0 for a single row), converted to the entry's kind.
QVariant TargetValue(const QuotationOptionCatalogue::OptionEntry& entry, int member, const Targets& targets);
void SetTargetValue(const QuotationOptionCatalogue::OptionEntry& entry, int member, const Targets& targets,
                    const QVariant& value);

// The two column tables that the first save adds.
const QuotationSchema::TableLayout& MinColsAttribsTable();
const QuotationSchema::TableLayout& MinColsDefinitionTable();

} // namespace QuotationSettings
