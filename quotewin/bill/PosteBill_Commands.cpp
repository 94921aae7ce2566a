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

void PosteBill::FindMnu_Click() {
    state_.Journal(QStringLiteral("FindMnu_Click()"));
    {
        FindDlg dialog(window_, &window_);
        ui::ShowModal(dialog, window_);
    }
    // The toolbar follows the cell found as if the user had moved there; the tree is put on its
    // task with the sheet's events quiet, so that the tree's own selection does not move the bill.
    try {
        window_.SelChangeFromCode = true;
        window_.F1Book1_SelChange(0);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the selection after a search:" << e.what();
    }
    state_.RunningRecall = true;
    struct Quiet {
        PosteState& state;
        ~Quiet() { state.RunningRecall = false; }
    } quiet{state_};
    try {
        window_.Tree().ResetTreePosition(false, false);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the tree after a search:" << e.what();
    }
    if (QWidget* grid = window_.F1Book1(0))
        grid->setFocus();
}

void PosteBill::TheSheetGrid() {
    state_.Journal(QStringLiteral("TheSheetGrid()"));
    sheet::Workbook* environment = state_.EnvironBook;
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

void PosteBill::GotoMnu_Click() {
    state_.Journal(QStringLiteral("GotoMnu_Click()"));
}

void PosteBill::NameMnu_Click() {
    state_.Journal(QStringLiteral("NameMnu_Click()"));
}

void PosteBill::PasteNameMenu_Click() {
    state_.Journal(QStringLiteral("PasteNameMenu_Click()"));
    // The name always goes into the quotation's environment workbook.
    DialogText9.clear();
    DialogText5.clear();
    PasteName::ShowOver(window_);
}
