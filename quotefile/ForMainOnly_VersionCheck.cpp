/*
 * Decides whether a quotation file can be used as it stands, must be refused or has to be
 * upgraded, and carries out the upgrade. The header reader opens the file, takes its version and
 * closes it again, so that the check can then copy it. The version selects an entry point in a
 * fixed chain of steps, which all run on one scratch copy and stop at the first failure; the
 * original is replaced only after the last step. During the run a file-level variable holds the
 * original's path, because the steps are handed only the scratch path. Errors from the database
 * layer are caught here and become a message, a log line or a flag for the caller.
 */
#include "quotefile/ForMainOnly_VersionCheck.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/db/DbError.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_UpgradeSteps.h"
#include "quotefile/Log.h"
#include "quotefile/UpgradeSupport.h"

#include <vector>

namespace ForMainOnly {

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;
using namespace UpgradeSupport;

using Step = void (*)(const QString&, bool&, bool&);

// The file the current run was asked for, while its steps work on the scratch copy: the backup
// names and copies this one, never the scratch.
QString runOriginalPath;

const QString kNoReplica = QStringLiteral("DoNotCreateReplica");

// Compares the whole of DialogText1, case included. A match silences the conversion question and
// also suppresses the backup copy, so both places must go through this test.
bool NoReplicaRequested() {
    return DialogText1 == KeepLiteral(kNoReplica);
}
// The hook is tested before it is called because calling an empty std::function throws; before the
// main window has set it, the answer is false.
bool ReadOnlyMode() {
    return VersionCheckWindows.ReadOnlyModeActive && VersionCheckWindows.ReadOnlyModeActive();
}

// Accepts null because the handle is still empty when opening the database itself failed. A close
// that fails is logged and dropped, so it can't hide the result already obtained.
void CloseQuietly(const db::DatabasePtr& d) {
    if (!d)
        return;
    try {
        d->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "version check: closing" << d->Name() << "failed:" << e.what();
    }
}

// The rescue of the previous copy of a file that a save left unfinished.
void KeepPreviousCopy(const QString& path) {
    // The two names are built differently: the .BAK name swaps the last three characters of the
    // path, so "house.DEV" gives "house.BAK" and a three-letter extension is assumed, while the
    // dated name adds a stamp and ".DEV".
    const QString dated = Wendrix::GetDirectoryOfPath(path) + Wendrix::GetFileNameOfPath(path) +
                          DatedStamp() + QStringLiteral(".DEV");
    const QString bak = path.left(path.size() - 3) + KeepLiteral(QStringLiteral("BAK"));
    if (!fs::FileExists(bak)) {
        // With no .BAK to keep, the window is still told that the file was left unfinished; the
        // empty name says that there is no previous copy.
        if (VersionCheckWindows.MarkErrorWhileLoading)
            VersionCheckWindows.MarkErrorWhileLoading(QString());
        return;
    }
    if (VersionCheckWindows.MarkErrorWhileLoading)
        VersionCheckWindows.MarkErrorWhileLoading(dated);
    // When the rename fails the program is ended after the message, so nothing later in this
    // session can overwrite the only previous copy under its .BAK name.
    try {
        fs::Name(bak, dated);
    } catch (const basic::Error&) {
        ui::MsgBox(TranslateText(QStringLiteral("Impossible de renommer le fichier .BAK")) +
                       QStringLiteral("\r") +
                       TranslateText(QStringLiteral("Par sécurité, Zexora va fermer l'application.")) +
                       QStringLiteral("\r") +
                       TranslateText(QStringLiteral("Essayez d'isoler le fichier manuellement")),
                   ui::vbOKOnly);
        Wendrix::EndProgramAtOnce();
    }
}

// The tables whose pages the opening checks: all but the build-up lines, whose check alone would
// take a third of the opening of a large quotation (their pages are read, and a damaged one told,
// as the sheets that hold them open).
QStringList StructureCheckedTables(db::Database& d) {
    QStringList tables;
    auto defs = d.TableDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        const QString name = defs[i]->Name();
        // Both comparisons ignore case. The MSys prefix belongs to the database engine's own
        // system tables, which are left out along with Minute.
        if (!name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) &&
            name.compare(KeepLiteral(QStringLiteral("Minute")), Qt::CaseInsensitive) != 0)
            tables << name;
    }
    return tables;
}

