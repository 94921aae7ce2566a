#pragma once
#include <QString>
#include <QVariant>

namespace basic {

// Format of the original language. Numbers: "0", "#", ".", ",", "%", "E+"/"E-", literal
// characters, "\" escapes and quoted texts, up to four sections separated by ";" (positive,
// negative, zero, Null), and the named forms "General Number", "Currency", "Fixed", "Standard",
// "Percent", "Scientific", "Yes/No", "True/False", "On/Off". Dates (date values, or numbers with a
// date pattern): d dd ddd dddd ddddd dddddd, w ww, m mm mmm mmmm (minutes after an hour or before a
// second), q, y yy yyyy, h hh, n nn, s ss, ttttt, c, AM/PM am/pm A/P a/p AMPM, "/" and ":" as the
// regional separators, and the named forms "General Date", "Long Date", "Medium Date", "Short
// Date", "Long Time", "Medium Time", "Short Time". Texts: "@", "&", "<", ">", "!". Separators, names
// and forms come from the regional settings. Empty and Null give "" (or the fourth section).
QString Format(const QVariant& value, const QString& pattern = {});

} // namespace basic
