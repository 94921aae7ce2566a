// The commands of the nomenclature view that come with the nomenclature's own build: until then
// each records its call on the window.
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "quotewin/shell/PosteState.h"

void PosteNomenclature::RefreshTheNoms() {
    state_.Journal(QStringLiteral("RefreshTheNoms()"));
}

void PosteNomenclature::ExportToNomOrder() {
    state_.Journal(QStringLiteral("ExportToNomOrder()"));
}
