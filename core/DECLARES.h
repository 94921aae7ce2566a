#pragma once
#include <QString>
#include <cstdint>
#include <functional>

class QCoreApplication;

// The start-up routine of the program. Every stop of the start-up ends the program through
// Wendrix::EndProgramAtOnce (tests replace that ending).
namespace DECLARES {

// What both programs do with their application object before any window: the user's locale as
// Qt's default (France's when the user chose none), Qt's own texts in French and the program's
// title (AppTitle) for the message and input boxes given none.
void PrepareApplication(QCoreApplication& app);
// What the last guard of the event loop (ui::Application) does after an unexpected error: the
// long operation it stopped is over, so its flags go and the windows are unlocked, unless an
// outside program that the windows wait for still runs. PrepareApplication installs it.
void InstallLastGuardRecovery();

// Runs once before any event is handled: prepares the process-wide state, shows the main window,
// reads the update policy, shows the splash window and rewrites a settings file of another
// version. Returns with the program driven by events.
void Main();

// Shows the main window, modeless; its load runs inside. Set by the program's entry point, as the
// main window lives in a library above this one.
inline std::function<void()> ShowMainWindow;
// Fills the 96 build-up column definitions; set by the quotation-file library when it is linked.
inline std::function<void()> InitMinuteColumnNames;

// The update policy from the registry key adminzx\locking of HKEY_CLASSES_ROOT, as read values
// (-888 when absent) mapped to the two policies.
int32_t DisplayPolicyOf(int32_t storedDisplay);
int32_t AllowPolicyOf(int32_t storedAllow);
// Reads both values and sets UpdateDisplayPolicy and UpdateAllowPolicy.
void ReadUpdatePolicy();

} // namespace DECLARES
