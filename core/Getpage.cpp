/*
 * Asks for a page number in a small fixed-size dialog and hands it back through the shared
 * DialogNumber8. Key presses in the field pass through the event filter first, which drops
 * printable characters other than digits. Pasted text does not go through that test, so the Ok
 * handler judges the whole text again before accepting. Cancelling leaves DialogNumber8 at its
 * former value, so the dialog's result tells whether the number is a new answer.
 */
#include "core/Getpage.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/Events.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Localize::TranslateText;

Getpage::Getpage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Label1(new QLabel(TranslateText(QStringLiteral("Atteindre la page :")), this)),
      Text1(new QLineEdit(this)),
      Command1(new QPushButton(TranslateText(QStringLiteral("&Ok")), this)),
      Command2(new QPushButton(TranslateText(QStringLiteral("&Annuler")), this)) {
    setObjectName(QStringLiteral("Getpage"));
    setWindowTitle(TranslateText(QStringLiteral("Atteidre")));
    Text1->setMaxLength(3);
    // Without this registration eventFilter would never see the field's keys, and letters would
    // reach it.
    Text1->installEventFilter(this);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(Text1);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    column->addLayout(buttons);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    adjustSize();
    ui::CenterOnScreen(*this);
}

void Getpage::Command1_Click() {
    // Off while the number is read, so that a second press cannot answer twice.
    Command1->setEnabled(false);
    // toInt gives 0 for text that is no number, so "" and "12a" are refused like "0", while "007"
    // gives 7.
    const int page = Text1->text().toInt();
    if (page <= 0) {
        ui::Beep();
        Command1->setEnabled(true);
        Text1->setFocus();
        return;
    }
    DialogNumber8 = page;
    accept();
}

void Getpage::Command2_Click() { reject(); }

// Digits, backspace and tab only; anything else typed beeps and is dropped.
bool Getpage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        if (RefusesKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool Getpage::RefusesKey(const QKeyEvent& key) {
    const QString t = key.text();
    // Backspace, tab and Ctrl+V carry a control character and the arrows no text at all, so they
    // pass; "a" is refused.
    if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit()) {
        ui::Beep();
        return true;
    }
    return false;
}
