#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace db {

class Database;

// Rows read from one database to be written into another, each value kept as Database::Execute
// would bind what RowView::Value returns for it (Boolean -1/0, Currency scaled back, ...), texts
// kept in UTF-8: the rows cross between two connections without their values going through
// QVariant and UTF-16 on the way.
class CarriedRows {
public:
    // Every row of a read-only query of `source`, its columns typed as Database::ReadRows types
    // them; the first `numbers` columns are kept apart as numbers (0 for a null), the others carried.
    CarriedRows(Database& source, const QString& sql, const QVariantList& params, int numbers = 0);
    CarriedRows() = default;

    size_t Count() const { return count_; }
    double Number(size_t row, int column) const { return kept_[row * size_t(numbers_) + size_t(column)]; }
    int Width() const { return width_; }

private:
    friend void InsertRows(Database&, const QString&, const QString&, const CarriedRows&, size_t,
                           const std::function<void(size_t, QVariantList&)>&);
    struct Value {
        enum Kind : uint8_t { Null, Integer, Real, Text, Blob } kind = Null;
        int64_t integer = 0;
        double real = 0;
        QByteArray bytes;
    };
    std::vector<Value> values_;
    std::vector<double> kept_;
    int numbers_ = 0;
    int width_ = 0;
    size_t count_ = 0;
};

// The first `count` rows of `rows` inserted into `table`, one statement prepared once and run again
// for each row. `columns` are the quoted names joined by ", ": first those whose values
// `leading(i, values)` appends for row i (a key, a number worked out from the row), then the row's
// carried ones. The rules are Execute's: 3027 on a handle that may not write; the rows go into the
// transaction open on the connection (else into its batch), each row all or nothing; 3001 when a
// row's leading values are not as many as the first row's.
void InsertRows(Database& database, const QString& table, const QString& columns, const CarriedRows& rows,
                size_t count, const std::function<void(size_t, QVariantList&)>& leading);

} // namespace db
