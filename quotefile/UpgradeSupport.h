#pragma once
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "quotefile/Log.h"

#include <QString>

// What the version check, the upgrade steps and the repair share: the status panel, the main
// window's timer while a file is worked on, and the tail of their error boxes.
namespace UpgradeSupport {

inline db::WorkspacePtr Workspace() {
    return TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
}

inline void SetStatus(const QString& text) {
    if (core::MainWindowLink* w = core::MainWindow())
        w->SetStatusText(1, text);
}
inline QString Status() {
    core::MainWindowLink* w = core::MainWindow();
    return w ? w->StatusText(1) : QString();
}
inline void SetTimer1(bool enabled) {
    if (core::MainWindowLink* w = core::MainWindow())
        w->SetTimer1Enabled(enabled);
}

inline QString SixDigits(int number) {
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}
// CR CR "Erreur N° : " number CR description.
inline QString ErrorLines(const basic::Error& e) {
    return QStringLiteral("\r\r") + Localize::TranslateText(QStringLiteral("Erreur N° : ")) +
           SixDigits(e.Number()) + QStringLiteral("\r") + e.Description();
}

// " du 14.12.26 à 10.30.05": the moment, on the program's clock, that dates the copies a
// conversion, a repair or a rescue keeps of a file.
inline QString DatedStamp() {
    const QDateTime now = basic::Clock::Current().Now();
    return Localize::TranslateText(QStringLiteral(" du ")) + now.toString(QStringLiteral("dd.MM.yy")) +
           Localize::TranslateText(QStringLiteral(" à ")) + now.toString(QStringLiteral("hh.mm.ss"));
}
// A scratch database of a conversion, deleted with its lock file; one still in use stays (logged).
inline void DeleteScratch(const QString& scratch) {
    try {
        if (fs::FileExists(scratch))
            db::DBEngine().DeleteDatabaseFile(scratch);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "conversion: the scratch copy" << scratch << "stays:" << e.what();
    }
}

// Case-insensitive comparison of Windows paths.
inline bool SamePath(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace UpgradeSupport
