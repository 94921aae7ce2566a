/*
 * Shows the splash window with the version texts and takes it away again after a delay. ShowSplash
 * creates the one instance, Form_Load centres it, fills its labels and starts Timer1, and the
 * first tick does the rest: it ends the busy cursor, shows the what's-new window if the version
 * differs from the last one seen, and closes the splash. The instance pointer empties itself when
 * the closed window is deleted.
 */
#include "core/Presentation.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/WhatsNew.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "core/Log.h"
#include "platform/winsys/System.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QPointer<Presentation>& Instance() {
    static QPointer<Presentation> instance;
    return instance;
}

constexpr int WidthTwips = 6420;
constexpr int HeightTwips = 5100;

// The grey is only a starting style: a later setStyleSheet on the label replaces it whole, as the
// product name does in the constructor.
QLabel* GreyLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: grey;"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

Presentation::Presentation(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 0, false, this)),
      Label1(GreyLabel(this, QStringLiteral("Label1"))), Label5(GreyLabel(this, QStringLiteral("Label5"))),
      Label6(GreyLabel(this, QStringLiteral("Label6"))), Label7(GreyLabel(this, QStringLiteral("Label7"))),
      LT(GreyLabel(this, QStringLiteral("LT"))) {
    setObjectName(QStringLiteral("Presentation"));
    // ShowSplash creates the window without a parent, so this attribute is what frees it after the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    // At 15 twips to a pixel, 6420 by 5100 gives 428 by 340 pixels.
    setFixedSize(WidthTwips / winsys::kTwipsPerPixel, HeightTwips / winsys::kTwipsPerPixel);
    setStyleSheet(QStringLiteral("Presentation { background: #1f3b63; }"));
    auto* layout = new QVBoxLayout(this);
    auto* product = GreyLabel(this, QStringLiteral("Label2"));
    product->setText(QStringLiteral("Zexora"));
    product->setStyleSheet(QStringLiteral("color: white; font-size: 28pt; font-weight: bold;"));
    layout->addStretch();
    layout->addWidget(product);
    for (QLabel* label : {Label5, Label1, Label7, Label6, LT})
        layout->addWidget(label);
    layout->addStretch();
    LT->setText(QStringLiteral("Version LT"));
    Label6->setText(QStringLiteral("Version française"));
    connect(Timer1, &ui::Timer::Tick, this, &Presentation::Timer1_Timer);
}

Presentation* Presentation::ShowSplash() {
    if (!Instance()) {
        Instance() = new Presentation();
        Instance()->Form_Load();
    }
    Instance()->show();
    return Instance();
}

Presentation* Presentation::Current() {
    return Instance();
}

void Presentation::Form_Load() {
    Timer1->SetEnabled(false);
    const int top = Wendrix::GetCenteredTop(0, winsys::ScreenHeightTwips(), HeightTwips);
    const int left = Wendrix::GetCenteredLeft(0, winsys::ScreenWidthTwips(), WidthTwips);
    move(left / winsys::kTwipsPerPixel, top / winsys::kTwipsPerPixel);
    LT->setVisible(false);
    Timer1->SetInterval(2000);
    Timer1->SetEnabled(true);

    // Only the first two parts make the number shown: "6.04.122" gives 6 and 4, and the padding to
    // two digits below turns them back into "6.04". A missing or unreadable part counts as 0, so
    // "7" shows as "7.00".
    const QStringList parts = VersionText.split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    Label6->setText(Localize::TranslateText(QStringLiteral("Pour Windows XP, Me, 2000, NT4 et 98")));
    Label1->setText(Localize::TranslateText(QStringLiteral("Version ")) + QString::number(major) +
                    QLatin1Char('.') + QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0')));
    Label7->setText(Localize::TranslateText(QStringLiteral("Service Pack ")) + ServicePackText);
    Label5->setText(Localize::TranslateText(QStringLiteral("MODULE DE CHIFFRAGE")));
    for (QLabel* label : {Label6, Label1, Label7, Label5})
        label->setVisible(true);
    ui::DoEvents();
}

void Presentation::Timer1_Timer() {
    // Stopped before anything else, since DoEvents below handles waiting events and another tick
    // would enter this method a second time.
    Timer1->SetEnabled(false);
    ui::SetBusyCursor(false);
    // Any difference counts, so an older version than the last one seen brings the window up too.
    if (VersionText != LastVersionSeen) {
        try {
            ui::DoEvents();
            WhatsNew::ShowWindow();
        } catch (const std::exception& e) {
            // The failure is only logged, so that the close below is still reached and the splash
            // does not stay over the program.
            qCWarning(lcCore) << "start-up: the what's-new window cannot be shown:" << e.what();
        }
    }
    close();
}
