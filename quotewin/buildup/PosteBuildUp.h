#pragma once
#include "quotewin/shell/PosteArea.h"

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

    void CloseTheTask(bool a, bool b, bool c);
    void CloseMinuteForQuit();
};
