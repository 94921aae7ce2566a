/*
 * Copies the tables, fields and indexes described in the MSysDao tables into tables_, and answers
 * look-ups by name, by id or by query column from that copy. Look-ups go through CurrentTables,
 * which compares the file's schema version with the remembered one and reloads when they differ.
 * With checkOnUse_ set, the check of a table waits until Vouched hands it out or Tables hands out
 * the whole list. Pointers given out lead into tables_, so they must not be kept across a reload
 * or an appended table. NoteTable and NoteIndex patch in what this connection changed itself.
 */
#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/Values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <sqlite3.h>

// The connection's view of the file's catalogue: its tables, fields and indexes as the file
// declares them, read once and trusted while the file's schema stays as it was read.

namespace db::detail {

// Tables are read first, because a field or index row is attached by TableId to a table already in
// the list; a row whose id matches none is dropped. The ORDER BY clauses put fields into the
// vector by Ordinal and indexes by IndexId. The result is not judged here: ReloadCatalogue has it
// checked or mended.
std::vector<TableInfo> Connection::ReadCatalogue() {
    std::vector<TableInfo> tables;
    {
        Stmt s = Prepare(QStringLiteral("SELECT \"TableId\", \"Name\", \"Attributes\" FROM \"MSysDaoTables\" "
                                        "ORDER BY \"TableId\""));
        while (s.Step()) {
            TableInfo t;
            t.id = sqlite3_column_int64(s.get(), 0);
            t.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
            t.attributes = sqlite3_column_int(s.get(), 2);
            tables.push_back(std::move(t));
        }
    }
    {
        Stmt s = Prepare(QStringLiteral(
            "SELECT \"TableId\", \"Ordinal\", \"Name\", \"Type\", \"Size\", \"AllowZeroLength\", "
            "\"Required\", "
            "\"DefaultValue\", \"Attributes\" FROM \"MSysDaoFields\" ORDER BY \"TableId\", \"Ordinal\""));
        while (s.Step()) {
            int64_t id = sqlite3_column_int64(s.get(), 0);
            for (auto& t : tables) {
                if (t.id != id)
                    continue;
                FieldInfo f;
                f.ordinal = int16_t(sqlite3_column_int(s.get(), 1));
                f.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2)));
                f.type = int16_t(sqlite3_column_int(s.get(), 3));
                f.size = sqlite3_column_int(s.get(), 4);
                f.allowZeroLength = sqlite3_column_int(s.get(), 5) != 0;
                f.required = sqlite3_column_int(s.get(), 6) != 0;
                // A NULL column arrives as a null pointer, which fromUtf8 turns into a null
                // string, so a field without a default needs no case of its own.
                f.defaultValue =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 7)));
                f.attributes = sqlite3_column_int(s.get(), 8);
                t.fields.push_back(std::move(f));
            }
        }
    }
    {
        Stmt s =
            Prepare(QStringLiteral("SELECT \"TableId\", \"IndexId\", \"Name\", \"IsPrimary\", \"IsUnique\", "
                                   "\"IgnoreNulls\", \"Fields\", \"SqlName\" FROM \"MSysDaoIndexes\" "
                                   "ORDER BY \"TableId\", \"IndexId\""));
        while (s.Step()) {
            int64_t id = sqlite3_column_int64(s.get(), 0);
            for (auto& t : tables) {
                if (t.id != id)
                    continue;
                IndexInfo x;
                x.id = sqlite3_column_int(s.get(), 1);
                x.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2)));
                x.primary = sqlite3_column_int(s.get(), 3) != 0;
                x.unique = sqlite3_column_int(s.get(), 4) != 0;
                x.ignoreNulls = sqlite3_column_int(s.get(), 5) != 0;
                // The field names are stored as a JSON array of strings: ["A","B"] gives A, then
                // B. NULL, or text that is not JSON, yields an empty array and so an index without
                // fields, not an error at this point.
                const QByteArray json(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 6)));
                for (const auto& v : QJsonDocument::fromJson(json).array())
                    x.fields << v.toString();
                x.sqlName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 7)));
                t.indexes.push_back(std::move(x));
            }
        }
    }
    return tables;
}

