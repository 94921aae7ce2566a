/*
 * Judges build-up lines from plain values handed in by the caller, and keeps no state between
 * calls. Text matching works on one field, and the anomaly check walks a table of tests and stops
 * at the first that holds. The selling total goes through the lines once, gathering each print
 * group before rounding it, so the lines must come in sheet order.
 */
#include "quotewin/buildup/LineSearch.h"

#include "core/Localize.h"
#include "core/Wendrix.h"

namespace LineSearch {

namespace {

bool WordCharacter(QChar c) {
    return c.isLetterOrNumber();
}

// One anomaly test: the bit of the mask that asks for it, the test and its message.
struct AnomalyTest {
    // Each test has its own power of two, so masks add up: 5 asks for tests 1 and 4.
    int bit;
    bool (*holds)(const LineFigures&);
    const char* message;
};

bool Priced(const LineFigures& l) {
    return l.pricePerUnit != 0 || l.timePerUnit != 0;
}

// The table's order decides which message wins when a line fails several tests.
const AnomalyTest kAnomalyTests[] = {
    {1, [](const LineFigures& l) { return l.timePerUnit != 0 && l.timeKind == 0; },
     "Temps unitaire sans type d'heures !"},
    {2, [](const LineFigures& l) { return l.pricePerUnit != 0 && l.supplyKind == 0; },
     "Montant unitaire sans type de fourniture !"},
    {4, [](const LineFigures& l) { return l.pricePerUnit != 0 && l.currency == 0; }, "Montant unitaire sans monnaie !"},
    {8, [](const LineFigures& l) { return l.pricePerUnit != 0 && l.quantity == 0; },
     "Montant unitaire sans quantité !"},
    {16, [](const LineFigures& l) { return l.timePerUnit != 0 && l.quantity == 0; },
     "Temps unitaire sans quantité !"},
    {32, [](const LineFigures& l) { return Priced(l) && l.description.trimmed().isEmpty(); },
     "Ligne chiffrée sans description !"},
    {64, [](const LineFigures& l) { return Priced(l) && l.reference.trimmed().isEmpty(); },
     "Ligne chiffrée sans référence !"},
};

} // namespace

// An empty text is never found, although indexOf would report it at 0. The field's ends count as
// word limits: "M8" stands alone in "vis M8-20" but not in "M80".
bool ContainsText(const QString& field, const QString& text, bool matchCase, bool wholeWord) {
    if (text.isEmpty())
        return false;
    const int at = int(field.indexOf(text, 0, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive));
    if (at < 0)
        return false;
    if (!wholeWord)
        return true;
    const int end = at + int(text.size());
    const bool openBefore = at == 0 || !WordCharacter(field.at(at - 1));
    const bool openAfter = end >= field.size() || !WordCharacter(field.at(end));
    return openBefore && openAfter;
}

QString FirstAnomaly(const LineFigures& line, int flags) {
    for (const AnomalyTest& test : kAnomalyTests)
        if ((flags & test.bit) != 0 && test.holds(line))
            return Localize::TranslateText(QString::fromUtf8(test.message));
    return QString();
}

// A group of quantity 3 with prices 6 and 4 gives 10 / 3, rounded to 3.33 at two decimals, so it
// adds 9.99 and not 10. Lines outside groups are added unrounded.
double SellingTotal(const std::vector<PricedLine>& lines, int quantityDecimals, int priceDecimals) {
    double total = 0;
    bool open = false;
    double quantity = 1, sum = 0;
    const auto close = [&] {
        if (open)
            total += Wendrix::RoundValue(sum / quantity, priceDecimals) * quantity;
        open = false;
    };
    for (const PricedLine& line : lines) {
        const bool first = line.groupMark == QLatin1Char('F');
        const bool member = line.groupMark == QLatin1Char('G');
        // Only a G continues an open group; an F closes it and starts another. The quantity stays
        // that of the line that opened the group.
        if (open && member) {
            sum += line.sellingPrice;
            continue;
        }
        close();
        if (first || member) {
            open = true;
            quantity = Wendrix::RoundValue(line.quantity == 0 ? 1.0 : line.quantity, quantityDecimals);
            // A small quantity can round to 0, as 0.004 does at two decimals, and the sum is
            // divided by it.
            if (quantity == 0)
                quantity = 1;
            sum = line.sellingPrice;
        } else {
            total += line.sellingPrice;
        }
    }
    // A group that runs to the last line has no later line to close it.
    close();
    return total;
}

} // namespace LineSearch
