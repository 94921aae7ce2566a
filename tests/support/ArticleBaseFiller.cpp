/*
 * Adds rows to the Articles table by two routes: one generated INSERT for bulk data, and a
 * recordset for a single article whose fields come from a map. ArticleItem builds a map that
 * AddArticleFields can take. Both writers open the base at the given path and close it again, so
 * calls share no connection.
 */
#include "tests/support/ArticleBaseFiller.h"

#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"

namespace testsupport {

void FillArticles(const QString& path, int rows, const ArticleFill& fill) {
    // The recursive query yields x = 0 before its bound is tested, so zero rows would still insert
    // one.
    if (rows <= 0)
        return;
    // k is the article whose keys article x takes: the one before it for a repeated article.
    const QString k = fill.duplicates ? QStringLiteral("(CASE WHEN x % 100 = 99 THEN x - 1 ELSE x END)")
                                      : QStringLiteral("x");
    const QString keep = fill.emptyKeys ? QStringLiteral("WHEN x % 1000 = 500 THEN NULL ") : QString();
    // The blank that ends `keep` separates NULL from ELSE. With emptyKeys, articles 500, 1500 and
    // so on get NULL.
    auto key = [&](const QString& value) {
        return keep.isEmpty() ? value : QStringLiteral("CASE %1ELSE %2 END").arg(keep, value);
    };
    // With 10 rows, article 3 becomes number 7, as 23757 mod 10 is 7. The space after each modulo
    // sign keeps QString::arg from reading a place marker there.
    const QString sql =
        QStringLiteral("INSERT INTO Articles (Description, Reference, Familly, UserDefinedField, Supplier, Unit, "
                       "Currencies, HardPrice) WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n "
                       "WHERE x < %1) SELECT %2, %3, %4, %5, %6, 'U', 'EUR', x * 0.5 FROM n")
            .arg(rows - 1)
            .arg(key(QStringLiteral("'Article numéro ' || ((%1 * 7919) % %2)").arg(k).arg(rows)),
                 key(QStringLiteral("'R' || %1").arg(k)), key(QStringLiteral("'F' || (%1 % 40)").arg(k)),
                 key(QStringLiteral("''")), key(QStringLiteral("'S' || (%1 % 25)").arg(k)));
    db::DatabasePtr base = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    base->Execute(sql);
    base->Close();
}

} // namespace testsupport

namespace testsupport {

QVariantMap ArticleItem(const QString& description, const QString& reference, double price, const QVariantMap& more) {
    QVariantMap m{{QStringLiteral("Description"), description},
                  {QStringLiteral("Reference"), reference},
                  {QStringLiteral("HardPrice"), price},
                  {QStringLiteral("Currencies"), QStringLiteral("EUR")}};
    // insert replaces an existing key, so a HardPrice in `more` wins over `price`.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

void AddArticleFields(const QString& path, const QVariantMap& fields) {
    db::DatabasePtr base = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    db::RecordsetPtr rs = base->OpenRecordset(QStringLiteral("Articles"));
    rs->AddNew();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        rs->Fields(it.key()).SetValue(it.value());
    rs->Update();
    rs->Close();
    base->Close();
}

} // namespace testsupport
