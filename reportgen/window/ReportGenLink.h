/*
 * Lets the report engine drive the window through an abstract interface, without depending on the
 * window's class. Calls go from the engine through the overrides to the window's widgets, and the
 * queries bring back what is shown there.
 */
#pragma once
#include "reportgen/engine/ReportWindowLink.h"

class ReportGen;

// The report window as its engine sees it: each request of the link answered by the window's own
// controls, tools, combos and timers.
class ReportGenLink final : public ReportWindowLink {
public:
    explicit ReportGenLink(ReportGen& window) : w_(window) {}

    void SetStatusText(const QString& text) override;
    bool StatusPanelShown() const override;
    void ShowStatusPanel(bool on) override;
    bool ReportShown() const override;
    void ShowReport(bool on) override;
    void EnableReport(bool on) override;
    void FocusReport() override;
    // Empty when the report control does not exist yet, which differs from any row number.
    std::optional<int32_t> ReportTopRow() const override;
    int32_t ReportRowNearBottom() const override;
    int VisibleReportRows() const override;
    std::optional<int32_t> ScreenHeightTwips() const override;
    void ArrangeControls() override;
    void SetTitle(const QString& title) override;
    void LockMainBar() override;
    void UnlockMainBar() override;
    void UpdateToolStates() override;
    void SetToolEnabled(const QString& id, bool on) override;
    void ShowReportTypeIndex(int index) override;
    int ReportTypeShown() const override;
    QString ReportTypeText() const override;
    void EnablePriceView(bool on) override;
    void ShowPriceViewIndex(int index) override;
    int PriceViewShown() const override;
    QString PriceViewText() const override;
    // Timers are named by number: 1, 4, 5 and 6; another number does nothing.
    void EnableTimer(int number, bool on) override;
    void HookWheel(bool on) override;
    QWidget* DialogParent() override;
    void ToggleHeaderEditing(bool leave, int page) override;

private:
    // Not owned: the window owns this link and outlives it.
    ReportGen& w_;
};
