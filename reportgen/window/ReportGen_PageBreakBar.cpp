// The page-break bar of the report window and its mouse events.
#include "reportgen/window/ReportPageBreakBar.h"

#include "core/Localize.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/Cursors.h"
#include "platform/ui/windows/DragDrop.h"
#include "reportgen/window/headers/ReportHeaders.h"
#include "reportgen/window/ReportGen.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The bar's mouse buttons, handed to the bar's own handler.
class BarMouse : public QObject {
public:
    // The filter is a child of the bar, so Qt deletes it with the label. The owner is held by
    // plain reference and must outlive the presses it is handed.
    BarMouse(QLabel& bar, ReportPageBreakBar& owner) : QObject(&bar), owner_(owner) { bar.installEventFilter(this); }

protected:
    // A press is consumed here and does not reach the label; other events pass on. The right
    // button becomes 2, any other button 1.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const auto* e = static_cast<QMouseEvent*>(event);
        owner_.SSFrame1_MouseDown(e->button() == Qt::RightButton ? 2 : 1);
        return true;
    }

private:
    ReportPageBreakBar& owner_;
};

} // namespace

// ReportView must already exist, as its signals are connected here. The label is the context of
// these connections, so they end when it is destroyed.
ReportPageBreakBar::ReportPageBreakBar(ReportGen& window) : w_(window) {
    SSFrame1 = new QLabel(&window);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    SSFrame1->setAlignment(Qt::AlignCenter);
    SSFrame1->setAutoFillBackground(true);
    SSFrame1->setStyleSheet(QStringLiteral("background: #3060c0; color: white;"));
    SSFrame1->hide();
    Label1 = ui::PageBreakDragIcon(false);
    Label2 = ui::PageBreakDragIcon(true);
    DragIcon = Label2;
    new BarMouse(*SSFrame1, *this);
    QObject::connect(w_.ReportView, &ui::SheetControl::MouseMove, SSFrame1,
                     [this](int, int, int, int, int y) { ReportMouseMove(y); });
    QObject::connect(w_.ReportView, &ui::SheetControl::DragOver, SSFrame1,
                     [this](int, const ui::DragSource& source, int, int y, int state) {
                         // Leaving the report, the pointer is over no row of it.
                         if (state != ui::DropLeave && source.IsControl(QStringLiteral("SSFrame1")))
                             ReportDragOver(y);
                     });
    // The header sheet is looked up once: without one at this moment, template moves are not
    // followed.
    if (ui::SheetControl* templ = w_.Headers().Book2)
        QObject::connect(templ, &ui::SheetControl::MouseMove, SSFrame1,
                         [this](int, int, int, int, int y) { TemplateMouseMove(y); });
    QObject::connect(w_.ReportView, &ui::SheetControl::DragDrop, SSFrame1,
                     [this](int, const ui::DragSource& source, int, int y) {
                         if (source.IsControl(QStringLiteral("SSFrame1")))
                             ReportDrop(y);
                     });
}

QString ReportPageBreakBar::AutomaticCaption() {
    return T(QStringLiteral("Saut de page automatique"));
}

// Also the mark of a manual break: SSFrame1_MouseDown compares the bar's text with it before
// removing anything.
QString ReportPageBreakBar::ManualCaption() {
    return T(QStringLiteral("Saut de page manuel (clic droit pour supprimer)"));
}

void ReportPageBreakBar::Hide() {
    SSFrame1->hide();
}

