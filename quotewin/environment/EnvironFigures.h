#pragma once
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct QuotationSlot;

// The sums of a quotation that the environment's statistics sheets show, gathered line by line
// over the leaf tasks (each line times its task's internal quantity): costs and hours per kind,
// amounts per currency line, per manufacturer, per family and per user field, and the sums of the
// custom numeric columns.
namespace EnvironFigures {

inline constexpr int Kinds = 100;
inline constexpr int ListEntries = 250;
inline constexpr int CustomColumns = 60;
// A custom column's value that a formula failed to compute.
inline constexpr double ErrorMarker = -0.000123456789;

// What one build-up line brings to the sums.
struct Line {
    double quantity = 0;
    int supplyKind = 0;
    double totalSupply = 0;
    double coeffOnPrice = 0;
    double priceOff = 0;
    double pricePerUnit = 0;
    int currencyLine = 0;
    int timeKind = 0;
    double timePerUnit = 0;
    double totalTime = 0;
    double totalAmountForTime = 0;
    double coeffOnTime = 0;
    QString supplier;
    QString family;
    QString userField;
    // The custom numeric columns counted, nothing for a null field.
    std::array<std::optional<double>, CustomColumns> custom{};
    // Where the line comes in the walk over the tasks in screen order: its task's place, then its
    // line number. The lists keep their names in the order they are first met.
    uint64_t place = 0;
    // The entries of its maker, family and user field in the lists (NameList::IndexOf of the
    // trimmed name, -1 for none) when the reader found them already, the names then trimmed; -2
    // for a name to look up.
    std::array<int, 3> entries{-2, -2, -2};
};

struct Named {
    QString name;
    double listAmount = 0;
    double preNegotiation = 0;
    double negotiated = 0;
    std::array<double, Kinds> hours{};
};

// A list of names compared without regard to case, each with the place of the first line that
// named it, and the entry of the lines that name nothing. Finish keeps the first 250 names met and
// gives the lines of the others to the unnamed entry, so that the totals stay the quotation's.
struct NameList {
    std::vector<Named> entries;
    std::vector<uint64_t> firstMet;
    QHash<QString, int> byName;
    Named unnamed;
    std::array<bool, Kinds> kindShown{};
    bool overflowed = false;
    Named& Of(const QString& name, uint64_t place);
    // Of in two steps, for a reader that meets the same names again: the entry of `name` (-1 for
    // no name), made when new as first met at `place`; and that entry as met at `place`.
    int IndexOf(const QString& name, uint64_t place);
    Named& At(int index, const QString& name, uint64_t place);
    // The entry of each spelling met: a name written as before needs no case folding.
    QHash<QString, int> bySpelling;
    // True when names were left out.
    bool Finish();
};

struct Sums {
    std::array<double, Kinds> supplyCost{};
    std::array<double, Kinds> preNegotiationCost{};
    std::array<double, Kinds> hours{};
    std::array<double, Kinds> labourCost{};
    std::array<double, Kinds> currencyAmount{};
    std::array<double, CustomColumns> custom{};
    NameList makers;
    NameList families;
    NameList userFields;
    // Which custom columns are counted (their column definition places them).
    std::array<bool, CustomColumns> customCounted{};
    bool makersOn = false, familiesOn = false, userFieldsOn = false;

    // Adds one line of a task of internal quantity q. Raises on an overflow of a number.
    void Add(const Line& line, double q, const QuotationSlot& slot);
    // The lists brought to 250 names each once every line was added; `overflowMessage` is called
    // with 1, 2 or 4 for each list that had more.
    void Finish(void (*overflowMessage)(int list));
};

// The list amount of a line: its pre-negotiation amount before the discount; a line discounted by
// 100 % has nothing to go back to and counts its pre-negotiation amount.
double ListAmount(double preNegotiation, double priceOff);

} // namespace EnvironFigures
