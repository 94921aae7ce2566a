/*
 * Compresses quotations into .DVZ archives and expands them again. RunOnChosenFiles puts one file
 * at a time into the shared DialogText strings and runs the ZipUnzip window on it, while RunJob
 * carries out a request through a Job. A compression writes a temporary file beside the target,
 * checks it against the source and puts it in place, and an in-place one then deletes the source.
 * Errors of the archive layer become numeric codes and then messages. The last functions store a
 * name with a quotation, as a text option of the database or as the archive's comment.
 */
#include "quotefile/Compression.h"

#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/zip/Archive.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/forms/ZipUnzip.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <optional>

Q_LOGGING_CATEGORY(lcCompression, "zx6.quotefile.compression")

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace {

// The settings of the main window's own zip component.
ZipCommandSettings& MainZipControl() {
    // One instance, made at the first call and kept for the whole run, so settings stay from one
    // command to the next until ResetZipControl replaces them.
    static ZipCommandSettings settings;
    return settings;
}

// GetFullNameInCache recognises a failed reading by the first three letters of this text, so its
// wording has to keep starting with "Err".
QString ErrorText(int code) {
    return TranslateText(QStringLiteral("Erreur N°")) + QString::number(code);
}

// The four strings form one request. They are cleared together so that nothing of a refused or
// stopped request remains for the next one.
void ClearRequest() {
    DialogText5.clear();
    DialogText6.clear();
    DialogText7.clear();
    DialogText8.clear();
}

QString FolderOf(const QString& path) {
    return Wendrix::GetDirectoryOfPath(path);
}

// Puts the request for one file in the dialog strings: a .DVZ is expanded beside itself and
// then deleted, anything else compressed in place. The path stays as chosen: the file made beside
// it is named after it.
void SetRequest(const QString& path, bool expand) {
    // Each branch sets or clears the first three strings, so that a file to compress and one to
    // expand never stand there together. DialogText8 is left to the caller, which knows whether
    // the file is part of a series.
    if (expand) {
        DialogText6 = path;
        DialogText5.clear();
        DialogText7 = KeepLiteral(QStringLiteral("KILLARCHIVE"));
    } else {
        DialogText5 = path;
        DialogText6.clear();
        DialogText7.clear();
    }
}

// The open dialog, then the window for every file chosen, in the order of the selection.
void RunOnChosenFiles(QWidget* owner, bool expand) {
    ui::CommonDialog dialog(owner);
    if (expand) {
        dialog.DefaultExt = KeepLiteral(QStringLiteral("DVZ"));
        dialog.Filter = TranslateText(QStringLiteral("DEVIS compressé (*.dvz)|*.dvz"));
        dialog.DialogTitle =
            TranslateText(QStringLiteral("Décompresser devis (sélection multiple possible 256 car. maxi)"));
        dialog.FileName = KeepLiteral(QStringLiteral("*.dvz"));
        // Expansion opens where the last archive was chosen, or in the last quotation folder when
        // there was none.
        dialog.InitDir =
            !LastArchiveDialogPath.isEmpty() ? FolderOf(LastArchiveDialogPath) : LastQuotationFolder;
    } else {
        dialog.DefaultExt = KeepLiteral(QStringLiteral("DEV"));
        dialog.Filter = TranslateText(QStringLiteral("Fichiers DEVIS (*.dev)|*.dev"));
        dialog.DialogTitle =
            TranslateText(QStringLiteral("Compresser (sélection multiple possible 256 car. maxi)"));
        dialog.FileName = KeepLiteral(QStringLiteral("*.dev"));
        // Compression prefers the set quotation folder, then the folder of the last choice, then
        // the last quotation folder.
        if (!basic::Trim(QuotationFolder).isEmpty())
            dialog.InitDir = basic::Trim(QuotationFolder);
        else if (!LastArchiveDialogPath.isEmpty())
            dialog.InitDir = FolderOf(LastArchiveDialogPath);
        else
            dialog.InitDir = LastQuotationFolder;
    }
    dialog.FilterIndex = 1;
    dialog.Flags = ui::cdlOFNAllowMultiselect | ui::cdlOFNLongNames | ui::cdlOFNExplorer |
                   ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    dialog.CancelError = true;
    // A cancelled dialog leaves the request strings and the remembered path as they were.
    if (!dialog.ShowOpen())
        return;

    // With several files the dialog returns the folder, then the names, separated by null
    // characters. A single file comes as one full path without any, so the split gives one part.
    const QStringList parts = dialog.FileName.split(QChar(0));
    if (parts.size() <= 1) {
        QString path = basic::Trim(dialog.FileName);
        // The extension demanded follows the direction of the work. A refused path ends the
        // command with the request cleared.
        if (!Wendrix::ValidateFilePath(
                path, KeepLiteral(expand ? QStringLiteral(".DVZ") : QStringLiteral(".DEV")))) {
            ClearRequest();
            return;
        }
        LastArchiveDialogPath = path;
        // A single file has nothing to stop between files: no stop button.
        DialogText8.clear();
        SetRequest(path, expand);
        ZipUnzip::Run(owner);
        return;
    }

    // A folder at the root of a drive already ends with a backslash, others do not; the test
    // avoids doubling it before the names are added.
    QString folder = parts.front();
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    QString last;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Empty parts, such as the one a closing null character leaves, name no file.
        if (parts[i].isEmpty())
            continue;
        const QString path = folder + parts[i];
        last = path;
        // Marks the file as part of a series, in which the window may offer to stop between files.
        DialogText8 = KeepLiteral(QStringLiteral("EXTENDED"));
        SetRequest(path, expand);
        // Run returns an empty text after success. Any other word ends the series: the remaining
        // files are not touched, and the path remembered is that of the file where it stopped.
        if (!ZipUnzip::Run(owner).isEmpty()) {
            ClearRequest();
            LastArchiveDialogPath = path;
            return;
        }
    }
    // The remembered path changes only if at least one name was handled.
    if (!last.isEmpty())
        LastArchiveDialogPath = last;
    DialogText8.clear();
}

} // namespace

