/*
 * Turns table, field and index descriptions into SQLite statements and keeps the MSysDao catalogue
 * tables in step with the physical schema. A detached TableDef works on its own info_ alone; once
 * connected, it reloads info_ from the connection's catalogue before reading it, and pairs each
 * schema change with its catalogue rows inside Atomic. The functions in detail do the physical
 * work and open no unit of work themselves. A table's catalogue row is written first, because it
 * yields the id that the field and index rows refer to.
 */
#include "platform/db/TableDef.h"

#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <sqlite3.h>

namespace db {

using detail::Connection;
using detail::QuoteId;
using detail::Stmt;

namespace detail {

// Column definition with the named checks from which the layer rebuilds the engine's errors. Built
// by appending: a quotation's tables define hundreds of columns, each with its checks.
QString ColumnDefinition(const FieldInfo& f) {
    const QString q = QuoteId(f.name);
    QString checks;
    // The constraint name carries the error number and the field, as in jet3163_Title. The views
    // passed in point into q and size, which must outlive the call.
    auto check = [&](const char* number, std::initializer_list<QStringView> cond) {
        checks += QLatin1String(" CONSTRAINT ");
        checks += QuoteId(QLatin1String("jet") + QLatin1String(number) + QLatin1Char('_') + f.name);
        checks += QLatin1String(" CHECK (");
        for (QStringView part : cond)
            checks += part;
        checks += QLatin1Char(')');
    };
    const QString size = QString::number(f.size);
    QString def;
    def.reserve(64);
    def += q;
    def += QLatin1Char(' ');
    switch (f.type) {
    case dbText:
        def += QLatin1String("VARCHAR(") + size + QLatin1String(") COLLATE JETGENERAL");
        // A CHECK passes when its condition is Null, but typeof(Null) is the text 'null', so Null
        // has to be let through explicitly. The length and range checks need no such exception.
        check("3421", {q, u" IS NULL OR typeof(", q, u")='text'"});
        check("3163", {u"length(", q, u")<=", size});
        break;
    case dbMemo:
        def += QLatin1String("TEXT COLLATE JETGENERAL");
        break;
    case dbLongBinary:
        def += QLatin1String("BLOB");
        break;
    case dbBoolean:
        // On a Null, REPLACE stores the column's default; without a default SQLite aborts instead.
        // Booleans therefore ask for a default literal below even when the field declares none.
        def += QLatin1String("BOOLEAN NOT NULL ON CONFLICT REPLACE");
        break;
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbCurrency:
        def += f.type == dbByte      ? QLatin1String("TINYINT")
               : f.type == dbInteger ? QLatin1String("SMALLINT")
               : f.type == dbLong    ? QLatin1String("INTEGER")
                                     : QLatin1String("CURRENCY INTEGER");
        check("3421", {q, u" IS NULL OR typeof(", q, u")='integer'"});
        // SQLite stores all integer columns alike, so only this check keeps 256 out of a Byte.
        // Currency has no limit beyond SQLite's own 64-bit integer.
        if (f.type != dbCurrency)
            check("3349", {q, u" BETWEEN ",
                           f.type == dbByte      ? u"0 AND 255"
                           : f.type == dbInteger ? u"-32768 AND 32767"
                                                 : u"-2147483648 AND 2147483647"});
        break;
    case dbSingle:
    case dbDouble:
    case dbDate:
        def += f.type == dbSingle   ? QLatin1String("FLOAT")
               : f.type == dbDouble ? QLatin1String("DOUBLE")
                                    : QLatin1String("DATETIME REAL");
        check("3421", {q, u" IS NULL OR typeof(", q, u") IN ('real','integer')"});
        // An infinity exceeds either limit and is refused. A Single also refuses 1e39, which the
        // eight-byte REAL storage would hold.
        check("3349", {u"abs(", q, u")<=",
                       f.type == dbSingle ? u"3.4028234663852886e38" : u"1.7976931348623157e308"});
        break;
    default:
        Raise(err::InvalidArgument, f.name);
    }
    if (f.required && f.type != dbBoolean)
        def += QLatin1String(" NOT NULL");
    if (!f.defaultValue.isEmpty() || f.type == dbBoolean) {
        const QString dflt = DefaultSqlLiteral(f);
        if (!dflt.isEmpty())
            def += QLatin1String(" DEFAULT ") + dflt;
    }
    if (IsTextType(f.type) && !f.allowZeroLength)
        check("3315", {u"length(", q, u")>0"});
    return def + checks;
}

// Completes the size in place as well as checking the field, so it has to run before
// ColumnDefinition puts the size into the SQL. Duplicate names are left to the callers. A leading
// underscore is refused; the row id column _rid uses one.
void ValidateField(FieldInfo& f) {
    if (f.name.trimmed().isEmpty() || f.name.startsWith(QLatin1Char('_')))
        Raise(err::InvalidArgument, f.name);
    if (f.type == dbText) {
        if (f.size <= 0)
            f.size = kDefaultTextSize;
        if (f.size > kMaxTextSize)
            Raise(err::InvalidArgument, f.name);
    } else {
        f.size = StandardSize(f.type, 0);
    }
}

// There is no column list, so the parameters must follow the column order of MSysDaoFields, and
// BindFieldRow must use the same numbers.
const QString kInsertFieldRow =
    QStringLiteral("INSERT INTO \"MSysDaoFields\" VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");

// SQLITE_STATIC makes SQLite keep the pointers without copying the text, so the caller has to hold
// both buffers unchanged until the statement has run.
void BindFieldRow(Stmt& s, int64_t tableId, const FieldInfo& f, const QByteArray& name,
                  const QByteArray& dflt) {
    sqlite3_stmt* st = s.get();
    sqlite3_bind_int64(st, 1, tableId);
    sqlite3_bind_int(st, 2, f.ordinal);
    sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 4, f.type);
    sqlite3_bind_int(st, 5, f.size);
    sqlite3_bind_int(st, 6, f.allowZeroLength ? 1 : 0);
    sqlite3_bind_int(st, 7, f.required ? 1 : 0);
    sqlite3_bind_text(st, 8, dflt.constData(), int(dflt.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, 9, f.attributes);
}

void InsertFieldRow(Connection& c, int64_t tableId, const FieldInfo& f) {
    Stmt s = c.Prepare(kInsertFieldRow);
    const QByteArray name = f.name.toUtf8(), dflt = f.defaultValue.toUtf8();
    BindFieldRow(s, tableId, f, name, dflt);
    s.Run();
}

// Fills in its own copy of x: the table's spelling of the field names, the id, the physical name
// and the unique flag. Counter, index and catalogue row must change together, so call it inside
// Atomic, as IndexesCollection::Append does.
void CreateIndexPhysical(Connection& c, const TableInfo& table, IndexInfo x) {
    // `table` may live in the connection's catalogue, which this function updates.
    const TableInfo t = table;
    if (x.name.trimmed().isEmpty() || x.fields.isEmpty() || x.fields.size() > 10)
        Raise(err::InvalidArgument, x.name);
    if (t.IndexIndex(x.name) >= 0)
        Raise(err::IndexExists, ErrorDetail{{}, t.name, x.name, 0, 0, 0, {}});
    QString cols;
    QJsonArray names;
    for (QString& fname : x.fields) {
        int fi = t.FieldIndex(fname);
        if (fi < 0)
            Raise(err::ItemNotFound, fname);
        fname = t.fields[size_t(fi)].name;
        if (IsLargeType(t.fields[size_t(fi)].type))
            Raise(err::InvalidArgument, fname);
        cols += (cols.isEmpty() ? QString() : QStringLiteral(",")) + QuoteId(fname);
        names.append(fname);
    }
    const bool fresh = c.CatalogueCurrent();
    {
        Stmt s =
            c.Prepare(QStringLiteral("SELECT \"NextIndexId\" FROM \"MSysDaoTables\" WHERE \"TableId\" = ?1"));
        s.Bind(1, qlonglong(t.id));
        x.id = s.Step() ? sqlite3_column_int(s.get(), 0) : 1;
    }
    // Deleting an index leaves this counter alone, so ids are not reused: with NextIndexId at 3
    // the new index gets 3 and the counter moves to 4.
    c.Exec(QStringLiteral("UPDATE \"MSysDaoTables\" SET \"NextIndexId\" = ?1 WHERE \"TableId\" = ?2"),
           {x.id + 1, qlonglong(t.id)});
    // SQLite index names are shared by the whole file, while two tables may each have an index of
    // the same name. The ids keep them apart: table 7, index 3 gives MSysIdx_7_3.
    x.sqlName = QStringLiteral("MSysIdx_%1_%2").arg(t.id).arg(x.id);
    const bool unique = x.unique || x.primary;
    x.unique = unique;
    // One arg call fills all four places, so a %1 inside a table or field name is not taken for a
    // placeholder. A unique index fails here if existing rows repeat a key.
    c.ExecOnce(
        QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
            .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuoteId(x.sqlName), QuoteId(t.name), cols));
    c.Exec(QStringLiteral("INSERT INTO \"MSysDaoIndexes\" VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"),
           {qlonglong(t.id), x.id, x.name, x.primary ? 1 : 0, unique ? 1 : 0, x.ignoreNulls ? 1 : 0,
            QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)), x.sqlName});
    c.NoteIndex(t.id, x, fresh);
}

