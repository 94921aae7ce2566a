// The report window's geometry: its minimum size, a report narrower than the window centred in
// it, and the window's own scroll bar and wheel that turn into paging keys while the report is
// still being paginated.
#include "reportgen/window/ReportGen.h"

#include "platform/basic/Conversions.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/Log.h"

#include <QApplication>
#include <QLabel>

#include <QEvent>
#include <QScrollBar>

ReportGen::ReportPlacement ReportGen::PlaceReport(int windowWidthTwips, int windowHeightTwips) const {
    const sheet::Workbook& report = *Book[1];
    const int zoom = report.Display().View(1).zoom;
    // The layout's columns: scanning the sheet for its last used one would cost a walk of every
    // row at each layout of a long report.
    const int last = std::clamp(LastColumn, 1, 256);
    int64_t width = 0;
    for (int c = 1; c <= last; ++c)
        if (!report.Layout().ColHidden(c, 1))
            width = basic::CLng(double(width) + double(report.Layout().ColWidthTwips(c, 1)) * zoom / 100.0);
    ReportPlacement place;
    place.reportWidth = int(width);
    // The header editor shows a second row of tools.
    const ui::Band* edition = SSActiveToolBars1 ? SSActiveToolBars1->FindBand(QStringLiteral("Edition")) : nullptr;
    const bool editionShown = edition && edition->Visible();
    place.panelWidth = windowWidthTwips - 120;
    place.panelHeight = editionShown ? 1250 : 830;
    place.top = 830;
    place.height = std::max(0, windowHeightTwips - 1390);
    if (windowWidthTwips - 250 > width) {
        place.left = int((windowWidthTwips - 250 - width) / 2);
        place.width = int(width) + 250;
        place.horizontalBar = false;
        place.scrollLeft = place.left + place.width - 250;
        place.scrollHeight = windowHeightTwips - 1350;
    } else {
        place.left = 0;
        place.width = windowWidthTwips - 120;
        place.horizontalBar = true;
        place.scrollLeft = windowWidthTwips - 340;
        place.scrollHeight = windowHeightTwips - 1610;
    }
    place.scrollHeight = std::max(0, place.scrollHeight);
    return place;
}

bool ReportGen::ScrollBarWanted() const {
    if (!ReportDisplayedOnce || !ReportSheetShown || HeaderEditingShown)
        return false;
    if (LastLineMade < 100001)
        return true;
    // Complete: the window's bar only while the report does not fit in the window.
    return !(ReportView && ReportView->View().TopRow() == 1 &&
             ReportView->View().RowAtPosition(ui::ToTwips(ReportView->height()) - 1) >= Book[1]->MaxRow(1));
}

