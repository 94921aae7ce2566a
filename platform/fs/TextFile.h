#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fs {

// How a text file's bytes become characters: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252.
QString DecodeText(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);

// Cp1252OrUtf8: Windows-1252 when every character fits, else the whole text in UTF-8 (for the
// line-based formats that may carry Linux file names).
enum class TextEncoding { Cp1252, Utf8, Cp1252OrUtf8 };

QByteArray EncodeText(const QString& text, TextEncoding encoding);

// Whole-file reads and writes with the numbered failures of the file layer (53, 70, 75, 76...).
// A read is an opener for reading: it fails with 70 while another opener denies reading.
QByteArray ReadAllBytes(const QString& windowsPath);
// Writes to a temporary file in the same folder and renames it over the target, so the target is
// never half-written; fails with 70 when the target is in use by another opener.
void WriteAllBytesAtomic(const QString& windowsPath, const QByteArray& bytes);
QByteArray ReadAllBytesNative(const QString& nativePath);
void WriteAllBytesAtomicNative(const QString& nativePath, const QByteArray& bytes);
// The same without waiting for the bytes to reach the disk: for a file that hands data over to
// another part of the running program, which reads it back at once and has no use for it after a
// crash. Readers still never meet it half written.
void WriteAllBytesAtomicUnsynced(const QString& windowsPath, const QByteArray& bytes);

// Lines split at CR LF, CR or LF; a final line break does not start an empty line.
QStringList SplitLines(const QString& text);
QStringList ReadTextLines(const QString& windowsPath);
// Each line followed by CR LF, atomically.
void WriteTextLines(const QString& windowsPath, const QStringList& lines,
                    TextEncoding encoding = TextEncoding::Cp1252);

} // namespace fs