// Relies on the caller having set the label index, since Seek searches the current index. Any
// nonzero number counts as true, which matters because the settings writer stores true as -1. When
// the row is absent or unreadable the result is false and value keeps what the caller put in it.
bool ReadBoolOption(db::Recordset& rs, const QString& label, bool& value) {
    try {
        rs.Seek(QStringLiteral("="), label);
        if (rs.NoMatch())
            return false;
        value = rs.Fields(KeepLiteral(QStringLiteral("OptionValue"))).asDouble() != 0;
        return true;
    } catch (const basic::Error&) {
        return false;
    }
}

// Asked for versions below 425. From 425 on, SecondQuestion is used instead, which also announces
// the backup copy.
QString FirstQuestion() {
    return TranslateText(QStringLiteral(
               "Le devis que vous essayez d'ouvrir a été créé avec une version antérieure de Zexora.")) +
           QStringLiteral("\r") +
           TranslateText(QStringLiteral(
               "Si vous convertissez le fichier, il ne sera plus lisible sous une ancienne version.")) +
           QStringLiteral("\r\r") +
           TranslateText(QStringLiteral("Souhaitez vous réaliser la conversion maintenant ?"));
}
QString SecondQuestion() {
    return TranslateText(QStringLiteral(
               "Le devis que vous essayez d'ouvrir a été créé avec une version antérieure de Zexora.")) +
           QStringLiteral("\r") +
           TranslateText(QStringLiteral(
               "Zexora va réaliser une copie de sauvegarde par sécurité si vous acceptez la conversion.")) +
           QStringLiteral("\r\r") +
           TranslateText(QStringLiteral(
               "Si vous convertissez le fichier, il ne sera plus lisible sous une ancienne version.")) +
           QStringLiteral("\r\r") +
           TranslateText(QStringLiteral("Souhaitez vous réaliser la conversion maintenant ?"));
}

// Reports a failure to make the scratch copy or to put it in place. A step that fails only sets
// its flag, and no message is added for it here.
void ConversionImpossible(const basic::Error& e) {
    ui::MsgBox(TranslateText(QStringLiteral("Une erreur s'est produite, la conversion est impossible.")) +
                   ErrorLines(e),
               ui::vbOKOnly | ui::vbCritical, QString());
}

} // namespace

// Matches the stored text exactly, so these spellings must stay identical to those of
// LanguageDisplayName. "Français", an empty text and any unknown name all end as "FR".
QString LanguageCodeOf(const QString& lastLanguageUsed) {
    if (lastLanguageUsed == QStringLiteral("English"))
        return QStringLiteral("EN");
    if (lastLanguageUsed == QStringLiteral("Deutch"))
        return QStringLiteral("DE");
    if (lastLanguageUsed == QStringLiteral("Español"))
        return QStringLiteral("ES");
    return QStringLiteral("FR");
}

QString LanguageDisplayName(const QString& code) {
    if (code == QStringLiteral("EN"))
        return QStringLiteral("English");
    if (code == QStringLiteral("DE"))
        return QStringLiteral("Deutch");
    if (code == QStringLiteral("ES"))
        return QStringLiteral("Español");
    return QStringLiteral("Français");
}

