#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <functional>
#include <span>
#include <vector>

class QHBoxLayout;
class QShortcut;

namespace ui {

class CommandButton;

// The control array of a form's command buttons: one button per caption, named `name` + "_" +
// its index, side by side in the row returned, each click handed to `click` with its index.
QHBoxLayout* AddCommandButtons(QWidget& owner, const QString& name, std::span<CommandButton*> buttons,
                               std::span<const QString> captions, const std::function<void(int)>& click);

// The two buttons that end a dialog: `ok` the default one ("Command1"), `cancel` the one Escape
// presses ("Command2"), on the right of the row returned.
QHBoxLayout* AddDialogButtons(QWidget& owner, CommandButton*& ok, const QString& okCaption,
                              CommandButton*& cancel, const QString& cancelCaption);

// Check box values.
inline constexpr int vbUnchecked = 0;
inline constexpr int vbChecked = 1;
inline constexpr int vbGrayed = 2;

// The command button of the dialogs: caption with "&" before the access letter, a default role
// (Enter in its window presses it) and a cancel role (Escape in its window presses it), Click,
// GotFocus. Press() is the code's way of pressing it (raises Click like the user).
class CommandButton : public QPushButton {
    Q_OBJECT

public:
    explicit CommandButton(const QString& caption = {}, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    bool Default() const { return isDefault(); }
    void SetDefault(bool isDefaultButton);
    bool Cancel() const { return cancel_ != nullptr; }
    void SetCancel(bool isCancelButton);
    void Press();

signals:
    void Click();
    void GotFocus();
    void LostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QShortcut* cancel_ = nullptr;
};

// The 3-D check box: Value 0, 1 or 2 (greyed). As with the original control, Click is raised when
// the value changes, by the user or by code (SetValue), and a press of any button raises
// MouseDown (the build-up panel's right-button menu relies on it).
class CheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit CheckBox(const QString& caption = {}, QWidget* parent = nullptr);

    int Value() const;
    // A value other than 0, 1 and 2 raises 380.
    void SetValue(int value);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

signals:
    void Click();
    void MouseDown(int button, int shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// One option button of an array; its group raises the array's Click(index).
class OptionButton : public QRadioButton {
    Q_OBJECT

public:
    explicit OptionButton(const QString& caption = {}, QWidget* parent = nullptr);
    bool Value() const { return isChecked(); }
    // Setting True clears the others of its group and raises Click when it was not set.
    void SetValue(bool value);

signals:
    void Click();
};

// An array of option buttons (SSOption1(0..n)) that exclude each other: Click(index) whenever
// one becomes set, by the user or by code.
class OptionGroup : public QObject {
    Q_OBJECT

public:
    explicit OptionGroup(QObject* parent = nullptr);

    // Adds a button at the next index (or the index given); returns its index.
    int Add(OptionButton* button, int index = -1);
    OptionButton* Button(int index) const;
    int Count() const { return static_cast<int>(buttons_.size()); }
    // The set button, -1 when none.
    int Selected() const;
    bool Value(int index) const;
    void SetValue(int index, bool value);
    void SetEnabled(int index, bool enabled);

signals:
    void Click(int index);

private:
    std::vector<OptionButton*> buttons_;
};

// The picture used as a two-state button (calculation-sheet format bar): a click swaps the up
// and down pictures and raises Click; Value tells which is shown.
class ImageToggle : public QLabel {
    Q_OBJECT

public:
    explicit ImageToggle(QWidget* parent = nullptr);
    void SetPictures(const QPixmap& up, const QPixmap& down);
    bool Value() const { return down_; }
    // Shows the up or down picture without raising Click.
    void SetValue(bool down);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap up_;
    QPixmap downPicture_;
    bool down_ = false;
};

} // namespace ui
