// The banner above the bill, which shows the active cell's text: a click on it says where the
// text is typed.
#include "quotewin/bill/PosteBill.h"

#include "core/Localize.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "quotewin/shell/Poste.h"

#include <QApplication>
#include <QLabel>

void PosteBill::Frame10_Click() {
    // The banner in the highlight colour shows the active cell's text; in red it says the cell
    // cannot be edited, and a click on it means nothing.
    if (window_.Label4->palette().color(QPalette::WindowText) ==
        QApplication::palette().color(QPalette::Highlight)) {
        ui::MsgBox(
            Localize::TranslateText(QStringLiteral("Saisissez directement vos données dans la cellule plutôt "
                                                   "qu'ici !")) +
                QStringLiteral("\r\n") +
                Localize::TranslateText(
                    QStringLiteral("Ou encore, pressez la touche F2 pour activer le mode 'Edition'.")),
            ui::vbInformation, QString());
        window_.GiveFocusTOActiveControl();
    }
}

void PosteBill::Label4_Click() {
    Frame10_Click();
}
