#include "quotewin/tree/PasteTree2.h"

#include "core/Localize.h"

#include <QLabel>

PasteTree2::PasteTree2(int& indexForPaste, QWidget* parent) : PasteTree(indexForPaste, parent) {
    setObjectName(QStringLiteral("PasteTree2"));
    // A small tool window that the task bar does not list, placed by the system.
    setWindowFlag(Qt::Tool, true);
    setWindowTitle(Localize::TranslateText(QStringLiteral("Déplacer")));
    Label1->setText(Localize::TranslateText(
        QStringLiteral("Voulez-vous déplacer votre arborescence sur ce niveau ou sur le niveau suivant")));
    setFixedSize(sizeHint());
}