namespace Compression {

// Goes back to the default settings, so that the comment or archive of an earlier command does not
// remain, then sets the compression level to 5.
void ResetZipControl() {
    MainZipControl() = ZipCommandSettings{};
    MainZipControl().compressionLevel = 5;
}

// The settings merely record the command; zip::SetComment receives the archive and the comment
// directly. An empty result means success, otherwise it is the error text with its code.
QString AddCommentToZip(const QString& archive, const QString& comment) {
    ResetZipControl();
    ZipCommandSettings& control = MainZipControl();
    control.commentSwitch = true;
    control.comment = comment;
    control.archive = archive;
    control.itemList.clear();
    control.action = 4;
    try {
        zip::SetComment(archive, comment);
        return {};
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "comment of" << archive << "not written:" << e.Number()
                                 << e.Description();
        return ErrorText(ZipCodeOf(e));
    }
}

// The comment and the error text come back through the same return value, so the caller has to
// tell them apart, as GetFullNameInCache does.
QString GetCommentInZip(const QString& archive) {
    try {
        return zip::Comment(archive);
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "comment of" << archive << "not read:" << e.Number() << e.Description();
        return ErrorText(UnzipCodeOf(e));
    }
}

void CompressQuotations(QWidget* owner) {
    RunOnChosenFiles(owner, false);
}

void DecompressQuotations(QWidget* owner) {
    RunOnChosenFiles(owner, true);
}

} // namespace Compression

// --- The compression job

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}
QString K(const char* text) {
    return KeepLiteral(QString::fromLatin1(text));
}

// Cuts the last four characters without looking at them, so it suits paths with a three-letter
// extension: "C:\Q\rue.dev" gives "C:\Q\rue". A text shorter than four characters gives "".
QString Base(const QString& path) {
    return basic::Left(path, std::max(0, basic::Len(path) - 4));
}

bool EndsWith(const QString& path, const char* extension) {
    return path.endsWith(K(extension), Qt::CaseInsensitive);
}

// Counts only backslashes and does not trim; a path without one is returned whole.
QString FileNameOf(const QString& path) {
    const int slash = basic::InStrRev(path, QStringLiteral("\\"));
    return slash > 0 ? basic::Mid(path, slash + 1) : path;
}

// The job deletes some files "ignoring failure": a failure is only logged.
using ForMainOnly::KillQuietly;

// Unlike KillQuietly this tells the caller whether the file is gone, for the deletions whose
// failure must be shown or must stop the job.
bool TryKill(const QString& path) {
    try {
        fs::Kill(path);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "cannot delete" << path << e.Number() << e.Description();
        return false;
    }
}

// An empty path or an absent file is normal here: the cleanup also runs when the archive was never
// begun.
void RemoveNative(const QString& nativePath) {
    if (!nativePath.isEmpty() && QFileInfo::exists(nativePath) && !QFile::remove(nativePath))
        qCWarning(lcCompression) << "cannot remove the temporary archive" << nativePath;
}

// The archive being written under its temporary name, removed on every way out unless it took
// the target's place (the path is then empty).
struct TemporaryArchive {
    // A reference to the job's writing_, not a copy. Clearing writing_ after the archive has been
    // put in place is therefore what keeps the destructor from removing anything.
    QString& path;
    ~TemporaryArchive() {
        RemoveNative(path);
        path.clear();
    }
};

