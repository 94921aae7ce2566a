/*
 * Announces the running version in a small window that stays on top, with one link to the news and
 * one that records this version as seen. ShowWindow builds the window or shows the live one again.
 * The timer and both links end the same way: the timer is stopped first, then the window closes
 * and is deleted, so a later ShowWindow builds a new one.
 */
#include "core/WhatsNew.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_Documents.h"
#include "core/Wendrix_Settings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/System.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the window is destroyed, so nothing has to reset it.
QPointer<WhatsNew>& Instance() {
    static QPointer<WhatsNew> instance;
    return instance;
}

QPushButton* Link(QWidget* parent, const QString& name, const QString& text) {
    auto* link = new QPushButton(Localize::TranslateText(text), parent);
    link->setObjectName(name);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("text-align: left; color: blue; text-decoration: underline;"));
    return link;
}

} // namespace

WhatsNew::WhatsNew(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 0, false, this)), Title(new QLabel(this)),
      ReadNews(Link(this, QStringLiteral("ReadNews"), QStringLiteral("Lire les nouveautés..."))),
      DontShow(Link(this, QStringLiteral("DontShow"),
                    QStringLiteral("Ne plus afficher ce message ultérieurement"))) {
    setObjectName(QStringLiteral("WhatsNew"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Localize::TranslateText(QStringLiteral("Quoi de neuf ?")));
    // Sizes are in twips: at 15 per pixel this gives 342 by 192 pixels.
    setFixedSize(5130 / winsys::kTwipsPerPixel, 2880 / winsys::kTwipsPerPixel);
    Title->setObjectName(QStringLiteral("Title"));
    Title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Title);
    layout->addStretch();
    layout->addWidget(ReadNews);
    layout->addWidget(DontShow);
    connect(Timer1, &ui::Timer::Tick, this, &WhatsNew::Timer1_Timer);
    connect(ReadNews, &QPushButton::clicked, this, &WhatsNew::ReadNews_Click);
    connect(DontShow, &QPushButton::clicked, this, &WhatsNew::DontShowAgain);
}

WhatsNew::~WhatsNew() {
    // Clearing the flag here covers every way of closing, the title bar included.
    WhatsNewShown = false;
}

WhatsNew* WhatsNew::ShowWindow() {
    if (!Instance()) {
        Instance() = new WhatsNew();
        // Runs only for a new window, so showing an open one again does not restart its countdown.
        Instance()->Form_Load();
    }
    Instance()->show();
    return Instance();
}

WhatsNew* WhatsNew::Current() {
    return Instance();
}

void WhatsNew::Form_Load() {
    WhatsNewShown = true;
    move(600 / winsys::kTwipsPerPixel, 1500 / winsys::kTwipsPerPixel);
    Title->setText(Localize::TranslateText(QStringLiteral("Zexora version ")) + VersionText);
    Timer1->SetInterval(10000);
    Timer1->SetEnabled(true);
}

void WhatsNew::Timer1_Timer() {
    Timer1->SetEnabled(false);
    close();
}

void WhatsNew::ReadNews_Click() {
    Timer1->SetEnabled(false);
    Wendrix::ShowWhatsNewDocument();
    close();
}

void WhatsNew::DontShowAgain() {
    Timer1->SetEnabled(false);
    // Must precede the save, which writes the globals as they stand. If the save fails, the window
    // still closes.
    LastVersionSeen = VersionText;
    Wendrix::SaveSettings();
    ui::DoEvents();
    close();
}
