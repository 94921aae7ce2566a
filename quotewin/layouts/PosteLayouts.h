#pragma once
#include "quotefile/forms/MinuteLayoutStore.h"
#include "quotewin/shell/PosteArea.h"

#include <QString>

// The layouts of a quotation window: its build-up and nomenclature column layouts as the layout
// dialog edits them (the window is that dialog's store), and the window's last layout profile.
class PosteLayouts : public PosteArea, public MinuteLayoutStore {
public:
    using PosteArea::PosteArea;

    // The last profile saved or loaded in this window, which the profile dialogs propose.
    QString SharedPFMFileValue;

    // --- The dialog's store
    MinuteLayoutWork CurrentLayout() const override;
    void ValidateLayout(const MinuteLayoutWork& layout, bool withRows) override;
    QString SupplyKindName(int kind) const override;
    QString LabourKindName(int kind) const override;
    void DefineRateNames(sheet::Workbook& book) override;
    QString QuotationPath() const override;
    QString SharedPFMFile() const override { return SharedPFMFileValue; }
    void SetSharedPFMFile(const QString& path) override { SharedPFMFileValue = path; }
};
