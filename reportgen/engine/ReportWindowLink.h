#pragma once
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

// What the report engine asks of the window that shows its report: the status panel shown in the
// report's place while a build or a pagination runs, the report's control and the rows it shows,
// the places of the controls and the scroll range, the title, the tools, the two combos and the
// timers. The engine sees no widget; a report built without a window answers with NoReportWindow.
class ReportWindowLink {
public:
    virtual ~ReportWindowLink() = default;

    virtual void SetStatusText(const QString& text) = 0;
    virtual bool StatusPanelShown() const = 0;
    virtual void ShowStatusPanel(bool on) = 0;
    virtual bool ReportShown() const = 0;
    virtual void ShowReport(bool on) = 0;
    virtual void EnableReport(bool on) = 0;
    virtual void FocusReport() = 0;
    // The first row the report's control shows; none without a control.
    virtual std::optional<int32_t> ReportTopRow() const = 0;
    // The row 1000 twips above the control's bottom; 0 when it has no height yet.
    virtual int32_t ReportRowNearBottom() const = 0;
    virtual int VisibleReportRows() const = 0;
    // The height of the screen the window shows on, in twips; none without a window, so that a
    // report built without one is built in full.
    virtual std::optional<int32_t> ScreenHeightTwips() const { return std::nullopt; }
    // The controls placed again and the scroll range set, after the report's rows changed.
    virtual void ArrangeControls() = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void LockMainBar() = 0;
    virtual void UnlockMainBar() = 0;
    virtual void UpdateToolStates() = 0;
    virtual void SetToolEnabled(const QString& id, bool on) = 0;
    // The report-type combo (ID_Type) and the price-view combo (ID_PVPR): index 0 and an empty
    // text without a window.
    virtual void ShowReportTypeIndex(int index) = 0;
    virtual int ReportTypeShown() const = 0;
    virtual QString ReportTypeText() const = 0;
    virtual void EnablePriceView(bool on) = 0;
    virtual void ShowPriceViewIndex(int index) = 0;
    virtual int PriceViewShown() const = 0;
    virtual QString PriceViewText() const = 0;
    // Timer1 the build, Timer4 the after-build check, Timer5 the after-build layout, Timer6 the
    // release of the top-most order (once).
    virtual void EnableTimer(int number, bool on) = 0;
    // The wheel on the report hooked (its notches sent as keys to the report) or let go.
    virtual void HookWheel(bool on) = 0;
    // The parent of the file dialogs the engine opens (nullptr: none).
    virtual QWidget* DialogParent() = 0;
    // The window goes from a header page of the template back to the report (leave) or opens
    // one: page 1 the first page, 0 every other page, 3 the option pages.
    virtual void ToggleHeaderEditing(bool leave, int page) = 0;
};

// A report built and paged without a window, as the tests and benchmarks of the engine build it:
// there is nothing to show, and the screen is one of a usual size.
class NoReportWindow final : public ReportWindowLink {
public:
    void SetStatusText(const QString&) override {}
    bool StatusPanelShown() const override { return false; }
    void ShowStatusPanel(bool) override {}
    bool ReportShown() const override { return false; }
    void ShowReport(bool) override {}
    void EnableReport(bool) override {}
    void FocusReport() override {}
    std::optional<int32_t> ReportTopRow() const override { return std::nullopt; }
    int32_t ReportRowNearBottom() const override { return 0; }
    int VisibleReportRows() const override { return 50; }
    void ArrangeControls() override {}
    void SetTitle(const QString&) override {}
    void LockMainBar() override {}
    void UnlockMainBar() override {}
    void UpdateToolStates() override {}
    void SetToolEnabled(const QString&, bool) override {}
    void ShowReportTypeIndex(int) override {}
    int ReportTypeShown() const override { return 0; }
    QString ReportTypeText() const override { return {}; }
    void EnablePriceView(bool) override {}
    void ShowPriceViewIndex(int) override {}
    int PriceViewShown() const override { return 0; }
    QString PriceViewText() const override { return {}; }
    void EnableTimer(int, bool) override {}
    void HookWheel(bool) override {}
    QWidget* DialogParent() override { return nullptr; }
    void ToggleHeaderEditing(bool, int) override {}
};
