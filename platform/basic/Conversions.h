#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>

// Conversions with the semantics of the original language. A QVariant plays the part of its
// Variant: an invalid QVariant is Empty (0, "" or False), one holding std::nullptr_t is Null (error
// 94 for every conversion but CStr of Empty). Numbers in text are read with the regional settings.
namespace basic {

bool IsEmpty(const QVariant& value);
bool IsNull(const QVariant& value);
// A Null value, as the database layer hands it over.
QVariant NullValue();
// Numbers, Empty and texts that CDbl reads.
bool IsNumeric(const QVariant& value);

// Round half to even, then error 6 outside the 16-bit (CInt) or 32-bit (CLng) range.
int16_t CInt(double value);
int16_t CInt(const QVariant& value);
int32_t CLng(double value);
int32_t CLng(const QVariant& value);
float CSng(const QVariant& value);
// Texts: leading and trailing blanks, a sign before or after, parentheses for a negative amount,
// the regional decimal and thousands separators, the currency symbol, an exponent, &H and &O
// prefixes. Anything else is error 13; a value beyond the double range is error 6.
double CDbl(const QVariant& value);
// Numbers with the regional decimal separator (15 significant digits, 7 for a float), Booleans
// as "True"/"False", dates in the general date form.
QString CStr(const QVariant& value);
// Numbers: zero is False. Texts: "True"/"False" (and "Vrai"/"Faux") in any case, or a number.
bool CBool(const QVariant& value);

// Reads the number a text begins with: "." is the only decimal point, blanks, tabs and line feeds
// are skipped anywhere, &H/&O prefixes give 16-bit values up to four digits and 32-bit values up to
// eight; 0 when no number leads.
double Val(const QString& text);

// Text of a number as CStr gives it (regional decimal separator, 15 significant digits).
QString NumberToText(double value, int significantDigits = 15);
// CDbl of a text without raising: false when it is no number.
bool TryParseNumber(const QString& text, double& result);

// Largest whole number not above the value.
double Int(double value);
// The whole part of a number read from a file, held within [low, high]; a value that is no
// number gives `low`. Unlike a cast, defined for every value a damaged file may hold.
int ClampToInt(double value, int low, int high);
// Whole part, towards zero.
double Fix(double value);
// Half to even at the given decimals (error 5 for negative decimals).
double Round(double value, int digits = 0);

// Hexadecimal and octal texts, as Hex$ and Oct$ (two's complement of 32 bits for negatives).
QString Hex(int64_t value);
QString Oct(int64_t value);

} // namespace basic
