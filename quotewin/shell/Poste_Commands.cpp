#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "quotewin/bill/PosteBill.h"

#include <QLabel>

namespace {

QString BoolArgument(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void Poste::ReindexCurrentFile(bool fromOrder) {
    state_.Journal(QStringLiteral("ReindexCurrentFile(%1)").arg(BoolArgument(fromOrder)));
    // The views' own reindex comes with them; until then the bill is rebuilt from the tasks.
    bill_->ReindexCurrentFile(fromOrder ? 1 : 0);
}

void Poste::Form_Resize() {
    state_.Journal(QStringLiteral("Form_Resize()"));
    if (NoResize || state_.Quitting || isMinimized())
        return;
    // The wait panel stays in the middle of the window, whatever its size.
    const QSize panel(std::min(width(), 320), std::min(height(), 60));
    SSPanel5->setGeometry(
        QRect(QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2), panel));
}

void Poste::F1Book1_KeyDown(int index, int& keyCode, int shift) {
    state_.Journal(QStringLiteral("F1Book1_KeyDown(%1,%2,%3)").arg(index).arg(keyCode).arg(shift));
}

void Poste::F1Book1_SelChange(int index) {
    state_.Journal(QStringLiteral("F1Book1_SelChange(%1)").arg(index));
}

void Poste::ClearAllData() {
    state_.Journal(QStringLiteral("ClearAllData()"));
}
