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
#include "quotefile/UpgradeSupport.h"
#include "quotefile/forms/RepairMe.h"
#include "quotefile/forms/ZipUnzip.h"

namespace ForMainOnly {

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;
using namespace UpgradeSupport;

enum class Kind { Quotation, ArticleBase, GroupBase };

// The windows locked for the whole command and unlocked on every way out; the status says
// "Prêt" at the end unless the command stopped in its file checks.
class CommandScope {
public:
    CommandScope() { EnableAllWindows(false); }
    ~CommandScope() {
        ui::SetBusyCursor(false);
        if (ready_)
            SetStatus(TranslateText(QStringLiteral("Prêt")));
        EnableAllWindows(true);
    }
    void ReadyAtEnd() { ready_ = true; }

private:
    bool ready_ = false;
};

void ClearRepairOptions() {
    RepairDestroyBillSheet = false;
    RepairDestroyEnvironment = false;
    RepairExportEnvironment = false;
}

QWidget* Owner() {
    core::MainWindowLink* w = core::MainWindow();
    return w ? w->Window() : nullptr;
}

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
        if (!Slot(slot).QuotationSlotInUse)
            continue;
        const QString open = GetQuotationPath(slot);
        if (exact ? SamePath(open, path) : SamePath(open.left(open.size() - 3), path.left(path.size() - 3)))
            return true;
    }
    return false;
}

