#include "quotewin/basedata/ArticleRecording.h"

#include "bases/articles/ArticleWriteGate.h"
#include "platform/basic/Strings.h"
#include "platform/basic/Error.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "quotewin/basedata/SourceBase.h"
#include "quotewin/buildup/BuildUpFields.h"

namespace BaseData {

namespace {

const char* const kArticleKeyFields[KeyCount] = {"Description", "Reference", "Familly", "Supplier", "UserDefinedField"};

bool Same(const QString& base, const QString& line) {
    return base.trimmed().compare(line, Qt::CaseInsensitive) == 0;
}

} // namespace

LineSource LineSourceOf(const LineValues& line) {
    LineSource s;
    bool number = false;
    const int path = line.databaseSource.left(2).trimmed().toInt(&number);
    s.pathNumber = number ? path : 1;
    s.name = basic::ProperCase(line.databaseSource.mid(4).trimmed());
    s.web = IsWebBaseName(s.name);
    return s;
}

namespace {

// The match rule over an article whose keys `keyOf` reads one at a time, the first that differs
// ending the test: the walk around a seek tests hundreds of articles for each new one.
template <class KeyOf, class SourceOf>
bool Matches(const KeyOf& keyOf, const SourceOf& sourceOf, const LineValues& line, const LineSource& source,
             const ArticleBaseKind& kind, ArticleCommand command) {
    const auto keys = [&](bool byReference) {
        if (byReference)
            return Same(keyOf(KeyReference), line.keys[KeyReference]);
        const bool userField = command == ArticleCommand::WriteBack || !kind.rowsInColumns || line.numberedUserField;
        for (int k = 0; k < KeyCount; ++k)
            if ((k != KeyUserField || userField) && !Same(keyOf(k), line.keys[size_t(k)]))
                return false;
        return true;
    };
    if (!kind.virtualBase)
        return keys(kind.byReference);
    return Same(sourceOf(), source.name) && keys(source.web);
}

} // namespace

bool ArticleMatches(const ArticleKeys& article, const LineValues& line, const LineSource& source,
                    const ArticleBaseKind& kind, ArticleCommand command) {
    return Matches([&](int k) -> const QString& { return article.keys[size_t(k)]; },
                   [&]() -> const QString& { return article.sourceName; }, line, source, kind, command);
}

bool RecordMatches(db::Recordset& articles, const LineValues& line, const LineSource& source,
                   const ArticleBaseKind& kind, ArticleCommand command) {
    return Matches([&](int k) { return BuildUpFields::TextOf(articles.Fields(QLatin1String(kArticleKeyFields[k]))); },
                   [&] { return BuildUpFields::TextOf(articles.Fields(QStringLiteral("DatabaseSourceName"))); }, line,
                   source, kind, command);
}

bool FindArticle(db::Recordset& articles, const LineValues& line, bool byReference,
                 const std::function<bool(db::Recordset&)>& matches) {
    const auto& k = line.keys;
    if (byReference)
        articles.Seek(QStringLiteral(">="), k[KeyReference], k[KeyDescription], k[KeySupplier], k[KeyFamily],
                      k[KeyUserField]);
    else
        articles.Seek(QStringLiteral(">="), k[KeyDescription], k[KeyReference], k[KeySupplier], k[KeyFamily],
                      k[KeyUserField]);
    constexpr int kAround = 101;
    const bool atRecord = !articles.NoMatch() && !articles.EOF_();
    const QString seekPlace = atRecord ? articles.Bookmark() : QString();
    if (atRecord) {
        if (matches(articles))
            return true;
        for (int n = 0; n < kAround; ++n) {
            articles.MoveNext();
            if (articles.EOF_())
                break;
            if (matches(articles))
                return true;
        }
        articles.SetBookmark(seekPlace);
        articles.MovePrevious();
    } else {
        // Nothing at or after the seek: the walk back starts from the last article, if any.
        try {
            articles.MoveLast();
        } catch (const basic::Error& e) {
            if (e.Number() != db::err::NoCurrentRecord)
                throw;
            return false;
        }
    }
    for (int n = 0; n < kAround && !articles.BOF() && !articles.EOF_(); ++n, articles.MovePrevious())
        if (matches(articles))
            return true;
    if (atRecord)
        articles.SetBookmark(seekPlace);
    return false;
}

std::vector<MappedField> ArticleFields(const LineValues& line, const ArticleBaseKind& kind, ArticleCommand command,
                                       const Currency& currency, double baseDate, double now) {
    std::vector<MappedField> out;
    const bool prices = !kind.pricesReadOnly;
    const auto add = [&](const char* field, const QVariant& value) { out.push_back({QLatin1String(field), value}); };
    if (command == ArticleCommand::WriteBack) {
        add("Description", line.keys[KeyDescription]);
        add("Reference", line.keys[KeyReference]);
    } else {
        add("Reference", line.keys[KeyReference]);
    }
    add("Familly", line.keys[KeyFamily]);
    add("UserDefinedField", line.keys[KeyUserField]);
    add("Supplier", line.keys[KeySupplier]);
    add("Unit", line.unit);
    if (command == ArticleCommand::Record)
        add("Description", line.keys[KeyDescription]);
    if (prices)
        add("Currencies", currency.asText ? QVariant(currency.code) : QVariant(line.currency));
    add("SupplyKind", line.supplyKind);
    add("KindOfWork", line.timeKind);
    add("WorkTime", line.timePerUnit);
    if (prices) {
        add("PriceOff", line.priceOff);
        add("HardPrice", line.pricePerUnit);
    }
    add("BaseDate", baseDate != 0 ? baseDate : now);
    const bool forced = kind.forcedPrice || (kind.virtualBase && command == ArticleCommand::Record);
    if (forced && prices)
        add("SellingPriceForced", line.forcedSellingPrice);
    add("AlterDate", line.alterDate);
    if (kind.virtualBase && command == ArticleCommand::Record) {
        const LineSource source = LineSourceOf(line);
        add("DatabaseSourcePath", source.pathNumber);
        add("DatabaseSourceName", source.name);
    }
    // The gate refuses any price on a "RWEP" base: what it keeps is never offered.
    if (kind.pricesReadOnly) {
        const QStringList& kept = ArticleWriteGate::PriceFields();
        std::erase_if(out, [&](const MappedField& f) { return kept.contains(f.field, Qt::CaseInsensitive); });
    }
    return out;
}

} // namespace BaseData
