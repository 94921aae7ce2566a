// Copies of rows and of table definitions, inside one file or between two.
#include "platform/db/DBEngine.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"

#include <QtDebug>
#include <sqlite3.h>

namespace db {

using detail::Connection;
using detail::QuoteId;

namespace detail {
// Both are defined in TableDef.cpp. A signature changed there alone would still compile here and
// fail only at link time.
void CreateTablePhysical(Connection& c, TableInfo t);
void CreateIndexPhysical(Connection& c, const TableInfo& t, IndexInfo x);
} // namespace detail

namespace {

// Rows are copied in one statement when every value can cross unchanged (same types on both
// sides) and the source is reachable from the target's connection: the same connection, or a file
// attached for the copy, which needs both sides outside transactions.
bool CanCopyInOneStatement(const std::shared_ptr<Connection>& sc, const std::shared_ptr<Connection>& tc,
                           const TableInfo& s, const TableInfo& t, const std::vector<int>& map) {
    // Only types are compared: an Integer going into a Long field takes the row by row path, while
    // a shorter Text field does not, its length being held by the target's own CHECK.
    for (size_t i = 0; i < t.fields.size(); ++i)
        if (map[i] >= 0 && s.fields[size_t(map[i])].type != t.fields[i].type)
            return false;
    if (sc == tc)
        return true;
    const bool targetFree = tc->Applied() == 0 && !(tc->Workspace() && tc->Workspace()->depth > 0);
    return targetFree && sc->Applied() == 0;
}

// A source attached to the target's connection for the length of one copy.
class CopySource {
public:
    CopySource(const std::shared_ptr<Connection>& sc, const std::shared_ptr<Connection>& tc) : tc_(tc) {
        // For one shared connection there is nothing to attach: main is SQLite's name for the
        // connection's own file, and attached_ stays false so that the destructor leaves it alone.
        if (sc == tc) {
            schema_ = QStringLiteral("main");
            return;
        }
        // The source's own batch must be on disk for the attached reader to see it.
        sc->CommitImplicit();
        schema_ = QStringLiteral("zx6_copy_source");
        // The source connection's hold covers the file: no second hold of this process is taken.
        tc_->Attach(sc->NativePath(), schema_, false);
        attached_ = true;
    }
    ~CopySource() {
        if (!attached_)
            return;
        // An exception leaving a destructor would end the program, so a failed detach is only
        // logged.
        try {
            tc_->Detach(schema_);
        } catch (const basic::Error& e) {
            qWarning() << "db: detaching a copy source:" << e.what();
        }
    }
    // A copy would detach the same schema a second time.
    CopySource(const CopySource&) = delete;
    CopySource& operator=(const CopySource&) = delete;
    const QString& Schema() const { return schema_; }

private:
    std::shared_ptr<Connection> tc_;
    QString schema_;
    bool attached_ = false;
};

} // namespace

// Copies rows in one INSERT from a SELECT where CanCopyInOneStatement allows it, otherwise by
// reading them into memory and inserting one at a time. Both paths share the field map and the
// overrides and return the number of rows copied, so a change to the rules for defaults or Nulls
// has to be made in both.
int64_t Engine::CopyRows(Database& source, const QString& sourceTable, Database& target,
                         const QString& targetTable, const CopyOptions& options) {
    auto sc = source.Conn();
    auto tc = target.Conn();
    const TableInfo* st = sc->FindTable(sourceTable);
    if (!st)
        Raise(err::NoSuchTable, sourceTable);
    // A copy, because the pointer leads into the connection's catalogue, which the work below may
    // bring up to date.
    const TableInfo s = *st;
    const TableInfo* tt = tc->FindTable(targetTable);
    if (!tt)
        Raise(err::NoSuchTable, targetTable);
    const TableInfo t = *tt;
    if (!target.Updatable() || target.GetWriteFilter().refuseAll)
        Raise(err::ReadOnly, target.Name());
    // Target field <- source field (or -1: default).
    std::vector<int> map(t.fields.size(), -1);
    if (options.byPosition) {
        for (size_t i = 0; i < t.fields.size() && i < s.fields.size(); ++i)
            map[i] = int(i);
    } else {
        // Source fields A, B and target fields B, C, A give the map 1, -1, 0: C has no source and
        // takes its default.
        for (size_t j = 0; j < s.fields.size(); ++j) {
            int i = t.FieldIndex(s.fields[j].name);
            if (i < 0) {
                if (!options.skipUnknown)
                    Raise(err::UnknownInsertField, s.fields[j].name);
                continue;
            }
            map[size_t(i)] = int(j);
        }
    }
    std::vector<QVariant> forced(t.fields.size());
    // The flag is kept apart from the value, because an override may itself be Null.
    std::vector<char> isForced(t.fields.size(), 0);
    for (auto it = options.overrides.begin(); it != options.overrides.end(); ++it) {
        int i = t.FieldIndex(it.key());
        if (i < 0)
            Raise(err::ItemNotFound, it.key());
        forced[size_t(i)] = ConvertForField(t.fields[size_t(i)], it.value());
        isForced[size_t(i)] = 1;
    }
    const QString where = options.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + options.where;
    // Without an order of the caller's, rows go over in _rid order, so the target numbers them in
    // the source's sequence.
    const QString order = options.orderBy.isEmpty() ? QStringLiteral("\"_rid\"") : options.orderBy;

    if (CanCopyInOneStatement(sc, tc, s, t, map)) {
        // Declared outside the unit of work, so that the statement is finished and the unit closed
        // before the destructor detaches the source.
        CopySource from(sc, tc);
        // The source's condition comes first in the text, so that its own "?" parameters keep
        // their numbers; the copy's values are named.
        QString cols, exprs;
        std::vector<std::pair<QString, QVariant>> named;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            const FieldInfo& f = t.fields[i];
            QString e;
            if (isForced[i]) {
                e = QStringLiteral(":v%1").arg(i);
                named.emplace_back(e, forced[i]);
            } else if (map[i] < 0) {
                continue; // the column's default, as the catalogue declares it
            } else {
                e = QuoteId(s.fields[size_t(map[i])].name);
                // With a default of 0, a Null arrives as 0 through coalesce. Fields named in
                // nullKept keep their Null, and a default that is itself Null needs no wrapping.
                if (options.nullToDefault && !options.nullKept.contains(f.name, Qt::CaseInsensitive) &&
                    !IsNull(DefaultValueOf(f))) {
                    const QString p = QStringLiteral(":v%1").arg(i);
                    named.emplace_back(p, DefaultValueOf(f));
                    e = QStringLiteral("coalesce(%1, %2)").arg(e, p);
                }
            }
            // Both lists grow in the same step, which keeps each expression opposite its column.
            cols += (cols.isEmpty() ? QString() : QStringLiteral(",")) + QuoteId(f.name);
            exprs += (exprs.isEmpty() ? QString() : QStringLiteral(",")) + e;
        }
        if (cols.isEmpty())
            Raise(err::InvalidArgument, targetTable);
        // The condition sits inside the WITH part, where its names can only mean source columns.
        // The star also brings _rid along, which the default order needs. Naming main keeps the
        // insert in the target's own file when the attached one has a table of the same name.
        const QString sql =
            QStringLiteral(
                "WITH \"zx6_rows\" AS (SELECT * FROM %1.%2%3) INSERT INTO main.%4 (%5) SELECT %6 FROM "
                "\"zx6_rows\" ORDER BY %7")
                .arg(QuoteId(from.Schema()), QuoteId(s.name), where, QuoteId(t.name), cols, exprs, order);
        int64_t copied = 0;
        tc->BeforeLongWrite();
        tc->Atomic([&] {
            detail::Stmt ins = tc->Prepare(sql);
            ins.BindAll(options.params);
            for (const auto& [name, value] : named)
                ins.Bind(sqlite3_bind_parameter_index(ins.get(), name.toUtf8().constData()), value);
            copied = ins.Run();
        });
        return copied;
    }

