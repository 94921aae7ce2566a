// Writing archives: new ones, items added to existing ones, and their comment, each change
// committed whole or not at all.
#include "platform/zip/ArchiveImpl.h"

#include "platform/zip/PieceDeflate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zip {

namespace {

constexpr int CompressionLevel = 5;

bool FolderWritable(const QString& folder) {
    return access(Encoded(folder).constData(), W_OK | X_OK) == 0;
}

std::optional<fs::FileLock> LockSourceForReading(const QString& nativePath) {
    try {
        return fs::FileLock::AcquireNative(nativePath, fs::Access::Read, fs::Share::Shared);
    } catch (const basic::Error& e) {
        if (e.Number() == basic::err::FileNotFound)
            Fail(ZipResult::SourceNotFound, nativePath);
        Fail(ZipResult::CannotReadSource, nativePath);
    }
}

// This computer's name as the partial files of a write name it: letters, digits and "-" only.
QString WriterHost() {
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host)
        if (!c.isLetterOrNumber() && c != u'-')
            c = u'-';
    return host.isEmpty() ? QStringLiteral("local") : host;
}

ZipResult ZipCodeFor(const zip_error_t* error) {
    const int system = zip_error_code_system(error);
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_CANCELLED:
        return ZipResult::Stopped;
    case ZIP_ER_TMPOPEN:
        return ZipResult::CannotCreateTemp;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
        return system == EIO ? ZipResult::MediaError : ZipResult::WriteError;
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
        return ZipResult::CriticalFailure;
    case ZIP_ER_MEMORY:
        return ZipResult::NoMemory;
    case ZIP_ER_OPEN:
        return system == ENOENT ? ZipResult::SourceNotFound : ZipResult::CannotReadSource;
    case ZIP_ER_NOENT:
        return ZipResult::SourceNotFound;
    case ZIP_ER_READ:
        return system == EIO ? ZipResult::MediaError : ZipResult::CannotReadSource;
    case ZIP_ER_EOF:
        return ZipResult::UnexpectedEnd;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_COMPRESSED_DATA:
        return ZipResult::InvalidStructure;
    case ZIP_ER_MULTIDISK:
        return ZipResult::MultiVolumeUse;
    case ZIP_ER_EXISTS:
    case ZIP_ER_INVAL:
        return ZipResult::InvalidParameters;
    default:
        return ZipResult::Internal;
    }
}

[[noreturn]] void FailFrom(zip_t* archive, const QString& about) {
    Fail(ZipCodeFor(zip_get_error(archive)), about);
}

// Calls the caller's progress from the library's commit, and turns its stop into a cancel.
struct CommitState {
    Reporter* reporter = nullptr;
    QString status;
    int floor = 0; // the share of the progress reported before the commit
};

void OnCommitProgress(zip_t*, double fraction, void* state) {
    auto* s = static_cast<CommitState*>(state);
    s->reporter->Report(s->status, s->floor + static_cast<int>(fraction * (100 - s->floor)));
}

int OnCommitCancel(zip_t*, void* state) {
    return static_cast<CommitState*>(state)->reporter->Stopped() ? 1 : 0;
}

// An item to add: a file, held for reading until the archive is written, or bytes in memory.
struct PreparedSource {
    QString nativePath;
    QString storedName;
    std::optional<fs::FileLock> lock;
    const QByteArray* bytes = nullptr;

    int64_t Size() const { return bytes ? bytes->size() : QFileInfo(nativePath).size(); }
    const QString& About() const { return bytes ? storedName : nativePath; }
};

// The stored name of a new item, unique among those prepared before it.
QString StoredName(const QString& given, const QString& about, const std::vector<PreparedSource>& earlier) {
    QString stored = NormalisedName(given);
    if (stored.isEmpty() || stored.endsWith(QLatin1Char('/')))
        Fail(ZipResult::InvalidParameters, about);
    for (const PreparedSource& e : earlier)
        if (e.storedName == stored)
            Fail(ZipResult::InvalidParameters, stored);
    return stored;
}

std::vector<PreparedSource> Prepare(const std::vector<Source>& sources) {
    if (sources.empty())
        Fail(ZipResult::NothingToDo);
    std::vector<PreparedSource> prepared;
    prepared.reserve(sources.size());
    for (const Source& source : sources) {
        if (source.path.isEmpty())
            Fail(ZipResult::NothingToDo);
        const QFileInfo info(source.path);
        if (!info.exists())
            Fail(ZipResult::SourceNotFound, source.path);
        if (info.isDir() || !info.isReadable())
            Fail(ZipResult::CannotReadSource, source.path);
        QString stored = StoredName(source.storedName.isEmpty() ? info.fileName() : source.storedName, source.path,
                                    prepared);
        prepared.push_back({source.path, stored, LockSourceForReading(source.path)});
    }
    return prepared;
}

