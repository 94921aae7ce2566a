#pragma once
#include <QString>

// The request file ".REQ": a request list with its scope, four lines of text in the Windows ANSI
// code page, each ended by CR LF: a fixed first line, the scope text, the request text and the
// scope definition. The line breaks of the two texts are kept on their line as characters 255
// (CR) and 254 (LF).
namespace RequestFile {

inline const QString kFirstLine = QStringLiteral("Handling file for Zexora Request");

struct Content {
    QString scopeText;
    QString requestText;
    QString scopeDefinition;
};

// The file's bytes for this content (texts trimmed).
QByteArray Encode(const Content& content);
// The content of a file's bytes; basic::Error 62 when they are short of four lines.
Content Decode(const QByteArray& bytes);

// Writes the file at a Windows path, deleting an existing one first; the file layer's error
// when it cannot be deleted or written.
void Write(const QString& path, const Content& content);
// Reads the file at a Windows path; the file layer's error, or 62 for a file short of its lines.
Content Read(const QString& path);

// The name the window shows for a path: the part after the last "\", else the whole trimmed path.
QString ShownName(const QString& path);

} // namespace RequestFile