void DeleteQuietly(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "repair:" << path << "stays:" << e.what();
    }
}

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
    db::DatabasePtr d = Workspace()->OpenDatabase(work, true);
    auto rs = d->OpenRecordset(KeepLiteral(QStringLiteral("EnvironTable")), db::dbOpenTable);
    const QString data = KeepLiteral(QStringLiteral("DataString"));
    auto empty = [&] {
        rs->Edit();
        rs->Fields(data) = QByteArray("");
        rs->Update();
    };
    if (RepairDestroyBillSheet && rs->RecordCount() > 0) {
        rs->MoveLast();
        empty();
    }
    if (RepairDestroyEnvironment && rs->RecordCount() > 0) {
        rs->MoveFirst();
        if (RepairExportEnvironment) {
            try {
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
            if (rs->Fields(data).FieldSize() > 0) {
                const QString message = Wendrix::SaveFieldToFile(rs->Fields(data), exportFile);
                if (!message.isEmpty()) {
                    ui::MsgBox(message, ui::vbOKOnly | ui::vbCritical);
                    d->Close();
                    return false;
                }
                try {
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
        empty();
    }
    rs->Close();
    d->Close();
    return true;
}

// Rows of every table of the new file copied from the chosen one, fields matched by name.
void CopyIntoConverted(const QString& source, const QString& work) {
    db::DatabasePtr from = Workspace()->OpenDatabase(source, true, true);
    db::DatabasePtr to = Workspace()->OpenDatabase(work, true);
    try {
        auto tables = to->TableDefs();
        for (int k = 0; k < tables.Count(); ++k) {
            const QString name = tables[k]->Name();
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
        to->Close();
        from->Close();
        throw;
    }
    to->Close();
    from->Close();
}

bool Compress(const QString& source, const QString& archive) {
    DialogText5 = source;
    DialogText6 = archive;
    DialogText7 = KeepLiteral(QStringLiteral("ZIPCURRENTFILE"));
    DialogText8.clear();
    return ZipUnzip::Run(Owner()).isEmpty();
}

} // namespace

void RepairOrOptimizeFile(int mode) {
    CommandScope scope;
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
        return;

    const QString chosen = dialog.FileName.trimmed();
    QString path = chosen;
    if ((EndsWith(path, ".DVZ") || EndsWith(path, ".DEV")) && IsOpenAsQuotation(path, false)) {
        ui::MsgBox(TranslateText(QStringLiteral("Le devis ")) + path +
                       TranslateText(QStringLiteral(" est déjà ouvert.")),
                   ui::vbOKOnly | ui::vbInformation, TranslateText(QStringLiteral("Information")));
        return;
    }
    bool compressed = false;
    if (EndsWith(path, ".DVZ")) {
        DialogText5.clear();
        DialogText6 = path;
        DialogText7.clear();
        DialogText8.clear();
        if (!ZipUnzip::Run(Owner()).isEmpty())
            return;
        compressed = true;
        path = path.left(path.size() - 3) + KeepLiteral(QStringLiteral("DEV"));
    }
    if (EndsWith(path, ".DEV") && IsOpenAsQuotation(path, true)) {
        ui::MsgBox(TranslateText(QStringLiteral("Le fichier ")) + path +
                       TranslateText(QStringLiteral(" est ouvert !")) + QStringLiteral("\r\n\r\n") +
                       TranslateText(QStringLiteral("Fermez le avant de l'optimiser SVP.")),
                   ui::vbOKOnly | ui::vbCritical, QString());
        return;
    }
    LastFileDialogPath = chosen;
    scope.ReadyAtEnd();
    if (path.isEmpty())
        return;

    const QString folder = Wendrix::GetDirectoryOfPath(path);
    const QString name = path.mid(folder.size());
    const QString extension = path.right(3).toUpper();
    const Kind kind = extension == QStringLiteral("ZXB")   ? Kind::ArticleBase
                      : extension == QStringLiteral("GRP") ? Kind::GroupBase
                                                           : Kind::Quotation;
    const QString work = folder + KeepLiteral(QStringLiteral("ZXREPAIR.TMP"));
    const QString stamp = DatedStamp();
    const QString backup = folder + name + stamp +
                           (kind == Kind::ArticleBase ? QStringLiteral(".ZXB")
                            : kind == Kind::GroupBase ? QStringLiteral(".GRP")
                                                      : QStringLiteral(".DEV"));
    const QString backupArchive = folder + name.left(name.size() - 4) + stamp + QStringLiteral(".DVZ");
    const bool optimise = mode == RepairMode || mode == OptimizeMode;

    if (optimise) {
        try {
            db::DatabasePtr d = Workspace()->OpenDatabase(path, true);
            const bool sixteenBits = d->Version().startsWith(QLatin1Char('2'));
            d->Close();
            if (sixteenBits &&
                ui::MsgBox(
                    TranslateText(
                        QStringLiteral("Ce fichier a été créé avec une version 16 bits de Zexora.")) +
                        QStringLiteral("\r") +
                        TranslateText(QStringLiteral("Il va être converti dans la nouvelle version !")) +
                        QStringLiteral("\r\r") + TranslateText(QStringLiteral("Souhaitez vous continuer ?")),
                    ui::vbYesNo | ui::vbQuestion,
                    TranslateText(QStringLiteral("Ancienne version"))) != ui::vbYes)
                return;
        } catch (const basic::Error& e) {
            FailureBox(QStringLiteral("Erreur durant l'optimisation !"), e);
            return;
        }
    } else if (kind == Kind::Quotation) {
        bool refused = false;
        CheckAndConvertQuotation(path, refused, false);
        if (refused)
            return;
    }
    DeleteQuietly(work);
    ui::SetBusyCursor(true);

    if (mode == RepairMode && kind == Kind::Quotation) {
        RepairMe dialogRepair(Owner());
        ui::ShowModal(dialogRepair);
        if (!DialogText9.isEmpty()) {
            ClearRepairOptions();
            DialogText9.clear();
            return;
        }
    }

    if (optimise) {
        SetStatus(mode == RepairMode ? TranslateText(QStringLiteral("Réparation et optimisation en cours..."))
                                     : TranslateText(QStringLiteral("Optimisation en cours...")));
        try {
            if (mode == RepairMode) {
                // A sound file is only compacted; a damaged one is salvaged row by row.
                const db::RepairReport report =
                    db::DBEngine().RepairDatabase(path, work, {}, db::dbVersion30);
                if (report.Warning())
                    qCWarning(lcQuotefile)
                        << "repair:" << path << "was damaged:" << report.rowsCopied << "rows salvaged,"
                        << report.rowsSkipped << "skipped, tables lost:" << report.tablesLost;
            } else {
                db::DBEngine().CompactDatabase(path, work, {}, db::dbVersion30);
            }
            // The sheets are destroyed in the compacted copy only: the chosen file is never changed
            // before its backup exists.
            const bool go =
                mode != RepairMode || kind != Kind::Quotation ||
                ApplyRepairOptions(work, folder + name.left(name.size() - 4) + QStringLiteral(".XLS"));
            ClearRepairOptions();
            if (!go)
                return;
        } catch (const basic::Error& e) {
            ClearRepairOptions();
            FailureBox(QStringLiteral("Erreur durant l'optimisation !"), e);
            return;
        }
    } else {
        SetStatus(TranslateText(QStringLiteral("Création en cours...")));
        const bool version3 = mode == ConvertTo32BitsMode;
        try {
            if (kind == Kind::Quotation) {
                CommonCreateDev::CreateQuotationDatabase(work, version3, true, false);
            } else {
                const BaseCreator& create = kind == Kind::ArticleBase ? ArticleBaseCreator : GroupBaseCreator;
                bool failed = true;
                if (create)
                    create(folder, KeepLiteral(QStringLiteral("ZXREPAIR.TMP")), failed, version3);
                else
                    qCWarning(lcQuotefile) << "repair: no creator for this kind of base";
                if (failed)
                    return;
            }
            SetStatus(TranslateText(QStringLiteral("Conversion en cours...")));
            CopyIntoConverted(path, work);
        } catch (const basic::Error& e) {
            FailureBox(QStringLiteral("Erreur durant la conversion."), e);
            return;
        }
    }

    // The backup is a copy and the result takes the file's place in one rename: there is never a
    // moment without the chosen file.
    try {
        db::DBEngine().CopyDatabaseFile(path, backup);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "repair: backup failed:" << e.what();
        ui::MsgBox(TranslateText(QStringLiteral("Impossible de renommer le fichier sélectionné")) +
                       QStringLiteral("\r") + TranslateText(QStringLiteral("en fichier temporaire.")) +
                       QStringLiteral("\r") + TranslateText(QStringLiteral("Zexora ne peut poursuivre.")),
                   ui::vbOKOnly | ui::vbExclamation);
        return;
    }
    try {
        db::DBEngine().ReplaceDatabaseFile(path, work);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "repair: the result stays in ZXREPAIR.TMP:" << e.what();
        ui::MsgBox(TranslateText(QStringLiteral("Impossible de renommer ZXREPAIR.TMP ; ce fichier")) +
                       QStringLiteral("\r") +
                       TranslateText(QStringLiteral("est la version traitée du fichier sélectionné.")) +
                       QStringLiteral("\r") +
                       TranslateText(QStringLiteral("Renommez-le en dehors de Zexora.")),
                   ui::vbOKOnly | ui::vbExclamation);
        return;
    }
    ui::SetBusyCursor(false);

    QString shownBackup = backup;
    if (compressed) {
        if (!Compress(backup, backupArchive))
            return;
        DeleteQuietly(backup);
        shownBackup = backupArchive;
        if (!Compress(path, chosen))
            return;
        DeleteQuietly(path);
    }

    const QString a = QStringLiteral("\r") +
                      TranslateText(QStringLiteral("Votre ancien fichier s'appelle maintenant :")) +
                      QStringLiteral("\r") + shownBackup;
    const QString b =
        (!optimise && kind == Kind::Quotation)
            ? QStringLiteral("\r") +
                  TranslateText(QStringLiteral("Par sécurité, au prochain chargement, effectuez")) +
                  QStringLiteral("\r") +
                  TranslateText(QStringLiteral("un recalcul des PR et un recalcul des PV."))
            : QString();
    if (ui::MsgBox(TranslateText(QStringLiteral("Le processus s'est bien déroulé.")) + b +
                       QStringLiteral("\r") + a + QStringLiteral("\r\n\r\n") +
                       TranslateText(QStringLiteral("Voulez vous converser cette copie de sauvegarde ?")),
                   ui::vbYesNo | ui::vbQuestion,
                   TranslateText(QStringLiteral("Traitement réussi"))) == ui::vbNo)
        DeleteQuietly(shownBackup);
}

void ReindexQuotationFile() {
    CommandScope scope;
    SetStatus(TranslateText(QStringLiteral("Choisir le devis à réindexer")));
    ui::CommonDialog dialog(Owner());
    dialog.DefaultExt = KeepLiteral(QStringLiteral("DEV"));
    dialog.Filter = TranslateText(QStringLiteral("Fichiers DEVIS (*.dev)|*.dev"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = TranslateText(QStringLiteral("Réindexer un devis"));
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
    bool backupDone = true;
    const bool conversionWas = ConversionDone;
    ConvertTo422(work, failed, backupDone);
    ConversionDone = conversionWas;
    if (failed) {
        DeleteQuietly(work);
        return;
    }
    try {
        db::DBEngine().ReplaceDatabaseFile(path, work);
    } catch (const basic::Error& e) {
        DeleteQuietly(work);
        FailureBox(QStringLiteral("Erreur durant la conversion."), e);
    }
}

} // namespace ForMainOnly
