#include "quotewin/nomenclature/PosteNomenclature.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/shell/PosteState.h"

void PosteNomenclature::ShowFindDialog() {
    state_.Journal(QStringLiteral("FindDlg.Show()"));
}

void PosteNomenclature::PasteInNOM() {
    state_.Journal(QStringLiteral("PasteInNOM()"));
    state_.BuildUpBook->SetActiveCellText(NomenclatureCellClipboard);
}
