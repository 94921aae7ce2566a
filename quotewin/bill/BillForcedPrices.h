#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace db {
class Recordset;
}

// The forced prices of the bill, owned by the bill: the rule that stores or releases a price or a
// coefficient typed on either sheet, the removal of every forced price of the bill or of the
// build-up sheets, and the hint of the unforced amount of a forced price cell.
class BillForcedPrices : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- The forced prices of the bill (BillForcedPrices.cpp)
    // The forced prices removed: 0 from the bill, 1 from the build-up sheets.
    void MnuSubEditItem_Click(int index);
    // The rule of columns E, F and G on either sheet, on the record being edited; false when
    // nothing is to be stored.
    bool ForcedPriceRule(db::Recordset& task, QString& text, int taskRow, int presentationRow,
                         bool onTaskSheet, std::vector<std::function<void()>>& after);
    // 0 the forced prices of the bill (the flags, then a reindex), 1 those of the build-up
    // sheets; each after its question.
    void RemoveAllForcedPrices(int16_t& index);
    // The hint of the unforced amount of a forced price cell, and its end.
    void Timer3_Timer();
    void Timer4_Timer();

private:
    // Mirrors the look of a price cell onto its twin on the other sheet, the twin's formula kept.
    void MirrorPriceCell(int fromSheet, int fromRow, int toRow, int col);
};
