/*
 * Turns a flags number into a modal message box and returns the number of the button chosen.
 * MsgBox first asks whether the test script is active; if so the script answers and no widget is
 * built. Otherwise it creates a Box, runs it and reads its Answer. The box and the fallback for a
 * box destroyed while waiting both decode the flags through MsgBoxButtons and MsgBoxEscapeAnswer,
 * so they agree on what a dismissal means. The title override is the one piece of state kept
 * between calls.
 */
#include "platform/ui/MsgBox.h"

#include "platform/ui/Modal.h"
#include "platform/ui/TestScript.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <map>

namespace ui {

namespace {

// Absent until SetApplicationTitle is called, which keeps "never set" apart from "set to an empty
// title".
std::optional<QString>& TitleOverride() {
    static std::optional<QString> title;
    return title;
}

QMessageBox::StandardButton StandardOf(int answer) {
    switch (answer) {
    case vbOK:
        return QMessageBox::Ok;
    case vbCancel:
        return QMessageBox::Cancel;
    case vbAbort:
        return QMessageBox::Abort;
    case vbRetry:
        return QMessageBox::Retry;
    case vbIgnore:
        return QMessageBox::Ignore;
    case vbYes:
        return QMessageBox::Yes;
    case vbNo:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// The masked value is compared whole, not bit by bit: vbExclamation (48) contains the bits of
// vbCritical (16) and vbQuestion (32).
QMessageBox::Icon IconOf(int flags) {
    switch (flags & MsgBoxIconMask) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Every line break the program builds (CR LF, a lone CR, a lone LF) shows as one line break.
QString DisplayText(const QString& text) {
    QString shown = text;
    // The pair must go first: replacing lone CRs first would turn each CR LF into two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// The box of the system. Qt's own box would let Escape answer No on a Yes/No box, and Abort on an
// Abort/Retry/Ignore box; here those boxes cannot be closed without choosing.
class Box final : public QMessageBox {
public:
    Box(const QString& text, int flags, const QString& title, QWidget* parent)
        : QMessageBox(parent), escape_(MsgBoxEscapeAnswer(flags)) {
        setIcon(IconOf(flags));
        // Without this Qt guesses the format, and a message that looks like HTML would be rendered
        // as markup.
        setTextFormat(Qt::PlainText);
        setText(DisplayText(text));
        setWindowTitle(title);
        setWindowModality(Qt::ApplicationModal);
        // Above the program's topmost windows (splash, progress boxes), whoever owns it.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        for (int answer : MsgBoxButtons(flags)) {
            QPushButton* button = addButton(StandardOf(answer));
            // Replaces the caption Qt gives the standard button, so the wording does not depend on
            // Qt's translations.
            button->setText(MsgBoxCaption(answer));
            answers_[button] = answer;
            if (answer == MsgBoxDefaultAnswer(flags))
                setDefaultButton(button);
            // Answers start at 1, so an escape_ of 0 matches no button here.
            if (answer == escape_)
                setEscapeButton(button);
        }
        if (!escape_)
            setWindowFlag(Qt::WindowCloseButtonHint, false);
    }

    // A box that ended without a clicked button finds nothing in the map, and the escape answer,
    // when there is one, is returned.
    int Answer() const {
        auto it = answers_.find(clickedButton());
        return it != answers_.end() ? it->second : (escape_ ? escape_ : answers_.begin()->second);
    }

protected:
    // Done for every box; vbMsgBoxSetForeground is not consulted.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        raise();
        activateWindow();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Accepting the key here keeps it from QMessageBox, which would choose an escape button by
        // itself.
        if (!escape_ && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!escape_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    // 0 when the box must not be dismissed; the key and close handlers both test it.
    int escape_;
    std::map<QAbstractButton*, int> answers_;
};

// An open modal form comes before the active window. The result is null when the program has
// neither, and the box then has no parent.
QWidget* Owner() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

// Never returns an empty set, so callers may use front(). Flags 36 (32 + 4) give 36 & 7 = 4, hence
// Yes and No.
std::vector<int> MsgBoxButtons(int flags) {
    switch (flags & MsgBoxButtonsMask) {
    case vbOKCancel:
        return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
        return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
        return {vbYes, vbNo, vbCancel};
    case vbYesNo:
        return {vbYes, vbNo};
    case vbRetryCancel:
        return {vbRetry, vbCancel};
    }
    return {vbOK};
}

int MsgBoxEscapeAnswer(int flags) {
    const std::vector<int> set = MsgBoxButtons(flags);
    if (set.size() == 1)
        return set.front();
    for (int answer : set)
        if (answer == vbCancel)
            return vbCancel;
    return 0;
}

int MsgBoxDefaultAnswer(int flags) {
    const std::vector<int> set = MsgBoxButtons(flags);
    // The shift turns 0, 256, 512 and 768 into 0 to 3. Flags 260 (256 + 4) give index 1 of Yes/No,
    // so vbNo; flags 513 give index 2 of OK/Cancel, past the end, so vbOK.
    const size_t index = static_cast<size_t>((flags & MsgBoxDefaultMask) >> 8);
    return index < set.size() ? set[index] : set.front();
}

QString MsgBoxCaption(int answer) {
    switch (answer) {
    case vbOK:
        return QStringLiteral("OK");
    case vbCancel:
        return QStringLiteral("Annuler");
    case vbAbort:
        return QStringLiteral("Abandonner");
    case vbRetry:
        return QStringLiteral("Réessayer");
    case vbIgnore:
        return QStringLiteral("Ignorer");
    case vbYes:
        return QStringLiteral("Oui");
    case vbNo:
        return QStringLiteral("Non");
    }
    // The empty result tells TestScript::Describe to print the number instead.
    return {};
}

QString ApplicationTitle() {
    return TitleOverride().value_or(QCoreApplication::applicationName());
}

void SetApplicationTitle(const QString& title) {
    TitleOverride() = title;
}

// What the user was told, for the support's logs (off unless zx6.ui.msgbox.debug is on).
Q_LOGGING_CATEGORY(lcMsgBox, "zx6.ui.msgbox", QtInfoMsg)

int MsgBox(const QString& text, int flags, std::optional<QString> title) {
    qCDebug(lcMsgBox).noquote() << "message:" << QString(text).replace(QLatin1Char('\r'), QLatin1Char('|'))
                                .remove(QLatin1Char('\n'));
    if (TestScript::IsActive()) {
        DialogRecord request;
        request.kind = DialogKind::MsgBox;
        request.text = text;
        // Passed on still optional, so that the log can tell an absent title from an empty one.
        request.title = std::move(title);
        request.flags = flags;
        request.buttons = flags & MsgBoxButtonsMask;
        request.icon = flags & MsgBoxIconMask;
        request.defaultButton = flags & MsgBoxDefaultMask;
        return TestScript::Take(std::move(request)).button;
    }
    // The owner may go while the box waits (a window that closes itself on a timer takes its
    // children with it): the box then answers as a dismissal would.
    QPointer<Box> box = new Box(text, flags, title ? *title : ApplicationTitle(), Owner());
    {
        // The inner block makes the activation return as soon as the box has closed, before the
        // answer is read.
        ActivationReturn activation(*box);
        box->exec();
    }
    // Null when the owner was destroyed during exec(). The Box members went with it, so the answer
    // comes from the flags alone: 3 (Yes/No/Cancel) gives vbCancel.
    if (!box) {
        const int escape = MsgBoxEscapeAnswer(flags);
        return escape ? escape : MsgBoxButtons(flags).front();
    }
    // Read before the delete, since the button map lives in the box.
    const int answer = box->Answer();
    delete box;
    return answer;
}

} // namespace ui
