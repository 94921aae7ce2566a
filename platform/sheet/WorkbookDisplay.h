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

// How the sheets of a workbook are shown: top-left cell, frozen panes, grid lines, zoom, zero
// values, headings and their texts.
namespace sheet {

class Workbook;

class WorkbookDisplay {
public:
    explicit WorkbookDisplay(Workbook& book);
    WorkbookDisplay(const WorkbookDisplay&) = delete;
    WorkbookDisplay& operator=(const WorkbookDisplay&) = delete;

    const SheetView& View(int sheet = 0) const;
    void SetView(const SheetView& view, int sheet = 0);
    void SetTopLeft(int topRow, int leftCol, int sheet = 0);
    void SetFrozenPanes(int rows, int cols, int sheet = 0);
    void SetGridLines(bool shown, int sheet = 0);
    void SetZoom(int percent, int sheet = 0);
    // Whether zero values show; carried into the workbooks written, not into the book's own file.
    void SetZerosShown(bool shown, int sheet = 0);
    void SetHeadingsShown(bool rowHeadings, bool colHeadings, int sheet = 0);
    void SetHeadingSizes(int colHeadingHeight, int rowHeadingWidth, int sheet = 0);
    QString RowHeadingText(int row, int sheet = 0) const;
    void SetRowHeadingText(int row, const QString& text, int sheet = 0);
    QString ColHeadingText(int col, int sheet = 0) const;
    void SetColHeadingText(int col, const QString& text, int sheet = 0);
    // Columns firstCol, firstCol + 1, ... headed by `texts` in turn, as SetColHeadingText on each
    // leaves them; in one walk of the headings, a heading that reads so already left alone.
    void SetColHeadingTexts(int firstCol, const std::vector<QString>& texts, int sheet = 0);
    void ClearRowHeadings(int sheet = 0);

private:
    friend class Workbook;
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
};

} // namespace sheet
