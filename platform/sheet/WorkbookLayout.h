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

// Row heights, column widths and their hiding, fitting rows and columns to their texts, and the
// merged cells of the sheets of a workbook.
namespace sheet {

class Workbook;
class TextMetrics;

class WorkbookLayout {
public:
    explicit WorkbookLayout(Workbook& book);
    ~WorkbookLayout();
    WorkbookLayout(const WorkbookLayout&) = delete;
    WorkbookLayout& operator=(const WorkbookLayout&) = delete;

    static constexpr int kStandardRowHeight = 255;
    static constexpr int kStandardColWidth = 960; // twips; 2560 in 1/256 of a character
    static constexpr int kTwipsPerChar = 96;
    int RowHeight(int row, int sheet = 0) const;
    void SetRowHeight(int row1, int row2, int twips, int sheet = 0);
    bool RowHidden(int row, int sheet = 0) const;
    void SetRowHidden(int row1, int row2, bool hidden, int sheet = 0);
    bool IsRowVisible(int row, int sheet = 0) const;
    int ColWidthTwips(int col, int sheet = 0) const;
    void SetColWidthTwips(int col1, int col2, int twips, int sheet = 0);
    int ColWidth(int col, int sheet = 0) const; // 1/256 of a character
    void SetColWidth(int col1, int col2, int width256, int sheet = 0);
    bool ColHidden(int col, int sheet = 0) const;
    void SetColHidden(int col1, int col2, bool hidden, int sheet = 0);
    bool IsColumnVisible(int col, int sheet = 0) const;
    // Fits rows row1..row2 to the wrapped texts of columns col1..col2; only cells that exist are
    // measured and no row ends below the standard height. With `defaults`, rows with nothing to
    // show in those columns go back to the standard height; without, they keep the height they
    // have, so a height set by hand on an empty row survives a refit of its neighbours.
    void SetRowHeightAuto(int row1, int col1, int row2, int col2, bool defaults = true, int sheet = 0);
    void SetColWidthAuto(int row1, int col1, int row2, int col2, int sheet = 0);
    // Widths and hidden flags of columns col1..col2 taken from another workbook's sheet.
    void CopyColumnsFrom(const Workbook& src, int srcSheet, int col1, int col2, int sheet = 0);

    // ---- merges -------------------------------------------------------------------------------
    void MergeCells(const Range& range, int sheet = 0);
    void UnmergeCells(const Range& range, int sheet = 0);
    const std::vector<Range>& Merges(int sheet = 0) const;

private:
    friend class Workbook;
    // The measures of the fitted texts, kept from one fit to the next: the rows of one sheet
    // shown after another repeat their words.
    TextMetrics& Metrics();
    std::unique_ptr<TextMetrics> metrics_;
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
};

} // namespace sheet
