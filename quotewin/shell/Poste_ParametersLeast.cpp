// The least forms of commands that other views pass their items on to: the parameters menus of
// the build-up view and of views A and B, and the window's automatic modifications, record their
// call until they come.
#include "quotewin/shell/Poste.h"

void Poste::MMnuVentilItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuVentilItem_Click(%1)").arg(index));
}

void Poste::ModifAutomatique() {
    state_.Journal(QStringLiteral("ModifAutomatique()"));
}

void Poste::MnuVentilItem_Click(int index) {
    state_.Journal(QStringLiteral("MnuVentilItem_Click(%1)").arg(index));
}