// Distinguishes only a file held by another user; every other failure, including damage found by
// the structure check, gets the unrecognised-format message with the engine's own description at
// the end.
void ShowOpenError(const QString& path, const basic::Error& pending) {
    if (pending.Number() == db::err::OpenedByOtherUser) {
        ui::MsgBox(TranslateText(QStringLiteral("Le devis ")) + path + QStringLiteral("\r") +
                       TranslateText(QStringLiteral("est ouvert par un autre utilisateur.")) +
                       QStringLiteral("\r\r") + pending.Description(),
                   ui::vbOKOnly | ui::vbCritical, QString());
        return;
    }
    ui::MsgBox(TranslateText(QStringLiteral("Le devis ")) + path + QStringLiteral("\r") +
                   TranslateText(QStringLiteral("n'est pas dans un format reconnu par cette version,")) +
                   QStringLiteral("\r") +
                   TranslateText(QStringLiteral("il n'a été créé ni avec la version 4.xx, ni")) +
                   QStringLiteral("\r") + TranslateText(QStringLiteral("avec la version 3.xx de Zexora.")) +
                   QStringLiteral("\r\r") + pending.Description(),
               ui::vbOKOnly | ui::vbCritical, TranslateText(QStringLiteral("Lecture impossible")));
}

// The outputs are cleared first, so a caller never sees values from an earlier file. Only a
// failure in the first block sets openFailed; later read failures fall back to a default and the
// file still counts as opened.
void ReadQuotationHeader(const QString& path, bool& openFailed, int& version, QString& language,
                         QString& password, bool checkStructure) {
    language.clear();
    password.clear();
    openFailed = false;
    version = 0;
    db::DatabasePtr d;
    db::RecordsetPtr rs;
    try {
        d = Workspace()->OpenDatabase(path, true);
        // Damage found now is told now, rather than at some step of the user's work.
        if (checkStructure)
            d->CheckStructure(StructureCheckedTables(*d));
        rs = d->OpenRecordset(KeepLiteral(QStringLiteral("OptionsTable")), db::dbOpenTable);
        // The seeks below, including those in ReadBoolOption, search on this index. A file without
        // the options table or its index is therefore treated like one that can't be opened.
        rs->SetIndex(KeepLiteral(QStringLiteral("OptionIndex")));
    } catch (const basic::Error& e) {
        ShowOpenError(path, e);
        openFailed = true;
        CloseQuietly(d);
        return;
    }

    bool versionRead = false;
    try {
        // If the row is missing or its value can't be read, version stays 0, which is below 420
        // and so leads to the first step of the chain.
        rs->Seek(QStringLiteral("="), KeepLiteral(QStringLiteral("VersionIdentifier")));
        if (!rs->NoMatch()) {
            version = rs->Fields(KeepLiteral(QStringLiteral("OptionValue"))).asInt();
            versionRead = true;
        }
    } catch (const basic::Error&) {
        version = 0;
    }

    if (versionRead) {
        bool unfinished = false;
        if (ReadBoolOption(*rs, KeepLiteral(QStringLiteral("Error_In_File")), unfinished) &&
            !OpeningForImport && unfinished)
            KeepPreviousCopy(path);

        // The version number alone is not believed for a file marked current. If Minute has, say,
        // 85 fields instead of at least 90, or can't be examined, the file is reported as 501 and
        // the chain resumes at AddCustomColumnFields.
        if (version == CurrentQuotationVersion) {
            try {
                if (d->TableDefs()[KeepLiteral(QStringLiteral("Minute"))]->Fields().Count() <
                    MinuteFieldsOfVersion600)
                    version = 501;
            } catch (const basic::Error&) {
                version = 501;
            }
        }
        try {
            password = GetQuotationTextOption(*d, KeepLiteral(QStringLiteral("QuotePassword")))
                           .value_or(QString())
                           .trimmed();
        } catch (const basic::Error&) {
        }
        try {
            // A missing text becomes an empty one, which LanguageCodeOf turns into "FR"; the
            // failure branch gives the same result.
            language =
                LanguageCodeOf(GetQuotationTextOption(*d, KeepLiteral(QStringLiteral("Last_Language_Used")))
                                   .value_or(QString()));
        } catch (const basic::Error&) {
            language = LanguageCodeOf(QString());
        }
    }

    // Files older than 4.20 have no whole-minute order, whatever their options say.
    try {
        // The field value is read only to see whether reading it raises an error. Any failure
        // here, a missing table or index included, replaces the version found above by 0, even if
        // it was 603.
        auto wp = d->OpenRecordset(KeepLiteral(QStringLiteral("WordProc")), db::dbOpenTable);
        wp->SetIndex(KeepLiteral(QStringLiteral("ScreenIndex")));
        wp->MoveFirst();
        (void)wp->Fields(KeepLiteral(QStringLiteral("WPRWholeMinuteIndex"))).Value();
        wp->Close();
    } catch (const basic::Error&) {
        version = 0;
    }
    try {
        rs->Close();
    } catch (const basic::Error&) {
    }
    // The database was opened exclusively, so it has to be closed before the caller copies or
    // replaces the file.
    CloseQuietly(d);
}

