/*
 * Journals the call, then runs a find dialog owned by the quotation window, modally, before
 * returning.
 */
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "platform/ui/Modal.h"
#include "quotewin/shell/FindDlg.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"

void PosteNomenclature::ShowFindDialog() {
    state_.Journal(QStringLiteral("FindDlg.Show()"));
    FindDlg dialog(window_, &window_);
    ui::ShowModal(dialog, window_);
}
