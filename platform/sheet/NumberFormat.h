#pragma once
#include <QChar>
#include <QString>

#include "platform/sheet/SheetTypes.h"

// Number-format codes: checking them and showing a value through them, as the user sees it.
namespace sheet {

// The separators a displayed text uses. Formula texts and definitions never use them: they keep
// "." and "," whatever the locale.
struct DisplaySeparators {
    QChar decimal = QLatin1Char(',');
    QChar thousands = QChar(0x00A0);
    QString currency = QStringLiteral("€");
};

// Process-wide. By default they follow the program's regional settings (basic::Regional()), also
// after those change; SetSeparators puts fixed ones in force until FollowRegionalSeparators.
const DisplaySeparators& Separators();
void SetSeparators(const DisplaySeparators& separators);
void FollowRegionalSeparators();

// Raises InvalidNumberFormat when the code cannot be a number format (unbalanced quotes or
// brackets, more than four sections, an empty code, more than 255 characters).
void CheckNumberFormat(const QString& code);

// The value shown through the code. Text values go through the fourth section when there is one;
// errors show their code; numbers that the code cannot hold show as "#".
QString FormatValue(const CellValue& value, const QString& code);

// Ready-made codes of the toolbar buttons.
QString CurrencyFormatCode();
inline QString PercentFormatCode() {
    return QStringLiteral("0%");
}
inline QString CommaFormatCode() {
    return QStringLiteral("#,##0.00");
}
inline QString DateFormatCode() {
    return QStringLiteral("dd/mm/yyyy");
}
inline QString FractionFormatCode() {
    return QStringLiteral("# ?/?");
}

// True when the code shows dates or times (used by typed entries and by exports).
bool IsDateFormat(const QString& code);

// Reads a typed entry with the display separators: a number, a percentage ("12,5%"), a date
// ("31/12/2024", "31/12/2024 10:30") as a serial, TRUE/FALSE ("VRAI"/"FAUX" too). Returns false
// when the text is none of these.
bool ParseEntryValue(const QString& text, CellValue& value);

} // namespace sheet
