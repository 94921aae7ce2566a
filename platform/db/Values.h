#pragma once
#include "platform/db/Schema.h"

#include <QVariant>
#include <functional>
#include <optional>
#include <sqlite3.h>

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

// A field's typed reads of its value `v`: 94 on Null, 13 on a value of another kind (6 for a
// number out of a Long's range).
double DoubleOfValue(const QVariant& v);
int32_t IntOfValue(const QVariant& v);
QString TextOfValue(const QVariant& v);

// The length of a text as a text field's size counts it: in characters, a surrogate pair one.
int CodePointLength(const QString& s);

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

// A column as SQLite returned it, its text or blob bytes where the caller keeps them: a row can
// be kept this way and its fields converted only when they are read.
struct RawColumn {
    int type = 5; // SQLITE_NULL (checked where the values are read)
    int64_t integer = 0;
    double real = 0;
    const char* bytes = nullptr;
    int size = 0;
};
// A value for a field of `type` (-1: any), `bytes` pointing into the value until it changes; null
// bytes for a text mean the conversion ran out of memory.
inline RawColumn RawOfValue(sqlite3_value* v, int16_t type) {
    RawColumn c;
    c.type = sqlite3_value_type(v);
    // A Boolean reads any stored value as SQLite's integer of it; that conversion keeps the
    // column's text in place, so it can come first.
    if (type == dbBoolean && c.type != SQLITE_NULL)
        c.integer = sqlite3_value_int64(v);
    switch (c.type) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        c.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        c.real = sqlite3_value_double(v);
        break;
    case SQLITE_BLOB:
        c.bytes = static_cast<const char*>(sqlite3_value_blob(v));
        c.size = sqlite3_value_bytes(v);
        break;
    default:
        c.bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        c.size = sqlite3_value_bytes(v);
        break;
    }
    return c;
}

// The column for a field of `type` (-1: any), `bytes` pointing into the statement's row until its
// next step.
inline RawColumn ReadRawColumn(sqlite3_stmt* stmt, int col, int16_t type) {
    // One look-up of the column, then its value read directly: a connection is used by one thread
    // at a time, so the value needs none of the checks that each column routine repeats.
    RawColumn c = RawOfValue(sqlite3_column_value(stmt, col), type);
    // Out of memory while converting: the column routine records the failure on the statement,
    // so that it is raised instead of read as an empty text.
    if (c.type == SQLITE_TEXT && !c.bytes)
        c.bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return c;
}

// What ColumnValue (read for a field of `type`) and ColumnRaw return for that column.
QVariant RawValue(const RawColumn& c, int16_t type);
QVariant RawStored(const RawColumn& c);
} // namespace detail

} // namespace db
