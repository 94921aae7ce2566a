#pragma once
#include "platform/db/Schema.h"

#include <QVariant>

namespace db {

class Recordset;

// A field: its definition (as a table declares it) and, for a field of a recordset, the value of
// the current record or of the edit buffer.
class Field {
public:
    Field() = default;
    Field(const QString& name, int16_t type, int32_t size = 0);
    explicit Field(FieldInfo info) : info_(std::move(info)) {}

    const QString& Name() const { return info_.name; }
    void SetName(const QString& name) { info_.name = name; }
    int16_t Type() const { return info_.type; }
    void SetType(int16_t type);
    int32_t Size() const { return StandardSize(info_.type, info_.size); }
    void SetSize(int32_t size) { info_.size = size; }
    bool AllowZeroLength() const { return info_.allowZeroLength; }
    void SetAllowZeroLength(bool v) { info_.allowZeroLength = v; }
    bool Required() const { return info_.required; }
    void SetRequired(bool v) { info_.required = v; }
    const QString& DefaultValue() const { return info_.defaultValue; }
    void SetDefaultValue(const QString& expression) { info_.defaultValue = expression; }
    int16_t OrdinalPosition() const { return info_.ordinal; }
    int32_t Attributes() const { return info_.attributes; }
    const FieldInfo& Info() const { return info_; }

    // Value of the current record (or of the pending edit): Null, the field's type, or bytes for a
    // Memo that holds bytes. 3021 without a current record, 3167 on a deleted one. The value is
    // the recordset's own, read in place: it holds until the next move, edit or write, and a
    // caller that keeps it longer keeps a copy.
    const QVariant& Value() const;
    // Changes the edit buffer; converts like the engine and raises 3163, 3349, 3421 leaving the
    // buffer as it was; 3020 without Edit or AddNew.
    void SetValue(const QVariant& v);
    Field& operator=(const QVariant& v) {
        SetValue(v);
        return *this;
    }
    bool IsNull() const;

    // Typed reads: 94 on Null, 13 on a value of another kind.
    double asDouble() const;
    int32_t asInt() const;
    QString asText() const;

    // Stored length: characters of a text, bytes of a blob, 0 for Null.
    int64_t FieldSize() const;
    QVariant GetChunk(int64_t offset, int64_t count) const;
    // The first call after Edit or AddNew replaces the content, later calls append.
    void AppendChunk(const QVariant& data);

private:
    friend class Recordset;
    // The value Value() gives, read in place by the typed reads.
    const QVariant& Current() const;
    FieldInfo info_;
    Recordset* owner_ = nullptr;
    int index_ = -1;
};

} // namespace db
