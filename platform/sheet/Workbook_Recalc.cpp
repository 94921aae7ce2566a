/*
 * Walks the formulas of cells and defined names after cells were replaced or a block was moved,
 * lets a callback adjust each one, and hands the recalculation the lists of what changed. Cells
 * are listed by sheet, row and column, names by their text. Before the lists are handed over, they
 * are widened with the names that read a listed name, directly or through other names.
 */
#include <algorithm>

#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"

// Recalculation after bulk changes that leave every other cell in its place.
namespace sheet {

void Workbook::FormulasReplaced(const std::vector<formula::Area>& replaced,
                                const std::function<bool(formula::Formula&, int hostSheetId)>& adjust) {
    std::vector<formula::CellKey> rewritten;
    std::vector<QString> changedNames;
    // Without a callback no formula is visited, and only the replaced areas are reported.
    if (adjust)
        AdjustFormulasAt([&](formula::Formula& f, int host, int row, int col, const QString* name) {
            if (!adjust(f, host))
                return false;
            // A non-null name marks a definition rather than a cell, so its position is not
            // recorded.
            if (name)
                changedNames.push_back(*name);
            else
                rewritten.push_back(formula::CellKey{host, row, col});
            return true;
        });
    AddNamesReadingThem(changedNames);
    access_->Recalc().CellsReplaced(replaced, rewritten, changedNames);
}

// Must run after the cells have moved, since formulas are met at their new positions. With rows 2
// to 4 moved by dr = 3, dst covers rows 5 to 7, and a formula found at row 6 is taken to have come
// from row 3.
void Workbook::FormulasMovedWithBlock(int sheetId, const Range& from, int dr, int dc) {
    const formula::Rect src{from.row1, from.col1, from.row2, from.col2};
    const formula::Rect dst{from.row1 + dr, from.col1 + dc, from.row2 + dr, from.col2 + dc};
    const AdjustTally t = AdjustAndTally(
        [&](formula::Formula& f, int host, int row, int col, bool isName, formula::Formula::Effect& effect) {
            // Cells are already in place: a formula in the block's new place came with it.
            if (!isName && host == sheetId && dst.Contains(row, col)) {
                effect.hostDRow = dr;
                effect.hostDCol = dc;
            }
            // A formula that moved with the block stays on its sheet: moves never change sheets here.
            return f.MoveCells(host, host, sheetId, src, sheetId, dr, dc, effect);
        });
    // Both areas are reported, as the block's old place changed as well as its new one.
    access_->Recalc().CellsMoved({formula::Area{sheetId, src}, formula::Area{sheetId, dst}}, t.rewritten,
                                 t.dirty, t.changedNames, t.dirtyNames);
}

Workbook::AdjustTally Workbook::AdjustAndTally(
    const std::function<bool(formula::Formula&, int, int, int, bool, formula::Formula::Effect&)>& change,
    const std::vector<FormulaAt>* cells) {
    // Definitions whose result depends on where they are read from: their users that moved must be
    // evaluated again.
    std::vector<QString> positionalNames;
    // Gathered before the walk, because the callback may change the definitions themselves.
    for (const auto& [key, entry] : names_)
        if (entry.compiled && entry.compiled->IsPositional())
            positionalNames.push_back(entry.name);
    AdjustTally t;
    AdjustFormulasAt(
        [&](formula::Formula& f, int host, int row, int col, const QString* name) {
            formula::Formula::Effect effect;
            const bool changed = change(f, host, row, col, name != nullptr, effect);
            if (name) {
                if (changed)
                    t.changedNames.push_back(*name);
                if (effect.valueMayChange)
                    t.dirtyNames.push_back(*name);
                return changed;
            }
            const formula::CellKey at{host, row, col};
            if (changed)
                t.rewritten.push_back(at);
            const bool moved = effect.hostDRow || effect.hostDCol;
            // Rewritten and dirty are independent: a formula can keep its text and still need
            // evaluating, for instance when it moved and uses a positional name.
            if (effect.valueMayChange ||
                (moved && std::any_of(positionalNames.begin(), positionalNames.end(),
                                      [&](const QString& n) { return f.UsesName(n); })))
                t.dirty.push_back(at);
            return changed;
        },
        cells);
    AddNamesReadingThem(t.changedNames);
    AddNamesReadingThem(t.dirtyNames);
    return t;
}

void Workbook::AddNamesReadingThem(std::vector<QString>& changedNames) const {
    auto known = [&](const QString& n) {
        return std::any_of(changedNames.begin(), changedNames.end(),
                           [&](const QString& c) { return c.compare(n, Qt::CaseInsensitive) == 0; });
    };
    // The list grows while it is read, hence the index instead of an iterator. If B reads A and C
    // reads B, a list of A becomes A, B, C. Names already listed are skipped whatever their case,
    // so names that read each other in a circle still end the loop.
    for (size_t i = 0; i < changedNames.size(); ++i)
        for (const auto& [key, entry] : names_)
            if (entry.compiled && entry.compiled->UsesName(changedNames[i]) && !known(entry.name))
                changedNames.push_back(entry.name);
}

} // namespace sheet
