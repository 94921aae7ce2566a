#pragma once
#include "platform/db/DBEngine.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>

struct QuotationParameters;
struct QuotationSlot;
namespace sheet {
class Workbook;
}
namespace ui {
class CheckBox;
class ComboBox;
class CommandButton;
class Frame3D;
} // namespace ui

// What the parameter load needs of the quotation window it loads into, without the dialog
// depending on the window's library above it. The quotation window's side implements it.
class LoadParamLink {
public:
    virtual ~LoadParamLink() = default;

    virtual QuotationParameters& Parameters() = 0;
    virtual QuotationSlot& Slot() = 0;
    // The letter of the window's view.
    virtual QString View() const = 0;
    // The window's own connection to its working copy; the rate rows are written through it,
    // between BeginLoad and CommitLoad (or RollBackLoad).
    virtual db::DatabasePtr WorkingCopy() = 0;
    virtual void BeginLoad() = 0;
    virtual void CommitLoad() = 0;
    virtual void RollBackLoad() = 0;
    // The bill of quantities and the environment.
    virtual sheet::Workbook& BillBook() = 0;
    virtual sheet::Workbook& EnvironmentBook() = 0;

    // The groups' calls into the window.
    virtual void CopyColumnSettings() = 0; // NOMTOCURRENT in view N, else MINUTETOCURRENT
    virtual void CheckTVAAndEuro(int16_t& shouldReindex) = 0;
    virtual void SetGlobalPVIsWrong() = 0;
    virtual void LoadENVVar() = 0;
    virtual void RefillRateLists() = 0;
    virtual void RatesChanged() = 0; // MarkAllForRecalc, then ConvertHourlyRates
    virtual void SetRunningRecall(bool running) = 0;
    virtual void ApplyBillAttributes() = 0; // fonts, alignment, grid lines, menus
    // The environment workbook read from `file` (raises when it does not read), or the template.
    virtual void TakeEnvironmentWorkbook(const QString& file, int16_t currentSheet, int16_t mode) = 0;
    virtual void TakeEnvironmentTemplate() = 0;
    virtual void AfterEnvironment() = 0;

    // The follow-up of a load.
    virtual void CalcAllAndUpdate() = 0;
    virtual void MinuteRecalcTask() = 0;
    virtual void ReindexCurrentFile() = 0;
    virtual void ImplanteTVAAndEuro() = 0;
    virtual void RebindMinuteGrid() = 0;
    virtual void BuildEnvironmentSheet() = 0;
    virtual void ReadInformation() = 0;
    virtual void SetStatusText(const QString& text) = 0;
};

// The groups, by the index of their box.
namespace LoadParamGroup {
inline constexpr int Variables = 0, HourlyRates = 1, Currencies = 2, SupplyKinds = 3, MinuteAttributes = 4,
                     Options = 5, BillAttributes = 6, PriceRounding = 7, Tax = 9, SpecificColumns = 10,
                     QuantityRounding = 11, EnvironmentBook = 12, Count = 13;
}

// One load from start to end: the source read once, the flags the groups set, the window's
// values before the copy.
struct LoadParamRun {
    LoadParamLink& link;
    db::Database& source;
    std::array<bool, LoadParamGroup::Count> ticked{};
    // The source's options by upper-case label.
    QHash<QString, QVariant> numbers;
    QHash<QString, QVariant> texts;
    bool reindex = false;
    bool tvaEuro = false;
    int16_t NbDecPrice = 0, AlignThePrices = 0, RoundedQtyInBordereau = 0, RoundedQtyInMinute = 0, NbDecQty = 0,
            AlignTheQuantity = 0;
    int32_t GenHeaderColor = 0, ForcedCellsColor = 0, UnForcedCellsColor = 0, FreeBottomLines = 0;

    bool Ticked(int group) const { return ticked[size_t(group)]; }
    std::optional<QVariant> Number(const QString& label) const;
    std::optional<QString> Text(const QString& label) const;
    // Reads both option tables of the source; raises when OptionsTable cannot be read.
    void ReadOptions();
    void Record();
    // The ticked groups copied in their order (the load's transaction begun), then committed; the
    // group that failed (-1 when none) with its failure's lines.
    int CopyGroups(bool billUsable, QString& failure);
};

// The groups of options and column settings (LoadParam_Options.cpp).
namespace LoadParamOptions {
void MinuteAttributes(LoadParamRun& run);
void EnvironmentOptions(LoadParamRun& run);
void PriceRounding(LoadParamRun& run);
void QuantityRounding(LoadParamRun& run);
void BillNumbers(LoadParamRun& run);
void Tax(LoadParamRun& run);
void TextOptions(LoadParamRun& run);
} // namespace LoadParamOptions

// The rate tables and the stored workbooks (LoadParam_Rates.cpp). The pick lists are refilled and
// the rates converted once after the tables, by the run.
namespace LoadParamRates {
void HourlyRates(LoadParamRun& run);
void Currencies(LoadParamRun& run);
void SupplyKinds(LoadParamRun& run);
// False when the source's stored bill workbook is empty: the load stops there.
bool BillWorkbook(LoadParamRun& run);
void EnvironmentWorkbook(LoadParamRun& run);
// What the stored workbooks of the source allow, checked before anything is copied.
struct StoredBooks {
    bool billRow = false;   // the second row exists
    bool billEmpty = false; // ... and holds nothing
};
StoredBooks CheckStoredBooks(db::Database& source);
// A name of the user's private temporary folder that no file has yet.
QString PrivateFile(const QString& stem, const QString& extension);
} // namespace LoadParamRates

// Copies chosen groups of parameters from another quotation file into the quotation of the
// current slot.
class LoadParam : public QDialog {
    Q_OBJECT

public:
    explicit LoadParam(LoadParamLink& link, QWidget* parent = nullptr);
    ~LoadParam() override;

    // Boxes by group index; index 8 has none.
    std::array<ui::CheckBox*, LoadParamGroup::Count> SSCheck{};
    ui::Frame3D* SSFrame1 = nullptr;
    ui::Frame3D* SSFrame2 = nullptr;
    ui::ComboBox* Combo1 = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;

    void ChooseSourceQuotation();
    void EnableControls();
    void LoadDataEffective(const QString& fileToOpenParm);

    // The source chosen, and the expanded copy of a compressed one that this dialog made.
    QString ChosenSourcePath;
    QString UnzippedCopyPath;
    bool RoundingWarningShown = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SSCheck_Click(int index);
    void Command2_Click();
    void DisableControls();
    void RemovePrivateCopies();
    // The file to read: the chosen one, or a private copy converted from an older version; empty
    // when refused.
    QString CheckedSource(const QString& chosen);

    LoadParamLink& link_;
    // Private copies made for this dialog (expansions and conversions), removed at its end.
    QStringList privateCopies_;
    // The file as the user chose it (the archive of an expanded copy), for the messages.
    QString shownPath_;
    // The failure of the group that stopped a load, as its message tells it.
    QString failure_;
    bool loading_ = false;
};
