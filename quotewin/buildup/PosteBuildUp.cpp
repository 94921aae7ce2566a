#include "quotewin/buildup/PosteBuildUp.h"

#include "quotewin/shell/Poste.h"

sheet::Workbook& PosteBuildUp::Book() {
    return *state_.BuildUpBook;
}

void PosteBuildUp::CloseTheTask(bool, bool, bool) {
    state_.TaskCurrentlyOpen.clear();
}

void PosteBuildUp::CloseMinuteForQuit() {}
