#pragma once
#include "bases/articles/ListArtMatrixArea.h"
#include "bases/articles/ListArtMatrixState.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>

namespace sheet {
struct Range;
}

// The sliding grid of an article window: the 50 rows rewritten from the current record with the
// bookmark of each row's article, the scroll bar standing for the whole recordset, the recordset
// placed on a row's article, the moves and slides of the arrow and page keys, and the recordset
// itself as the sort key, the filter and the typed search make it (ListArtMatrixGrid_Sort.cpp).
class ListArtMatrixGrid : public ListArtMatrixArea {
public:
    using ListArtMatrixArea::ListArtMatrixArea;

    // --- The rows (ListArtMatrixGrid.cpp)
    // Rewrites the 50 rows from the current record; the cursor that walked them (PageWalk()) then
    // stands on the last article shown, or past the end when fewer remained. With `nearTheEnd`,
    // also tells in the same read whether fewer than 51 articles (five empty keys or not) stand
    // from the current one to the end; the cursor may then stand on the article after the last one
    // shown. When the page cursor is not the window's recordset, the recordset stays where it was:
    // whoever reads it next places it on the row it wants. With `fromWalk`, the rows start at the
    // current record of the page cursor instead, which a slide has placed. The first page of an
    // opened base is walked by the window's recordset (the page cursors open at the first move).
    // Without `keyInBox` the search box is left to the caller: a slide's panel writes the key of
    // the row the slide makes current.
    void FillFivtyRows(bool* nearTheEnd = nullptr, bool fromWalk = false, bool keyInBox = true);
    // Writes the record of `rs` (the window's recordset when null) into a row; `Empty` comes back
    // true when its five keys are all empty, and nothing else is written then.
    void FillOneRow(int Row, bool& Empty, db::Recordset* rs = nullptr);
    // The cursor the pages are walked with. On a table outside the editing mode, a cursor of its
    // own on the window's table and sort key's index (one a sort key, kept while the window's
    // recordset is) that reads nothing but the five keys the grid shows: its walks are then
    // answered by the index alone, where whole rows would be read from wherever each article lies
    // in the table (in a big base, a page of the file each). Otherwise the window's own recordset.
    db::Recordset& PageWalk();
    // Closes the page cursors (before the base is closed).
    void ReleasePageWalk();
    // The rows the window's recordset and the page cursor have read.
    uint64_t RowsRead() const;
    // The record count and the scroll-bar range; the current record stays current.
    void SetZeScroll();
    int64_t HighestRowId() const;
    // Moves the recordset to the article of the grid's current row; `WrongPos` true when that
    // failed (with the message, unless the row is empty).
    void PositionRecordset(bool& WrongPos);
    void GiveFocusToSSSheet();
    // Shows the article whose keys stand in DialogText4 to DialogText8, reconnecting first.
    void MatchTheArticle(const QString& ZeBasePassed, int ZePathPassed);
    // Re-reads the rows on screen after an article changed, keeping the current article and its
    // offset from the top.
    void RefreshTheScreen(bool ForAdding);
    void FormatGrid(int SortKey);
    // The drag of the scroll bar's thumb and a change of its value.
    void VScroll1_Scroll();
    void VScroll1_Change();
    void WriteHeadings();
    void PaintRows(int firstRow, int lastRow);
    void FillCells(const sheet::Range& range, int32_t colour);
    // The bookmark of the article a grid row shows ("" for none).
    QString RowBookmark(int row) const;
    // The five key texts of a grid row.
    QStringList RowKeys(int row) const;
    // The last row holding an article (0 when none).
    int LastFilledRow() const;
    // Places the recordset on an article: its bookmark when it still works, else its five keys
    // (">=" seek on a table, equal keys on a filtered set). False when nothing was found.
    bool PlaceOnArticle(const QString& bookmark, const QStringList& keys);
    // The first grid row showing that article (its bookmark first, its keys otherwise), 0 when none.
    int FindRow(const QString& bookmark, const QStringList& keys) const;
    void SeekKeys(const QStringList& keys, const QString& comparison);
    void FitColumns();
    void SetCurrentRow(int row);
    void ScrollJump(int value);
    bool OwnScrollEvent();
    // The page cursor on the article a value of the scroll bar stands for.
    db::Recordset& PlaceAtScrollValue(int value);
    void ShowScrollTip(int value);
    void DamagedBase();
    // The arrow and page keys: the current row moved, the rows slid at the edges.
    void MoveWithKey(int keyCode);
    void Slide(int keyCode, int pageSize);
    int PageSize() const;
    // A typed letter or digit starting the search in the search box.
    void TypeAhead(const QString& text);

    // --- Sort keys, filter and search (ListArtMatrixGrid_Sort.cpp)
    // Rebuilds the recordset for the sort key and the filter, shows the target article, formats and
    // fills the grid and lays the window out.
    void SizeColumns();
    // Applies the pattern the filter combo handed over in ArticleSearchPattern.
    void ApplyFilter();
    void SaveFilterHistory();
    // The filters typed before on this base, from its ".FLT" file of TempFolder.
    void LoadFilterHistory();
    // The current row's sort key in the search box, selected. `justFilled`: the rows were just
    // written from the base, so that a row's cells hold its article's stored keys.
    void ShowKeyInSearchBox(bool justFilled = false);
    void Command2_Click();
    void Combo1_Click();
    void Combo1_KeyDown(int& KeyCode, int Shift);
    void Text1_Change();
    void Text1_KeyDown(int& KeyCode, int Shift);
    void OpenTableRecordset();
    bool OpenFilteredRecordset(const QString& pattern);
    // The condition on `Articles` (with its parameters) that selects the articles the filter
    // `pattern` lists; "" for a blank pattern, which lists them all.
    QString ListedCondition(const QString& pattern, QVariantList& params) const;
    void ShowPatternInCombo();
    void ChangeSortKey(int key);

    const QStringList& FilterHistory() const { return s_.FilterHistory_; }
    int FilterField() const { return s_.FilterField_; }
    const QString& SavedBookmark() const { return s_.SavedBookmark_; }
    double RecordsPerPercent() const { return s_.RecordsPerPercent_; }
};
