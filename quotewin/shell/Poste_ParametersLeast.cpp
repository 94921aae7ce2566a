// The least forms of two commands that other views pass their items on to: the build-up view's
// parameters menu and the window's automatic modifications record their call until they come.
#include "quotewin/shell/Poste.h"

void Poste::MMnuVentilItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuVentilItem_Click(%1)").arg(index));
}

void Poste::ModifAutomatique() {
    state_.Journal(QStringLiteral("ModifAutomatique()"));
}
