// The tabs "&Mises à jour" and "Répertoires" of the options dialog: the machine-wide update
// policy, kept in the registry, and the folders proposed by default, kept in the settings file.
// They are the only tabs open without a quotation.
#include "quotewin/options/OptionFormMachine.h"
#include "quotewin/options/OptionForm.h"

#include "core/AccessRegistry.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/URLCalls.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "core/MainWindowLink.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

// The captions carry accents, so the bytes are decoded as UTF-8 before the text is handed to the
// translation.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString PolicyKey = QStringLiteral("adminzx\\locking");

// The order here is also that of Text2, Command5 and the captions of the tab: index 1 means the
// form letters in all of them. Pointers are returned so that the same loops can read the globals
// and write them.
std::array<QString*, 3> FolderGlobals() {
    return {&QuotationFolder, &FormLetterFolder, &ManagementBaseFolder};
}

// The box must already have its layout, and there must be no more captions than N, as nothing
// checks the index. The position of a caption becomes the policy value its button stands for, so
// reordering captions changes what Ok writes.
template <size_t N> void Choices(QGroupBox* box, std::array<QRadioButton*, N>& buttons, const char* name,
                                 std::initializer_list<const char*> captions) {
    auto* group = new QButtonGroup(box);
    size_t i = 0;
    for (const char* caption : captions) {
        buttons[i] = new QRadioButton(T(caption), box);
        buttons[i]->setObjectName(QString::fromLatin1(name) + QString::number(int(i)));
        box->layout()->addWidget(buttons[i]);
        group->addButton(buttons[i]);
        ++i;
    }
}

void WarningLabel(QLabel* label) {
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    label->setVisible(false);
}

} // namespace

// Asked when the tabs are built, to enable the buttons, and again when the policy is applied, so
// the write does not rest on the state of the buttons alone.
bool OptionFormMachine::MayChangeMachineOptions() const {
    return UserMayChangeMachineOptions ? UserMayChangeMachineOptions() : URLCalls::UserIsAdmin();
}

