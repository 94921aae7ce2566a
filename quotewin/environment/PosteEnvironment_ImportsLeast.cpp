// The environment's imports from other files, which come with the spreadsheet exchange: until then
// each records its call on the window.
#include "quotewin/environment/PosteEnvironment.h"

#include "quotewin/shell/PosteState.h"

void PosteEnvironment::ImportFromExcel() {
    state_.Journal(QStringLiteral("ImportFromExcel()"));
}

void PosteEnvironment::ELoadFullSheetMnu_Click() {
    state_.Journal(QStringLiteral("ELoadFullSheetMnu_Click()"));
}
