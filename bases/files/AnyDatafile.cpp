/*
 * Lets the user pick one of four kinds of base from a list and hands the choice back as text in
 * the shared DialogText7. The create button and a double click take the same path, which stores
 * the line and accepts, while the cancel button rejects without writing anything.
 */
#include "bases/files/AnyDatafile.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

// The lines are already translated, and DialogText7 receives them in that form, so a comparison
// with fixed French text would fail in another language.
QStringList AnyDatafile::Kinds() {
    return {T("de groupes"), T("d'articles standard"), T("d'articles avec prix de vente forcés"),
            T("d'articles virtuelle")};
}

AnyDatafile::AnyDatafile(QWidget* over)
    : QDialog(over), List1(new ui::ListBox(this)), Command1(new QPushButton(T("&Créer"), this)),
      Command2(new QPushButton(T("&Annuler"), this)) {
    setObjectName(QStringLiteral("AnyDatafile"));
    setWindowTitle(T("Créer une base"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    List1->setObjectName(QStringLiteral("List1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List1);
    layout->addLayout(buttons);
    List1->AddItems(Kinds());
    // Preselecting a line lets Enter, through the default button, create a base at once.
    List1->SetListIndex(1);
    connect(Command1, &QPushButton::clicked, this, &AnyDatafile::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(List1, &ui::ListBox::DblClick, this, &AnyDatafile::Command1_Click);
    adjustSize();
    if (over)
        ui::CenterOnOwner(*this, *over);
    else
        ui::CenterOnScreen(*this);
}

void AnyDatafile::Command1_Click() {
    // The text is stored before accept() so that it is ready when the dialog closes.
    if (List1->ListIndex() >= 0)
        DialogText7 = List1->List(List1->ListIndex());
    accept();
}
