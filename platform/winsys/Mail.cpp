/*
 * Hands a composed message to the desktop, first through a command-line helper and, failing that,
 * as a file. Send resolves the attachment, offers the argument list to the launch interceptor and
 * then starts the helper detached. When the helper name is empty, is not found or does not start,
 * the message is built as MIME text, written to the temporary folder and opened through OpenUrl.
 * The helper name is the only setting kept between calls.
 */
#include "platform/winsys/Mail.h"

#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/LaunchHook.h"
#include "platform/winsys/Log.h"
#include "platform/winsys/Shell.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace winsys::Mail {

namespace {

const QByteArray kCrLf("\r\n");

bool IsAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// A header text without line breaks (they would start new headers), encoded when not ASCII.
QByteArray HeaderText(QString text) {
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    if (IsAscii(text))
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Cuts the base64 text into lines of at most 76 characters, each ended by CR LF: 100 bytes encode
// to 136 characters, so one line of 76 and one of 60. Empty input gives no line at all.
QByteArray FoldedBase64(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + kCrLf;
    return out;
}

// CR LF pairs shrink to LF before lone CRs are converted; the other order would turn each pair
// into two breaks.
QByteArray CrLfLines(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return normal.toUtf8().replace("\n", kCrLf);
}

// Quotes and backslashes are dropped because they would end or escape the quoted string. A name
// beyond ASCII takes the percent-encoded form instead: "é.txt" becomes UTF-8''%C3%A9.txt.
QByteArray QuotedFileName(const QString& name) {
    QString safe = name;
    safe.remove(u'"').remove(u'\\').replace(u'\r', u' ').replace(u'\n', u' ');
    if (IsAscii(safe))
        return "filename=\"" + safe.toLatin1() + "\"";
    return "filename*=UTF-8''" + safe.toUtf8().toPercentEncoding();
}

// Addresses and texts that begin with "-" would read as options of the mail helper.
QStringList SafeRecipients(const QStringList& recipients) {
    QStringList safe;
    for (const QString& r : recipients) {
        // Trimming comes first, so a dash behind leading spaces is still caught. A refused entry
        // is dropped silently, and the result may be empty.
        const QString t = r.trimmed();
        if (!t.isEmpty() && !t.startsWith(u'-') && !t.contains(u'\r') && !t.contains(u'\n'))
            safe.append(t);
    }
    return safe;
}

QString& HelperSetting() {
    static QString helper = QStringLiteral("xdg-email");
    return helper;
}

} // namespace

QString MailHelper() {
    return HelperSetting();
}

void SetMailHelper(const QString& programName) {
    HelperSetting() = programName;
}

bool SignOn(const QString& userName, const QString& password) {
    Q_UNUSED(userName);
    Q_UNUSED(password);
    return true;
}

void SignOff() {}

QByteArray BuildUnsentMessage(const QStringList& recipients, const QString& subject, const QString& body,
                              const QStringList& nativeAttachments) {
    // Neither "_" nor "-" belongs to the base64 alphabet, so no line of an encoded part can be
    // mistaken for a delimiter.
    QByteArray boundary = "=_ZX6_";
    for (int i = 0; i < 4; ++i)
        boundary += QByteArray::number(QRandomGenerator::global()->generate(), 16);

    QByteArray out;
    out += "X-Unsent: 1" + kCrLf;
    const QStringList to = SafeRecipients(recipients);
    if (!to.isEmpty())
        out += "To: " + HeaderText(to.join(QStringLiteral(", "))) + kCrLf;
    out += "Subject: " + HeaderText(subject) + kCrLf;
    out += "Date: " + basic::Clock::Current().Now().toString(Qt::RFC2822Date).toLatin1() + kCrLf;
    out += "MIME-Version: 1.0" + kCrLf;
    // The second CR LF makes the blank line that ends the headers; each part below needs the same
    // before its content.
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + kCrLf + kCrLf;

    out += "--" + boundary + kCrLf;
    out += "Content-Type: text/plain; charset=UTF-8" + kCrLf;
    out += "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
    // Line breaks are normalised before encoding, since nothing can adjust them once they are
    // inside base64.
    out += FoldedBase64(CrLfLines(body));

    for (const QString& path : nativeAttachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            basic::Raise(basic::err::FileNotFound, QStringLiteral("Fichier introuvable : %1").arg(path));
        // Only the last path component goes into the message, not the sender's folders.
        const QString name = QFileInfo(path).fileName();
        out += "--" + boundary + kCrLf;
        out += "Content-Type: application/octet-stream" + kCrLf;
        out += "Content-Transfer-Encoding: base64" + kCrLf;
        out += "Content-Disposition: attachment; " + QuotedFileName(name) + kCrLf + kCrLf;
        out += FoldedBase64(file.readAll());
    }
    out += "--" + boundary + "--" + kCrLf;
    return out;
}

QString WriteUnsentMessage(const QStringList& recipients, const QString& subject, const QString& body,
                           const QStringList& nativeAttachments) {
    // Built before a file name is chosen, so an unreadable attachment raises without leaving a
    // file behind.
    const QByteArray message = BuildUnsentMessage(recipients, subject, body, nativeAttachments);
    const QString folder = TempFolder();
    const QString stamp = basic::Clock::Current().Now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path;
    // Messages written within the same second get distinct names: the first has no suffix, the
    // next ends in -1, then -2.
    for (int n = 0;; ++n) {
        path = folder +
               QStringLiteral("Message-%1%2.eml").arg(stamp, n ? QStringLiteral("-%1").arg(n) : QString());
        if (!fs::FileExists(path))
            break;
    }
    fs::WriteAllBytesAtomic(path, message);
    return path;
}

void Send(const QString& subject, const QString& body, const QString& attachment, bool showDialog,
          const QStringList& recipients) {
    Q_UNUSED(showDialog); // the desktop's mail program always shows its compose window
    QStringList attachments;
    if (!attachment.isEmpty()) {
        // Anything but an absolute Windows path is taken as native already. The check below runs
        // before either route is tried, and a folder counts as missing too.
        const QString native = IsWindowsAbsolutePath(attachment) ? fs::ToNative(attachment) : attachment;
        if (!QFileInfo(native).isFile())
            basic::Raise(basic::err::FileNotFound);
        attachments.append(native);
    }

    // The texts travel as separate arguments with no shell between, so quotes, spaces and line
    // breaks need no escaping.
    QStringList arguments = {QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                             QStringLiteral("--body"), body};
    for (const QString& a : attachments)
        arguments << QStringLiteral("--attach") << a;
    arguments << SafeRecipients(recipients);
    const QString helperName = MailHelper();
    if (!helperName.isEmpty()) {
        // Asked before the helper is looked up, so an interceptor can take the request even where
        // no helper is installed.
        if (InterceptLaunch({QStringLiteral("Mail"), helperName, arguments}))
            return;
        const QString helper = QStandardPaths::findExecutable(helperName);
        // Detached: some mail programs keep the helper waiting until they close.
        if (!helper.isEmpty() && QProcess::startDetached(helper, arguments))
            return;
        qCWarning(lcWinsys) << "no mail helper could start; writing the message as a file";
    }
    // The unfiltered recipients can be passed on, as BuildUnsentMessage applies SafeRecipients
    // itself.
    const QString message = WriteUnsentMessage(recipients, subject, body, attachments);
    if (!OpenUrl(message))
        basic::Raise(
            basic::err::FileNotFound,
            QStringLiteral("Aucun programme de messagerie n'a pu ouvrir le message %1").arg(message));
}

} // namespace winsys::Mail