// Sizes, ordinals and the id are filled into a local copy. Table and field checks finish before
// the first write, but indexes are checked only as they are built, so the caller needs a unit of
// work to undo the table.
void CreateTablePhysical(Connection& c, TableInfo t) {
    if (t.name.trimmed().isEmpty() || t.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
        t.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
        Raise(err::InvalidArgument, t.name);
    if (t.fields.empty())
        Raise(err::InvalidArgument, t.name);
    // Brings the cached catalogue up to date, so that the new table can simply be added to it.
    if (c.FindTable(t.name))
        Raise(err::TableExists, t.name);
    // AUTOINCREMENT keeps SQLite from reusing the id of a deleted row, so ascending _rid follows
    // the order of insertion.
    QString cols = QStringLiteral("\"_rid\" INTEGER PRIMARY KEY AUTOINCREMENT");
    for (size_t i = 0; i < t.fields.size(); ++i) {
        FieldInfo& f = t.fields[i];
        ValidateField(f);
        for (size_t j = 0; j < i; ++j)
            if (SameName(t.fields[j].name, f.name))
                Raise(err::InvalidArgument, f.name);
        f.ordinal = int16_t(i);
        cols += QStringLiteral(", ") + ColumnDefinition(f);
    }
    c.Exec(QStringLiteral("INSERT INTO \"MSysDaoTables\" (\"Name\", \"Attributes\") VALUES (?1, ?2)"),
           {t.name, t.attributes});
    // Has to be read before the field rows go in, since their inserts would replace the value.
    t.id = sqlite3_last_insert_rowid(c.Handle());
    c.ExecOnce(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteId(t.name), cols));
    {
        Stmt s = c.Prepare(kInsertFieldRow);
        for (const FieldInfo& f : t.fields) {
            const QByteArray name = f.name.toUtf8(), dflt = f.defaultValue.toUtf8();
            // The buffers die with each turn while the statement lives on; this holds because both
            // texts are bound anew before the next Run.
            BindFieldRow(s, t.id, f, name, dflt);
            s.Run();
            s.Reset();
        }
    }
    // Left in place, the indexes would already be listed in the noted table, and
    // CreateIndexPhysical would raise IndexExists.
    std::vector<IndexInfo> indexes = std::move(t.indexes);
    t.indexes.clear();
    c.NoteTable(t, true);
    for (IndexInfo& x : indexes) {
        // Looked up on each turn, so that the duplicate name check sees the indexes just built.
        const TableInfo* now = c.FindTableById(t.id);
        CreateIndexPhysical(c, now ? *now : t, x);
    }
}

} // namespace detail

