/*
 * Reads a query's whole result into memory and writes it to a table, possibly of another database,
 * with values the caller puts in front of each row. The constructor keeps the first columns aside
 * as doubles and stores the rest in one flat array, row after row, already in the form SQLite will
 * bind. InsertRows then runs one prepared statement per row, binding the caller's leading values
 * first and the carried ones after them. The rows must outlive that call, since text and blobs are
 * bound without a copy.
 */
#include "platform/db/RowInserter.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"

#include <QByteArrayView>
#include <algorithm>
#include <sqlite3.h>

namespace db {

CarriedRows::CarriedRows(Database& source, const QString& sql, const QVariantList& params, int numbers)
    : numbers_(std::max(numbers, 0)) {
    // Typed as ReadRows types them.
    bool more = false;
    std::vector<int16_t> types;
    detail::Stmt s = source.Conn()->OpenQuery(sql, params, more, types);
    const int columns = sqlite3_column_count(s.get());
    // With 5 columns and numbers_ 2, three are carried per row; with numbers_ 7 the width is 0 and
    // the loop still counts the rows.
    width_ = std::max(columns - numbers_, 0);
    // OpenQuery has already stepped to the first row when more is true, so each row is read before
    // the next Step().
    for (; more; more = s.Step(), ++count_) {
        // Rows come by the thousand: the storage grows in large steps.
        if (values_.size() == values_.capacity())
            values_.reserve(std::max<size_t>(values_.size() * 2, size_t(width_) * 1024));
        for (int k = 0; k < numbers_ && k < columns; ++k) {
            const detail::RawColumn raw = detail::ReadRawColumn(s.get(), k, types[size_t(k)]);
            kept_.push_back(detail::RawValue(raw, types[size_t(k)]).toDouble());
        }
        for (int k = numbers_; k < columns; ++k) {
            const int16_t type = types[size_t(k)];
            const detail::RawColumn raw = detail::ReadRawColumn(s.get(), k, type);
            // The value RawValue gives, as BindValue would bind it.
            Value v;
            if (raw.type == SQLITE_NULL) {
                // A NULL Boolean is carried as an integer, not as NULL.
                if (type == dbBoolean)
                    v.kind = Value::Integer;
            } else if (type == dbBoolean) {
                v.kind = Value::Integer;
                // True is -1 here, so a stored 1 is carried as -1.
                v.integer = raw.integer != 0 ? -1 : 0;
            } else if ((type == dbByte || type == dbInteger || type == dbLong) && raw.type == SQLITE_INTEGER) {
                v.kind = Value::Integer;
                v.integer = int(raw.integer);
            } else if (type == dbCurrency && raw.type == SQLITE_INTEGER) {
                v.kind = Value::Real;
                // Currency is held as an integer count of ten-thousandths: 12500 becomes 1.25.
                v.real = double(raw.integer) / 10000.0;
            } else if ((type == dbSingle || type == dbDouble || type == dbDate) && raw.type == SQLITE_INTEGER) {
                v.kind = Value::Real;
                v.real = double(raw.integer);
            } else if (raw.type == SQLITE_INTEGER) {
                v.kind = Value::Integer;
                v.integer = raw.integer;
            } else if (raw.type == SQLITE_FLOAT) {
                v.kind = Value::Real;
                v.real = raw.real;
            } else if (raw.type == SQLITE_BLOB) {
                v.kind = Value::Blob;
                v.bytes = QByteArray(raw.bytes, raw.size);
            } else {
                // Through QString and back, as the value would go, changes only what is no UTF-8
                // and a leading byte order mark, which the decoding drops.
                v.kind = Value::Text;
                const QByteArrayView text(raw.bytes, raw.size);
                const bool unchanged = text.isValidUtf8() && !text.startsWith("\xEF\xBB\xBF");
                v.bytes = unchanged ? text.toByteArray() : QString::fromUtf8(text).toUtf8();
            }
            values_.push_back(std::move(v));
        }
    }
}

void InsertRows(Database& database, const QString& table, const QString& columns, const CarriedRows& rows,
                size_t count, const std::function<void(size_t, QVariantList&)>& leading) {
    count = std::min(count, rows.Count());
    if (count == 0)
        return;
    if (!database.Updatable() || database.GetWriteFilter().refuseAll)
        Raise(err::ReadOnly, database.Name());
    const std::shared_ptr<detail::Connection>& c = database.Conn();
    QVariantList values;
    // Row 0 is asked for before the statement is prepared, because its size fixes the number of
    // markers; the loop therefore calls leading only from row 1 on.
    leading(0, values);
    const int ahead = int(values.size());
    const int width = ahead + rows.width_;
    if (width == 0)
        Raise(err::InvalidArgument, table);
    // One row a statement: SQLite runs a statement of many rows no faster per row.
    QString marks = QStringLiteral("?");
    for (int i = 1; i < width; ++i)
        marks += QStringLiteral(",?");
    // The table name is quoted but columns goes in as SQL text, so it must list the leading
    // columns first, then the carried ones, width in all.
    detail::Stmt s = c->Prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(detail::QuoteId(table), columns, marks));
    sqlite3_stmt* st = s.get();
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            values.clear();
            leading(i, values);
            // A different count would leave the carried values out of step with their markers.
            if (values.size() != ahead)
                Raise(err::InvalidArgument, table);
        }
        s.BindAll(values, 1);
        const CarriedRows::Value* row = rows.values_.data() + i * size_t(rows.width_);
        for (int k = 0; k < rows.width_; ++k) {
            const CarriedRows::Value& v = row[k];
            // SQLite numbers parameters from 1: with two leading values the first carried one goes
            // to 3.
            const int at = 1 + ahead + k;
            switch (v.kind) {
            case CarriedRows::Value::Null:
                sqlite3_bind_null(st, at);
                break;
            case CarriedRows::Value::Integer:
                sqlite3_bind_int64(st, at, v.integer);
                break;
            case CarriedRows::Value::Real:
                sqlite3_bind_double(st, at, v.real);
                break;
            case CarriedRows::Value::Text:
                // constData() is never null, so an empty string is bound as empty text, where a
                // null pointer would give NULL.
                sqlite3_bind_text(st, at, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
                break;
            case CarriedRows::Value::Blob:
                sqlite3_bind_blob(st, at, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
                break;
            }
        }
        c->BeforeLongWrite();
        c->BeforeWrite();
        s.Run();
        c->AfterWrite();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next row depends on this.
        s.Reset();
    }
}

} // namespace db
