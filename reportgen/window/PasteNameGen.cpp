/*
 * Lists the workbook's defined names and writes the chosen one into the active cell as a formula.
 * The list is filled at each showing, so it follows names added or removed in between. The paste
 * button and a double click share one handler, which closes the window whether or not the entry
 * was accepted.
 */
#include "reportgen/window/PasteNameGen.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

PasteNameGen::PasteNameGen(sheet::Workbook& templ, QWidget* parent) : QDialog(parent), templ_(templ) {
    setObjectName(QStringLiteral("PasteNameGen"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Coller un nom")));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // The list sorts itself, so an item's row says nothing of its index in the workbook.
    List1->setSortingEnabled(true);
    Command1 = new QPushButton(Localize::TranslateText(QStringLiteral("&Coller le nom")), this);
    Command2 = new QPushButton(Localize::TranslateText(QStringLiteral("&Annuler")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &PasteNameGen::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(List1, &QListWidget::itemDoubleClicked, this, &PasteNameGen::Command1_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* root = new QVBoxLayout(this);
    root->addWidget(List1);
    root->addLayout(buttons);
}

void PasteNameGen::showEvent(QShowEvent* e) {
    FillNames();
    QDialog::showEvent(e);
}

void PasteNameGen::FillNames() {
    List1->clear();
    // Names are numbered from 1 to NameCount() inclusive.
    for (int i = 1; i <= templ_.DefinedNames().NameCount(); ++i)
        List1->addItem(templ_.DefinedNames().NameAt(i).trimmed());
}

// With no current item nothing is written, but the dialog still ends as accepted. For a name
// "Total" the cell receives "=Total". Automatic recalculation is switched on before the entry and
// is left on.
void PasteNameGen::Command1_Click() {
    const QListWidgetItem* item = List1->currentItem();
    if (item) {
        templ_.Calc().SetAutoRecalc(true);
        try {
            // A formula, not the name's value: the header follows the quotation at each build.
            templ_.SetActiveCellEntry(QLatin1Char('=') + item->text(), true);
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "headers: the name was not pasted:" << e.what();
            ui::MsgBox(QStringLiteral("Vous ne pouvez coller un nom dans des cellules verrouillées."), ui::vbExclamation);
        }
    }
    accept();
}
