#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Recordset;
class RowView;
}

class Poste;
namespace BuildUpFields {
enum Field : int16_t;
}
namespace ui {
class SheetControl;
}

// The menus of the build-up view, owned by the build-up: every call is journaled on the window.
// The edit menu works on whole lines through the copy buffer and the glossary of the buffer
// database, the file and screen menus save, print and lay the view again, the one-cell commands
// carry one value, and spreadsheet rows become lines; the recalculations, the line attributes and
// the display of the print groups are done here on the build-up's cursors and sheet too.
class PosteBuildUpCommands : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    // --- The edit menu (PosteBuildUp_EditCommands.cpp): 3 (24) cut, 4 (22) copy and 5 (23) paste
    // of whole lines through the copy buffer, 7 empty lines before the cursor line or the selected
    // ones and 70 one after the cursor line, 8 delete, 9 fill down, 11 the glossary
    // (PosteBuildUp_Glossary.cpp), 13 and 14 the print groups, 19 the search; any other item only
    // runs the frame.
    void MMnuEditItem_Click(int index);

    // --- The file and screen menus (PosteBuildUp_FileCommands.cpp): 4 save, 5 save as, 8 print;
    // 11 all the sheets laid again at the same place.
    void MMnuFileItem_Click(int index);
    void MmnuScreenItem_Click(int index);

    // --- One value (PosteBuildUp_OneCell.cpp): the cursor cell kept in MinuteCellClipboard (the
    // code of a pick-list cell), pasted into the cursor cell as typed, and the task's bill line
    // into the cursor line.
    void CopyOneCell();
    void PasteOneCell();
    void TransferLineFromBordToMin();

    // --- Spreadsheet rows (PosteBuildUp_SpreadsheetRows.cpp): the whole rows of the import
    // window's sheet named by TheSelection ("$A$2:$IV$4,...") become lines at the cursor line,
    // field by field from the columns that row 1 labels. Canceled when nothing was imported and the
    // import window stays open.
    void InsertXLLinesInMinute(ui::SheetControl& importSheet, QString& TheSelection, bool& Canceled);
    // --- The calc menu of the view (PosteBuildUp_Calc.cpp): 3 the open task recalculated, 4 the
    // cost prices and 5 the selling prices of the quotation, the cursor and selection kept; 7 the
    // calculator; 9 the recap of the selected lines or of the task; 11 the automatic
    // modifications on them; 12 the anomaly search; 13 the line's values carried over to the
    // whole quotation.
    void MMnuCalcItem_Click(int index);
    // The dialogs of the anomaly search and of the carry-over, which come with their own
    // commands: until then each call is journaled and, when a caller sets the hook, answered by
    // it (the anomaly dialog answers "OK" in DialogText1).
    static inline std::function<void()> TroubleShootingsDialog;
    static inline std::function<void()> ReportDataDialog;
    void MMnuDataItem_Click(int index);

    // --- The line attributes (PosteBuildUp_Attributes.cpp)
    // The description styled on the cursor line or on the selected whole lines: 1 on, 0 off, any
    // other value leaves the style.
    void MinuteSetFont(int italic, int bold, int underline);
    // The highlighter: in the build-up view the colour of the cursor line or of the selected
    // whole lines; in the task and bill views the bill armed to mark; elsewhere a beep.
    void SetStabilo(int color, int pointer);
    // Items 13 and 14 of the edit menu: the selected whole lines made a print group, or taken out
    // of theirs.
    void GroupLinesForPrint(bool group);

    // --- The grouped display (PosteBuildUp_DisplayStates.cpp): the sheet laid again for the
    // detail of the print groups hidden or shown, the cursor kept on its line.
    void ShowTheRowsGrouped();
    // --- The searches through the lines (PosteBuildUp_Find.cpp), from the line under the cursor
    // to the next match in the open task or the whole quotation, wrapping once: a text in the
    // chosen fields (F3) and the next incomplete line (F9).
    void FindTextInMinutes();
    void FindMinuteAnomalies();

    // --- Commands of the build-up view still to come (PosteBuildUpCommands_Least.cpp): each
    // records its call on the window, and the tool-state engine keeps their tools disabled.
    // The article base of the current line opened on its article.
    void CallTheArticleBase();
    // The article or group of the current line found in its base.
    void FindTheCurrentArticle();

    // The build-up sheet's columns frozen up to the active one, after the checks that the rest
    // stays reachable and the user's confirmation, or freed when frozen.
    void FreezeMinutePanes();

