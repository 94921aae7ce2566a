/*
 * Passes the window's reindexing request on to its tree area, which does the work.
 */
#include "quotewin/shell/Poste.h"

#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "core/Localize.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/tree/PosteTree.h"

#include <QLabel>

// Needs tree_ to be set already; nothing is caught here, so an exception from it reaches the
// caller.
void Poste::ReindexCurrentFile(bool silent) {
    tree_->ReindexCurrentFile(silent);
}
