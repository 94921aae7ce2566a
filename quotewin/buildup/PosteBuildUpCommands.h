#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <functional>

namespace db {
class Recordset;
}

// The menus of the build-up view, owned by the build-up, until their own commands come: each call
// is journaled on the window meanwhile; the deletion of the selected lines, the recalculations,
// the line attributes and the display of the print groups are done here on the build-up's cursors
// and sheet.
class PosteBuildUpCommands : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    void MMnuEditItem_Click(int index);
    // Item 8 of the edit menu: the selected whole lines deleted and the gap closed.
    void DeleteSelectedMinuteLines();
    // The file menu: 4 save, 5 save as.
    void MMnuFileItem_Click(int index);
    void CopyOneCell();
    void PasteOneCell();
    void TransferLineFromBordToMin();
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

private:
    // The walk of both searches on the table cursor, in index order. `examine` gives the column
    // of a match on a line it may take (never line 0 nor a folded line), 0 for none; the text
    // search is back at its start before its start line is examined, the anomaly search after.
    // The cursor is put on a match and `matched` follows; `backAtStart` tells a full walk.
    struct LineWalk {
        bool wholeQuotation = false;
        bool startExaminedLast = false;
        std::function<int(db::Recordset&)> examine;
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
};
