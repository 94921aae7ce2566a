#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// The one gate by which code changes the rows of an article base's `Articles`. The write test of
// the article window lets "RWEP" through (the user may write), so the protection of the prices
// lives here, for every writer alike: editing, new articles, deletion, transfers into a virtual
// base, automatic requests, compaction. The handle itself refuses, through its write filter, any
// change of a price field of an existing row however it is written; the gate adds what the filter
// cannot tell: new rows carrying prices and deletions, and says why in French.
namespace ArticleWriteGate {

// The fields that "RWEP" keeps from changing.
const QStringList& PriceFields();

// Sets the base handle's write filter for the user's rights: "RWEP" protects the price fields of
// `Articles`; "RW" and "RO" leave the handle as the engine opened it (the article window refuses
// "RO" writes before it tries them).
void Apply(db::Database& base, const QString& rights);

// Writes the pending edit or new row of `articles`. Under "RWEP" a change of a price field of an
// existing row, or a new row with a price field other than empty or 0, is refused: the edit is
// cancelled, the refusal shown unless `noMessage`, and false answered. The engine's own failures
// go to the caller.
bool UpdateArticle(db::Recordset& articles, const QString& rights, bool noMessage = false);

// Deletes the current article unless the rights are "RWEP" (refused as above).
bool DeleteArticle(db::Recordset& articles, const QString& rights, bool noMessage = false);
// Whether the rights let articles be deleted; "RWEP" is refused as above.
bool MayDeleteArticles(const QString& rights, bool noMessage = false);
// Deletes the articles of these row ids from `Articles`, inside the caller's transaction, unless
// the rights are "RWEP" (refused as above); `step` hears how many are gone after each. The
// engine's failures go to the caller.
bool DeleteArticleRows(db::Database& base, const std::vector<int64_t>& rowIds, const QString& rights,
                       bool noMessage = false, const std::function<void(size_t done)>& step = {});

// One edit and one update of the article at `bookmark` of `articles`: `fill` sets the new
// values, the gate writes them. A refusal of the gate, or a failure of the engine (a base in use,
// a full disk), cancels the edit, leaves the record as it was, tells the user (the engine's
// failure as `failureText`, WriteFailureText() when empty, with its description) and answers
// false.
bool WriteArticle(db::Recordset& articles, const QString& bookmark, const QString& rights,
                  const std::function<void(db::Recordset&)>& fill, const QString& failureText = {});

// The texts of the refusals.
QString PriceRefusalText();
QString DeletionRefusalText();
// "Impossible d'écrire dans la base. Assurez vous que vous disposez bien des droits nécessaires !"
QString WriteFailureText();
inline const QString kWriteFailureTitle = QStringLiteral("Ecriture imposssible");
inline const QString kRefusalTitle = QStringLiteral("Ecriture interdite pour les prix");

} // namespace ArticleWriteGate
