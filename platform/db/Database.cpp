/*
 * Runs statements, opens recordsets, attaches other files and edits table definitions over a
 * SQLite connection that several Database objects may share. Work starts at Conn(), which refuses
 * a closed object, and goes on either straight to the connection or through a Recordset. Table
 * names are looked up in the connection's catalogue, stored in the MSysDao tables, and RowView
 * uses the column types to turn what SQLite stores into what a field means. A Database remembers
 * its recordsets weakly, so that Close can shut them before it gives up its share of the
 * connection.
 */
#include "platform/db/Database.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/LockFile.h"
#include "platform/db/Registry.h"
#include "platform/db/Values.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>
#include <algorithm>
#include <sqlite3.h>

namespace db {

using detail::QuoteId;

namespace detail {
void CreateTablePhysical(Connection& c, TableInfo t);
}

Database::Database(std::shared_ptr<detail::Connection> conn, QString name, bool exclusive, bool readOnly)
    : conn_(std::move(conn)), name_(std::move(name)), exclusive_(exclusive), readOnly_(readOnly) {
    // Counts the Database objects on the connection; Close takes this one off again, exactly once.
    ++conn_->handles;
}

Database::~Database() {
    Close();
}

// Raises ObjectClosed once Close has run, so methods that start here need no check of their own.
const std::shared_ptr<detail::Connection>& Database::Conn() const {
    if (!conn_)
        Raise(err::ObjectClosed, name_);
    return conn_;
}

// Recordsets go first, while the connection is still held. A second call finds an empty list and
// no connection, so the destructor may follow an explicit Close without lowering `handles` twice.
void Database::Close() {
    for (auto& w : recordsets_)
        if (auto rs = w.lock())
            rs->Close();
    recordsets_.clear();
    if (conn_) {
        --conn_->handles;
        conn_.reset();
    }
}

// Raises Corrupt when the header figures do not fit the file or when SQLite's quick check answers
// anything but "ok". With no tables named the whole file is checked; otherwise the catalogue's own
// tables and the named ones are, and a name the catalogue does not know is passed over.
void Database::CheckStructure(const QStringList& tables) {
    auto& c = Conn();
    c->BeforeRead();
    // The header's own figures against the file: a file cut short or a free list longer than
    // the file are found before any page is read.
    {
        auto pragma = [&](const char* text) {
            detail::Stmt s = c->Prepare(QString::fromLatin1(text));
            return s.Step() ? sqlite3_column_int64(s.get(), 0) : -1;
        };
        const int64_t pages = pragma("PRAGMA page_count");
        const int64_t pageSize = pragma("PRAGMA page_size");
        const int64_t freePages = pragma("PRAGMA freelist_count");
        const int64_t bytes = QFileInfo(c->NativePath()).size();
        // With 10 pages of 4096 bytes the file must hold at least 40960 bytes: one cut to 36864 is
        // refused, a longer one passes. The free list must stay shorter than the page count, since
        // the first page is never free.
        if (pages < 1 || pageSize < 512 || freePages < 0 || freePages >= pages || pages * pageSize > bytes) {
            qWarning() << "db:" << c->NativePath() << "has a damaged header:" << pages << pageSize
                       << freePages << bytes;
            Raise(err::Corrupt, shownName_.isEmpty() ? name_ : shownName_);
        }
    }
    // The check looks at the pages and the records, not at the values: the tables' rules on
    // values (checked as each row is written) would cost it ten times what the pages do.
    c->Exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    // Puts the value rules back on every way out, the Raise in the loop included. The destructor
    // swallows the error because an exception leaving it would end the program.
    struct RulesBack {
        detail::Connection& c;
        ~RulesBack() {
            try {
                c.Exec(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
            } catch (const basic::Error& e) {
                qWarning() << "db:" << c.NativePath() << "value rules not put back:" << e.what();
            }
        }
    } rulesBack{*c};
    QStringList parts;
    if (tables.isEmpty()) {
        // The empty name stands for the whole file in the loop below.
        parts << QString();
    } else {
        parts << QStringLiteral("MSysDaoDatabase") << QStringLiteral("MSysDaoTables")
              << QStringLiteral("MSysDaoFields") << QStringLiteral("MSysDaoIndexes");
        for (const QString& t : tables)
            if (const TableInfo* info = c->FindTable(t))
                parts << info->name;
    }
    for (const QString& part : parts) {
        // A table is named through the pragma's argument, which takes no parameter: the names come
        // from the catalogue, quoted.
        const QString sql = part.isEmpty()
                                ? QStringLiteral("PRAGMA quick_check(1)")
                                : QStringLiteral("PRAGMA quick_check(%1)").arg(detail::QuoteId(part));
        QString verdict;
        try {
            detail::Stmt s = c->Prepare(sql);
            verdict = s.Step() ? detail::ColumnRaw(s.get(), 0).toString() : QString();
        } catch (const basic::Error& e) {
            // Damage can also surface as an error while the check itself runs. Those two errors
            // leave the verdict empty, which is then reported like any other failed check; other
            // errors, such as a locked file, go to the caller as they are.
            if (e.Number() != err::Corrupt && e.Number() != err::NotADatabase)
                throw;
        }
        if (verdict != QLatin1String("ok")) {
            qWarning() << "db:" << c->NativePath() << "fails its quick check" << part << ":" << verdict;
            Raise(err::Corrupt, shownName_.isEmpty() ? name_ : shownName_);
        }
    }
}

QString Database::Version() const {
    return Conn()->Version();
}

// Runs one statement that is not a schema change. Writes must pass the read-only state and the
// write filter before anything is executed, and they run between the connection's BeforeWrite and
// AfterWrite.
void Database::Execute(const QString& sql, const QVariantList& params) {
    auto& c = Conn();
    // The schema lives in the catalogue: tables, fields and indexes change through TableDefs only.
    static const QRegularExpression ddl(
        QStringLiteral("^\\s*(CREATE|DROP|ALTER|ATTACH|DETACH|PRAGMA|VACUUM)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(sql).hasMatch())
        Raise(err::InvalidArgument, sql);
    // Preparing comes before the permission checks because only the compiled statement can tell
    // SQLite's view of whether it writes; nothing has run yet at this point.
    detail::Stmt s = c->Prepare(sql);
    const bool reads = sqlite3_stmt_readonly(s.get()) != 0;
    if (!reads && (readOnly_ || filter_->refuseAll))
        Raise(err::ReadOnly, name_);
    // One protected column among those the statement updates refuses the whole statement, so no
    // part of it is applied.
    if (!reads && !filter_->protectedFields.isEmpty())
        for (const auto& [table, column] : c->UpdatedColumns(sql))
            if (filter_->Protects(table, column))
                Raise(err::ReadOnly, column);
    if (reads) {
        c->BeforeRead();
    } else {
        c->BeforeLongWrite();
        c->BeforeWrite();
    }
    s.BindAll(params);
    recordsAffected_ = s.Run();
    if (!reads)
        c->AfterWrite();
}

// A filter without a table name protects its fields in every table.
bool WriteFilter::Protects(const QString& tableName, const QString& field) const {
    if (!table.isEmpty() && !SameName(table, tableName))
        return false;
    for (const QString& f : protectedFields)
        if (SameName(f, field))
            return true;
    return false;
}

// Assigns into the existing filter object rather than replacing it, so `filter_` remains the one
// that Track has handed to the recordsets.
void Database::SetWriteFilter(const WriteFilter& filter) {
    *filter_ = filter;
}

// The connection is held weakly: an attachment does not keep it open, and may outlive it.
Attachment::Attachment(std::shared_ptr<detail::Connection> conn, QString alias, QString path,
                       std::unique_ptr<FileHold> hold)
    : conn_(conn), alias_(std::move(alias)), path_(std::move(path)), hold_(std::move(hold)) {}

Attachment::~Attachment() {
    try {
        Detach();
    } catch (const basic::Error& e) {
        // The connection detaches it when it closes.
        qWarning() << "db: detaching" << path_ << ":" << e.what();
    }
}

// The connection is forgotten before the detach is tried, so a failed attempt is not repeated and
// a later call only releases the hold. In the normal course the hold goes last, since the file
// must stay held for as long as the connection has it attached.
void Attachment::Detach() {
    if (auto c = conn_.lock()) {
        conn_.reset();
        c->Detach(alias_);
    }
    hold_.reset();
}

AttachmentPtr Database::AttachNative(const QString& nativePath, const QString& alias, bool writable) {
    auto& c = Conn();
    const QFileInfo fi(nativePath);
    // A missing folder is a bad path; a missing file in an existing folder is reported as not
    // found just below.
    if (nativePath.isEmpty() || fi.isDir() || !QFileInfo(fi.absolutePath()).isDir())
        Raise(err::InvalidPath, nativePath);
    if (!fi.exists())
        Raise(err::FileNotFound, nativePath);
    if (writable && readOnly_)
        Raise(err::ReadOnly, name_);
    const QString canonical = fi.canonicalFilePath();
    // Writes still batched on other connections to that file belong in what the statements read.
    detail::FlushAll();
    // Held like an opening, so that nobody takes it exclusively or deletes it meanwhile.
    FileHoldPtr hold = detail::AcquireHold(canonical, writable ? LockMode::Shared : LockMode::ReadOnly);
    // If attaching fails, the local hold is released as the exception passes; on success it moves
    // into the Attachment.
    c->Attach(canonical, alias, writable);
    return std::make_unique<Attachment>(c, alias, canonical, std::move(hold));
}

// The list holds weak pointers, so the caller alone decides how long a recordset lives; Close
// shuts those still alive.
RecordsetPtr Database::Track(RecordsetPtr rs) {
    // Forget recordsets already gone, so that long sessions do not accumulate entries.
    std::erase_if(recordsets_, [](const std::weak_ptr<Recordset>& w) { return w.expired(); });
    recordsets_.push_back(rs);
    rs->SetFilter(filter_);
    return rs;
}

// Chooses the kind of recordset from the shape of the source. A lone table name opens the table, a
// plain SELECT on one table becomes a dynaset unless a snapshot is asked for, and anything else is
// read as a snapshot.
RecordsetPtr Database::OpenRecordset(const QString& source, int type, const QVariantList& params) {
    auto& c = Conn();
    const QString src = source.trimmed();
    static const QRegularExpression bare(
        QStringLiteral("^(\\[[^\\]]+\\]|\"(?:[^\"]|\"\")+\"|[^\\s;\"\\[\\]]+)$"));
    if (auto m = bare.match(src); m.hasMatch()) {
        QString name = m.captured(1);
        // Takes off the brackets or quotes and halves doubled quotes: "a""b" names the table a"b.
        if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const TableInfo* t = c->FindTable(name);
        if (!t)
            Raise(err::NoSuchTable, name);
        if (type == dbOpenSnapshot) {
            // The fields are named one by one instead of using *, which keeps the order of the
            // catalogue and leaves `_rid` out of the columns while it still sorts the rows.
            QString cols;
            for (const FieldInfo& f : t->fields)
                cols += (cols.isEmpty() ? QString() : QStringLiteral(",")) + QuoteId(f.name);
            return Track(Recordset::OpenSnapshot(
                c, QStringLiteral("SELECT %1 FROM %2 ORDER BY \"_rid\"").arg(cols, QuoteId(t->name)), {}));
        }
        // Any type other than snapshot or dynaset is opened as a table here.
        return Track(Recordset::OpenTable(c, *t, readOnly_,
                                          type == dbOpenDynaset ? dbOpenDynaset : dbOpenTable, {}, {}, {}));
    }
    // A table recordset needs a bare table name; a statement cannot give one.
    if (type == dbOpenTable)
        Raise(err::InvalidArgument, source);
    if (type != dbOpenSnapshot) {
        // SELECT * FROM Items WHERE Qty > ?1 ORDER BY Name gives the table Items, the condition
        // Qty > ?1 and the order Name. The column list is not captured, so the dynaset is opened
        // on the table itself. A join or a comma after the table name does not match and falls
        // through to the snapshot.
        static const QRegularExpression one(
            QStringLiteral("^SELECT\\s+.+?\\s+FROM\\s+(\"(?:[^\"]|\"\")+\"|\\[[^\\]]+\\]|[\\w-]+)\\s*"
                           "(?:WHERE\\s+(.+?))?\\s*(?:ORDER\\s+BY\\s+(.+?))?\\s*;?\\s*$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        if (auto m = one.match(src); m.hasMatch()) {
            QString name = m.captured(1);
            if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            return OpenDynaset(name, m.captured(2), params, m.captured(3));
        }
    }
    return Track(Recordset::OpenSnapshot(c, src, params));
}

// OpenQuery already stands on the first row when `more` is true, so the loop hands over a row
// before it steps. The one view always shows the statement's current row; a callback must copy
// what it wants to keep.
void Database::ReadRows(const QString& sql, const QVariantList& params,
                        const std::function<void(const RowView&)>& row) {
    bool more = false;
    std::vector<int16_t> types;
    detail::Stmt s = Conn()->OpenQuery(sql, params, more, types);
    const RowView view(s.get(), types);
    for (; more; more = s.Step())
        row(view);
}

int Database::SetCacheSize(int kib) {
    auto& c = Conn();
    int former = 0;
    {
        detail::Stmt s = c->Prepare(QStringLiteral("PRAGMA cache_size"));
        if (s.Step())
            former = sqlite3_column_int(s.get(), 0);
    }
    // A negative size counts KiB, a positive one pages.
    const int pagesOrKib = former < 0 ? -former : former * 4;
    // Negative so that SQLite reads KiB; less than 64 is raised to 64.
    const QByteArray pragma = "PRAGMA cache_size=" + QByteArray::number(-std::max(kib, 64));
    if (int rc = sqlite3_exec(c->Handle(), pragma.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        Raise(err::InvalidArgument, QString::fromLatin1(pragma));
    return pagesOrKib;
}

void Database::SetSortThreads(int threads) {
    auto& c = Conn();
    // SQLite moves temporary data only outside transactions.
    c->CommitImplicit();
    // The two settings go together: SQLite's sorter uses helper threads only when temporary data
    // may go to files. Zero or a negative number turns the helpers off and keeps temporary data in
    // memory.
    const QByteArray pragma = "PRAGMA threads=" + QByteArray::number(std::max(threads, 0)) +
                              (threads > 0 ? ";PRAGMA temp_store=FILE" : ";PRAGMA temp_store=MEMORY");
    if (int rc = sqlite3_exec(c->Handle(), pragma.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        Raise(err::InvalidArgument, QString::fromLatin1(pragma));
}

// Gives up durability for speed: with no syncing and the rollback journal in memory, a crash
// during a write can leave the file corrupt. It therefore suits files that can be made again, and
// it applies to the connection, hence to every Database that shares it.
void Database::SetScratchWrites() {
    auto& c = Conn();
    // The journal changes only outside transactions.
    c->CommitImplicit();
    const char* pragma = "PRAGMA synchronous=OFF;PRAGMA journal_mode=MEMORY";
    if (int rc = sqlite3_exec(c->Handle(), pragma, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        Raise(err::InvalidArgument, QString::fromLatin1(pragma));
}

void Database::ReadTogether(const std::function<void()>& work) {
    Conn()->ReadTogether(work);
}

// A Boolean field is never Null: a stored NULL reads as False.
bool RowView::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL && types_[size_t(column)] != dbBoolean;
}

// Null gives 0. A Boolean gives -1 for True, and a currency is stored as an integer count of
// ten-thousandths, so 125000 reads as 12.5. Text, bytes and a Boolean stored as a float go through
// Value.
double RowView::Number(int column) const {
    const int16_t type = types_[size_t(column)];
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        if (type == dbBoolean)
            return sqlite3_column_int64(stmt_, column) != 0 ? -1 : 0;
        if (type == dbCurrency)
            return double(sqlite3_column_int64(stmt_, column)) / 10000.0;
        return double(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT:
        if (type != dbBoolean)
            return sqlite3_column_double(stmt_, column);
        break;
    default:
        break;
    }
    return Value(column).toDouble();
}

namespace {

// The number of `v` (stored as `storage`) into `value` when a field of `type` reads it as it is
// stored; false for a Null, a text, bytes, and a Boolean or a currency, which read otherwise.
bool PlainStoredNumber(sqlite3_value* v, int storage, int16_t type, double& value) {
    // A currency stored as a float passes here unscaled, as in Number(column); only its integer
    // form is divided.
    if (storage == SQLITE_FLOAT && type != dbBoolean) {
        value = sqlite3_value_double(v);
        return true;
    }
    if (storage == SQLITE_INTEGER && type != dbBoolean && type != dbCurrency) {
        value = double(sqlite3_value_int64(v));
        return true;
    }
    return false;
}

} // namespace

// False only for a Null in a field that is not Boolean, with `value` left alone. The column is
// fetched once and the common plain numbers are settled first; text is still converted, unlike in
// StoredNumber.
bool RowView::Number(int column, double& value) const {
    const int16_t type = types_[size_t(column)];
    sqlite3_value* v = sqlite3_column_value(stmt_, column);
    const int storage = sqlite3_value_type(v);
    if (PlainStoredNumber(v, storage, type, value))
        return true;
    if (storage == SQLITE_NULL) {
        if (type != dbBoolean)
            return false;
        value = 0;
        return true;
    }
    value = Number(column);
    return true;
}

// Stricter than Number: text, bytes and every NULL, a Boolean's included, answer false. Past the
// plain numbers only Booleans and integer currencies are left, and Number(column) converts those.
bool RowView::StoredNumber(int column, double& value) const {
    sqlite3_value* v = sqlite3_column_value(stmt_, column);
    const int storage = sqlite3_value_type(v);
    if (PlainStoredNumber(v, storage, types_[size_t(column)], value))
        return true;
    if (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT)
        return false;
    value = Number(column);
    return true;
}

// Stored text is read directly, without going through a QVariant. A null value gives a null
// QString, which compares equal to an empty text; use IsNull to tell them apart.
QString RowView::Text(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_TEXT)
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                                 sqlite3_column_bytes(stmt_, column));
    const QVariant v = Value(column);
    return v.isNull() ? QString() : v.toString();
}

// `bytes` points into SQLite's own memory and is good only until the statement steps, is reset or
// is finalized. Other storage than text answers false and leaves it untouched.
bool RowView::Utf8(int column, std::string_view& bytes) const {
    // One look at the column, as Number(column, value) takes it.
    sqlite3_value* v = sqlite3_column_value(stmt_, column);
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    // The text is asked for before its length, because fetching it may convert the value to UTF-8
    // and change the byte count.
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    bytes = std::string_view(text ? text : "", size_t(sqlite3_value_bytes(v)));
    return true;
}

QVariant RowView::Value(int column) const {
    const int16_t type = types_[size_t(column)];
    // A negative type marks a column with no field type behind it, whose value is given as it is
    // stored.
    return type < 0 ? detail::ColumnRaw(stmt_, column) : detail::ColumnValue(stmt_, column, type);
}

RecordsetPtr Database::OpenDynaset(const QString& table, const QString& where, const QVariantList& params,
                                   const QString& orderBy) {
    auto& c = Conn();
    const TableInfo* t = c->FindTable(table);
    if (!t)
        Raise(err::NoSuchTable, table);
    return Track(Recordset::OpenTable(c, *t, readOnly_, dbOpenDynaset, where, params, orderBy));
}

bool Database::TableExists(const QString& table) const {
    return Conn()->FindTable(table) != nullptr;
}

bool Database::FieldExists(const QString& table, const QString& field) const {
    const TableInfo* t = Conn()->FindTable(table);
    return t && t->FieldIndex(field) >= 0;
}

bool Database::IndexExists(const QString& table, const QString& index) const {
    const TableInfo* t = Conn()->FindTable(table);
    return t && t->IndexIndex(index) >= 0;
}

// --- TableDefs ---

namespace {
// The catalogue's own tables, listed as system objects after the user tables.
const QStringList& CatalogueTables() {
    static const QStringList names = {QStringLiteral("MSysDaoDatabase"), QStringLiteral("MSysDaoTables"),
                                      QStringLiteral("MSysDaoFields"), QStringLiteral("MSysDaoIndexes")};
    return names;
}
} // namespace

int TableDefsCollection::Count() const {
    return int(db_->Conn()->Tables().size()) + int(CatalogueTables().size());
}

// User tables come first, then the catalogue's own. With 3 user tables, index 4 gives s = 1,
// MSysDaoTables, and Count is 7; a negative index or one past the end raises ItemNotFound.
TableDefPtr TableDefsCollection::operator[](int i) const {
    const auto& tables = db_->Conn()->Tables();
    if (i >= 0 && i < int(tables.size()))
        return (*this)[tables[size_t(i)].name];
    const int s = i - int(tables.size());
    if (s >= 0 && s < int(CatalogueTables().size())) {
        auto t = std::make_shared<TableDef>(CatalogueTables()[s]);
        t->info_.attributes = dbSystemObject;
        return t;
    }
    Raise(err::ItemNotFound, QString::number(i));
}

// A user table's definition is a copy of the catalogue entry, tied to the connection. A catalogue
// table gets only its name and the system attribute, with no fields and no connection.
TableDefPtr TableDefsCollection::operator[](const QString& name) const {
    auto& c = db_->Conn();
    const TableInfo* t = c->FindTable(name);
    if (!t) {
        for (const QString& sys : CatalogueTables())
            if (SameName(sys, name)) {
                auto def = std::make_shared<TableDef>(sys);
                def->info_.attributes = dbSystemObject;
                return def;
            }
        Raise(err::ItemNotFound, name);
    }
    auto def = std::make_shared<TableDef>(t->name);
    def->info_ = *t;
    def->conn_ = c;
    def->readOnly_ = db_->readOnly_;
    return def;
}

void TableDefsCollection::Append(const TableDefPtr& table) {
    auto& c = db_->Conn();
    if (db_->readOnly_)
        Raise(err::ReadOnly, db_->name_);
    if (table->IsAppended())
        Raise(err::TableExists, table->info_.name);
    TableInfo info = table->info_;
    c->Atomic([&] { detail::CreateTablePhysical(*c, info); });
    // Read back from the catalogue, so that the caller's definition carries what was really stored
    // and is tied to this connection from now on.
    const TableInfo* created = c->FindTable(info.name);
    if (created) {
        table->info_ = *created;
        table->conn_ = c;
        table->readOnly_ = false;
    }
}

void TableDefsCollection::Delete(const QString& name) {
    auto& c = db_->Conn();
    if (db_->readOnly_)
        Raise(err::ReadOnly, db_->name_);
    const TableInfo* t = c->FindTable(name);
    if (!t)
        Raise(err::ItemNotFound, name);
    // `t` points into the connection's catalogue, which the work below changes, so the name and id
    // are used from a copy.
    const TableInfo copy = *t;
    // The table and its catalogue rows go in one unit, since a catalogue describing a dropped
    // table would no longer match the file. The fields and indexes are found by the table's id,
    // not its name.
    c->Atomic([&] {
        c->Exec(QStringLiteral("DROP TABLE %1").arg(QuoteId(copy.name)));
        for (const char* table : {"MSysDaoFields", "MSysDaoIndexes", "MSysDaoTables"})
            c->Exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"TableId\" = ?1").arg(QLatin1String(table)),
                    {qlonglong(copy.id)});
    });
}

} // namespace db
