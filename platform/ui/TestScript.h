#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace ui {

// What the program asked of the user (or of the outside world) while the script was active.
enum class DialogKind { MsgBox, InputBox, Form, FileOpen, FileSave, Color, Font, Printer, Beep, Launch };

// How a title was given: absent (the application's title shows), explicitly empty, or a text.
enum class TitleKind { Absent, Empty, Text };

// One entry of the script's log, in the order the program made its requests.
struct DialogRecord {
    DialogKind kind = DialogKind::MsgBox;
    // Message or prompt exactly as built (CR and LF kept); for a form its name; for a launch the
    // program, document, link or mail target; for file dialogs the dialog's own title or filter.
    QString text;
    std::optional<QString> title;
    int flags = 0;         // every flag the caller passed
    int buttons = 0;       // flags & 7 for a message box
    int icon = 0;          // flags & 0x70
    int defaultButton = 0; // flags & 0x300: 0, 256 or 512
    QString defaultText;   // input box default, file dialog initial file
    bool masked = false;   // input box typing shown as bullets
    QString launchKind;    // "Shell", "OpenUrl", "Mail"
    QStringList arguments; // launch arguments, file dialog filters
    QString answer;        // what the script answered, for the log
    bool unexpected = false;

    TitleKind titleKind() const;
};

// One prepared answer.
struct ScriptAnswer {
    enum class Type { Button, Text, Cancel, Form, Paths, Value };
    Type type = Type::Button;
    int button = 0;    // vbOK ... vbNo
    QString text;      // input box text
    QStringList paths; // file dialogs
    QVariant value;    // colour, font, printer settings
    QString formName;  // empty = any form
    std::function<void(QWidget&)> form;
    bool unexpected = false; // set on the answer returned for a request that nothing answered
};

// The dialog script of the tests. In test mode no dialog ever waits for a user: every message
// box, input box, modal form and common dialog takes the next prepared answer and is recorded
// in order, together with beeps and launches of outside programs (which then start nothing).
// A request the queue does not answer (queue empty, or the next answer does not fit the kind of
// dialog) records a failure carrying the dialog's text and gets the safest answer: Cancel when
// offered, else No, else OK (Abort for Abort/Retry/Ignore); a form is then not shown at all.
// Failures go to the failure handler (the test main's reports them to the running test); without
// one they are kept until TakeFailures.
class TestScript {
public:
    // Test mode on: records launches instead of starting them. Off: real dialogs, real launches.
    static void Install();
    static void Uninstall();
    static bool IsActive();
    // Empties the queue, the log and the kept failures.
    static void Reset();

    using FailureHandler = std::function<void(const QString& message)>;
    static void SetFailureHandler(FailureHandler handler);
    static void Fail(const QString& message);
    static QStringList TakeFailures();

    // --- Preparing answers, taken in the order they were queued.
    // A button for the next message box (vbYes, vbNo, ...); for an input box vbOK keeps the
    // default text and vbCancel cancels.
    static void Answer(int button);
    // Several buttons for the next boxes.
    static void Answers(std::initializer_list<int> buttons);
    // The text typed into the next input box (then OK).
    static void AnswerText(const QString& text);
    // Cancel for the next input box or common dialog (file, colour, font, printer).
    static void AnswerCancel();
    // The callback for the next modal form: it gets the form after it is shown, sets its controls
    // and clicks a button, after which the form must have closed itself. With a name, the form's
    // name (object name, else class name) must match.
    static void AnswerForm(std::function<void(QWidget&)> act);
    static void AnswerForm(const QString& formName, std::function<void(QWidget&)> act);
    // The same with the form's own type; a form of another type fails the test.
    template <class Form> static void AnswerFormAs(std::function<void(Form&)> act) {
        AnswerForm([act = std::move(act)](QWidget& w) {
            if (auto* f = qobject_cast<Form*>(&w))
                act(*f);
            else
                Fail(QStringLiteral("The form answered is not a %1: %2")
                         .arg(QString::fromLatin1(Form::staticMetaObject.className()),
                              w.metaObject()->className()));
        });
    }
    // The file names chosen in the next file dialog.
    static void AnswerPaths(const QStringList& paths);
    // The value chosen in the next colour, font or printer dialog.
    static void AnswerValue(const QVariant& value);
    // Any prepared answer.
    static void Queue(ScriptAnswer answer);

    // Descriptions of the answers still queued.
    static QStringList Unused();

    // --- Entry points of the dialog services.
    // Records the request and returns the answer to apply; a request nothing answers is marked
    // unexpected in the log and in the answer (its type is Cancel, or Button with the safest
    // button for a message box), and fails the test.
    static ScriptAnswer Take(DialogRecord request);
    // Records a beep or a launch (answered by nothing).
    static void Record(DialogRecord record);

    // --- Reading the log.
    static const std::vector<DialogRecord>& Log();
    static void ClearLog();
    // Message boxes only, in order.
    static std::vector<DialogRecord> Messages();
    static QStringList MessageTexts();
    // The first message box with exactly this text / starting with prefix (for messages that end
    // with a path or an error description), nullptr when none.
    static const DialogRecord* FindMessage(const QString& text);
    static const DialogRecord* FindMessageStartingWith(const QString& prefix);
    // One readable line per entry, CR and LF spelled out: the log in failure messages.
    static QString Describe(const DialogRecord& record);
    static QString Describe(const ScriptAnswer& answer);
    static QStringList DescribeLog();
    static QString KindName(DialogKind kind);
};

} // namespace ui