private:
    // The walk of both searches through the lines in the table cursor's index order. `examine`
    // gives the column of a match on a line it may take (never line 0 nor a folded line), 0 for
    // none; it reads `fields` from column 2 of the row on. The text search is back at its start
    // before its start line is examined, the anomaly search after. The cursor is put on a match
    // and `matched` follows; `backAtStart` tells a full walk.
    struct LineWalk {
        bool wholeQuotation = false;
        bool startExaminedLast = false;
        std::vector<BuildUpFields::Field> fields;
        std::function<int(const db::RowView&)> examine;
        std::function<void()> backAtStart;
        std::function<void()> matched;
    };
    void WalkTheLines(const LineWalk& walk);
    // The calc menu's items with their own preparation (PosteBuildUp_Calc.cpp).
    void Recalculate(int index);
    void RecapOfLines();
    void AutomaticModifications();
    void SearchAnomalies();
    void CarryOverToQuotation();
    // The pending change of the current line written to the table before a command reads it;
    // false, after telling the user, when it could not be.
    bool WriteBackCurrentLine();

    // The common start and end of the edit menu's items around their own work: nothing on a row
    // without a line; otherwise the windows and the sheet disabled as a long operation, and on
    // every way out enabled again with the focus on the view.
    void RunEditItem(const std::function<void()>& item);
    // Item 8 of the file menu: the task block under the cursor, or the nomenclature, copied into
    // the print buffer and previewed with the quotation's header and the page footer.
    void PreviewTheSheet();
    // The same frame for the file and screen menus, which also run on a row without a line: the
    // edit in progress ended, then the work with the windows and the sheet locked.
    void RunInFrame(const std::function<void()>& work);
    // The line cursor on the cursor's line, the quotation marked changed when asked; false, the
    // selection adjusted, when there is no line there.
    bool PositionOnCursorLine(bool marksChanged);
    // Where the command found the cursor: its row and column and the selection's first and last
    // rows; the sheet is laid again there.
    struct Place {
        int32_t row = 0;
        int32_t column = 0;
        int32_t firstRow = 0;
        int32_t lastRow = 0;
    };
    Place NotePlace() const;
    void ReloadAt(const Place& place);
    // A selection over several rows: the cursor on its top row, which the place notes.
    void CursorToTop(Place& place);
    // The font tools to follow the cursor, the focus on the view and the sheet painted again.
    void Finish();

    // The three blocks the line commands are made of. A, the selected whole lines copied under a
    // buffer key (the glossary entry's title with them); false when refused or failed, the user
    // told.
    bool CopyLinesToBuffer(const QString& key, bool cut, int glossaryEntry);
    // B: the lines to delete or the place to insert: whole lines selected, else (items 7, 8 and 70)
    // the count the dialog asks for, from the cursor line; the line cursor put on the first.
    // Nothing when that line cannot be found (the command ends).
    struct Span {
        int32_t first = 0;
        int32_t count = 0;
    };
    std::optional<Span> FindLinesToDeleteOrInsert(int item);
    // B's deletion, inside the caller's transaction: the lines go, the later ones close the gap, a
    // task left without line 1 gets an empty one, the window's totals lose the deleted lines';
    // the line cursor on the line that followed. Raises what the database refused.
    void DeleteLines(Span span);
    // C: the count of lines a paste of the key would insert, after the checks that come before
    // anything changes (the buffer usable, the limit of 9,999 lines, a buffer holding lines); none
    // when refused, the user told.
    std::optional<int32_t> LinesToPaste(const QString& key, int glossaryEntry);
    // C: the n lines of the key pasted before the line under the line cursor, in the caller's
    // transaction (fewer at the limit of 9,999 lines, the user told); raises what the database
    // refused. The line they start at is returned.
    int32_t PasteBufferBefore(const QString& key, int32_t n);
    // The count the small dialog asks for under its caption, centred over the window; 0 when
    // cancelled.
    int32_t AskLineCount(const QString& caption);
    // A write of the command that failed: the user told that the sheet stays as it was.
    void TellNotDone(const QString& what, const std::exception& e);

    // The items.
    void CutLines();
    void CopyLines();
    void PasteLines();
    void InsertLines(bool after);
    void DeleteSelected();
    void FillDown();
    void GlossaryItem();
    void SearchLines();
};
