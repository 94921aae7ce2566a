#pragma once
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace db {
class Database;
}
struct QuotationSlot;

// The sums of one recap, each entry by supply kind, labour kind or user-defined field (field
// number - 36): the cost of one task's build-up sheet, or of one unit of a branch.
struct RecapSums {
    std::array<double, 100> supply{};
    std::array<double, 100> forced{};
    std::array<double, 100> hours{};
    std::array<double, 100> labour{};
    std::array<double, 100> user{};
    std::array<bool, 100> userError{};
    // Adds `sheet` multiplied by `factor`; an error flag stays set.
    void Add(const RecapSums& sheet, double factor);
};

// What one recap sums: the task (a leaf, a chapter or the quotation's total), the line range of
// the build-up view (both 0 for the whole sheet), and the user-defined numeric fields (36 to 95)
// that the build-up sheets show as computed columns (empty when there are none).
struct RecapRequest {
    QString taskIndex;
    int firstLine = 0;
    int lastLine = 0;
    std::vector<int> userFields;
};

// The stored value of a user-defined field that carries the build-up sheet's calculation error.
inline constexpr double kCalculationErrorMark = -0.000123456789;

namespace RecapSum {

// The index is 16 characters of 8 pairs; the level is the last pair that is not "00" (scanned
// from the end), given as its 0-based character position.
int LevelPosition(const QString& index);
// One build-up sheet summed with the quotation's rates from the slot: lines 1 onwards, or the
// range when one is given; line 0 is never summed.
RecapSums SumSheet(db::Database& minute, const QuotationSlot& slot, const QString& task, int firstLine,
                   int lastLine, const std::vector<int>& userFields);
// The statement that reads one sheet's lines, with the range or without, and the sum through it.
QString SheetQuery(const std::vector<int>& userFields, bool ranged);
// The build-up table's user-defined numeric field of number 36 to 95: FreeUSERNumField01 to 60.
QString UserFieldName(int field);
RecapSums SumSheetWith(db::Database& minute, const QString& sql, const QuotationSlot& slot, const QString& task,
                       int firstLine, int lastLine, const std::vector<int>& userFields);
// The recap of the request's task: its own sheet for a task without children (the range applies),
// else every leaf of its branch in screen order, each weighted by its internal quantity over the
// branch's (a branch quantity of 0 counting 1). `progress` receives each task's label as it is
// walked. `hasChildren` comes back true for a branch.
RecapSums Sum(db::Database& minute, db::Database& tasks, const QuotationSlot& slot, const RecapRequest& request,
              bool& hasChildren, const std::function<void(const QString& label)>& progress = {});

} // namespace RecapSum
