#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace ui {

// Buttons (flags & 7).
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbAbortRetryIgnore = 2;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbRetryCancel = 5;
// Icons (flags & 0x70).
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
// Default button (flags & 0x300).
inline constexpr int vbDefaultButton1 = 0;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;
// Modality: every box is application-modal; the flag exists for callers that spell it out.
inline constexpr int vbApplicationModal = 0;
// Brings the box to the foreground.
inline constexpr int vbMsgBoxSetForeground = 65536;

// Return values: the button pressed.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbAbort = 3;
inline constexpr int vbRetry = 4;
inline constexpr int vbIgnore = 5;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

inline constexpr int MsgBoxButtonsMask = 7;
inline constexpr int MsgBoxIconMask = 0x70;
inline constexpr int MsgBoxDefaultMask = 0x300;

// Shows a message box and returns the button pressed (vbOK ... vbNo).
// - text is shown as built; CR LF, CR and LF each become a line break on screen only;
// - title: absent = the application's title, an explicit empty title stays empty;
// - Escape or the close box answer Cancel when the set has Cancel, OK for an OK-only box; Yes/No
//   and Abort/Retry/Ignore boxes cannot be closed without choosing;
// - the box is application-modal, owned by the active window, above the program's topmost
//   windows, and usable while the windows are locked for a long operation.
// In test mode (ui::TestScript) the box is recorded and answered from the script instead.
int MsgBox(const QString& text, int flags = 0, std::optional<QString> title = std::nullopt);

// The buttons of a set (flags & 7) as return values, in the order they read on the box; an
// unknown set counts as OK-only.
std::vector<int> MsgBoxButtons(int flags);
// The button that Escape and the close box answer, 0 when the box cannot be closed that way.
int MsgBoxEscapeAnswer(int flags);
// The button that has the focus when the box opens (the default button, the first one when the
// flags name a button beyond the set).
int MsgBoxDefaultAnswer(int flags);
// The French caption of a button ("OK", "Annuler", "Abandonner", "Réessayer", "Ignorer", "Oui",
// "Non").
QString MsgBoxCaption(int answer);

// The application's title, shown by message and input boxes given no title; the application
// name until the program sets it.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

} // namespace ui
