/*
 * Plays the user's part in tests: a dialog service passes its request to Take, which compares it
 * with the answer at the head of the queue, logs it and returns the answer to apply. Tests queue
 * their answers before the program asks, and read the log, the failures and the unused answers
 * afterwards. Beeps and launches go through Record and use up no answer. Everything sits in one
 * process-wide State without a lock, so calls must not overlap between threads, and what one test
 * leaves there is seen by the next until Reset.
 */
#include "platform/ui/TestScript.h"

#include "platform/ui/MsgBox.h"
#include "platform/winsys/LaunchHook.h"

#include <algorithm>

namespace ui {

namespace {

// Reset empties the queue, the log and the failures, but leaves active and failureHandler as they
// are.
struct State {
    bool active = false;
    std::deque<ScriptAnswer> queue;
    std::vector<DialogRecord> log;
    QStringList failures;
    TestScript::FailureHandler failureHandler;
};

// Built on first use, so it is ready even for a call made during static initialisation.
State& S() {
    static State state;
    return state;
}

// Keeps a log entry on one line. Quotes and backslashes inside the text are not escaped.
QString Quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString ButtonsName(int buttons) {
    switch (buttons) {
    case vbOKOnly:
        return QStringLiteral("OK");
    case vbOKCancel:
        return QStringLiteral("OK/Cancel");
    case vbAbortRetryIgnore:
        return QStringLiteral("Abort/Retry/Ignore");
    case vbYesNoCancel:
        return QStringLiteral("Yes/No/Cancel");
    case vbYesNo:
        return QStringLiteral("Yes/No");
    case vbRetryCancel:
        return QStringLiteral("Retry/Cancel");
    }
    // Reached by the values 6 and 7, which the mask lets through: "buttons 6".
    return QStringLiteral("buttons %1").arg(buttons);
}

QString IconName(int icon) {
    switch (icon) {
    case 0:
        return {};
    case vbCritical:
        return QStringLiteral("Critical");
    case vbQuestion:
        return QStringLiteral("Question");
    case vbExclamation:
        return QStringLiteral("Exclamation");
    case vbInformation:
        return QStringLiteral("Information");
    }
    return QStringLiteral("icon %1").arg(icon);
}

// The answer given to a message box that nothing answered: never one that goes ahead with work.
int SafestButton(int flags) {
    const std::vector<int> set = MsgBoxButtons(flags);
    // The order of the list decides: Yes/No gives vbNo, Retry/Cancel gives vbCancel,
    // Abort/Retry/Ignore gives vbAbort. OK comes last, so it is chosen only when the box offers
    // none of the others.
    for (int preferred : {vbCancel, vbNo, vbAbort, vbOK})
        if (std::find(set.begin(), set.end(), preferred) != set.end())
            return preferred;
    return set.front();
}

// Only compares; Take decides what happens to the answer.
bool Fits(const ScriptAnswer& a, const DialogRecord& r) {
    using T = ScriptAnswer::Type;
    switch (r.kind) {
    case DialogKind::MsgBox: {
        if (a.type != T::Button)
            return false;
        const std::vector<int> set = MsgBoxButtons(r.flags);
        // The button must be on the box: a queued vbYes does not fit an OK/Cancel box.
        return std::find(set.begin(), set.end(), a.button) != set.end();
    }
    case DialogKind::InputBox:
        return a.type == T::Text || a.type == T::Cancel ||
               (a.type == T::Button && (a.button == vbOK || a.button == vbCancel));
    case DialogKind::Form:
        // For a form request, text holds the form's name.
        return a.type == T::Form && (a.formName.isEmpty() || a.formName == r.text);
    case DialogKind::FileOpen:
    case DialogKind::FileSave:
        return a.type == T::Paths || a.type == T::Cancel;
    case DialogKind::Color:
    case DialogKind::Font:
    case DialogKind::Printer:
        return a.type == T::Value || a.type == T::Cancel;
    // These are logged without being answered, so no queued answer may fit them.
    case DialogKind::Beep:
    case DialogKind::Launch:
        return false;
    }
    return false;
}

void RecordLaunch(const winsys::LaunchRequest& request) {
    DialogRecord r;
    r.kind = DialogKind::Launch;
    r.launchKind = request.kind;
    r.text = request.program;
    r.arguments = request.arguments;
    TestScript::Record(std::move(r));
}

} // namespace

TitleKind DialogRecord::titleKind() const {
    if (!title)
        return TitleKind::Absent;
    return title->isEmpty() ? TitleKind::Empty : TitleKind::Text;
}

// Leaves the queue and log untouched; a test that needs a clean start calls Reset as well.
void TestScript::Install() {
    S().active = true;
    winsys::SetLaunchInterceptor([](const winsys::LaunchRequest& request) {
        RecordLaunch(request);
        // Claims the launch as handled, so that no outside program starts.
        return true;
    });
}

// The empty function takes the interceptor away. The log stays readable.
void TestScript::Uninstall() {
    S().active = false;
    winsys::SetLaunchInterceptor({});
}

bool TestScript::IsActive() {
    return S().active;
}

void TestScript::Reset() {
    S().queue.clear();
    S().log.clear();
    S().failures.clear();
}

void TestScript::SetFailureHandler(FailureHandler handler) {
    S().failureHandler = std::move(handler);
}

// A failure goes to one place only: once a handler is set, TakeFailures no longer sees new ones.
void TestScript::Fail(const QString& message) {
    if (S().failureHandler)
        S().failureHandler(message);
    else
        S().failures << message;
}

QStringList TestScript::TakeFailures() {
    // Hands over the list and empties it in one step, so a second call returns nothing.
    return std::exchange(S().failures, {});
}

// The button is not checked here; one that the box lacks shows up only when Take meets the box.
void TestScript::Answer(int button) {
    ScriptAnswer a;
    a.type = ScriptAnswer::Type::Button;
    a.button = button;
    Queue(std::move(a));
}

void TestScript::Answers(std::initializer_list<int> buttons) {
    for (int b : buttons)
        Answer(b);
}

void TestScript::AnswerText(const QString& text) {
    ScriptAnswer a;
    a.type = ScriptAnswer::Type::Text;
    a.text = text;
    Queue(std::move(a));
}

// Does not fit a message box, whose Cancel button is queued with Answer(vbCancel).
void TestScript::AnswerCancel() {
    ScriptAnswer a;
    a.type = ScriptAnswer::Type::Cancel;
    Queue(std::move(a));
}

void TestScript::AnswerForm(std::function<void(QWidget&)> act) {
    // The empty name makes the answer fit whichever form opens next.
    AnswerForm(QString(), std::move(act));
}

void TestScript::AnswerForm(const QString& formName, std::function<void(QWidget&)> act) {
    ScriptAnswer a;
    a.type = ScriptAnswer::Type::Form;
    a.formName = formName;
    a.form = std::move(act);
    Queue(std::move(a));
}

void TestScript::AnswerPaths(const QStringList& paths) {
    ScriptAnswer a;
    a.type = ScriptAnswer::Type::Paths;
    a.paths = paths;
    Queue(std::move(a));
}

void TestScript::AnswerValue(const QVariant& value) {
    ScriptAnswer a;
    a.type = ScriptAnswer::Type::Value;
    a.value = value;
    Queue(std::move(a));
}

void TestScript::Queue(ScriptAnswer answer) {
    S().queue.push_back(std::move(answer));
}

// The queue is left as it is. A non-empty result after a test means that the program asked for
// less than was prepared.
QStringList TestScript::Unused() {
    QStringList out;
    for (const ScriptAnswer& a : S().queue)
        out << Describe(a);
    return out;
}

ScriptAnswer TestScript::Take(DialogRecord request) {
    State& s = S();
    ScriptAnswer answer;
    QString mismatch;
    // Only the head of the queue is tried, and one that does not fit stays there. With a text
    // queued, a Yes/No box gets vbNo and a failure, and the text still answers the next input box.
    if (!s.queue.empty() && Fits(s.queue.front(), request)) {
        answer = std::move(s.queue.front());
        s.queue.pop_front();
    } else {
        if (!s.queue.empty())
            mismatch =
                QStringLiteral(" (the next answer, %1, does not fit it)").arg(Describe(s.queue.front()));
        // This mark tells the calling service; the one set on the request below tells readers of
        // the log.
        answer.unexpected = true;
        if (request.kind == DialogKind::MsgBox) {
            answer.type = ScriptAnswer::Type::Button;
            // A message box gets a Button even here, so MsgBox can read the button field without
            // checking the type.
            answer.button = SafestButton(request.flags);
        } else {
            answer.type = ScriptAnswer::Type::Cancel;
        }
        request.unexpected = true;
    }
    // Must precede push_back, because the log keeps a copy; the failure message shows it too.
    request.answer = Describe(answer);
    // Logged before Fail, so a failure handler that reads the log finds this entry.
    s.log.push_back(request);
    if (answer.unexpected)
        Fail(QStringLiteral("Unexpected %1%2: %3").arg(KindName(request.kind), mismatch, Describe(request)));
    return answer;
}

void TestScript::Record(DialogRecord record) {
    S().log.push_back(std::move(record));
}

// A live view of the log, which grows with later requests; Messages returns copies instead.
const std::vector<DialogRecord>& TestScript::Log() {
    return S().log;
}

void TestScript::ClearLog() {
    S().log.clear();
}

std::vector<DialogRecord> TestScript::Messages() {
    std::vector<DialogRecord> out;
    for (const DialogRecord& r : S().log)
        if (r.kind == DialogKind::MsgBox)
            out.push_back(r);
    return out;
}

QStringList TestScript::MessageTexts() {
    QStringList out;
    for (const DialogRecord& r : S().log)
        if (r.kind == DialogKind::MsgBox)
            out << r.text;
    return out;
}

// The pointer leads into the log itself: a later Take or Record may move the entries, and ClearLog
// or Reset destroys them, so use it before any of these.
const DialogRecord* TestScript::FindMessage(const QString& text) {
    for (const DialogRecord& r : S().log)
        if (r.kind == DialogKind::MsgBox && r.text == text)
            return &r;
    return nullptr;
}

const DialogRecord* TestScript::FindMessageStartingWith(const QString& prefix) {
    for (const DialogRecord& r : S().log)
        if (r.kind == DialogKind::MsgBox && r.text.startsWith(prefix))
            return &r;
    return nullptr;
}

QString TestScript::KindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::MsgBox:
        return QStringLiteral("MsgBox");
    case DialogKind::InputBox:
        return QStringLiteral("InputBox");
    case DialogKind::Form:
        return QStringLiteral("Form");
    case DialogKind::FileOpen:
        return QStringLiteral("FileOpen");
    case DialogKind::FileSave:
        return QStringLiteral("FileSave");
    case DialogKind::Color:
        return QStringLiteral("Color");
    case DialogKind::Font:
        return QStringLiteral("Font");
    case DialogKind::Printer:
        return QStringLiteral("Printer");
    case DialogKind::Beep:
        return QStringLiteral("Beep");
    case DialogKind::Launch:
        return QStringLiteral("Launch");
    }
    return QStringLiteral("?");
}

