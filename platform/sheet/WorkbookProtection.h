#pragma once
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Worksheet.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

// Sheet protection and the permissions the sheet control gives the user (editing in the cell,
// resizing, drag fill, editing the headings).
namespace sheet {

class Workbook;

class WorkbookProtection {
public:
    explicit WorkbookProtection(Workbook& book);
    WorkbookProtection(const WorkbookProtection&) = delete;
    WorkbookProtection& operator=(const WorkbookProtection&) = delete;

    bool Protected(int sheet = 0) const;
    void SetProtected(bool on, int sheet = 0);
    bool AllowInCellEditing() const;
    void SetAllowInCellEditing(bool on);
    bool AllowResize() const;
    void SetAllowResize(bool on);
    bool AllowDragFill() const;
    void SetAllowDragFill(bool on);
    bool AllowEditHeadings() const;
    void SetAllowEditHeadings(bool on);
    // True when a protected sheet has a locked cell in the range.
    bool RangeHasLockedCells(int sheet, const Range& range) const;

private:
    friend class Workbook;
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
};

} // namespace sheet
