/*
 * Opens the sheet grid dialog modally and compares the environment workbook's settings before and
 * after it; a difference marks the quotation as needing a save.
 */
#include "quotewin/bill/PosteBill.h"

#include "bases/SheetGrid.h"
#include "bases/articles/PasteName.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "quotewin/Log.h"
#include "quotewin/shell/FindDlg.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/tree/PosteTree.h"

#include <tuple>

void PosteBill::TheSheetGrid() {
    state_.Journal(QStringLiteral("TheSheetGrid()"));
    sheet::Workbook* environment = state_.EnvironBook;
    // Without a workbook both calls give the same zeros, which compare equal.
    const auto settings = [environment] {
        return environment ? std::make_tuple(environment->Sheet(), environment->MaxRow(),
                                             environment->MaxCol(), environment->Display().View().gridLines)
                           : std::make_tuple(0, 0, 0, false);
    };
    const auto before = settings();
    DialogText7.clear();
    {
        SheetGrid dialog(&window_);
        ui::ShowModal(dialog, window_);
    }
    // The sheet's new extent travels with the quotation.
    if (settings() != before) {
        window_.SetNeedToSave();
        state_.RecordEnvironSheet = true;
        state_.UnloadIsOver = false;
    }
}
