#pragma once
#include <QLineEdit>
#include <QString>

namespace ui {

// The masked edit box of the date and time fields: a mask of "9" (a digit or blank), "#" (a
// digit, a sign or blank), "A"/"a" (a letter or digit), "?" (a letter) and literals (".", ":",
// "/", ...), shown with a prompt character (a blank in the forms) where nothing is typed yet.
// Text() is what the box shows, literals and prompts included ("  .  .    " when empty for
// "99.99.9999"); ClipText() drops them. Change is raised whenever the text changes, by typing
// or by code. Without a mask the box is an ordinary text box.
class MaskedEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit MaskedEdit(QWidget* parent = nullptr);

    QString Mask() const { return mask_; }
    void SetMask(const QString& mask);
    QChar PromptChar() const { return prompt_; }
    void SetPromptChar(QChar prompt);

    QString Text() const;
    // Puts a text in the box; with a mask, it must fit it (literals at their places), else 380.
    void SetText(const QString& text);
    QString ClipText() const;
    // True when nothing but literals and prompts is shown.
    bool IsEmpty() const;

    // Display format of the box while it is not being edited ("dd.mm.yyyy", "hh:mm", "0.00"):
    // the text is shown formatted as the language's Format would give it, and the mask comes
    // back as soon as the box has the focus. Text keeps what the mask holds either way; a text
    // the format cannot read (an incomplete date) and an empty box show as they are.
    QString Format() const { return format_; }
    void SetFormat(const QString& format);
    // The text as the format shows it.
    QString FormattedText() const;
    // What the box shows now: FormattedText without the focus, Text with it.
    QString DisplayedText() const;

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
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyMask();
    bool IsPlaceholder(QChar m) const;

    QString mask_;
    QChar prompt_ = QLatin1Char('_');
    QString format_;
};

} // namespace ui