    // The row id takes column 0, so source field j is read from column j + 1 below.
    QString cols, marks, srcCols = QStringLiteral("\"_rid\"");
    for (size_t i = 0; i < t.fields.size(); ++i) {
        cols += (i ? QStringLiteral(",") : QString()) + QuoteId(t.fields[i].name);
        marks += (i ? QStringLiteral(",") : QString()) + QStringLiteral("?%1").arg(i + 1);
    }
    for (const FieldInfo& f : s.fields)
        srcCols += QLatin1Char(',') + QuoteId(f.name);
    const QString select =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4").arg(srcCols, QuoteId(s.name), where, order);
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QuoteId(t.name), cols, marks);
    // Read everything first: the source and the target may share one connection.
    std::vector<std::vector<QVariant>> rows;
    {
        sc->BeforeRead();
        detail::Stmt q = sc->Prepare(select);
        q.BindAll(options.params);
        while (q.Step()) {
            std::vector<QVariant> r(s.fields.size());
            for (size_t j = 0; j < s.fields.size(); ++j)
                r[j] = detail::ColumnValue(q.get(), int(j) + 1, s.fields[j].type);
            rows.push_back(std::move(r));
        }
    }
    int64_t copied = 0;
    tc->Atomic([&] {
        detail::Stmt ins = tc->Prepare(insert);
        for (const auto& r : rows) {
            for (size_t i = 0; i < t.fields.size(); ++i) {
                const FieldInfo& f = t.fields[i];
                QVariant v;
                if (isForced[i]) {
                    v = forced[i];
                } else if (map[i] < 0) {
                    // Every target column is named in this INSERT, so SQLite would not apply its
                    // own default; the value has to be supplied here.
                    v = DefaultValueOf(f);
                } else {
                    v = r[size_t(map[i])];
                    if (IsNull(v) && options.nullToDefault &&
                        !options.nullKept.contains(f.name, Qt::CaseInsensitive))
                        v = DefaultValueOf(f);
                    // Needed because the types may differ on this path. Overrides were converted
                    // once, before the loop.
                    v = ConvertForField(f, v);
                }
                ins.Bind(int(i) + 1, v);
            }
            ins.Run();
            sqlite3_reset(ins.get());
            // Progress is polled after rows 256, 512 and so on, inside the unit of work.
            if (++copied % 256 == 0)
                detail::PollProgress();
        }
    });
    return copied;
}

