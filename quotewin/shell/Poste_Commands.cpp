#include "quotewin/shell/Poste.h"

#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "core/Localize.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/tree/PosteTree.h"

#include <QLabel>

void Poste::F1Book1_KeyDown(int index, int& keyCode, int shift) {
    state_.Journal(QStringLiteral("F1Book1_KeyDown(%1,%2,%3)").arg(index).arg(keyCode).arg(shift));
    // Page Up and Page Down of the build-up sheet, as its page bar sends them.
    if (index == 2 && shift == 0 && (keyCode == 33 || keyCode == 34))
        buildUp_->PageMinute(keyCode);
    else if (index == 2 && shift == 0 && keyCode == 46)
        buildUp_->ClearOneCellByKey();
    // The Delete key on the task sheet clears the one value of the active cell.
    else if (index == 0 && shift == 0 && keyCode == 46 && state_.BillBook && state_.BillBook->Sheet() == 1)
        bill_->C_Clear();
}

void Poste::ClearAllData() {
    state_.Journal(QStringLiteral("ClearAllData()"));
    if (TheWhereAmIStringValue == QLatin1String("B"))
        bill_->ClearAllData();
    else if (TheWhereAmIStringValue == QLatin1String("E") && state_.EnvironBook)
        PosteBill::ClearAllOfSelection(*state_.EnvironBook);
}

void Poste::ReindexCurrentFile(bool silent) {
    tree_->ReindexCurrentFile(silent);
}