// A hidden name beside the target, for an archive that takes the target's place once checked.
QString SiblingTemporary(const QString& targetNative) {
    // For "rue.DVZ" the name looks like ".rue.DVZ.0a1b2c3d.tmp", with eight random hexadecimal
    // digits so that two runs hardly meet. The same folder means the same volume, where a file can
    // take another's place without its data being copied.
    const QFileInfo info(targetNative);
    return info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
           QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

using Compression::JobOutcome;
using Compression::JobResult;

// One run of the job: the request, what it shows, and the files it works on.
class Job {
public:
    // Both arguments are kept as references, so they have to outlive the job. In RunJob they do,
    // as the job is a local of that call.
    Job(const Compression::JobRequest& request, const Compression::JobProgress& progress)
        : request_(request), progress_(progress) {}

    JobResult Expand();
    JobResult Compress();
    JobResult ReportArchive();

private:
    JobResult ExpandBackup(const QString& archive, const QString& target, int items);
    std::optional<JobResult> ChooseArchive(bool current, QString& archive, QString& name);
    QString CheckWritten();
    // The check of the archive written, shown under its name; the failure told and returned.
    std::optional<JobResult> VerifyWritten(const QString& shownName);
    // Adds the file to the archive being written (item 0, then item 1); "" or the zip failure's
    // message. The item is stored under `storedName`.
    QString ZipFile(const QString& path, const QString& storedName);
    // Extracts item 0 or 1 of the archive to unzipTarget_, or only reads it through against its
    // checksum and the source's bytes when `test`; "" or the unzip failure's message.
    QString UnzipFile(const QString& archive, int item, bool test);

    // The callbacks are optional; a caller that shows nothing leaves them empty.
    void Step(const QString& action, const QString& from, const QString& to) const {
        if (progress_.step)
            progress_.step(action, from, to);
    }
    void Progress(const QString& status, int percent) const {
        if (progress_.progress)
            progress_.progress(status, percent);
    }
    // The function returned captures this job, so it must not be kept beyond the call it is passed
    // to.
    zip::Progress ArchiveProgress() const {
        // The stop request never breaks the archive layer off: the file under way is finished.
        return [this](const QString& status, int percent) {
            Progress(status, percent);
            return true;
        };
    }
    // A null pointer means that the caller offers no way to stop. Compress asks once, after the
    // archive is in place.
    bool StopRequested() const { return progress_.stopRequested && *progress_.stopRequested; }

    // Shows the message itself, after taking the busy cursor away, so a caller returns the result
    // and does not report the failure again.
    static JobResult Fail(const QString& message) {
        ui::SetBusyCursor(false);
        ui::MsgBox(message, ui::vbCritical);
        return {JobOutcome::Failed};
    }

    const Compression::JobRequest& request_;
    const Compression::JobProgress& progress_;
    ZipCommandSettings zipCommand_;
    ZipCommandSettings unzipCommand_;
    // Native path of the archive being written (a temporary beside the target).
    QString writing_;
    // Target of the item being extracted (a Windows path).
    QString unzipTarget_;
};

// Each call adds one item to the archive at writing_, so the order of the calls fixes the numbers.
// The quotation must come first and its backup second, because Expand extracts item 0 and
// ExpandBackup item 1.
QString Job::ZipFile(const QString& path, const QString& storedName) {
    zipCommand_ = ZipCommandSettings{};
    zipCommand_.compressionLevel = 5;
    zipCommand_.statusText = T("Compression en cours...");
    zipCommand_.itemList = QLatin1Char('"') + path + QLatin1Char('"');
    zipCommand_.archive = writing_;
    zipCommand_.progressEvents = true;
    zipCommand_.action = 4;
    Progress(zipCommand_.statusText, 0);
    try {
        // The settings filled above are not passed on: the archive layer receives the path, the
        // stored name and the progress function directly.
        zip::AddFilesNative(writing_, {zip::Source{fs::ToNative(path), storedName}}, ArchiveProgress());
        return {};
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "zip of" << path << "failed:" << e.Number() << e.Description();
        return Compression::ZipResultText(Compression::ZipCodeOf(e));
    }
}

// With test set nothing is extracted and the item is compared with request_.source; otherwise the
// caller must have set unzipTarget_ beforehand.
QString Job::UnzipFile(const QString& archive, int item, bool test) {
    unzipCommand_ = ZipCommandSettings{};
    unzipCommand_.archive = QLatin1Char('"') + archive + QLatin1Char('"');
    unzipCommand_.filePattern = QStringLiteral("*.*");
    unzipCommand_.itemIndex = item;
    // In a test the ".CHK" name is entered in the settings only; TestAgainstSource is not given an
    // output file.
    unzipCommand_.outputName = test ? Base(request_.source) + K(".CHK") : unzipTarget_;
    unzipCommand_.testMode = test;
    unzipCommand_.action = 8;
    Progress(QString(), 0);
    try {
        if (test) {
            // The archive just written must give back exactly the file it was written from.
            zip::TestAgainstSource(archive, item, request_.source, ArchiveProgress());
        } else {
            const auto items = zip::List(archive);
            // An index outside the archive gets its own message. The check also protects the
            // access to items[item] further down.
            if (item < 0 || item >= static_cast<int>(items.size()))
                return Compression::UnzipResultText(static_cast<int>(zip::UnzipResult::NoSuchItem));
            zip::Extract(archive, item, unzipTarget_, ArchiveProgress());
            // The layer checks the data against its checksum; the size read back is the last check
            // that the file on disk is the whole item.
            if (fs::FileLen(unzipTarget_) != items[static_cast<size_t>(item)].size) {
                // A file of the wrong size is removed, so that a truncated quotation cannot be
                // taken for a good one.
                KillQuietly(unzipTarget_);
                return Compression::UnzipResultText(static_cast<int>(zip::UnzipResult::UnexpectedEnd));
            }
        }
        return {};
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "unzip of item" << item << "of" << archive << "failed:" << e.Number()
                                 << e.Description();
        return Compression::UnzipResultText(Compression::UnzipCodeOf(e));
    }
}

// Settles the target, refuses to overwrite it, extracts item 0, and outside the cache goes on to
// the backup and the archive in ExpandBackup. No existing .DEV beside the archive is ever
// replaced.
JobResult Job::Expand() {
    const QString archive = request_.archive;
    const QString base = Base(archive);
    const QString name = basic::ProperCase(Base(FileNameOf(archive)));
    const bool inCache = request_.mode == K("DEZIPINCACHE");
    // The copy in the cache is named after the archive's file alone, whatever its path holds.
    const QString cacheName = basic::ProperCase(Base(ForMainOnly::CacheNameOf(archive)));

    // This case has its own outcome, so that the caller can tell an absent archive from one that
    // failed to expand. When the .DEV is there, the message tells the user to open that instead.
    if (!fs::FileExists(archive)) {
        ui::SetBusyCursor(false);
        if (fs::FileExists(base + K(".DEV")))
            ui::MsgBox(T("Le fichier ") + archive +
                           T(" est introuvable mais le fichier .DEV correspondant existe. Ouvrez le en "
                             "employant le menu 'Ouvrir devis'"),
                       ui::vbExclamation);
        else
            ui::MsgBox(T("Le fichier ") + archive + T(" est introuvable !"), ui::vbCritical);
        return {JobOutcome::ArchiveMissing};
    }

    QString target = base + K(".DEV");
    // A target given with the request is used as it stands; an existing file there is not cleared
    // away and leads to the refusal below.
    if (inCache && !request_.target.isEmpty()) {
        target = request_.target;
    } else if (inCache) {
        try {
            // CacheFilePath raises an error for a name that would leave the cache folder, and the
            // job then ends before anything is written.
            target = ForMainOnly::CacheFilePath(ForMainOnly::CacheFolderCache, cacheName + K(".DEV"));
        } catch (const basic::Error&) {
            return Fail(T("Le fichier ") + archive +
                        T(" ne peut pas être décompressé dans le cache : son nom n'est pas "
                          "un nom de fichier."));
        }
        // An earlier unpacked copy gives way, unless an open quotation works on it.
        if (!ForMainOnly::IsOpenQuotationFile(target))
            KillQuietly(target);
    }
    // Also reached in the cache when the earlier copy was spared because it is open, or could not
    // be deleted.
    if (fs::FileExists(target))
        return Fail(T("Le fichier ") + name + T(".DEV existe déjà !") + CRLF +
                    T("Ouvrez le directement plutôt que d'ouvrir sa version compressée."));

    Step(T("Décompression :"), name + K(".DVZ"), name + K(".DEV"));

    int items = 0;
    try {
        // Reading the list first gives the number of items that ExpandBackup needs, and an
        // unreadable archive fails before a target file is begun.
        items = static_cast<int>(zip::List(archive).size());
    } catch (const basic::Error& e) {
        return Fail(T("Erreur de décompression !") + CRLF + CRLF +
                    Compression::UnzipResultText(Compression::UnzipCodeOf(e)));
    }

    unzipTarget_ = target;
    const QString message = UnzipFile(archive, 0, false);
    if (!message.isEmpty()) {
        const JobResult failed = Fail(T("Erreur de décompression !") + CRLF + CRLF + message);
        // The target did not exist before the job: whatever lies there now is a partial item.
        KillQuietly(target);
        return failed;
    }
    // In the cache only the quotation is unpacked: the archive remains and its backup is not
    // extracted.
    if (inCache)
        return {};

    return ExpandBackup(archive, target, items);
}

// The backup beside an archive expanded outside the cache: item 1 when the archive holds one, and
// a backup it does not hold goes. With KILLARCHIVE the archive goes too, once all is out.
JobResult Job::ExpandBackup(const QString& archive, const QString& target, int items) {
    const QString base = Base(archive);
    const QString name = basic::ProperCase(Base(FileNameOf(archive)));
    const bool killArchive = request_.mode == K("KILLARCHIVE");
    const QString bak = base + K(".BAK");
    Step(T("Décompression :"), name + K(".DVZ"), name + K(".BAK"));
    // Besides the message, this removes the .DEV just extracted. Left there, it would make Expand
    // refuse the next attempt because the target exists.
    const auto bakInUse = [&] {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le fichier ") + name + T(".BAK ne peut être détruit !") + CRLF +
                       T("Assurez vous qu'il n'est pas employé par ailleurs"),
                   ui::vbCritical);
        KillQuietly(target);
        return JobResult{JobOutcome::Failed};
    };
    QString bakMessage;
    // Three cases: an old backup without a counterpart in the archive is deleted, an archive with
    // two or more items supplies a new one, and with neither there is nothing to do.
    if (fs::FileExists(bak) && items < 2) {
        // A backup that the archive does not replace would not belong to the expanded file.
        if (!TryKill(bak))
            return bakInUse();
    } else if (items >= 2) {
        // The extracted item replaces an existing backup in one step, so a failure leaves the
        // old one in place.
        if (fs::FileExists(bak) && fs::IsInUse(bak))
            return bakInUse();
        unzipTarget_ = bak;
        bakMessage = UnzipFile(archive, 1, false);
    }
    bool failed = false;
    if (!bakMessage.isEmpty()) {
        // Kept beside the archive the backup is still in the archive; an archive about to be
        // deleted must not take it along.
        qCWarning(lcCompression) << "item 1 of" << archive << "not extracted:" << bakMessage;
        // Without KILLARCHIVE a backup that cannot be extracted is only logged and the expansion
        // still counts as done.
        if (killArchive) {
            ui::SetBusyCursor(false);
            ui::MsgBox(T("Erreur de décompression !") + CRLF + CRLF + bakMessage, ui::vbCritical);
            failed = true;
        }
    }
    if (killArchive) {
        // The archive is deleted only if the backup came out, since it would otherwise be the last
        // place that holds it. The expanded quotation stays in place even when this step fails.
        if (!failed && !TryKill(archive)) {
            ui::SetBusyCursor(false);
            ui::MsgBox(T("Le fichier ") + name + T(".DVZ ne peut être détruit !"), ui::vbCritical);
            failed = true;
        }
        if (failed)
            return {JobOutcome::Failed};
    }
    return {};
}

