#include "printing/Recalcul.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/metrics/Twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScopeGuard>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

Recalcul* shown = nullptr;

constexpr int WidthTwips = 6495;
constexpr int HeightTwips = 1695;

// A value label: bold, in the highlight colour. It shows task paths and counters as they are
// written: a title that looks like markup is no markup, and the label need not look for it at each
// of the thousands of changes of a run.
ui::Label* ValueLabel(QWidget* parent) {
    auto* label = new ui::Label(QString(), parent);
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->SetForeColor(QGuiApplication::palette().color(QPalette::Highlight));
    return label;
}

} // namespace

Recalcul::Recalcul(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Recalcul"));
    // Over every window, and none of its own in the task bar.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(ui::ToPixels(WidthTwips), ui::ToPixels(HeightTwips));

    RecalculPanel = new ui::Panel3D(QString(), this);
    RecalculPanel->setObjectName(QStringLiteral("RecalculPanel"));
    RecalculPanel->setGeometry(0, 0, width(), height());
    LabelCalc2 = new ui::Label(T("Traitement en cours poste :"), RecalculPanel);
    LabelCalc2->setGeometry(ui::ToPixels(QRect(120, 180, 2100, 285)));
    LabelCalc3 = ValueLabel(RecalculPanel);
    LabelCalc3->setGeometry(ui::ToPixels(QRect(2280, 180, 4095, 285)));
    LabelCalc1 = new ui::Label(T("Traitement en cours ligne :"), RecalculPanel);
    LabelCalc1->setGeometry(ui::ToPixels(QRect(120, 600, 2100, 285)));
    Evolut = ValueLabel(RecalculPanel);
    Evolut->setGeometry(ui::ToPixels(QRect(2280, 600, 4095, 285)));
    CommandCalc1 = new ui::CommandButton(T("&Arrêter"), RecalculPanel);
    CommandCalc1->setObjectName(QStringLiteral("CommandCalc1"));
    CommandCalc1->setGeometry(ui::ToPixels(QRect(2400, 1065, 1695, 420)));
    CommandCalc1->SetDefault(true);
    connect(CommandCalc1, &ui::CommandButton::Click, this, &Recalcul::CommandCalc1_Click);

    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 100, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &Recalcul::Timer1_Timer);
    shown = this;
    Form_Load();
}

Recalcul::~Recalcul() {
    if (shown == this)
        shown = nullptr;
}

Recalcul* Recalcul::Shown() {
    return shown;
}

void Recalcul::PlaceOnScreen(QWidget& window, int widthTwips, int heightTwips) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const int screenWidth = ui::ToTwips(area.width());
    const int screenHeight = ui::ToTwips(area.height());
    try {
        const int top = Wendrix::GetCenteredTop(0, screenHeight, heightTwips) - screenHeight / 6;
        const int left = Wendrix::GetCenteredLeft(0, screenWidth, widthTwips) - screenWidth / 6;
        window.move(area.left() + ui::ToPixels(left), area.top() + ui::ToPixels(top));
    } catch (const basic::Error&) {
        // A screen beyond the twips range keeps the window where the system puts it.
    }
}

void Recalcul::Form_Load() {
    PlaceOnScreen(*this, WidthTwips, HeightTwips);
}

void Recalcul::Timer1_Timer() {
    Timer1->SetEnabled(false);
    // Whoever showed the window, the main window's commands wait until the run has ended.
    const bool toolEvents = ToolEventsEnabled;
    ToolEventsEnabled = false;
    running_ = true;
    auto end = qScopeGuard([this, toolEvents] {
        running_ = false;
        ToolEventsEnabled = toolEvents;
        unloading_ = true;
        done(QDialog::Accepted);
    });
    if (auto* link = dynamic_cast<RecalculLink*>(ForMainOnly::CurrentQuotationWindow()))
        link->RunRecalcEngine();
}

void Recalcul::ShowTask(const QString& text) {
    LabelCalc3->SetCaption(text);
    emit ProgressShown();
}

void Recalcul::ShowLines(const QString& text) {
    Evolut->SetCaption(text);
    emit ProgressShown();
}

void Recalcul::CommandCalc1_Click() {
    if (!CommandCalc1->isEnabled())
        return;
    stopRequested_ = true;
    if (auto* link = dynamic_cast<RecalculLink*>(ForMainOnly::CurrentQuotationWindow()))
        link->RequestRecalcStop();
    CommandCalc1->setEnabled(false);
    CommandCalc1->SetCaption(T("Arrêt en cours..."));
    ui::DoEvents();
}

void Recalcul::reject() {
    // Escape does not close the window: only the end of the run does.
    if (unloading_)
        QDialog::reject();
}

void Recalcul::closeEvent(QCloseEvent* event) {
    if (unloading_)
        event->accept();
    else
        event->ignore();
}

void Recalcul::Run() {
    core::MainWindowLink* main = core::MainWindow();
    Recalcul window(main ? main->Window() : nullptr);
    ui::ShowModal(window);
}
