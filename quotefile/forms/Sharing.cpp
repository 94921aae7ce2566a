/*
 * Runs the sharing dialog around two actions on the current quotation: making a copy for an owner
 * and merging one back. The first show calls Form_Load, which disables the controls and starts a
 * timer; its single tick lists the owners and enables what can be used. Both actions go through
 * SaveFirst, then hand the work to TaskSharing with ShowWork as the progress callback. While work
 * is shown, the normal controls are hidden, and the hidden state of Command3 serves as the busy
 * flag that blocks closing. SavedHere remembers a save made from this dialog, so that the question
 * is not repeated.
 */
#include "quotefile/forms/Sharing.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotefile/QuotationSettings.h"
#include "quotefile/TaskSharing.h"
#include "quotefile/forms/ZipUnzip.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString CR = QStringLiteral("\r");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

} // namespace

namespace ForMainOnly {

void ShowSharing() {
    {
        // The inner block destroys the dialog before the focus goes back to the quotation window.
        Sharing dialog(core::MainWindow() ? core::MainWindow()->Window() : nullptr);
        ui::ShowModal(dialog);
    }
    if (QuotationFileWindow* window = CurrentQuotationFileWindow())
        window->GiveFocusTOActiveControl();
}

} // namespace ForMainOnly

Sharing::Sharing(QWidget* parent)
    : QDialog(parent), UsersFrame(new QGroupBox(T(QStringLiteral("Utilisateurs référencés")), this)),
      List1(new QListWidget(UsersFrame)),
      FilesFrame(new QGroupBox(T(QStringLiteral("Gestion des fichiers")), this)),
      SSCheck1(
          new QCheckBox(T(QStringLiteral("Afficher les colonnes de partage (à doite du bordereau)")), this)),
      Command3(new QPushButton(T(QStringLiteral("&Fermer")), this)), SSFrame2(new QGroupBox(this)),
      Label1(new QLabel(SSFrame2)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("Sharing"));
    setWindowTitle(T(QStringLiteral("Partage des tâches")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSortingEnabled(true);
    // The array index is the action number given to Command2_Click, so the button created and laid
    // out first is number 1.
    Command2[1] = new QPushButton(T(QStringLiteral("&Générer un fichier pour")), FilesFrame);
    Command2[0] = new QPushButton(T(QStringLiteral("&Fusionner avec le fichier de")), FilesFrame);
    Command2[1]->setObjectName(QStringLiteral("Command2_1"));
    Command2[0]->setObjectName(QStringLiteral("Command2_0"));
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    Command3->setObjectName(QStringLiteral("Command3"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    (new QVBoxLayout(UsersFrame))->addWidget(List1);
    auto* files = new QVBoxLayout(FilesFrame);
    files->addWidget(Command2[1]);
    files->addWidget(Command2[0]);
    (new QVBoxLayout(SSFrame2))->addWidget(Label1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(UsersFrame);
    layout->addWidget(FilesFrame);
    layout->addWidget(SSCheck1);
    layout->addWidget(SSFrame2);
    layout->addWidget(Command3);
    // The progress frame starts hidden; ShowProgress exchanges it with the other controls.
    SSFrame2->hide();
    // The dialog follows its layout's size hint, so it shrinks and grows again when ShowProgress
    // swaps the frames.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The delay gives the dialog time to appear before the owners are gathered.
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &Sharing::Timer1_Timer);
    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    // clicked is not emitted by setChecked, so loading the stored state in Form_Load does not run
    // the handler.
    connect(SSCheck1, &QCheckBox::clicked, this, [this] { SSCheck1_Click(); });
    connect(Command2[1], &QPushButton::clicked, this, [this] { Command2_Click(1); });
    connect(Command2[0], &QPushButton::clicked, this, [this] { Command2_Click(0); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void Sharing::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can receive several show events; the flag keeps a later one from disabling the
    // controls and listing the owners again.
    if (!loadDone_) {
        loadDone_ = true;
        Form_Load();
    }
}

void Sharing::Form_Load() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(Wendrix::GetCenteredLeft(0, area.width(), width()),
             Wendrix::GetCenteredTop(0, area.height(), height()));
    }
    // The busy cursor and the disabled controls last until Timer1_Timer has filled the list.
    ui::SetBusyCursor(true);
    Timer1->start();
    Command2[0]->setEnabled(false);
    Command2[1]->setEnabled(false);
    SSCheck1->setEnabled(false);
    Command3->setEnabled(false);
    List1->setEnabled(false);
    if (QuotationSettingsLink* settings = CurrentQuotationSettings())
        SSCheck1->setChecked(settings->Parameters().TheShareColsAreShown);
    Loaded = true;
}

void Sharing::Timer1_Timer() {
    // Stopping first makes the repeating timer fire once for each start.
    Timer1->stop();
    SSCheck1->setEnabled(true);
    Command3->setEnabled(true);
    List1->clear();
    const QStringList owners = TaskSharing::Owners();
    List1->addItems(owners);
    const bool any = !owners.isEmpty();
    Command2[0]->setEnabled(any);
    Command2[1]->setEnabled(any);
    List1->setEnabled(any);
    if (any) {
        List1->setCurrentRow(0);
        // Called directly so that the button captions are set even if setCurrentRow reports no
        // change of row.
        List1_Click();
        List1->setFocus(Qt::OtherFocusReason);
    } else {
        // Without owners, the check box and the close button are what remains usable.
        Command3->setFocus(Qt::OtherFocusReason);
    }
    ui::SetBusyCursor(false);
}

QString Sharing::ChosenOwner() const {
    const QListWidgetItem* item = List1->currentItem();
    // An empty result means that no row is current; List1_Click and Command2_Click then do
    // nothing.
    return item ? item->text() : QString();
}

void Sharing::List1_Click() {
    const QString owner = ChosenOwner();
    // Clearing the list can report a row change with no current item, and the captions then stay
    // as they are.
    if (owner.isEmpty())
        return;
    Command2[1]->setText(T(QStringLiteral("&Générer un fichier pour ")) + owner);
    Command2[0]->setText(T(QStringLiteral("&Fusionner avec le fichier de ")) + owner);
}

void Sharing::SSCheck1_Click() {
    if (!Loaded)
        return;
    // The setting is stored before the hook runs, so the hook can already read the new state.
    if (QuotationSettingsLink* settings = CurrentQuotationSettings())
        settings->Parameters().TheShareColsAreShown = SSCheck1->isChecked();
    if (ForMainOnly::ShowShareAndSimColumns)
        ForMainOnly::ShowShareAndSimColumns();
}

void Sharing::Command3_Click() {
    // Calls done directly, which does not pass through the reject override.
    done(QDialog::Rejected);
}

void Sharing::closeEvent(QCloseEvent* event) {
    // An action is running while the close button is hidden.
    if (Command3->isHidden()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches reject without a close event, so the busy test of closeEvent is needed here too.
void Sharing::reject() {
    if (!Command3->isHidden())
        QDialog::reject();
}

// The work runs on the interface thread, so the text would not appear without the repaint and the
// event processing. DoEvents can also deliver a close request, which the hidden Command3 then
// blocks.
void Sharing::ShowWork(const QString& text) {
    ShowProgress(true);
    Label1->setText(text);
    SSFrame2->repaint();
    ui::DoEvents();
}

// Each showing of the progress must be followed by a call with false: until then Command3 stays
// hidden, and both closeEvent and reject refuse to close the dialog.
void Sharing::ShowProgress(bool shown) {
    UsersFrame->setVisible(!shown);
    FilesFrame->setVisible(!shown);
    SSCheck1->setVisible(!shown);
    Command3->setVisible(!shown);
    SSFrame2->setVisible(shown);
    if (shown) {
        SSFrame2->repaint();
    } else {
        Command3->setEnabled(true);
        Command3->setFocus(Qt::OtherFocusReason);
    }
}

// True when the quotation was saved here, or needed no save.
bool Sharing::SaveFirst(const QString& question, int buttons) {
    QuotationFileWindow* window = CurrentQuotationFileWindow();
    if (!window || window->NeedToSaveFlag() == 0 || SavedHere)
        return true;
    // Any answer but yes stops the calling action, whether the buttons offer no alone or cancel as
    // well.
    if (ui::MsgBox(question, buttons, T(QStringLiteral("Sauvegarder ?"))) != ui::vbYes)
        return false;
    if (ForMainOnly::SharingSaveCommand) {
        ForMainOnly::SharingSaveCommand();
    } else {
        int plain = 0;
        QString none;
        bool failed = true;
        ForMainOnly::SaveQuotation(plain, none, failed);
    }
    // A copy of a quotation whose save failed would not hold what the user sees.
    if (window->NeedToSaveFlag() != 0)
        return false;
    SavedHere = true;
    return true;
}

void Sharing::Command2_Click(int index) {
    // Checked once here, so Generate and Merge can start with an owner chosen.
    if (ChosenOwner().isEmpty())
        return;
    if (index == 1)
        Generate();
    else
        Merge();
}

void Sharing::Generate() {
    QuotationSettingsLink* settings = CurrentQuotationSettings();
    QuotationFileWindow* window = CurrentQuotationFileWindow();
    if (!settings || !window)
        return;
    // Taken before the save, so the steps after it keep to the quotation that was current at the
    // start.
    const int16_t slot = CurrentQuotationSlot;
    // The structure is locked before the save so that the saved file, and the copy made for the
    // owner, carry the lock.
    if (!settings->Parameters().LockTheStructure) {
        settings->Parameters().LockTheStructure = true;
        settings->SetNeedToSave();
        // The lock is a new change, so an earlier save from this dialog no longer counts. Without
        // this reset SaveFirst would return at once and the file would lack the lock.
        SavedHere = false;
    }
    if (!SaveFirst(
            T(QStringLiteral("Votre devis n'a pas été sauvegardé. Il est impératif de le faire avant de "
                             "générer des fichiers pour les autres utilisateurs.")) +
                CR + CR + T(QStringLiteral("Désirez vous sauvegarder maitenant ?")),
            ui::vbYesNo | ui::vbQuestion))
        return;
    // Only an archive can be handed over: a quotation still in its .DEV form has not been saved.
    if (!ForMainOnly::Slot(slot).QuotationIsCompressed) {
        qCWarning(lcQuotefile) << "sharing: the quotation is not compressed, no copy made";
        return;
    }
    const QString quotationPath = ForMainOnly::GetQuotationPath(slot);
    const QString copy = TaskSharing::CopyPathFor(quotationPath, ChosenOwner(), true);

    ShowProgress(true);
    Label1->clear();
    // WriteOwnerCopy reports its steps through the callback, and each report repaints the progress
    // line.
    TaskSharing::WriteOwnerCopy(slot, *window, copy, [this](const QString& text) { ShowWork(text); });
    ShowProgress(false);
}

// Works in stages: save, find the owner's copy, unpack it into the cache, then merge its lines.
// Each stage before the merge can end the method with no line taken over.
void Sharing::Merge() {
    QuotationSettingsLink* settings = CurrentQuotationSettings();
    if (!settings)
        return;
    const int16_t slot = CurrentQuotationSlot;
    if (!SaveFirst(
            T(QStringLiteral("Votre devis n'a pas été sauvegardé. Il est vivement conseillé de le faire "
                             "avant de réaliser une fusion car cette opération ne peut être annulée.")) +
                CR + CR + T(QStringLiteral("Désirez vous sauvegarder maitenant ?")),
            ui::vbYesNoCancel | ui::vbQuestion))
        return;

    const QString owner = ChosenOwner();
    const QString quotationPath = ForMainOnly::GetQuotationPath(slot);
    QString copy = TaskSharing::CopyPathFor(quotationPath, owner, false);
    // If the expected copy is missing, the user may pick another file; the default answer is no.
    // The file dialog starts in the quotation folder, or in the last one used when that is blank.
    if (!fs::FileExists(copy)) {
        if (ui::MsgBox(
                T(QStringLiteral("Le fichier ")) + copy + T(QStringLiteral(" est introuvable.")) + CR + CR +
                    T(QStringLiteral("Désirez vous le rechercher dans un autre emplacement ou spécifier un "
                                     "autre fichier pour la fusion ?")),
                ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                T(QStringLiteral("Fichier introuvable"))) != ui::vbYes)
            return;
        ui::CommonDialog dialog(this);
        dialog.DefaultExt = L(QStringLiteral("DVZ"));
        dialog.Filter = T(QStringLiteral("Fichiers devis compressés")) + L(QStringLiteral("|*.DVZ"));
        dialog.DialogTitle = T(QStringLiteral("Fusionner avec"));
        dialog.FilterIndex = 1;
        dialog.InitDir =
            basic::Trim(QuotationFolder).isEmpty() ? LastQuotationFolder : basic::Trim(QuotationFolder);
        dialog.FileName = L(QStringLiteral("*.dvz"));
        dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
        if (!dialog.ShowOpen())
            return;
        copy = basic::Trim(dialog.FileName);
    }
    if (copy.isEmpty())
        return;
    // The comparison ignores case, as Windows paths do, and keeps the quotation from being merged
    // with itself.
    if (basic::Trim(copy).compare(quotationPath, Qt::CaseInsensitive) == 0) {
        ui::MsgBox(T(QStringLiteral("Le fichier sélectionné est aussi le devis courant !")),
                   ui::vbExclamation);
        return;
    }

    // These globals carry the request to ZipUnzip: the archive in DialogText6 and the command in
    // DialogText7. DialogText5 is emptied first because any text in it afterwards is taken as a
    // failure.
    DialogText5.clear();
    DialogText6 = basic::ProperCase(copy);
    DialogText7 = L(QStringLiteral("DEZIPINCACHE"));
    DialogText8.clear();
    ZipUnzip::Run(this);
    // On failure the four texts are emptied so that none is left for their next user. The progress
    // frame has not been shown yet, so there is nothing to restore.
    if (!DialogText5.isEmpty()) {
        Command3->setFocus(Qt::OtherFocusReason);
        DialogText5.clear();
        DialogText6.clear();
        DialogText7.clear();
        DialogText8.clear();
        return;
    }
    DialogText6.clear();
    DialogText7.clear();
    // Rebuilds the path of the unpacked file from the same ProperCase name given to ZipUnzip. The
    // last four characters are replaced, so a cache name "Abc.dvz" on drive D gives
    // "D:\CacheZXV\Abc.DEV"; the name must therefore end in a dot and three letters.
    const QString name = ForMainOnly::CacheNameOf(basic::ProperCase(copy));
    const QString path = CacheDrive + L(QStringLiteral(":\\CacheZXV\\")) + name.left(name.size() - 4) +
                         L(QStringLiteral(".DEV"));

    // No ShowProgress(true) comes before this call: the first report through ShowWork hides the
    // controls.
    const bool success = TaskSharing::MergeOwnerLines(copy, path, owner, *settings,
                                                      [this](const QString& text) { ShowWork(text); });
    // The last line of the work stays in sight a moment.
    Wendrix::WaitSeconds(1);
    DialogText5.clear();
    DialogText8.clear();
    // Comes before the message so that the normal controls are back behind it. When the merge
    // returns false, no message is shown from here.
    ShowProgress(false);
    if (success)
        ui::MsgBox(T(QStringLiteral("Traitement correct !")), ui::vbInformation);
    Command3->setFocus(Qt::OtherFocusReason);
}