void OptionFormMachine::BuildMachineTabs() {
    QWidget* updates = form_.Page(OptionForm::UpdateTab);
    // The layout comes first because the frames below are added through updates->layout(), which
    // would be null without it.
    new QVBoxLayout(updates);
    auto* display = new QGroupBox(T("Affichier une information dès la mise en ligne..."), updates);
    new QVBoxLayout(display);
    Choices(display, Option2, "Option2",
            {"des versions officielles", "des versions officielles et des versions bêta",
             "ne recevoir aucune information"});
    updates->layout()->addWidget(display);
    auto* allow = new QGroupBox(T("Suite à cette information..."), updates);
    new QVBoxLayout(allow);
    Choices(allow, Option3, "Option3", {"autoriser les mises à jour en ligne", "interdire les mises à jour en ligne"});
    updates->layout()->addWidget(allow);
    Label30 = new QLabel(T("Les fonctionnalités de mise à jour en ligne requièrent Windows NT4, 2000 ou XP. Si vous "
                           "voulez mettre à jour Zexora sous Windows 98 ou Millenium, utilisez le menu '?'. Si vous "
                           "souhaitez participer au programme de test (bêta), contactez votre revendeur."),
                         updates);
    Label30->setObjectName(QStringLiteral("Label30"));
    WarningLabel(Label30);
    updates->layout()->addWidget(Label30);
    Label31 = new QLabel(T("VOUS DEVEZ ETRE ADMINISTRATEUR DE LA MACHINE POUR POUVOIR MODIFIER CES OPTIONS"), updates);
    Label31->setObjectName(QStringLiteral("Label31"));
    WarningLabel(Label31);
    updates->layout()->addWidget(Label31);
    qobject_cast<QVBoxLayout*>(updates->layout())->addStretch();

    QWidget* folders = form_.Page(OptionForm::FoldersTab);
    new QVBoxLayout(folders);
    auto* frame = new QGroupBox(T("Répertoires proposés par défaut"), folders);
    auto* grid = new QGridLayout(frame);
    static const char* const captions[3] = {"Pour les devis", "Pour les lettres types", "Pour les bases de gestion"};
    for (int n = 0; n < 3; ++n) {
        grid->addWidget(new QLabel(T(captions[n]), frame), n, 0);
        Text2[size_t(n)] = new QLineEdit(*FolderGlobals()[size_t(n)], frame);
        Text2[size_t(n)]->setObjectName(QStringLiteral("Text2_%1").arg(n));
        grid->addWidget(Text2[size_t(n)], n, 1);
        Command5[size_t(n)] = new QPushButton(T("Redéfinir"), frame);
        Command5[size_t(n)]->setObjectName(QStringLiteral("Command5_%1").arg(n));
        grid->addWidget(Command5[size_t(n)], n, 2);
        // The number is captured by value, since n changes with the loop. With the dialog as
        // context object, the connection ends when the dialog is destroyed.
        QObject::connect(Command5[size_t(n)], &QPushButton::clicked, &form_, [this, n] { ChooseFolder(n); });
    }
    folders->layout()->addWidget(frame);
    qobject_cast<QVBoxLayout*>(folders->layout())->addStretch();

    // The system is always of the NT family here: the notice of the older systems never shows.
    Option2[size_t(UpdateDisplayPolicy == 1 || UpdateDisplayPolicy == 2 ? UpdateDisplayPolicy : 0)]->setChecked(true);
    // An ALLOW value other than 1 shows as the first choice, just as a DISPLAY value other than 1
    // or 2 does. A DISPLAY of 7 thus checks Option2[0], and Ok then sees 0 against 7 and counts it
    // as a change.
    Option3[UpdateAllowPolicy == 1 ? 1 : 0]->setChecked(true);
    const bool admin = MayChangeMachineOptions();
    // Without the right to change them, the choices still show the current policy, but greyed and
    // with the red notice below.
    Label31->setVisible(!admin);
    for (QRadioButton* b : Option2)
        b->setEnabled(admin);
    for (QRadioButton* b : Option3)
        b->setEnabled(admin);
}

bool OptionFormMachine::FolderAcceptsFiles(const QString& folder) {
    const QString native = fs::ToNative(folder);
    // An empty path has to be refused before QDir sees it, because QDir would take it for the
    // current directory.
    if (native.isEmpty() || !QDir(native).exists())
        return false;
    // A name of its own, made exclusively: no file of the user's is ever touched.
    QTemporaryFile probe(QDir(native).filePath(QStringLiteral("zx6-XXXXXX.tmp")));
    if (!probe.open())
        return false;
    // write() may only fill a buffer; flush() makes a full disk or a refused write show up here.
    const bool written = probe.write("trywrite\r\n") > 0 && probe.flush();
    probe.close();
    // A folder where a file can be written but not removed is refused too. If the write failed,
    // remove() is not reached and the destructor of the QTemporaryFile deletes the file.
    return written && probe.remove();
}

// The folder is picked through a save dialog with a placeholder file name; only the directory part
// of the answer is kept. Cancelling or choosing a refused folder leaves the box as it was.
void OptionFormMachine::ChooseFolder(int box) {
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetStatusText(1, T("Sélectionnez le répertoire par défaut"));
    ui::CommonDialog dialog(&form_);
    dialog.DefaultExt.clear();
    dialog.Filter = T("Repertoire par Défaut");
    dialog.DialogTitle = T("Répertoires par défaut");
    dialog.FilterIndex = 1;
    dialog.FileName = T("Repertoire par Défaut");
    dialog.Flags = ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist;
    // The dialog opens in the folder typed in the box, else in the quotation folder, else in the
    // last one used.
    const QString typed = Text2[size_t(box)]->text().trimmed();
    dialog.InitDir = !typed.isEmpty()                  ? typed
                     : !QuotationFolder.trimmed().isEmpty() ? QuotationFolder.trimmed()
                                                            : LastQuotationFolder;
    if (!dialog.ShowSave() || dialog.FileName.isEmpty())
        return;
    const QString folder = Wendrix::GetDirectoryOfPath(dialog.FileName);
    if (!FolderAcceptsFiles(folder)) {
        ui::MsgBox(T("Impossible d'écrire dans le répertoire spécifié !"), ui::vbCritical,
                   T("Répertoire protégé ou invalide"));
        return;
    }
    // Only the box changes here; the global follows in ApplyFolders.
    Text2[size_t(box)]->setText(folder);
}

