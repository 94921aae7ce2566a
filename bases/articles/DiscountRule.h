#pragma once
#include "platform/db/Recordset.h"

#include <QString>

// The discount of an article of a base whose discounts come from the supplier's discount file
// ("Remises.rem" of data path 9): the current month's discount of the article's family for the
// base's supplier. The info panel shows why there is none; every insertion applies the same
// rule, so what the panel shows is what leaves the base.
namespace DiscountRule {

enum class Outcome {
    Found,        // a discount of 0 to 99
    NoFamily,     // the article names no family
    NotFound,     // no row for the supplier and the family
    NotSpecified, // the row holds no discount
    OutOfRange,   // the row's discount lies outside 0 to 99 (the manager's -1 among them)
};

struct Result {
    Outcome outcome = Outcome::NotFound;
    // The discount to apply, in percent: 0 in every case but Found.
    double discount = 0;
};

// Seeks "=" on `remises` (index MainIndex) with the supplier code and the family as stored; the
// recordset is left where the seek left it. A failure of the engine counts as a missing row.
Result Look(db::Recordset& remises, const QString& supplierCode, const QVariant& family);

// The panel's text of a case without discount ("pas de code famille", ...); empty for Found.
QString Message(Outcome outcome);

} // namespace DiscountRule

namespace DiscountRule {
// The discount file of data path 9 ("Remises.rem", found without regard to case); "" when the
// folder holds none.
QString DiscountFilePath();
} // namespace DiscountRule
