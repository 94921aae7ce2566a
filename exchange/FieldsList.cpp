/*
 * Shows a list of names in a modal dialog and returns the one picked. The button, a double click
 * and Enter in the list all pass through Command1_Click(), which stores the answer in chosen_
 * before closing; Run() reads it once the modal display has ended.
 */
#include "exchange/FieldsList.h"

#include "core/Localize.h"
#include "platform/ui/Modal.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

FieldsList::FieldsList(const QStringList& names, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FieldsList"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Désignation des champs")));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->addItems(names);
    List1->installEventFilter(this);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { Command1_Click(); });
    Command1 = new QPushButton(Localize::TranslateText(QStringLiteral("&Ok")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &FieldsList::Command1_Click);
    Command2 = new QPushButton(Localize::TranslateText(QStringLiteral("&Annuler")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    connect(Command2, &QPushButton::clicked, this, &FieldsList::Command2_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List1, 1);
    layout->addLayout(buttons);
    resize(360, 420);
}

// chosen_ starts without a value, so closing the window without confirming gives nullopt.
std::optional<QString> FieldsList::Run() {
    ui::CenterOnScreen(*this);
    if (parentWidget())
        ui::ShowModal(*this, *parentWidget());
    else
        ui::ShowModal(*this);
    return chosen_;
}

void FieldsList::Command1_Click() {
    const QListWidgetItem* item = List1->currentItem();
    // The current item of a list may be unselected, so both are tested; confirming with none gives
    // an empty text, which differs from the nullopt of a cancel.
    chosen_ = item && item->isSelected() ? item->text() : QString();
    accept();
}

void FieldsList::Command2_Click() {
    chosen_.reset();
    reject();
}

// Enter in the list places the name, as the default button would.
bool FieldsList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == List1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command1_Click();
            // The key is consumed here; passed on, it could also press the default button and
            // confirm twice.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