std::vector<PreparedSource> Prepare(const std::vector<Data>& items) {
    if (items.empty())
        Fail(ZipResult::NothingToDo);
    std::vector<PreparedSource> prepared;
    prepared.reserve(items.size());
    for (const Data& item : items) {
        QString stored = StoredName(item.storedName, item.storedName, prepared);
        prepared.push_back({QString(), stored, std::nullopt, &item.bytes});
    }
    return prepared;
}

QByteArray CommentBytes(const QString& comment) {
    const QByteArray bytes = comment.toUtf8();
    if (bytes.size() > 0xFFFF)
        Fail(ZipResult::CommentTooLong);
    return bytes;
}

// The deflated bytes of one source, handed to the library as data already compressed: it copies
// them as they are and writes the sizes and checksum given here.
struct Precompressed {
    detail::Deflated data;
    time_t modified = 0;
    size_t piece = 0;
    qsizetype offset = 0;
    zip_error_t error;
};

zip_int64_t PrecompressedCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* s = static_cast<Precompressed*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s->piece = 0;
        s->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        zip_uint64_t written = 0;
        while (written < length && s->piece < s->data.pieces.size()) {
            const QByteArray& piece = s->data.pieces[s->piece];
            const zip_uint64_t n = std::min<zip_uint64_t>(length - written, zip_uint64_t(piece.size() - s->offset));
            std::memcpy(out + written, piece.constData() + s->offset, n);
            written += n;
            s->offset += qsizetype(n);
            if (s->offset == piece.size()) {
                ++s->piece;
                s->offset = 0;
            }
        }
        return zip_int64_t(written);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                    ZIP_STAT_ENCRYPTION_METHOD;
        st->size = zip_uint64_t(s->data.size);
        st->comp_size = zip_uint64_t(s->data.compressedSize);
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->crc = s->data.crc;
        st->mtime = s->modified;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Share of a write's progress taken by deflating before the library's commit.
constexpr int DeflateShare = 90;

// A large source deflated on every core; nullptr when it is small, cannot be mapped or zlib
// fails, and the library then deflates it in its single pass. A stop asked meanwhile fails.
zip_source_t* DeflatedAhead(const PreparedSource& source, Reporter& reporter, const QString& status,
                            int64_t& done, int64_t total) {
    QFile file(source.nativePath);
    const char* bytes = nullptr;
    int64_t size = 0;
    if (source.bytes) {
        bytes = source.bytes->constData();
        size = source.bytes->size();
    } else if (file.open(QIODevice::ReadOnly) && file.size() >= detail::kSmallestSplit) {
        size = file.size();
        bytes = reinterpret_cast<const char*>(file.map(0, size));
    }
    if (!bytes || size < detail::kSmallestSplit)
        return nullptr;
    auto percent = [&](int64_t bytes) { return total > 0 ? int(bytes * DeflateShare / total) : 0; };
    std::optional<detail::Deflated> deflated =
        detail::DeflateInPieces(bytes, size, CompressionLevel,
                                [&](int64_t bytes, int64_t) { return reporter.Report(status, percent(done + bytes)); });
    if (!source.bytes)
        file.unmap(reinterpret_cast<uchar*>(const_cast<char*>(bytes)));
    if (reporter.Stopped())
        Fail(ZipResult::Stopped, source.About());
    done += size;
    if (!deflated)
        return nullptr;
    auto* state = new Precompressed;
    state->data = std::move(*deflated);
    state->modified = source.bytes ? std::time(nullptr)
                                   : QFileInfo(source.nativePath).lastModified().toSecsSinceEpoch();
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* data = zip_source_function_create(PrecompressedCallback, state, &error);
    zip_error_fini(&error);
    if (!data) {
        zip_error_fini(&state->error);
        delete state;
        Fail(ZipResult::NoMemory, source.About());
    }
    return data;
}

