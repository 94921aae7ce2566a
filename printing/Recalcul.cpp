#include "printing/Recalcul.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setForegroundRole(QPalette::Highlight);
    return label;
}

} // namespace

Recalcul::Recalcul(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Recalcul"));
    ui::ApplyBorderStyle(*this, ui::BorderStyle::None, false, false, false);
    ui::SetTopmost(*this, true);
    RecalculPanel = new ui::Panel3D(QString(), this);
    RecalculPanel->setObjectName(QStringLiteral("RecalculPanel"));
    LabelCalc2 = new QLabel(T("Traitement en cours poste :"), RecalculPanel);
    LabelCalc2->setObjectName(QStringLiteral("LabelCalc2"));
    LabelCalc1 = new QLabel(T("Traitement en cours ligne :"), RecalculPanel);
    LabelCalc1->setObjectName(QStringLiteral("LabelCalc1"));
    LabelCalc3 = ValueLabel(RecalculPanel, "LabelCalc3");
    Evolut = ValueLabel(RecalculPanel, "Evolut");
    CommandCalc1 = new ui::CommandButton(T("&Arrêter"), RecalculPanel);
    CommandCalc1->setObjectName(QStringLiteral("CommandCalc1"));
    CommandCalc1->SetDefault(true);
    connect(CommandCalc1, &ui::CommandButton::Click, this, &Recalcul::CommandCalc1_Click);
    // The panel lays its caption out itself: its controls take their places in twips.
    const auto place = [](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(ui::ToPixels(QRect(left, top, width, height)));
    };
    place(LabelCalc2, 120, 150, 2400, 285);
    place(LabelCalc3, 2520, 150, 3800, 285);
    place(LabelCalc1, 120, 525, 2400, 285);
    place(Evolut, 2520, 525, 3800, 285);
    place(CommandCalc1, 2400, 1050, 1695, 405);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RecalculPanel);
    resize(ui::ToPixels(6495), ui::ToPixels(1695));

    // A sixth of the screen above and left of the centre.
    const int screenHeight = ui::ScreenHeightTwips();
    const int screenWidth = ui::ScreenWidthTwips();
    try {
        const int top = Wendrix::GetCenteredTop(0, screenHeight, 1695) - screenHeight / 6;
        const int left = Wendrix::GetCenteredLeft(0, screenWidth, 6495) - screenWidth / 6;
        move(ui::ToPixels(QPoint(std::max(0, left), std::max(0, top))));
    } catch (const basic::Error&) {
        // A screen beyond the twips range keeps the place the system gives the window.
    }

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Recalcul::Timer1_Timer);
    Timer1->start();
}

void Recalcul::Timer1_Timer() {
    Timer1->stop();
    if (RecalcMinutes)
        RecalcMinutes(false);
    accept();
}

void Recalcul::CommandCalc1_Click() {
    CancelRequested = true;
    CommandCalc1->setEnabled(false);
    CommandCalc1->SetCaption(T("Arrêt en cours..."));
    ui::DoEvents();
}
