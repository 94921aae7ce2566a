#pragma once
#include "platform/db/Field.h"
#include "platform/db/Index.h"
#include "platform/db/Schema.h"

#include <memory>

namespace db {

namespace detail {
class Connection;
}

// A table's definition. Created detached by Database::CreateTableDef, filled, then appended to
// the database's TableDefs; a TableDef read from TableDefs changes the file at once (fields and
// indexes appended or deleted, table renamed), each change in one unit of work.
class TableDef {
public:
    class FieldsCollection {
    public:
        int Count() const;
        Field operator[](int i) const;
        Field operator[](const QString& name) const;
        Field operator()(int i) const { return (*this)[i]; }
        Field operator()(const QString& name) const { return (*this)[name]; }
        void Append(const Field& f);
        void Delete(const QString& name);
        void Delete(int ordinal);

    private:
        friend class TableDef;
        explicit FieldsCollection(TableDef* t) : t_(t) {}
        TableDef* t_;
    };

    class IndexesCollection {
    public:
        int Count() const;
        Index operator[](int i) const;
        Index operator[](const QString& name) const;
        Index operator()(int i) const { return (*this)[i]; }
        Index operator()(const QString& name) const { return (*this)[name]; }
        void Append(const Index& x);
        void Delete(const QString& name);

    private:
        friend class TableDef;
        explicit IndexesCollection(TableDef* t) : t_(t) {}
        TableDef* t_;
    };

    explicit TableDef(const QString& name);

    const QString& Name() const;
    // Renames the table when it is appended (index names stay).
    void SetName(const QString& name);
    int32_t Attributes() const;
    bool IsAppended() const { return conn_ != nullptr; }

    Field CreateField(const QString& name, int16_t type, int32_t size = 0) const;
    Index CreateIndex(const QString& name) const { return Index(name); }

    FieldsCollection Fields() { return FieldsCollection(this); }
    IndexesCollection Indexes() { return IndexesCollection(this); }

    int32_t RecordCount();
    const TableInfo& Info() const;

private:
    friend class Database;
    friend class TableDefsCollection;
    void Refresh() const;
    void CheckWritable() const;

    mutable TableInfo info_;
    std::shared_ptr<detail::Connection> conn_;
    bool readOnly_ = false;
};

using TableDefPtr = std::shared_ptr<TableDef>;

} // namespace db