// Adds the sources to the archive; the large ones are deflated here, the others by the commit.
// Returns the share of the progress already reported.
int AddSources(zip_t* archive, const std::vector<PreparedSource>& sources, zip_flags_t flags, Reporter& reporter,
               const QString& status) {
    if (!reporter.Report(status, 0))
        Fail(ZipResult::Stopped);
    int64_t total = 0;
    for (const PreparedSource& source : sources) {
        const int64_t size = source.Size();
        if (size >= detail::kSmallestSplit)
            total += size;
    }
    int64_t done = 0;
    for (const PreparedSource& source : sources) {
        zip_source_t* data = DeflatedAhead(source, reporter, status, done, total);
        const bool ahead = data != nullptr;
        if (!data) {
            zip_error_t error;
            zip_error_init(&error);
            // Bytes in memory stay the caller's until the archive is written.
            data = source.bytes ? zip_source_buffer_create(source.bytes->constData(),
                                                           zip_uint64_t(source.bytes->size()), 0, &error)
                                : zip_source_file_create(Encoded(source.nativePath).constData(), 0, -1, &error);
            if (!data) {
                const ZipResult code = ZipCodeFor(&error);
                zip_error_fini(&error);
                Fail(code, source.About());
            }
            zip_error_fini(&error);
        }
        const QByteArray name = source.storedName.toUtf8();
        const zip_int64_t index = zip_file_add(archive, name.constData(), data, flags | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            FailFrom(archive, source.storedName);
        }
        // Data deflated ahead keeps the method it says it has: the library copies it untouched.
        if (!ahead && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                               CompressionLevel) != 0)
            FailFrom(archive, source.storedName);
    }
    return total > 0 ? DeflateShare : 0;
}

// Runs the library's commit with progress and stop; on failure the archive's changes are dropped.
// When the commit rewrites an existing archive in place, `replaced` names it, so that nobody
// opens it while the rewrite takes its place.
void Commit(ArchivePtr& archive, Reporter& reporter, const QString& status, const QString& about,
            const QString& replaced = {}, int floor = 0) {
    CommitState state{&reporter, status, floor};
    zip_register_progress_callback_with_state(archive.get(), 0.01, OnCommitProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(archive.get(), OnCommitCancel, nullptr, &state);
    if (!reporter.Report(status, floor))
        Fail(ZipResult::Stopped, about);
    auto close = [&] {
        if (zip_close(archive.get()) != 0) {
            if (reporter.Stopped())
                Fail(ZipResult::Stopped, about);
            FailFrom(archive.get(), about);
        }
        archive.release();
    };
    if (replaced.isEmpty())
        close();
    else
        WhileFree(replaced, ZipResult::WriteError, close);
    // Once committed the change is made: a stop asked now can no longer undo it.
    reporter.Report(status, 100);
}

void CheckArchiveFolder(const QString& archive) {
    if (archive.isEmpty())
        Fail(ZipResult::NoArchiveName);
    const QFileInfo info(archive);
    if (info.isDir() || !info.absoluteDir().exists() || !FolderWritable(info.absolutePath()))
        Fail(ZipResult::CannotCreateArchive, archive);
    if (info.exists() && HeldByAnother(archive))
        Fail(ZipResult::WriteError, archive);
}

// A fresh, unused name beside the target; the empty file keeps the name ours until the rename.
// The name carries the computer and the process that write it: the library writes its own copy
// under a longer name and renames it over ours, so no lock on a file would last the whole write,
// and a partial file left by a stopped write is told from one at work by its writer alone.
QString ReserveTemporary(const QString& target, mode_t& mode) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            info.absolutePath() + QStringLiteral("/.%1.%2.%3.%4.tmp")
                                      .arg(info.fileName(), WriterHost())
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd = open(Encoded(name).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st;
            mode = fstat(fd, &st) == 0 ? (st.st_mode & 07777) : 0644;
            close(fd);
            return name;
        }
        if (errno != EEXIST)
            Fail(errno == ENOSPC ? ZipResult::WriteError : ZipResult::CannotCreateTemp, target);
    }
    Fail(ZipResult::CannotCreateTemp, target);
}

