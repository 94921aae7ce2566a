#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <functional>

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
    void MMnuCalcItem_Click(int index);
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
    // The search of a text in the build-up sheets (F3) and the check of their anomalies (F9).
    void FindTextInMinutes();
    void FindMinuteAnomalies();

    // --- Commands of the build-up view still to come (PosteBuildUpCommands_Least.cpp): each
    // records its call on the window, and the tool-state engine keeps their tools disabled.
    // The screen menu: 11 every build-up sheet shown.
    void MmnuScreenItem_Click(int index);
    // The article base of the current line opened on its article.
    void CallTheArticleBase();
    // The article or group of the current line found in its base.
    void FindTheCurrentArticle();

private:
    // The common start and end of the edit menu's items around their own work: nothing on a row
    // without a line; otherwise the windows and the sheet disabled as a long operation, and on
    // every way out enabled again with the focus on the view.
    void RunEditItem(const std::function<void()>& item);
};
