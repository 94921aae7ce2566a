/*
 * Keeps an index definition in memory: the setters and AppendField fill one IndexInfo, which Info
 * hands out whole. The order of the AppendField calls is the order of the key fields.
 */
#pragma once
#include "platform/db/Field.h"
#include "platform/db/Schema.h"

namespace db {

// An index of a table: ordered key fields, primary and unique flags.
class Index {
public:
    Index() = default;
    explicit Index(const QString& name) { info_.name = name; }
    explicit Index(IndexInfo info) : info_(std::move(info)) {}

    const QString& Name() const { return info_.name; }
    void SetName(const QString& name) { info_.name = name; }
    bool Primary() const { return info_.primary; }
    void SetPrimary(bool v) { info_.primary = v; }
    // A primary index counts as unique even when its unique flag is not set.
    bool Unique() const { return info_.unique || info_.primary; }
    void SetUnique(bool v) { info_.unique = v; }
    bool IgnoreNulls() const { return info_.ignoreNulls; }
    void SetIgnoreNulls(bool v) { info_.ignoreNulls = v; }

    const QStringList& FieldNames() const { return info_.fields; }
    Field CreateField(const QString& name) const { return Field(name, dbText); }
    // Only the name is kept; the field's type and size are dropped.
    void AppendField(const Field& f) { info_.fields << f.Name(); }
    void AppendField(const QString& name) { info_.fields << name; }

    const IndexInfo& Info() const { return info_; }

private:
    IndexInfo info_;
};

} // namespace db
