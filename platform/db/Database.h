#pragma once
#include "platform/db/Recordset.h"
#include "platform/db/TableDef.h"

#include <QVariant>
#include <functional>
#include <string_view>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace db {

namespace detail {
class Connection;
}
class Database;
class FileHold;

// The current row of `Database::ReadRows`, its columns read as the fields of their tables read
// them (Booleans -1/0, currencies scaled back); valid only during the call that receives it.
class RowView {
public:
    bool IsNull(int column) const;
    double Number(int column) const; // 0 for a null
    // The column's number into `value`, false (and `value` left alone) for a Null: one look at
    // the column for a walk that reads many numbers a row.
    bool Number(int column, double& value) const;
    // The column's number into `value` when it holds one as stored (an integer or a real), read as
    // Number reads it; false (and `value` left alone) for a Null, a text or a blob, which a reader
    // that must tell a number from what is none reads otherwise.
    bool StoredNumber(int column, double& value) const;
    QString Text(int column) const;  // "" for a null
    // The bytes of a column that holds a text, as stored (UTF-8), for a walk that compares them
    // with the last ones before making a text of them; false for any other value.
    bool Utf8(int column, std::string_view& bytes) const;
    QVariant Value(int column) const;

private:
    friend class Database;
    friend class Statement;
    RowView(sqlite3_stmt* statement, const std::vector<int16_t>& types) : stmt_(statement), types_(types) {}
    sqlite3_stmt* stmt_;
    const std::vector<int16_t>& types_;
};

// What the user's rights let a handle write. A base opened under read-only rights refuses every
// write; under rights that keep the prices, the protected fields of existing rows cannot change,
// while new rows may set them. Refusals raise 3027.
struct WriteFilter {
    bool refuseAll = false;
    QString table;               // the table whose fields are protected; empty: every table
    QStringList protectedFields; // compared without regard to case
    bool Active() const { return refuseAll || !protectedFields.isEmpty(); }
    bool Protects(const QString& tableName, const QString& field) const;
};

// Another database file reachable from the SQL of one handle as alias."Table", for copies between
// files in one statement. Detached when destroyed. While attached, the file is held like a shared
// (or read-only) opening.
class Attachment {
public:
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    const QString& Alias() const { return alias_; }
    const QString& NativePath() const { return path_; }
    void Detach();

    // For the database.
    Attachment(std::shared_ptr<detail::Connection> conn, QString alias, QString path,
               std::unique_ptr<FileHold> hold);

private:
    std::weak_ptr<detail::Connection> conn_;
    QString alias_;
    QString path_;
    std::unique_ptr<FileHold> hold_;
};

using AttachmentPtr = std::unique_ptr<Attachment>;

// The tables of a database in creation order, the catalogue tables last as system objects.
class TableDefsCollection {
public:
    int Count() const;
    TableDefPtr operator[](int i) const;
    // 3265 when the table is missing.
    TableDefPtr operator[](const QString& name) const;
    TableDefPtr operator()(int i) const { return (*this)[i]; }
    TableDefPtr operator()(const QString& name) const { return (*this)[name]; }
    // Creates the table with its fields (3010 when the name exists), then its indexes.
    void Append(const TableDefPtr& table);
    void Delete(const QString& name);
    void Refresh() {}

private:
    friend class Database;
    explicit TableDefsCollection(Database* db) : db_(db) {}
    Database* db_;
};

class Database : public std::enable_shared_from_this<Database> {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& Name() const { return name_; }
    // The path the caller opened the file by, which the failures about the file name; the native
    // name until the caller gives one.
    void SetShownName(const QString& name) { shownName_ = name; }
    QString Version() const;
    bool Updatable() const { return !readOnly_; }
    int32_t CollatingOrder() const { return 1033; } // the general order
    int32_t RecordsAffected() const { return recordsAffected_; }
    bool IsOpen() const { return conn_ != nullptr; }
    bool Exclusive() const { return exclusive_; }

    // One statement of SQLite SQL with its values bound as parameters (?1, ?2...). Atomic; always
    // fails on error with the engine's number. 3027 for a write on a read-only database.
    void Execute(const QString& sql, const QVariantList& params = {});

