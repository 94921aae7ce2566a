// The catalogue against the file's own tables. Every reader of the layer trusts the catalogue: a
// field position it gives indexes the table layout, an index names fields the reader looks up. A
// file whose catalogue lost a row, or whose tables changed behind it, is a damaged file, and is
// refused as one when its layout is read. The salvage of such a file reads it as far as its
// tables go instead.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QRegularExpression>
#include <QtDebug>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace db::detail {

namespace {

struct Column {
    QString name;
    QString type; // as declared
    bool notNull = false;
};

// The columns of a stored table in their order, the row id among them; none when the file has no
// such table.
std::vector<Column> ColumnsOf(Connection& c, const QString& table) {
    std::vector<Column> out;
    Stmt s = c.Prepare(QStringLiteral("SELECT \"name\", \"type\", \"notnull\" FROM pragma_table_info(?1)"));
    s.Bind(1, table);
    while (s.Step()) {
        Column col;
        col.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        col.type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
        col.notNull = sqlite3_column_int(s.get(), 2) != 0;
        out.push_back(std::move(col));
    }
    return out;
}

// A table's name as the file matches it: its ASCII letters in one case, the others as they are.
QString StoredKey(const QString& name) {
    QString key = name;
    for (QChar& ch : key)
        if (ch >= u'A' && ch <= u'Z')
            ch = QChar(ch.unicode() + (u'a' - u'A'));
    return key;
}

// The columns of every ordinary table of the file, read in one statement rather than one for each
// table, by StoredKey of the table's name; nothing when the statement fails, the callers then
// asking table by table.
std::optional<QHash<QString, std::vector<Column>>> ColumnsOfEveryTable(Connection& c) {
    QHash<QString, std::vector<Column>> out;
    try {
        Stmt s = c.Prepare(QStringLiteral(
            "SELECT m.\"name\", p.\"name\", p.\"type\", p.\"notnull\" FROM \"sqlite_schema\" AS m, "
            "pragma_table_info(m.\"name\") AS p WHERE m.\"type\" = 'table' AND m.\"sql\" NOT LIKE "
            "'CREATE VIRTUAL%' ORDER BY m.\"rowid\", p.\"cid\""));
        while (s.Step()) {
            Column col;
            col.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
            col.type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2)));
            col.notNull = sqlite3_column_int(s.get(), 3) != 0;
            out[StoredKey(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))))]
                .push_back(std::move(col));
        }
    } catch (const basic::Error& e) {
        qWarning() << "db: the columns of" << c.NativePath() << "are read table by table:" << e.what();
        return std::nullopt;
    }
    return out;
}

bool KnownType(int16_t type) {
    switch (type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate:
    case dbText:
    case dbLongBinary:
    case dbMemo:
        return true;
    default:
        return false;
    }
}

// The field a column was declared as, from the declarations the layer writes.
FieldInfo FieldOfColumn(const Column& col) {
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    FieldInfo f;
    f.name = col.name;
    const QString type = col.type.trimmed().toUpper();
    if (const auto m = varchar.match(type); m.hasMatch()) {
        f.type = dbText;
        f.size = std::clamp(m.captured(1).toInt(), 1, int(kMaxTextSize));
    } else if (type.startsWith(QLatin1String("TEXT"))) {
        f.type = dbMemo;
    } else if (type.startsWith(QLatin1String("BLOB"))) {
        f.type = dbLongBinary;
    } else if (type.startsWith(QLatin1String("BOOLEAN"))) {
        f.type = dbBoolean;
    } else if (type.startsWith(QLatin1String("TINYINT"))) {
        f.type = dbByte;
    } else if (type.startsWith(QLatin1String("SMALLINT"))) {
        f.type = dbInteger;
    } else if (type.startsWith(QLatin1String("CURRENCY"))) {
        f.type = dbCurrency;
    } else if (type.startsWith(QLatin1String("INTEGER"))) {
        f.type = dbLong;
    } else if (type.startsWith(QLatin1String("FLOAT"))) {
        f.type = dbSingle;
    } else if (type.startsWith(QLatin1String("DATETIME"))) {
        f.type = dbDate;
    } else if (type.startsWith(QLatin1String("DOUBLE"))) {
        f.type = dbDouble;
    } else {
        // A column the layer did not declare keeps what it holds as a long text.
        f.type = dbMemo;
    }
    f.size = StandardSize(f.type, f.size);
    f.allowZeroLength = true;
    return f;
}

