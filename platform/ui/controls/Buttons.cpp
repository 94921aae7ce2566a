/*
 * Adapts Qt's push button, check box, radio button and label to the Click-style signals of the
 * forms, and builds rows of command buttons. The check box and option button raise Click from
 * their change of state, so code triggers it as the user does. OptionGroup keeps its buttons
 * exclusive by listening to their Click, clearing the others and then passing the index on.
 */
#include "platform/ui/controls/Buttons.h"

#include "platform/basic/Error.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/metrics/Twips.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QShortcut>

namespace ui {

// Stops at the shorter of the two spans and writes the new buttons into the caller's. The buttons
// belong to `owner`, but the row has no parent yet: the caller must add it to a layout.
QHBoxLayout* AddCommandButtons(QWidget& owner, const QString& name, std::span<CommandButton*> buttons,
                               std::span<const QString> captions, const std::function<void(int)>& click) {
    auto* row = new QHBoxLayout;
    for (size_t i = 0; i < buttons.size() && i < captions.size(); ++i) {
        buttons[i] = new CommandButton(captions[i], &owner);
        buttons[i]->setObjectName(name + QStringLiteral("_%1").arg(i));
        row->addWidget(buttons[i]);
        // The function and the index are captured by value because the connection outlives this
        // call; with `owner` as context it ends when the owner is destroyed.
        QObject::connect(buttons[i], &CommandButton::Click, &owner, [click, i] { click(int(i)); });
    }
    return row;
}

QHBoxLayout* AddDialogButtons(QWidget& owner, CommandButton*& ok, const QString& okCaption,
                              CommandButton*& cancel, const QString& cancelCaption) {
    ok = new CommandButton(okCaption, &owner);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->SetDefault(true);
    cancel = new CommandButton(cancelCaption, &owner);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->SetCancel(true);
    auto* row = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes both buttons to the right.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // In a dialog Qt makes push buttons auto-default, so the focused one would take over Enter.
    // Turned off here, the role comes from SetDefault.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { emit Click(); });
}

void CommandButton::SetDefault(bool isDefaultButton) {
    setAutoDefault(isDefaultButton);
    setDefault(isDefaultButton);
}

void CommandButton::SetCancel(bool isCancelButton) {
    // The shortcut's existence is the cancel flag. Creating a second one for the same key would
    // make Escape ambiguous, and activated would not be emitted.
    if (isCancelButton == Cancel())
        return;
    if (!isCancelButton) {
        delete cancel_;
        cancel_ = nullptr;
        return;
    }
    // Escape anywhere in the button's window presses it; a dialog's own Escape (reject) is
    // overridden because the shortcut sees the key first.
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel_->setContext(Qt::WindowShortcut);
    connect(cancel_, &QShortcut::activated, this, [this] {
        // click() ignores a disabled button but would still press a hidden one, hence the
        // visibility test.
        if (isEnabled() && isVisible())
            Press();
    });
}

void CommandButton::Press() {
    click();
}

void CommandButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    emit GotFocus();
}

void CommandButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    emit LostFocus();
}

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // stateChanged comes with a real change, so setting the value already shown raises no Click.
    connect(this, &QCheckBox::stateChanged, this, [this] { emit Click(); });
}

int CheckBox::Value() const {
    switch (checkState()) {
    case Qt::Checked:
        return vbChecked;
    case Qt::PartiallyChecked:
        return vbGrayed;
    default:
        return vbUnchecked;
    }
}

void CheckBox::SetValue(int value) {
    switch (value) {
    case vbUnchecked:
        setCheckState(Qt::Unchecked);
        break;
    case vbChecked:
        setCheckState(Qt::Checked);
        break;
    case vbGrayed:
        setCheckState(Qt::PartiallyChecked);
        break;
    default:
        basic::Raise(basic::err::InvalidPropertyValue);
    }
}

