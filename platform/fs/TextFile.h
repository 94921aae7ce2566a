#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fs {

// How a text file's bytes become characters: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252.
QString DecodeText(const QByteArray& bytes);

enum class TextEncoding { Cp1252, Utf8 };

// Whole-file reads and writes with the numbered failures of the file layer (53, 70, 75, 76...).
QByteArray ReadAllBytes(const QString& windowsPath);
// Writes to a temporary file in the same folder and renames it over the target, so the target is
// never half-written; fails with 70 when the target is in use by another opener.
void WriteAllBytesAtomic(const QString& windowsPath, const QByteArray& bytes);

// Lines split at CR LF, CR or LF; a final line break does not start an empty line.
QStringList ReadTextLines(const QString& windowsPath);
// Each line followed by CR LF, atomically.
void WriteTextLines(const QString& windowsPath, const QStringList& lines,
                    TextEncoding encoding = TextEncoding::Cp1252);

} // namespace fs
