/*
 * Starts the separate web update program for the article bases, after checking that it can do its
 * work. The order matters: write rights on the target folder, presence of the program, saved
 * settings, then the marker file, and only then the launch. Any failure shows a box and ends the
 * attempt. The started program learns the temporary folder and the settings file through
 * environment variables.
 */
#include "bases/files/Wendrix_WebUpdate.h"

#include "bases/Log.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/GetInternetAddress.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/Shell.h"

#include <array>

namespace Wendrix {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kCr = QStringLiteral("\r");

// The Windows form of the folder the updater was looked for in, ending with "\".
QString ShownFolder(const QString& nativeFolder) {
    try {
        QString folder = fs::ToWindows(nativeFolder, true);
        if (!folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('\\');
        // The result always ends with a backslash, except when the conversion fails and the native
        // path is shown unchanged.
        return folder;
    } catch (const basic::Error&) {
        return nativeFolder;
    }
}

// The number is padded to six digits, so 53 reads "000053". A program that was not found is
// reported with 0 and no text.
void UpdaterErrorBox(const QString& folder, int32_t number, const QString& text) {
    ui::MsgBox(T("Le fichier ZXWeb.EXE ne peut") + kCr + T("être trouvé dans ") + folder + T(" !") + kCr +
                   kCr + T("Erreur N°") + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + kCr +
                   text,
               ui::vbCritical);
}

} // namespace

QList<QPair<QString, QString>> OutsideProgramEnvironment() {
    QList<QPair<QString, QString>> env;
    // Built at each call, so the values are those in force at launch.
    const std::array<std::pair<QString, QString>, 2> files = {
        {{QStringLiteral("ZX6_TEMP_FOLDER"), TempFolder},
         {QStringLiteral("ZX6_SETTINGS_FILE"), SettingsFilePath()}}};
    for (const auto& [name, path] : files) {
        try {
            // A path that cannot be converted is logged and left out, and the other variable is
            // still passed.
            env.append(qMakePair(name, fs::ToNative(path)));
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "outside program: no native path for" << path << e.what();
        }
    }
    return env;
}

void RunWebUpdate() {
    const bool company = GetInternetAddressRules::IsCompanySite(FirstSiteAddress);
    const QString folder = DataPaths[company ? 10 : 9];
    // Anything but exactly "RW" refuses the update, before anything is saved or written.
    if (ForMainOnly::GetDatabaseRights(folder, QStringLiteral("ARTICLES")) != QLatin1String("RW")) {
        ui::MsgBox(
            T("Vous n'avez pas l'autorisation nécessaire pour mettre à jour des bases d'articles dans le "
              "répertoire : ") +
                folder.toUpper() + QStringLiteral("\r\n\r\n") +
                T("Il est nécessaire d'avoir des droits d'écriture complets 'RW' sur les bases d'articles."),
            ui::vbExclamation);
        return;
    }
    // Filled by the search with the folder it looked in, which the error boxes below display.
    QString searched;
    const QString updater = winsys::SiblingProgram(kWebUpdaterName, &searched);
    if (updater.isEmpty()) {
        UpdaterErrorBox(ShownFolder(searched), 0, QString());
        return;
    }
    // Saved before the launch because the other program is given the path of this settings file
    // and would otherwise read outdated values.
    SaveSettings();
    ui::DoEvents();
    try {
        // Must succeed before the launch: without the marker the updater is not started.
        fs::WriteTextLines(TempFolder + kWebMarkerName,
                           {QStringLiteral("Lock Internet external for Zexora")});
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "web update: the marker was not written:" << e.what();
        UpdaterErrorBox(ShownFolder(searched), e.Number(), e.Description());
        return;
    }
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows);
    try {
        // The returned identifier is what `AppActivate` needs to bring the new program to the
        // front.
        const int64_t started = winsys::StartDetached(updater, {}, OutsideProgramEnvironment());
        ui::DoEvents();
        winsys::AppActivate(started);
        // Leaves the new program a second to appear while the windows here are still locked.
        WaitSeconds(1);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "web update: the updater did not start:" << updater << e.what();
        // Released early so that the windows are usable again before the error box opens, instead
        // of when the guard leaves its scope.
        lock.Release();
        UpdaterErrorBox(ShownFolder(searched), e.Number(), e.Description());
    }
}

} // namespace Wendrix
