#pragma once
#include "quotewin/basedata/BaseDataLines.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace db {
class Database;
class Recordset;
class Statement;
} // namespace db

// What the recording of lines into an article base (command 3) and their writing back into their
// own bases (command 4) share, without a widget: how an existing article is recognised, the walk
// that looks for it near the seek, and the fields an article takes from a line.
namespace BaseData {

enum class ArticleCommand { Record, WriteBack };

// The base written into, as the command learnt it when it opened it.
struct ArticleBaseKind {
    bool virtualBase = false;
    bool forcedPrice = false;
    bool byReference = false;    // an edition of a web base whose Header can be read
    bool pricesReadOnly = false; // "RWEP"
    bool rowsInColumns = false;  // lines shown in columns on the sheet
};

// The article as the base holds it: its five keys (in LineValues' order) and, in a virtual base,
// the name of the base it came from.
struct ArticleKeys {
    std::array<QString, KeyCount> keys;
    QString sourceName;
};

// The line's source in a virtual base: its base name written in proper case, and whether that
// base is an edition of a web base.
struct LineSource {
    int pathNumber = 1;
    QString name;
    bool web = false;
};
LineSource LineSourceOf(const LineValues& line);

// Texts without regard to case, the base's trimmed, the line's as stored. A real base matched by
// reference compares the reference; any other real base the five keys, except the user field of
// command 3's lines shown in columns (unless it is a carrier row's number, which tells its lines
// apart); a virtual base the line's source first, then as a real base
// (by reference for a web source).
bool ArticleMatches(const ArticleKeys& article, const LineValues& line, const LineSource& source,
                    const ArticleBaseKind& kind, ArticleCommand command);
// The same rule on the article the recordset stands on.
bool RecordMatches(db::Recordset& articles, const LineValues& line, const LineSource& source,
                   const ArticleBaseKind& kind, ArticleCommand command);

// The seek ">=" on the index in force (IndexOnReference when byReference) with the line's keys in
// its order.
void SeekArticle(db::Recordset& articles, const LineValues& line, bool byReference);
// The seek ">=" on the index in force (IndexOnReference when byReference) with the line's keys in
// its order, then the record there and up to 101 after it, then up to 101 before it. True on the
// first match, the recordset on it; false leaves it at the seek's position.
bool FindArticle(db::Recordset& articles, const LineValues& line, bool byReference,
                 const std::function<bool(db::Recordset&)>& matches);

// One field an article takes from the line, in the order they are written.
struct MappedField {
    QString field;
    QVariant value;
};
// The fields for this command and base. A base whose Currencies field holds text takes the
// line's currency code, another its number; `baseDate` is the overwritten article's BaseDate (0:
// now). Under "RWEP" no price field is written, new article or not.
struct Currency {
    bool asText = false;
    QString code;
};
std::vector<MappedField> ArticleFields(const LineValues& line, const ArticleBaseKind& kind, ArticleCommand command,
                                       const Currency& currency, double baseDate, double now);

// The search of FindArticle for a command that looks up many lines in one base: the rows around
// the seek are read by prepared queries of the index, keys only, instead of record by record
// through the table.
class ArticleWalk {
public:
    // For the base that `articles` (a table recordset of its Articles) belongs to.
    ArticleWalk(db::Database& base, db::Recordset& articles, bool virtualBase);
    ~ArticleWalk();
    ArticleWalk(const ArticleWalk&) = delete;
    ArticleWalk& operator=(const ArticleWalk&) = delete;

    // What FindArticle answers with RecordMatches for the line, on the index in force
    // (IndexOnReference when byReference): the seek, the record there and up to 101 after it in
    // the index's order, then up to 101 before it; the recordset on the first match, else at the
    // seek's place.
    bool Find(const LineValues& line, const LineSource& source, const ArticleBaseKind& kind, ArticleCommand command,
              bool byReference);

private:
    // The query of one step of the walk, nearest rows first: `direction` 1 after the landing row,
    // -1 before it; `equal` leading fields as the landing row's, the next one beyond its value (or
    // Null, or not Null), the rest in the index's order.
    db::Statement& StatementFor(const QStringList& fields, int direction, int equal, bool nulls, bool notNulls);
    // The rows one way from the landing row, up to 101, each given to `row` until it answers true.
    bool Walk(const QStringList& fields, const std::vector<QVariant>& landing, int64_t rid, int direction,
              const std::function<bool(const ArticleKeys&, int64_t)>& row);

    db::Database& base_;
    db::Recordset& articles_;
    bool virtualBase_;
    // The order of each index the walk has used, as the table's walk follows it.
    std::map<QString, QStringList> orders_;
    std::map<QString, std::unique_ptr<db::Statement>> statements_;
    bool usable_ = true;
};

} // namespace BaseData
