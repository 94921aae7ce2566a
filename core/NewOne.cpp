/*
 * Shows a small notice that a newer revision exists and carries a click on it through to a web
 * page. ShowNotice creates the widget, lets Form_Load place and fill it, then shows it; after that
 * the timers and the clicks drive it. A click, or Timer2 on a retry, enters OpenUpdatePage, which
 * goes through the host to quit the browser, close the quotations and open the page. A close by
 * timer, cross or answer passes closeEvent, which also stops the host's update timers.
 */
#include "core/NewOne.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Log.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/System.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// QPointer turns null by itself once the widget is destroyed, so the next ShowNotice sees that and
// builds a new notice instead of using a dead pointer.
QPointer<NewOne>& Instance() {
    static QPointer<NewOne> instance;
    return instance;
}

constexpr int WidthTwips = 3555;
constexpr int HeightTwips = 1065;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

bool NoQuotationOpen() {
    return ForMainOnly::GetWhereAmI() == Localize::KeepLiteral(QStringLiteral("X"));
}

} // namespace

// The base class takes its owner from the parameter, because host_ is set only after the base and
// the other members.
NewOne::NewOne(core::UpdateNoticeHost& host)
    : QWidget(host.NoticeOwner(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 8000, true, this)),
      Timer2(new ui::Timer(QStringLiteral("Timer2"), 3000, false, this)), Label1(new QLabel(this)),
      Link(new QPushButton(this)), CloseCross(new QPushButton(QStringLiteral("×"), this)), host_(host) {
    setObjectName(QStringLiteral("NewOne"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the keyboard focus where the user is typing when the notice appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Sizes are held in twips; at 15 twips to a pixel, 3555 by 1065 gives 237 by 71 pixels.
    setFixedSize(WidthTwips / winsys::kTwipsPerPixel, HeightTwips / winsys::kTwipsPerPixel);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    setStyleSheet(QStringLiteral("NewOne { border: 1px solid palette(window-text); }"));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Link->setObjectName(QStringLiteral("Link"));
    Link->setFlat(true);
    Link->setCursor(Qt::PointingHandCursor);
    Link->setStyleSheet(QStringLiteral("text-align: left; color: blue; text-decoration: underline;"));
    CloseCross->setObjectName(QStringLiteral("CloseCross"));
    CloseCross->setFlat(true);
    CloseCross->setFixedSize(16, 16);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Link);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 2, 4);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    layout->addWidget(CloseCross, 0, Qt::AlignTop);

    connect(Timer1, &ui::Timer::Tick, this, &NewOne::Timer1_Timer);
    connect(Timer2, &ui::Timer::Tick, this, &NewOne::Timer2_Timer);
    connect(CloseCross, &QPushButton::clicked, this, &NewOne::Close_Click);
    connect(Link, &QPushButton::clicked, this, &NewOne::OpenUpdatePage);
}

NewOne::~NewOne() = default;

NewOne* NewOne::ShowNotice(core::UpdateNoticeHost& host) {
    if (WindowsLocked)
        return nullptr;
    if (!Instance()) {
        Instance() = new NewOne(host);
        Instance()->Form_Load();
    }
    // For a notice that already exists this is the only step: its texts, place and running timers
    // are left alone.
    Instance()->show();
    return Instance();
}

NewOne* NewOne::Current() {
    return Instance();
}

void NewOne::Form_Load() {
    if (QWidget* owner = host_.NoticeOwner()) {
        const QRect frame = owner->frameGeometry();
        // Both sums are done in twips and turned into pixels only for move. At 15 twips to a
        // pixel, an owner whose bottom edge is at 900 pixels gives 13500 - 1065 - 400 = 12035
        // twips, so a top of 802 pixels. Without an owner the notice keeps its default place.
        const int top = frame.top() * winsys::kTwipsPerPixel + frame.height() * winsys::kTwipsPerPixel -
                        HeightTwips - 400;
        const int left =
            frame.left() * winsys::kTwipsPerPixel + frame.width() * winsys::kTwipsPerPixel - WidthTwips - 150;
        move(left / winsys::kTwipsPerPixel, top / winsys::kTwipsPerPixel);
    }
    Label1->setText(T(QStringLiteral("Une mise à jour ")) + host_.NoticeRevision() +
                    T(QStringLiteral(" de Zexora est disponible en ligne.")));
    Link->setText(UpdateAllowPolicy != 0 ? T(QStringLiteral("Cliquez ici pour plus d'information."))
                                         : T(QStringLiteral("Cliquez ici pour l'installer.")));
}

void NewOne::Timer1_Timer() {
    close();
}

void NewOne::Timer2_Timer() {
    OpenUpdatePage();
}

void NewOne::Close_Click() {
    close();
}

// The labels ignore mouse presses, so a click on them arrives here; the two buttons take their
// own, which keeps the cross from opening the page.
void NewOne::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        OpenUpdatePage();
        return;
    }
    QWidget::mousePressEvent(event);
}

void NewOne::closeEvent(QCloseEvent* event) {
    host_.StopUpdateTimers();
    QWidget::closeEvent(event);
}

void NewOne::OpenUpdatePage() {
    // Nothing here may stop the program: a failure only leaves the notice as it is.
    try {
        // Both timers stop first, so that the notice neither closes nor retries by itself while
        // the question further down waits for an answer.
        Timer1->SetEnabled(false);
        Timer2->SetEnabled(false);
        if (WindowsLocked) {
            int16_t& tries = host_.NoticeRetryCount();
            // The count lives in the host and outlasts this notice. Starting from 0, ten locked
            // attempts restart the timers and leave it at 10; the eleventh quits the browser and
            // closes the notice.
            if (tries > 9) {
                host_.QuitBrowser();
                close();
                return;
            }
            // Tried again by Timer2 once the long operation may have ended.
            Timer1->SetEnabled(true);
            Timer2->SetEnabled(true);
            ++tries;
            return;
        }
        host_.QuitBrowser();
        const bool beta = Label1->text().contains(QStringLiteral("bêta"), Qt::CaseInsensitive);
        // A positive policy leads to the information page, and this path asks for no quotation to
        // be closed first.
        if (UpdateAllowPolicy > 0) {
            if (beta)
                host_.CallTheInfoBetaWebPage();
            else
                host_.CallTheInfoWebPage();
            return;
        }
        const auto closeQuotationsThenOpen = [&] {
            ClosingForUpdate = true;
            host_.QuitAnyway();
            ClosingForUpdate = false;
            // A quotation kept open by its save prompt keeps the program, and the notice, as they are.
            if (!NoQuotationOpen())
                return;
            ui::DoEvents();
            if (beta)
                host_.CallTheUpdateBetaWebPage();
            else
                host_.CallTheUpdateWebPage();
        };
        if (NoQuotationOpen()) {
            closeQuotationsThenOpen();
            return;
        }
        const int answer =
            ui::MsgBox(T(QStringLiteral("La mise à jour nécessite de fermer Zexora au préalable.")) +
                           QLatin1Char('\r') + T(QStringLiteral("Désirez vous fermer Zexora maintenant ?")),
                       ui::vbQuestion | ui::vbYesNo, T(QStringLiteral("Fermer Zexora ?")));
        if (answer == ui::vbYes)
            closeQuotationsThenOpen();
        else
            close();
    } catch (const std::exception& e) {
        // An exception out of QuitAnyway skips the reset that follows it, so the flag is lowered
        // here as well.
        ClosingForUpdate = false;
        qCWarning(lcCore) << "update notice:" << e.what();
    }
}
