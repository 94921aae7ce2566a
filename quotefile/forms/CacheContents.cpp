/*
 * Shows the files of three cache folders, one tab each, and lets the user restore a file under a
 * chosen name, erase it or empty its folder. The constructor builds the window disabled, and a
 * timer that runs once calls FillLists, which reads the folders and enables the controls. Erasing
 * and restoring end in FillLists too, so the lists follow the disk, and the window closes itself
 * when a folder is missing or no file is left. The tab number serves as list index and folder
 * number alike, so tabs, lists and folder constants must keep the same order.
 */
#include "quotefile/forms/CacheContents.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/CacheListing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}

// The error number is padded to six digits, so 76 reads 000076, and the error's own description
// follows on the next line.
void ShowCopyFailure(const basic::Error& e) {
    ui::MsgBox(T("Impossible de copier le fichier !") + CR + CR + T("Erreur N°") +
                   basic::Format(QVariant(e.Number()), QStringLiteral("000000")) + CR + e.Description(),
               ui::vbCritical);
}

} // namespace

CacheContents::CacheContents(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CacheContents"));
    setWindowTitle(T("Récupérer un devis"));

    auto* layout = new QVBoxLayout(this);
    SSTab1 = new ui::TabDialog(this);
    layout->addWidget(SSTab1);
    const QString captions[3] = {T("Derniers fichiers utilisés et fichiers stockés avant optimisation"),
                                 T("Derniers fichiers avant récupération"),
                                 T("Derniers fichiers enregistrés")};
    // Addresses of the members, so that one loop can create the label and list of each tab and
    // store them in the right field. The order here has to match ListOfTab.
    QLabel** labels[3] = {&Label1, &Label2, &Label3};
    ui::ListBox** lists[3] = {&List1, &List2, &List3};
    for (int tab = 0; tab < 3; ++tab) {
        auto* page = new QWidget(SSTab1);
        auto* pageLayout = new QVBoxLayout(page);
        *labels[tab] = new QLabel(page);
        (*labels[tab])->setWordWrap(true);
        *lists[tab] = new ui::ListBox(page);
        pageLayout->addWidget(*labels[tab]);
        pageLayout->addWidget(*lists[tab]);
        SSTab1->AddTab(captions[tab], page);
    }
    // The three labels take the drive as it is when the window is built; FillLists does not
    // rewrite them.
    Label1->setText(T("Contenu du cache local : ") + CacheDrive +
                    KeepLiteral(QStringLiteral(":\\CacheZXV\\")) +
                    T(" (fichiers triés par date, du plus récent au plus ancien)"));
    Label2->setText(T("Contenu du répertoire local : ") + CacheDrive +
                    KeepLiteral(QStringLiteral(":\\RecoverZXV\\")) +
                    T(" (fichiers triés par ordre alphabétique)"));
    Label3->setText(T("Contenu du répertoire local : ") + CacheDrive +
                    KeepLiteral(QStringLiteral(":\\LastSaveZXV\\")) +
                    T(" (fichiers triés par ordre alphabétique)"));

    auto* buttons = new QHBoxLayout;
    Command1 = new ui::CommandButton(T("&Effacer le fichier"), this);
    Command2 = new ui::CommandButton(T("&Restaurer le fichier"), this);
    Command3 = new ui::CommandButton(T("E&ffacer tous les fichiers"), this);
    Command4 = new ui::CommandButton(T("&Annuler"), this);
    Command4->SetCancel(true);
    for (auto* b : {Command1, Command2, Command3, Command4})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(Command1, &ui::CommandButton::Click, this, &CacheContents::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &CacheContents::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &CacheContents::Command3_Click);
    connect(Command4, &ui::CommandButton::Click, this, &CacheContents::Command4_Click);
    // The first two lists share the restore and erase buttons: only one of them has a selection.
    connect(List1, &ui::ListBox::GotFocus, this, [this] { List2->clearSelection(); });
    connect(List2, &ui::ListBox::GotFocus, this, [this] { List1->clearSelection(); });

    // The lists are filled on the timer's tick and not here, because FillLists may close the
    // window, and done() called from the constructor would come before the dialog is shown.
    EnableAll(false);
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &CacheContents::Timer1_Timer);
}

CacheContents::~CacheContents() = default;

// Any other tab number gives a null pointer, which the erase and restore buttons test before using
// the list.
ui::ListBox* CacheContents::ListOfTab(int tab) const {
    switch (tab) {
    case 0:
        return List1;
    case 1:
        return List2;
    case 2:
        return List3;
    default:
        return nullptr;
    }
}

// FillLists and the restore button switch everything off while they work. List counts are read at
// the moment of the call, so enabling has to come after the lists are filled.
void CacheContents::EnableAll(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{SSTab1, Label1, Label2, Label3, Command1, Command2,
                                                      Command3, Command4})
        w->setEnabled(enabled);
    // An empty list stays disabled.
    for (ui::ListBox* list : {List1, List2, List3})
        list->setEnabled(enabled && list->ListCount() > 0);
}