void ReportGen::ArrangeControls() {
    if (!ReportView || !Book[1])
        return;
    const bool shown = ReportSheetShown;
    // A header page stands in the report's place, with the same columns.
    ui::SheetControl* templ = headers_ ? Headers().Book2 : nullptr;
    const bool header = templ && Headers().TemplateViewShown;
    ReportView->setVisible(shown && !header);
    if (shown) {
        // Browsed as pages: the placement gives the report the width of its columns, which the
        // headings of a spreadsheet would push past the right edge; nor is there a sheet to pick.
        if (ReportView->Display().RowHeadingsShown())
            ReportView->Display().SetRowHeadingsShown(false);
        if (ReportView->Display().ColHeadingsShown())
            ReportView->Display().SetColHeadingsShown(false);
        if (ReportView->Display().ShowTabs())
            ReportView->Display().SetShowTabs(false);
    }
    SSPanel1->setVisible(!shown && !header);
    QWidget* area = ReportView->parentWidget();
    const ReportPlacement place = PlaceReport(ui::ToTwips(width()), ui::ToTwips(height()));
    // The controls stand where the panel of tools ends; the tool rows above the area are part
    // of that panel.
    const int areaTop = area ? area->mapTo(this, QPoint(0, 0)).y() : 0;
    const int top = std::max(0, ui::ToPixels(place.top) - areaTop);
    const int bottom = area ? area->height() : height();
    const int bookHeight = std::max(1, std::min(ui::ToPixels(place.height), bottom - top));
    ReportView->setGeometry(ui::ToPixels(place.left), top, ui::ToPixels(place.width), bookHeight);
    if (templ) {
        templ->setGeometry(ReportView->geometry());
        templ->setVisible(header);
    }
    const int hMode = place.horizontalBar ? 1 : 0;
    // While the report is being paginated the window's bar is wanted whatever the sheet's rows
    // on screen: both bars are laid at once. Once it is complete the window's bar depends on the
    // last row shown, which the horizontal bar moves.
    const bool paging = LastLineMade < 100001;
    if (!paging)
        ReportView->Display().SetShowHScrollBar(hMode);
    SSPanel1->adjustSize();
    SSPanel1->move(std::max(0, (width() - SSPanel1->width()) / 2), std::max(0, (bottom - SSPanel1->height()) / 2));
    const bool bar = ScrollBarWanted();
    // While the window's bar scrolls, the report's own would page past the rows made.
    if (paging)
        ReportView->Display().SetShowScrollBars(hMode, 0);
    else
        ReportView->Display().SetShowVScrollBar(bar ? 0 : 2);
    VScroll1->setGeometry(ui::ToPixels(place.scrollLeft), top, ui::ToPixels(230),
                          std::max(1, std::min(ui::ToPixels(place.scrollHeight), bottom - top)));
    VScroll1->setVisible(bar);
    if (bar)
        VScroll1->raise();
}

namespace {

// A key the window sends the report sheet for its scroll bar or its wheel; a failure of the
// sheet's handling only leaves a line in the log.
void SendReportKey(ui::SheetControl& sheet, int key) {
    try {
        sheet.SendKey(key);
    } catch (const std::exception& e) {
        qCWarning(lcReportgen) << "layout: the key" << key << "was not handled:" << e.what();
    }
}

} // namespace

int ReportGen::ScrollKeyOf(int value) {
    // Up 38, Page Up 33, Down 40, Page Down 34.
    if (value == 4999)
        return 38;
    if (value < 4999)
        return 33;
    if (value == 5001)
        return 40;
    if (value > 5001)
        return 34;
    return 0;
}

void ReportGen::CreateScrollBar() {
    VScroll1 = new QScrollBar(Qt::Vertical, ReportView->parentWidget());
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
    SetTopmost(false);
}

void ReportGen::SetTopmost(bool on) {
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing the flags hides the window: it is shown again where it stood.
    const QRect place = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(place);
    show();
    // A question the first build is asking (the price check) stays in front of the window
    // shown again: under it nobody could answer, and the window would look frozen.
    if (QWidget* question = QApplication::activeModalWidget(); question && question != this) {
        question->raise();
        question->activateWindow();
    }
}

void ReportGen::VScroll1_Change(int value) {
    if (value == 5000)
        return;
    // One key a move, sent to the report sheet as if typed there: an arrow moves a row, the track
    // or the thumb a page, the sheet's own key handling paginates on, and the bar goes back to
    // the middle so that every move is felt.
    if (const int key = ScrollKeyOf(value)) {
        ReportView->setFocus();
        SendReportKey(*ReportView, key);
    }
    const QSignalBlocker quiet(VScroll1);
    VScroll1->setValue(5000);
}

void ReportGen::ReportWheel(int rotation) {
    const int key = rotation < 0 ? 40 : 38;
    for (int i = 0; i < 3; ++i)
        SendReportKey(*ReportView, key);
}

void ReportGen::changeEvent(QEvent* e) {
    // The report window cannot stay minimised.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QMainWindow::changeEvent(e);
}

void ReportGen::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    ArrangeControls();
    if (VScroll1) {
        const QSignalBlocker quiet(VScroll1);
        VScroll1->setValue(5000);
    }
}
