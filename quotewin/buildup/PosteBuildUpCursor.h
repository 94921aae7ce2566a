#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <QString>
#include <cstdint>
#include <optional>

// The cursor of the build-up sheet, owned by the build-up: the line cursor put on the line under
// it, the task whose block it entered opened, the jump to a bookmark, the two bars beside the
// sheet, the steps over the hidden rows and the whole-line selections.
class PosteBuildUpCursor : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    // --- The cursor, the task under it and the two bars (PosteBuildUp_Cursor.cpp)
    // The line cursor on the line under the sheet's cursor and the open task's key current; false,
    // after telling the user, for a row that holds no line (in view N true at once).
    bool SetTheMinuteRecordset();
    // True, after telling the user, on a header row or a row without line; otherwise the line's
    // task is made the open one and the result is false (in view N false at once).
    bool OnLineZero();
    bool OnLineZeroNoMessage();
    // Closes the open task and opens the one of the line cursor's record on the bound sheet; in view
    // N the task of the cursor's row is selected in the tree instead.
    void OpenTaskOfCurrentLine();
    // MTimer2: the task under the cursor opened once the event that moved it is over.
    void MTimer2_Timer();
    // Timer12: the jump to bookmark TheBMKToReach (0 to 24), rebinding on its task when needed.
    void Timer12_Timer();
    // The sheet's cursor on a task's line in the given column, the sheet laid again on the task
    // when the line is not on it and the task opened; false when the line is still not there.
    bool PutCursorOnLine(const QString& key, int32_t line, int column, std::optional<int> leftColumn);
    int16_t TheBMKToReach = -1;
    // The line bar moves the cursor; the page bar pages the sheet and rests at 50.
    void VScroll1_Change();
    void VScroll2_Change();
    bool ScrollUpdating = false;
    bool PageScrolling = false;
    // The task of the line the cursor was last put on.
    QString LastPositionedTask;
    // The line cursor on the line under the sheet's cursor; a line of another task makes that task
    // the one to open.
    void PositionMinuteOnLine();
    // The task the nomenclature's cursor stopped on, opened at the key up.
    QString PendingTaskOpen;
    // The line bar's range: the block of rows of the task under the cursor.
    void SetMinuteScrollRange();
    int32_t ScrollMinimum = 1;
    int32_t ScrollMaximum = 1;
    int32_t ScrollRow = 0;
    // The whole block of the task under the cursor selected.
    void SelectAllMinute();

    // --- Stepping over the hidden rows and shaping whole-line selections
    // (PosteBuildUp_Stepping.cpp)
    // The row reached from the cursor's after `moves` steps over visible rows (negative upwards),
    // never the sheet's last row; the cursor's own row when the walk down ends first, row 1 when
    // the walk up reaches it.
    int32_t GetRowAfterVisibleMoves(int32_t moves) const;
    // The sheet's last row: the total row of its last block, which takes no cursor.
    int32_t LastMinuteRow() const;
    // The selection reduced to the active cell; the line anchor and the selected lines forgotten.
    void CollapseMinuteSelection();
    // The line numbers of a selection of whole rows into SelectedFirstLine and SelectedLastLine,
    // in order; both 0 for any other selection or one outside lines 1 to 9,999. With kinds shown as
    // columns the selection first takes in the folded rows under its last row (the cursor off
    // them), and SelectedVisibleRows counts its visible rows.
    void AdjustMinuteSelection();
    int32_t SelectedVisibleRows = 0;
    // A whole-row selection stretched to SelectedVisibleRows visible lines, down from its first
    // row (keepEnd false) or up from its last; with kinds shown as columns only.
    void MoveInRowColumns(bool keepEnd);
    // The widths dragged in the caption rows read back into the quotation's column definitions
    // and kind widths, clamped; a column dragged to nothing is hidden.
    void ReadBackColumnWidths();
};