// The archive a compression writes and the name its items take; a refusal or a failure (its
// message shown) ends the job.
std::optional<JobResult> Job::ChooseArchive(bool current, QString& archive, QString& name) {
    const QString source = request_.source;
    // The current file goes to the archive named in the request, without a question. Otherwise the
    // archive stands beside the source: "C:\Q\rue.dev" gives "C:\Q\rue.DVZ" and the name "Rue".
    if (current) {
        archive = request_.archive;
        name = basic::ProperCase(Base(FileNameOf(archive)));
        Step(T("Compression de :"), basic::ProperCase(FileNameOf(source)), name + K(".dvz"));
    } else {
        archive = Base(source) + K(".DVZ");
        name = basic::ProperCase(Base(FileNameOf(source)));
        if (fs::FileExists(archive)) {
            ui::SetBusyCursor(false);
            // The second button, No, is the default, so that pressing Enter does not replace the
            // existing archive.
            const int answer = ui::MsgBox(T("Le fichier ") + name + T(".DVZ existe déjà !") + CRLF + CRLF +
                                              T("Désirez vous l'écraser et le remplacer ?"),
                                          ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
            // The user's refusal ends the job as failed without a further message; in a series
            // this also stops the files that follow.
            if (answer != ui::vbYes)
                return JobResult{JobOutcome::Failed};
            ui::SetBusyCursor(true);
            // The old archive stays until the new one is complete and checked; here it is only
            // made sure that it can give way then.
            if (fs::IsInUse(archive) || (fs::GetAttr(archive) & fs::vbReadOnly))
                return Fail(T("Le fichier ") + name + T(".DVZ ne peut être détruit et remplacé.") + CRLF +
                            T("Assurez vous qu'il ne soit pas accédé par une autre application SVP."));
        }
        Step(T("Compression de :"), name + K(".DEV"), name + K(".DVZ"));
    }
    // No result means that the job may go on, with archive and name both filled in.
    return std::nullopt;
}

// The archive just written read through against its checksum, its size and the source's bytes;
// "" or the failure's message.
QString Job::CheckWritten() {
    // writing_ is a native path while UnzipFile works with Windows paths, hence the conversion.
    // Item 0 is the file of request_.source, the one it is compared with.
    QString message = UnzipFile(fs::ToWindows(writing_), 0, true);
    if (message.isEmpty()) {
        // The archive must hold the whole source, not merely a readable item.
        try {
            const auto items = zip::ListNative(writing_);
            // The size is compared as well, so an archive without items or with a shorter first
            // item is refused.
            if (items.empty() || items.front().size != fs::FileLen(request_.source))
                message = Compression::UnzipResultText(static_cast<int>(zip::UnzipResult::UnexpectedEnd));
        } catch (const basic::Error& e) {
            message = Compression::UnzipResultText(Compression::UnzipCodeOf(e));
        }
    }
    return message;
}

// Returns nothing when the archive is good. Callers must run this before ReplaceFileNative,
// because afterwards the earlier archive is gone.
std::optional<JobResult> Job::VerifyWritten(const QString& shownName) {
    Step(T("Vérification de :"), shownName, QString());
    Progress(T("Vérification du fichier compressé..."), 0);
    const QString message = CheckWritten();
    if (!message.isEmpty())
        return Fail(T("Erreur à la vérification !") + CRLF + CRLF + message);
    return std::nullopt;
}

JobResult Job::ReportArchive() {
    const QString source = request_.source;
    if (!fs::FileExists(source))
        return Fail(T("Le fichier ") + source + T(" est introuvable !"));
    // Left keeps the backslash, so "C:\Q\list.txt" gives "C:\Q\DEVIS.ZIP". Without a backslash the
    // position is 0 and the archive has no folder.
    const int slash = basic::InStrRev(source, QStringLiteral("\\"));
    const QString archive = basic::Left(source, slash) + K("DEVIS.ZIP");
    Step(T("Compression de :"), FileNameOf(source), K("DEVIS.ZIP"));
    // The earlier archive goes before the work begins, so that after a failure an old one cannot
    // be taken for the new.
    KillQuietly(archive);
    // Written beside under a temporary name, so that a failure leaves no archive to send.
    const QString archiveNative = fs::ToNative(archive);
    writing_ = SiblingTemporary(archiveNative);
    // Declared before the first step that can fail, so every return below removes the temporary
    // file.
    const TemporaryArchive cleanup{writing_};
    const QString message = ZipFile(source, FileNameOf(source));
    if (!message.isEmpty())
        return Fail(T("Erreur de compression !") + CRLF + CRLF + message);
    if (const std::optional<JobResult> refused = VerifyWritten(K("DEVIS.ZIP")))
        return *refused;
    try {
        // writing_ is cleared after the replacement has succeeded. If that raises an error, the
        // path is still set and the cleanup removes the temporary file.
        fs::ReplaceFileNative(writing_, archiveNative);
        writing_.clear();
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "cannot put the archive in place" << archive << e.Number() << e.Description();
        return Fail(T("Erreur de compression !") + CRLF + CRLF +
                    Compression::ZipResultText(static_cast<int>(zip::ZipResult::WriteError)));
    }
    return {};
}

// ZIPCURRENTFILE writes to the archive of the request and leaves the source alone. The other modes
// write beside the source and delete it at the end, and an empty mode takes the .BAK along as
// well. Up to the replacement of the archive nothing that existed before is changed.
JobResult Job::Compress() {
    const QString source = request_.source;
    const bool current = request_.mode == K("ZIPCURRENTFILE");
    const bool inPlace = request_.mode.isEmpty();

    // An open quotation may be compressed only as the current file, since the other modes delete
    // their source.
    if (!current && ForMainOnly::IsOpenQuotationFile(source))
        return Fail(T("Le fichier ") + source + T(" est ouvert !") + CRLF + CRLF +
                    T("Fermez le avant de le compresser SVP."));
    if (!fs::FileExists(source))
        return Fail(T("Le fichier ") + source + T(" est introuvable !"));

    QString archive;
    QString name;
    if (const std::optional<JobResult> refused = ChooseArchive(current, archive, name))
        return *refused;

    const QString archiveNative = fs::ToNative(archive);
    writing_ = SiblingTemporary(archiveNative);
    const TemporaryArchive cleanup{writing_};

    QString message = ZipFile(source, name + K(".DEV"));
    if (!message.isEmpty())
        return Fail(T("Erreur de compression !") + CRLF + CRLF + message);
    const QString bak = Base(source) + K(".BAK");
    // The backup is included, and later deleted, only with an empty mode. The answer is kept so
    // that both steps treat the same file.
    const bool withBak = inPlace && fs::FileExists(bak);
    if (withBak) {
        Step(T("Compression de :"), name + K(".BAK"), name + K(".DVZ"));
        message = ZipFile(bak, name + K(".BAK"));
        if (!message.isEmpty())
            return Fail(T("Erreur de compression !") + CRLF + CRLF + message);
    }

    if (const std::optional<JobResult> refused =
            VerifyWritten(current ? basic::ProperCase(FileNameOf(archive)) : name + K(".DVZ")))
        return *refused;

    try {
        // The old archive gives way only here, when the new one is complete and checked; the
        // deletions of the sources must stay behind this point.
        fs::ReplaceFileNative(writing_, archiveNative);
        writing_.clear();
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "cannot put the archive in place" << archive << e.Number()
                                 << e.Description();
        if (current)
            return Fail(T("Erreur de compression !") + CRLF + CRLF +
                        Compression::ZipResultText(static_cast<int>(zip::ZipResult::WriteError)));
        return Fail(T("Le fichier ") + name + T(".DVZ ne peut être détruit et remplacé.") + CRLF +
                    T("Assurez vous qu'il ne soit pas accédé par une autre application SVP."));
    }
    if (current)
        return {};

    // The stop request is read after the archive is in place, so the file under way is always
    // finished. The outcome Canceled then makes RunOnChosenFiles leave out the rest.
    const JobResult result{StopRequested() ? JobOutcome::Canceled : JobOutcome::Done};
    // A source that cannot be deleted is reported but does not change the outcome, because the
    // archive itself is complete.
    if (!TryKill(source)) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le fichier ") + name + T(".DEV ne peut être détruit !") + CRLF +
                       T("Le fichier compressé a tout de même été généré."),
                   ui::vbCritical);
    }
    if (withBak && !TryKill(bak)) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le fichier ") + name + T(".BAK ne peut être détruit !") + CRLF +
                       T("Le fichier compressé a tout de même été généré."),
                   ui::vbCritical);
    }
    return result;
}

} // namespace