bool IsRowId(const Column& col) {
    return col.name == QLatin1String("_rid");
}

// The fields of a table by a hash of their folded name, so that a table of many fields is checked
// in one pass: every lookup of the check finds its field at once when the catalogue is sound,
// and the layer's own comparison has the last word. A name with characters outside the basic
// plane, which the hash does not fold, is looked for by the plain walk.
class FieldsByName {
public:
    explicit FieldsByName(const TableInfo& t) : t_(t) {
        byHash_.reserve(t.fields.size());
        for (size_t i = 0; i < t.fields.size(); ++i)
            byHash_.emplace_back(Hash(t.fields[i].name), i);
        std::sort(byHash_.begin(), byHash_.end());
    }
    bool Has(const QString& name) const {
        const size_t h = Hash(name);
        for (auto it = std::lower_bound(byHash_.begin(), byHash_.end(), std::pair{h, size_t(0)});
             it != byHash_.end() && it->first == h; ++it)
            if (SameName(t_.fields[it->second].name, name))
                return true;
        return t_.FieldIndex(name) >= 0;
    }
    // Whether a field before field i has its name.
    bool Repeated(size_t i) const {
        const QString& name = t_.fields[i].name;
        if (std::any_of(name.begin(), name.end(), [](QChar ch) { return ch.isSurrogate(); })) {
            for (size_t j = 0; j < i; ++j)
                if (SameName(t_.fields[j].name, name))
                    return true;
            return false;
        }
        const size_t h = Hash(name);
        for (auto it = std::lower_bound(byHash_.begin(), byHash_.end(), std::pair{h, size_t(0)});
             it != byHash_.end() && it->first == h && it->second < i; ++it)
            if (SameName(t_.fields[it->second].name, name))
                return true;
        return false;
    }

private:
    static size_t Hash(const QString& name) {
        size_t h = 1469598103934665603ULL;
        for (QChar ch : name)
            h = (h ^ ch.toCaseFolded().unicode()) * 1099511628211ULL;
        return h;
    }
    const TableInfo& t_;
    std::vector<std::pair<size_t, size_t>> byHash_; // hash, field, in that order
};

// Why the table's entry does not describe the stored table; empty when it does.
// `known` holds the columns of every table when they were read at once.
QString MismatchOf(Connection& c, const TableInfo& t,
                   const std::optional<QHash<QString, std::vector<Column>>>& known = std::nullopt) {
    if (t.name.trimmed().isEmpty())
        return QStringLiteral("a table without a name");
    if (t.fields.empty())
        return QStringLiteral("no field");
    // A name the reading at once did not give (a view, a virtual table, none) is asked alone.
    const auto read = known ? known->constFind(StoredKey(t.name)) : QHash<QString, std::vector<Column>>::const_iterator{};
    const std::vector<Column> columns = known && read != known->constEnd() ? *read : ColumnsOf(c, t.name);
    if (columns.empty())
        return QStringLiteral("no such table");
    const FieldsByName fields(t);
    size_t stored = 0;
    for (const Column& col : columns) {
        if (IsRowId(col))
            continue;
        ++stored;
        if (!fields.Has(col.name))
            return QStringLiteral("column %1 not in the catalogue").arg(col.name);
    }
    if (stored != t.fields.size())
        return QStringLiteral("fields without a column");
    for (size_t i = 0; i < t.fields.size(); ++i) {
        const FieldInfo& f = t.fields[i];
        if (!KnownType(f.type) || (f.type == dbText && (f.size < 1 || f.size > kMaxTextSize)))
            return QStringLiteral("field %1 of an unknown kind").arg(f.name);
        if (fields.Repeated(i))
            return QStringLiteral("field %1 twice").arg(f.name);
    }
    for (const IndexInfo& x : t.indexes) {
        if (x.name.trimmed().isEmpty() || x.fields.isEmpty())
            return QStringLiteral("an index without fields");
        for (const QString& f : x.fields)
            if (!fields.Has(f))
                return QStringLiteral("index %1 names the missing field %2").arg(x.name, f);
    }
    return {};
}

bool HasDatabaseRow(Connection& c) {
    Stmt s = c.Prepare(QStringLiteral("SELECT count(*) FROM \"MSysDaoDatabase\""));
    return s.Step() && sqlite3_column_int64(s.get(), 0) >= 1;
}

} // namespace

