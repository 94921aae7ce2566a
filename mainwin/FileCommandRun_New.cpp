/*
 * Creates a new quotation under a name the user picks, either by copying the master quotation or
 * by building an empty database. NewQuotation() drives the steps in a fixed order: settings and
 * cache, name, removal of files already there, then creation, so no file is touched before a name
 * is accepted. A copied master joins the ordinary opening route at ReadOnlyTestTwinAndRoute(),
 * while an empty quotation takes its own slot and goes straight to FromWorkingCopy(). Steps that
 * stop early end in Finish().
 */
#include "mainwin/FileCommandRun.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "mainwin/Log.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_Save.h"

namespace FileCommands {

void FileCommandRun::NewQuotation() {
    const QString master = MasterQuotationFile;
    // Only a master with a .DEV suffix is refused here, in upper or lower case. A blank master
    // passes this test and is reported later by NewFromMaster().
    if (UseMasterQuotation && !basic::Trim(master).isEmpty() &&
        EndsWithNoCase(master, QStringLiteral(".DEV"))) {
        ui::MsgBox(T(QStringLiteral("Le fichier spécifié pour contenir les paramètres des nouveaux devis ")) +
                       master + T(QStringLiteral(" comporte un suffixe .DEV et non .DVZ")) + CR + CR +
                       T(QStringLiteral("Spécifiez un fichier .DVZ comme devis master dans le menu "
                                        "'Outils'/'Paramètres des nouveaux devis' SVP.")),
                   ui::vbExclamation, T(QStringLiteral("Information")));
        Finish();
        return;
    }
    if (!PrepareCache()) {
        Finish();
        return;
    }
    // Set before any file is made, because a copied master goes through Opening() and
    // CheckAndConvert(), which read isNew_ to tell a creation from an ordinary opening.
    isNew_ = true;
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    Status(T(QStringLiteral("Choisir le devis à créer")));
    const std::optional<QString> base = ChooseNewQuotationName();
    // Without a name the second test is not run, so cancelling the dialog deletes nothing.
    if (!base || !RemoveFilesOfTheName(*base)) {
        Finish();
        return;
    }
    QString target = *base + L(QStringLiteral(".dev"));
    // The target is passed by reference, so the path as validated is the one used from here on.
    if (!FreeTheNewFileName(target)) {
        Finish();
        return;
    }
    Status(T(QStringLiteral("Création du devis en cours...")));
    ForMainOnly::DeleteFileIfExists(target);
    if (UseMasterQuotation)
        NewFromMaster(master, target);
    else
        NewEmptyQuotation(target);
}

// The save dialog; the name chosen without its extension, as the user typed it (the file is made
// under that name; proper case is for showing it), unless a quotation of that name is open already
// (said) or the user cancels.
std::optional<QString> FileCommandRun::ChooseNewQuotationName() {
    ui::CommonDialog dialog(&main_);
    dialog.DefaultExt = L(QStringLiteral("DEV"));
    dialog.Filter = T(QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)")) + L(QStringLiteral("|*.dev;*.dvz"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Nouveau devis..."));
    ForMainOnly::StartInQuotationFolder(dialog, QString(), L(QStringLiteral("*.dev;*.dvz")));
    // No overwrite prompt is asked of the dialog: RemoveFilesOfTheName() puts that question
    // itself, for the .DEV and the .DVZ together.
    dialog.Flags = ui::cdlOFNCreatePrompt | ui::cdlOFNNoReadOnlyReturn | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowSave())
        return std::nullopt;
    const QString chosen = basic::Trim(dialog.FileName);
    if (chosen.isEmpty())
        return std::nullopt;
    QString base = chosen;
    // Three characters go and the dot stays: "C:\Devis\Toit.dev" gives "C:\Devis\Toit.", the same
    // shape as the open quotations' paths cut by three in the loop below.
    if (EndsWithNoCase(base, QStringLiteral(".DEV")) || EndsWithNoCase(base, QStringLiteral(".DVZ")))
        base = LessLast(base, 3);
    // Counted with the dot: "a.dev" leaves "a.", two characters, and becomes "ABC."; "C:\a.dev"
    // leaves "C:\a.", five characters, and is kept.
    if (base.size() < 4)
        base = QStringLiteral("ABC.");
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        const QString path = basic::Trim(ForMainOnly::Slot(i).QuotationFilePaths);
        // Slots with a blank path are skipped. Comparing without the suffix makes an open Toit.dvz
        // block a new Toit.dev as well.
        if (!path.isEmpty() &&
            base.compare(LessLast(ForMainOnly::GetQuotationPath(i), 3), Qt::CaseInsensitive) == 0) {
            ui::MsgBox(
                T(QStringLiteral("Le devis ")) + chosen +
                    T(QStringLiteral(" ou le fichier compressé correspondant (.DVZ) est déjà ouvert.")),
                ui::vbInformation, T(QStringLiteral("Information")));
            return std::nullopt;
        }
    }
    base = basic::Trim(base);
    // The dot kept for the comparison comes off now, since the callers add suffixes that bring
    // their own: "C:\Devis\Toit" plus ".dev". Trimming comes first so that trailing spaces cannot
    // hide the dot.
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    return base;
}

