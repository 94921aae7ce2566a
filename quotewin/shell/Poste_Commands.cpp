#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/bill/PosteBill.h"

#include <QLabel>

namespace {

QString BoolArgument(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The undo tool as it reads with no undo point, or naming the command it undoes.
void ShowUndoTool(bool enabled, const QString& label) {
    UndoAvailable = enabled;
    MainMenuLink* menus = MainMenus();
    if (!menus)
        return;
    const QString caption = Localize::TranslateText(QStringLiteral("&Annuler"));
    if (enabled) {
        const QString named = caption + QLatin1Char(' ') + label;
        menus->SetUndoTool(true, named, named);
    } else {
        menus->SetUndoTool(false, caption,
                           Localize::TranslateText(QStringLiteral("Annule la dernière commande")));
    }
}

} // namespace

// The build-up lines have no transaction of their own until the build-up sheet keeps them in
// the window's connection: the undo point is, for now, what the undo tool offers.
void Poste::CommitAndBeginTrans(bool closeAllTrans, const QString& menuTextPassed) {
    state_.Journal(QStringLiteral("CommitAndBeginTrans(") + BoolArgument(closeAllTrans) + QLatin1Char(',') +
                   menuTextPassed + QLatin1Char(')'));
    // Only the build-up view has undo points; elsewhere the call only commits.
    if (TheWhereAmIStringValue != QLatin1String("M"))
        return;
    TransactionOpen = !closeAllTrans;
    ShowUndoTool(!closeAllTrans, menuTextPassed);
}

void Poste::RollBackTheTrans() {
    state_.Journal(QStringLiteral("RollBackTheTrans()"));
    if (!TransactionOpen)
        return;
    TransactionOpen = false;
    ShowUndoTool(false, QString());
    GiveFocusTOActiveControl();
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
