/*
 * Lets the user pick a drive and a folder and hands the result back through the global
 * DialogText2. Both buttons record the current position first, then either store the shown folder
 * and accept, or empty the answer and reject. Drive changes go to FolderBrowse::FollowDrive along
 * with the recorded position.
 */
#include "bases/files/JustDirectories.h"

#include "bases/files/FolderBrowse.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/dialogs/FileControls.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

JustDirectories::JustDirectories(QWidget* parent)
    : QDialog(parent), Drive(new ui::DriveListBox(this)), Dir(new ui::DirListBox(this)) {
    setObjectName(QStringLiteral("JustDirectories"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Choix d'un répertoire")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Drive->setObjectName(QStringLiteral("Drive"));
    Dir->setObjectName(QStringLiteral("Dir"));
    Dir->setFixedSize(420, 200);
    auto* buttons = new QHBoxLayout;
    // Slot 1 of Button stays null, so code that walks the whole array has to test each pointer.
    for (int i : {0, 2}) {
        Button[i] = new QPushButton(
            Localize::TranslateText(i == 0 ? QStringLiteral("&Valider") : QStringLiteral("&Annuler")), this);
        Button[i]->setObjectName(QStringLiteral("Button_%1").arg(i));
        buttons->addWidget(Button[i]);
        connect(Button[i], &QPushButton::clicked, this, [this, i] { Button_Click(i); });
    }
    Button[0]->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Drive);
    layout->addWidget(Dir);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Emptied at construction, so closing the window without using a button also answers "".
    DialogText2.clear();
    // Recorded before Change is connected, so the first drive change already has a position to
    // pass on.
    savedDrive_ = Drive->Drive();
    savedFolder_ = Dir->Path();
    connect(Drive, &ui::DriveListBox::Change, this, &JustDirectories::Drive_Change);
}

void JustDirectories::Drive_Change() {
    FolderBrowse::FollowDrive(*Drive, *Dir, savedDrive_, savedFolder_);
}

void JustDirectories::Button_Click(int index) {
    savedDrive_ = Drive->Drive();
    savedFolder_ = Dir->Path();
    if (index == 0) {
        DialogText2 = FolderBrowse::ShownFolder(*Dir);
        accept();
    } else {
        DialogText2.clear();
        reject();
    }
}
