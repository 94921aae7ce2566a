/*
 * Rewrites chosen fields of many table rows through one UPDATE whose text the constructor builds
 * once. The setters convert and check a value for its field, then park it in a slot; Write binds
 * the slots and the row id and runs the statement. Slots outlive a Write, so a caller need only
 * set what differs from the previous row. SetNumber, SetText and SetNull pass a value among
 * themselves until its kind fits the field, and a refusal is raised before the slot changes.
 */
#include "platform/db/RowWriter.h"

#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/Values.h"

#include <cmath>
#include <sqlite3.h>

namespace db {

using detail::QuoteId;

// Defined here because the header only forward-declares Connection, whose StmtSlot this holds.
struct RowWriter::Slot {
    detail::Connection::StmtSlot statement;
};

RowWriter::RowWriter(Recordset& records, const std::vector<int>& ordinals) : slot_(std::make_unique<Slot>()) {
    records.CheckOpen();
    records.CheckWriteAllowed();
    Recordset::Impl& d = *records.d_;
    conn_ = d.conn;
    const TableInfo& t = d.table;
    QString sets;
    int n = 0;
    // Slot i stands for ordinals[i] and becomes parameter i + 1, so fields_, primary_ and values_
    // must stay in step with the SET list.
    for (int ordinal : ordinals) {
        if (ordinal < 0 || ordinal >= int(t.fields.size()))
            Raise(err::ItemNotFound, QString::number(ordinal));
        const FieldInfo& f = t.fields[size_t(ordinal)];
        if (d.filter && d.filter->Protects(t.name, f.name))
            Raise(err::ReadOnly, f.name);
        bool key = false;
        for (const IndexInfo& x : t.indexes)
            if (x.primary)
                for (const QString& name : x.fields)
                    key = key || SameName(name, f.name);
        sets += (sets.isEmpty() ? QString() : QStringLiteral(",")) + QuoteId(f.name) + QStringLiteral(" = ?%1").arg(++n);
        fields_.push_back(f);
        primary_.push_back(key);
    }
    values_.resize(fields_.size());
    // For fields Qty and Price of Lines, n ends at 2 and the text reads UPDATE Lines SET Qty =
    // ?1,Price = ?2 WHERE "_rid" = ?3, with the names quoted.
    sql_ = QStringLiteral("UPDATE %1 SET %2 WHERE \"_rid\" = ?%3").arg(QuoteId(t.name), sets).arg(n + 1).toUtf8();
}

// Must stay in this file: unique_ptr needs the complete Slot to destroy it.
RowWriter::~RowWriter() = default;

const FieldInfo* RowWriter::FieldOf(int slot) const {
    if (slot < 0 || slot >= int(fields_.size()))
        Raise(err::ItemNotFound, QString::number(slot));
    return &fields_[size_t(slot)];
}

void RowWriter::SetNumber(int slot, double value) {
    const FieldInfo& f = *FieldOf(slot);
    Value& v = values_[size_t(slot)];
    switch (f.type) {
    case dbDouble:
    case dbDate:
        // SQLite would turn a bound NaN into NULL, so without this test it would slip past the
        // Null rules of SetNull.
        if (!std::isfinite(value))
            Raise(err::NumericOverflow, f.name);
        v.kind = Value::Real;
        v.real = value;
        return;
    case dbSingle: {
        double narrowed = 0;
        if (!JetSingle(value, narrowed))
            Raise(err::NumericOverflow, f.name);
        v.kind = Value::Real;
        v.real = narrowed;
        return;
    }
    default: {
        // Any other field converts the number as an assignment to it would.
        const QVariant stored = ConvertForField(f, QVariant(value));
        // The converted value's type picks the slot's kind. A text field gets a string here and
        // goes on to SetText, which does not come back to SetNumber for such a field.
        if (IsNull(stored)) {
            SetNull(slot);
        } else if (stored.typeId() == QMetaType::QString) {
            SetText(slot, stored.toString());
        } else if (stored.typeId() == QMetaType::LongLong) {
            SetInteger(slot, stored.toLongLong());
        } else {
            v.kind = Value::Real;
            v.real = stored.toDouble();
        }
        return;
    }
    }
}

void RowWriter::SetText(int slot, const QString& value) {
    const FieldInfo& f = *FieldOf(slot);
    // A null text is Null, as it is for an assignment to the field.
    if (value.isNull()) {
        SetNull(slot);
        return;
    }
    // A field of another type takes the converted value through the matching setter; a byte array
    // is refused, as no slot kind can hold it.
    if (f.type != dbText && f.type != dbMemo) {
        const QVariant stored = ConvertForField(f, QVariant(value));
        if (IsNull(stored))
            SetNull(slot);
        else if (stored.typeId() == QMetaType::LongLong)
            SetInteger(slot, stored.toLongLong());
        else if (stored.typeId() == QMetaType::QByteArray)
            Raise(err::ConversionError, f.name);
        else
            SetNumber(slot, stored.toDouble());
        return;
    }
    if (f.type == dbText && CodePointLength(value) > f.size)
        Raise(err::FieldTooSmall, f.name);
    // Null texts have already left above, so this concerns only "" and depends on the field's own
    // setting.
    if (value.isEmpty() && !f.allowZeroLength)
        Raise(err::ZeroLength, f.name);
    Value& v = values_[size_t(slot)];
    // A walk writes the same few texts row after row: each is encoded once.
    if (v.kind != Value::Text || v.text != value) {
        v.text = value;
        v.utf8 = value.toUtf8();
    }
    v.kind = Value::Text;
}

// Makes no slot check: its callers have already gone through FieldOf.
void RowWriter::SetInteger(int slot, int64_t value) {
    Value& v = values_[size_t(slot)];
    v.kind = Value::Integer;
    v.integer = value;
}

bool RowWriter::Held(int slot, double& value) const {
    const FieldInfo& f = *FieldOf(slot);
    const Value& v = values_[size_t(slot)];
    // Only the plain numbers read back as they were bound.
    if ((f.type != dbDouble && f.type != dbSingle) || v.kind != Value::Real)
        return false;
    value = v.real;
    return true;
}

void RowWriter::SetNull(int slot) {
    const FieldInfo& f = *FieldOf(slot);
    // Tested before the key and required rules, so a Null given to a Boolean field is stored as 0
    // even where those would refuse it.
    if (f.type == dbBoolean) {
        SetInteger(slot, 0);
        return;
    }
    if (primary_[size_t(slot)])
        Raise(err::NullInIndex, f.name);
    if (f.required)
        Raise(err::RequiredNull, f.name);
    values_[size_t(slot)].kind = Value::Null;
}

void RowWriter::Write(int64_t rowId) {
    detail::Connection& c = *conn_;
    c.BeforeWrite();
    detail::Stmt s = c.Prepare(sql_, slot_->statement);
    sqlite3_stmt* st = s.get();
    int n = 0;
    for (const Value& v : values_) {
        ++n;
        switch (v.kind) {
        case Value::Null:
            sqlite3_bind_null(st, n);
            break;
        case Value::Integer:
            sqlite3_bind_int64(st, n, v.integer);
            break;
        case Value::Real:
            sqlite3_bind_double(st, n, v.real);
            break;
        case Value::Text:
            // SQLITE_STATIC makes no copy: the bytes in values_ must stay unchanged until the
            // statement has run.
            sqlite3_bind_text(st, n, v.utf8.constData(), int(v.utf8.size()), SQLITE_STATIC);
            break;
        }
    }
    // After the loop n equals the number of slots, so the row id lands on the last parameter.
    sqlite3_bind_int64(st, n + 1, rowId);
    // SQLite counts a matched row even if its values stay the same, so 0 means that no row has
    // this id.
    if (s.Run() == 0)
        Raise(err::RecordDeleted);
    c.AfterWrite();
}

} // namespace db