TableDef::TableDef(const QString& name) {
    info_.name = name;
}

// Finds the table by id and not by name, so a rename made through another TableDef is followed; a
// table that is gone raises ObjectClosed. Since info_ is overwritten, references to its fields or
// indexes must not be kept across a call.
void TableDef::Refresh() const {
    if (!conn_)
        return;
    const TableInfo* t = conn_->FindTableById(info_.id);
    if (!t)
        Raise(err::ObjectClosed, info_.name);
    info_ = *t;
}

void TableDef::CheckWritable() const {
    if (readOnly_)
        Raise(err::ReadOnly);
}

const QString& TableDef::Name() const {
    Refresh();
    return info_.name;
}

const TableInfo& TableDef::Info() const {
    Refresh();
    return info_;
}

int32_t TableDef::Attributes() const {
    Refresh();
    return info_.attributes;
}

void TableDef::SetName(const QString& name) {
    if (!conn_) {
        info_.name = name;
        return;
    }
    CheckWritable();
    Refresh();
    // Only the identical spelling counts as no change: going from orders to Orders still renames.
    // The lookup below may then find this very table, hence its comparison of ids.
    if (SameName(name, info_.name) && name == info_.name)
        return;
    const TableInfo* other = conn_->FindTable(name);
    if (other && other->id != info_.id)
        Raise(err::TableExists, name);
    conn_->Atomic([&] {
        conn_->Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteId(info_.name), QuoteId(name)));
        conn_->Exec(QStringLiteral("UPDATE \"MSysDaoTables\" SET \"Name\" = ?1 WHERE \"TableId\" = ?2"),
                    {name, qlonglong(info_.id)});
    });
    Refresh();
}

