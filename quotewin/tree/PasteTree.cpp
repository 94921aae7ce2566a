/*
 * Asks where a branch goes and writes the chosen button's number straight into the caller's
 * variable, held by reference, so that variable must outlive the dialog.
 */
#include "quotewin/tree/PasteTree.h"

#include "core/Localize.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PasteTree::PasteTree(int& indexForPaste, QWidget* parent)
    : QDialog(parent), Label1(new QLabel(this)), indexForPaste_(indexForPaste) {
    setObjectName(QStringLiteral("PasteTree"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Coller")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(Localize::TranslateText(
        QStringLiteral("Voulez-vous coller l'arborescence au niveau sélectionné ou sur au niveau suivant ?")));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    // Slot 0 is a filler that keeps the array positions equal to the answers 1 to 3; the loop
    // starts at 1 and never reads it.
    const char* texts[] = {nullptr, "&Même niveau", "Niveau &Suivant", "&Annuler"};
    for (int i = 1; i <= 3; ++i) {
        Command[size_t(i)] = new QPushButton(Localize::TranslateText(QString::fromUtf8(texts[i])), this);
        Command[size_t(i)]->setObjectName(QStringLiteral("Command_%1").arg(i));
        // With no default button, Enter does not choose a level by accident.
        Command[size_t(i)]->setAutoDefault(false);
        connect(Command[size_t(i)], &QPushButton::clicked, this, [this, i] { Command_Click(i); });
        buttons->addWidget(Command[size_t(i)]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
}

void PasteTree::Command_Click(int index) {
    // Even the cancel button ends with accept(), so the caller must test the number: 3 means
    // cancel, whatever the dialog result.
    indexForPaste_ = index;
    accept();
}

void PasteTree::reject() {
    // Escape and the title bar's close button cancel, whatever the last paste chose.
    indexForPaste_ = 3;
    QDialog::reject();
}
