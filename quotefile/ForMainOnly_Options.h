#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <optional>

// The options of a quotation: label and value rows of OptionsTable (numbers and flags) and of
// OptionsTextTable (texts). Labels are compared without regard to case; a label has at most 40
// characters and a text value at most 250.
namespace ForMainOnly {

inline constexpr int OptionLabelLength = 40;
inline constexpr int OptionTextLength = 250;

// The numeric option of the current quotation (its build-up connection); 0 when the row is
// missing, the label is too long, no quotation is open or the table cannot be read. Never fails.
double GetQuotationOption(const QString& label);
// Stores the value under the label of the current quotation, adding the row when missing. Never
// fails and never shows anything; a label longer than 40 characters is not stored at all.
void SetQuotationOption(const QString& label, double value);

// The same on a given database.
double GetQuotationOptionIn(db::Database& database, const QString& label);
void SetQuotationOptionIn(db::Database& database, const QString& label, double value);

// Text options on a given database: the stored text, nothing when the row is missing (or its
// value is Null). Errors of the engine reach the caller (3078 without the table).
std::optional<QString> GetQuotationTextOption(db::Database& database, const QString& label);
// Adds the row when missing, else replaces its value. A label over 40 or a value over 250
// characters raises 3163 and changes nothing.
void SetQuotationTextOption(db::Database& database, const QString& label, const QString& value);

} // namespace ForMainOnly