void CheckBox::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Raised for whichever button is pressed, before Qt's own handling, which reacts to the left
    // button alone.
    emit MouseDown(KeyMap::MouseButton(event->button()), KeyMap::ShiftMask(event->modifiers()),
                   ToTwips(p.x()), ToTwips(p.y()));
    QCheckBox::mousePressEvent(event);
}

OptionButton::OptionButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
    // toggled also reports the button being cleared; that half is dropped, so Click means "became
    // set".
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            emit Click();
    });
}

void OptionButton::SetValue(bool value) {
    setChecked(value);
}

OptionGroup::OptionGroup(QObject* parent) : QObject(parent) {}

int OptionGroup::Add(OptionButton* button, int index) {
    // A negative index appends. An index past the end grows the array with null gaps: with 2
    // buttons, adding at 4 makes Count 5 and leaves 2 and 3 null. Code that walks the array must
    // skip such gaps.
    const int at = index < 0 ? Count() : index;
    if (at >= Count())
        buttons_.resize(static_cast<size_t>(at + 1), nullptr);
    buttons_[static_cast<size_t>(at)] = button;
    // Buttons of one array exclude each other even when they sit in different frames.
    button->setAutoExclusive(false);
    connect(button, &OptionButton::Click, this, [this, at] {
        for (int i = 0; i < Count(); ++i)
            if (i != at && buttons_[static_cast<size_t>(i)] &&
                buttons_[static_cast<size_t>(i)]->isChecked()) {
                // Clearing works because auto-exclusion is off: Qt refuses to uncheck the set
                // button of an exclusive group. Signals are blocked so that the cleared button
                // reports nothing, and Click(at) follows once the others are clear, so a handler
                // already sees the new selection.
                const QSignalBlocker quiet(buttons_[static_cast<size_t>(i)]);
                buttons_[static_cast<size_t>(i)]->setChecked(false);
            }
        emit Click(at);
    });
    // A click on the set button leaves it set.
    connect(button, &QRadioButton::clicked, this, [button](bool on) {
        // Without auto-exclusion a click on the set button unchecks it. It is set again with its
        // signals blocked, so no further Click is raised.
        if (!on) {
            const QSignalBlocker quiet(button);
            button->setChecked(true);
        }
    });
    return at;
}

// The index check for Value, SetValue and SetEnabled too: an index out of range or on a gap raises
// 340.
OptionButton* OptionGroup::Button(int index) const {
    if (index < 0 || index >= Count() || !buttons_[static_cast<size_t>(index)])
        basic::Raise(340, QStringLiteral("L'élément de groupe de contrôles n'existe pas"));
    return buttons_[static_cast<size_t>(index)];
}

int OptionGroup::Selected() const {
    for (int i = 0; i < Count(); ++i)
        if (buttons_[static_cast<size_t>(i)] && buttons_[static_cast<size_t>(i)]->isChecked())
            return i;
    return -1;
}

bool OptionGroup::Value(int index) const {
    return Button(index)->isChecked();
}

// Setting true runs the button's Click and so clears the others. Setting false raises no Click and
// can leave the group with none set.
void OptionGroup::SetValue(int index, bool value) {
    Button(index)->SetValue(value);
}

void OptionGroup::SetEnabled(int index, bool enabled) {
    Button(index)->setEnabled(enabled);
}

ImageToggle::ImageToggle(QWidget* parent) : QLabel(parent) {}

void ImageToggle::SetPictures(const QPixmap& up, const QPixmap& down) {
    up_ = up;
    downPicture_ = down;
    // The current state is kept, so the pictures may be changed while the toggle is down.
    setPixmap(down_ ? downPicture_ : up_);
}

void ImageToggle::SetValue(bool down) {
    down_ = down;
    setPixmap(down_ ? downPicture_ : up_);
}

void ImageToggle::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label abandons the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Flipped before the signal, so a Click handler reads the new Value.
    SetValue(!down_);
    emit Click();
}

} // namespace ui