namespace {

[[noreturn]] void Damaged(Connection& c, const QString& why) {
    qWarning() << "db:" << c.NativePath() << "is damaged:" << why;
    Raise(err::Corrupt, c.NativePath());
}

} // namespace

void CheckCatalogueRows(Connection& c, const std::vector<TableInfo>& tables) {
    bool described = false;
    try {
        described = HasDatabaseRow(c);
    } catch (const basic::Error& e) {
        if (e.Number() != err::NoSuchTable && e.Number() != err::ItemNotFound)
            throw;
    }
    if (!described)
        Damaged(c, QStringLiteral("no database row in the catalogue"));
    for (size_t i = 0; i < tables.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (SameName(tables[j].name, tables[i].name))
                Damaged(c, QStringLiteral("table %1 twice").arg(tables[i].name));
}

void CheckCatalogueTable(Connection& c, const TableInfo& t) {
    if (const QString why = MismatchOf(c, t); !why.isEmpty())
        Damaged(c, t.name + QStringLiteral(": ") + why);
}

void CheckCatalogue(Connection& c, const std::vector<TableInfo>& tables) {
    CheckCatalogueRows(c, tables);
    const std::optional<QHash<QString, std::vector<Column>>> columns = ColumnsOfEveryTable(c);
    for (const TableInfo& t : tables)
        if (const QString why = MismatchOf(c, t, columns); !why.isEmpty())
            Damaged(c, t.name + QStringLiteral(": ") + why);
}

bool MendCatalogue(Connection& c, std::vector<TableInfo>& tables, bool catalogueRead) {
    bool mended = !catalogueRead;
    try {
        mended = !HasDatabaseRow(c) || mended;
    } catch (const basic::Error& e) {
        if (e.Number() != err::NoSuchTable && e.Number() != err::ItemNotFound)
            throw;
        mended = true;
    }
    if (!catalogueRead) {
        // Without its catalogue the file's own tables are all there is.
        tables.clear();
        Stmt s = c.Prepare(QStringLiteral("SELECT \"name\" FROM \"sqlite_schema\" WHERE \"type\" = 'table' "
                                          "ORDER BY \"rowid\""));
        int64_t id = 0;
        while (s.Step()) {
            TableInfo t;
            t.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
            if (t.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
                t.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            t.id = --id;
            tables.push_back(std::move(t));
        }
    }
    std::vector<TableInfo> kept;
    for (TableInfo& t : tables) {
        if (catalogueRead && MismatchOf(c, t).isEmpty()) {
            kept.push_back(std::move(t));
            continue;
        }
        mended = true;
        bool duplicate = false;
        for (const TableInfo& k : kept)
            duplicate = duplicate || SameName(k.name, t.name);
        const std::vector<Column> columns = duplicate ? std::vector<Column>{} : ColumnsOf(c, t.name);
        if (columns.empty()) {
            qWarning() << "db: salvage of" << c.NativePath() << "leaves out" << t.name;
            continue;
        }
        // The stored columns in their order, each with what the catalogue still says of it.
        std::vector<FieldInfo> fields;
        for (const Column& col : columns) {
            if (IsRowId(col))
                continue;
            const int known = t.FieldIndex(col.name);
            FieldInfo f = FieldOfColumn(col);
            if (known >= 0) {
                const FieldInfo& k = t.fields[size_t(known)];
                if (k.type == f.type && (f.type != dbText || k.size == f.size)) {
                    f.allowZeroLength = k.allowZeroLength;
                    f.required = k.required;
                    f.defaultValue = k.defaultValue;
                    f.attributes = k.attributes;
                }
            }
            f.ordinal = int16_t(fields.size());
            fields.push_back(std::move(f));
        }
        if (fields.empty())
            continue;
        t.fields = std::move(fields);
        std::vector<IndexInfo> indexes;
        for (IndexInfo& x : t.indexes) {
            bool whole = !x.fields.isEmpty() && !x.name.trimmed().isEmpty();
            for (const QString& f : x.fields)
                whole = whole && t.FieldIndex(f) >= 0;
            if (whole)
                indexes.push_back(std::move(x));
        }
        t.indexes = std::move(indexes);
        kept.push_back(std::move(t));
    }
    tables = std::move(kept);
    return mended;
}

} // namespace db::detail
