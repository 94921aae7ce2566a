#pragma once
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

namespace ui {

// The one-line text box of the forms: Text (Change is raised whenever it changes, by typing or
// by code), MaxLength (0 = no limit), PasswordChar "*", Locked (read-only but selectable and
// scrollable), SelStart/SelLength/SelText, key events by reference (KeyAscii 0 refuses a
// character), GotFocus/LostFocus. A digits-only box lets digits, Backspace and Tab through and
// refuses the rest with a beep.
class TextBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length);
    void SetPasswordChar(const QString& passwordChar);
    bool Locked() const { return isReadOnly(); }
    void SetLocked(bool locked) { setReadOnly(locked); }
    void SetDigitsOnly(bool digitsOnly) { digitsOnly_ = digitsOnly; }
    void SetBackColor(const QColor& color);

    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    QString SelText() const { return selectedText(); }
    void SetSelText(const QString& text) { insert(text); }

signals:
    void Change();
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);
    void GotFocus();
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int maxLength_ = 0;
    bool digitsOnly_ = false;
};

// The multi-line text box: the same for texts of several lines (CR LF between lines in Text, as
// the forms store them), locked boxes stay scrollable.
class TextArea : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextArea(QWidget* parent = nullptr);

    // Lines joined by CR LF.
    QString Text() const;
    // CR LF, CR and LF each start a line.
    void SetText(const QString& text);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = std::max(0, length); }
    bool Locked() const { return isReadOnly(); }
    void SetLocked(bool locked) { setReadOnly(locked); }
    void SetBackColor(const QColor& color);

    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);

signals:
    void Change();
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int shift);
    void GotFocus();
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int maxLength_ = 0;
};

} // namespace ui
