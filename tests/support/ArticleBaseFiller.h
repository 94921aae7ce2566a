#pragma once
// Articles generated into a base made by the creation routines, for the tests and the benchmarks
// of the article window: one statement of the database itself, so that a million articles take
// seconds.
#include <QString>

namespace testsupport {

struct ArticleFill {
    // Every 100th article repeats the five keys of the one before it.
    bool duplicates = false;
    // Every 1000th article has its five keys missing.
    bool emptyKeys = false;
};

// Adds `rows` articles to the table Articles of the base at `path` (a path of the program, as
// DataPaths name them). Article x is "Article numéro " + (x × 7919 mod rows), so that the order of
// addition is not the order of any key, with the reference "R" + x, the family "F" + (x mod 40), an
// empty user field, the supplier "S" + (x mod 25), the unit "U", the currency "EUR" and the public
// price x / 2.
void FillArticles(const QString& path, int rows, const ArticleFill& fill = {});

} // namespace testsupport

#include <QVariantMap>

namespace testsupport {

// One article added to the base at `path`, its fields given by name; the others stay empty.
void AddArticleFields(const QString& path, const QVariantMap& fields);
// The fields of an article priced in euros, with `more` over them.
QVariantMap ArticleItem(const QString& description, const QString& reference, double price, const QVariantMap& more = {});

} // namespace testsupport
