#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace ForMainOnly::Recalc {
struct PricingTables;
}

// The values typed into the build-up sheet and the pricing of its lines, owned by the build-up: an
// entry checked by its column's rule and stored into the line, the line priced from its row, the
// carrier rows' totals, and the nomenclature's values carried over to the lines of a group.
class PosteBuildUpPricing : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    // Typed quantities are rounded to the environment's decimals (PosteBuildUp_LinePricing.cpp).
    int16_t GetNbDecRoundedQtyInMinutes() const;

    // --- Pricing the edited line from its row (PosteBuildUp_LinePricing.cpp); typed is false for
    // the retry after an error and for the lines of the nomenclature.
    void RecalcMinuteLine(bool typed);
    // The line shown on a nomenclature row priced again, its task left unmarked.
    void RecalcTheLineInNom(int32_t passedRow);
    // Line 0 of the task marked "RECALC!", the window's task state on the task and the sheet in
    // error, the task closed (and given back with giveBackControl); the table's record kept unless
    // the caller puts it back itself (keepRecord false).
    void MarkTaskForRecalc(const QString& task, bool giveBackControl, bool keepRecord = true);

    // --- The nomenclature (PosteBuildUp_ReportValues.cpp): the values of the current line
    // carried to every other line of its group of rows, each of their tasks marked for
    // recalculation; with grouped rows the cursor is on the group's summary row, rebuilt after.
    void ReportAllValues();
    // A line of the group laid again from its record, the amounts computed for the nomenclature
    // when it shows them.
    void LayCarriedRow(int row);

    // --- A value typed into the sheet (PosteBuildUp_StoreMinuteEntry.cpp): checked by the rule
    // of its column's field, stored into the line's record and cell, the line priced; the text
    // comes back as the cell is to show it. fromBind is true for the Delete key: the cell then
    // takes the text as its entry here.
    void StoreMinuteEntry(QString& text, bool fromBind);
    // After a quantity, a forced price or a kind's block typed into a carrier row of the kinds
    // shown as columns: the carrier row shows its line's totals plus those of its folded lines,
    // which show 0 (their own totals with the debugging display of all lines).
    void RefreshCarrierTotals();

    // The quotation's pricing tables read once for all the lines priced within the scope (a
    // group's quantities, a carrier's folded lines) instead of once a line: nothing an entry does
    // changes the rates in force. Scopes nest; the outermost lets the tables go.
    class TablesHeld {
    public:
        explicit TablesHeld(PosteBuildUpPricing& pricing) : pricing_(pricing) { ++pricing_.tablesHeld_; }
        ~TablesHeld() {
            if (--pricing_.tablesHeld_ == 0)
                pricing_.heldTables_.reset();
        }
        TablesHeld(const TablesHeld&) = delete;
        TablesHeld& operator=(const TablesHeld&) = delete;

    private:
        PosteBuildUpPricing& pricing_;
    };

private:
    // The entries with rules of their own, from StoreMinuteEntry: false for an entry refused (the
    // text then holds what the cell shows again), true when the common end follows. A quantity
    // (PosteBuildUp_QuantityEntry.cpp) goes to the folded lines of its carrier and, from a group's
    // first line, to the group's lines (groupAdjusted); a forced price
    // (PosteBuildUp_ForcedPriceEntry.cpp) on a carrier forces its folded lines to zero or prices
    // them again; a kind block's value (PosteBuildUp_KindEntries.cpp) goes to the line of its kind
    // under the row, found or made.
    bool StoreQuantityEntry(QString& text, bool& groupAdjusted);
    bool StoreForcedPriceEntry(QString& text);
    bool StoreKindEntry(QString& text);

    int tablesHeld_ = 0;
    // The tables of the first line priced under a TablesHeld, while one holds them.
    std::shared_ptr<ForMainOnly::Recalc::PricingTables> heldTables_;
};
