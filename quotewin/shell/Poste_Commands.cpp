#include "quotewin/shell/Poste.h"

#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "core/Localize.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/tree/PosteTree.h"

#include <QLabel>

void Poste::ClearAllData() {
    state_.Journal(QStringLiteral("ClearAllData()"));
    if (TheWhereAmIStringValue == QLatin1String("B"))
        bill_->CellCommands().ClearAllData();
    else if (TheWhereAmIStringValue == QLatin1String("E") && state_.EnvironBook)
        BillCellCommands::ClearAllOfSelection(*state_.EnvironBook);
}

void Poste::ReindexCurrentFile(bool silent) {
    tree_->ReindexCurrentFile(silent);
}
