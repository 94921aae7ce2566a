/*
 * Translates Qt keys, modifiers, buttons and typed text into numeric codes, and some of them back,
 * and keeps an estimate of the keyboard's lock states. The translations use no state; the three
 * lock flags are shared by their getters, their setters and Observe. Once InstallObserver has run,
 * an application-wide event filter hands key presses to Observe before the receiving widget
 * handles them. Without it the flags change only through the setters or direct calls of Observe.
 */
#include "platform/ui/controls/KeyMap.h"

#include "platform/basic/Cp1252.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ui::KeyMap {
namespace {

// Assumed until a key press or a setter says otherwise.
bool numLock = true;
bool capsLock = false;
bool insertMode = true;

// The table of pairs is searched both ways. Where two Qt keys share a code, the first one listed
// wins on the way back: 13 gives Key_Return and 9 gives Key_Tab.
struct Pair {
    int qt;
    int vk;
};

// Keys whose code does not depend on the keypad.
constexpr Pair kFixed[] = {
    {Qt::Key_Backspace, 8},   {Qt::Key_Tab, 9},          {Qt::Key_Backtab, 9},   {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},      {Qt::Key_Shift, 16},       {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},      {Qt::Key_Pause, 19},       {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},      {Qt::Key_PageUp, 33},      {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36},       {Qt::Key_Left, 37},        {Qt::Key_Up, 38},       {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},       {Qt::Key_Print, 44},       {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},
    {Qt::Key_NumLock, 144},   {Qt::Key_ScrollLock, 145}, {Qt::Key_Comma, 188},   {Qt::Key_Period, 190},
    {Qt::Key_Semicolon, 188}, {Qt::Key_Colon, 191},      {Qt::Key_Menu, 93},     {Qt::Key_Clear, 12},
};

int FixedCode(int key) {
    for (const Pair& p : kFixed)
        if (p.qt == key)
            return p.vk;
    return 0;
}

// Evdev key codes of the top row "1" ... "0" (X11 adds 8): the digit keys of layouts that type
// other characters there without Shift.
int TopRowDigit(quint32 scanCode) {
    // Scan code 13 gives '1' + 3, the digit 4. The 0 key stands after the 9, so it cannot follow
    // this sum and has its own test.
    if (scanCode >= 10 && scanCode <= 18)
        return '1' + static_cast<int>(scanCode - 10);
    if (scanCode == 19)
        return '0';
    return 0;
}

// Only watches: the filter returns false on each path, so the event still reaches its receiver.
class Observer final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Widgets only: the window object that hands the event to its widgets would count it twice.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        // A key press that a widget ignores travels up to its parents and passes here once per
        // receiver: only its first passage counts.
        const bool propagated = event == last_ && receiver_ && IsAncestor(watched, receiver_);
        // Updated at each passage, counted or not, so that a press climbing several levels is
        // compared with the widget it visited last.
        last_ = event;
        receiver_ = watched;
        if (!propagated)
            Observe(*static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    static bool IsAncestor(const QObject* candidate, const QObject* of) {
        // The search starts at the parent, so a widget is not its own ancestor. A new press on the
        // same widget therefore counts even if its event lies at the address of the previous one.
        for (const QObject* o = of->parent(); o; o = o->parent())
            if (o == candidate)
                return true;
        return false;
    }

    // Compared by address only and not read through, since the event may be gone by then. The
    // receiver's QPointer turns null when the widget is destroyed.
    const QEvent* last_ = nullptr;
    QPointer<QObject> receiver_;
};

} // namespace

int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Comes first because Qt gives keypad digits the same key as the top row: Key_5 is 96 + 5 =
    // 101 with the keypad modifier and 53 without. Keypad keys not listed here, such as Enter,
    // fall through to the general rules.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 96 + (qtKey - Qt::Key_0);
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return 110;
        case Qt::Key_Slash:
            return 111;
        default:
            break;
        }
    }
    // Qt's letter and digit keys have the values of the ASCII characters, which are also the
    // virtual-key codes.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    if (const int code = FixedCode(qtKey))
        return code;
    // Must come before the punctuation below: where the sixth top-row key types a minus sign, scan
    // code 15 gives the digit 6 (54) instead of 189.
    if (const int digit = TopRowDigit(nativeScanCode))
        return digit;
    switch (qtKey) {
    case Qt::Key_Minus:
        return 189;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 187;
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Slash:
        return 191;
    default:
        return 0;
    }
}

