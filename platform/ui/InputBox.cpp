/*
 * Asks the user for one line of text, or takes the answer from the test script when one is active,
 * in which case no widget is created. Otherwise a modal dialog is set up, measured, placed on its
 * owner's screen and run, and its text is returned only if it was accepted.
 */
#include "platform/ui/InputBox.h"

#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QScreen>

namespace ui {

namespace {
constexpr int TwipsPerPixel = 15;
}

QString InputBox(const QString& prompt, std::optional<QString> title, const QString& defaultText,
                 std::optional<int> xTwips, std::optional<int> yTwips, InputEcho echo) {
    if (TestScript::IsActive()) {
        DialogRecord request;
        request.kind = DialogKind::InputBox;
        request.text = prompt;
        request.title = std::move(title);
        request.defaultText = defaultText;
        request.masked = echo == InputEcho::Masked;
        const ScriptAnswer answer = TestScript::Take(std::move(request));
        switch (answer.type) {
        case ScriptAnswer::Type::Text:
            return answer.text;
        case ScriptAnswer::Type::Button:
            // A scripted OK stands for accepting the box untouched, hence the default text.
            return answer.button == vbOK ? defaultText : QString();
        default:
            return {};
        }
    }

    // A modal form comes first, so that a box opened from it belongs to it.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QInputDialog box(owner);
    box.setWindowTitle(title ? *title : ApplicationTitle());
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setInputMode(QInputDialog::TextInput);
    QString shown = prompt;
    // Pairs go first; otherwise "\r\n" would become two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setLabelText(shown);
    box.setTextValue(defaultText);
    box.setTextEchoMode(echo == InputEcho::Masked ? QLineEdit::Password : QLineEdit::Normal);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annuler"));
    // Prompts are plain text: a "<" in a path must not turn the label into markup.
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // The size must be settled before the frame is centred from it.
    box.adjustSize();
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        QRect frame(QPoint(), box.size());
        frame.moveCenter(area.center());
        // Each axis given replaces only its own centring: 1500 twips put the left edge 100 pixels
        // from the screen's.
        if (xTwips)
            frame.moveLeft(area.left() + *xTwips / TwipsPerPixel);
        if (yTwips)
            frame.moveTop(area.top() + *yTwips / TwipsPerPixel);
        box.move(frame.topLeft());
    }
    // Built before exec, while the window to return to is still the active one.
    ActivationReturn activation(box);
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.textValue();
}

} // namespace ui
