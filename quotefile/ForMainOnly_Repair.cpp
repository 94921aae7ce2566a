/*
 * Repairs, compacts, converts between the 16-bit and 32-bit formats, or reindexes a file the user
 * picks. The result is built in ZXREPAIR.TMP beside the file and takes its place in a late step,
 * so a failure while building leaves the file where it was. Repair, compaction and conversion
 * first make a dated backup; reindexing goes straight to the replacement. Steps return false to
 * stop the command, and a scope object then unlocks the windows. Choices travel through globals:
 * the DialogText strings for the dialogs and the Repair flags for the sheets to destroy.
 */
#include "quotefile/ForMainOnly_Repair.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Fields.h"
#include "platform/db/DbError.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_UpgradeSteps.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileLock.h"
#include "quotefile/UpgradeSupport.h"
#include "quotefile/forms/RepairMe.h"
#include "quotefile/forms/ZipUnzip.h"

#include <optional>

namespace ForMainOnly {

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;
using namespace UpgradeSupport;

// Taken from the file's extension; it decides the backup's extension, which creator builds a
// converted file and whether the repair options apply.
enum class Kind { Quotation, ArticleBase, GroupBase };

// The windows locked for the whole command and unlocked on every way out; the status says
// "Prêt" at the end unless the command stopped in its file checks.
class CommandScope {
public:
    CommandScope() { EnableAllWindows(false); }
    // Runs on each return and on an exception, so no exit of a command has to unlock the windows
    // itself.
    ~CommandScope() {
        ui::SetBusyCursor(false);
        if (ready_)
            SetStatus(TranslateText(QStringLiteral("Prêt")));
        EnableAllWindows(true);
    }
    // Called once a file is chosen and the open-file checks have passed; an earlier exit leaves
    // the last status text standing.
    void ReadyAtEnd() { ready_ = true; }

private:
    bool ready_ = false;
};

QWidget* Owner() {
    core::MainWindowLink* w = core::MainWindow();
    return w ? w->Window() : nullptr;
}

// The quotation folder comes first, then the folder of the last file picked, then the last
// quotation folder, which may itself be empty.
QString InitialFolder() {
    if (!QuotationFolder.isEmpty())
        return QuotationFolder;
    if (!LastFileDialogPath.isEmpty())
        return Wendrix::GetDirectoryOfPath(LastFileDialogPath);
    return LastQuotationFolder;
}

bool EndsWith(const QString& path, const char* extension) {
    return path.endsWith(QString::fromLatin1(extension), Qt::CaseInsensitive);
}

// Some open quotation is this file or its compressed or uncompressed twin.
bool IsOpenAsQuotation(const QString& path, bool exact) {
    for (int16_t slot = 0; slot < QuotationSlotCount(); ++slot) {
        // A slot not in use is skipped before its path is read, so whatever it still holds cannot
        // block a file.
        if (!Slot(slot).QuotationSlotInUse)
            continue;
        const QString open = GetQuotationPath(slot);
        // The loose test drops the last three characters: A.dvz and A.dev both become "A." and
        // count as the same quotation. The exact test compares whole paths.
        if (exact ? SamePath(open, path) : SamePath(open.left(open.size() - 3), path.left(path.size() - 3)))
            return true;
    }
    return false;
}

// For clean-up only: a file that cannot be deleted is logged and the command goes on.
void DeleteQuietly(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "repair:" << path << "stays:" << e.what();
    }
}

// Translates the first line itself, so callers pass the untranslated French text.
void FailureBox(const QString& firstLine, const basic::Error& e) {
    ui::MsgBox(TranslateText(firstLine) + QStringLiteral("\r") +
                   TranslateText(QStringLiteral("Votre fichier n'est peut être pas dans un format")) +
                   QStringLiteral("\r") + TranslateText(QStringLiteral("Zexora Windows ou est endommagé.")) +
                   QStringLiteral("\r\r") + TranslateText(QStringLiteral("Erreur N°: ")) +
                   SixDigits(e.Number()) + QStringLiteral("\r") + e.Description(),
               ui::vbOKOnly | ui::vbExclamation);
}

