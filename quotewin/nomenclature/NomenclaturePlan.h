#pragma once
// The nomenclature's walk as data: from the build-up lines in the order of the query, the keys and
// the display modes, the rows of the sheet in order (headers, lines, block summaries, subtotals
// and the general total) with the rows that each sum covers. No widget and no database: the
// sheet writers turn each planned row into cells.
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace Nomenclature {

// The two sort keys of the window and what a group of the first key is called.
namespace KeyCode {

// First keys 0..6 and second keys 1..7 name the same seven fields in the same order; a second
// key of 0 sorts by nothing more.
inline constexpr int16_t LastFirstKey = 6;
inline constexpr int16_t LastSecondKey = 7;
int16_t ClampFirst(int16_t key);
int16_t ClampSecond(int16_t key);
// The build-up field of a first key (clamped) and of a second key (-1 for none).
int16_t FieldOfFirst(int16_t key);
int16_t FieldOfSecond(int16_t key);
// The kinds' keys (5 and 6) show "nn - name"; the others the field's text.
bool IsKindKey(int16_t firstKey);
// "Total fabricant : " ... "Total type de MO ": what a subtotal row puts before its key value.
QString GroupLabel(int16_t firstKey);
// What the first header of line mode shows for a blank key value; empty for the kinds' keys.
QString BlankText(int16_t firstKey);

} // namespace KeyCode

// "07 - name" for a kind or a currency number 0..99 with its name; any other number shows alone,
// and no table is read for it.
QString KindText(double number, const std::array<QString, 100>& names);
// Whether a kind or currency number names an entry of the rate tables.
bool InRateTables(double number);

// The fields of the listed build-up lines that a build needs, in the query's order. A field is a
// text or a number as table Minute stores it; a Null reads as "" or 0 and is told apart by IsNull.
class LineRecords {
public:
    explicit LineRecords(const std::vector<int16_t>& fields);

    const std::vector<int16_t>& Fields() const { return fields_; }
    bool Holds(int16_t field) const { return field >= 0 && field < int16_t(slot_.size()) && slot_[size_t(field)] >= 0; }
    int Count() const { return count_; }
    void Reserve(int records);
    // A new record at the end, every field Null; its index.
    int Append();
    void SetNumber(int record, int16_t field, double value);
    void SetText(int record, int16_t field, const QString& text);
    bool IsText(int16_t field) const;
    bool IsNull(int record, int16_t field) const;
    double Number(int record, int16_t field) const;
    const QString& Text(int record, int16_t field) const;

private:
    std::vector<int16_t> fields_;
    std::array<int16_t, 96> slot_{};
    std::array<bool, 96> text_{};
    int numbers_ = 0, texts_ = 0, count_ = 0;
    std::vector<double> numberValues_;
    std::vector<QString> textValues_;
    std::vector<std::array<uint64_t, 2>> nulls_;
};

// What a walk is told: the keys (already clamped), the mode, the display of the blocks and the
// fields that make an article.
struct WalkSettings {
    int16_t keyOne = 0;
    // Total mode: quantities for the whole quotation, block summaries, subtotals and a total.
    bool totalMode = true;
    // 0 every line, 1 one row per article, 2 totals only (0 in line mode).
    int16_t grouping = 0;
    // The fields compared to tell one article from the next (IdentityFields).
    std::vector<int16_t> identity;
    // The names behind the kinds' keys.
    std::array<QString, 100> supplyKindNames;
    std::array<QString, 100> labourKindNames;
};

// The fields that make an article for a grouping: the texts of the article, and in groupings 1 and
// 2 also its prices, kinds and coefficients and the free numbers given (those shown without a
// formula).
std::vector<int16_t> IdentityFields(int16_t grouping, const std::vector<int16_t>& freeNumbersShown);

// Where the lines of a branch of the tree begin: the selector's characters before its first "00"
// pair after the first level, the whole selector when it has none; empty (every line) for a
// selector that is blank or not 16 characters long.
QString BranchPrefix(const QString& selector);

enum class RowKind { Header, Line, BlockSummary, Subtotal, Total };

// One row of the sheet.
struct PlannedRow {
    RowKind kind = RowKind::Line;
    int row = 0;
    // The line's record (Line).
    int record = -1;
    // The rows summed: the block's lines, the group's rows, or every row above the total.
    int sumFirst = 0;
    int sumLast = 0;
    // The rows framed by a thin outline, frameFirst to this row; 0 for none.
    int frameFirst = 0;
    // The key value: a header's text, or what follows a subtotal's label.
    QString label;
    // A block summary of a single line, in grouping 0.
    bool hidden = false;
    // Column 2 holds "H", so that the row hides with the lines (block summaries in grouping 2).
    bool markH = false;
    // Line mode: a thin line under the row, the last line of an article.
    bool lineBelow = false;
};

struct Plan {
    std::vector<PlannedRow> rows;
    int lines = 0;
    // The last row written, 0 for an empty sheet.
    int LastRow() const { return rows.empty() ? 0 : rows.back().row; }
};

// The first key's value of a record as the groups compare it (no blank text).
QString KeyValue(const LineRecords& records, int record, const WalkSettings& settings);

// The walk over every record. A group break never falls inside an open block: the block is closed
// first, so that every sum covers whole blocks and every line is summed once by its block, once by
// its group and once by the total.
Plan Walk(const LineRecords& records, const WalkSettings& settings);

} // namespace Nomenclature
