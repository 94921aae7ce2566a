/*
 * Builds and shows a small notice that places itself, starts its own timer and deletes itself on
 * closing, so nobody has to own it. Its text and height are settled once, in the constructor, from
 * DialogNumber2, which must therefore be set before Notify is called.
 */
#include "quotewin/environment/MessageForced.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/metrics/Twips.h"
#include "quotewin/Log.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The notice built last, or null. It is not an owner: the pointer is good only until that notice
// is destroyed.
MessageForced* shown = nullptr;

constexpr int WidthTwips = 6000;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

MessageForced::MessageForced(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MessageForced"));
    // Closing destroys the window, so a notice must be created with new, as Notify does, and not
    // on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(T("Remarque "));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    Label1 = new ui::Label(T("Prix forcés détectés dans les minutes !"), this);
    QFont bigBold = Label1->font();
    bigBold.setPointSizeF(9.75);
    bigBold.setBold(true);
    Label1->setFont(bigBold);
    Label3 = new ui::Label(T("Prix forcés détectés dans le bordereau. La compensation est désactivée !"), this);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label3->setWordWrap(true);
    Label2 = new ui::Label(T("Incohérence probable entre bordereau et environnement"), this);
    Label2->setAlignment(Qt::AlignCenter);
    const bool inBill = DialogNumber2 != 0;
    Label3->setVisible(inBill);
    Label1->setVisible(!inBill);
    // The bill's text wraps and gets 780 twips, down to 900, so the line below starts at 960; the
    // one-line text ends at 420 and the next starts at 480.
    const int heightTwips = inBill ? 1800 : 1335;
    Label1->setGeometry(ui::ToPixels(QRect(120, 120, WidthTwips - 240, 300)));
    Label3->setGeometry(ui::ToPixels(QRect(120, 120, WidthTwips - 240, 780)));
    Label2->setGeometry(ui::ToPixels(QRect(120, inBill ? 960 : 480, WidthTwips - 240, 300)));
    resize(ui::ToPixels(WidthTwips), ui::ToPixels(heightTwips));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Each edge is a quarter of the screen less the notice's own size, never below 0. At 15
        // twips a pixel, 1920 by 1080 gives left 7200 - 6000 = 1200 and top, for the lower notice,
        // 4050 - 1335 = 2715.
        const int top = int(ui::ToTwips(area.height()) / 4.0 + 0.5) - heightTwips;
        const int left = int(ui::ToTwips(area.width()) / 4.0 + 0.5) - WidthTwips;
        move(area.left() + ui::ToPixels(std::max(0, left)), area.top() + ui::ToPixels(std::max(0, top)));
    }
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 1500, true, this);
    connect(Timer1, &ui::Timer::Tick, this, [this] { close(); });
    shown = this;
}

MessageForced::~MessageForced() {
    // A newer notice may have taken the pointer while this one was still open; it must then stay.
    if (shown == this)
        shown = nullptr;
}

MessageForced* MessageForced::Shown() {
    return shown;
}

void MessageForced::Notify() {
    LogFailureOf("the forced-prices notice", [] {
        auto* notice = new MessageForced();
        notice->show();
        emit notice->Loaded();
    });
}
