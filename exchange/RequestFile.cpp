/*
 * Turns a request list and its scope into the bytes of a request file and back. Encode puts each
 * text on one line by swapping its line breaks for two other characters; Decode splits on CR LF
 * and swaps them back. Write and Read join this pair to the disk, and ShownName shortens a path
 * for display.
 */
#include "exchange/RequestFile.h"

#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"

#include <QStringList>

namespace RequestFile {

namespace {

const QChar kCarriageReturn(0xFF);
const QChar kLineFeed(0xFE);

QString OnOneLine(QString text) {
    return text.replace(QLatin1Char('\r'), kCarriageReturn).replace(QLatin1Char('\n'), kLineFeed);
}

QString Restored(QString text) {
    return text.replace(kCarriageReturn, QLatin1Char('\r')).replace(kLineFeed, QLatin1Char('\n'));
}

} // namespace

QByteArray Encode(const Content& content) {
    const QString crlf = QStringLiteral("\r\n");
    // The two texts are trimmed and freed of line breaks. The scope definition goes out as it is,
    // so it must hold no CR LF, or Decode would cut it short.
    const QString text = kFirstLine + crlf + OnOneLine(content.scopeText.trimmed()) + crlf +
                         OnOneLine(content.requestText.trimmed()) + crlf + content.scopeDefinition + crlf;
    return fs::EncodeText(text, fs::TextEncoding::Cp1252);
}

Content Decode(const QByteArray& bytes) {
    // Only CR LF ends a line: a lone CR or LF of the texts was written as 255 or 254.
    const QStringList lines = fs::DecodeText(bytes).split(QStringLiteral("\r\n"));
    // Four lines each ended: five pieces, the last one empty.
    if (lines.size() < 5)
        basic::Raise(basic::err::InputPastEndOfFile);
    return {Restored(lines[1]), Restored(lines[2]), lines[3]};
}

void Write(const QString& path, const Content& content) {
    if (fs::FileExists(path))
        fs::Kill(path);
    fs::WriteAllBytesAtomic(path, Encode(content));
}

Content Read(const QString& path) {
    return Decode(fs::ReadAllBytes(path));
}

QString ShownName(const QString& path) {
    const QString trimmed = path.trimmed();
    const int slash = int(trimmed.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

} // namespace RequestFile
