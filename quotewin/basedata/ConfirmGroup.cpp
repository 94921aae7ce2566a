/*
 * Builds the modal question and turns the button pressed into a word left in the global
 * DialogText1. The constructor empties that global, lays out three texts and four buttons, and
 * routes each click with its index to Command1_Click, which stores the word and closes the dialog.
 * The caller must read DialogText1, since accept() is called whichever button is pressed.
 */
#include "quotewin/basedata/ConfirmGroup.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ConfirmGroupAnswers {
// Indexed by button, so this order must follow that of the captions: button 2, "&Toujours
// ajuster", gives "ALWAYS UPDATE".
const char* const kAnswers[] = {"UPDATE", "CANCEL", "ALWAYS UPDATE", "ALWAYS CANCEL"};
} // namespace ConfirmGroupAnswers

ConfirmGroup::ConfirmGroup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConfirmGroup"));
    const auto T = [](const char* text) { return Localize::TranslateText(QString::fromUtf8(text)); };
    // Emptied first, so that closing without a button cannot leave an earlier dialog's answer to
    // be read.
    DialogText1.clear();
    const char* const texts[] = {
        "Ce poste a été chiffré en mode total.",
        "Tous les groupes d'un marché au bordereau doivent être chiffrés en mode unitaire. Vous pouvez ajuster les "
        "quantités des minutes qui seront alors divisées par celles du bordereau ou encore ignorer le groupe.",
        "Dans ce dernier cas, vous devrez enregistrer le groupe manuellement à partir des minutes"};
    auto* layout = new QVBoxLayout(this);
    for (size_t i = 0; i < Label1.size(); ++i) {
        Label1[i] = new ui::Label(T(texts[i]), this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setWordWrap(true);
        Label1[i]->setMinimumWidth(420);
        layout->addWidget(Label1[i]);
    }
    QFont bold = Label1[0]->font();
    bold.setBold(true);
    Label1[0]->setFont(bold);
    const std::array<QString, 4> captions = {T("&Ajuster pour ce groupe"), T("&Ignorer ce groupe"),
                                             T("&Toujours ajuster"), T("T&oujours ignorer")};
    QHBoxLayout* buttons = ui::AddCommandButtons(*this, QStringLiteral("Command1"), Command1, captions,
                                                 [this](int index) { Command1_Click(index); });
    Command1[0]->SetDefault(true);
    Command1[1]->SetCancel(true);
    layout->addLayout(buttons);
    adjustSize();
}

ConfirmGroup::~ConfirmGroup() = default;

void ConfirmGroup::Command1_Click(int index) {
    if (index < 0 || index >= int(Command1.size()))
        return;
    DialogText1 = QString::fromLatin1(ConfirmGroupAnswers::kAnswers[index]);
    accept();
}
