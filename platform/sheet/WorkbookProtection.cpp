/*
 * Answers whether a range on a protected sheet touches a locked cell, and keeps the switches for
 * what a user may do. Protection is held per sheet, while the four permissions belong to the whole
 * workbook. Nothing here refuses an edit: callers ask first and act on the answer.
 */
#include "platform/sheet/Workbook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/basic/Error.h"
#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/WorkbookAccess.h"

namespace sheet {

bool WorkbookProtection::RangeHasLockedCells(int sheet, const Range& range) const {
    const Worksheet& ws = wb().SheetAt(sheet);
    if (!ws.protectedOn)
        return false;
    auto locked = [&](uint32_t style) { return wb().styles_.At(style).locked; };
    bool anyColLocked = false;
    for (int c = range.col1; c <= range.col2; ++c)
        anyColLocked = anyColLocked || locked(ws.ColAt(c).style);
    // Rows past RowCount() have no record to read; the final return answers for them.
    const int last = std::min(range.row2, ws.RowCount());
    for (int r = range.row1; r <= last; ++r) {
        const RowRec& row = ws.RowRef(r);
        int covered = 0;
        for (const CellRec& c : row.cells) {
            if (c.col < range.col1 || c.col > range.col2)
                continue;
            ++covered;
            if (locked(c.style))
                return true;
        }
        // Every column has its own record, all unlocked, so row and column formats don't show
        // here.
        if (covered == range.Cols())
            continue;
        // A row format hides the column formats: an unlocked row stays unlocked across locked
        // columns.
        if (row.hasStyle) {
            if (locked(row.style))
                return true;
        } else if (anyColLocked) {
            // The locked column may be the one with an unlocked record: in columns 2 to 3 with
            // only 3 locked, a record at 3 leaves just column 2 to test.
            for (int c = range.col1; c <= range.col2; ++c)
                if (!ws.Find(r, c) && locked(ws.ColAt(c).style))
                    return true;
        }
    }
    return range.row2 > last && anyColLocked;
}

// ---- protection, calculation, state ----------------------------------------------------------

void WorkbookProtection::SetProtected(bool on, int sheet) {
    wb().SheetAt(sheet).protectedOn = on;
    wb().Dirty();
}

WorkbookProtection::WorkbookProtection(Workbook& book) : wb_(book) {}

bool WorkbookProtection::Protected(int sheet) const {
    return wb().SheetAt(sheet).protectedOn;
}
bool WorkbookProtection::AllowInCellEditing() const {
    return wb().allowInCellEditing_;
}
void WorkbookProtection::SetAllowInCellEditing(bool on) {
    // Unlike SetProtected, the permission setters don't call Dirty().
    wb().allowInCellEditing_ = on;
}
bool WorkbookProtection::AllowResize() const {
    return wb().allowResize_;
}
void WorkbookProtection::SetAllowResize(bool on) {
    wb().allowResize_ = on;
}
bool WorkbookProtection::AllowDragFill() const {
    return wb().allowDragFill_;
}
void WorkbookProtection::SetAllowDragFill(bool on) {
    wb().allowDragFill_ = on;
}
bool WorkbookProtection::AllowEditHeadings() const {
    return wb().allowEditHeadings_;
}
void WorkbookProtection::SetAllowEditHeadings(bool on) {
    wb().allowEditHeadings_ = on;
}
} // namespace sheet
