/*
 * Builds the small frameless window that names the task being read, and keeps a file-wide pointer
 * to the one built last. The constructor lays out the controls in twips, places the window and
 * publishes it; the destructor withdraws it. ShowTask shortens a path once and gives the same text
 * to the label and to the notices.
 */
#include "quotewin/environment/RefreshEnv.h"

#include "core/Localize.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/metrics/Twips.h"
#include "printing/Recalcul.h"

#include <QGuiApplication>

namespace {

RefreshEnv* shown = nullptr;

constexpr int WidthTwips = 6495;
constexpr int HeightTwips = 975;

} // namespace

RefreshEnv::RefreshEnv(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RefreshEnv"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Rafraichissement")));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(ui::ToPixels(WidthTwips), ui::ToPixels(HeightTwips));
    RecalculPanel = new ui::Panel3D(QString(), this);
    RecalculPanel->setObjectName(QStringLiteral("RecalculPanel"));
    RecalculPanel->setGeometry(0, 0, width(), height());
    Label1 = new ui::Label(Localize::TranslateText(QStringLiteral("Mise à jour de l'environnement sur poste :")),
                           RecalculPanel);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(ui::ToPixels(QRect(0, 360, 3135, 255)));
    Label2 = new ui::Label(QString(), RecalculPanel);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->SetForeColor(QGuiApplication::palette().color(QPalette::Highlight));
    Label2->setGeometry(ui::ToPixels(QRect(3240, 360, 3135, 195)));
    Recalcul::PlaceOnScreen(*this, WidthTwips, HeightTwips);
    // Published last, so that whoever gets the window from Shown() finds Label2 already made.
    shown = this;
}

RefreshEnv::~RefreshEnv() {
    // A window destroyed after a newer one was built leaves the newer one's pointer alone.
    if (shown == this)
        shown = nullptr;
}

RefreshEnv* RefreshEnv::Shown() {
    return shown;
}

RefreshEnvNotices& RefreshEnv::Notices() {
    // One object made at the first call, so a follower can connect before a window exists and
    // stays connected from one window to the next.
    static RefreshEnvNotices notices;
    return notices;
}

void RefreshEnv::ShowTask(const QString& path) {
    const QString text = path.trimmed();
    // 5 + 3 + 72 makes 80: a path of 81 characters loses 4 from its middle.
    const QString shownText = text.size() > 80 ? text.left(5) + QStringLiteral("...") + text.right(72) : text;
    Label2->SetCaption(shownText);
    emit Notices().TaskShown(shownText);
}