namespace Compression {

JobKind KindOf(const JobRequest& request) {
    if (request.mode == kReportArchiveMode)
        return request.source.isEmpty() ? JobKind::None : JobKind::ReportArchive;
    if (!request.source.isEmpty() && EndsWith(request.source, ".DEV"))
        return JobKind::Compress;
    if (!request.archive.isEmpty() && EndsWith(request.archive, ".DVZ"))
        return JobKind::Expand;
    return JobKind::None;
}

// An empty word means success, which is what RunOnChosenFiles tests for. "Error" for an absent
// archive and "ERROR" for a failure differ only in case, so a comparison that ignores case mixes
// them up.
QString JobResult::Word() const {
    switch (outcome) {
    case JobOutcome::Done:
        return {};
    case JobOutcome::Failed:
        return K("ERROR");
    case JobOutcome::ArchiveMissing:
        return K("Error");
    case JobOutcome::Canceled:
        return K("CANCELED");
    }
    // Reached only with a value outside the enumeration, which counts as a failure.
    return K("ERROR");
}

// Chooses the operation from the request and turns any basic::Error that escapes it into a message
// and a failed result. Other exceptions pass through to the caller.
JobResult RunJob(const JobRequest& request, const JobProgress& progress) {
    Job job(request, progress);
    try {
        switch (KindOf(request)) {
        case JobKind::Compress:
            return job.Compress();
        case JobKind::Expand:
            return job.Expand();
        case JobKind::ReportArchive:
            return job.ReportArchive();
        case JobKind::None:
            // Nothing was asked: the caller must not take this for a finished job.
            return {JobOutcome::Failed};
        }
    } catch (const basic::Error& e) {
        // A failure outside the steps that report their own (a malformed path...).
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Erreur de compression !") + CRLF + CRLF + e.Description(), ui::vbCritical);
    }
    return {JobOutcome::Failed};
}

// The codes are the numbers of zip::ZipResult. They are not those of UnzipResultText: 9 means a
// stopped process here and a file not found there, so a code must go to the function of its own
// direction.
QString ZipResultText(int code) {
    switch (code) {
    case 1:
        return T(
            "Busy, can 't enter now - You tried to initiate another zip action within the same thread of "
            "execution before the last operation completes.  This could happen if your program tries to zip "
            "from within one of the event handlers.");
    case 2:
        return T(
            "Unexpected end of ZIP file - When you add to an existing ZIP file, the original ZIP file "
            "contents "
            "are tested and intersecting item entries are removed so they can be replaced with new data. If "
            "the existing Zip file is corrupted, then the process of copying existing entries could fail as "
            "the zip library tries to extract more data than was found for the specified item in the ZIP "
            "file.");
    case 3:
        return T("ZIP file structure invalid - The internal organization of the existing ZIP file has been "
                 "damaged. Try fixing the ZIP file.  Be sure to make a backup copy first.");
    case 4:
        return T("Pas assez de mémoire. Fermez des applications et recommencez");
    case 5:
        return T("Erreur interne");
    case 6:
        return T("La taille des données à compresser est trop importante. Compression impossible");
    case 7:
        return T("La dimension du commentaire spécifié est trop importante. Compression impossible");
    case 8:
        return T("Mémoire insuffisante pour compresser le fichier");
    case 9:
        return T("L'application a stoppé le processus");
    case 10:
        return T("Impossible de créer un fichier temporaire");
    case 11:
        return T(
            "Impossible de lire le fichier à compresser. Le fichier est peut être verrouillé par une autre "
            "application ou un autre utilisateur");
    case 12:
        return T("Rien à faire : Vous n'avez pas spécifié de fichiers à compresser");
    case 13:
        return T("Vous n'avez pas spécifié de nom pour l'archive");
    case 14:
        return T(
            "Erreur d'écriture. Le disque est probablement plein ou une autre application a verrouillé le "
            "fichier compressé");
    case 15:
        return T("Impossible de générer le fichier compressé. Assurez vous que vous avez les droits "
                 "d'écriture sur "
                 "le répertoire");
    case 16:
        return T("Combinaison de paramètres invalide");
    case 17:
        return T("Impossible de terminer l'opération. Echec à un point critique");
    case 18:
        return T("Fichier non trouvé ou permission de lecture refusée");
    case 19:
        return T("Erreur de support, disque non prêt ou erreur matériel");
    case 20:
        return T("Combinaison invalide de paramètres dans le cadre d'une archive multi-volumes");
    case 21:
        return T("Utilisation incorrecte d'une archive multi volume");
    default:
        // A code without a text of its own is shown by its number.
        return T("Erreur N°") + QString::number(code) + T(" Non définie. Véfifiez la place sur le disque");
    }
}

// Takes the numbers of zip::UnzipResult, as UnzipCodeOf gives them.
QString UnzipResultText(int code) {
    switch (code) {
    case 2:
        return T(
            "Fin de fichier rencontrée - Le fichier compressé est probablement endommagé, vous avez essayé "
            "d'extraire plus de données que ce qu'il y a de disponible dans le fichier compressé.");
    case 3:
        return T(
            "Structure du fichier compressée invalide. L'organisation interne du fichier compressée a été "
            "endommagée. Essayez de réparer avec PKZIP. Prenez soin de faire une copie de sauvegarde "
            "auparavant");
    case 4:
    case 5:
        return T("Pas assez de mémoire. Essayez de fermer des applications et réessayez");
    case 9:
        return T(
            "Fichier non trouvé. Vérifiez vos droits de lecture et d'écriture sur les répertoires spécifiés");
    case 11:
        return T("Aucun fichier à prendre en compte. Le nom du fichier passé n'est pas conforme, vérifiez "
                 "qu'il ne "
                 "contient pas de caractères interdits.");
    case 12:
        return T(
            "This error occurs when you specify a Destination that is the same as the drive on which the ZIP "
            "file is located.  Since you may be removing the media, you can't extract to the same volume.  "
            "This may also be caused when you set the current directory to the same drive as the one "
            "containing the ZIP file and you try to extract to a UNC based path which has no corresponding "
            "drive letter.");
    case 25:
        return T("L'index spécifié ne correspond pas à un fichier dans le fichier compressé");
    case 28:
        return T("Erreur de création du fichier - Il est impératif que l'application puisse accèder en "
                 "lecture et "
                 "en écriture aux fichiers. ") +
               CRLF +
               T("Vérifiez les droits et la place disque. Vérifiez que le fichier à générer n'est pas "
                 "employé par "
                 "une autre application ou un autre utilisateur");
    case 29:
        return T(
            "Impossible d'ouvrir le fichier compressé. Vérifiez qu'il n'est pas actuellement employé par un "
            "autre utilisateur.");
    case 39:
        return T(
            "Erreur de CRC - Le fichier compressé est endommagé. Essayez de le réparer avec PKZIP en prenant "
            "soin de faire au préalable une copie de sauvagarde.");
    case 40:
        return T("Le processus a été interrompu par l'utilisateur.");
    case 41:
        return T("Le fichier a été ignoré car il est encrypté - Le mot de passe est incorrect");
    case 42:
        return T("Le fichier a été ignoré car sa méthode de compression n'a pas été reconnue.");
    case 44:
        return T("Le code de décryption fourni n'est pas correct. Impossible de décompresser");
    case 45:
        return T(
            "Process occupé. Impossible de décompresser un fichier alors qu'une décompression est déjà en "
            "cours.");
    case 46:
        return T("Impossible d'extraire un volume. Il est nécessaire de fournir un nom de fichier");
    case 47:
        return T("La commande de décompression passée est incorrecte");
    case 48:
        return T("Opération abandonnée par l'utilisateur");
    case 49:
        return T("Opération interompue - Le mot de passe spécifié est incorrect");
    case 50:
        return T("Disque plein - Impossible de décompresser");
    default:
        return T("Erreur N°") + QString::number(code) + T(" Non définie. Véfifiez la place sur le disque");
    }
}

// A code supplied by the archive layer itself comes first; the table below serves errors of the
// file system that carry only a general number. A number not listed becomes a critical failure.
int ZipCodeOf(const basic::Error& error) {
    if (const auto code = zip::ZipResultOf(error))
        return static_cast<int>(*code);
    using namespace basic::err;
    switch (error.Number()) {
    case FileNotFound:
    case PathNotFound:
        return static_cast<int>(zip::ZipResult::SourceNotFound);
    case PermissionDenied:
        return static_cast<int>(zip::ZipResult::CannotReadSource);
    case DiskFull:
        return static_cast<int>(zip::ZipResult::WriteError);
    case PathFileAccessError:
        return static_cast<int>(zip::ZipResult::CannotCreateArchive);
    case DeviceIOError:
    case DeviceUnavailable:
    case DiskNotReady:
        return static_cast<int>(zip::ZipResult::MediaError);
    case OutOfMemory:
        return static_cast<int>(zip::ZipResult::NoMemory);
    default:
        return static_cast<int>(zip::ZipResult::CriticalFailure);
    }
}

// The counterpart for reading, with a different table: a refused permission concerns the file to
// create here but the source to read in ZipCodeOf, and a full disk has a code of its own. A number
// not listed counts as an archive that cannot be opened.
int UnzipCodeOf(const basic::Error& error) {
    if (const auto code = zip::UnzipResultOf(error))
        return static_cast<int>(*code);
    using namespace basic::err;
    switch (error.Number()) {
    case FileNotFound:
    case PathNotFound:
        return static_cast<int>(zip::UnzipResult::NotFound);
    case PermissionDenied:
    case PathFileAccessError:
        return static_cast<int>(zip::UnzipResult::CannotCreateFile);
    case DiskFull:
        return static_cast<int>(zip::UnzipResult::DiskFull);
    case OutOfMemory:
        return static_cast<int>(zip::UnzipResult::NoMemory);
    case BadFileNameOrNumber:
        return static_cast<int>(zip::UnzipResult::NoMatchingFile);
    default:
        return static_cast<int>(zip::UnzipResult::CannotOpenArchive);
    }
}

} // namespace Compression

