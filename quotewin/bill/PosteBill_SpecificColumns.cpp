// The tool that makes the cursor's column of the bill's free area a specific-data column.
#include "quotewin/bill/BillFormatCommands.h"

#include "core/Localize.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"

void BillFormatCommands::AssignSpecCols() {
    state_.Journal(QStringLiteral("AssignSpecCols()"));
    if (!state_.BillBook)
        return;
    const int col = state_.BillBook->Col(0);
    if (col < 27) {
        ui::MsgBox(Localize::TranslateText(
                       QStringLiteral("L'implantation de colonnes spécifiques n'est possible qu'à partir de la colonne AA !")),
                   ui::vbInformation, QString());
        return;
    }
    window_.Bill().Input().SpecificColumn(col);
}