// A .DEV or .DVZ of the new name gives way once the user agrees; false when it stays.
bool FileCommandRun::RemoveFilesOfTheName(const QString& base) {
    const QString dev = base + L(QStringLiteral(".DEV"));
    const QString dvz = base + L(QStringLiteral(".DVZ"));
    if (!fs::FileExists(dev) && !fs::FileExists(dvz))
        return true;
    // One answer covers both files, and No is the default button, so pressing Enter keeps them.
    const int answer = ui::MsgBox(
        T(QStringLiteral("Le fichier ")) + base + T(QStringLiteral(".DEV , ou sa version compressée ")) +
            base + T(QStringLiteral(".DVZ existe déjà.")) + CRLF + CRLF +
            T(QStringLiteral("Désirez vous l'écraser ?")),
        ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T(QStringLiteral("Ecraser le fichier ?")));
    if (answer != ui::vbYes)
        return false;
    for (const QString& path : {dev, dvz}) {
        try {
            // Either file may be missing, as the question is asked when just one of them exists.
            if (fs::FileExists(path))
                fs::Kill(path);
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral("Impossible de détruire le fichier ")) + path, ui::vbCritical);
            return false;
        }
    }
    return true;
}

// The new file's path checked and completed; a file still there that cannot be deleted is in use
// elsewhere (said).
bool FileCommandRun::FreeTheNewFileName(QString& target) {
    if (!Wendrix::ValidateFilePath(target, L(QStringLiteral(".DEV"))))
        return false;
    Status(T(QStringLiteral("Chargement du devis en cours...")));
    try {
        // RemoveFilesOfTheName() has dealt with the chosen name already; this looks again at the
        // path as validated, and a failed deletion here means the name cannot be used.
        if (fs::FileExists(target))
            fs::Kill(target);
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Le fichier que vous souhaitez créer existe")) + CR +
                       T(QStringLiteral("déjà et est actuellement employé par ailleurs !")) + CR +
                       T(QStringLiteral("Donnez un autre nom au nouveau fichier.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbExclamation);
        Status(T(QStringLiteral("Prêt")));
        return false;
    }
    return true;
}

// The master quotation copied under the new name (an archive stays an archive), then opened as
// any chosen file.
void FileCommandRun::NewFromMaster(const QString& master, QString target) {
    // This is where a blank master ends, since NewQuotation() lets it through. Like the missing
    // master and the failed copy, it falls to the common end below.
    if (basic::Trim(master).isEmpty()) {
        ui::MsgBox(
            T(QStringLiteral("Vous n'avez pas spécifié le fichier master dans la fontion 'Paramètres des "
                             "nouveaux devis' !")),
            ui::vbInformation);
    } else if (!fs::FileExists(master)) {
        ui::MsgBox(T(QStringLiteral("Le fichier master spécifié ")) + master +
                       T(QStringLiteral(" est introuvable.")),
                   ui::vbCritical);
    } else {
        Status(T(QStringLiteral("Duplication du devis master...")));
        ForMainOnly::EnableAllWindows(false);
        LongOperationRunning = true;
        // The suffix must match the contents, because the opening route tells archives from
        // databases by it: with a .DVZ master, "C:\Devis\Toit.dev" loses four characters and
        // becomes "C:\Devis\Toit.DVZ".
        if (EndsWithNoCase(master, QStringLiteral(".DVZ")))
            target = LessLast(target, 4) + L(QStringLiteral(".DVZ"));
        try {
            fs::FileCopy(master, target);
            main_.FileToOpen = target;
            // The file has to exist by now, as the route tests and opens it. That route calls
            // Finish() itself when it refuses, hence the return past the one below.
            ReadOnlyTestTwinAndRoute(target);
            return;
        } catch (const basic::Error&) {
            ui::MsgBox(
                T(QStringLiteral("Impossible de dupliquer le fichier ")) + master +
                    T(QStringLiteral(" vers ")) + target + CR + CR +
                    T(QStringLiteral("Vérifiez la place sur le disque SVP et assurez vous que les fichiers "
                                     "ne sont pas employés par ailleurs")),
                ui::vbCritical);
        }
    }
    Status(T(QStringLiteral("Prêt")));
    Finish();
}

// An empty quotation database in a new slot, then its working copy and its window.
void FileCommandRun::NewEmptyQuotation(const QString& target) {
    // The slot is taken before the database exists, so a failed creation has to give it back.
    slot_ = ForMainOnly::AllocateQuotationSlot();
    CurrentQuotationSlot = slot_;
    ForMainOnly::Slot(slot_).QuotationFilePaths = target;
    LastQuotationFolder = Wendrix::GetDirectoryOfPath(target);
    try {
        CommonCreateDev::CreateQuotationDatabase(target, true, false, false);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "new quotation:" << e.what();
        ui::MsgBox(T(QStringLiteral("Impossible de créer le fichier.")) + CR +
                       T(QStringLiteral("Vérifiez la place et les droits sur le disque SVP")),
                   ui::vbCritical);
        ForMainOnly::FreeQuotationSlot(slot_);
        // Back to -1 before Finish(), so that it runs with no slot held by this run.
        slot_ = -1;
        Status(T(QStringLiteral("Prêt")));
        Finish();
        return;
    }
    ui::DoEvents();
    Wendrix::SaveSettings();
    // Set only once the database has been created; together with isNew_ it marks a quotation that
    // needs no version check in Opening().
    newWithoutMaster_ = true;
    main_.FileToOpen = target;
    // Opening() is bypassed: the slot is already allocated and ChooseNewQuotationName() has
    // checked that the name is not open. The false says that the quotation is not an archive.
    FromWorkingCopy(target, false);
}

} // namespace FileCommands
