#pragma once
#include "printing/LoadParam.h"

class Poste;

// The quotation window's side of the parameter load: what the dialog reads and writes in the
// window, its slot and its workbooks, and the window's routines it calls. Install() makes the
// parameters menu show the dialog.
class LoadParamWindow : public LoadParamLink {
public:
    explicit LoadParamWindow(Poste& window) : window_(window) {}

    // The dialog shown modally over the window, centred on the screen.
    static void Show(Poste& window);
    static void Install();

    QuotationParameters& Parameters() override;
    QuotationSlot& Slot() override;
    QString View() const override;
    db::DatabasePtr WorkingCopy() override;
    void BeginLoad() override;
    void CommitLoad() override;
    void RollBackLoad() override;
    sheet::Workbook& BillBook() override;
    sheet::Workbook& EnvironmentBook() override;
    void CopyColumnSettings() override;
    void CheckTVAAndEuro(int16_t& shouldReindex) override;
    void SetGlobalPVIsWrong() override;
    void LoadENVVar() override;
    void RefillRateLists() override;
    void RatesChanged() override;
    void SetRunningRecall(bool running) override;
    void ApplyBillAttributes() override;
    void TakeEnvironmentWorkbook(const QString& file, int16_t currentSheet, int16_t mode) override;
    void TakeEnvironmentTemplate() override;
    void AfterEnvironment() override;
    void CalcAllAndUpdate() override;
    void MinuteRecalcTask() override;
    void ReindexCurrentFile() override;
    void ImplanteTVAAndEuro() override;
    void RebindMinuteGrid() override;
    void BuildEnvironmentSheet() override;
    void ReadInformation() override;
    void SetStatusText(const QString& text) override;

private:
    Poste& window_;
    db::WorkspacePtr workspace_;
    int level_ = 0;
};