class TemporaryName {
public:
    explicit TemporaryName(QString path) : path_(std::move(path)) {}
    ~TemporaryName() {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    const QString& path() const { return path_; }
    void Release() { path_.clear(); }

private:
    QString path_;
};

void WriteNew(const QString& archive, const std::vector<PreparedSource>& sources, Reporter& reporter,
              const QByteArray& comment) {
    CheckArchiveFolder(archive);
    mode_t mode = 0644;
    TemporaryName temporary(ReserveTemporary(archive, mode));
    struct stat existing;
    if (stat(Encoded(archive).constData(), &existing) == 0)
        mode = existing.st_mode & 07777;

    int code = 0;
    ArchivePtr writer(zip_open(Encoded(temporary.path()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!writer)
        Fail(code == ZIP_ER_MEMORY ? ZipResult::NoMemory : ZipResult::CannotCreateTemp, archive);
    const QString status = QStringLiteral("Compression en cours...");
    const int floor = AddSources(writer.get(), sources, 0, reporter, status);
    if (!comment.isEmpty() && zip_set_archive_comment(writer.get(), comment.constData(),
                                                      static_cast<zip_uint16_t>(comment.size())) != 0)
        FailFrom(writer.get(), archive);
    Commit(writer, reporter, status, archive, {}, floor);

    // A stop asked at the very end still leaves the target as it was.
    if (reporter.Stopped())
        Fail(ZipResult::Stopped, archive);
    chmod(Encoded(temporary.path()).constData(), mode);
    // An opener may have taken the target during the commit: the rename happens only while nobody
    // holds it.
    WhileFree(archive, ZipResult::WriteError, [&] {
        if (std::rename(Encoded(temporary.path()).constData(), Encoded(archive).constData()) != 0)
            Fail(ZipResult::CriticalFailure, archive);
    });
    temporary.Release();
}

// Opens an existing archive for a change that the library commits by rewriting it beside itself
// and renaming the rewrite over it (see Commit).
ArchivePtr OpenForChange(const QString& archive) {
    CheckArchiveFolder(archive);
    int code = 0;
    ArchivePtr writer(zip_open(Encoded(archive).constData(), 0, &code));
    if (!writer) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        ZipResult result = ZipCodeFor(&error);
        zip_error_fini(&error);
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            result = ZipResult::WriteError;
        Fail(result, archive);
    }
    return writer;
}

} // namespace

void CreateNative(const QString& archive, const std::vector<Source>& sources, const Progress& progress,
                  const QString& comment) {
    JobGuard guard(ZipResult::Busy);
    if (archive.isEmpty())
        Fail(ZipResult::NoArchiveName);
    const QByteArray commentBytes = CommentBytes(comment);
    const std::vector<PreparedSource> prepared = Prepare(sources);
    Reporter reporter(progress);
    WriteNew(archive, prepared, reporter, commentBytes);
}

namespace {

void AddPrepared(const QString& archive, const std::vector<PreparedSource>& prepared, const Progress& progress) {
    Reporter reporter(progress);
    if (!QFileInfo::exists(archive)) {
        WriteNew(archive, prepared, reporter, {});
        return;
    }
    ArchivePtr writer = OpenForChange(archive);
    const QString status = QStringLiteral("Compression en cours...");
    const int floor = AddSources(writer.get(), prepared, ZIP_FL_OVERWRITE, reporter, status);
    Commit(writer, reporter, status, archive, archive, floor);
}

} // namespace

void AddFilesNative(const QString& archive, const std::vector<Source>& sources, const Progress& progress) {
    JobGuard guard(ZipResult::Busy);
    if (archive.isEmpty())
        Fail(ZipResult::NoArchiveName);
    AddPrepared(archive, Prepare(sources), progress);
}

void AddDataNative(const QString& archive, const std::vector<Data>& items, const Progress& progress) {
    JobGuard guard(ZipResult::Busy);
    if (archive.isEmpty())
        Fail(ZipResult::NoArchiveName);
    AddPrepared(archive, Prepare(items), progress);
}

bool IsLeftoverOfWrite(const QString& archiveFileName, const QString& name) {
    static const QRegularExpression shape(
        QStringLiteral("^\\.(.+)\\.([A-Za-z0-9-]+)\\.([0-9]+)\\.[0-9a-f]{8}\\.tmp(\\.[A-Za-z0-9]{6})?$"));
    const QRegularExpressionMatch m = shape.match(name);
    if (!m.hasMatch() || m.captured(1).compare(archiveFileName, Qt::CaseInsensitive) != 0 ||
        m.captured(2) != WriterHost())
        return false;
    bool ok = false;
    const qint64 pid = m.captured(3).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // A writer still running (or a process that took its number since) keeps its file.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void SetCommentNative(const QString& archive, const QString& comment) {
    JobGuard guard(ZipResult::Busy);
    if (archive.isEmpty())
        Fail(ZipResult::NoArchiveName);
    const QByteArray bytes = CommentBytes(comment);
    const QFileInfo info(archive);
    if (!info.exists())
        Fail(ZipResult::SourceNotFound, archive);
    ArchivePtr writer = OpenForChange(archive);
    // The library removes an archive left without items when it commits a change to it.
    if (zip_get_num_entries(writer.get(), 0) == 0)
        Fail(ZipResult::NothingToDo, archive);
    const int failed = bytes.isEmpty() ? zip_set_archive_comment(writer.get(), nullptr, 0)
                                       : zip_set_archive_comment(writer.get(), bytes.constData(),
                                                                 static_cast<zip_uint16_t>(bytes.size()));
    if (failed != 0)
        FailFrom(writer.get(), archive);
    const Progress none;
    Reporter reporter(none);
    Commit(writer, reporter, QString(), archive, archive);
}

} // namespace zip
