/*
 * Builds the masked box on Qt's line edit by translating the mask into Qt's own mask language each
 * time the mask or the prompt changes. From then on Qt polices typing, while texts set by code are
 * checked here against the original mask before they reach the line edit. Reading back relies on
 * one rule: a character of the mask and the character shown at the same position belong together.
 * The display format affects painting only, so the stored text is the same with and without the
 * focus.
 */
#include "platform/ui/controls/MaskedEdit.h"

#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/ui/controls/KeyDispatch.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace ui {
namespace {

// Characters that Qt's mask language reads as commands and that must stay literals here.
const QString kQtMaskMeta = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");

} // namespace

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {
    KeyMap::InstallObserver();
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

// Tells input positions from literals. SetText and ClipText both ask here, so a new placeholder
// also needs a case in ApplyMask and a test in SetText.
bool MaskedEdit::IsPlaceholder(QChar m) const {
    return m == QLatin1Char('9') || m == QLatin1Char('#') || m == QLatin1Char('A') || m == QLatin1Char('a') ||
           m == QLatin1Char('?') || m == QLatin1Char('&') || m == QLatin1Char('C');
}

void MaskedEdit::SetMask(const QString& mask) {
    mask_ = mask;
    ApplyMask();
}

void MaskedEdit::SetPromptChar(QChar prompt) {
    prompt_ = prompt;
    ApplyMask();
}

// Translates character by character into Qt codes that permit a blank: "99.99" with a blank prompt
// becomes "00.00; ", where Qt's 0 is an optional digit and its 9 would be a required one.
void MaskedEdit::ApplyMask() {
    if (mask_.isEmpty()) {
        setInputMask({});
        return;
    }
    // Every position may stay blank, as in the forms' date boxes that start empty.
    QString qt;
    for (QChar m : mask_) {
        switch (m.unicode()) {
        case '9':
            qt += QLatin1Char('0');
            break;
        case '#':
            qt += QLatin1Char('#');
            break;
        case 'A':
        case 'a':
            qt += QLatin1Char('n');
            break;
        case '?':
            qt += QLatin1Char('a');
            break;
        case '&':
        case 'C':
            qt += QLatin1Char('x');
            break;
        default:
            // A literal that Qt would read as a command gets a backslash, so "d" goes in as "\d".
            // Qt shows it as one character, which keeps shown positions equal to mask positions.
            if (kQtMaskMeta.contains(m))
                qt += QLatin1Char('\\');
            qt += m;
        }
    }
    qt += QLatin1Char(';');
    qt += prompt_;
    // Qt rewrites the text to suit the new mask; with signals blocked, textChanged does not fire
    // and so no Change is raised for it.
    const QSignalBlocker quiet(this);
    setInputMask(qt);
}

// With a mask, text() would leave out the blank positions, whereas displayText() keeps the full
// width.
QString MaskedEdit::Text() const {
    return mask_.isEmpty() ? text() : displayText();
}

void MaskedEdit::SetText(const QString& value) {
    if (mask_.isEmpty()) {
        setText(value);
        return;
    }
    if (value.size() > mask_.size())
        basic::Raise(basic::err::InvalidPropertyValue);
    // The whole value is checked before the box is touched, so a refused text leaves the old one
    // in place. A value shorter than the mask passes: for "99.99", "12." fits, while "123" fails
    // at its third character, where the mask has the point.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar m = mask_.at(i);
        const QChar c = value.at(i);
        if (IsPlaceholder(m)) {
            if (c == prompt_ || c == QLatin1Char(' '))
                continue;
            const bool fits =
                (m == QLatin1Char('9') && c.isDigit()) ||
                (m == QLatin1Char('#') && (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-'))) ||
                ((m == QLatin1Char('A') || m == QLatin1Char('a')) && c.isLetterOrNumber()) ||
                (m == QLatin1Char('?') && c.isLetter()) || m == QLatin1Char('&') || m == QLatin1Char('C');
            if (!fits)
                basic::Raise(basic::err::InvalidPropertyValue);
        } else if (c != m) {
            basic::Raise(basic::err::InvalidPropertyValue);
        }
    }
    // Qt places typed characters by the mask; blanks are given as the prompt so they stay blank.
    QString placed = value;
    placed.replace(QLatin1Char(' '), prompt_);
    setText(placed);
}

// Walks the shown text and the mask side by side: with mask "99.99" and prompt "_", "1_.25" gives
// "125".
QString MaskedEdit::ClipText() const {
    if (mask_.isEmpty())
        return text();
    const QString shown = displayText();
    QString clip;
    for (qsizetype i = 0; i < shown.size() && i < mask_.size(); ++i)
        if (IsPlaceholder(mask_.at(i)) && shown.at(i) != prompt_)
            clip += shown.at(i);
    return clip;
}

bool MaskedEdit::IsEmpty() const {
    // Trimming makes blanks count as nothing typed even when the prompt is another character.
    return ClipText().trimmed().isEmpty();
}

void MaskedEdit::SetFormat(const QString& format) {
    format_ = format;
    update();
}

QString MaskedEdit::FormattedText() const {
    const QString text = Text();
    if (format_.isEmpty() || IsEmpty())
        return text;
    try {
        return basic::Format(text, format_);
    } catch (const basic::Error&) {
        return text;
    }
}

QString MaskedEdit::DisplayedText() const {
    return hasFocus() ? Text() : FormattedText();
}

void MaskedEdit::paintEvent(QPaintEvent* event) {
    const QString shown = DisplayedText();
    // When the format changes nothing, the line edit paints itself; only a differing text needs
    // the drawing below.
    if (hasFocus() || shown == Text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The line edit would draw its own text: the frame is the style's, the text ours.
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    contents = contents.marginsRemoved(textMargins());
    // The line edit's own inner margins (two pixels across, one down), so the text does not move
    // when the focus comes.
    contents.adjust(2, 1, -2, -1);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.setFont(font());
    painter.drawText(contents, static_cast<int>(alignment() | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

// While a text is selected the cursor may stand at either end of it, so the start is taken from
// the selection.
int MaskedEdit::SelStart() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}
// Drops the selection and leaves only a cursor; a caller who wants a range sets the start first
// and the length after it.
void MaskedEdit::SetSelStart(int start) {
    deselect();
    setCursorPosition(start);
}
int MaskedEdit::SelLength() const {
    return hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
}
void MaskedEdit::SetSelLength(int length) {
    setSelection(SelStart(), length);
}

void MaskedEdit::keyPressEvent(QKeyEvent* event) {
    // The line edit's own key handling is handed over as a callback, so the dispatch decides
    // whether and when it runs.
    detail::DispatchKeyPress(*this, event, [this](QKeyEvent* e) { QLineEdit::keyPressEvent(e); });
}

void MaskedEdit::keyReleaseEvent(QKeyEvent* event) {
    detail::DispatchKeyRelease(*this, event);
    QLineEdit::keyReleaseEvent(event);
}

void MaskedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The focus decides between the raw and the formatted text, so a box with a format must be
    // repainted on both focus changes.
    if (!format_.isEmpty())
        update();
    emit GotFocus();
}

void MaskedEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!format_.isEmpty())
        update();
    emit LostFocus();
}

} // namespace ui