// The stored sheets of the repaired copy: the environment exported first when asked, then the
// chosen sheets emptied. False when the command must stop (its message shown).
bool ApplyRepairOptions(const QString& work, const QString& exportFile) {
    // Opened exclusively, and on the repaired copy: the chosen file keeps its sheets whatever
    // happens here.
    db::DatabasePtr d = Workspace()->OpenDatabase(work, true);
    auto rs = d->OpenRecordset(KeepLiteral(QStringLiteral("EnvironTable")), db::dbOpenTable);
    const QString data = KeepLiteral(QStringLiteral("DataString"));
    // Empties the data of the current row and keeps the row, so the caller must move to the right
    // row first.
    auto empty = [&] {
        rs->Edit();
        rs->Fields(data) = QByteArray("");
        rs->Update();
    };
    // The sheets are found by position, the bill sheet in the last row and the environment in the
    // first. The count is tested because moving in an empty table would fail.
    if (RepairDestroyBillSheet && rs->RecordCount() > 0) {
        rs->MoveLast();
        empty();
    }
    if (RepairDestroyEnvironment && rs->RecordCount() > 0) {
        rs->MoveFirst();
        // The export has to come before the emptying, and each failed step of it returns false
        // before the environment is emptied.
        if (RepairExportEnvironment) {
            try {
                // An earlier export of the same name is removed first. For a quotation A.DEV the
                // export is A.XLS in the same folder.
                if (fs::FileExists(exportFile))
                    fs::Kill(exportFile);
            } catch (const basic::Error&) {
                ui::MsgBox(TranslateText(QStringLiteral("Impossible de détruire ")) + exportFile +
                               QStringLiteral(" !"),
                           ui::vbOKOnly | ui::vbCritical,
                           TranslateText(QStringLiteral("Destruction impossible")));
                d->Close();
                return false;
            }
            SetStatus(TranslateText(QStringLiteral("Lecture de l'environnement...")));
            // An environment without data writes no file and goes straight on to the emptying.
            if (rs->Fields(data).FieldSize() > 0) {
                // Success is an empty string; any other text is the error message to show.
                const QString message = Wendrix::SaveFieldToFile(rs->Fields(data), exportFile);
                if (!message.isEmpty()) {
                    ui::MsgBox(message, ui::vbOKOnly | ui::vbCritical);
                    d->Close();
                    return false;
                }
                try {
                    // The stored bytes are read back as a workbook and written over the same path
                    // as a spreadsheet, which also proves that they can be read before the field
                    // is emptied.
                    sheet::Workbook buffer;
                    buffer.Read(exportFile);
                    buffer.Write(exportFile, sheet::FileType::Spreadsheet);
                } catch (const basic::Error&) {
                    ui::MsgBox(
                        TranslateText(QStringLiteral("Impossible de récupérer la feuille d'environnement !")),
                        ui::vbOKOnly | ui::vbCritical);
                    d->Close();
                    return false;
                }
            }
        }
        // Done with or without an export.
        empty();
    }
    rs->Close();
    d->Close();
    return true;
}

// Rows of every table of the new file copied from the chosen one, fields matched by name.
void CopyIntoConverted(const QString& source, const QString& work) {
    // The source is opened exclusively and read only, so nobody changes it during the copy and the
    // copy cannot change it.
    db::DatabasePtr from = Workspace()->OpenDatabase(source, true, true);
    db::DatabasePtr to = Workspace()->OpenDatabase(work, true);
    try {
        auto tables = to->TableDefs();
        // The loop follows the new file's tables, so a table that exists only in the source is not
        // carried over.
        for (int k = 0; k < tables.Count(); ++k) {
            const QString name = tables[k]->Name();
            // System tables belong to the new file and are left alone, recognised by the MS prefix
            // in any case or by their attribute. A table missing from the source stays as it was
            // created.
            if (name.trimmed().startsWith(QStringLiteral("MS"), Qt::CaseInsensitive) ||
                (tables[k]->Attributes() & db::dbSystemObject) != 0 || !from->TableExists(name))
                continue;
            SetStatus(TranslateText(QStringLiteral("Table en cours : ")) + name + QStringLiteral("..."));
            ui::DoEvents();
            db::CopyOptions options;
            options.skipUnknown = true;
            db::DBEngine().CopyRows(*from, name, *to, name, options);
        }
    } catch (...) {
        // Both files are closed before the error goes on, so the caller is not left with a locked
        // file.
        to->Close();
        from->Close();
        throw;
    }
    to->Close();
    from->Close();
}

