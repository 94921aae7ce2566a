/*
 * Looks up one family's discount for a supplier in an open recordset, words the reason when there
 * is none, and finds the discount file on disk. Look starts from the NotFound result with discount
 * 0 and fills in a discount only for Found, so callers can apply the number without testing the
 * outcome.
 */
#include "bases/articles/DiscountRule.h"

#include "bases/Log.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"

namespace DiscountRule {

Result Look(db::Recordset& remises, const QString& supplierCode, const QVariant& family) {
    Result r;
    // Blanks are trimmed for this test only; the seek takes the family as stored.
    if (family.isNull() || family.toString().trimmed().isEmpty()) {
        r.outcome = Outcome::NoFamily;
        return r;
    }
    try {
        remises.Seek(QStringLiteral("="), supplierCode, family.toString());
        if (remises.NoMatch())
            return r;
        const QVariant month = remises.Fields(QStringLiteral("CurrentMonth")).Value();
        if (month.isNull()) {
            r.outcome = Outcome::NotSpecified;
            return r;
        }
        const double d = month.toDouble();
        // Both ends count as valid: 0 and 99 are found, while 99.5 and -1 give OutOfRange and
        // leave the discount at 0.
        if (d < 0 || d > 99) {
            r.outcome = Outcome::OutOfRange;
            return r;
        }
        r.outcome = Outcome::Found;
        r.discount = d;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "discount of family" << family.toString() << "not read:" << e.Description();
        r = Result{};
    }
    return r;
}

QString Message(Outcome outcome) {
    const char* text = "";
    switch (outcome) {
    case Outcome::Found:
        return {};
    case Outcome::NoFamily:
        text = "pas de code famille";
        break;
    case Outcome::NotFound:
        text = "code remise introuvable";
        break;
    case Outcome::NotSpecified:
        text = "non spécifiée";
        break;
    case Outcome::OutOfRange:
        text = "erreur de remise";
        break;
    }
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace DiscountRule

#include "core/Globals.h"
#include "platform/fs/FileSystem.h"

namespace DiscountRule {

QString DiscountFilePath() {
    const QString folder = DataPaths[9];
    if (folder.isEmpty())
        return {};
    try {
        const QString found = fs::Dir(folder + QStringLiteral("Remises.rem"));
        // Dir gives the bare file name, so the folder is put in front again.
        return found.isEmpty() ? QString() : folder + found;
    } catch (const basic::Error&) {
        return {};
    }
}

} // namespace DiscountRule
