#pragma once
#include "platform/db/Recordset.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace db {

namespace detail {
class Connection;
}

// The same fields of many rows of a recordset's table rewritten by row id, for a walk that read
// the rows by another pass (Database::ReadRows selecting "_rid"): one prepared UPDATE of those
// fields, values bound as what they are, no edit buffer. The rules are those of Edit and Update:
// the rights are checked once for the fields, each value is refused as the field would refuse it
// (3163, 3314, 3315, 3349, 3421) before anything is written, writes go into the transaction the
// workspace holds (else into the connection's batch), and 3167 when the row is gone. The cursor
// and its rows read ahead are left alone and read the new values at their next move.
class RowWriter {
public:
    // `ordinals` are fields of the recordset's table, in the order of the slots of Set*.
    RowWriter(Recordset& records, const std::vector<int>& ordinals);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void SetNumber(int slot, double value);
    void SetText(int slot, const QString& value);
    void SetNull(int slot);
    // The number slot `slot` holds as its field will store it; false for a Null or a text.
    bool Held(int slot, double& value) const;
    // The values set written into row `rowId`; each slot keeps its value for the next row.
    void Write(int64_t rowId);

private:
    struct Value {
        enum Kind : uint8_t { Null, Integer, Real, Text } kind = Null;
        int64_t integer = 0;
        double real = 0;
        QString text;
        QByteArray utf8;
    };
    const FieldInfo* FieldOf(int slot) const;
    // A value already converted for its field.
    void SetInteger(int slot, int64_t value);
    std::shared_ptr<detail::Connection> conn_;
    std::vector<FieldInfo> fields_;
    // Per slot: the field belongs to the primary key, which refuses Null.
    std::vector<bool> primary_;
    std::vector<Value> values_;
    QByteArray sql_;
    struct Slot;
    std::unique_ptr<Slot> slot_;
};

} // namespace db
