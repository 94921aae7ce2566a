// The window's layout for the view in force and its small status panels: the blinking refresh
// panel of the environment view and the edit banners of the bill and of the environment.
#include "quotewin/shell/Poste.h"

#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/PosteGeometry.h"
#include "quotewin/tree/PosteTree.h"

#include "platform/ui/sheetcontrol/SheetControl.h"
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTreeWidget>

namespace {

using PosteGeometry::Control;

// The environment panel's own controls are placed relative to it.
bool InsideEnvironmentPanel(Control c) {
    return c == Control::F1Book1_1 || c == Control::TabStrip1_0 || c == Control::ELabel1 ||
           c == Control::Frame6;
}

} // namespace

void Poste::Form_Resize() {
    state_.Journal(QStringLiteral("Form_Resize()"));
    // A size set below lays the window out again from inside this call.
    if (layingOut_)
        return;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget& outer = frame ? static_cast<QWidget&>(*frame) : static_cast<QWidget&>(*this);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const double dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    const auto twipsX = [dpiX](int px) { return int(std::lround(px * 1440.0 / dpiX)); };
    const auto twipsY = [dpiY](int px) { return int(std::lround(px * 1440.0 / dpiY)); };

    PosteGeometry::Input in;
    in.view = TheWhereAmIStringValue.isEmpty() ? QChar() : TheWhereAmIStringValue.at(0);
    if (frame) {
        // The caption is what the frame keeps above the window's inside, less its bottom border.
        const int border = std::max(0, (frame->width() - width()) / 2);
        in.width = twipsX(frame->width());
        in.height = twipsY(frame->height());
        in.caption = twipsY(std::max(0, frame->height() - height() - border));
    } else {
        Wendrix::MeasureCaptionAndToolbars(this);
        in.caption = CaptionHeight;
        in.width = twipsX(width());
        in.height = twipsY(height()) + in.caption;
    }
    in.taskViewTreeWidth = TaskViewTreeWidth;
    in.bordereauTreeWidth = BordereauTreeWidth;
    in.minuteTreeWidth = MinuteTreeWidth;
    in.billSheet = state_.BillBook->Sheet();
    in.maximised = outer.isMaximized();
    in.minimised = outer.isMinimized();
    in.noResize = NoResize;
    in.quitting = state_.Quitting;
    const PosteGeometry::Layout layout = PosteGeometry::Compute(in);
    if (!layout.applies)
        return;
    layingOut_ = true;
    if (layout.resized) {
        if (layout.restoreFirst) {
            outer.showNormal();
            ui::DoEvents();
        }
        const QRect size = PosteGeometry::ToPixels(
            QRect(0, 0, layout.width, layout.height - (frame ? 0 : in.caption)), dpiX, dpiY);
        outer.resize(size.size());
    }
    TaskViewTreeWidth = layout.taskViewTreeWidth;
    BordereauTreeWidth = layout.bordereauTreeWidth;
    MinuteTreeWidth = layout.minuteTreeWidth;

    QWidget* const widgets[PosteGeometry::ControlCount] = {
        SSPanel5, TabStrip1[1],    tree_->CatalogTree, Frame2,  Label1, Frame1,   Frame5,
        Frame3,   F1Book1Grids[0], F1Book1Grids[2],    Frame10, Label4, Frame4,   SSPanel2,
        SSPanel3, F1Book1Grids[1], TabStrip1[0],       ELabel1, Frame6, SSPanel1, MText2};
    const QPoint environment = PosteGeometry::ToPixels(layout[Control::SSPanel3].twips, dpiX, dpiY).topLeft();
    for (size_t i = 0; i < PosteGeometry::ControlCount; ++i) {
        const auto control = Control(i);
        QWidget* w = widgets[i];
        const PosteGeometry::Placement& place = layout.controls[i];
        QRect px = PosteGeometry::ToPixels(place.twips, dpiX, dpiY);
        if (InsideEnvironmentPanel(control))
            px.translate(environment);
        if (!place.twips.isNull())
            w->setGeometry(px);
        if (place.shown != PosteGeometry::Shown::Keep)
            w->setVisible(place.shown == PosteGeometry::Shown::Yes);
    }
    if (auto* bill = qobject_cast<ui::SheetControl*>(F1Book1Grids[0])) {
        const int bars = layout.billScrollBars ? 2 : 0;
        // Each setting lays the grid's bars out again: the one the grid has already is not set,
        // and the other lays them out once for both.
        if (bill->Display().ShowHScrollBar() != bars)
            bill->Display().SetShowHScrollBar(bars);
        bill->Display().SetShowVScrollBar(bars);
    }
    TabStrip1[1]->raise();
    SSPanel1->raise();
    SSPanel5->raise();
    layingOut_ = false;
    // The panels of the environment view sit on the grid just placed.
    if (in.view == u'E')
        SetupEnvironView();
    // The build-up sheet leaves room for its header panel.
    if (in.view == u'M' || in.view == u'N')
        buildUp_->View().ReEvaluateMinuteSize();
}

void Poste::SetNeedEnvirRefresh(bool flag) {
    state_.Journal(QStringLiteral("SetNeedEnvirRefresh(%1)")
                       .arg(flag ? QStringLiteral("true") : QStringLiteral("false")));
    const QString& view = TheWhereAmIStringValue;
    if (view.isEmpty() || view == QLatin1String("X"))
        return;
    if (view != QLatin1String("E")) {
        NeedEnvirRefresh = flag;
        return;
    }
    // In the environment view the flag is what the environment last stored, whatever the caller says.
    if (NeedEnvirRefresh) {
        Blinker->SetEnabled(true);
        SSPanel1->setVisible(true);
        SSPanel1->raise();
        SSPanel1->setFocus(Qt::OtherFocusReason);
        // The wait panel stays in front while it is up.
        if (SSPanel5->isVisibleTo(this))
            SSPanel5->setFocus(Qt::OtherFocusReason);
    } else {
        Blinker->SetEnabled(false);
        SSPanel1->setVisible(false);
    }
}

void Poste::Blinker_Timer() {
    if (!F1Book1Grids[1]->isVisibleTo(this)) {
        SSPanel1->setVisible(false);
        return;
    }
    Label6->setVisible(Label6->isHidden());
    if (SSPanel1->isHidden())
        SetNeedEnvirRefresh(NeedEnvirRefresh);
}

void Poste::Picture1_Click() {
    SSPanel1_Click();
}

void Poste::Label6_Click() {
    SSPanel1_Click();
}

void Poste::SSPanel1_Click() {
    SSPanel1->setVisible(false);
    CalculPartiel();
}

// The main window's partial recalculation of the active view, on the current quotation; a window
// that is not the current one brings its two workbooks that show prices up to date.
void Poste::CalculPartiel() {
    state_.Journal(QStringLiteral("CalculPartiel()"));
    if (core::MainWindowLink* main = core::MainWindow(); main && IsCurrentQuotationWindow()) {
        main->CalculPartiel();
        return;
    }
    try {
        state_.EnvironBook->Calc().Recalc();
        state_.BillBook->Calc().Recalc();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: the partial recalculation failed:" << e.what();
        return;
    }
    NeedEnvirRefresh = false;
    SetNeedEnvirRefresh(false);
}

void Poste::ShowEditImpossibleBanner() {
    Label5->SetCaption(Localize::TranslateText(QStringLiteral("EDITION IMPOSSIBLE ICI")));
    Label5->SetForeColor(Qt::red);
    Frame6->setVisible(true);
}