namespace ForMainOnly {

namespace {
// The label is the key in the quotation's text options; writing and reading must use the same one,
// or names already stored are no longer found.
const QString FullNameLabel = QStringLiteral("Full_Name_In_Cache");

// Replaces the last four characters, so "C:\Q\rue.dev" and "C:\Q\rue.DVZ" both give
// "C:\Q\rue.dvz".
QString ArchivePathOf(const QString& path) {
    return basic::Left(path, std::max(0, basic::Len(path) - 4)) + KeepLiteral(QStringLiteral(".dvz"));
}
} // namespace

// Both flags are only ever raised here, so the caller has to set them beforehand. compressed is
// also an input: true sends the name to the archive beside a .DEV path.
void SetFullNameInCache(const QString& path, const QString& name, bool& failed, bool& compressed) {
    if (path.endsWith(KeepLiteral(QStringLiteral(".DVZ")), Qt::CaseInsensitive))
        compressed = true;
    // An archive carries the name as its comment, so it need not be expanded to record it.
    if (compressed) {
        if (!Compression::AddCommentToZip(ArchivePathOf(path), name).isEmpty())
            failed = true;
        return;
    }
    db::DatabasePtr database;
    try {
        database = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, true);
        SetQuotationTextOption(*database, KeepLiteral(FullNameLabel), name);
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "working copy not recorded in" << path << e.Number() << e.Description();
        failed = true;
    }
    // Set as soon as the opening has succeeded, so the database is closed even when writing the
    // option failed. An error in closing is logged and does not raise failed.
    if (database) {
        try {
            database->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcCompression) << "closing" << path << e.Number() << e.Description();
        }
    }
}

// Reads what SetFullNameInCache wrote, from the same two places. An empty result stands both for
// no recorded name and for a failed reading.
QString GetFullNameInCache(const QString& path, bool compressed) {
    if (compressed) {
        const QString comment = Compression::GetCommentInZip(ArchivePathOf(path));
        // The error text of GetCommentInZip starts with these letters and must not be returned as
        // a name.
        if (basic::Left(comment, 3).compare(QStringLiteral("ERR"), Qt::CaseInsensitive) == 0)
            return {};
        return comment;
    }
    QString result;
    db::DatabasePtr database;
    try {
        database = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, true);
        // An absent option is not an error and leaves the result empty.
        if (const auto value = GetQuotationTextOption(*database, KeepLiteral(FullNameLabel)))
            result = basic::Trim(*value);
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "working copy not read from" << path << e.Number() << e.Description();
        result.clear();
    }
    // Closed after a failed reading too; an error in closing does not affect the name already
    // read.
    if (database) {
        try {
            database->Close();
        } catch (const basic::Error&) {
        }
    }
    return result;
}

} // namespace ForMainOnly
