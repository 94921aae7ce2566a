#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <QString>

// The build-up sheet's side of the sheet control's events, owned by the build-up: which cells may
// be edited when an edit starts, what the end of an edit stores, the line bar and totals after a
// selection change, and the cursor kept off hidden rows and columns.
class PosteBuildUpSheetEvents : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    // The start and the end of an edit of the build-up sheet.
    void StartEditBuildUp(QString& editString, bool& cancel);
    // The build-up sheet's checks of lines shown in kind columns; cancel when the cell may not
    // be edited. The Delete key asks it too.
    void CheckMinuteCellEditable(bool& cancel);
    void EndEditBuildUp(QString& editString);
    // The updates of a selection change of the build-up sheet.
    void SelChangeBuildUp();
    // Moves the build-up sheet's cursor off hidden rows and columns, in the direction of the last
    // cursor key.
    void LeaveHiddenBuildUpCells();
};
