/*
 * Reads and changes the selected ranges held in each sheet's view, so this class keeps no state
 * besides its workbook reference. Setting a selection replaces the ranges and moves the active
 * cell, while extending it grows the ranges in place and leaves the active cell alone. Both emit
 * SelectionChanged only when something really changed.
 */
#include "platform/sheet/Workbook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/basic/Error.h"
#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/WorkbookAccess.h"

namespace sheet {

namespace {

Range Normalized(int r1, int c1, int r2, int c2) {
    return {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

} // namespace

void WorkbookSelection::SetSelection(int row1, int col1, int row2, int col2, int sheet) {
    SetSelection(std::vector<Range>{Normalized(row1, col1, row2, col2)}, sheet);
}

void WorkbookSelection::SetSelection(const std::vector<Range>& ranges, int sheet) {
    if (ranges.empty())
        Fail(err::InvalidArgument);
    // All ranges are put in order and checked before the view is written.
    std::vector<Range> norm;
    for (const Range& r : ranges) {
        norm.push_back(Normalized(r.row1, r.col1, r.row2, r.col2));
        wb().Check(norm.back());
    }
    SheetView& v = wb().SheetAt(sheet).view;
    // The active cell is compared too, as it can differ while the ranges are equal.
    if (v.selection == norm && v.activeRow == norm.front().row1 && v.activeCol == norm.front().col1)
        return;
    v.selection = norm;
    v.activeRow = norm.front().row1;
    v.activeCol = norm.front().col1;
    emit wb().SelectionChanged(wb().Resolve(sheet));
}

QString WorkbookSelection::SelectionReference(int sheet) const {
    QStringList parts;
    for (const Range& r : Selection(sheet)) {
        QString p = CellReference(r.row1, r.col1);
        if (r.row1 != r.row2 || r.col1 != r.col2)
            p += u':' + CellReference(r.row2, r.col2);
        parts << p;
    }
    return parts.join(u',');
}

// Two opposite corners suffice to tell whether a merge lies inside a range: A1:B2 cuts the merge
// B2:C2, since C2 falls outside.
bool WorkbookSelection::SelectionCutsMergedCells(int sheet) const {
    const Worksheet& ws = wb().SheetAt(sheet);
    for (const Range& sel : ws.view.selection)
        for (const Range& m : ws.merges)
            if (sel.Intersects(m) && !(sel.Contains(m.row1, m.col1) && sel.Contains(m.row2, m.col2)))
                return true;
    return false;
}

void WorkbookSelection::ExtendSelectionToMergedCells(int sheet) {
    Worksheet& ws = wb().SheetAt(sheet);
    const std::vector<Range> before = ws.view.selection;
    for (Range& sel : ws.view.selection) {
        bool grown = true;
        // Growing over one merge can reach another already passed in the list, so passes repeat
        // until one changes nothing. With merges A3:D3 then A2:A3, A1:A2 becomes A1:A3 in the
        // first pass and A1:D3 in the second.
        while (grown) {
            grown = false;
            for (const Range& m : ws.merges)
                if (sel.Intersects(m) && !(sel.Contains(m.row1, m.col1) && sel.Contains(m.row2, m.col2))) {
                    sel = Normalized(std::min(sel.row1, m.row1), std::min(sel.col1, m.col1),
                                     std::max(sel.row2, m.row2), std::max(sel.col2, m.col2));
                    grown = true;
                }
        }
    }
    if (ws.view.selection != before)
        emit wb().SelectionChanged(wb().Resolve(sheet));
}

WorkbookSelection::WorkbookSelection(Workbook& book) : wb_(book) {}

const std::vector<Range>& WorkbookSelection::Selection(int sheet) const {
    return wb().SheetAt(sheet).view.selection;
}
int WorkbookSelection::SelectedRangeCount(int sheet) const {
    return int(Selection(sheet).size());
}
// Like the three getters below, this sees the first range only. front() needs a non-empty
// selection, hence SetSelection's refusal of an empty list.
int WorkbookSelection::SelStartRow() const {
    return Selection().front().row1;
}
int WorkbookSelection::SelEndRow() const {
    return Selection().front().row2;
}
int WorkbookSelection::SelStartCol() const {
    return Selection().front().col1;
}
int WorkbookSelection::SelEndCol() const {
    return Selection().front().col2;
}
} // namespace sheet