Field TableDef::CreateField(const QString& name, int16_t type, int32_t size) const {
    return Field(name, type, size);
}

int32_t TableDef::RecordCount() {
    if (!conn_)
        return 0;
    Refresh();
    conn_->BeforeRead();
    detail::Stmt s = conn_->Prepare(QStringLiteral("SELECT count(*) FROM %1").arg(QuoteId(info_.name)));
    return s.Step() ? int32_t(sqlite3_column_int64(s.get(), 0)) : 0;
}

int TableDef::FieldsCollection::Count() const {
    return int(t_->Info().fields.size());
}

Field TableDef::FieldsCollection::operator[](int i) const {
    const auto& f = t_->Info().fields;
    if (i < 0 || i >= int(f.size()))
        Raise(err::ItemNotFound, QString::number(i));
    return Field(f[size_t(i)]);
}

Field TableDef::FieldsCollection::operator[](const QString& name) const {
    int i = t_->Info().FieldIndex(name);
    if (i < 0)
        Raise(err::ItemNotFound, name);
    return Field(t_->info_.fields[size_t(i)]);
}

// The size and ordinal are set on a copy, not on the caller's Field. The new field goes last:
// after ordinals 0 to 4 it gets 5. On a connected table, info_ picks it up at the next Refresh.
void TableDef::FieldsCollection::Append(const Field& field) {
    FieldInfo f = field.Info();
    detail::ValidateField(f);
    if (t_->Info().FieldIndex(f.name) >= 0)
        Raise(err::InvalidArgument, f.name); // the engine refuses a second field of that name
    f.ordinal = int16_t(t_->info_.fields.size());
    if (!t_->conn_) {
        t_->info_.fields.push_back(f);
        return;
    }
    t_->CheckWritable();
    auto& c = *t_->conn_;
    const TableInfo t = t_->info_;
    c.Atomic([&] {
        c.Exec(
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QuoteId(t.name), detail::ColumnDefinition(f)));
        // Rows that existed before the field hold Null in it, not its default (Booleans: False).
        if (f.type != dbBoolean && !f.required && !DefaultSqlLiteral(f).isEmpty())
            c.Exec(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(QuoteId(t.name), QuoteId(f.name)));
        detail::InsertFieldRow(c, t.id, f);
    });
}

