/*
 * Runs the start-up sequence and keeps the state it leaves for the rest of the program.
 * PrepareApplication sets up the locale, the texts and the error recovery; Main then shows the
 * main window, settles the two update policies, may show the splash and brings the settings file
 * up to the running version. The window and the column names are reached through hooks that other
 * code fills in.
 */
#include "core/DECLARES.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "core/Presentation.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Regional.h"
#include "platform/basic/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Translations.h"
#include "platform/winsys/Registry.h"

namespace DECLARES {

namespace {

const QString PolicyKey = QStringLiteral("adminzx\\locking");
// Stands for a missing or unreadable value; as it is neither 1 nor 2, both mapping functions turn
// it into 0.
constexpr int32_t Absent = -888;

} // namespace

int32_t DisplayPolicyOf(int32_t storedDisplay) {
    return storedDisplay == 1 || storedDisplay == 2 ? storedDisplay : 0;
}

int32_t AllowPolicyOf(int32_t storedAllow) {
    return storedAllow == 1 ? 1 : 0;
}

// Each value has its own try block, so a failed read of one leaves the other intact: DISPLAY 2
// with an unreadable ALLOW gives the policies 2 and 0.
void ReadUpdatePolicy() {
    int32_t display = Absent;
    int32_t allow = Absent;
    try {
        display =
            winsys::ReadRegistryLong(winsys::HKEY_CLASSES_ROOT, PolicyKey, QStringLiteral("DISPLAY"), Absent);
    } catch (const std::exception&) {
    }
    try {
        allow =
            winsys::ReadRegistryLong(winsys::HKEY_CLASSES_ROOT, PolicyKey, QStringLiteral("ALLOW"), Absent);
    } catch (const std::exception&) {
    }
    UpdateDisplayPolicy = DisplayPolicyOf(display);
    UpdateAllowPolicy = AllowPolicyOf(allow);
}

void InstallLastGuardRecovery() {
    ui::Application::SetRecovery([] {
        LongOperationRunning = false;
        ClosingQuotationWindow = false;
        OpeningQuotation = false;
        ui::SetBusyCursor(false);
        if (!OutsideProgramRunning)
            ForMainOnly::EnableAllWindows(true);
    });
}

void PrepareApplication(QCoreApplication& app) {
    InstallLastGuardRecovery();
    // Qt's dialogs and every QLocale the program makes speak the user's locale, France's when the
    // user chose none: a bare C locale would show "Dec" and 1,760.00 beside the program's French.
    QLocale::setDefault(basic::UserLocale());
    ui::LoadQtTranslations(app);
    ui::SetApplicationTitle(AppTitle);
}

void Main() {
    Wendrix::InitApplication();
    // Calling an empty std::function throws, hence the test before each hook.
    if (InitMinuteColumnNames)
        InitMinuteColumnNames();
    ui::DoEvents();
    ui::SetBusyCursor(true);
    // The window loads before the policies are settled below, so its load cannot count on them.
    if (ShowMainWindow)
        ShowMainWindow();

    // The older systems had no policy to read and no splash.
    if (Wendrix::GetWindowsFamily() != QLatin1String("NT") && WindowsIs3Or4) {
        UpdateDisplayPolicy = 0;
        UpdateAllowPolicy = 0;
    } else {
        ReadUpdatePolicy();
        if (basic::Trim(CommandLine).isEmpty()) {
            try {
                Presentation::ShowSplash();
            } catch (const std::exception& e) {
                // A splash that fails is logged and the start-up goes on.
                qCWarning(lcCore) << "start-up: the splash window cannot be shown:" << e.what();
            }
        }
    }
    ui::SetBusyCursor(false);

    // Blanks and case are ignored in the stored version only: "6.0 b" is compared as "6.0B".
    // VersionText itself must have no blanks or small letters, or the settings would be saved at
    // every start.
    if (basic::UCase(basic::Replace(SettingsVersion, QStringLiteral(" "), QString())) != VersionText)
        Wendrix::SaveSettings();
}

} // namespace DECLARES
