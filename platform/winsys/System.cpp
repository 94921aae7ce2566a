/*
 * Reports the primary screen's size in twips and the machine's memory in bytes, asking Qt and
 * /proc/meminfo afresh at each call. Helpers mark an unknown value with an invalid size or -1, and
 * the public functions turn that into 0.
 */
#include "platform/winsys/System.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace winsys {

namespace {

QSize ScreenSize() {
    // A screen can be asked for only under a QGuiApplication. The default QSize is -1 by -1, hence
    // the max(0, ...) in the callers.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

// A line of /proc/meminfo such as "MemAvailable:   123456 kB", in bytes; -1 when absent.
int64_t MemInfo(const QByteArray& name) {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = name + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        // "MemTotal:   2048 kB" leaves "2048 kB" after simplified(), and 2048 * 1024 gives 2097152
        // bytes.
        const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
        bool ok = false;
        const int64_t kib = parts.value(0).toLongLong(&ok);
        return ok ? kib * 1024 : -1;
    }
    return -1;
}

} // namespace

int32_t ScreenWidthTwips() {
    return std::max(0, ScreenSize().width()) * kTwipsPerPixel;
}

int32_t ScreenHeightTwips() {
    return std::max(0, ScreenSize().height()) * kTwipsPerPixel;
}

int64_t FreeMemoryBytes() {
    int64_t bytes = MemInfo("MemAvailable");
    // Older kernels have no MemAvailable line.
    if (bytes < 0)
        bytes = MemInfo("MemFree");
    return bytes < 0 ? 0 : bytes;
}

int64_t TotalMemoryBytes() {
    const int64_t bytes = MemInfo("MemTotal");
    return bytes < 0 ? 0 : bytes;
}

} // namespace winsys
