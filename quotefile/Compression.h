#pragma once
#include "platform/basic/Error.h"

#include <QString>
#include <functional>

class QWidget;

// The settings of one zip or unzip job, as it hands them to the archive layer. A reset puts every
// field back to the value below.
struct ZipCommandSettings {
    int action = 0; // 0 none, 4 add, 8 extract
    QString itemList;
    QString archive;
    QString comment;
    bool commentSwitch = false;
    bool progressEvents = false;
    QString statusText;
    int compressionLevel = 5;
    int itemIndex = 0;
    QString filePattern;
    QString outputName;
    bool testMode = false;
};

// The archive routines: the comment of a .DVZ, which names the working copy of an open quotation,
// the commands that compress or expand quotations chosen by the user (the main window calls them
// from its tools "ID_Compresserundevis" and "ID_Décompresserundevis"), and the job that compresses
// or expands one quotation.
namespace Compression {

// Writes the comment into an existing archive, leaving its items untouched; "" on success, else
// "Erreur N°" followed by the result code.
QString AddCommentToZip(const QString& archive, const QString& comment);
// The archive's comment ("" when it has none); "Erreur N°" followed by the result code when the
// archive cannot be read.
QString GetCommentInZip(const QString& archive);
// Puts the settings of the main window's own zip component back to their defaults.
void ResetZipControl();

// The multi-file commands: an open dialog (several files may be chosen), then the compression
// window for each file in turn; they stop after the first file whose result is not empty.
void CompressQuotations(QWidget* owner = nullptr);
void DecompressQuotations(QWidget* owner = nullptr);

// --- The compression job, which the compression window (forms/ZipUnzip) runs and shows.
//
// Modes: "DEZIPINCACHE" expands item 0 into the cache folder; "KILLARCHIVE" expands beside the
// archive and deletes it; "ZIPCURRENTFILE" writes the .DEV into the named archive and keeps the
// .DEV; empty compresses in place (the .DEV and .BAK give way to the .DVZ) or expands beside the
// archive and keeps it.
//
// Nothing the user holds is lost on a failure: a new archive is written and checked under a
// temporary name and only then takes the target's name; an archive is deleted only after every
// item it holds was extracted and checked; sources are deleted only after a good check. Failures
// and questions go through the message boxes, as the window always showed them.
struct JobRequest {
    QString source;  // the .DEV to compress
    QString archive; // the .DVZ to expand or to write
    QString mode;
    // With "DEZIPINCACHE": where item 0 goes instead of the cache folder, a file that must not
    // exist yet (nothing is deleted to make room for it).
    QString target = {};
};
// A .DEV source asks for a compression, else a .DVZ archive for an expansion; else nothing. The
// report generator's window asks for its one job by the mode kReportArchiveMode: its file into
// DEVIS.ZIP beside it, then tested.
enum class JobKind { None, Compress, Expand, ReportArchive };
inline const QString kReportArchiveMode = QStringLiteral("REPORTARCHIVE");
JobKind KindOf(const JobRequest& request);

enum class JobOutcome {
    Done,
    Failed,
    ArchiveMissing, // the archive to expand is not there
    Canceled,       // an in-place compression that finished after a stop request
};
struct JobResult {
    JobOutcome outcome = JobOutcome::Done;
    // The answer as the dialog strings carry it: "" when done, "ERROR", "Error" for a missing
    // archive, "CANCELED".
    QString Word() const;
};

// What the job tells while it runs, and the user's stop request. Each member may be empty.
struct JobProgress {
    // A new file under way: what is done to it ("Compression de :", "Décompression :",
    // "Vérification de :"), the file read and the file written ("" while an archive is checked).
    std::function<void(const QString& action, const QString& from, const QString& to)> step;
    // The status line and the percentage of the item under way.
    std::function<void(const QString& status, int percent)> progress;
    // Set when the user asks to stop: the file under way is still finished, and an in-place
    // compression then answers Canceled, which ends a series of files.
    const bool* stopRequested = nullptr;
};

// Runs the job once. A request that names no job fails without a message.
JobResult RunJob(const JobRequest& request, const JobProgress& progress = {});

// The message shown for a result code of the zip side (creating) and of the unzip side.
QString ZipResultText(int code);
QString UnzipResultText(int code);
// The code of a failure as the tables know it, for any failure (an error of the file layer is
// mapped onto the same conditions).
int ZipCodeOf(const basic::Error& error);
int UnzipCodeOf(const basic::Error& error);

} // namespace Compression

namespace ForMainOnly {

// Records `name` as the working copy of the quotation file at `path`: the archive comment of a
// .DVZ, the text option "Full_Name_In_Cache" of a .DEV. An empty name clears the record.
// `compressed` becomes true for a .DVZ; `failed` becomes true when the record could not be written.
void SetFullNameInCache(const QString& path, const QString& name, bool& failed, bool& compressed);
// The recorded working copy; "" when none is recorded or anything fails (a comment that starts
// with "ERR" is a failed read and counts as none).
QString GetFullNameInCache(const QString& path, bool compressed);

} // namespace ForMainOnly