    // A bare table name opens a table-type recordset by default; SQL text a dynaset (one table:
    // "SELECT ... FROM T [WHERE ...] [ORDER BY ...]") or, when asked, a snapshot (any query).
    RecordsetPtr OpenRecordset(const QString& source, int type = 0, const QVariantList& params = {});
    // One pass over a read-only query, row by row, without keeping its rows as a snapshot does:
    // for walks over many rows that read each once.
    void ReadRows(const QString& sql, const QVariantList& params, const std::function<void(const RowView&)>& row);
    // A dynaset on one table: `where` and `orderBy` are SQL fragments written by the developer,
    // never from user text; values go in `params`.
    RecordsetPtr OpenDynaset(const QString& table, const QString& where = {}, const QVariantList& params = {},
                             const QString& orderBy = {});

    // The most of the file's pages this handle keeps in memory, in KiB, the former size returned: a
    // long transaction that changes more of the file than the usual cache holds keeps its pages
    // until the commit instead of writing them out in mid-transaction.
    int SetCacheSize(int kib);
    // Helper threads SQLite may give the sorts of an index build on this handle (0: none). A large
    // index is built several times faster; the result is the same index. With helpers, the sorts
    // spill into temporary files, which the helpers sort in parallel: held in memory, a sort is one
    // list sorted on the calling thread alone. Changing where temporary data goes drops the
    // handle's temporary tables. Outside the workspace's transactions only (the handle's own batch
    // of writes is committed first).
    void SetSortThreads(int threads);
    // For a scratch file that is rebuilt from its sources whenever it is needed: its commits no
    // longer wait for the disk and its rollback journal is kept in memory. A failure inside the
    // program still rolls a transaction back; a crash of the program or of the machine in the
    // middle of a write may leave the file damaged, to be rebuilt. Outside the workspace's
    // transactions only, as SetSortThreads.
    void SetScratchWrites();
    // Runs `work`, the reads of one step of a window (a rebuild of its list, a page), under one
    // read transaction of the file when none is open: each statement in autocommit would take
    // the file's shared lock afresh. Never around work that waits for the user or lets events
    // run, which would keep other programs from committing meanwhile.
    void ReadTogether(const std::function<void()>& work);

    TableDefsCollection TableDefs() { return TableDefsCollection(this); }
    TableDefPtr CreateTableDef(const QString& name) const { return std::make_shared<TableDef>(name); }
    bool TableExists(const QString& table) const;
    bool FieldExists(const QString& table, const QString& field) const;
    bool IndexExists(const QString& table, const QString& index) const;

    void Close();

    // SQLite's quick check of the file's pages, of the whole file or only of the named tables (each
    // with its indexes) and the catalogue: 3049 when it finds damage.
    void CheckStructure(const QStringList& tables = {});

    // Rights of the user on this handle's file; see WriteFilter.
    void SetWriteFilter(const WriteFilter& filter);
    const WriteFilter& GetWriteFilter() const { return *filter_; }

    // Attaches another database file of ours under `alias` (letters, digits and "_", not "main" or
    // "temp"). Outside transactions only (3001 inside one: SQLite could not detach the file before
    // the transaction ends). 3024, 3044 for the path, 3045 / 3356 when it is held exclusively,
    // 3343 when it is not a database of ours. Read-only unless `writable`.
    AttachmentPtr Attach(const QString& path, const QString& alias, bool writable = false);
    AttachmentPtr AttachNative(const QString& nativePath, const QString& alias, bool writable = false);

    // For the engine and the layer.
    const std::shared_ptr<detail::Connection>& Conn() const;
    Database(std::shared_ptr<detail::Connection> conn, QString name, bool exclusive, bool readOnly);

private:
    friend class TableDefsCollection;
    friend class Recordset;
    RecordsetPtr Track(RecordsetPtr rs);

    std::shared_ptr<detail::Connection> conn_;
    QString name_;
    QString shownName_;
    bool exclusive_;
    bool readOnly_;
    int32_t recordsAffected_ = 0;
    std::shared_ptr<WriteFilter> filter_ = std::make_shared<WriteFilter>();
    std::vector<std::weak_ptr<Recordset>> recordsets_;
};

using DatabasePtr = std::shared_ptr<Database>;

} // namespace db
