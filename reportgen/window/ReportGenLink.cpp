#include "reportgen/window/ReportGenLink.h"

#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/window/ReportGen.h"

#include <QLabel>
#include <QScreen>
#include <algorithm>

void ReportGenLink::SetStatusText(const QString& text) {
    if (w_.SSPanel1)
        w_.SSPanel1->setText(text);
}

bool ReportGenLink::StatusPanelShown() const {
    return w_.SSPanel1 && w_.SSPanel1->isVisible();
}

void ReportGenLink::ShowStatusPanel(bool on) {
    if (w_.SSPanel1)
        w_.SSPanel1->setVisible(on);
}

bool ReportGenLink::ReportShown() const {
    return w_.ReportView && w_.ReportView->isVisible();
}

void ReportGenLink::ShowReport(bool on) {
    if (w_.ReportView)
        w_.ReportView->setVisible(on);
}

void ReportGenLink::EnableReport(bool on) {
    if (!w_.ReportView)
        return;
    // The report is disabled only while the engine works on it, when no input of the user's can
    // reach it (a question asked on the way is modal): what shows of it is the keyboard focus it
    // takes from the report. Without the focus in the report the widgets are left as they are,
    // which spares each pass two walks of the report's widgets and the notices they send.
    if (!on) {
        const QWidget* focus = w_.focusWidget();
        if (focus && (focus == w_.ReportView || w_.ReportView->isAncestorOf(focus)))
            w_.ReportView->setEnabled(false);
    } else if (!w_.ReportView->isEnabled()) {
        w_.ReportView->setEnabled(true);
    }
}

void ReportGenLink::FocusReport() {
    if (w_.ReportView)
        w_.ReportView->setFocus();
}

std::optional<int32_t> ReportGenLink::ReportTopRow() const {
    if (!w_.ReportView)
        return std::nullopt;
    return w_.ReportView->View().TopRow();
}

int32_t ReportGenLink::ReportRowNearBottom() const {
    if (!w_.ReportView || w_.ReportView->View().HeightTwips() <= 0)
        return 0;
    return w_.ReportView->View().RowAtPosition(w_.ReportView->View().HeightTwips() - 1000);
}

std::optional<int32_t> ReportGenLink::ScreenHeightTwips() const {
    const QScreen* screen = w_.screen();
    if (!screen)
        return std::nullopt;
    // Twips at the screen's logical resolution, as the rows' heights are counted.
    return int32_t(screen->geometry().height() * 1440 / std::max(1.0, screen->logicalDotsPerInchY()));
}

int ReportGenLink::VisibleReportRows() const {
    return w_.VisibleReportRows();
}

void ReportGenLink::ArrangeControls() {
    w_.ArrangeControls();
}

void ReportGenLink::SetTitle(const QString& title) {
    w_.setWindowTitle(title);
}

void ReportGenLink::LockMainBar() {
    w_.LockMainBar();
}

void ReportGenLink::UnlockMainBar() {
    w_.UnlockMainBar();
}

void ReportGenLink::UpdateToolStates() {
    w_.UpdateToolStates();
}

void ReportGenLink::SetToolEnabled(const QString& id, bool on) {
    if (w_.SSActiveToolBars1)
        w_.SSActiveToolBars1->SetEnabled(id, on);
}

void ReportGenLink::ShowReportTypeIndex(int index) {
    w_.ID_Type->setCurrentIndex(index);
}

int ReportGenLink::ReportTypeShown() const {
    return w_.ID_Type ? w_.ID_Type->currentIndex() : 0;
}

QString ReportGenLink::ReportTypeText() const {
    return w_.ID_Type->currentText();
}

void ReportGenLink::EnablePriceView(bool on) {
    w_.ID_PVPR->setEnabled(on);
}

void ReportGenLink::ShowPriceViewIndex(int index) {
    w_.ID_PVPR->setCurrentIndex(index);
}

int ReportGenLink::PriceViewShown() const {
    return w_.ID_PVPR ? w_.ID_PVPR->currentIndex() : 0;
}

QString ReportGenLink::PriceViewText() const {
    return w_.ID_PVPR->currentText();
}

void ReportGenLink::EnableTimer(int number, bool on) {
    switch (number) {
    case 1:
        w_.Timer1->SetEnabled(on);
        break;
    case 4:
        w_.Timer4->SetEnabled(on);
        break;
    case 5:
        w_.Timer5->SetEnabled(on);
        break;
    case 6:
        // Once released, the top-most order is never asked for again.
        if (!w_.TopmostReleased && w_.Timer6)
            w_.Timer6->SetEnabled(on);
        break;
    default:
        break;
    }
}

void ReportGenLink::HookWheel(bool on) {
    w_.HookWheel(on);
}

QWidget* ReportGenLink::DialogParent() {
    return &w_;
}

void ReportGenLink::ToggleHeaderEditing(bool leave, int page) {
    w_.Headers().ToggleHeaderEditing(leave, page);
}