// The new catalogue is built aside and stored at the end. If reading or checking throws, tables_
// and schemaVersion_ stay as they were, so the next CurrentTables sees the same mismatch and tries
// again.
void Connection::ReloadCatalogue() {
    figures_.clear();
    std::vector<TableInfo> tables;
    bool read = true;
    try {
        tables = ReadCatalogue();
    } catch (const basic::Error& e) {
        // A catalogue table gone or changed is damage; a file busy or unreadable says so itself.
        const int32_t n = e.Number();
        if (n != err::NoSuchTable && n != err::ItemNotFound && n != err::InvalidArgument &&
            n != err::TypeMismatch && n != err::Corrupt)
            throw;
        if (!salvage_) {
            qWarning() << "db:" << path_ << "is damaged: its catalogue cannot be read:" << e.what();
            Raise(err::Corrupt, path_);
        }
        read = false;
    }
    // MendCatalogue stands left of the ||, so it runs at each salvaging reload, and a catalogue
    // once mended stays marked. When the read failed, it gets an empty list and read as false.
    if (salvage_)
        catalogueMended_ = MendCatalogue(*this, tables, read) || catalogueMended_;
    else if (checkOnUse_)
        CheckCatalogueRows(*this, tables);
    else
        CheckCatalogue(*this, tables);
    // One flag per table, 1 while its check is still owed. This must come before the move below,
    // which takes the contents of tables.
    unchecked_.assign(tables.size(), char(checkOnUse_));
    tables_ = std::move(tables);
    // Makes the column types that OpenQuery has kept in cache_ stale.
    ++catalogueChanges_;
    schemaVersion_ = FileSchemaVersion();
}

const std::vector<TableInfo>& Connection::CurrentTables() {
    if (FileSchemaVersion() != schemaVersion_)
        ReloadCatalogue();
    return tables_;
}

// A non-null t must point into tables_, since its distance from the start is the index into
// unchecked_: the third table gives 2. The flag is cleared after the check, so a check that throws
// is repeated at the next request.
const TableInfo* Connection::Vouched(const TableInfo* t) {
    if (!t || !checkOnUse_)
        return t;
    const size_t at = size_t(t - tables_.data());
    if (at < unchecked_.size() && unchecked_[at]) {
        CheckCatalogueTable(*this, *t);
        unchecked_[at] = 0;
    }
    return t;
}

int64_t Connection::FileSchemaVersion() {
    // Asked before nearly every use of the catalogue: the statement is kept at hand rather than
    // looked up by its text.
    static const QByteArray text("PRAGMA schema_version");
    Stmt v = Prepare(text, schemaVersionSlot_);
    return v.Step() ? sqlite3_column_int64(v.get(), 0) : 0;
}

const std::vector<TableInfo>& Connection::Tables() {
    const std::vector<TableInfo>& tables = CurrentTables();
    // A caller that walks them all trusts them all.
    if (std::find(unchecked_.begin(), unchecked_.end(), char(1)) != unchecked_.end()) {
        CheckCatalogue(*this, tables);
        std::fill(unchecked_.begin(), unchecked_.end(), char(0));
    }
    return tables;
}

// A negative version is the mark that NoteTable and NoteIndex leave on a copy due for reloading;
// it answers false without asking the file.
bool Connection::CatalogueCurrent() {
    return schemaVersion_ >= 0 && FileSchemaVersion() == schemaVersion_;
}

// Without fresh, the copy is not patched but marked, and the next CurrentTables reloads it. With
// fresh, t replaces the entry of the same id or is appended.
void Connection::NoteTable(const TableInfo& t, bool fresh) {
    if (!fresh) {
        schemaVersion_ = -1;
        return;
    }
    auto it = std::find_if(tables_.begin(), tables_.end(), [&](const TableInfo& x) { return x.id == t.id; });
    if (it != tables_.end())
        *it = t;
    else
        tables_.push_back(t);
    ++catalogueChanges_;
    // What this connection made itself is as it says.
    unchecked_.resize(tables_.size(), 0);
    // Takes over the version that this connection's own change led to; otherwise the next look-up
    // would reload what was just patched in.
    schemaVersion_ = FileSchemaVersion();
}

// The table's figures are dropped whether or not the copy can be patched. catalogueChanges_ stays
// as it is, because the kept column types depend on fields and not on indexes.
void Connection::NoteIndex(int64_t tableId, const IndexInfo& x, bool fresh) {
    figures_.remove(tableId);
    auto it =
        std::find_if(tables_.begin(), tables_.end(), [&](const TableInfo& t) { return t.id == tableId; });
    if (!fresh || it == tables_.end()) {
        schemaVersion_ = -1;
        return;
    }
    it->indexes.push_back(x);
    schemaVersion_ = FileSchemaVersion();
}

