#pragma once
// How every control of this folder hands its key presses to the form's handlers: KeyDown with the
// virtual-key code, then KeyPress with the character, each by reference so that a handler can
// swallow the key (0) or, for KeyPress, type another character instead.
#include "platform/ui/controls/KeyMap.h"

#include <QKeyEvent>

namespace ui::detail {

template <class Control, class Forward>
void DispatchKeyPress(Control& control, QKeyEvent* event, Forward&& forward) {
    int code = KeyMap::VirtualKey(*event);
    if (code != 0) {
        emit control.KeyDown(code, KeyMap::ShiftMask(event->modifiers()));
        if (code == 0) {
            event->accept();
            return;
        }
    }
    const int ascii = KeyMap::KeyAscii(*event);
    if (ascii != 0) {
        int typed = ascii;
        emit control.KeyPress(typed);
        if (typed == 0) {
            event->accept();
            return;
        }
        if (typed != ascii) {
            QKeyEvent replaced(event->type(), event->key(), event->modifiers(), KeyMap::TextOfKeyAscii(typed),
                               event->isAutoRepeat(), static_cast<ushort>(event->count()));
            forward(&replaced);
            event->setAccepted(replaced.isAccepted());
            return;
        }
    }
    forward(event);
}

template <class Control> void DispatchKeyRelease(Control& control, QKeyEvent* event) {
    int code = KeyMap::VirtualKey(*event);
    if (code != 0)
        emit control.KeyUp(code, KeyMap::ShiftMask(event->modifiers()));
}

} // namespace ui::detail