int VirtualKey(const QKeyEvent& event) {
    return VirtualKey(event.key(), event.modifiers(), event.nativeScanCode());
}

// Not a full inverse: 101 comes back as plain Key_5 without the keypad modifier, and codes missing
// from the ranges and the table, such as 106 or 187, give Key_unknown.
int QtKeyOf(int virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    if (virtualKey >= 96 && virtualKey <= 105)
        return Qt::Key_0 + (virtualKey - 96);
    if (virtualKey >= 112 && virtualKey <= 135)
        return Qt::Key_F1 + (virtualKey - 112);
    for (const Pair& p : kFixed)
        if (p.vk == virtualKey)
            return p.qt;
    return Qt::Key_unknown;
}

// Masks add up, so Ctrl with Shift gives 3; other modifiers are dropped.
int ShiftMask(Qt::KeyboardModifiers modifiers) {
    int mask = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        mask |= vbShiftMask;
    if (modifiers.testFlag(Qt::ControlModifier))
        mask |= vbCtrlMask;
    if (modifiers.testFlag(Qt::AltModifier))
        mask |= vbAltMask;
    return mask;
}

int MouseButton(Qt::MouseButtons buttons) {
    int mask = 0;
    if (buttons.testFlag(Qt::LeftButton))
        mask |= vbLeftButton;
    if (buttons.testFlag(Qt::RightButton))
        mask |= vbRightButton;
    if (buttons.testFlag(Qt::MiddleButton))
        mask |= vbMiddleButton;
    return mask;
}

int KeyAscii(const QKeyEvent& event) {
    // These keys are answered from the key itself, whatever text the event carries.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() != 1)
        return 0;
    const QChar c = text.at(0);
    if (c.unicode() < 128)
        return c.unicode();
    const QByteArray bytes = basic::ToCp1252(text);
    // A '?' here marks a character the code page lacks, as a typed question mark has already
    // returned above. The unsigned cast keeps codes above 127 positive: é gives 233, not -23.
    return bytes.size() == 1 && bytes.at(0) != '?' ? static_cast<unsigned char>(bytes.at(0)) : 0;
}

QString TextOfKeyAscii(int keyAscii) {
    if (keyAscii <= 0 || keyAscii > 255)
        return {};
    // Below 128 the code is the Unicode value; above, it needs the code page, where 128 is the
    // euro sign.
    if (keyAscii < 128)
        return QString(QChar(keyAscii));
    return basic::FromCp1252(QByteArray(1, static_cast<char>(keyAscii)));
}

bool NumLock() {
    return numLock;
}
void SetNumLock(bool on) {
    numLock = on;
}
bool CapsLock() {
    return capsLock;
}
void SetCapsLock(bool on) {
    capsLock = on;
}
bool InsertMode() {
    return insertMode;
}
void SetInsertMode(bool on) {
    insertMode = on;
}

void Observe(const QKeyEvent& event) {
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Digits show that NumLock is on and navigation keys that it is off. Enter and the operators
    // tell nothing, so they leave the flag alone.
    if (mods.testFlag(Qt::KeypadModifier)) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            numLock = true;
        else if (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp ||
                 key == Qt::Key_PageDown || key == Qt::Key_Left || key == Qt::Key_Right ||
                 key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Insert || key == Qt::Key_Clear)
            numLock = false;
    }
    // Auto-repeat is left out, so holding the key down toggles once.
    if (key == Qt::Key_Insert && !mods.testFlag(Qt::KeypadModifier) && event.type() == QEvent::KeyPress &&
        !event.isAutoRepeat())
        insertMode = !insertMode;
    if (key == Qt::Key_CapsLock && event.type() == QEvent::KeyPress)
        capsLock = !capsLock;
    const QString text = event.text();
    // A letter corrects a wrong CapsLock guess: "A" without Shift or "a" with Shift means on, "A"
    // with Shift means off. With Ctrl the text does not show the case.
    if (key >= Qt::Key_A && key <= Qt::Key_Z && text.size() == 1 && text.at(0).isLetter() &&
        !mods.testFlag(Qt::ControlModifier)) {
        const bool upper = text.at(0).isUpper();
        const bool shift = mods.testFlag(Qt::ShiftModifier);
        capsLock = upper != shift;
    }
}

void InstallObserver() {
    static Observer* observer = nullptr;
    // A call made before the application object exists does nothing, and a later one can still
    // install the filter.
    if (observer || !QCoreApplication::instance())
        return;
    observer = new Observer(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(observer);
}

} // namespace ui::KeyMap