// Shows the bar over the separator row under the pointer and takes it away over an ordinary row.
// Moves are ignored while KeyHandlingFlag is up, which lasts until 500 ms after the last key on
// the sheet.
void ReportPageBreakBar::ReportMouseMove(int yTwips) {
    if (w_.KeyHandlingFlag || w_.SheetEventsMuted || !w_.ReportView)
        return;
    ui::SheetControl& sheet = *w_.ReportView;
    const int row = sheet.View().RowAtPosition(yTwips);
    if (row < 1 || row >= sheet::kMaxRows)
        return;
    if (!w_.Pages().IsSeparatorRow(row)) {
        // Acts just when there is something to undo; otherwise each move over ordinary rows would
        // take the focus back to the sheet.
        if (sheet.Display().MousePointer() != 0 || SSFrame1->isVisible()) {
            Hide();
            sheet.Display().SetMousePointer(0);
            sheet.setFocus();
        }
        return;
    }
    // A bar already up keeps its row, caption and limits.
    if (SSFrame1->isVisible())
        return;
    sheet.Display().SetMousePointer(9);
    const int zoom = w_.Book[1]->Display().View(1).zoom;
    // Offset and height follow the zoom: at 100 the bar starts 40 twips below the row's top and is
    // 380 high, at 50 it is 20 and 190. The label belongs to the window, so the sheet's origin is
    // added.
    const int top = sheet.View().RowTopTwips(row) + 40 * zoom / 100;
    const QPoint origin = sheet.mapTo(&w_, QPoint(0, 0));
    SSFrame1->setGeometry(0, origin.y() + ui::ToPixels(top), w_.width(), std::max(1, ui::ToPixels(380 * zoom / 100)));
    DragIcon = Label2;
    // A manual break is told by its first cell: one space in front of PageSep.
    const bool manual = w_.Book[1]->TextSRC(1, row, 1) == QStringLiteral(" ") + w_.PageSep;
    SSFrame1->setText(manual ? ManualCaption() : AutomaticCaption());
    DraggedBreakRow = row;
    // Taken as the bar appears, then used by both the drag icon and the drop.
    Limits = w_.Pages().DragLimitsOf(row);
    SSFrame1->show();
    SSFrame1->raise();
    SSFrame1->setFocus();
}

// Button 2 removes the break if it is manual and does nothing on an automatic one; button 1 starts
// the drag.
void ReportPageBreakBar::SSFrame1_MouseDown(int button) {
    if (w_.SheetEventsMuted)
        return;
    if (button == 2) {
        if (SSFrame1->text() == ManualCaption()) {
            w_.Pages().RemoveManualPageBreak(DraggedBreakRow);
            Hide();
        }
        return;
    }
    ui::DragSource source;
    // The DragOver and DragDrop handlers recognise the bar by this name; with another one they
    // would ignore the drag.
    source.controlName = QStringLiteral("SSFrame1");
    source.formName = QStringLiteral("ReportGen");
    source.control = SSFrame1;
    ui::StartDrag(*SSFrame1, source, DragIcon);
}

// The limits themselves are excluded: with low 10 and high 20, rows 11 to 19 give Label2, rows 10
// and 20 Label1.
void ReportPageBreakBar::ReportDragOver(int yTwips) {
    const int row = w_.ReportView->View().RowAtPosition(yTwips);
    DragIcon = row > Limits.low && row < Limits.high ? Label2 : Label1;
    ui::SetRunningDragIcon(DragIcon);
}

// In twips, a fixed 500 plus a part that follows the zoom: 750 at zoom 100, 875 at 150.
int ReportPageBreakBar::TemplateResizeTop(int zoom) {
    return 500 + 250 * zoom / 100;
}

void ReportPageBreakBar::TemplateMouseMove(int yTwips) {
    if (!w_.ShowOnlyTheMinutes)
        return;
    sheet::Workbook& templ = *w_.Book[2];
    const int zoom = templ.Display().View(templ.Sheet()).zoom;
    const bool below = yTwips >= TemplateResizeTop(zoom);
    // Written on a change of side, not at each mouse move.
    if (templ.Protection().AllowResize() != below)
        templ.Protection().SetAllowResize(below);
}

// The row under the pointer goes to MovePageBreak with the limits noted when the bar appeared.
// Hiding the bar makes the next move over a separator read its row and limits afresh.
void ReportPageBreakBar::ReportDrop(int yTwips) {
    if (w_.SheetEventsMuted)
        return;
    const int a = w_.ReportView->View().RowAtPosition(yTwips);
    w_.Pages().MovePageBreak(DraggedBreakRow, a, Limits);
    Hide();
}
