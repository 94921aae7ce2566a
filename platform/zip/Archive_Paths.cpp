// The operations on Windows paths: each maps its paths through the drive table and runs the
// native operation. A path that cannot be mapped fails with the code of the side it belongs to,
// so that callers see only this layer's numbers.
#include "platform/zip/Archive.h"

#include "platform/fs/Path.h"

namespace zip {

namespace {

// An empty path passes through unmapped, so the native operation reports it with its own code:
// Reader and ExtractTo, for instance, raise InvalidCommand. The type of `failure` selects the
// ErrorNumber overload, and so the side: UnzipResult::NotFound becomes 36109,
// ZipResult::SourceNotFound 36018.
template <typename Code> QString Mapped(const QString& windowsPath, Code failure) {
    if (windowsPath.isEmpty())
        return {};
    try {
        return fs::ToNative(windowsPath);
    } catch (const basic::Error&) {
        // The message carries the Windows path as the caller gave it, since no native one exists
        // here.
        throw basic::Error(ErrorNumber(failure), Describe(failure) + QStringLiteral(" : ") + windowsPath);
    }
}

// Maps the path only to see how that fails: an unavailable device gives MediaError (36019),
// anything else, success included, CannotCreateArchive (36015).
ZipResult ArchiveFailure(const QString& windowsPath) {
    try {
        fs::ToNative(windowsPath);
    } catch (const basic::Error& e) {
        if (e.Number() == basic::err::DeviceUnavailable)
            return ZipResult::MediaError;
    }
    return ZipResult::CannotCreateArchive;
}

// Keeps the order, which decides the items' positions. One source that cannot be mapped throws
// here, before the native operation has started.
std::vector<Source> MappedSources(const std::vector<Source>& sources) {
    std::vector<Source> mapped;
    mapped.reserve(sources.size());
    for (const Source& source : sources)
        mapped.push_back({Mapped(source.path, ZipResult::SourceNotFound), source.storedName});
    return mapped;
}

QString MappedArchiveToWrite(const QString& archive) {
    if (archive.isEmpty())
        return {};
    // The failure code is an argument, so it is worked out first: a path that maps well is mapped
    // twice.
    return Mapped(archive, ArchiveFailure(archive));
}

} // namespace

void Create(const QString& archive, const std::vector<Source>& sources, const Progress& progress,
            const QString& comment) {
    CreateNative(MappedArchiveToWrite(archive), MappedSources(sources), progress, comment);
}

void AddFiles(const QString& archive, const std::vector<Source>& sources, const Progress& progress) {
    AddFilesNative(MappedArchiveToWrite(archive), MappedSources(sources), progress);
}

void AddData(const QString& archive, const std::vector<Data>& items, const Progress& progress) {
    AddDataNative(MappedArchiveToWrite(archive), items, progress);
}

std::vector<Data> ReadAll(const QString& archive, const Progress& progress) {
    return ReadAllNative(Mapped(archive, UnzipResult::NotFound), progress);
}

std::vector<Item> List(const QString& archive) {
    return ListNative(Mapped(archive, UnzipResult::NotFound));
}

void Extract(const QString& archive, int index, const QString& target, const Progress& progress) {
    ExtractNative(Mapped(archive, UnzipResult::NotFound), index,
                  Mapped(target, UnzipResult::CannotCreateFile), progress);
}

// `name` is a stored name inside the archive, not a path, so it goes on unmapped.
void ExtractByName(const QString& archive, const QString& name, const QString& target,
                   const Progress& progress) {
    ExtractByNameNative(Mapped(archive, UnzipResult::NotFound), name,
                        Mapped(target, UnzipResult::CannotCreateFile), progress);
}

// A folder that cannot be mapped gives CannotCreateFile, whereas one that maps but does not exist
// gives NotFound from the native operation.
void ExtractAll(const QString& archive, const QString& folder, const Progress& progress) {
    ExtractAllNative(Mapped(archive, UnzipResult::NotFound), Mapped(folder, UnzipResult::CannotCreateFile),
                     progress);
}

void Test(const QString& archive, int index, const Progress& progress) {
    TestNative(Mapped(archive, UnzipResult::NotFound), index, progress);
}

// Both paths fail with NotFound, so only the path in the message tells which one was refused.
void TestAgainstSource(const QString& archive, int index, const QString& source, const Progress& progress) {
    TestAgainstSourceNative(Mapped(archive, UnzipResult::NotFound), index,
                            Mapped(source, UnzipResult::NotFound), progress);
}

QString Comment(const QString& archive) {
    return CommentNative(Mapped(archive, UnzipResult::NotFound));
}

// Counts as a write, so an unmappable archive fails with a ZipResult number here, but with
// UnzipResult::NotFound in Comment.
void SetComment(const QString& archive, const QString& comment) {
    SetCommentNative(MappedArchiveToWrite(archive), comment);
}

} // namespace zip
