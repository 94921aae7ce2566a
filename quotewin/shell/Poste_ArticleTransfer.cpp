// The quotation window's side of the articles that arrive from the article and group windows
// through the transfer file: the insertion into the open build-up sheet and its recalculation.
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

void Poste::MinuteInsertArticles(bool, bool, const QString&, const QString&, int32_t&, bool, const QString&,
                                 const QString&, bool, bool& succeeded) {
    // The reading of the transfer file into the build-up sheet belongs to the build-up editing;
    // until it is there nothing is inserted and the callers are told so.
    succeeded = false;
}

void Poste::MinuteRecalcTask() {
    BuildUp().MinuteRecalcTask();
}
