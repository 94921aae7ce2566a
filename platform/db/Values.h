#pragma once
#include "platform/db/Schema.h"

#include <QVariant>
#include <functional>
#include <optional>

struct sqlite3_stmt;

// How values cross between the callers' variants and the stored columns, with the engine's
// conversions and refusals.
namespace db {

// Text <-> number conversions follow the regional settings, which `core` owns; it installs its
// own conversions at start-up. Until then the decimal separator of the system locale is used.
using TextToNumberHook = std::function<std::optional<double>(const QString&)>;
using NumberToTextHook = std::function<QString(double)>;
void SetTextToNumberHook(TextToNumberHook hook);
void SetNumberToTextHook(NumberToTextHook hook);

// True for a variant that stands for Null.
bool IsNull(const QVariant& v);

// The value a field stores when `v` is assigned to it; raises 3163, 3349, 3421 like the engine.
QVariant ConvertForField(const FieldInfo& field, const QVariant& v);

// The value of a default expression as the copy buffer of AddNew holds it (Null when none).
QVariant DefaultValueOf(const FieldInfo& field);
// The same expression as an SQL literal for the column's DEFAULT clause; empty when none. Only
// numbers and quoted texts are accepted (3001 otherwise), so nothing else reaches the DDL text.
QString DefaultSqlLiteral(const FieldInfo& field);

// Day serial of a date and time (days since 30 Dec 1899, time as the fraction).
double DateSerialOf(const QDateTime& dt);

namespace detail {
void BindValue(sqlite3_stmt* stmt, int index, const QVariant& v);
// The column as the field's type reads it (Boolean -1/0, Currency scaled back...).
QVariant ColumnValue(sqlite3_stmt* stmt, int col, int16_t type);
// The column by its stored type.
QVariant ColumnRaw(sqlite3_stmt* stmt, int col);
} // namespace detail

} // namespace db
