#pragma once
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Worksheet.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

// Operations on blocks of cells of a workbook: inserting, deleting, moving, copying, clearing,
// sorting, filling and replacing, with the formulas that follow them.
namespace sheet {

struct SortKey {
    int index = 1; // column (or row when sorting columns), 1-based on the sheet
    bool ascending = true;
};

class Workbook;

class WorkbookRanges {
public:
    explicit WorkbookRanges(Workbook& book);
    WorkbookRanges(const WorkbookRanges&) = delete;
    WorkbookRanges& operator=(const WorkbookRanges&) = delete;

    // Inserts empty cells in front of the range, shifting what is there down or right; whole rows
    // and whole columns insert rows and columns. Refuses (SheetLimit) when a non-empty cell would
    // leave the sheet; empty ones are dropped.
    void InsertRange(int row1, int col1, int row2, int col2, Shift shift, bool asUser = false);
    void InsertCells(int sheet, const Range& range, Shift shift, bool asUser = false);
    void DeleteRange(int row1, int col1, int row2, int col2, Shift shift, bool asUser = false);
    void DeleteCells(int sheet, const Range& range, Shift shift, bool asUser = false);
    // Deletes several blocks of whole rows at once, each named by its first and last row as they
    // are before any is deleted (blocks that touch or overlap count as one): the same as deleting
    // them one by one, with the formulas that follow them adjusted once for all the blocks.
    void DeleteRows(int sheet, std::vector<std::pair<int, int>> blocks, bool asUser = false);
    // Opens several blocks of empty whole rows at once, each named by the row before which it opens
    // (as it is before any opens) and its count; blocks before the same row open as one. The
    // same as opening them one by one, with the formulas that follow them adjusted once for all.
    void InsertRows(int sheet, std::vector<std::pair<int, int>> blocks, bool asUser = false);
    // Moves a block by an offset; what it lands on is replaced, references into it follow.
    void MoveRange(int row1, int col1, int row2, int col2, int rowOffset, int colOffset);
    void MoveCells(int sheet, const Range& range, int rowOffset, int colOffset);
    // Copies src's range to the destination of this workbook (the same workbook allowed). A
    // destination larger than the source repeats it; relative references shift by the offset.
    void CopyRange(int dstRow1, int dstCol1, int dstRow2, int dstCol2, const Workbook& src, int srcRow1,
                   int srcCol1, int srcRow2, int srcCol2, CopyKind kind = CopyKind::All);
    void CopyCells(int dstSheet, const Range& dst, const Workbook& src, int srcSheet, const Range& srcRange,
                   CopyKind kind = CopyKind::All, bool asUser = false);
    // Whether `row` shows in every cell the format `model` shows, with its height and visibility:
    // a copy of the model's formats onto it would change nothing it shows.
    bool RowLooksLike(int sheet, int row, int model) const;
    // Copies a whole sheet (cells, formats, row and column sizes, view, page setup); from row
    // `valuesFrom` on, the formulas land as their results, as a copy of values over them would
    // leave them. The cells right of `cellsToCol` are left out, for a caller that deletes those
    // columns next: the rows' and columns' own formats still come. So are the rows below
    // `rowsTo` (their cells, heights and formats), for a caller that deletes those rows next; the
    // sheet's page breaks, merges, headings and drawings all come.
    void CopySheetFrom(const Workbook& src, int srcSheet, int dstSheet, int valuesFrom = kMaxRows + 1,
                       int cellsToCol = kMaxCols, int rowsTo = kMaxRows);
    void ClearRange(int row1, int col1, int row2, int col2, ClearKind kind, bool asUser = false);
    void ClearCells(int sheet, const Range& range, ClearKind kind, bool asUser = false);
    // Sorts the rows of the range (or its columns when !byRows) by up to four keys. Numbers come
    // before texts, texts compare without regard to case, empty cells go last whatever the order.
    void Sort(int sheet, const Range& range, bool byRows, const std::vector<SortKey>& keys,
              bool asUser = false);
    // Copies the first row (column) of the range over the others.
    // The same formula text into each of `cells` (row, column), as SetFormulaSRC into each one
    // after the other leaves them, compiled once: its references name the same cells wherever it
    // stands. A text that is not a formula fails as SetFormulaSRC on the first cell does.
    void SetFormulaInCells(int sheet, std::vector<std::pair<int, int>> cells, const QString& formula);
    // The formula text as written into the first of `cells`, copied into each of the others as a
    // copy of that cell carries it there (relative parts shift by the offset, absolute ones stay):
    // what writing each cell's translation of the text in turn leaves, compiled once. A text that
    // is not a formula fails as SetFormulaSRC on the first cell does.
    void SetFormulaCopiedToCells(int sheet, std::vector<std::pair<int, int>> cells, const QString& formula);
    // A formula text as written into the first of its cells, copied into the others.
    struct CopiedFormula {
        QString text;
        std::vector<std::pair<int, int>> cells;
    };
    // SetFormulaCopiedToCells for each of `formulas` in turn (a cell named by two takes the
    // later's copy), each cell given its own formula, with the cells' records stored and their
    // readings registered in one pass for all (WorkbookRanges_Formulas.cpp). Every text is
    // compiled before any cell is written: a text that is not a formula fails as SetFormulaSRC on
    // its first cell does, and leaves every other cell as it was.
    void SetFormulasCopiedToCells(int sheet, const std::vector<CopiedFormula>& formulas);
    // Several cells of one row, (column, value) in ascending distinct columns, as SetValueSRC into
    // each one after the other leaves them; the row's records are found and made in one pass
    // (WorkbookRanges_Rows.cpp). Other column orders go cell by cell.
    void SetRowValues(int sheet, int row, const std::vector<std::pair<int, CellValue>>& cells);
    void FillDown(int sheet, const Range& range);
    void FillRight(int sheet, const Range& range);
    // Replaces a text in the entries of the range's cells and enters each changed cell again;
    // returns how many cells changed.
    int ReplaceInRange(int sheet, const Range& range, const QString& find, const QString& replaceBy,
                       bool matchCase = false);
    // Deletes the rows below the last data row and the columns right of the last data column of
    // every sheet, and sets the extents to the data.
    void RemoveBottomLinesRightCols();
    // Deletes the empty rows below `lastRow` and the empty columns right of `lastCol` of one sheet
    // (their cells, heights, widths and formats). Only empty cells go, so no reference changes;
    // the extent the sheet shows stays as it is.
    void DeleteBeyond(int sheet, int lastRow, int lastCol);
    // Rows row1..row2 of a sheet laid again by `lay`: the same as deleting those whole rows and
    // then running `lay`, but when nothing lies below them and no formula, name, merge, break or
    // drawing reads or spans them from elsewhere, their records are emptied in place and keep
    // their room for what `lay` writes, and their formulas are forgotten at once instead of
    // shifted (WorkbookRanges_Relay.cpp).
    void LayAgainOver(int sheet, int row1, int row2, const std::function<void()>& lay);
    // A row's cells written by the `lay` of LayAgainOver, as SetRowValues writes them into the
    // empty row; when the row laid over, or a row below it not yet laid (the rows moved up by
    // lines taken out above), held the same texts, its records are taken back with the styles an
    // empty row's new records take and only the values that differ are written, instead of
    // being freed and made again (WorkbookRanges_Relay.cpp).
    void SetLaidRowValues(int sheet, int row, const std::vector<std::pair<int, CellValue>>& cells);

private:
    friend class Workbook;
    uint32_t MapStyle(const Workbook& src, uint32_t style);
    // CopyCells; the formulas written are registered unless the caller registers a wider area.
    // From source row `valuesFrom` on, formulas are written as their results.
    void CopyBlock(int ds, const Range& dst, const Workbook& src, int srcSheet, const Range& from,
                   CopyKind kind, bool asUser, bool registerFormulas, int valuesFrom = kMaxRows + 1,
                   int cellsToCol = kMaxCols, int rowsTo = kMaxRows);
    // Whether CopyBlock writes every cell of `target` whole (all of each source cell, every source
    // cell holding a record) over a target holding formats only, without a merge.
    bool CopyWritesEveryCell(int ds, const Range& target, const Range& dst, const Worksheet& sws, const Range& from,
                             CopyKind kind, int srcLast, int cellsToCol, int rowsTo) const;
    // ClearCells on a resolved sheet, telling the recalculation only when `notify`; returns whether
    // it removed a formula.
    bool ClearBlock(int s, const Range& range, ClearKind kind, bool notify);
    // The rows of `range` (whole rows) taken out of the sheet with what lies on them, everything
    // below closing up; the formulas are left to the caller.
    void CloseUpRows(Worksheet& ws, const Range& range);
    // Whole rows opened at `range` with the look of the row above, what lies below moving down;
    // the formulas are left to the caller. With `shiftMarks` false the merges, breaks and headings
    // stay where they are, for ShiftPastBlocks to move once for several blocks.
    void OpenRows(Worksheet& ws, const Range& range, bool shiftMarks = true);
    // The rows of blocks opened together (row before which, count; in increasing order, apart,
    // rows as they were; `opened` rows in all), each row record moved once by the blocks above
    // it, as OpenRows for each block from the last up without moving the merges, breaks and
    // headings.
    void OpenRowBlocks(Worksheet& ws, const std::vector<std::pair<int, int>>& blocks, int opened);
    // The merges, row breaks and row headings moved past blocks (row before which, count; in
    // increasing order, apart, rows as they were) opened together, in one pass over them.
    void ShiftPastBlocks(Worksheet& ws, const std::vector<std::pair<int, int>>& blocks);
    // Whether LayAgainOver may empty the rows in place.
    bool RowsEmptiedInPlace(int s, int row1, int row2) const;
    // The text compiled for the first of `cells` (after checking them all); null when there are
    // none. A failure clears a formula standing in the first cell, as SetFormulaSRC does.
    std::shared_ptr<formula::Formula> CompileForCells(int sheet, const std::vector<std::pair<int, int>>& cells,
                                                      const QString& text);
    // Stores formulaOf(row, col) in each of `cells`, row by row and each once; the cells' keys in
    // that order, for the recalculation to be told.
    std::vector<formula::CellKey> StoreInCells(
        int sheet, std::vector<std::pair<int, int>> cells,
        const std::function<std::shared_ptr<formula::Formula>(int row, int col)>& formulaOf);
    void TouchedCells(int sheet, const std::vector<formula::CellKey>& keys);
    // `f`, compiled for the cell (row0, col0), as a copy of that cell carries it to (row, col).
    static std::shared_ptr<formula::Formula> CopyAt(const std::shared_ptr<formula::Formula>& f, int row0, int col0,
                                                    int row, int col);
    // The formulas StoreInCells stored, made[i] in keys[i], told to the recalculation.
    void CopiesStored(int sheet, const std::vector<formula::CellKey>& keys,
                      const std::vector<std::shared_ptr<formula::Formula>>& made);
    bool ReplaceInFormulaNames(int sheet, int row, int col, const QString& find, const QString& replaceBy,
                               Qt::CaseSensitivity cs);
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
};

} // namespace sheet