void CacheContents::CloseWindow() {
    // Set before the window is closed, so that the guard in Command2_Click leaves the controls
    // disabled on its way out.
    closing_ = true;
    Timer1->SetEnabled(false);
    done(QDialog::Rejected);
}

void CacheContents::Timer1_Timer() {
    // Stopped before the lists are filled, so that the timer runs once and no tick enters
    // FillLists again while one of its message boxes is open.
    Timer1->SetEnabled(false);
    FillLists();
}

// Reads the three folders again and rebuilds the lists. On each early return the window has been
// closed and the controls stay disabled.
void CacheContents::FillLists() {
    EnableAll(false);
    // The position is taken and reset at once, so it serves for this refill only and a later one
    // starts again from the first entry.
    const int erased = lastErased_;
    lastErased_ = -1;

    // 1. The working copies, newest first.
    const QString cache = ForMainOnly::CacheFolderPath(ForMainOnly::CacheFolderCache);
    if (!fs::FolderExists(cache)) {
        ui::Beep();
        ui::MsgBox(T("Créez un répertoire cache !"), ui::vbCritical);
        CloseWindow();
        return;
    }
    List1->Clear();
    for (const QString& entry : CacheListing::WorkingCopyEntries())
        List1->AddItem(entry);

    // 2 and 3. The recovered files and the dated archives, in alphabetical order.
    const struct {
        int16_t folder;
        ui::ListBox* list;
        const char* missing;
    } others[2] = {{ForMainOnly::CacheFolderRecover, List2, "Créez un répertoire 'Recover' !"},
                   {ForMainOnly::CacheFolderLastSave, List3, "Créez un répertoire 'LastSave' !"}};
    // Each folder is checked just before it is listed. A missing one closes the window even if the
    // lists before it were filled.
    for (const auto& other : others) {
        const QString folder = ForMainOnly::CacheFolderPath(other.folder);
        if (!fs::FolderExists(folder)) {
            ui::Beep();
            ui::MsgBox(T(other.missing), ui::vbCritical);
            CloseWindow();
            return;
        }
        other.list->Clear();
        other.list->AddItems(CacheListing::FolderEntries(other.folder));
    }

    // Also reached after the last file has been erased, in which case the window closes by itself.
    if (List1->ListCount() == 0 && List2->ListCount() == 0 && List3->ListCount() == 0) {
        ui::MsgBox(T("Aucun fichier à récupérer n'est disponible !"), ui::vbCritical);
        CloseWindow();
        return;
    }

    EnableAll(true);
    // Keeps the selection near the erased entry: erasing index 1 selects what moved up to 1, while
    // erasing index 4 of five entries leaves four and selects min(4, 3) = 3. The other two lists
    // get no selection here.
    if (List1->ListCount() > 0)
        List1->SetListIndex(erased >= 0 ? std::min(erased, List1->ListCount() - 1) : 0);
    // Brings up the first tab that has files, whichever tab was in use before. This follows
    // EnableAll because a disabled list cannot take the focus.
    for (int tab = 0; tab < 3; ++tab) {
        ui::ListBox* list = ListOfTab(tab);
        if (list->ListCount() > 0) {
            SSTab1->SetTab(tab);
            list->setFocus();
            break;
        }
    }
}

