/*
 * Asks for a file name, checks it and creates an article or group base in the data folder in use.
 * Dialog and caller talk through the globals DialogText7 and DialogNumber10: AskNewDataFile puts
 * the request in, the constructor reads and clears it, and Validate stores the answer once the
 * base exists. Validate is a chain of early returns through name, folder, rights, existing file
 * and creation. A refused check leaves the dialog open for another try, while a failed creation
 * closes it without an answer.
 */
#include "bases/files/CreateDataFile.h"

#include "bases/Log.h"
#include "bases/files/BaseFileNames.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/SetDirectories.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"

#include "platform/ui/windows/WindowKinds.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kRW = QStringLiteral("RW");
const QString kBreak = QStringLiteral("\r\n");

// Keeps the index into DataPaths between 1 and 10: a path number of 0 or 11 falls back to folder
// 1.
int InUse() {
    return CurrentPathNumber < 1 || CurrentPathNumber > 10 ? 1 : CurrentPathNumber;
}

// The number is padded to six digits, so error 76 reads "Erreur N°000076" with the description on
// the next line.
QString ErrorLines(const basic::Error& e) {
    return T("Erreur N°") + QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) + kBreak +
           e.Description();
}

} // namespace

CreateDataFile::CreateDataFile(QWidget* parent)
    : QDialog(parent), Label(new QLabel(T("Nom du fichier"), this)), GetFileName(new QLineEdit(this)),
      Text(new QLineEdit(this)),
      SSCheck1(new QCheckBox(T("Dédier la base aux marchés au bordereau (Prix forcés) "), this)),
      SSCheck2(new QCheckBox(T("Créer une base de données virtuelle  "), this)) {
    setObjectName(QStringLiteral("CreateDataFile"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    GetFileName->setObjectName(QStringLiteral("GetFileName"));
    GetFileName->setMaxLength(kMaxNameLength);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setReadOnly(true);
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    SSCheck2->setObjectName(QStringLiteral("SSCheck2"));
    const char* const captions[] = {"&Valider", "&Annuler", "&Changer le chemin"};
    auto* layout = new QGridLayout(this);
    layout->addWidget(Label, 0, 0);
    layout->addWidget(GetFileName, 0, 1, 1, 2);
    layout->addWidget(Text, 1, 0, 1, 3);
    layout->addWidget(SSCheck1, 2, 0, 1, 3);
    layout->addWidget(SSCheck2, 3, 0, 1, 3);
    for (int i = 0; i < 3; ++i) {
        Button[i] = new QPushButton(T(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button_%1").arg(i));
        // Buttons in a dialog are auto-default unless told otherwise, and the focused one would
        // then take the Enter key. With this off, Enter stays with Button[0].
        Button[i]->setAutoDefault(false);
        layout->addWidget(Button[i], 4, i);
        // The index is captured by value, since the loop variable is gone when a click arrives.
        connect(Button[i], &QPushButton::clicked, this, [this, i] { Button_Click(i); });
    }
    Button[0]->setDefault(true);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The clicked signal comes from the user's clicks and not from setChecked, so code that ticks
    // the box has to call SSCheck2_Click itself.
    connect(SSCheck2, &QCheckBox::clicked, this, &CreateDataFile::SSCheck2_Click);

    DialogNumber10 = 0;
    ShowFolderLine();
    // The request must be read before DialogText7 is cleared below. From then on the variable
    // holds the answer, and a cancelled dialog leaves it empty.
    groups_ = DialogText7 != QLatin1String("ART");
    if (groups_) {
        setWindowTitle(T("Créer base de groupes"));
        SSCheck1->hide();
        SSCheck2->hide();
    } else {
        setWindowTitle(T("Créer base d'articles"));
    }
    DialogText7.clear();
    adjustSize();
    ui::CenterOnScreen(*this);
}

void CreateDataFile::ShowFolderLine() {
    // Folder 3 is shown as "03", two blanks and its path.
    Text->setText(QStringLiteral("%1  ").arg(InUse(), 2, 10, QLatin1Char('0')) + DataPaths[InUse()]);
}

void CreateDataFile::SSCheck2_Click() {
    // The virtual layout carries the forced-price field anyway.
    if (SSCheck2->isChecked())
        SSCheck1->setChecked(false);
    // Unticking the virtual box frees the forced-price box again, but a tick removed above does
    // not come back.
    SSCheck1->setEnabled(!SSCheck2->isChecked());
}

void CreateDataFile::Button_Click(int index) {
    switch (index) {
    case 0:
        Validate();
        return;
    case 1:
        reject();
        return;
    // Index 2, the path button. The folder line is rebuilt afterwards because the path dialog may
    // have changed the folder in use.
    default: {
        SetDirectories paths(this);
        ui::ShowModal(paths, *this);
        GetFileName->setFocus(Qt::OtherFocusReason);
        ShowFolderLine();
        return;
    }
    }
}

void CreateDataFile::Validate() {
    // Everything from the first dot on is dropped, as the extension follows from the kind of base:
    // "plomberie.v2.zxb" becomes "plomberie", and "toiture .zxb" loses its blank as well. ".zxb"
    // is cleared and refused below.
    QString name = GetFileName->text().trimmed();
    // Number and folder are taken once, so the checks, the created file and the answer all concern
    // the same folder.
    const int number = InUse();
    const QString folder = DataPaths[number];
    // A name that starts with a dot would be nothing once its extension is cut.
    if (!name.startsWith(QLatin1Char('.')))
        name = name.section(QLatin1Char('.'), 0, 0).trimmed();
    else
        name.clear();
    QString ext;
    if (groups_) {
        ext = QStringLiteral(".GRP");
    } else {
        ext = SSCheck2->isChecked() ? QStringLiteral(".VDB") : QStringLiteral(".ZXB");
    }
    // An empty result from PathInFolder counts as a refused name, like an empty one: a beep, and
    // the focus returns to the field.
    if (name.isEmpty() || ForMainOnly::PathInFolder(folder, name + ext).isEmpty()) {
        ui::Beep();
        GetFileName->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto unreachable = [&](const basic::Error& e) {
        ui::MsgBox(T("Le chemin ") + folder + kBreak + T("n'existe pas sur cet ordinateur. S'il") + kBreak +
                       T("s'agit d'une unité de réseau, vérifiez") + kBreak +
                       T("vos droits sinon changez de répertoire.") + kBreak + kBreak + ErrorLines(e),
                   ui::vbCritical);
    };
    // A folder that is not there is no question of rights: the rights file of a missing folder
    // would refuse everything.
    if (!fs::FolderExists(folder)) {
        // Nothing has raised at this point, so an error is built by hand to give the message its
        // number and text.
        unreachable(basic::Error(76));
        return;
    }
    if (groups_) {
        // Only the exact text "RW" passes; "RO" and "RWEP" are both refused.
        if (ForMainOnly::GetDatabaseRights(folder, QStringLiteral("GROUPS")) != kRW) {
            ui::MsgBox(T("Vous n'avez pas l'autorisation nécessaire pour créer des bases de groupes dans ce "
                         "répertoire."),
                       ui::vbExclamation);
            // The dialog stays open with the focus on Cancel, and the user can still choose
            // another folder.
            Button[1]->setFocus(Qt::OtherFocusReason);
            return;
        }
    } else if (ForMainOnly::GetDatabaseRights(folder, QStringLiteral("ARTICLES")) != kRW ||
               ForMainOnly::GetDatabaseRights(folder, QStringLiteral("VIRTUAL")) != kRW) {
        ui::MsgBox(
            T("Vous n'avez pas l'autorisation nécessaire pour créer des bases d'articles ou des bases "
              "virtuelles dans ce répertoire.") +
                kBreak + kBreak +
                T("Il est nécessaire d'avoir des droits d'écriture complets 'RW' sur les deux types de "
                  "bases."),
            ui::vbExclamation);
        Button[1]->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString file = name + ext;
    // An empty answer from Dir means that the name is free. If the lookup itself raises, the user
    // gets the same message as for a missing folder.
    bool exists = false;
    try {
        exists = !fs::Dir(folder + file).isEmpty();
    } catch (const basic::Error& e) {
        unreachable(e);
        return;
    }
    if (exists) {
        // No is the default, and any answer but Yes goes back to the dialog with the typed name
        // still there.
        if (ui::MsgBox(T("Le fichier") + kBreak + folder + file + kBreak + T("existe déjà.") + kBreak +
                           T("Désirez vous l'écraser  ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                       T("Détruire fichier ?")) != ui::vbYes)
            return;
        // The old file must be gone before the new base is created under its name. If it cannot be
        // deleted, nothing is created.
        try {
            db::DBEngine().DeleteDatabaseFile(folder + file);
        } catch (const basic::Error& e) {
            ui::MsgBox(T("Le fichier") + kBreak + folder + file + kBreak + T("ne peut être détruit.") +
                           kBreak + T("Vérifiez qu'il n'est pas employé") + kBreak +
                           T("par un autre utilisateur.") + kBreak + kBreak + ErrorLines(e),
                       ui::vbCritical);
            return;
        }
    }
    // The creation reports through this flag, which is tested below before any answer is stored.
    bool failed = false;
    if (groups_)
        Temporary::CreateGroupDatabase(folder, file, failed, 0, true, false);
    else
        Temporary::CreateArticleDatabase(folder, file, failed, 0, true, SSCheck1->isChecked(),
                                         SSCheck2->isChecked(), false, false);
    if (failed) {
        // DialogText7 is not filled on this path, so AskNewDataFile reports a cancellation.
        reject();
        return;
    }
    // The answer is stored before accept ends the modal loop, because the caller reads it right
    // after.
    DialogText7 = file;
    DialogNumber10 = number;
    accept();
}

namespace ForMainOnly {

void AskNewDataFile(bool forGroups, bool& cancelled, QString& fileName, int& pathNumber) {
    cancelled = false;
    fileName.clear();
    pathNumber = 0;
    // The request has to be set before the form is constructed, since the constructor is what
    // reads it.
    DialogText7 = forGroups ? QStringLiteral("GRP") : QStringLiteral("ART");
    CreateDataFile form;
    ui::ShowModal(form);
    fileName = DialogText7;
    pathNumber = int(DialogNumber10);
    // The empty name decides, not the dialog's result code, so closing the window and a failed
    // creation look the same to the caller.
    cancelled = DialogText7.isEmpty();
}

} // namespace ForMainOnly
