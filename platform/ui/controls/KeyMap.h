#pragma once
#include <QString>
#include <Qt>

class QKeyEvent;

namespace ui {

// Shift mask of the key and mouse handlers.
inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;

// Mouse buttons of the MouseDown/MouseMove/MouseUp handlers.
inline constexpr int vbLeftButton = 1;
inline constexpr int vbRightButton = 2;
inline constexpr int vbMiddleButton = 4;

// The one place where Qt key events become the key codes the form handlers expect: Windows
// virtual-key codes with a shift mask for KeyDown/KeyUp, a character code (Windows-1252) for
// KeyPress. The keyboard's lock states live here too, because neither Qt nor every display
// server tells them: NumLock is inferred from keypad events (a keypad digit carries the keypad
// modifier only while NumLock is on), CapsLock from the case of typed letters, the insert mode
// is toggled by the Insert key; tests set them directly.
namespace KeyMap {

// Virtual-key code of a key event (0 when the key has none): Page Up 33 ... Down 40, Insert 45,
// Delete 46, digits 48-57, letters 65-90, keypad digits 96-105 (NumLock on), 106 *, 107 +,
// 109 -, 110 decimal, 111 /, F1-F12 112-123, Enter 13, Escape 27, Tab 9, Backspace 8, Shift 16,
// Ctrl 17, Alt 18, comma 188, full stop 190. Keys of the top row of a French keyboard give the
// digit of their place, as on the original.
int VirtualKey(const QKeyEvent& event);
int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0);
// The Qt key of a virtual-key code (for handlers that send themselves a key), Qt::Key_unknown
// when none.
int QtKeyOf(int virtualKey);

int ShiftMask(Qt::KeyboardModifiers modifiers);
int MouseButton(Qt::MouseButtons buttons);

// Character code of a key press for KeyPress handlers (Enter 13, Backspace 8, Tab 9, Escape 27,
// accented letters in Windows-1252), 0 when the key types nothing.
int KeyAscii(const QKeyEvent& event);
// The text a character code types.
QString TextOfKeyAscii(int keyAscii);

bool NumLock();
void SetNumLock(bool on);
bool CapsLock();
void SetCapsLock(bool on);
// True when typing inserts, false in overwrite mode.
bool InsertMode();
void SetInsertMode(bool on);

// Updates the lock states from a key press seen anywhere in the program.
void Observe(const QKeyEvent& event);
// Makes every key press of the application pass through Observe (installed once; the status
// bar's key panels rely on it).
void InstallObserver();

} // namespace KeyMap
} // namespace ui
