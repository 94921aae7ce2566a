#pragma once
#include <cstdint>
#include <memory>

namespace db {
class Database;
}

// The marks that say the prices of the open quotation are out of date: the selling-price flag,
// and the recalculation mark of every build-up sheet and every task.
namespace ForMainOnly {

// What the marks need of a quotation window, without the core depending on the window's library
// above it. The window implements it beside its QuotationWindowLink.
class PriceMarksLink {
public:
    virtual ~PriceMarksLink() = default;
    // Sets or clears the window's selling-price flag and the cell of the task sheet that the
    // selling-price formulas test; setting it also asks for the prices to be redistributed.
    virtual void StoreGlobalPVIsWrong(bool wrong) = 0;
    // The window's connection for the build-up lines (may be null or closed).
    virtual std::shared_ptr<db::Database> MinuteObject() const = 0;
    // Every task record marked wrong, then the bill recalculated.
    virtual void WriteRecalcInAllWPRRecords() = 0;
    virtual void SetNeedToSave() = 0;
};

// The mark written into the unit of a build-up sheet's header line.
inline constexpr const char* RecalcMark = "RECALC!";

// -1 marks the selling prices of the current quotation wrong, 0 clears the mark (any other value
// counts as -1).
void SetGlobalPVIsWrong(int16_t value);
// Marks every build-up sheet of the current quotation and of the copy buffer, and every task, for
// recalculation; the quotation is modified and its selling prices wrong.
void MarkAllForRecalc();
// The mark on every build-up sheet of one database, in one statement.
void MarkMinutesForRecalc(db::Database& database);

} // namespace ForMainOnly
