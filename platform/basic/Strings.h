#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

// String routines of the original language, counted in characters, positions 1-based. Negative
// lengths and positions below 1 are error 5, as there.
namespace basic {

inline constexpr int vbBinaryCompare = 0;
inline constexpr int vbTextCompare = 1;

int Len(const QString& text);
QString Mid(const QString& text, int start);
QString Mid(const QString& text, int start, int length);
QString Left(const QString& text, int length);
QString Right(const QString& text, int length);
// 0 when not found; an empty searched text is found at the start.
int InStr(const QString& text, const QString& searched);
int InStr(int start, const QString& text, const QString& searched, int compare = vbBinaryCompare);
// start -1 searches from the end.
int InStrRev(const QString& text, const QString& searched, int start = -1, int compare = vbBinaryCompare);
// Blanks (spaces) only; tabs and line breaks stay.
QString Trim(const QString& text);
QString LTrim(const QString& text);
QString RTrim(const QString& text);
QString UCase(const QString& text);
QString LCase(const QString& text);
QString Space(int count);
QString String(int count, QChar character);
// The first character of the text (error 5 when empty).
QString String(int count, const QString& character);
// The result starts at `start`, as the original's Replace returned it; count -1 replaces all.
QString Replace(const QString& text, const QString& find, const QString& replacement, int start = 1,
                int count = -1, int compare = vbBinaryCompare);
// An empty text gives no element; an empty delimiter gives the whole text; limit -1 is no limit.
QStringList Split(const QString& text, const QString& delimiter = QStringLiteral(" "), int limit = -1,
                  int compare = vbBinaryCompare);
QString Join(const QStringList& parts, const QString& delimiter = QStringLiteral(" "));
// -1, 0 or 1. Text comparison ignores case and orders as the language does (accents count).
int StrComp(const QString& a, const QString& b, int compare = vbBinaryCompare);
// First letter of every blank-separated word upper case, every other letter lower case.
QString ProperCase(const QString& text);
QString StrReverse(const QString& text);
// Windows-1252 codes: Chr(128) is "€"; Asc of a character outside the code page is 63 ("?").
QString Chr(int code);
int Asc(const QString& text);
// UTF-16 codes.
QString ChrW(int code);
int AscW(const QString& text);

} // namespace basic
