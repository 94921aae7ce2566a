/*
 * Shows two text fields with a validate and a close button, and exchanges their contents through
 * the shared DialogText globals. The constructor reads the texts, so they must be set before the
 * dialog is built; only Validate_Click writes them back.
 */
#include "quotewin/layouts/ScriptInHeader.h"

#include "core/Globals.h"
#include "core/Localize.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

ScriptInHeader::ScriptInHeader(QWidget* parent)
    : QDialog(parent), Code(new QLineEdit(this)), TypeList(new QLineEdit(this)),
      Validate(new QPushButton(T("&Valider"), this)), Close(new QPushButton(T("&Fermer"), this)) {
    setObjectName(QStringLiteral("ScriptInHeader"));
    setWindowTitle(T("Colonnes à données spécifiques"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Code->setObjectName(QStringLiteral("Code"));
    TypeList->setObjectName(QStringLiteral("TypeList"));
    Validate->setObjectName(QStringLiteral("Validate"));
    Close->setObjectName(QStringLiteral("Close"));
    Code->setText(DialogText2);
    TypeList->setText(DialogText3);
    // Cleared on opening too, because Escape or the title bar's close button rejects the dialog
    // without passing through Close_Click.
    DialogText1.clear();
    auto* fields = new QFormLayout;
    fields->addRow(T("Code :"), Code);
    fields->addRow(T("Types :"), TypeList);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Validate);
    buttons->addWidget(Close);
    Validate->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    connect(Validate, &QPushButton::clicked, this, &ScriptInHeader::Validate_Click);
    connect(Close, &QPushButton::clicked, this, &ScriptInHeader::Close_Click);
}

void ScriptInHeader::Validate_Click() {
    // The answer and both texts are stored before accept() ends the dialog, so a caller resuming
    // after it finds them ready.
    DialogText1 = QStringLiteral("OK");
    DialogText2 = Code->text();
    DialogText3 = TypeList->text();
    accept();
}

void ScriptInHeader::Close_Click() {
    // DialogText2 and DialogText3 keep the values they had on opening, whatever was typed.
    DialogText1.clear();
    reject();
}
