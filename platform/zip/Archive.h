#pragma once
#include "platform/basic/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Standard zip archives: creating them from files, adding to them, listing, extracting and testing
// their items, and their archive comment.
//
// Every operation exists twice: the plain name takes Windows paths (mapped through the drive table
// of platform/fs at the last moment), the `...Native` name takes native paths.
//
// Failures are thrown as basic::Error. Their numbers carry the result code of the component the
// callers were written against, so that a caller can show the message it associates with that code:
//   - operations that write an archive (Create, AddFiles, SetComment) fail with
//     ZipErrorBase + ZipResult (36001 to 36021);
//   - operations that read one (List, Extract, ExtractByName, ExtractAll, Test, Comment) fail with
//     UnzipErrorBase + UnzipResult (36102 to 36150).
// ZipResultOf/UnzipResultOf give the code back from an error.
//
// Writing is all or nothing. A new archive is written under a temporary name in the target's
// folder and renamed over the target only once it is complete, so an existing archive is replaced
// only by a finished one, and a stopped or failed creation leaves no file behind. Changes to an
// existing archive (AddFiles, SetComment) are committed the same way: the archive is rewritten
// beside itself and the rewrite replaces it in one rename; on failure the archive is unchanged.
// An extracted item is also written under a temporary name and renamed over its target.
//
// Sharing: an archive is read under an fs::FileLock (read access, denying writers), so an archive
// that another opener holds denying reads cannot be read (UnzipResult::CannotOpenArchive), and no
// archive or extracted file that an opener holds is replaced (ZipResult::WriteError,
// UnzipResult::CannotCreateFile).
//
// Comments: the archive comment is read as UTF-8 when its bytes are valid UTF-8, otherwise as
// Windows-1252 (the archives of the earlier Windows versions). New comments are always written
// in UTF-8: the text then reads back exactly whatever it holds, Linux tools show it as typed, and
// for the plain ASCII paths that the comments normally hold the bytes are the same as before.
//
// One job at a time: an operation started while another runs (typically from a progress
// callback that lets pending events run) fails at once with ZipResult::Busy or UnzipResult::Busy.
namespace zip {

inline constexpr int32_t ZipErrorBase = 36000;
inline constexpr int32_t UnzipErrorBase = 36100;

// Failures of the operations that write an archive.
enum class ZipResult : int {
    Ok = 0,
    Busy = 1,                 // another job of this layer is running
    UnexpectedEnd = 2,        // the existing archive ends before its items do
    InvalidStructure = 3,     // the existing archive is damaged or is no zip archive
    NoMemory = 4,             // memory exhausted
    Internal = 5,             // the zip library failed inside
    TooLarge = 6,             // data beyond what the archive format can hold
    CommentTooLong = 7,       // comment longer than 65,535 bytes
    NoMemoryForFile = 8,      // memory exhausted while compressing one file
    Stopped = 9,              // the progress callback asked to stop
    CannotCreateTemp = 10,    // no temporary file in the archive's folder
    CannotReadSource = 11,    // a source file exists but cannot be read
    NothingToDo = 12,         // no file given
    NoArchiveName = 13,       // empty archive path
    WriteError = 14,          // writing failed (disk full) or the archive is held by another opener
    CannotCreateArchive = 15, // the archive's folder is missing or not writable
    InvalidParameters = 16,   // two items with one stored name, an empty stored name...
    CriticalFailure = 17,     // the finished archive could not take the target's name
    SourceNotFound = 18,      // a source file does not exist
    MediaError = 19,          // device not ready, input/output error
    MultiVolumeParameters = 20,
    MultiVolumeUse = 21, // a split archive, which this layer does not handle
};

// Failures of the operations that read an archive.
enum class UnzipResult : int {
    Ok = 0,
    UnexpectedEnd = 2,      // the archive ends before the data of an item
    InvalidStructure = 3,   // damaged archive, or a file that is no zip archive
    NoMemory = 4,           // memory exhausted
    NotFound = 9,           // the archive does not exist, or the target's folder does not
    NoMatchingFile = 11,    // no item of that name, or a name that would leave the target folder
    SameVolume = 12,        // (not raised here: kept for the callers' table)
    NoSuchItem = 25,        // no item at that position
    CannotCreateFile = 28,  // the target cannot be written or is held by another opener
    CannotOpenArchive = 29, // the archive cannot be opened: unreadable, or held denying reads
    CrcError = 39,          // the data of an item does not match its checksum
    Interrupted = 40,       // the progress callback asked to stop
    Encrypted = 41,         // the item is encrypted
    UnknownMethod = 42,     // compression method not supported
    BadPassword = 44,       // (not raised here)
    Busy = 45,              // another job of this layer is running
    VolumeNeedsName = 46,   // (not raised here)
    InvalidCommand = 47,    // empty archive or target path
    Aborted = 48,           // (not raised here: stops are Interrupted)
    PasswordAborted = 49,   // (not raised here)
    DiskFull = 50,          // no space left for the extracted data
};

// A short French description of the condition, used as the error's description.
QString Describe(ZipResult code);
QString Describe(UnzipResult code);

constexpr int32_t ErrorNumber(ZipResult code) {
    return ZipErrorBase + static_cast<int32_t>(code);
}
constexpr int32_t ErrorNumber(UnzipResult code) {
    return UnzipErrorBase + static_cast<int32_t>(code);
}

// The code of an error raised by this layer; nullopt for an error of another kind or side.
std::optional<ZipResult> ZipResultOf(const basic::Error& error);
std::optional<UnzipResult> UnzipResultOf(const basic::Error& error);

// Called while a job runs: a status text and the share of the job done (0 to 100). Returning
// false asks the job to stop; it then fails with ZipResult::Stopped or UnzipResult::Interrupted.
using Progress = std::function<bool(const QString& status, int percent)>;

// A file to put into an archive. An empty stored name stores the file under its own file name.
// Stored names use "/" between folders.
struct Source {
    QString path;
    QString storedName;
};

// An item to put into an archive from bytes in memory, under its stored name ("/" between
// folders).
struct Data {
    QString storedName;
    QByteArray bytes;
};

struct Item {
    int index = 0; // position in the archive, from 0
    QString name;  // stored name
    int64_t size = 0;
    int64_t compressedSize = 0;
    uint32_t crc = 0;
    QDateTime modified; // local time; invalid when the archive does not say
    bool isFolder = false;
    bool encrypted = false;
};

// True while a job of this layer runs.
bool IsBusy();

// Whether `name`, a file in the folder of the archive `archiveFileName` (compared without regard to
// case), is the partial copy of a write to that archive which this computer stopped: its writing
// process is gone. A partial copy of a write at work, or of another computer, is not.
bool IsLeftoverOfWrite(const QString& archiveFileName, const QString& name);

// Writes a new archive holding the sources in their order (item 0 = the first source), deflated
// at level 5, with the comment; an existing file of that name is replaced once the new archive is
// complete.
void Create(const QString& archive, const std::vector<Source>& sources, const Progress& progress = {},
            const QString& comment = {});
void CreateNative(const QString& archive, const std::vector<Source>& sources, const Progress& progress = {},
                  const QString& comment = {});

// Adds the sources after the existing items; a source whose stored name is already in the archive
// replaces that item at its position. A missing archive is created.
void AddFiles(const QString& archive, const std::vector<Source>& sources, const Progress& progress = {});
void AddFilesNative(const QString& archive, const std::vector<Source>& sources,
                    const Progress& progress = {});

// Adds items made from bytes in memory, as AddFiles adds files: after the existing items, an item
// whose stored name is already in the archive replacing that item at its position. The items left
// as they were are copied as they are stored, not compressed again. A missing archive is created.
void AddData(const QString& archive, const std::vector<Data>& items, const Progress& progress = {});
void AddDataNative(const QString& archive, const std::vector<Data>& items, const Progress& progress = {});

std::vector<Item> List(const QString& archive);
std::vector<Item> ListNative(const QString& archive);

// Writes the item at `index` (from 0) to the target file, whatever name it was stored under.
// Parent folders of the target are not created.
void Extract(const QString& archive, int index, const QString& target, const Progress& progress = {});
void ExtractNative(const QString& archive, int index, const QString& target, const Progress& progress = {});

// The same for the first item stored under `name` (compared without regard to case, "\" and "/"
// alike).
void ExtractByName(const QString& archive, const QString& name, const QString& target,
                   const Progress& progress = {});
void ExtractByNameNative(const QString& archive, const QString& name, const QString& target,
                         const Progress& progress = {});

// Every item's bytes, in the archive's order (folders left out), each read through and checked
// against its checksum; nothing is written.
std::vector<Data> ReadAll(const QString& archive, const Progress& progress = {});
std::vector<Data> ReadAllNative(const QString& archive, const Progress& progress = {});

// Writes every item under the folder, following the stored names (folders created as needed).
// Every stored name is checked before anything is written: an absolute name, a drive letter or a
// ".." component fails the job with UnzipResult::NoMatchingFile. A stop keeps the items already
// written and removes none but the one under way.
void ExtractAll(const QString& archive, const QString& folder, const Progress& progress = {});
void ExtractAllNative(const QString& archive, const QString& folder, const Progress& progress = {});

// Reads the item at `index` through, checking its data against its checksum; writes nothing.
void Test(const QString& archive, int index, const Progress& progress = {});
void TestNative(const QString& archive, int index, const Progress& progress = {});

// Reads the item at `index` through and checks that it holds exactly the bytes of the file
// `source` now, and that its stored checksum and size are the file's: the check of an archive
// just written from that file. A difference fails with UnzipResult::CrcError, a size that differs
// with UnzipResult::UnexpectedEnd, a source that cannot be read with UnzipResult::NotFound. Large
// items that this layer deflated are inflated on several cores.
void TestAgainstSource(const QString& archive, int index, const QString& source,
                       const Progress& progress = {});
void TestAgainstSourceNative(const QString& archive, int index, const QString& source,
                             const Progress& progress = {});

// The archive comment; empty when there is none.
QString Comment(const QString& archive);
QString CommentNative(const QString& archive);

// Replaces the archive comment, leaving the items as they are; an empty text removes it.
void SetComment(const QString& archive, const QString& comment);
void SetCommentNative(const QString& archive, const QString& comment);

} // namespace zip