void TableDef::FieldsCollection::Delete(const QString& name) {
    const TableInfo& t = t_->Info();
    int i = t.FieldIndex(name);
    if (i < 0)
        Raise(err::ItemNotFound, name);
    if (!t_->conn_) {
        t_->info_.fields.erase(t_->info_.fields.begin() + i);
        for (size_t j = 0; j < t_->info_.fields.size(); ++j)
            t_->info_.fields[j].ordinal = int16_t(j);
        return;
    }
    t_->CheckWritable();
    // SQLite refuses to drop an indexed column with an error of its own; checking first gives the
    // caller FieldInIndex.
    for (const IndexInfo& x : t.indexes)
        for (const QString& f : x.fields)
            if (SameName(f, name))
                Raise(err::FieldInIndex, name);
    auto& c = *t_->conn_;
    const TableInfo copy = t;
    c.Atomic([&] {
        // SQLite drops a column's own CHECK constraints with it but refuses if a table-level CHECK
        // names the column, so the checks must stay inside ColumnDefinition.
        c.Exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                   .arg(QuoteId(copy.name), QuoteId(copy.fields[size_t(i)].name)));
        c.Exec(QStringLiteral("DELETE FROM \"MSysDaoFields\" WHERE \"TableId\" = ?1 AND \"Ordinal\" = ?2"),
               {qlonglong(copy.id), i});
        // Two steps, so that no intermediate ordinal meets an existing one.
        c.Exec(QStringLiteral(
                   "UPDATE \"MSysDaoFields\" SET \"Ordinal\" = \"Ordinal\" + 100000 WHERE \"TableId\" = ?1 "
                   "AND \"Ordinal\" > ?2"),
               {qlonglong(copy.id), i});
        // When field 2 of five goes, ordinals 3 and 4 become 100003 and 100004, then 2 and 3.
        // Ordinals are 16-bit, so the test for 100000 picks out just the moved rows.
        c.Exec(QStringLiteral(
                   "UPDATE \"MSysDaoFields\" SET \"Ordinal\" = \"Ordinal\" - 100001 WHERE \"TableId\" = ?1 "
                   "AND \"Ordinal\" >= 100000"),
               {qlonglong(copy.id)});
    });
}

void TableDef::FieldsCollection::Delete(int ordinal) {
    Delete((*this)[ordinal].Name());
}

int TableDef::IndexesCollection::Count() const {
    return int(t_->Info().indexes.size());
}

Index TableDef::IndexesCollection::operator[](int i) const {
    const auto& x = t_->Info().indexes;
    if (i < 0 || i >= int(x.size()))
        Raise(err::ItemNotFound, QString::number(i));
    return Index(x[size_t(i)]);
}

Index TableDef::IndexesCollection::operator[](const QString& name) const {
    int i = t_->Info().IndexIndex(name);
    if (i < 0)
        Raise(err::ItemNotFound, name);
    return Index(t_->info_.indexes[size_t(i)]);
}

// While the table is detached only the name is checked here; the fields are checked when
// CreateIndexPhysical builds the index.
void TableDef::IndexesCollection::Append(const Index& x) {
    if (!t_->conn_) {
        if (t_->info_.IndexIndex(x.Name()) >= 0)
            Raise(err::IndexExists, ErrorDetail{{}, t_->info_.name, x.Name(), 0, 0, 0, {}});
        t_->info_.indexes.push_back(x.Info());
        return;
    }
    t_->CheckWritable();
    auto& c = *t_->conn_;
    const TableInfo t = t_->Info();
    c.Atomic([&] { detail::CreateIndexPhysical(c, t, x.Info()); });
}

void TableDef::IndexesCollection::Delete(const QString& name) {
    const TableInfo& t = t_->Info();
    int i = t.IndexIndex(name);
    if (i < 0)
        Raise(err::ItemNotFound, name);
    if (!t_->conn_) {
        t_->info_.indexes.erase(t_->info_.indexes.begin() + i);
        return;
    }
    t_->CheckWritable();
    auto& c = *t_->conn_;
    const IndexInfo x = t.indexes[size_t(i)];
    const int64_t id = t.id;
    c.Atomic([&] {
        // The physical name is needed here, as SQLite does not know the index by the name callers
        // use.
        c.Exec(QStringLiteral("DROP INDEX %1").arg(QuoteId(x.sqlName)));
        c.Exec(QStringLiteral("DELETE FROM \"MSysDaoIndexes\" WHERE \"TableId\" = ?1 AND \"IndexId\" = ?2"),
               {qlonglong(id), x.id});
    });
}

} // namespace db
