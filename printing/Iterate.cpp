/*
 * Asks for a maximum number of iterations and a maximum change, and hands both back through shared
 * variables. The constructor builds the window and fills in starting values, a key filter guards
 * the second box while typing, and OK parses both boxes before storing anything. Cancel leaves the
 * shared variables as they were, so a caller must not take an old DialogText1 of "OK" for a new
 * answer.
 */
#include "printing/Iterate.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "printing/TVAEuro.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kBackspace = 8;
constexpr int kTab = 9;

} // namespace

Iterate::Iterate(std::optional<int> maxIterations, std::optional<double> maxChange, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Iterate"));
    setWindowTitle(T("Itérations"));
    Label1 = new ui::Label(T("Nb maxi d'itérations"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new ui::Label(T("Changement maximal"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Text1 = new ui::TextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Three characters, digits only, so a typed count goes no higher than 999 and cannot be
    // negative.
    Text1->SetMaxLength(3);
    Text1->SetDigitsOnly(true);
    Text2 = new ui::TextBox(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->SetMaxLength(10);
    Command1 = new ui::CommandButton(T("&Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    Command2 = new ui::CommandButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->SetCancel(true);
    connect(Command1, &ui::CommandButton::Click, this, &Iterate::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &Iterate::Command2_Click);
    // The key code is passed by reference because the handler replaces or cancels it.
    connect(Text2, &ui::TextBox::KeyPress, this, [this](int& keyAscii) { Text2_KeyPress(keyAscii); });

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Text2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    adjustSize();
    CentreOnScreen(*this);
    // A value that was not supplied leaves its box empty rather than showing 0.
    if (maxIterations)
        Text1->SetText(QString::number(*maxIterations));
    if (maxChange)
        Text2->SetText(basic::NumberToText(*maxChange));
}

void Iterate::Text2_KeyPress(int& keyAscii) {
    if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == kBackspace || keyAscii == kTab)
        return;
    // Either the point or the comma is accepted, but only while the text holds no separator yet.
    // With a comma as DecimalSeparator, typing "0.5" gives "0,5", and a second point is refused.
    if ((keyAscii == '.' || keyAscii == ',') && !Text2->Text().contains(DecimalSeparator)) {
        keyAscii = DecimalSeparator.isEmpty() ? '.' : DecimalSeparator.at(0).unicode();
        return;
    }
    ui::Beep();
    // A key code of 0 drops the key, so a minus sign or a letter never reaches the box.
    keyAscii = 0;
}

void Iterate::Command1_Click() {
    // After the message the focus returns to the faulty box and the dialog stays open.
    const auto refuse = [this](ui::TextBox* box) {
        ui::MsgBox(T("Valeur incorrecte"), ui::vbCritical, T("Erreur"));
        box->setFocus();
    };
    double iterations = 0, change = 0;
    if (!basic::TryParseNumber(Text1->Text().trimmed(), iterations)) {
        refuse(Text1);
        return;
    }
    if (!basic::TryParseNumber(Text2->Text().trimmed(), change)) {
        refuse(Text2);
        return;
    }
    // Reached only when both texts were parsed, so a bad second value never leaves the first one
    // stored alone.
    DialogNumber2 = iterations;
    DialogNumber3 = change;
    DialogText1 = QStringLiteral("OK");
    accept();
}

void Iterate::Command2_Click() {
    reject();
}
