#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The special columns on the build-up rows under the bill rows: the figures a line gives each
// column whose template carries a data code, and the chapter totals carried up the task tree
// across the calls of one pagination.

// The fields of one build-up line that the special columns read; an empty field reads 0.
struct SpecialLineFigures {
    double quantity = 0;
    double supplyKind = 0;
    double timeKind = 0;
    double localDouble = 0;
    double pricePerUnit = 0;
    double coeffOnPrice = 0;
    double priceOff = 0;
    double timePerUnit = 0;
    double coeffOnTime = 0;
    double totalSupply = 0;
    double kspForSupply = 0;
    double totalAmountForTime = 0;
    double kspForTime = 0;
    double totalTime = 0;
    double totalCost = 0;
    double lineSellingPrice = 0;
    double freeDouble2 = 0;
};

// The running totals of the special columns 10 to 50 (index c - 10) by tree level 1 to 8, the
// level last met in each, and the last row the pass reached (0: from the top). Cleared when the
// pagination starts from the top, which `Pagination` counts: what the detail keeps from one call
// to the next within a pagination starts afresh with the next one.
struct SpecialChapterTotals {
    std::array<std::array<double, 9>, 41> SpecialLevelTotals = {};
    std::array<int32_t, 41> SpecialLastLevel = {};
    int32_t SpecialTotalsLastRow = 0;
    uint64_t Pagination = 0;
    void Clear() {
        for (auto& level : SpecialLevelTotals)
            level.fill(0);
        SpecialLastLevel.fill(0);
        SpecialTotalsLastRow = 0;
        ++Pagination;
    }
};

namespace DetailSpecialColumns {

// A column's definition, its code followed by its type list ("FO-PR" "ID:0005"), taken apart once:
// the detail asks it of every line. Made from the definition's text wherever one is expected.
struct Definition {
    enum class Family { Supply, Labour, Other };
    enum class Figure { Forced, Quantity, Selling, Hours, Cost };
    Definition(const QString& text);
    Family family = Family::Other;
    Figure figure = Figure::Cost;
    // A "-" code: the group's sums are shown per unit of the head line's quantity.
    bool dividesByGroupQuantity = false;
    // The types listed, those that read as numbers.
    std::vector<int> items;
    // The types 0 to 127 listed, bit by bit: the detail asks of every line and column whether its
    // kind is one of them.
    std::array<uint64_t, 2> listed = {};
};

// The line matches when one of the listed types is the line's kind of the code's family.
bool Matches(const Definition& definition, const SpecialLineFigures& line);
// What a detail row of the line shows in the column, per unit of the line.
double UnitValue(const Definition& definition, const SpecialLineFigures& line);
// What the line adds to the row of its condensed group.
double GroupAddend(const Definition& definition, const SpecialLineFigures& line);
bool DividesByGroupQuantity(const Definition& definition);

} // namespace DetailSpecialColumns
