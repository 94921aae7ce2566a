/*
 * Holds the calculations and text rules applied when a quotation task becomes a group, as
 * functions that keep no state. PriceText and ReadPrice form a pair: what one writes into the
 * price box, the other can read back.
 */
#include "quotewin/basedata/GroupFromTask.h"

#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Format.h"

#include <cmath>

namespace GroupFromTask {

QString ReferenceStamp(const QDateTime& opening) {
    return opening.toString(QStringLiteral("ddMMyymmss"));
}

// Stamp "0503240709" and counter 12 give "050324070900000012", 18 characters.
QString AutomaticReference(const QString& stamp, int64_t counter) {
    return stamp + QStringLiteral("%1").arg(counter, 8, 10, QLatin1Char('0'));
}

QString PriceText(double value) {
    // The sign goes against the digits, not before the blanks the grouping leaves.
    const QString digits = basic::Format(std::abs(value), QStringLiteral("### ### ### ### ### ##0.00")).trimmed();
    // A small negative such as -0.001 formats as "0.00" and gets no minus sign.
    return value < 0 && digits != basic::Format(0.0, QStringLiteral("0.00")) ? QStringLiteral("-") + digits : digits;
}

double ReadPrice(const QString& boxText) {
    QString text = boxText;
    text.remove(QLatin1Char(' '));
    if (text.isEmpty())
        return 0;
    double value = 0;
    // The regional reading comes first; Val knows the point alone as decimal sign, hence the
    // replacement: "12,5abc" gives 12.5.
    if (!basic::TryParseNumber(text, value))
        value = basic::Val(text.replace(QLatin1Char(','), QLatin1Char('.')));
    return Wendrix::RoundValue(value, 2);
}

bool LineKept(double totalCost, const std::array<QString, 5>& keys, bool costedOnly) {
    if (totalCost != 0)
        return true;
    if (costedOnly)
        return false;
    for (const QString& k : keys)
        if (!k.trimmed().isEmpty())
            return true;
    return false;
}

double LineQuantity(double lineQuantity, bool taskByTotal, double billQuantity) {
    if (!taskByTotal)
        return lineQuantity;
    // In total mode, 10 on the line for a bill quantity of 4 gives 2.5 per unit.
    return billQuantity == 0 ? 0 : lineQuantity / billQuantity;
}

double WithCoefficient(double value, double coefficient, bool apply, int decimals) {
    if (!apply || !AsksCoefficient(coefficient))
        return value;
    return Wendrix::RoundValue(coefficient * value, decimals);
}

QString ShownPath(const QString& fullPath) {
    // Three dots and 27 characters make 30, so a shortened path is as long as the longest one
    // shown whole.
    return fullPath.size() > 30 ? QStringLiteral("...") + fullPath.right(27) : fullPath;
}

} // namespace GroupFromTask
