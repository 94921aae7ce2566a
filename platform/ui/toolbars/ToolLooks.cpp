#include "platform/ui/toolbars/ToolLooks.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QtDebug>

namespace ui {

namespace {

// The theme the installation brings (scripts/install-deps.sh): its icons of fixed sizes load
// without any image plugin beyond Qt's own.
const QString kInstalledTheme = QStringLiteral("Adwaita");

QHash<QString, ToolLook>& Looks() {
    static QHash<QString, ToolLook> looks;
    return looks;
}

QString Key(const QString& id) {
    return id.toCaseFolded();
}

// A desktop that names no theme leaves Qt on the bare "hicolor", which holds no command icons; the
// desktop's own theme, when there is one, still comes first and ours fills its gaps. A platform
// without a desktop (offscreen) does not even look in the system's folders of themes.
void EnsureTheme() {
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            if (const QString folder = data + QStringLiteral("/icons"); !paths.contains(folder) && QDir(folder).exists())
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(kInstalledTheme);
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(kInstalledTheme);
        if (!QIcon::hasThemeIcon(QStringLiteral("document-save")))
            qWarning("ui: the icon theme %s has no command icons in %s; the tools show drawn labels",
                     qUtf8Printable(QIcon::themeName()), qUtf8Printable(QIcon::themeSearchPaths().join(u':')));
        return true;
    }();
    (void)done;
}

QIcon Drawn(const QColor& fill, const QString& text) {
    QIcon icon;
    for (const int size : {16, 22, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
        if (!text.isEmpty()) {
            QFont font = p.font();
            font.setBold(true);
            // Longer labels in smaller letters, so that they keep inside the square.
            font.setPixelSize(std::max(6, int(size * (text.size() <= 1 ? 0.7 : text.size() == 2 ? 0.5 : 0.38))));
            p.setFont(font);
            p.setPen(QColor(30, 30, 30));
            p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ImageOf(const QString& image) {
    if (image.startsWith(QLatin1Char('#'))) {
        const QColor colour = QColor::fromString(image);
        return colour.isValid() ? Drawn(colour, QString()) : QIcon();
    }
    if (image.startsWith(QLatin1String("text:")))
        return Drawn(QColor(235, 235, 235), image.mid(5));
    return QIcon::hasThemeIcon(image) ? QIcon::fromTheme(image) : QIcon();
}

} // namespace

void SetToolLooks(const QHash<QString, ToolLook>& looks) {
    QHash<QString, ToolLook>& all = Looks();
    all.clear();
    for (auto it = looks.cbegin(); it != looks.cend(); ++it)
        all.insert(Key(it.key()), it.value());
}

const ToolLook* FindToolLook(const QString& id) {
    const auto& looks = Looks();
    const auto found = looks.constFind(Key(id));
    return found == looks.cend() ? nullptr : &found.value();
}

QIcon ToolImage(const QStringList& images, const QString& caption) {
    EnsureTheme();
    for (const QString& image : images)
        if (QIcon icon = ImageOf(image); !icon.isNull())
            return icon;
    const QString letters = QString(caption).remove(QLatin1Char('&')).trimmed().left(1).toUpper();
    return Drawn(QColor(235, 235, 235), letters.isEmpty() ? QStringLiteral("?") : letters);
}

} // namespace ui