// Creates the table without indexes, fills it if asked, then builds the indexes. The definition is
// a copy with its id cleared, so the source's catalogue entry is not altered and
// CreateTablePhysical assigns a new id.
void Engine::CopyTableDef(Database& source, const QString& table, Database& target, bool withRows,
                          const QString& targetName, const QMap<QString, int32_t>& sizeOverrides) {
    auto sc = source.Conn();
    auto tc = target.Conn();
    const TableInfo* st = sc->FindTable(table);
    if (!st)
        Raise(err::NoSuchTable, table);
    if (!target.Updatable() || target.GetWriteFilter().refuseAll)
        Raise(err::ReadOnly, target.Name());
    TableInfo def = *st;
    def.name = targetName.isEmpty() ? st->name : targetName;
    def.id = 0;
    if (tc->FindTable(def.name))
        Raise(err::TableExists, def.name);
    for (auto it = sizeOverrides.begin(); it != sizeOverrides.end(); ++it) {
        const int i = def.FieldIndex(it.key());
        if (i < 0)
            Raise(err::ItemNotFound, it.key());
        // Only Text has a free size; the other types get theirs from ValidateField, which would
        // discard an override. It also turns zero or less into the default size.
        if (def.fields[size_t(i)].type != dbText)
            Raise(err::InvalidArgument, it.key());
        def.fields[size_t(i)].size = it.value();
    }
    // The indexes are built once the rows are in: one sort instead of a million insertions.
    std::vector<IndexInfo> indexes = std::move(def.indexes);
    def.indexes.clear();
    // A unit of its own, closed before the rows are copied: the source can be attached only while
    // the target is outside a transaction. A later failure therefore does not undo the table, and
    // the catch block has to delete it.
    tc->Atomic([&] { detail::CreateTablePhysical(*tc, def); });
    try {
        if (withRows)
            CopyRows(source, st->name, target, def.name);
        const TableInfo created = *tc->FindTable(def.name);
        tc->Atomic([&] {
            for (IndexInfo x : indexes) {
                // The id and physical name belong to the source table's numbering;
                // CreateIndexPhysical assigns new ones.
                x.id = 0;
                x.sqlName.clear();
                detail::CreateIndexPhysical(*tc, *tc->FindTable(created.name), x);
            }
        });
    } catch (...) {
        try {
            target.TableDefs().Delete(def.name);
        } catch (const basic::Error& e) {
            qWarning() << "db: a half-copied table stays behind:" << def.name << e.what();
        }
        // Passes on the error that stopped the copy, even if the removal failed too.
        throw;
    }
}

} // namespace db
