#pragma once
#include <QByteArray>
#include <QString>

namespace basic {

// Windows-1252, with the five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped to U+0081...
// and back, so that any byte sequence round-trips.
QString FromCp1252(const QByteArray& bytes);
// Characters the code page cannot hold become "?"; `lossless` tells whether that happened.
QByteArray ToCp1252(const QString& text, bool* lossless = nullptr);
// True when every character of the text has a Windows-1252 byte.
bool FitsCp1252(const QString& text);

} // namespace basic
