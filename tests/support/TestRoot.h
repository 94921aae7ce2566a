#pragma once
// Every test process works on a fresh installation root of its own, never the user's, and so do
// the programs it starts; their desktop files go into that root too, never into the user's.
#include <QDir>
#include <QTemporaryDir>

namespace testsupport {

inline bool UseFreshRoot(QTemporaryDir& root) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!root.isValid())
        return false;
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/xdg-data")).toLocal8Bit());
    return true;
}

} // namespace testsupport
