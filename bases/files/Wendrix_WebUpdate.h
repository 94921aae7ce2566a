#pragma once
#include <QList>
#include <QPair>
#include <QString>

// The start of the outside updater of the downloaded bases, ZXWeb.exe, beside the running program:
// it finds the settings of the sites (DURUDI6.INI, saved just before, its passwords referred to in
// the user's own store) and the marker ZXCLNET.TMP in the temporary folder, both named in its
// environment (ZX6_SETTINGS_FILE, ZX6_TEMP_FOLDER). The program does not wait for it.
namespace Wendrix {

inline const QString kWebUpdaterName = QStringLiteral("ZXWeb.exe");
inline const QString kWebMarkerName = QStringLiteral("ZXCLNET.TMP");

// Refused without "RW" on the articles of the folder the update writes to (folder 9 for the public
// service, 10 for the company's site); the updater error box when it is missing or does not start.
void RunWebUpdate();

// The environment that tells the outside programs where this user's files are.
QList<QPair<QString, QString>> OutsideProgramEnvironment();

} // namespace Wendrix
