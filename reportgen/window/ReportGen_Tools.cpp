// Commands of the report window's toolbar that the window carries out itself: the zoom, the
// price view read from the columns shown, and the keys of the report sheet that page on.
#include "reportgen/window/ReportGen.h"

#include "platform/basic/Conversions.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

void ReportGen::RebuildBeforeOutput() {
    if (TheReportGenIsLoaded && ShouldRepaginate && ShowOnlyTheMinutes) {
        RemoveAllPageBreaks();
        ShouldRepaginate = false;
    }
}

int ReportGen::ZoomedScale(int scale, bool zoomIn) {
    if (zoomIn)
        return scale > 399 ? 0 : std::min(400, basic::CLng(scale * 1.1));
    return scale <= 40 ? 0 : std::max(60, basic::CLng(scale / 1.1));
}

void ReportGen::ZoomReport(bool zoomIn) {
    RebuildBeforeOutput();
    sheet::Workbook& report = *Book[1];
    const int scale = ZoomedScale(report.View(1).zoom, zoomIn);
    if (scale == 0) {
        ui::Beep();
    } else {
        report.SetZoom(scale, 1);
        ui::DoEventsExceptUserInput();
        ArrangeControls();
        if (ReportSheetShown) {
            PositionPageBreaks(false, 0, false, false);
            ArrangeControls();
        } else {
            RepaginateAfterZoom = true;
        }
    }
    ZoomScale = report.View(1).zoom;
}

void ReportGen::UpdatePVPRCombo() {
    if (!ID_PVPR)
        return;
    const bool muted = ToolEventsMuted;
    ToolEventsMuted = true;
    const sheet::Workbook& report = *Book[1];
    const auto shown = [&](int c) { return !report.ColHidden(c, 1) && report.ColWidthTwips(c, 1) > 98; };
    if (!SellingPricesRequired()) {
        ID_PVPR->setCurrentIndex(1);
    } else {
        const bool cost = shown(5) || shown(6);
        const bool selling = shown(8) || shown(9);
        if (cost && selling)
            ID_PVPR->setCurrentIndex(2);
        else if (cost)
            ID_PVPR->setCurrentIndex(1);
        else if (selling)
            ID_PVPR->setCurrentIndex(0);
    }
    ToolEventsMuted = muted;
}

bool ReportGen::ReportSheetKey(int key) {
    if (SheetEventsMuted || KeysBlocked)
        return true;
    if (key != Qt::Key_PageDown && key != Qt::Key_Down)
        return false;
    DownPage();
    KeyHandlingFlag = true;
    // The flag falls 500 ms after the last key; a window closed meanwhile is left alone.
    if (!Timer2) {
        Timer2 = new QTimer(this);
        Timer2->setSingleShot(true);
        Timer2->setInterval(500);
        connect(Timer2, &QTimer::timeout, this, [this] { KeyHandlingFlag = false; });
    }
    Timer2->start();
    return false;
}

namespace {

// The key handler of the report sheet, ahead of the sheet's own keys.
class ReportSheetKeys : public QObject {
public:
    explicit ReportSheetKeys(ReportGen& window) : QObject(&window), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            return window_.ReportSheetKey(static_cast<QKeyEvent*>(event)->key());
        return QObject::eventFilter(watched, event);
    }

private:
    ReportGen& window_;
};

} // namespace

void ReportGen::InstallReportSheetKeys() {
    if (ReportView)
        ReportView->installEventFilter(new ReportSheetKeys(*this));
}
