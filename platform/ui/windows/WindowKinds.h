#pragma once
#include <QRect>

class QWidget;

namespace ui {

// Border kinds of the forms.
enum class BorderStyle { None, FixedSingle, Sizable, FixedDialog, FixedToolWindow, SizableToolWindow };

// Window flags of a top-level form for its border kind and boxes, set before it is first shown.
// A form kept out of the task bar is a transient of its owner (the main window).
void ApplyBorderStyle(QWidget& form, BorderStyle style, bool minButton, bool maxButton, bool closeBox = true);

// Keeps a dialog or a splash window above the others (set before it shows). The main window
// instead is raised and activated, since changing its flags would re-create it and flicker.
void SetTopmost(QWidget& window, bool topmost);

// A modeless side window of an owner window: it floats above the owner's top-level window and
// closes when the owner closes (a close its query-unload refused does not count) or is destroyed.
void MakeSideWindow(QWidget& window, QWidget& owner);

// Places a window centred on the screen or over its owner, its frame included.
void CenterOnScreen(QWidget& window);
void CenterOnOwner(QWidget& window, const QWidget& owner);

} // namespace ui
