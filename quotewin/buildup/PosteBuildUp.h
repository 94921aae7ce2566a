#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>

namespace sheet {
class Workbook;
}

// The build-up of a quotation window: the build-up sheet of the task being worked on (grid 2),
// its lines in the build-up table, and the opening and closing of a task's sheet. The task being
// worked on and the build-up connection are in the window's state, since the tree and the bill
// follow them.
class PosteBuildUp : public PosteArea {
public:
    using PosteArea::PosteArea;

    sheet::Workbook& Book();

    // Writes the open sheet's figures into its task and its header line; giveBackControl also
    // releases the sheet. hideMinute is not used.
    void CloseTheTask(bool giveBackControl, bool hideMinute, bool fromSaving);
    void CloseMinuteForQuit();

    // --- Opening a task's sheet, as far as the tree needs it until the build-up view comes: the
    // task becomes the open one and its figures are read from its header line, which is marked
    // open ("-") until the sheet is closed properly.
    void OpenQuotation(QString& taskIndex, bool itsWrong);
    // The build-up view takes the sheet of the task just opened.
    void EmulateMinuteForm_Activate();
    // The open sheet's totals: supplies, hours, labour; its figures are invalid.
    double PxTotalFo = 0;
    double NbHrsTotal = 0;
    double PxTotalMo = 0;
    bool MinuteInErrorCalc = false;
    // Sheets loaded and closed since the window opened.
    int SheetLoads = 0;
    int SheetCloses = 0;
};
