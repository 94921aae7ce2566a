/*
 * Checks writes to an article base by the user's rights string, where the one value that matters
 * is "RWEP": prices may not change and articles may not be deleted. Apply hands the price fields
 * to the base handle as a write filter, so a price change in an existing row comes back as an
 * error from Update, which UpdateArticle turns into a refusal. New rows are inspected by
 * UpdateArticle itself before the update. WriteArticle wraps bookmark, edit, fill and
 * UpdateArticle in one call and reports errors to the user. The deleting functions ask
 * MayDeleteArticles first.
 */
#include "bases/articles/ArticleWriteGate.h"

#include "bases/Log.h"
#include "core/Localize.h"
#include "platform/db/DbError.h"
#include "platform/ui/MsgBox.h"

namespace ArticleWriteGate {

namespace {

// The match is on the whole word, blanks and case aside: " rwep " keeps the prices, while "RW",
// "RO" or an empty string does not.
bool KeepsPrices(const QString& rights) {
    return rights.trimmed().compare(QLatin1String("RWEP"), Qt::CaseInsensitive) == 0;
}

void Refuse(const QString& text, bool noMessage) {
    if (!noMessage)
        ui::MsgBox(text, ui::vbExclamation, Localize::TranslateText(kRefusalTitle));
}

// A price that a new row carries: anything but empty, Null or 0.
bool Carries(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return false;
    // Text is compared, not converted: " 0 " counts as no price, but "0.00" counts as one.
    if (v.typeId() == QMetaType::QString)
        return !v.toString().trimmed().isEmpty() && v.toString().trimmed() != QLatin1String("0");
    bool number = false;
    const double d = v.toDouble(&number);
    // A value that does not convert to a number counts as a price, so doubt leads to a refusal.
    return !number || d != 0;
}

} // namespace

const QStringList& PriceFields() {
    static const QStringList fields = {QStringLiteral("HardPrice"),     QStringLiteral("Currencies"),
                                       QStringLiteral("PriceOff"),      QStringLiteral("SellingPriceForced"),
                                       QStringLiteral("KordanexPrice"), QStringLiteral("KordanexTime")};
    return fields;
}

QString PriceRefusalText() {
    return Localize::TranslateText(QStringLiteral("Vous n'avez pas les droits nécessaire pour modifier les "
                                                  "unités, les prix, les remises ou les monnaies "
                                                  "de cette base !"));
}

QString DeletionRefusalText() {
    return Localize::TranslateText(
        QStringLiteral("Vous n'avez pas les droits nécessaire pour supprimer des articles de cette base !"));
}

QString WriteFailureText() {
    return Localize::TranslateText(QStringLiteral("Impossible d'écrire dans la base. Assurez vous que vous "
                                                  "disposez bien des droits nécessaires !"));
}

bool WriteArticle(db::Recordset& articles, const QString& bookmark, const QString& rights,
                  const std::function<void(db::Recordset&)>& fill, const QString& failureText) {
    try {
        // The order matters: the bookmark picks the row, Edit opens it, and fill may set values
        // only after that.
        articles.SetBookmark(bookmark);
        articles.Edit();
        fill(articles);
        return UpdateArticle(articles, rights);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "article not written:" << e.Number() << e.Description();
        // The cancel has its own try, so a second error cannot keep the first from being shown.
        // The edit mode is tested because the failure may have come before Edit.
        try {
            if (articles.EditMode() != db::dbEditNone)
                articles.CancelUpdate();
        } catch (const basic::Error&) {
        }
        ui::MsgBox((failureText.isEmpty() ? WriteFailureText() : failureText) + QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical,
                   Localize::TranslateText(kWriteFailureTitle));
        return false;
    }
}

void Apply(db::Database& base, const QString& rights) {
    db::WriteFilter filter;
    if (KeepsPrices(rights)) {
        filter.table = QStringLiteral("Articles");
        filter.protectedFields = PriceFields();
    }
    // A filter is set in either case; for rights other than "RWEP" it is a default one without
    // table or fields.
    base.SetWriteFilter(filter);
}

bool UpdateArticle(db::Recordset& articles, const QString& rights, bool noMessage) {
    if (KeepsPrices(rights) && articles.EditMode() == db::dbEditAdd) {
        for (const QString& name : PriceFields()) {
            // A field the table lacks is skipped. One price is enough: HardPrice 0 with PriceOff 5
            // cancels the whole new row.
            if (articles.HasField(name) && Carries(articles.Fields(name).Value())) {
                articles.CancelUpdate();
                Refuse(PriceRefusalText(), noMessage);
                return false;
            }
        }
    }
    try {
        articles.Update();
    } catch (const db::Error& e) {
        // The handle's filter refuses a price change of an existing row with 3027 naming the field.
        if (!KeepsPrices(rights) || e.Number() != db::err::ReadOnly ||
            !PriceFields().contains(e.Object(), Qt::CaseInsensitive))
            throw;
        // The refused edit is closed here, so the caller gets false with no edit left pending.
        articles.CancelUpdate();
        Refuse(PriceRefusalText(), noMessage);
        return false;
    }
    return true;
}

bool MayDeleteArticles(const QString& rights, bool noMessage) {
    // Even when used as a mere question this shows the refusal, unless noMessage is set.
    if (!KeepsPrices(rights))
        return true;
    Refuse(DeletionRefusalText(), noMessage);
    return false;
}

bool DeleteArticle(db::Recordset& articles, const QString& rights, bool noMessage) {
    if (!MayDeleteArticles(rights, noMessage))
        return false;
    articles.Delete();
    return true;
}

bool DeleteArticleRows(db::Database& base, const std::vector<int64_t>& rowIds, const QString& rights,
                       bool noMessage, const std::function<void(size_t done)>& step) {
    // The rights are tested once, before the first row, so a refusal deletes nothing.
    if (!MayDeleteArticles(rights, noMessage))
        return false;
    const QString remove = QStringLiteral("DELETE FROM Articles WHERE _rid = ?1");
    for (size_t i = 0; i < rowIds.size(); ++i) {
        // An error here leaves the loop with the earlier rows already deleted; undoing them is up
        // to the caller's transaction.
        base.Execute(remove, {qlonglong(rowIds[i])});
        if (step)
            step(i + 1);
    }
    return true;
}

} // namespace ArticleWriteGate
