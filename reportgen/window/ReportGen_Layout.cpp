// The report window's geometry: its minimum size, a report narrower than the window centred in
// it, and the window's own scroll bar and wheel that turn into paging keys while the report is
// still being paginated.
#include "reportgen/window/ReportGen.h"

#include "platform/basic/Conversions.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

ReportGen::ReportPlacement ReportGen::PlaceReport(int windowWidthTwips) const {
    const sheet::Workbook& report = *Book[1];
    const int zoom = report.View(1).zoom;
    const int last = std::min(256, report.LastUsedColumn(1));
    int64_t width = 0;
    for (int c = 1; c <= last; ++c)
        if (!report.ColHidden(c, 1))
            width = basic::CLng(double(width) + double(report.ColWidthTwips(c, 1)) * zoom / 100.0);
    ReportPlacement place;
    place.reportWidth = int(width);
    if (windowWidthTwips - 250 > width) {
        place.left = int((windowWidthTwips - 250 - width) / 2);
        place.width = int(width) + 250;
        place.horizontalBar = false;
    } else {
        place.left = 0;
        place.width = windowWidthTwips - 120;
        place.horizontalBar = true;
    }
    return place;
}

void ReportGen::ApplyReportPlacement() {
    if (!ReportView || !Book[1])
        return;
    const ReportPlacement place = PlaceReport(ui::ToTwips(width()));
    if (QLayout* layout = ReportView->parentWidget() ? ReportView->parentWidget()->layout() : nullptr)
        layout->setContentsMargins(ui::ToPixels(place.left), 0, 0, 0);
    if (place.horizontalBar)
        ReportView->setMaximumWidth(QWIDGETSIZE_MAX);
    else
        ReportView->setMaximumWidth(ui::ToPixels(place.width));
}

int ReportGen::ScrollKeyOf(int value) {
    if (value == 4999)
        return Qt::Key_Up;
    if (value < 4999)
        return Qt::Key_PageUp;
    if (value == 5001)
        return Qt::Key_Down;
    if (value > 5001)
        return Qt::Key_PageDown;
    return 0;
}

void ReportGen::CreateScrollBar() {
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setRange(1, 10000);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(1000);
    VScroll1->setValue(5000);
    VScroll1->hide();
    connect(VScroll1, &QScrollBar::valueChanged, this, &ReportGen::VScroll1_Change);
    Timer6 = new ui::Timer(QStringLiteral("Timer6"), 1500, false, this);
    connect(Timer6, &ui::Timer::Tick, this, &ReportGen::Timer6_Timer);
}

void ReportGen::Timer6_Timer() {
    Timer6->SetEnabled(false);
    TopmostReleased = true;
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        // Changing the flags hides the window: it is shown again where it stood.
        const QRect place = geometry();
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        setGeometry(place);
        show();
    }
}

void ReportGen::VScroll1_Change(int value) {
    if (value == 5000)
        return;
    // One key a move: an arrow moves a row, the track or the thumb a page, and the bar goes
    // back to the middle so that every move is felt.
    if (const int key = ScrollKeyOf(value))
        ReportSheetKey(key);
    const QSignalBlocker quiet(VScroll1);
    VScroll1->setValue(5000);
}

bool ReportGen::ReportWheel(int rotation) {
    // A notch towards the user is three rows down, away three rows up.
    const int key = rotation < 0 ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < 3; ++i)
        ReportSheetKey(key);
    return true;
}

void ReportGen::changeEvent(QEvent* e) {
    // The report window cannot stay minimised.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QMainWindow::changeEvent(e);
}

void ReportGen::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    ApplyReportPlacement();
    if (VScroll1) {
        const QSignalBlocker quiet(VScroll1);
        VScroll1->setValue(5000);
    }
}
