#pragma once
// The tests of the searches through the build-up lines, apart from any sheet or cursor: the text
// looked for in a field, the anomalies of a line in the order they are reported, and the selling
// price of a range of lines with its print groups.
#include <QString>
#include <cstdint>
#include <vector>

namespace LineSearch {

// Whether the field holds the text: letter case ignored unless matchCase; with wholeWord, its
// first occurrence must stand alone, a word being a run of letters (accented ones included) and
// digits.
bool ContainsText(const QString& field, const QString& text, bool matchCase, bool wholeWord);

// What the anomaly tests read of a line.
struct LineFigures {
    double timePerUnit = 0;
    double pricePerUnit = 0;
    double quantity = 0;
    int timeKind = 0;
    int supplyKind = 0;
    int currency = 0;
    QString description;
    QString reference;
};
// The message of the first anomaly of the line among the tests of the mask, in their bit order;
// an empty text when none holds. Bits of no test are ignored.
QString FirstAnomaly(const LineFigures& line, int flags);

// One line of a range as the selling-price total reads it: its print-group mark (the third
// character of its free field), its quantity and its selling price.
struct PricedLine {
    QChar groupMark;
    double quantity = 0;
    double sellingPrice = 0;
};
// The selling price of the lines in order: a print group counts as its unit price rounded to
// priceDecimals (negative: tens, hundreds) times its quantity, rounded to quantityDecimals (1
// when 0); a range starting inside a group opens it at its first member.
double SellingTotal(const std::vector<PricedLine>& lines, int quantityDecimals, int priceDecimals);

} // namespace LineSearch
