#pragma once
// Quotation files in the layouts of earlier program versions, built through the database layer
// from the current layout with the differences each version had.
#include "core/Localize.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/QuotationSchema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <optional>

namespace oldfiles {

enum class Layout {
    Before420, // no whole-minute order, narrow build-up lines, no management tables
    V420,      // whole-minute order; tasks without the bill fields
    V425,      // bill fields; build-up lines still with their obsolete fields
    V500,      // every task field; build-up lines still with their obsolete fields
    V600,      // custom-column fields with the 20-character reference and the obsolete index
    V603Short, // claims 603 but its build-up table stops at 89 fields
    Current,
};

// The ten fields that build-up lines carried between the shared and the free user fields until
// the custom columns came.
inline QStringList ObsoleteMinuteFields() {
    QStringList names;
    for (int k = 1; k <= 10; ++k)
        names << QStringLiteral("OldSubTotal%1").arg(k, 2, 10, QLatin1Char('0'));
    return names;
}

inline QuotationSchema::TableLayout Truncated(const QuotationSchema::TableLayout& t, int count) {
    QuotationSchema::TableLayout r = t;
    r.fields.resize(count);
    return r;
}

inline QuotationSchema::TableLayout NarrowReference(QuotationSchema::TableLayout t) {
    for (auto& f : t.fields)
        if (f.name == QStringLiteral("Reference"))
            f.size = 20;
    return t;
}

// Build-up lines of 4.2x and 5.x: the first 32 current fields, the ten obsolete ones, then the
// four text fields that now come before the free numbers.
inline QuotationSchema::TableLayout MinuteWithObsoleteFields() {
    const auto& cur = *QuotationSchema::FindTable(QStringLiteral("Minute"));
    QuotationSchema::TableLayout t = NarrowReference(Truncated(cur, 32));
    for (const QString& name : ObsoleteMinuteFields())
        t.fields.push_back({name, db::dbDouble, 0, QStringLiteral("0"), false});
    for (int k = 32; k < 36; ++k)
        t.fields.push_back(cur.fields[k]);
    return t;
}

inline std::vector<QuotationSchema::TableLayout> TablesOf(Layout layout) {
    std::vector<QuotationSchema::TableLayout> tables;
    for (const auto& t : QuotationSchema::QuotationTables()) {
        const bool management = t.name.startsWith(QStringLiteral("Management"));
        if (t.name == QStringLiteral("WordProc")) {
            switch (layout) {
            case Layout::Before420:
                tables.push_back(Truncated(t, 225));
                break;
            case Layout::V420:
                tables.push_back(Truncated(t, 229));
                break;
            case Layout::V425:
                tables.push_back(Truncated(t, 241));
                break;
            default:
                tables.push_back(t);
            }
        } else if (t.name == QStringLiteral("Minute")) {
            switch (layout) {
            case Layout::Before420:
                tables.push_back(NarrowReference(Truncated(t, 29)));
                break;
            case Layout::V420:
            case Layout::V425:
            case Layout::V500:
                tables.push_back(MinuteWithObsoleteFields());
                break;
            case Layout::V600: {
                auto m = NarrowReference(t);
                m.indexes.push_back({QStringLiteral("WholeMinuteIndex"),
                                     {QStringLiteral("IndexForWholeMinute"), QStringLiteral("LineNumber")}});
                tables.push_back(m);
                break;
            }
            case Layout::V603Short:
                tables.push_back(Truncated(t, 89));
                break;
            case Layout::Current:
                tables.push_back(t);
            }
        } else if (!(management && (layout == Layout::Before420 || layout == Layout::V420))) {
            tables.push_back(t);
        }
    }
    return tables;
}

inline void AppendTable(db::Database& d, const QuotationSchema::TableLayout& layout) {
    auto t = d.CreateTableDef(layout.name);
    for (const auto& fs : layout.fields) {
        db::Field f(fs.name, fs.type, fs.size);
        f.SetAllowZeroLength(fs.allowZeroLength);
        f.SetDefaultValue(fs.defaultValue);
        t->Fields().Append(f);
    }
    d.TableDefs().Append(t);
    auto stored = d.TableDefs()[layout.name];
    for (const auto& xs : layout.indexes) {
        db::Index x = stored->CreateIndex(xs.name);
        for (const auto& n : xs.fields)
            x.AppendField(n);
        x.SetPrimary(xs.primary);
        x.SetUnique(xs.unique);
        stored->Indexes().Append(x);
    }
}

struct Task {
    QString index;
    int position;
    QString label;
    std::optional<QString> thirdLines;
    QString memo;
};
struct Line {
    QString task;
    int line;
    QString description;
    QString reference;
};

struct Content {
    std::optional<int> version;
    std::optional<bool> unfinished;
    std::optional<QString> language;
    std::vector<Task> tasks;
    std::vector<Line> lines;
    QByteArray environment = QByteArrayLiteral("ENV-BYTES");
    QByteArray bill = QByteArrayLiteral("BILL-BYTES");
};

// A quotation total with one chapter of three tasks, and build-up lines on two of them.
inline Content TypicalContent(int version) {
    Content c;
    c.version = version;
    c.tasks = {
        {QStringLiteral("0000000000000000"), 1, QStringLiteral("Total"), std::nullopt, QStringLiteral("t")},
        {QStringLiteral("0100000000000000"), 2, QStringLiteral("Gros oeuvre"), QStringLiteral("Chapitre"),
         QStringLiteral("c")},
        {QStringLiteral("0101000000000000"), 3, QStringLiteral("Fouilles"), std::nullopt,
         QStringLiteral("a")},
        {QStringLiteral("0102000000000000"), 4, QStringLiteral("Dalle"), QStringLiteral("Beton \"dose\""),
         QStringLiteral("b")},
        {QStringLiteral("0103000000000000"), 5, QStringLiteral("Murs"), std::nullopt, QStringLiteral("m")}};
    c.lines = {{QStringLiteral("0000000000000000"), 0, QStringLiteral("total"), QString()},
               {QStringLiteral("0100000000000000"), 0, QStringLiteral("entete"), QString()},
               {QStringLiteral("0101000000000000"), 2, QStringLiteral("Pelle"), QStringLiteral("PEL-01")},
               {QStringLiteral("0102000000000000"), 0, QStringLiteral("Ancien titre de la dalle"), QString()},
               {QStringLiteral("0102000000000000"), 1, QStringLiteral("Beton"), QStringLiteral("BET-20")},
               {QStringLiteral("0102000000000000"), 2, QStringLiteral("Acier"), QStringLiteral("HA-12")}};
    return c;
}

inline void Build(const QString& path, Layout layout, const Content& c, bool version30 = true) {
    auto ws = db::DBEngine().DefaultWorkspace();
    auto d = ws->CreateDatabase(path, db::dbLangGeneral, version30 ? db::dbVersion30 : db::dbVersion20);
    for (const auto& t : TablesOf(layout))
        AppendTable(*d, t);
    auto wp = d->OpenRecordset(QStringLiteral("WordProc"));
    for (const Task& t : c.tasks) {
        wp->AddNew();
        wp->Fields("WPRIndex") = t.index;
        wp->Fields("WPRPosOnScreen") = t.position;
        wp->Fields("WPRLabel") = t.label;
        if (t.thirdLines)
            wp->Fields("WPRThirdLines") = *t.thirdLines;
        wp->Fields("WPRDataMemo") = t.memo;
        wp->Update();
    }
    wp->Close();
    auto mn = d->OpenRecordset(QStringLiteral("Minute"));
    for (const Line& l : c.lines) {
        mn->AddNew();
        mn->Fields("TaskIndex") = l.task;
        mn->Fields("LineNumber") = l.line;
        mn->Fields("Description") = l.description;
        mn->Fields("Reference") = l.reference;
        mn->Update();
    }
    mn->Close();
    auto env = d->OpenRecordset(QStringLiteral("EnvironTable"));
    for (const QByteArray& bytes : {c.environment, c.bill}) {
        env->AddNew();
        env->Fields("DataString") = bytes;
        env->Update();
    }
    env->Close();
    auto rates = d->OpenRecordset(QStringLiteral("CurrencyTable"));
    for (int k = 1; k <= 3; ++k) {
        rates->AddNew();
        rates->Fields("LineNumberDouble") = k;
        rates->Update();
    }
    rates->Close();
    if (c.version)
        ForMainOnly::SetQuotationOptionIn(*d, QStringLiteral("VersionIdentifier"), *c.version);
    if (c.unfinished)
        ForMainOnly::SetQuotationOptionIn(*d, QStringLiteral("Error_In_File"), *c.unfinished ? -1 : 0);
    if (c.language)
        ForMainOnly::SetQuotationTextOption(*d, QStringLiteral("Last_Language_Used"), *c.language);
    d->Close();
}

// Every table, field (name, type, size) and index of a file, one line each, in file order.
inline QStringList SchemaOf(const QString& path) {
    QStringList out;
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
    auto defs = d->TableDefs();
    QStringList tables;
    for (int k = 0; k < defs.Count(); ++k)
        if ((defs[k]->Attributes() & db::dbSystemObject) == 0)
            tables << defs[k]->Name();
    tables.sort(Qt::CaseInsensitive);
    for (const QString& name : tables) {
        const db::TableDefPtr def = defs[name];
        const db::TableInfo& info = def->Info();
        out << QStringLiteral("table %1").arg(info.name);
        for (const auto& f : info.fields)
            out << QStringLiteral("  %1 %2 %3").arg(f.name).arg(f.type).arg(db::StandardSize(f.type, f.size));
        QStringList indexes;
        for (const auto& x : info.indexes)
            indexes << QStringLiteral("  index %1 (%2) %3%4")
                           .arg(x.name, x.fields.join(QLatin1Char(',')))
                           .arg(x.primary)
                           .arg(x.unique);
        indexes.sort();
        out << indexes;
    }
    d->Close();
    return out;
}

inline QByteArray Digest(const QString& nativePath) {
    QFile f(nativePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace oldfiles
