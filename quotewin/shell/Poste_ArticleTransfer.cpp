// The quotation window's side of the articles that arrive from the article and group windows
// through the transfer file: the insertion into the open build-up sheet and its recalculation.
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

void Poste::MinuteInsertArticles(bool groupInserting, bool importWithNoPriceOff, const QString& fileOfBaseOne,
                                 const QString& firstBmk, int32_t& currentLine, bool replaceTheCurrentSelection,
                                 const QString& fileOfBase, const QString& fileHandlingData, bool thatWasAVDB,
                                 bool& succeeded) {
    QString one = fileOfBaseOne, first = firstBmk, base = fileOfBase, file = fileHandlingData;
    BuildUp().MinuteInsertArticles(groupInserting, importWithNoPriceOff, one, first, currentLine,
                                   replaceTheCurrentSelection, base, file, thatWasAVDB, succeeded);
}

void Poste::MinuteRecalcTask() {
    BuildUp().MinuteRecalcTask();
}
