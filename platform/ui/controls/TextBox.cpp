/*
 * Gives Qt's one-line and multi-line editors a common interface. Key presses go to a shared
 * dispatcher together with a lambda that applies the box's own filter before Qt's handler. The
 * multi-line box holds a line break as one character but counts it as two for callers, so its text
 * and selection methods convert both ways. Setting SelStart drops the selection, so it has to come
 * before SelLength.
 */
#include "platform/ui/controls/TextBox.h"

#include "platform/ui/Events.h"
#include "platform/ui/controls/KeyDispatch.h"

#include <QTextBlock>
#include <QTextCursor>

namespace ui {
namespace {

void SetBase(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}

} // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
    KeyMap::InstallObserver();
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

void TextBox::SetMaxLength(int length) {
    maxLength_ = std::max(0, length);
    // Qt would take 0 as room for no text at all, so "no limit" is passed on as 32767 while
    // maxLength_ keeps the 0.
    setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TextBox::SetPasswordChar(const QString& passwordChar) {
    setEchoMode(passwordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

void TextBox::SetBackColor(const QColor& color) {
    SetBase(this, color);
}

int TextBox::SelStart() const {
    // The cursor may stand at either end of a selection, so the selection's own start is used.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}
void TextBox::SetSelStart(int start) {
    deselect();
    setCursorPosition(std::clamp(start, 0, static_cast<int>(text().size())));
}
int TextBox::SelLength() const {
    return hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
}
void TextBox::SetSelLength(int length) {
    setSelection(SelStart(), length);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) {
        if (digitsOnly_) {
            const int ascii = KeyMap::KeyAscii(*e);
            // Backspace (8), Tab (9), Enter (13) and Escape (27) pass as well as digits: "7" is 55
            // and is let in, "a" is 97 and beeps.
            if (ascii != 0 && ascii != 8 && ascii != 9 && ascii != 13 && ascii != 27 &&
                (ascii < '0' || ascii > '9')) {
                Beep();
                e->accept();
                return;
            }
        }
        QLineEdit::keyPressEvent(e);
    });
}

void TextBox::keyReleaseEvent(QKeyEvent* event) {
    detail::DispatchKeyRelease(*this, event);
    QLineEdit::keyReleaseEvent(event);
}

void TextBox::focusInEvent(QFocusEvent* event) {
    // Qt goes first: on Tab it selects the whole text, and a GotFocus handler can then set its own
    // selection.
    QLineEdit::focusInEvent(event);
    emit GotFocus();
}

void TextBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit LostFocus();
}

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    KeyMap::InstallObserver();
    connect(this, &QPlainTextEdit::textChanged, this, [this] { emit Change(); });
}

QString TextArea::Text() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TextArea::SetText(const QString& text) {
    QString plain = text;
    // Pairs go first; replacing single CRs before them would turn each CR LF into two line breaks.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(plain);
}

void TextArea::SetBackColor(const QColor& color) {
    SetBase(this, color);
}

// Positions count CR LF as two characters, as in Text.
int TextArea::SelStart() const {
    const QTextCursor c = textCursor();
    const int start = c.selectionStart();
    // Adds one for each line break before the position: in "ab", "cd" the "c" is at 3 for Qt, in
    // block 1, so the answer is 4.
    return start + document()->findBlock(start).blockNumber();
}

void TextArea::SetSelStart(int start) {
    QTextCursor c = textCursor();
    int remaining = std::max(0, start);
    int position = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int length = b.length() - 1;
        if (remaining <= length) {
            position = b.position() + remaining;
            break;
        }
        // Takes off the line and its CR LF. For 4 in "ab", "cd": 4 - (2 + 2) = 0, the start of
        // "cd". For 3 the rest is -1, between CR and LF, and the cursor stays at the end of "ab".
        remaining -= length + 2;
        position = b.position() + length;
        if (remaining < 0)
            break;
    }
    c.setPosition(position);
    setTextCursor(c);
}

int TextArea::SelLength() const {
    const QTextCursor c = textCursor();
    // selectedText marks each line break with one paragraph separator, so the separators are
    // counted a second time.
    return static_cast<int>(c.selectedText().size()) +
           static_cast<int>(c.selectedText().count(QChar(QChar::ParagraphSeparator)));
}

void TextArea::SetSelLength(int length) {
    QTextCursor c = textCursor();
    const int anchor = c.selectionStart();
    int position = anchor;
    int remaining = std::max(0, length);
    // The count includes the closing paragraph separator, which cannot be selected.
    const int end = document()->characterCount() - 1;
    while (remaining > 0 && position < end) {
        // A break uses up 2, so a length of 1 at a line end still selects the whole break.
        remaining -= document()->characterAt(position) == QChar(QChar::ParagraphSeparator) ? 2 : 1;
        ++position;
    }
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TextArea::keyPressEvent(QKeyEvent* event) {
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) {
        const int ascii = KeyMap::KeyAscii(*e);
        // Typing over a selection replaces it, so it is let through. Codes below 32, such as
        // Backspace, pass at the limit.
        if (maxLength_ > 0 && ascii >= 32 && !textCursor().hasSelection() && Text().size() >= maxLength_) {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    });
}

void TextArea::keyReleaseEvent(QKeyEvent* event) {
    detail::DispatchKeyRelease(*this, event);
    QPlainTextEdit::keyReleaseEvent(event);
}

void TextArea::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    emit GotFocus();
}

void TextArea::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    emit LostFocus();
}

} // namespace ui
