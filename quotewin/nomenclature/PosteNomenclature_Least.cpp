// The export of the nomenclature to the ordering program, which comes with the orders: until then
// it records its call on the window.
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "quotewin/shell/PosteState.h"

void PosteNomenclature::ExportToNomOrder() {
    state_.Journal(QStringLiteral("ExportToNomOrder()"));
}
