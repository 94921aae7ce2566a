#pragma once
#include "quotefile/forms/MinuteLayoutStore.h"

struct ReportGenState;

// The build-up layout dialogs opened from the report window: they edit the window's own copy of
// the layout (its work arrays), never the quotation's; the kinds' names and the hourly rates are
// the hand-over's, the profiles start from the program folder each time, there is no
// nomenclature, and the close box rebuilds the report as "&Valider" does.
class ReportMinuteLayoutStore final : public MinuteLayoutStore {
public:
    explicit ReportMinuteLayoutStore(ReportGenState& state) : state_(state) {}
    MinuteLayoutWork CurrentLayout() const override;
    // The work arrays replaced at once by the dialog's validated copy.
    void ValidateLayout(const MinuteLayoutWork& layout, bool withRows) override;
    QString SupplyKindName(int kind) const override;
    QString LabourKindName(int kind) const override;
    // Every name of the editor's book deleted, then MO01 to MO99 defined from the hand-over's
    // hourly rates in the base currency, with a decimal point.
    void DefineRateNames(sheet::Workbook& book) override;
    QString QuotationPath() const override;
    QString SharedPFMFile() const override { return {}; }
    void SetSharedPFMFile(const QString&) override {}
    bool CloseBoxCancels() const override { return false; }
    bool NomenclatureAllowed() const override { return false; }

private:
    ReportGenState& state_;
};
