#include "platform/db/Statement.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace db {

struct Statement::Prepared {
    explicit Prepared(detail::Stmt s) : stmt(std::move(s)) {}
    detail::Stmt stmt;
    int slotCount = 0;
    bool reads = false;
    // The table field each column reads, found at the first row read.
    std::vector<int16_t> types;
    bool typesKnown = false;
    // Given back to the connection at the end, under its text; its types hold while the
    // catalogue's mark is `typesAt`.
    bool kept = false;
    QByteArray text;
    uint64_t typesAt = 0;
};

Statement::Statement(Database& base, const QString& sql, Keeping) : conn_(base.Conn()) {
    const QByteArray utf8 = sql.toUtf8();
    detail::KeptRead found = conn_->Reads().Take(utf8);
    if (!found.stmt) {
        // Checked as any other, the first time; only a read is kept, and a read's one refusal
        // (the schema's statements) depends on its text alone.
        Statement fresh(base, sql);
        if (!fresh.prepared_->reads)
            Raise(err::InvalidArgument, sql);
        prepared_ = std::move(fresh.prepared_);
    } else {
        prepared_ = std::make_unique<Prepared>(detail::Stmt(conn_.get(), found.stmt, true));
        prepared_->slotCount = sqlite3_bind_parameter_count(found.stmt);
        prepared_->reads = true;
        prepared_->types = std::move(found.types);
        prepared_->typesAt = found.typesAt;
    }
    prepared_->kept = true;
    prepared_->text = utf8;
}

Statement::Statement(Database& base, const QString& sql) : conn_(base.Conn()) {
    // A statement of its own, not one of the connection's cache, which may let its statements go
    // while this one is still in use.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(conn_->Handle(), utf8.constData(), int(utf8.size()), &raw, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        conn_->Fail(rc);
    }
    prepared_ = std::make_unique<Prepared>(detail::Stmt(conn_.get(), raw, true));
    prepared_->slotCount = sqlite3_bind_parameter_count(raw);
    prepared_->reads = sqlite3_stmt_readonly(raw) != 0;
    // The refusals of Execute, once for every run: the schema changes through the table
    // definitions only.
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|DROP|ALTER|ATTACH|DETACH|PRAGMA|VACUUM)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(sql).hasMatch())
        Raise(err::InvalidArgument, sql);
    const WriteFilter& filter = base.GetWriteFilter();
    if (!prepared_->reads && (!base.Updatable() || filter.refuseAll))
        Raise(err::ReadOnly, base.Name());
    if (!prepared_->reads && !filter.protectedFields.isEmpty())
        for (const auto& [table, column] : conn_->UpdatedColumns(sql))
            if (filter.Protects(table, column))
                Raise(err::ReadOnly, column);
}

Statement::~Statement() {
    if (!prepared_ || !prepared_->kept)
        return;
    detail::KeptRead kept;
    kept.types = std::move(prepared_->types);
    kept.typesAt = prepared_->typesAt;
    kept.stmt = prepared_->stmt.Release(); // the connection's from here
    conn_->Reads().Keep(prepared_->text, std::move(kept));
}

void Statement::Check(int slot) const {
    if (slot < 1 || slot > prepared_->slotCount)
        Raise(err::ItemNotFound, QString::number(slot));
}

void Statement::SetNumber(int slot, double value) {
    Check(slot);
    sqlite3_bind_double(prepared_->stmt.get(), slot, value);
}

void Statement::SetInteger(int slot, int64_t value) {
    Check(slot);
    sqlite3_bind_int64(prepared_->stmt.get(), slot, value);
}

void Statement::SetText(int slot, const QString& value) {
    Check(slot);
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(prepared_->stmt.get(), slot, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::SetUtf8(int slot, std::string_view bytes) {
    Check(slot);
    // A view of nothing is an empty text, not a Null.
    sqlite3_bind_text(prepared_->stmt.get(), slot, bytes.data() ? bytes.data() : "", int(bytes.size()),
                      SQLITE_TRANSIENT);
}

void Statement::SetStored(int slot, const RowView& row, int column) {
    Check(slot);
    sqlite3_bind_value(prepared_->stmt.get(), slot, sqlite3_column_value(row.stmt_, column));
}

void Statement::SetNull(int slot) {
    Check(slot);
    sqlite3_bind_null(prepared_->stmt.get(), slot);
}

int Statement::Run() {
    detail::Connection& c = *conn_;
    if (prepared_->reads) {
        c.BeforeRead();
    } else {
        c.BeforeLongWrite();
        c.BeforeWrite();
    }
    int changed = 0;
    try {
        changed = prepared_->stmt.Run();
    } catch (...) {
        sqlite3_reset(prepared_->stmt.get());
        throw;
    }
    // Ready for the next run; the bindings stay.
    sqlite3_reset(prepared_->stmt.get());
    if (!prepared_->reads)
        c.AfterWrite();
    return changed;
}

int Statement::Read(const std::function<bool(const RowView&)>& row) {
    if (!prepared_->reads)
        Raise(err::InvalidArgument);
    detail::Connection& c = *conn_;
    c.BeforeRead();
    detail::Stmt& s = prepared_->stmt;
    int seen = 0;
    try {
        for (bool more = s.Step(); more; more = s.Step()) {
            if (!prepared_->typesKnown) {
                // Under the read lock of the first step, as the other queries look them up; a
                // kept statement's, once per form of the catalogue.
                prepared_->typesKnown = true;
                if (prepared_->kept) {
                    const uint64_t mark = c.CatalogueMark();
                    if (prepared_->typesAt != mark) {
                        prepared_->types = c.OriginTypes(s.get());
                        prepared_->typesAt = mark;
                    }
                } else {
                    prepared_->types = c.OriginTypes(s.get());
                }
            }
            ++seen;
            if (!row(RowView(s.get(), prepared_->types)))
                break;
        }
    } catch (...) {
        sqlite3_reset(s.get());
        throw;
    }
    sqlite3_reset(s.get());
    return seen;
}

ReadHold::ReadHold(Database& base) : statement_(base, QStringLiteral("SELECT 1 FROM \"sqlite_master\"")) {}

ReadHold::~ReadHold() {
    Release();
}

void ReadHold::Hold() {
    if (held_)
        return;
    detail::Connection& c = *statement_.conn_;
    c.BeforeRead();
    // A step that is not run to its end nor reset keeps the read transaction SQLite opened for it.
    held_ = statement_.prepared_->stmt.Step();
    if (!held_)
        sqlite3_reset(statement_.prepared_->stmt.get());
}

void ReadHold::Release() {
    if (!held_)
        return;
    held_ = false;
    sqlite3_reset(statement_.prepared_->stmt.get());
}

} // namespace db