// The DialogText globals are the arguments of the dialog: 5 the source, 6 the archive, 7 the
// command word, 8 cleared. An empty answer from Run means success.
bool Compress(const QString& source, const QString& archive) {
    DialogText5 = source;
    DialogText6 = archive;
    DialogText7 = KeepLiteral(QStringLiteral("ZIPCURRENTFILE"));
    DialogText8.clear();
    return ZipUnzip::Run(Owner()).isEmpty();
}

// The files of one maintenance command: the chosen file, the result built beside it and the dated
// backup the chosen file leaves.
struct RepairFiles {
    // For a picked A.dvz, chosen keeps that path while path becomes A.DEV beside it; for any other
    // file the two are equal.
    QString chosen; // as picked (the .DVZ for a compressed quotation)
    QString path;   // the database worked on (the .DEV unpacked beside an archive)
    bool compressed = false;
    QString folder;
    QString name;
    Kind kind = Kind::Quotation;
    QString work;          // ZXREPAIR.TMP beside the file
    QString backup;        // the dated copy of the file
    QString backupArchive; // and its archive, for a compressed quotation
};

// The open dialog of the command; nothing when the user cancels.
std::optional<QString> ChooseFile(int mode) {
    SetStatus(TranslateText(QStringLiteral("Choisir le fichier...")));
    ui::CommonDialog dialog(Owner());
    dialog.DefaultExt = KeepLiteral(QStringLiteral("DEV"));
    dialog.Filter = TranslateText(QStringLiteral("Fichiers DEVIS compressés (*.dvz)|*.dvz|Fichiers DEVIS non "
                                                 "compressés (*.dev)|*.dev|Fichiers bases de "
                                                 "GROUPES (*.grp)|*.grp|Fichiers bases d'ARTICLES "
                                                 "(*.zxb)|*.zxb|Fichiers bases VIRTUELLES (*.vdb)|*.vdb"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle =
        mode == ConvertTo16BitsMode   ? TranslateText(QStringLiteral("Convertir devis ou base en 16 bits"))
        : mode == ConvertTo32BitsMode ? TranslateText(QStringLiteral("Convertir devis ou base en 32 bits"))
                                      : TranslateText(QStringLiteral("Optimiser devis ou base"));
    dialog.InitDir = InitialFolder();
    dialog.FileName = KeepLiteral(QStringLiteral("*.dev;*.dvz;*.zxb;*.grp;*.vdb"));
    dialog.Flags = 38916;
    if (!dialog.ShowOpen())
        return std::nullopt;
    // May be empty after trimming, which the command checks separately from a cancel.
    return dialog.FileName.trimmed();
}

// The database to work on: an archive is unpacked beside itself first. Neither the file nor its
// twin may be open as a quotation; false after its message.
bool UnpackUnlessOpen(RepairFiles& files) {
    // Checked before unpacking, because unpacking writes the .DEV twin, which may be the very file
    // that is open. The comparison ignores the extension, so either twin blocks the other.
    files.path = files.chosen;
    // Open here, or held by another program or user as an open quotation: the file is theirs.
    if ((EndsWith(files.path, ".DVZ") || EndsWith(files.path, ".DEV")) &&
        (IsOpenAsQuotation(files.path, false) || QuotationHeldElsewhere(files.path))) {
        ui::MsgBox(TranslateText(QStringLiteral("Le devis ")) + files.path +
                       TranslateText(QStringLiteral(" est déjà ouvert.")),
                   ui::vbOKOnly | ui::vbInformation, TranslateText(QStringLiteral("Information")));
        return false;
    }
    if (EndsWith(files.path, ".DVZ")) {
        // Globals left from an earlier use are cleared. An empty source with the archive in
        // DialogText6 makes the dialog unpack; a non-empty answer stops the command.
        DialogText5.clear();
        DialogText6 = files.path;
        DialogText7.clear();
        DialogText8.clear();
        if (!ZipUnzip::Run(Owner()).isEmpty())
            return false;
        files.compressed = true;
        // From here on the work is done on the unpacked database: A.dvz gives A.DEV.
        files.path = files.path.left(files.path.size() - 3) + KeepLiteral(QStringLiteral("DEV"));
    }
    // Tested again with the full name, since the path may just have changed to the unpacked file.
    if (EndsWith(files.path, ".DEV") && IsOpenAsQuotation(files.path, true)) {
        ui::MsgBox(TranslateText(QStringLiteral("Le fichier ")) + files.path +
                       TranslateText(QStringLiteral(" est ouvert !")) + QStringLiteral("\r\n\r\n") +
                       TranslateText(QStringLiteral("Fermez le avant de l'optimiser SVP.")),
                   ui::vbOKOnly | ui::vbCritical, QString());
        return false;
    }
    return true;
}

// The names beside the file, the backup dated by the program's clock.
void NameFiles(RepairFiles& files) {
    // The folder must keep its final separator: the name is cut at its length and other names are
    // appended to it directly.
    files.folder = Wendrix::GetDirectoryOfPath(files.path);
    files.name = files.path.mid(files.folder.size());
    const QString extension = files.path.right(3).toUpper();
    // An extension other than ZXB or GRP counts as a quotation.
    files.kind = extension == QStringLiteral("ZXB")   ? Kind::ArticleBase
                 : extension == QStringLiteral("GRP") ? Kind::GroupBase
                                                      : Kind::Quotation;
    files.work = files.folder + KeepLiteral(QStringLiteral("ZXREPAIR.TMP"));
    // Read once, so the backup and its archive carry the same stamp. With a stamp S, A.DEV gives
    // the backup A.DEVS.DEV and the archive AS.DVZ.
    const QString stamp = DatedStamp();
    files.backup = files.folder + files.name + stamp +
                   (files.kind == Kind::ArticleBase ? QStringLiteral(".ZXB")
                    : files.kind == Kind::GroupBase ? QStringLiteral(".GRP")
                                                    : QStringLiteral(".DEV"));
    files.backupArchive =
        files.folder + files.name.left(files.name.size() - 4) + stamp + QStringLiteral(".DVZ");
}

// An optimisation of a file of the 2.0 format converts it, once the user agrees; a conversion of
// a quotation first brings it to the current layout. False when the command stops.
bool MayProceed(int mode, const RepairFiles& files) {
    if (mode == RepairMode || mode == OptimizeMode) {
        try {
            // The exclusive opening also shows that nobody else holds the file; if it fails, the
            // error box below ends the command.
            db::DatabasePtr d = Workspace()->OpenDatabase(files.path, true);
            // Damage surfaces here as an error, which the handler below accepts for a repair and
            // refuses for an optimisation.
            if (mode == RepairMode)
                d->CheckStructure();
            // A version such as "2.0" is the 16-bit format and "3.0" is not. It is read before the
            // close because it comes from the open database.
            const bool sixteenBits = d->Version().startsWith(QLatin1Char('2'));
            d->Close();
            // A 32-bit file goes on without a question; a 16-bit one needs a Yes, because the
            // result is written in the 3.0 format.
            return !sixteenBits ||
                   ui::MsgBox(
                       TranslateText(
                           QStringLiteral("Ce fichier a été créé avec une version 16 bits de Zexora.")) +
                           QStringLiteral("\r") +
                           TranslateText(QStringLiteral("Il va être converti dans la nouvelle version !")) +
                           QStringLiteral("\r\r") +
                           TranslateText(QStringLiteral("Souhaitez vous continuer ?")),
                       ui::vbYesNo | ui::vbQuestion,
                       TranslateText(QStringLiteral("Ancienne version"))) == ui::vbYes;
        } catch (const basic::Error& e) {
            // A damaged file is what the repair is for: its rows are salvaged, whatever its
            // version, and the next opening upgrades what it finds.
            if (mode == RepairMode && e.Number() == db::err::Corrupt) {
                qCWarning(lcQuotefile) << "repair:" << files.path << "is damaged:" << e.what();
                return true;
            }
            FailureBox(QStringLiteral("Erreur durant l'optimisation !"), e);
            return false;
        }
    }
    // Bases are converted as they are; only a quotation goes through the layout check.
    if (files.kind != Kind::Quotation)
        return true;
    bool refused = false;
    CheckAndConvertQuotation(files.path, refused, false);
    return !refused;
}

// The repair or the compaction into ZXREPAIR.TMP; the chosen sheets are destroyed in that copy
// only. False after its message.
bool CompactOrRepair(int mode, const RepairFiles& files) {
    SetStatus(mode == RepairMode ? TranslateText(QStringLiteral("Réparation et optimisation en cours..."))
                                 : TranslateText(QStringLiteral("Optimisation en cours...")));
    try {
        if (mode == RepairMode) {
            // A sound file is only compacted; a damaged one is salvaged row by row.
            const db::RepairReport report =
                db::DBEngine().RepairDatabase(files.path, files.work, {}, db::dbVersion30);
            // Skipped rows and lost tables do not stop the command: it goes on with what was
            // salvaged, and the counts go to the log.
            if (report.Warning())
                qCWarning(lcQuotefile)
                    << "repair:" << files.path << "was damaged:" << report.rowsCopied << "rows salvaged,"
                    << report.rowsSkipped << "skipped, tables lost:" << report.tablesLost;
        } else {
            // Writing the copy as version 3.0 is what converts a 16-bit file during an
            // optimisation.
            db::DBEngine().CompactDatabase(files.path, files.work, {}, db::dbVersion30);
        }
        // The chosen file is never changed before its backup exists.
        const bool go = mode != RepairMode || files.kind != Kind::Quotation ||
                        ApplyRepairOptions(files.work, files.folder + files.name.left(files.name.size() - 4) +
                                                           QStringLiteral(".XLS"));
        // Cleared after ApplyRepairOptions has read them, and on the error path too, so that a
        // later command does not destroy sheets nobody chose.
        ClearRepairOptions();
        return go;
    } catch (const basic::Error& e) {
        ClearRepairOptions();
        FailureBox(QStringLiteral("Erreur durant l'optimisation !"), e);
        return false;
    }
}

// An empty file of the other format in ZXREPAIR.TMP, filled with the rows of the chosen one.
// False after its message.
bool ConvertFormat(int mode, const RepairFiles& files) {
    SetStatus(TranslateText(QStringLiteral("Création en cours...")));
    // Converting to 32 bits creates a version 3 file; the other conversion creates the older
    // format.
    const bool version3 = mode == ConvertTo32BitsMode;
    try {
        if (files.kind == Kind::Quotation) {
            CommonCreateDev::CreateQuotationDatabase(files.work, version3, true, false);
        } else {
            // The creators are callables held in globals and may be unset, hence the test before
            // the call.
            const BaseCreator& create =
                files.kind == Kind::ArticleBase ? ArticleBaseCreator : GroupBaseCreator;
            // Starts as true, so a missing creator stops the command in the same way as one that
            // reports failure.
            bool failed = true;
            if (create)
                create(files.folder, KeepLiteral(QStringLiteral("ZXREPAIR.TMP")), failed, version3);
            else
                qCWarning(lcQuotefile) << "repair: no creator for this kind of base";
            if (failed)
                return false;
        }
        SetStatus(TranslateText(QStringLiteral("Conversion en cours...")));
        // Needs the empty tables created above, since the copy goes through the tables of the new
        // file.
        CopyIntoConverted(files.path, files.work);
        return true;
    } catch (const basic::Error& e) {
        FailureBox(QStringLiteral("Erreur durant la conversion."), e);
        return false;
    }
}

// The backup is a copy and the result takes the file's place in one rename: there is never a
// moment without the chosen file. False after its message.
bool ReplaceByResult(const RepairFiles& files) {
    try {
        // If the copy fails the chosen file has not been touched, and the result waits in
        // ZXREPAIR.TMP until a later run deletes it.
        db::DBEngine().CopyDatabaseFile(files.path, files.backup);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "repair: backup failed:" << e.what();
        ui::MsgBox(TranslateText(QStringLiteral("Impossible de renommer le fichier sélectionné")) +
                       QStringLiteral("\r") + TranslateText(QStringLiteral("en fichier temporaire.")) +
                       QStringLiteral("\r") + TranslateText(QStringLiteral("Zexora ne peut poursuivre.")),
                   ui::vbOKOnly | ui::vbExclamation);
        return false;
    }
    try {
        // On failure the chosen file is still in place beside its backup, and the result is kept
        // so that the user can rename it by hand.
        db::DBEngine().ReplaceDatabaseFile(files.path, files.work);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "repair: the result stays in ZXREPAIR.TMP:" << e.what();
        ui::MsgBox(TranslateText(QStringLiteral("Impossible de renommer ZXREPAIR.TMP ; ce fichier")) +
                       QStringLiteral("\r") +
                       TranslateText(QStringLiteral("est la version traitée du fichier sélectionné.")) +
                       QStringLiteral("\r") +
                       TranslateText(QStringLiteral("Renommez-le en dehors de Zexora.")),
                   ui::vbOKOnly | ui::vbExclamation);
        return false;
    }
    return true;
}

// The end of the command: the backup's name told, and the backup kept or deleted as the user says.
void TellSuccess(int mode, const RepairFiles& files, const QString& shownBackup) {
    const bool optimise = mode == RepairMode || mode == OptimizeMode;
    const QString a = QStringLiteral("\r") +
                      TranslateText(QStringLiteral("Votre ancien fichier s'appelle maintenant :")) +
                      QStringLiteral("\r") + shownBackup;
    // The advice to recalculate goes only to a converted quotation, not to a base or an optimised
    // file.
    const QString b =
        (!optimise && files.kind == Kind::Quotation)
            ? QStringLiteral("\r") +
                  TranslateText(QStringLiteral("Par sécurité, au prochain chargement, effectuez")) +
                  QStringLiteral("\r") +
                  TranslateText(QStringLiteral("un recalcul des PR et un recalcul des PV."))
            : QString();
    // Only a No deletes the backup. What goes is the file named in the message: the archive for a
    // compressed quotation, the dated database otherwise.
    if (ui::MsgBox(TranslateText(QStringLiteral("Le processus s'est bien déroulé.")) + b +
                       QStringLiteral("\r") + a + QStringLiteral("\r\n\r\n") +
                       TranslateText(QStringLiteral("Voulez vous converser cette copie de sauvegarde ?")),
                   ui::vbYesNo | ui::vbQuestion,
                   TranslateText(QStringLiteral("Traitement réussi"))) == ui::vbNo)
        DeleteQuietly(shownBackup);
}

} // namespace

void ClearRepairOptions() {
    RepairDestroyBillSheet = false;
    RepairDestroyEnvironment = false;
    RepairExportEnvironment = false;
}

// The order matters: the unpacking settles the path, the names derive from that path, and the
// version check uses both before anything is built.
void RepairOrOptimizeFile(int mode) {
    // Declared first, so that every return below unlocks the windows.
    CommandScope scope;
    const std::optional<QString> chosen = ChooseFile(mode);
    if (!chosen)
        return;
    RepairFiles files;
    files.chosen = *chosen;
    if (!UnpackUnlessOpen(files))
        return;
    // Remembers the file as picked, so the next dialog starts from the archive's folder and not
    // from a derived name.
    LastFileDialogPath = files.chosen;
    scope.ReadyAtEnd();
    if (files.path.isEmpty())
        return;
    NameFiles(files);
    if (!MayProceed(mode, files))
        return;
    // A leftover of an earlier run must go first, because a compaction needs a destination that
    // does not exist yet.
    DeleteQuietly(files.work);
    ui::SetBusyCursor(true);

    if (mode == RepairMode && files.kind == Kind::Quotation) {
        RepairMe dialogRepair(Owner());
        ui::ShowModal(dialogRepair);
        // The dialog reports a cancel through a non-empty DialogText9. It is cleared here so the
        // next repair does not take it for a new cancel, and the options are dropped with it.
        if (!DialogText9.isEmpty()) {
            ClearRepairOptions();
            DialogText9.clear();
            return;
        }
    }
    // Repair and optimisation rebuild the same database; the two conversions fill a new one.
    const bool built = mode == RepairMode || mode == OptimizeMode ? CompactOrRepair(mode, files)
                                                                  : ConvertFormat(mode, files);
    if (!built || !ReplaceByResult(files))
        return;
    // Restored before the archive dialogs and the closing question, which wait for the user.
    ui::SetBusyCursor(false);

    QString shownBackup = files.backup;
    if (files.compressed) {
        // The backup is archived before the chosen archive is overwritten, so the old content is
        // in its own .DVZ by then. A failure here leaves the chosen archive as it was, with the
        // result in the .DEV beside it.
        if (!Compress(files.backup, files.backupArchive))
            return;
        DeleteQuietly(files.backup);
        shownBackup = files.backupArchive;
        // Writes the result back over the picked archive. The unpacked database is deleted only
        // after this succeeds, since until then it is the only copy of the result.
        if (!Compress(files.path, files.chosen))
            return;
        DeleteQuietly(files.path);
    }
    TellSuccess(mode, files, shownBackup);
}

void ReindexQuotationFile() {
    CommandScope scope;
    SetStatus(TranslateText(QStringLiteral("Choisir le devis à réindexer")));
    ui::CommonDialog dialog(Owner());
    dialog.DefaultExt = KeepLiteral(QStringLiteral("DEV"));
    dialog.Filter = TranslateText(QStringLiteral("Fichiers DEVIS (*.dev)|*.dev"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = TranslateText(QStringLiteral("Réindexer un devis"));
    // With a quotation folder or no history the dialog proposes a pattern; in the middle case it
    // proposes the last file by name.
    if (!QuotationFolder.isEmpty()) {
        dialog.InitDir = QuotationFolder;
        dialog.FileName = QStringLiteral("*.dev");
    } else if (!LastFileDialogPath.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(LastFileDialogPath);
        dialog.FileName = Wendrix::GetFileNameOfPath(LastFileDialogPath);
    } else {
        dialog.InitDir = LastQuotationFolder;
        dialog.FileName = QStringLiteral("*.dev");
    }
    dialog.Flags = 38916;
    if (!dialog.ShowOpen())
        return;
    scope.ReadyAtEnd();
    LastFileDialogPath = dialog.FileName.trimmed();
    const QString path = LastFileDialogPath;
    if (path.isEmpty())
        return;
    // The reindex works on a copy that takes the file's place once it is complete.
    try {
        // Opened exclusively and closed at once, to report an unreadable or busy file before any
        // copy is made.
        Workspace()->OpenDatabase(path, true)->Close();
    } catch (const basic::Error& e) {
        ShowOpenError(path, e);
        return;
    }
    const QString work = Wendrix::GetDirectoryOfPath(path) + KeepLiteral(QStringLiteral("ZXREPAIR.TMP"));
    DeleteQuietly(work);
    try {
        db::DBEngine().CopyDatabaseFile(path, work);
    } catch (const basic::Error& e) {
        FailureBox(QStringLiteral("Erreur durant la conversion."), e);
        return;
    }
    bool failed = false;
    // Passed as already done: the upgrade runs on a copy, and the chosen file stays as it is until
    // the replacement.
    bool backupDone = true;
    // ConversionDone is shared by the program, so its value is put back after the upgrade and the
    // work on this copy leaves no trace in it.
    const bool conversionWas = ConversionDone;
    ConvertTo422(work, failed, backupDone);
    ConversionDone = conversionWas;
    // The half-upgraded copy is removed and the chosen file stays unchanged.
    if (failed) {
        DeleteQuietly(work);
        return;
    }
    try {
        // If the replacement fails the copy is deleted, unlike after a repair, where it is kept: a
        // reindex can simply be run again on the unchanged file.
        db::DBEngine().ReplaceDatabaseFile(path, work);
    } catch (const basic::Error& e) {
        DeleteQuietly(work);
        FailureBox(QStringLiteral("Erreur durant la conversion."), e);
    }
}

} // namespace ForMainOnly
