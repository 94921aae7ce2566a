#pragma once
// Quotation files in the layouts of earlier program versions, built by the table builder of new
// files from the current layout with the differences each version had.
#include "core/Localize.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/TableLayout.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/QuotationSchema.h"
#include "tests/support/QuotationBuilder.h"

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

using Task = testsupport::QuotationTask;
using Line = testsupport::QuotationLine;
using Content = testsupport::QuotationContent;

// A quotation total with one chapter of three tasks, and build-up lines on two of them.
inline Content TypicalContent(int version) {
    Content c;
    c.version = version;
    c.tasks = {{.index = QStringLiteral("0000000000000000"),
                .position = 1,
                .label = QStringLiteral("Total"),
                .memo = QStringLiteral("t")},
               {.index = QStringLiteral("0100000000000000"),
                .position = 2,
                .label = QStringLiteral("Gros oeuvre"),
                .thirdLines = QStringLiteral("Chapitre"),
                .memo = QStringLiteral("c")},
               {.index = QStringLiteral("0101000000000000"),
                .position = 3,
                .label = QStringLiteral("Fouilles"),
                .memo = QStringLiteral("a")},
               {.index = QStringLiteral("0102000000000000"),
                .position = 4,
                .label = QStringLiteral("Dalle"),
                .thirdLines = QStringLiteral("Beton \"dose\""),
                .memo = QStringLiteral("b")},
               {.index = QStringLiteral("0103000000000000"),
                .position = 5,
                .label = QStringLiteral("Murs"),
                .memo = QStringLiteral("m")}};
    const auto line = [](const char* task, int number, const char* description, const char* reference) {
        return Line{.task = QString::fromLatin1(task),
                    .line = number,
                    .description = QString::fromLatin1(description),
                    .reference = QString::fromLatin1(reference)};
    };
    c.lines = {line("0000000000000000", 0, "total", ""),
               line("0100000000000000", 0, "entete", ""),
               line("0101000000000000", 2, "Pelle", "PEL-01"),
               line("0102000000000000", 0, "Ancien titre de la dalle", ""),
               line("0102000000000000", 1, "Beton", "BET-20"),
               line("0102000000000000", 2, "Acier", "HA-12")};
    c.storedSheets = {QByteArrayLiteral("ENV-BYTES"), QByteArrayLiteral("BILL-BYTES")};
    c.currencyRows = 3;
    return c;
}

inline void Build(const QString& path, Layout layout, const Content& c, bool version30 = true) {
    auto ws = db::DBEngine().DefaultWorkspace();
    auto d = ws->CreateDatabase(path, db::dbLangGeneral, version30 ? db::dbVersion30 : db::dbVersion20);
    for (const auto& t : TablesOf(layout))
        db::CreateTableFromLayout(*d, t);
    testsupport::WriteContent(*d, c);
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
