/*
 * Gives typed access to one column of a recordset and holds the column's definition. A field with
 * an owner passes reads and writes on to it by index_; without one, a read raises 3021 and a write
 * 3020. The typed readers pass the current value to the free conversion functions, which refuse a
 * Null with 94.
 */
#include "platform/db/Field.h"

#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"

#include <cmath>

namespace db {

Field::Field(const QString& name, int16_t type, int32_t size) {
    info_.name = name;
    SetType(type);
    // SetType ran before the requested size was known, so a text field sets it here; other types
    // ignore `size`.
    if (type == dbText)
        info_.size = size > 0 ? size : kDefaultTextSize;
}

void Field::SetType(int16_t type) {
    info_.type = type;
    info_.size = StandardSize(type, type == dbText ? (info_.size > 0 ? info_.size : kDefaultTextSize) : 0);
}

const QVariant& Field::Value() const {
    return Current();
}

const QVariant& Field::Current() const {
    if (!owner_)
        Raise(err::NoCurrentRecord);
    return owner_->CurrentValue(index_);
}

void Field::SetValue(const QVariant& v) {
    if (!owner_)
        Raise(err::UpdateWithoutEdit);
    owner_->SetBufferValue(index_, v);
}

bool Field::IsNull() const {
    // Qualified because the plain name would find this member instead.
    return db::IsNull(Current());
}

double Field::asDouble() const {
    return DoubleOfValue(Current());
}

int32_t Field::asInt() const {
    return IntOfValue(Current());
}

QString Field::asText() const {
    return TextOfValue(Current());
}

double DoubleOfValue(const QVariant& v) {
    if (db::IsNull(v))
        Raise(err::InvalidUseOfNull);
    bool ok = false;
    double d = v.toDouble(&ok);
    // QVariant would convert bytes spelling a number, so blobs are refused explicitly; the text
    // "12.5" passes.
    if (!ok || v.typeId() == QMetaType::QByteArray)
        Raise(err::TypeMismatch);
    return d;
}

int32_t IntOfValue(const QVariant& v) {
    double d = DoubleOfValue(v);
    // Tested before rounding, so 2147483647.4 is refused. In the default rounding mode halves go
    // to the even number: 2.5 gives 2, 3.5 gives 4.
    if (d < -2147483648.0 || d > 2147483647.0)
        Raise(6);
    return int32_t(std::nearbyint(d));
}

QString TextOfValue(const QVariant& v) {
    if (db::IsNull(v))
        Raise(err::InvalidUseOfNull);
    if (v.typeId() == QMetaType::QByteArray)
        Raise(err::TypeMismatch);
    return v.toString();
}

int64_t Field::FieldSize() const {
    const QVariant& v = Current();
    if (db::IsNull(v))
        return 0;
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().size();
    return v.toString().size();
}

QVariant Field::GetChunk(int64_t offset, int64_t count) const {
    const QVariant& v = Current();
    if (db::IsNull(v))
        return QVariant();
    // A negative count would make mid return everything to the end. A count that is too long is
    // cut: "abcdef" from 4 for 5 gives "ef".
    if (offset < 0 || count < 0)
        Raise(err::InvalidArgument);
    if (v.typeId() == QMetaType::QByteArray)
        return QVariant(v.toByteArray().mid(offset, count));
    return QVariant(v.toString().mid(offset, count));
}

void Field::AppendChunk(const QVariant& data) {
    if (!owner_)
        Raise(err::UpdateWithoutEdit);
    owner_->AppendChunkTo(index_, data);
}

} // namespace db
