#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "quotewin/bill/PosteBill.h"

#include <QLabel>

void Poste::F1Book1_KeyDown(int index, int& keyCode, int shift) {
    state_.Journal(QStringLiteral("F1Book1_KeyDown(%1,%2,%3)").arg(index).arg(keyCode).arg(shift));
}

void Poste::ClearAllData() {
    state_.Journal(QStringLiteral("ClearAllData()"));
}
