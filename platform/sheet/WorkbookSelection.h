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

// The selected ranges of the sheets of a workbook: setting them, reading their bounds and their
// reference, and fitting them to the merged cells they cut.
namespace sheet {

class Workbook;

class WorkbookSelection {
public:
    explicit WorkbookSelection(Workbook& book);
    WorkbookSelection(const WorkbookSelection&) = delete;
    WorkbookSelection& operator=(const WorkbookSelection&) = delete;

    // One range; the active cell moves to its first cell.
    void SetSelection(int row1, int col1, int row2, int col2, int sheet = 0);
    void SetSelection(const std::vector<Range>& ranges, int sheet = 0);
    const std::vector<Range>& Selection(int sheet = 0) const;
    int SelectedRangeCount(int sheet = 0) const;
    int SelStartRow() const;
    int SelEndRow() const;
    int SelStartCol() const;
    int SelEndCol() const;
    // "$A$1:$B$4,$D$1" of the selection.
    QString SelectionReference(int sheet = 0) const;
    bool SelectionCutsMergedCells(int sheet = 0) const;
    void ExtendSelectionToMergedCells(int sheet = 0);

private:
    friend class Workbook;
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
};

} // namespace sheet
