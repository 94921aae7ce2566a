#pragma once
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <vector>

#include "platform/sheet/SheetTypes.h"

class QPainter;

namespace sheet {
class Workbook;
}

namespace ui {

// What a painted area shows besides the cells themselves.
struct CellPaintOptions {
    bool gridLines = true;
    bool rowHeadings = false;
    bool colHeadings = false;
    // Fills, fonts and borders in black and white (printing without colour).
    bool blackAndWhite = false;
    QColor gridColor = QColor(192, 192, 192);
    // Cells without a fill of their own.
    QColor background = Qt::white;
    QColor headingBackground = QColor(224, 224, 224);
    QColor headingText = Qt::black;
    // Sizes of the heading strips in twips; -1 takes the sheet's own (or the standard ones).
    int rowHeadingWidth = -1;
    int colHeadingHeight = -1;
    // Texts of cells left of the painted columns run into them from this column on; a pane
    // right of frozen columns starts after them, since those paint their own texts.
    int overflowFromCol = 1;
};

// One shown row or column of a painted area: its number on the sheet, where it starts in twips
// from the area's first cell, and its size in twips. Hidden rows and columns have no band.
struct CellBand {
    int index = 0;
    int start = 0;
    int size = 0;
};

// Rows and columns of a painted area, in display order, with the heading strips in front.
struct CellLayout {
    std::vector<CellBand> rows;
    std::vector<CellBand> cols;
    int headingWidth = 0;  // twips left of the first column (0 without row headings)
    int headingHeight = 0; // twips above the first row (0 without column headings)

    int CellsWidth() const { return cols.empty() ? 0 : cols.back().start + cols.back().size; }
    int CellsHeight() const { return rows.empty() ? 0 : rows.back().start + rows.back().size; }
    int Width() const { return headingWidth + CellsWidth(); }
    int Height() const { return headingHeight + CellsHeight(); }
    // Band of a sheet row/column, nullptr when the area does not show it.
    const CellBand* Row(int row) const;
    const CellBand* Col(int col) const;
    // Band under an offset in twips from the first cell, nullptr outside the cells.
    const CellBand* RowAt(int y) const;
    const CellBand* ColAt(int x) const;
};

// Paints cells of one sheet of a workbook onto any painter (widget, image, printer) as the user
// sees them: fills, borders, fonts, alignment, number formats, merged cells, texts running over
// empty neighbours, grid lines and headings. Positions are twips converted by `unitsPerTwip`
// painter units per twip (1/15 on the screen at 100 %, times the zoom), so one layout serves the
// screen and the printed page alike. Only the cells of the given bands are read.
class CellPainter {
public:
    explicit CellPainter(const sheet::Workbook& book, int sheet = 0);

    // Standard heading sizes in twips for this sheet (its own when it sets them).
    int RowHeadingWidth() const;
    int ColHeadingHeight() const;

    // The layout of a range: every shown row and column of it, headings as the options ask.
    CellLayout Layout(const sheet::Range& range, const CellPaintOptions& options = {}) const;
    // Rows from `first` downwards (columns from `first` rightwards) until `extent` twips are
    // covered or the sheet ends: what a window of that size shows.
    std::vector<CellBand> RowsFrom(int first, int extent, int last = sheet::kMaxRows) const;
    std::vector<CellBand> ColsFrom(int first, int extent, int last = sheet::kMaxCols) const;
    // Rows first..last (columns) that are shown, placed one after the other.
    std::vector<CellBand> RowBands(int first, int last) const;
    std::vector<CellBand> ColBands(int first, int last) const;

    // Size in painter units that painting the range takes.
    QSizeF PaintedSize(const sheet::Range& range, double unitsPerTwip,
                       const CellPaintOptions& options = {}) const;

    // Paints the range with its top-left corner (headings included) at `origin`.
    void Paint(QPainter& painter, const sheet::Range& range, const QPointF& origin, double unitsPerTwip,
               const CellPaintOptions& options = {}) const;
    // Paints a layout: cells, then the headings the layout has room for.
    void Paint(QPainter& painter, const CellLayout& layout, const QPointF& origin, double unitsPerTwip,
               const CellPaintOptions& options = {}) const;

    // The parts on their own, for a widget that composes frozen panes: `origin` is where the
    // first band's cell corner (or heading) goes.
    void PaintCells(QPainter& painter, const std::vector<CellBand>& rows, const std::vector<CellBand>& cols,
                    const QPointF& origin, double unitsPerTwip, const CellPaintOptions& options) const;
    void PaintColumnHeadings(QPainter& painter, const std::vector<CellBand>& cols, const QPointF& origin,
                             int heightTwips, double unitsPerTwip, const CellPaintOptions& options,
                             const std::vector<int>& highlighted = {}) const;
    void PaintRowHeadings(QPainter& painter, const std::vector<CellBand>& rows, const QPointF& origin,
                          int widthTwips, double unitsPerTwip, const CellPaintOptions& options,
                          const std::vector<int>& highlighted = {}) const;

    // Text shown in the heading of a row or a column (the sheet's own heading text, else the
    // number or the letters).
    QString RowHeading(int row) const;
    QString ColHeading(int col) const;

private:
    // Shown rows (or columns) first..last, placed one after the other, until `extent` is covered.
    std::vector<CellBand> Bands(bool rows, int first, int last, int extent) const;
    const sheet::Workbook& book_;
    int sheet_;
};

} // namespace ui
