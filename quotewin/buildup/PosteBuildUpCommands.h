#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

// The menus of the build-up view, owned by the build-up, until their own commands come: each call
// is journaled on the window meanwhile; the deletion of the selected lines and the recalculations
// are done here on the build-up's cursors and sheet.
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
    void MinuteSetFont(int italic, int bold, int underline);
    void SetStabilo(int color, int pointer);
    void ShowTheRowsGrouped();
    // The search of a text in the build-up sheets (F3) and the check of their anomalies (F9).
    void FindTextInMinutes();
    void FindMinuteAnomalies();
};