// Erases the selected file of the current tab after a confirmation whose default answer is No.
// Without a selection, or on a blank entry, it does nothing.
void CacheContents::Command1_Click() {
    const int tab = SSTab1->Tab();
    ui::ListBox* list = ListOfTab(tab);
    if (!list || list->ListIndex() < 0)
        return;
    const int index = list->ListIndex();
    const QString entry = list->List(index);
    if (basic::Trim(entry).isEmpty())
        return;
    if (ui::MsgBox(T("Etes-vous sûr de vouloir détruire le fichier ") + entry + T(" ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString()) != ui::vbYes)
        return;
    // Entries of the first tab hold more than the file name, which has to be extracted; in the
    // other two the entry is the name itself.
    const QString name = tab == 0 ? CacheListing::FileNameOfEntry(entry) : entry;
    CacheListing::EraseFile(ForMainOnly::CacheFolderPath(static_cast<int16_t>(tab)) + name);
    // Remembered for the first list only, and before FillLists, which uses it to place the
    // selection.
    if (tab == 0)
        lastErased_ = index;
    FillLists();
}

// Empties the folder of the current tab, whatever is selected, after a question that names the
// folder. The lists are read again even when the answer is No.
void CacheContents::Command3_Click() {
    const int tab = SSTab1->Tab();
    static const char* const questions[3] = {
        "Etes-vous sûr de vouloir détruire tous les fichiers présents dans le cache disque ?",
        "Etes-vous sûr de vouloir détruire tous les fichiers présents dans le répertoire 'RecoverZXV' ?",
        "Etes-vous sûr de vouloir détruire tous les fichiers présents dans le répertoire 'LastSaveZXV' ?"};
    // Must come before the tab number is used as an index into the three questions.
    if (tab < 0 || tab > 2)
        return;
    if (ui::MsgBox(T(questions[tab]), ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString()) ==
        ui::vbYes)
        CacheListing::EraseFolder(static_cast<int16_t>(tab));
    FillLists();
}

void CacheContents::Command4_Click() {
    CloseWindow();
}

// Copies the selected file to a path chosen in a save dialog; the cached file stays where it is.
// Tabs 1 and 2 copy under the chosen name as it is, while tab 0 goes on to settle the extension
// and refuse names already taken.
void CacheContents::Command2_Click() {
    EnableAll(false);
    // Its destructor runs on every return below, so no exit can leave the window disabled. It does
    // nothing once FillLists has closed the window.
    struct Reenable {
        CacheContents* self;
        ~Reenable() {
            if (!self->closing_)
                self->EnableAll(true);
        }
    } reenable{this};

    const int tab = SSTab1->Tab();
    ui::ListBox* list = ListOfTab(tab);
    if (!list || list->ListIndex() < 0)
        return;
    const QString entry = basic::Trim(list->List(list->ListIndex()));
    if (entry.isEmpty())
        return;

    ui::CommonDialog dialog(this);
    dialog.DefaultExt = KeepLiteral(QStringLiteral("DEV"));
    dialog.Filter = T("Fichiers devis (*.dev;*.dvz)|*.dev;*.dvz");
    dialog.DialogTitle = T("Restaurer le devis");
    dialog.FilterIndex = 1;
    // The dialog opens in the configured quotation folder, or in the last one used when that
    // setting is blank.
    dialog.InitDir =
        !basic::Trim(QuotationFolder).isEmpty() ? basic::Trim(QuotationFolder) : LastQuotationFolder;
    dialog.Flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNCreatePrompt | ui::cdlOFNNoReadOnlyReturn |
                   ui::cdlOFNHideReadOnly;
    dialog.CancelError = true;
    const QString folder = ForMainOnly::CacheFolderPath(static_cast<int16_t>(tab));

    if (tab != 0) {
        dialog.FileName = entry;
        if (!dialog.ShowSave())
            return;
        const QString path = basic::Trim(dialog.FileName);
        // Five characters is the shortest name with a three-letter extension, such as "a.dev";
        // anything shorter is dropped without a message.
        if (basic::Len(path) < 5)
            return;
        try {
            fs::FileCopy(folder + entry, path);
        } catch (const basic::Error& e) {
            ShowCopyFailure(e);
            return;
        }
        ui::MsgBox(T("Le fichier ") + path + T(" a été restauré."), ui::vbInformation);
        FillLists();
        return;
    }

    const QString fileName = basic::Len(entry) > 69 ? CacheListing::FileNameOfEntry(entry) : entry;
    const QString proposal = CacheListing::ProposedRestoreName(fileName);
    // With no name to propose, the dialog starts with the file patterns in place of a name.
    dialog.FileName = proposal.isEmpty() ? KeepLiteral(QStringLiteral("*.dev;*.dvz")) : proposal;
    if (!dialog.ShowSave())
        return;
    QString path = basic::Trim(dialog.FileName);
    if (basic::Len(path) < 5)
        return;
    // A name typed as "devis.DVZ" is cut to "devis" before the path is validated with the .DEV
    // extension.
    if (path.endsWith(KeepLiteral(QStringLiteral(".DVZ")), Qt::CaseInsensitive))
        path = basic::Left(path, basic::Len(path) - 4);
    if (!Wendrix::ValidateFilePath(path, KeepLiteral(QStringLiteral(".DEV"))))
        return;
    // Drops three letters and keeps the dot, "devis.DEV" giving "devis.", so the path must end in
    // a three-letter extension by now.
    const QString stem = basic::Left(path, basic::Len(path) - 3);
    // Both extensions are tested, so a quote is not restored beside a file of the same name in the
    // other form. An existing file is refused here even if the user agreed to overwrite it in the
    // dialog.
    for (const QString& taken :
         {stem + KeepLiteral(QStringLiteral("DVZ")), stem + KeepLiteral(QStringLiteral("DEV"))}) {
        if (fs::FileExists(taken)) {
            ui::MsgBox(T("Un fichier ") + taken + T(" existe déjà.") + CRLF + CRLF +
                           T("Donnez un autre nom au fichier restauré SVP !"),
                       ui::vbExclamation, QString());
            return;
        }
    }
    // A failed copy is reported and ends the restore, leaving the lists and the selection as they
    // were for another try.
    try {
        fs::FileCopy(folder + fileName, path);
    } catch (const basic::Error& e) {
        ShowCopyFailure(e);
        return;
    }
    ui::MsgBox(T("Le fichier ") + path + T(" a été récupéré."), ui::vbInformation);
    FillLists();
}
