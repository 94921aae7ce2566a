#pragma once
// Which build-up lines fold under a carrier while kinds are shown as columns: runs of consecutive
// lines of one task that differ only by their kinds. Worked out on the lines alone, so that the
// database is read once and written once.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace FoldRuns {

// The display states of a line.
enum State : int8_t { Normal = 0, Carrier = 1, Folded = 2 };

// The supply kinds (row 0) and labour kinds (row 1) shown as columns, 0 for an empty entry.
using KindsInCols = std::array<std::array<int16_t, 10>, 2>;

// One line of a task as the run rule reads it, in line order; line 0 and lines from 10,000 on
// take part only as the record before a line.
struct Line {
    int32_t number = 0;
    // Description, Unit, Supplier, Familly, Reference.
    std::array<QString, 5> texts{};
    double quantity = 0;
    int supply = 0;
    int labour = 0;
    // A price, currency, discount, time or a coefficient other than 1.
    bool carriesValues = false;
};

struct Result {
    // The state of each line given, in the same order; 0 for a deleted one.
    std::vector<int8_t> states;
    // The numbers of the lines that would fold without carrying any value, in line order; only
    // when asked for.
    std::vector<int32_t> deleted;
};

// The states of the lines of one task. With deleteEmpty, a line above 1 that would fold without
// carrying any value is given up instead, and the walk ends at a gap in the numbering after it.
Result Detect(const std::vector<Line>& lines, const KindsInCols& kinds, bool deleteEmpty);

} // namespace FoldRuns