QString TestScript::Describe(const DialogRecord& r) {
    QStringList parts{KindName(r.kind)};
    if (r.kind == DialogKind::Beep)
        return parts.front();
    // Launches return early, as they have neither title nor answer to show.
    if (r.kind == DialogKind::Launch) {
        parts << r.launchKind << Quoted(r.text);
        for (const QString& arg : r.arguments)
            parts << Quoted(arg);
        return parts.join(QLatin1Char(' '));
    }
    parts << Quoted(r.text);
    switch (r.titleKind()) {
    case TitleKind::Absent:
        // Written without quotes, so it cannot be confused with a title that was really given.
        parts << QStringLiteral("title=<application>");
        break;
    case TitleKind::Empty:
        parts << QStringLiteral("title=\"\"");
        break;
    case TitleKind::Text:
        parts << QStringLiteral("title=") + Quoted(*r.title);
        break;
    }
    if (r.kind == DialogKind::MsgBox) {
        parts << QStringLiteral("buttons=") + ButtonsName(r.buttons);
        if (r.icon)
            parts << QStringLiteral("icon=") + IconName(r.icon);
        // Shown as a position counted from 1: 256 gives 2 and 512 gives 3. The first button, 0, is
        // left out.
        if (r.defaultButton)
            parts << QStringLiteral("default=%1").arg(r.defaultButton / 256 + 1);
    }
    if (r.kind == DialogKind::InputBox) {
        if (!r.defaultText.isEmpty())
            parts << QStringLiteral("default=") + Quoted(r.defaultText);
        if (r.masked)
            parts << QStringLiteral("masked");
    }
    // Filled by Take; entries that came through Record have none.
    if (!r.answer.isEmpty())
        parts << QStringLiteral("-> ") + r.answer;
    return parts.join(QLatin1Char(' '));
}

QString TestScript::Describe(const ScriptAnswer& a) {
    switch (a.type) {
    case ScriptAnswer::Type::Button: {
        const QString caption = MsgBoxCaption(a.button);
        // Buttons appear under their French captions, vbNo as "Non"; a number without a caption,
        // such as 9, gives "button 9".
        return caption.isEmpty() ? QStringLiteral("button %1").arg(a.button) : caption;
    }
    case ScriptAnswer::Type::Text:
        return QStringLiteral("text ") + Quoted(a.text);
    case ScriptAnswer::Type::Cancel:
        return QStringLiteral("cancel");
    case ScriptAnswer::Type::Form:
        return a.formName.isEmpty() ? QStringLiteral("form callback")
                                    : QStringLiteral("form callback for ") + a.formName;
    case ScriptAnswer::Type::Paths:
        return QStringLiteral("paths ") + a.paths.join(QLatin1Char(';'));
    case ScriptAnswer::Type::Value:
        // A value that QVariant cannot convert to text leaves nothing after the word.
        return QStringLiteral("value ") + a.value.toString();
    }
    return {};
}

QStringList TestScript::DescribeLog() {
    QStringList out;
    for (const DialogRecord& r : S().log)
        out << Describe(r);
    return out;
}

} // namespace ui