// The tests run from the cheapest refusal to the real work: unreadable file, language, too new a
// version, the user's answer, read-only mode. Until the scratch copy is made, a return leaves
// nothing on disk to remove.
void CheckAndConvertQuotation(const QString& path, bool& refused, bool checkLanguage) {
    refused = false;
    bool openFailed = false;
    int v = 0;
    QString language;
    QString password;
    ReadQuotationHeader(path, openFailed, v, language, password, true);
    if (openFailed) {
        refused = true;
        return;
    }
    if (checkLanguage && language != QStringLiteral("FR")) {
        refused = true;
        ui::MsgBox(
            TranslateText(QStringLiteral("Le fichier spécifié a été conçu ou enregistré avec une version de "
                                         "Zexora dans une langue différente (")) +
                LanguageDisplayName(language) + QStringLiteral(")") + QStringLiteral("\r\n\r\n") +
                TranslateText(
                    QStringLiteral("Chargez ce fichier sous Zexora pour en changer automatiquement la "
                                   "langue et réitérez l'opération.")),
            ui::vbOKOnly | ui::vbExclamation, TranslateText(QStringLiteral("Langue différente")));
        return;
    }
    if (v >= FirstRefusedQuotationVersion) {
        refused = true;
        // The first digit is the major version and the last two the minor one: 605 is shown as
        // 6.05.
        const QString digits = QString::number(v);
        ui::MsgBox(
            TranslateText(
                QStringLiteral("Le devis que vous essayez d'ouvrir a été créé ou enregistré avec une "
                               "version ")) +
                digits.left(1) + QStringLiteral(".") + digits.right(2) + QStringLiteral("\r\r") +
                TranslateText(QStringLiteral(
                    "Vous ne pouvez l'ouvrir qu'avec cette version ou avec des versions supérieures.")),
            ui::vbOKOnly | ui::vbExclamation, QString());
        return;
    }

    // The order matters: the indexes chosen below are positions in this list, and each step
    // expects the layout left by the one before. A new step goes at the end, together with a
    // version range that starts at it.
    static const std::vector<Step> chain = {ConvertTo420,       ConvertTo422,   ConvertTo424,
                                            AddBordereauFields, RunConvertText, AddCustomColumnFields,
                                            WidenReferenceField};
    // The chain's size stands for "nothing to convert"; 603 and 604 match no range and keep it.
    // Version 423, for example, gives 2, so ConvertTo424 and the four steps after it run.
    size_t first = chain.size();
    bool firstQuestion = true;
    if (v < 420)
        first = 0;
    else if (v <= 421)
        first = 1;
    else if (v <= 423)
        first = 2;
    else if (v == 424)
        first = 3;
    else if (v == 425)
        first = 4, firstQuestion = false;
    else if (v >= 500 && v <= 512)
        first = 5, firstQuestion = false;
    else if (v >= 600 && v <= 602)
        first = 6, firstQuestion = false;
    if (first == chain.size())
        return;

    ui::SetBusyCursor(false);
    // With the keyword or in read-only mode the conversion goes ahead unasked. Otherwise, any
    // answer but Yes refuses the file before anything has been written.
    if (!NoReplicaRequested() && !ReadOnlyMode()) {
        if (ui::MsgBox(firstQuestion ? FirstQuestion() : SecondQuestion(), ui::vbYesNo | ui::vbQuestion,
                       QString()) != ui::vbYes) {
            refused = true;
            return;
        }
    }
    // In read-only mode only the working copy may change: the file the user picked stays as it is.
    if (ReadOnlyMode() && !PickedFilePath.isEmpty() && SamePath(path, PickedFilePath)) {
        refused = true;
        ui::MsgBox(
            TranslateText(QStringLiteral("Le devis ")) + path +
                TranslateText(QStringLiteral(" est ouvert en lecture seule : il ne peut être converti.")),
            ui::vbOKOnly | ui::vbExclamation, QString());
        return;
    }
    if (v < 600)
        ConvertedOnOpen = true;

    const QString scratch = Wendrix::GetDirectoryOfPath(path) + KeepLiteral(QStringLiteral("ZXUPGRAD.TMP"));
    // The scratch name is fixed, so a copy left by an interrupted run is removed before the new
    // one is made.
    DeleteScratch(scratch);
    try {
        db::DBEngine().CopyDatabaseFile(path, scratch);
    } catch (const basic::Error& e) {
        ConversionImpossible(e);
        DeleteScratch(scratch);
        refused = true;
        return;
    }
    // Compaction is optional: if it fails, the steps work on the scratch copy as it was copied.
    CompactDatabaseFile(scratch);

    // Set just before the steps and cleared right after them, so that a backup requested outside a
    // run falls back to its own path argument.
    runOriginalPath = path;
    bool backupDone = false;
    bool failed = false;
    // One backupDone serves the whole loop, which lets the steps share a single backup however
    // many of them run. Events are processed between steps so that the windows can repaint.
    for (size_t k = first; k < chain.size() && !failed; ++k) {
        chain[k](scratch, failed, backupDone);
        ui::DoEvents();
    }
    runOriginalPath.clear();
    // The versions recorded by the steps that succeeded exist only in the scratch copy and
    // disappear with it, so the next attempt starts from the original version again.
    if (failed) {
        DeleteScratch(scratch);
        refused = true;
        return;
    }
    try {
        // This is the only point in the run where the user's file is changed.
        db::DBEngine().ReplaceDatabaseFile(path, scratch);
    } catch (const basic::Error& e) {
        ConversionImpossible(e);
        DeleteScratch(scratch);
        refused = true;
    }
}

