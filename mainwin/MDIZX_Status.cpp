// The status area of the main window: the status bar whose first panel every command writes, the
// creeping progress bar of the long recalculations, and the hidden highlighter pointers.
#include "mainwin/MDIZX.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/URLCalls.h"
#include "mainwin/Log.h"
#include "platform/basic/Error.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/Cursors.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusTipEvent>
#include <QStyle>
#include <QUrl>

namespace {

// The panels after the first, by number, with their widths in twips.
constexpr int CapsWidth = 600;
constexpr int NumWidth = 600;
constexpr int InsertWidth = 700;
constexpr int DateWidth = 1200;
constexpr int TimeWidth = 800;
constexpr int AddressWidth = 2800;
constexpr int AddressPanel = 7;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

} // namespace

void MDIZX::BuildStatusArea() {
    StatusBar = new ui::StatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);

    Picture1 = new QWidget(StatusBar);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* strip = new QHBoxLayout(Picture1);
    strip->setContentsMargins(0, 0, 0, 0);
    ProgressBar1 = new ui::ProgressBar(Picture1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(160);
    strip->addWidget(ProgressBar1);
    const QString captions[ui::StabiloCount] = {
        T(QStringLiteral("Stabilo")),          T(QStringLiteral("Stabilo")),
        T(QStringLiteral("Stabilo")),          T(QStringLiteral("Stabilo")),
        T(QStringLiteral("Stabilo")),          T(QStringLiteral("Stabilo")),
        T(QStringLiteral("Unitaire - Total")), T(QStringLiteral("Gomme à Stabilo"))};
    for (int i = 0; i < ui::StabiloCount; ++i) {
        QLabel*& label = Stabilo[size_t(i)];
        label = new QLabel(captions[i], Picture1);
        label->setObjectName(QStringLiteral("Stabilo_%1").arg(i));
        label->setCursor(ui::StabiloCursor(i));
        label->hide();
    }
    StatusBar->addPermanentWidget(Picture1);
    Picture1->hide();

    StatusBar->AddPanel(ui::sbrText);
    StatusBar->AddPanel(ui::sbrCaps, {}, CapsWidth);
    StatusBar->AddPanel(ui::sbrNum, {}, NumWidth);
    StatusBar->AddPanel(ui::sbrIns, {}, InsertWidth);
    StatusBar->AddPanel(ui::sbrDate, {}, DateWidth);
    StatusBar->AddPanel(ui::sbrTime, {}, TimeWidth);
    const QUrl maker(URLCalls::MakerWebSite);
    StatusBar->AddPanel(ui::sbrText, maker.host().isEmpty() ? URLCalls::MakerWebSite : maker.host(),
                        AddressWidth);
    StatusBar->SetPanelPicture(AddressPanel, style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(16, 16));
    StatusBar->SetPanelToolTip(AddressPanel, URLCalls::MakerWebSite);
    connect(StatusBar, &ui::StatusBar::PanelClick, this, &MDIZX::StatusBar_PanelClick);
}

QString MDIZX::StatusText(int panel) const {
    try {
        return StatusBar->PanelText(panel);
    } catch (const basic::Error&) {
        qCWarning(lcMainwin) << "status bar: no panel" << panel;
        return {};
    }
}

void MDIZX::SetStatusText(int panel, const QString& text) {
    try {
        StatusBar->SetPanelText(panel, text);
    } catch (const basic::Error&) {
        qCWarning(lcMainwin) << "status bar: no panel" << panel;
    }
}

void MDIZX::SetTimer1Enabled(bool enabled) {
    Timer1->SetEnabled(enabled);
}

bool MDIZX::Timer1Enabled() const {
    return Timer1->Enabled();
}

void MDIZX::Timer1_Timer() {
    if (++StatusTickCount > 3) {
        SetStatusText(1, QString());
        StatusTickCount = 0;
    }
    // One step a second up to one above the target, never above 96: the bar keeps moving while a
    // long step runs, and never shows a job done before it is.
    const int value = ProgressBar1->Value();
    if (value <= 95 && ProgressTarget >= value)
        ProgressBar1->SetValue(value + 1);
}

void MDIZX::ToolBarsShowToolHint(const QPoint& globalPos) {
    // Whatever left the tool clicks off, a user pointing at the tools wants them back.
    if (!ToolEventsEnabled)
        ToolEventsEnabled = true;
    if (const ui::Tool* tool = SSToolBarsMDIZX->ToolAt(globalPos))
        SetStatusText(1, tool->Description());
}

void MDIZX::StatusBar_PanelClick(int panel) {
    if (panel == AddressPanel)
        URLCalls::OpenUrl(URLCalls::MakerWebSite);
}

bool MDIZX::event(QEvent* e) {
    // A tool's description belongs in the status text, never in a message over the panels.
    if (e->type() == QEvent::StatusTip) {
        if (const QString tip = static_cast<QStatusTipEvent*>(e)->tip(); !tip.isEmpty())
            SetStatusText(1, tip);
        return true;
    }
    return QMainWindow::event(e);
}