bool OptionFormMachine::CheckTypedFolders() {
    for (int n = 0; n < 3; ++n) {
        const QString folder = Text2[size_t(n)]->text().trimmed();
        // An unchanged folder is not probed, so a stored folder that cannot be reached at the
        // moment does not block Ok. An empty box is accepted as well.
        if (folder == FolderGlobals()[size_t(n)]->trimmed() || folder.isEmpty() || FolderAcceptsFiles(folder))
            continue;
        ui::MsgBox(T("Impossible d'écrire dans le répertoire spécifié !") + QStringLiteral("\r\n") + folder,
                   ui::vbCritical, T("Répertoire protégé ou invalide"));
        // The tab is brought forward before the focus is set, so that the user sees the box at
        // fault.
        form_.SSTab1->setCurrentIndex(OptionForm::FoldersTab);
        Text2[size_t(n)]->setFocus();
        return false;
    }
    return true;
}

void OptionFormMachine::ApplyUpdatePolicy() {
    if (!MayChangeMachineOptions())
        return;
    int display = 0, allow = 0;
    for (int i = 0; i < 3; ++i)
        if (Option2[size_t(i)]->isChecked())
            display = i;
    allow = Option3[1]->isChecked() ? 1 : 0;
    // An unchanged policy leaves the registry alone, so Ok cannot raise the message below for it.
    if (display == UpdateDisplayPolicy && allow == UpdateAllowPolicy)
        return;
    using namespace AccessRegistry;
    // The key is created before its two values are written. They are then read back with -1 as
    // default, which no choice gives, so a missing value counts as refused.
    CreateRegistryKey(HKEY_CLASSES_ROOT, PolicyKey);
    WriteRegistryLong(HKEY_CLASSES_ROOT, PolicyKey, QStringLiteral("DISPLAY"), display);
    WriteRegistryLong(HKEY_CLASSES_ROOT, PolicyKey, QStringLiteral("ALLOW"), allow);
    // The registry reports no failure: what it holds afterwards tells. A policy it refused is not
    // the program's either.
    if (ReadRegistryLong(HKEY_CLASSES_ROOT, PolicyKey, QStringLiteral("DISPLAY"), -1) != display ||
        ReadRegistryLong(HKEY_CLASSES_ROOT, PolicyKey, QStringLiteral("ALLOW"), -1) != allow) {
        ui::MsgBox(T("La politique de mise à jour n'a pas pu être enregistrée.") + QStringLiteral("\r\n") +
                       T("Le registre de la machine n'a pas accepté l'écriture."),
                   ui::vbExclamation);
        return;
    }
    // The globals change only once both values have been read back as written.
    UpdateDisplayPolicy = display;
    UpdateAllowPolicy = allow;
}

void OptionFormMachine::ApplyFolders() {
    // The typed text is trimmed but the global is not, so a stored folder with blanks around it
    // counts as changed and is saved trimmed.
    bool changed = false;
    for (int n = 0; n < 3; ++n)
        changed = changed || Text2[size_t(n)]->text().trimmed() != *FolderGlobals()[size_t(n)];
    // Without a change the settings file is not written.
    if (!changed)
        return;
    for (int n = 0; n < 3; ++n)
        *FolderGlobals()[size_t(n)] = Text2[size_t(n)]->text().trimmed();
    // Saved after all three globals are set, so one write covers them.
    Wendrix::SaveSettings();
}