// The early returns for read-only mode, the keyword and a read-only window leave failed as the
// caller set it: making no copy is not a failure.
void BackupBeforeConversion(const QString& path, bool& failed) {
    if (ReadOnlyMode())
        return;
    const bool noReplica = NoReplicaRequested();
    QString target;
    try {
        // The picked file comes first, then the original of the current run, and the argument
        // last, because during a run the argument may be the scratch copy.
        const QString source = !PickedFilePath.isEmpty()
                                   ? PickedFilePath
                                   : (!runOriginalPath.isEmpty() ? runOriginalPath : path);
        // For "C:\Q\a.DEV" the cut is 4, giving the folder "C:\Q\" and the name "a.DEV". Without a
        // backslash the cut is -1, so the folder is empty and the whole text is the name.
        const qsizetype cut = source.lastIndexOf(QLatin1Char('\\'));
        const QString folder = source.left(cut + 1);
        QString name = source.mid(cut + 1).left(255).trimmed();
        // A long name keeps its end, and with it the extension: 230 characters become ",,," plus
        // the last 200, or 203 in all, before the prefix is added.
        if (name.size() > 200) {
            name = QStringLiteral(",,,") + name.right(200);
            while (!name.isEmpty() && name.front().isSpace())
                name.remove(0, 1);
        }
        target = folder + TranslateText(QStringLiteral("Ancienne version de ")) + name;
        // An earlier copy is replaced only by the new one, and only when the user says so: with the
        // cache keyword no copy is made, so the earlier one is left alone.
        if (fs::FileExists(target) && !noReplica) {
            // The second button is the default, so pressing Enter keeps the older backup. That
            // answer sets failed, which stops the conversion rather than letting it go on without
            // a fresh copy.
            const int answer =
                ui::MsgBox(TranslateText(QStringLiteral("Un ancien fichier ")) + target +
                               TranslateText(QStringLiteral(
                                   " qui permettrait de sauvegarder votre devis existe déjà. Renommez "
                                   "le ou détruisez le avant de réitérer l'opération !")) +
                               QStringLiteral("\r\r") +
                               TranslateText(QStringLiteral(
                                   "Souhaitez vous détruire cette ancienne sauvegarde dès maintenant ?")),
                           ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                           TranslateText(QStringLiteral("UN ANCIEN DEVIS EXISTE DEJA !")));
            if (answer != ui::vbYes) {
                failed = true;
                return;
            }
        }
        if (noReplica ||
            (VersionCheckWindows.CurrentFileIsReadOnly && VersionCheckWindows.CurrentFileIsReadOnly()))
            return;
        // The timer is stopped for the duration of the copy. Both the normal end and the error
        // branch start it again and restore the cursor, so any new exit after this point must do
        // the same.
        SetTimer1(false);
        ui::SetBusyCursor(true);
        SetStatus(TranslateText(QStringLiteral("Duplication du fichier...")));
        ui::DoEvents();
        // The copy is written aside and renamed over the target, so an earlier copy is gone only
        // once the new one is complete.
        fs::FileCopy(source, target);
        failed = false;
        SetTimer1(true);
        ui::SetBusyCursor(false);
        ui::MsgBox(TranslateText(QStringLiteral("L'ancienne version de votre devis s'appelle maintenant ")) +
                       target,
                   ui::vbOKOnly | ui::vbInformation, TranslateText(QStringLiteral("LE DEVIS A ETE RENOMME")));
    } catch (const basic::Error&) {
        // This branch also catches errors raised before the timer was stopped; starting it and
        // resetting the cursor is done in either case. The target is declared outside the try
        // block so that the message can name it.
        SetTimer1(true);
        ui::SetBusyCursor(false);
        ui::MsgBox(
            TranslateText(QStringLiteral("Impossible de renommer votre devis en ")) + target +
                TranslateText(QStringLiteral(". Vérifiez la place sur le disque et vos droits d'accès !")),
            ui::vbOKOnly | ui::vbCritical, QString());
        failed = true;
    }
}

void CompactDatabaseFile(const QString& path) {
    // The temporary file lies in the same folder as the database, under a fixed name, so a
    // leftover from an earlier run is deleted first.
    const QString temp = Wendrix::GetDirectoryOfPath(path) + KeepLiteral(QStringLiteral("TempFile001.tmp"));
    try {
        if (fs::FileExists(temp))
            db::DBEngine().DeleteDatabaseFile(temp);
        db::DBEngine().CompactDatabase(path, temp, {}, db::dbVersion30);
        // The compacted copy takes the file's place only after CompactDatabase has returned
        // without an error.
        db::DBEngine().ReplaceDatabaseFile(path, temp);
    } catch (const basic::Error& e) {
        // The caller gets no result, only this log line, so nothing may depend on the compaction
        // having taken place. The partial temporary file is then removed if possible.
        qCWarning(lcQuotefile) << "compaction of" << path << "skipped:" << e.what();
        try {
            if (fs::FileExists(temp))
                db::DBEngine().DeleteDatabaseFile(temp);
        } catch (const basic::Error&) {
        }
    }
}

} // namespace ForMainOnly