const TableInfo* Connection::FindTable(const QString& name) {
    return Vouched(FindIn(CurrentTables(), name));
}

const TableInfo* Connection::FindIn(const std::vector<TableInfo>& tables, const QString& name) {
    for (const auto& t : tables)
        if (SameName(t.name, name))
            return &t;
    return nullptr;
}

// The first step is taken here: when more is true, the statement already stands on a row, which
// the caller must read before stepping again. A statement that would write is refused before it is
// bound or stepped.
Stmt Connection::OpenQuery(const QString& sql, const QVariantList& params, bool& more,
                           std::vector<int16_t>& types) {
    BeforeRead();
    const QByteArray text = sql.toUtf8();
    Stmt s = Prepare(text);
    if (!sqlite3_stmt_readonly(s.get()))
        Raise(err::InvalidArgument, sql);
    s.BindAll(params);
    // Looked up after the first step, under the query's read lock (see Recordset::OpenSnapshot),
    // once per prepared statement and catalogue: a query opened once per task of a long walk
    // would find its columns' fields by name again at every opening.
    more = s.Step();
    CurrentTables(); // the catalogue reloaded first when the schema moved
    // The added one keeps the stamp above zero even for a count of zero, so a typesAt of zero does
    // not pass for a current one.
    const uint64_t catalogue = catalogueChanges_ + 1;
    const auto kept = cache_.constFind(text);
    if (kept != cache_.constEnd() && kept->stmt == s.get() && kept->typesAt == catalogue) {
        types = kept->types;
        return s;
    }
    types = OriginTypes(s.get());
    // Found again: the look-up may have prepared statements of its own into the cache.
    const auto mine = cache_.find(text);
    // The types are kept only if the entry still holds this very statement and the look-up did not
    // itself reload the catalogue, which would have raised the count.
    if (mine != cache_.end() && mine->stmt == s.get() && catalogueChanges_ + 1 == catalogue) {
        mine->types = types;
        mine->typesAt = catalogue;
    }
    return s;
}

// A column without a catalogue field gets -1: a field of type 10 followed by an expression gives
// {10, -1}.
std::vector<int16_t> Connection::OriginTypes(sqlite3_stmt* statement) {
    const std::vector<const FieldInfo*> origins = OriginFields(statement);
    std::vector<int16_t> types(origins.size(), int16_t(-1));
    for (size_t k = 0; k < origins.size(); ++k)
        if (origins[k])
            types[k] = origins[k]->type;
    return types;
}

// Gives one entry per result column, null for an expression or for a table or field the catalogue
// does not know. The pointers lead into tables_.
std::vector<const FieldInfo*> Connection::OriginFields(sqlite3_stmt* statement) {
    std::vector<const FieldInfo*> fields(size_t(std::max(0, sqlite3_column_count(statement))), nullptr);
    const std::vector<TableInfo>* tables = nullptr;
    // The columns of a query mostly come from one table, named as the catalogue spells them.
    const char* lastTable = nullptr;
    const TableInfo* t = nullptr;
    for (size_t c = 0; c < fields.size(); ++c) {
        const char* table = sqlite3_column_table_name(statement, int(c));
        const char* origin = sqlite3_column_origin_name(statement, int(c));
        if (!table || !origin)
            continue; // an expression: no need to check the catalogue for it
        if (!tables)
            tables = &CurrentTables();
        if (!lastTable || std::strcmp(lastTable, table) != 0) {
            t = Vouched(FindIn(*tables, QString::fromUtf8(table)));
            lastTable = table;
        }
        if (!t)
            continue;
        const QString name = QString::fromUtf8(origin);
        // An exact match of the name is tried first; FieldIndex is asked when there is none.
        int f = -1;
        for (size_t i = 0; i < t->fields.size() && f < 0; ++i)
            if (t->fields[i].name == name)
                f = int(i);
        if (f < 0)
            f = t->FieldIndex(name);
        if (f >= 0)
            fields[c] = &t->fields[size_t(f)];
    }
    return fields;
}

const TableInfo* Connection::FindTableById(int64_t id) {
    for (const auto& t : CurrentTables())
        if (t.id == id)
            return Vouched(&t);
    return nullptr;
}

} // namespace db::detail
