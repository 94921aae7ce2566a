// Salvage of a damaged file: whatever can still be read goes into a new file, table by table and
// row by row.
#include "platform/db/DBEngine.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"

#include <QtDebug>
#include <sqlite3.h>

namespace db::detail {

void CreateTablePhysical(Connection& c, TableInfo t);

namespace {

// Values of one source row as the target stores them; false when the row cannot be read.
bool ReadRow(Stmt& q, const TableInfo& t, std::vector<QVariant>& values) {
    values.resize(t.fields.size());
    for (size_t i = 0; i < t.fields.size(); ++i)
        values[i] = ColumnValue(q.get(), int(i) + 1, t.fields[i].type);
    return true;
}

int64_t HighestRowId(Connection& from, const TableInfo& t) {
    try {
        Stmt s = from.Prepare(QStringLiteral("SELECT \"seq\" FROM \"sqlite_sequence\" WHERE \"name\" = ?1"));
        s.Bind(1, t.name);
        if (s.Step())
            return sqlite3_column_int64(s.get(), 0);
    } catch (const basic::Error&) {
    }
    return 0;
}

} // namespace

void Salvage(Connection& from, Connection& to, RepairReport& report) {
    const std::vector<TableInfo> tables = from.Tables();
    for (const TableInfo& t : tables) {
        try {
            to.Atomic([&] { CreateTablePhysical(to, t); });
        } catch (const basic::Error& e) {
            qWarning() << "db: table" << t.name << "could not be carried over:" << e.what();
            report.tablesLost << t.name;
            continue;
        }
        const TableInfo target = *to.FindTable(t.name);
        QString cols, marks;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            cols += QStringLiteral(",") + QuoteId(t.fields[i].name);
            marks += QStringLiteral(",?%1").arg(i + 2);
        }
        const QString scan = QStringLiteral("SELECT \"_rid\"%1 FROM %2 WHERE \"_rid\" > ?1 ORDER BY \"_rid\"")
                                 .arg(cols, QuoteId(t.name));
        const QString probe =
            QStringLiteral("SELECT \"_rid\"%1 FROM %2 WHERE \"_rid\" = ?1").arg(cols, QuoteId(t.name));
        const QString insert =
            QStringLiteral("INSERT INTO %1 (\"_rid\"%2) VALUES (?1%3)").arg(QuoteId(t.name), cols, marks);
        const int64_t highest = HighestRowId(from, t);
        std::vector<QVariant> values;
        int64_t seen = 0;
        auto keep = [&](int64_t rid) {
            try {
                Stmt ins = to.Prepare(insert);
                ins.Bind(1, QVariant(qlonglong(rid)));
                for (size_t i = 0; i < target.fields.size(); ++i)
                    ins.Bind(int(i) + 2, ConvertForField(target.fields[i], values[i]));
                ins.Run();
                ++report.rowsCopied;
            } catch (const basic::Error&) {
                ++report.rowsSkipped; // unreadable value, or a key that the damage duplicated
            }
            if (++seen % 256 == 0)
                PollProgress();
        };
        to.BeforeWrite();
        int64_t last = 0;
        bool done = false;
        while (!done) {
            try {
                Stmt q = from.Prepare(scan);
                q.Bind(1, QVariant(qlonglong(last)));
                while (q.Step()) {
                    const int64_t rid = sqlite3_column_int64(q.get(), 0);
                    ReadRow(q, t, values);
                    last = rid;
                    keep(rid);
                }
                done = true;
            } catch (const basic::Error& e) {
                if (e.Number() == err::Cancelled)
                    throw;
                // A damaged page: its rows are looked for one by one until a readable one comes,
                // from which the scan goes on.
                bool resumed = false;
                for (int64_t rid = last + 1; rid <= highest && !resumed; ++rid) {
                    try {
                        Stmt p = from.Prepare(probe);
                        p.Bind(1, QVariant(qlonglong(rid)));
                        if (p.Step()) {
                            ReadRow(p, t, values);
                            last = rid;
                            keep(rid);
                            resumed = true;
                        } else {
                            // Where the file is damaged a missing row cannot be told from a
                            // deleted one: it counts as lost.
                            ++report.rowsSkipped;
                        }
                    } catch (const basic::Error& pe) {
                        if (pe.Number() == err::Cancelled)
                            throw;
                        ++report.rowsSkipped;
                    }
                    last = std::max(last, rid);
                }
                done = !resumed;
            }
        }
        to.AfterWrite();
    }
}

} // namespace db::detail
