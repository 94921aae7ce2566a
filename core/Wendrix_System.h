#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// Process-wide values that the system-information routines of Wendrix keep up to date.

// The Windows temporary folder as the system gives it (ending with "\"); refreshed by every call
// of Wendrix::GetSystemDirectory.
inline QString TempFolder;
// True when the Windows major version is 3 or 4; set by every call of Wendrix::GetWindowsFamily.
inline bool WindowsIs3Or4 = false;
// Twips, set by Wendrix::MeasureCaptionAndToolbars.
inline int32_t CaptionHeight = 0;
inline int32_t ToolbarHeight = 0;
inline int32_t ToolbarWidth = 0;

// What the program asks of the system: its folders, its family, the sizes of the window frame,
// the keyboard's numeric lock, and the ending of the program.
namespace Wendrix {

// The system folder with a final "\"; refreshes TempFolder and ends the program at once, after
// its message, when the temporary folder is unusable.
QString GetSystemDirectory();
// "NT" on this platform (the NT family); sets WindowsIs3Or4.
QString GetWindowsFamily();
// Sets CaptionHeight, ToolbarHeight and ToolbarWidth in twips for the given form.
void MeasureCaptionAndToolbars(QWidget* form);

// Ends the program at once: no window closes and nothing is saved. The ending can be replaced
// (tests make it throw, so that the test goes on); an empty handler restores the real ending.
[[noreturn]] void EndProgramAtOnce(int exitCode = 1);
void SetEndProgramHandler(std::function<void(int exitCode)> handler);

// The keyboard's numeric lock where the platform tells it (X11), else on.
bool NumLockIsOn();
// Forces the state that NumLockIsOn answers (tests, kiosks without a readable keyboard);
// std::nullopt reads the keyboard again.
void SetNumLockOverride(std::optional<bool> state);

} // namespace Wendrix
