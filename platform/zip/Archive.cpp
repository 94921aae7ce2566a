#include "platform/zip/Archive.h"

#include "platform/basic/Cp1252.h"
#include "platform/fs/FileLock.h"
#include "platform/zip/PieceDeflate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

// The library calls its archive type `struct zip`, which collides with this layer's namespace; the
// type takes another name in this file only (the library's C functions do not see struct names).
#define zip libzip_archive
#include <zip.h>
#undef zip

namespace zip {

namespace {

constexpr int64_t ChunkSize = 256 * 1024;
constexpr int CompressionLevel = 5;

bool busy = false;

[[noreturn]] void Fail(ZipResult code, const QString& about = {}) {
    QString text = Describe(code);
    if (!about.isEmpty())
        text += QStringLiteral(" : ") + about;
    throw basic::Error(ErrorNumber(code), text);
}

[[noreturn]] void Fail(UnzipResult code, const QString& about = {}) {
    QString text = Describe(code);
    if (!about.isEmpty())
        text += QStringLiteral(" : ") + about;
    throw basic::Error(ErrorNumber(code), text);
}

// Progress callbacks may let pending events run, and a handler may then start another job; the
// library's state (open archives, temporary names) must not be shared between two jobs.
template <typename Code> class JobGuard {
public:
    explicit JobGuard(Code busyCode) {
        if (busy)
            Fail(busyCode);
        busy = true;
    }
    ~JobGuard() { busy = false; }
    JobGuard(const JobGuard&) = delete;
    JobGuard& operator=(const JobGuard&) = delete;
};

// Reports to the caller only when something changed, and remembers a stop request.
class Reporter {
public:
    explicit Reporter(const Progress& progress) : progress_(progress) {}
    // False once the caller asked to stop.
    bool Report(const QString& status, int percent) {
        if (stopped_ || !progress_)
            return !stopped_;
        percent = std::clamp(percent, 0, 100);
        if (status == status_ && percent == percent_)
            return true;
        status_ = status;
        percent_ = percent;
        if (!progress_(status, percent))
            stopped_ = true;
        return !stopped_;
    }
    bool Stopped() const { return stopped_; }

private:
    const Progress& progress_;
    QString status_;
    int percent_ = -1;
    bool stopped_ = false;
};

QByteArray Encoded(const QString& nativePath) {
    return QFile::encodeName(nativePath);
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileCloser>;

bool SystemSays(const zip_error_t* error, int errnoValue) {
    return zip_error_code_system(error) == errnoValue;
}

bool FolderWritable(const QString& folder) {
    return access(Encoded(folder).constData(), W_OK | X_OK) == 0;
}

// The archive stays locked for reading while a job reads it, so that an opener denying reads
// (an open quotation keeps its archive that way) makes the job fail instead of reading under it.
std::optional<fs::FileLock> LockForReading(const QString& nativePath, UnzipResult refused) {
    try {
        return fs::FileLock::AcquireNative(nativePath, fs::Access::Read, fs::Share::Shared);
    } catch (const basic::Error& e) {
        if (e.Number() == basic::err::FileNotFound)
            Fail(UnzipResult::NotFound, nativePath);
        Fail(refused, nativePath);
    }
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

bool HeldByAnother(const QString& nativePath) {
    return fs::IsInUseNative(nativePath);
}

// This computer's name as the partial files of a write name it: letters, digits and "-" only.
QString WriterHost() {
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host)
        if (!c.isLetterOrNumber() && c != u'-')
            c = u'-';
    return host.isEmpty() ? QStringLiteral("local") : host;
}

// Runs `action` while no other opener holds `path`, keeping new openers out until it returns;
// a holder makes it fail with `refused`.
template <typename Code, typename F> void WhileFree(const QString& path, Code refused, F&& action) {
    try {
        fs::WhileNotInUse(path, std::forward<F>(action));
    } catch (const basic::Error& e) {
        if (e.Number() == basic::err::PermissionDenied)
            Fail(refused, path);
        throw;
    }
}

// ---- reading ----------------------------------------------------------------------------------

UnzipResult UnzipCodeFor(const zip_error_t* error) {
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return UnzipResult::CrcError;
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return UnzipResult::UnexpectedEnd;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
        return UnzipResult::InvalidStructure;
    case ZIP_ER_MEMORY:
        return UnzipResult::NoMemory;
    case ZIP_ER_NOENT:
        return UnzipResult::NotFound;
    case ZIP_ER_OPEN:
        return SystemSays(error, ENOENT) ? UnzipResult::NotFound : UnzipResult::CannotOpenArchive;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return UnzipResult::Encrypted;
    case ZIP_ER_COMPNOTSUPP:
        return UnzipResult::UnknownMethod;
    case ZIP_ER_INVAL:
        return UnzipResult::NoSuchItem;
    default:
        return UnzipResult::InvalidStructure;
    }
}

class Reader {
public:
    explicit Reader(const QString& nativePath) : path_(nativePath) {
        if (nativePath.isEmpty())
            Fail(UnzipResult::InvalidCommand);
        const QFileInfo info(nativePath);
        if (!info.exists())
            Fail(UnzipResult::NotFound, nativePath);
        if (info.isDir())
            Fail(UnzipResult::CannotOpenArchive, nativePath);
        lock_ = LockForReading(nativePath, UnzipResult::CannotOpenArchive);
        int code = 0;
        archive_.reset(zip_open(Encoded(nativePath).constData(), ZIP_RDONLY, &code));
        if (!archive_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            // The file is there (checked above), so failing to open or read it is a refusal.
            const UnzipResult result = code == ZIP_ER_OPEN || code == ZIP_ER_READ
                                           ? UnzipResult::CannotOpenArchive
                                           : UnzipCodeFor(&error);
            zip_error_fini(&error);
            Fail(result, nativePath);
        }
    }

    zip_t* get() const { return archive_.get(); }
    const QString& path() const { return path_; }

    int Count() const { return static_cast<int>(zip_get_num_entries(archive_.get(), 0)); }

    Item ItemAt(int index) const {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0)
            Fail(UnzipCodeFor(zip_get_error(archive_.get())), path_);
        Item item;
        item.index = index;
        if (st.valid & ZIP_STAT_NAME)
            item.name = QString::fromUtf8(st.name);
        if (st.valid & ZIP_STAT_SIZE)
            item.size = static_cast<int64_t>(st.size);
        if (st.valid & ZIP_STAT_COMP_SIZE)
            item.compressedSize = static_cast<int64_t>(st.comp_size);
        if (st.valid & ZIP_STAT_CRC)
            item.crc = st.crc;
        if (st.valid & ZIP_STAT_MTIME)
            item.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
        item.isFolder = item.name.endsWith(QLatin1Char('/'));
        item.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        return item;
    }

    void CheckIndex(int index) const {
        if (index < 0 || index >= Count())
            Fail(UnzipResult::NoSuchItem, QStringLiteral("%1 (%2)").arg(path_).arg(index));
    }

private:
    QString path_;
    std::optional<fs::FileLock> lock_;
    ArchivePtr archive_;
};

// Chunks handed from the reading thread to the works on them, each work on a thread of its own
// taking the chunks in their order, through a few buffers that go round: what is done with a
// chunk (its checksum, its write) runs while the next ones are inflated, and the works side by
// side. A buffer is filled again once every work is done with it. An item of one chunk is worked
// on where it is read. A failure of a work comes back to the reading thread at its next call; the
// end waits for the chunks under way.
class ChunkPipe {
public:
    using Work = std::function<void(const char*, int64_t)>;

    ChunkPipe(int64_t itemSize, std::vector<Work> works)
        : works_(std::move(works)), worked_(works_.size(), 0) {
        const bool threads = itemSize > ChunkSize;
        for (size_t i = 0; i < (threads ? kBuffers : 1); ++i)
            buffers_[i] = QByteArray(qsizetype(ChunkSize), Qt::Uninitialized);
        try {
            if (threads)
                for (size_t w = 0; w < works_.size(); ++w)
                    threads_.emplace_back([this, w] { Run(w); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~ChunkPipe() { Stop(); }
    ChunkPipe(const ChunkPipe&) = delete;
    ChunkPipe& operator=(const ChunkPipe&) = delete;

    // The buffer to fill next, ChunkSize bytes, once every work on what it held is done.
    char* Next() {
        if (threads_.empty())
            return buffers_[0].data();
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return handed_ - Slowest() < kBuffers || failed_; });
        if (failed_)
            std::rethrow_exception(failed_);
        return buffers_[handed_ % kBuffers].data();
    }
    // The buffer of Next() holds `n` bytes, to be worked on.
    void Hand(int64_t n) {
        if (threads_.empty()) {
            for (const Work& work : works_)
                work(buffers_[0].constData(), n);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            sizes_[handed_ % kBuffers] = n;
            ++handed_;
        }
        changed_.notify_all();
    }
    // Waits until every chunk handed has been worked on.
    void Finish() {
        if (threads_.empty())
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return Slowest() == handed_ || failed_; });
        if (failed_)
            std::rethrow_exception(failed_);
    }

private:
    static constexpr size_t kBuffers = 4;

    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    size_t Slowest() const { return *std::min_element(worked_.begin(), worked_.end()); }

    void Run(size_t w) {
        for (;;) {
            size_t at;
            int64_t n;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return worked_[w] < handed_ || stop_ || failed_; });
                // Stopped before the end only when the reading failed: what is left goes unread.
                if (worked_[w] == handed_ || failed_ || stop_)
                    return;
                at = worked_[w] % kBuffers;
                n = sizes_[at];
            }
            try {
                works_[w](buffers_[at].constData(), n);
            } catch (...) {
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    if (!failed_)
                        failed_ = std::current_exception();
                }
                changed_.notify_all();
                return;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ++worked_[w];
            }
            changed_.notify_all();
        }
    }

    std::vector<Work> works_;
    std::array<QByteArray, kBuffers> buffers_;
    std::array<int64_t, kBuffers> sizes_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t handed_ = 0;
    std::vector<size_t> worked_; // by work
    bool stop_ = false;
    std::exception_ptr failed_;
    std::vector<std::thread> threads_; // last: they start once the rest is in place
};

// The item's bytes as they come out of the archive. A deflated item is read as stored and inflated
// here, its checksum left to the caller, so that it can be worked out on another thread than the
// inflating, the longer half of a read; any other item goes through the library, which checks the
// checksum itself.
class ItemStream {
public:
    ItemStream(const Reader& reader, const Item& item) : item_(item) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(reader.get(), static_cast<zip_uint64_t>(item.index), 0, &st) != 0)
            Fail(UnzipCodeFor(zip_get_error(reader.get())), item.name);
        const zip_uint64_t needed = ZIP_STAT_COMP_METHOD | ZIP_STAT_SIZE | ZIP_STAT_CRC;
        raw_ = (st.valid & needed) == needed && st.comp_method == ZIP_CM_DEFLATE &&
               inflateInit2(&zs_, -MAX_WBITS) == Z_OK;
        file_.reset(zip_fopen_index(reader.get(), static_cast<zip_uint64_t>(item.index),
                                    raw_ ? ZIP_FL_COMPRESSED : 0));
        if (!file_)
            Fail(UnzipCodeFor(zip_get_error(reader.get())), item.name);
        if (raw_)
            input_ = QByteArray(qsizetype(kInput), Qt::Uninitialized);
    }
    ~ItemStream() {
        if (raw_)
            inflateEnd(&zs_);
    }
    ItemStream(const ItemStream&) = delete;
    ItemStream& operator=(const ItemStream&) = delete;

    // Whether the caller must check the bytes against the item's checksum.
    bool LeavesChecksumToCaller() const { return raw_; }

    // Fills `to` with up to `capacity` bytes, as many as there are; 0 at the end.
    int64_t Read(char* to, int64_t capacity) {
        if (!raw_) {
            const zip_int64_t n = zip_fread(file_.get(), to, static_cast<zip_uint64_t>(capacity));
            if (n < 0)
                Fail(UnzipCodeFor(zip_file_get_error(file_.get())), item_.name);
            return n;
        }
        zs_.next_out = reinterpret_cast<Bytef*>(to);
        zs_.avail_out = uInt(capacity);
        while (zs_.avail_out > 0 && !ended_) {
            if (zs_.avail_in == 0) {
                const zip_int64_t n = zip_fread(file_.get(), input_.data(), zip_uint64_t(input_.size()));
                if (n < 0)
                    Fail(UnzipCodeFor(zip_file_get_error(file_.get())), item_.name);
                if (n == 0)
                    Fail(UnzipResult::UnexpectedEnd, item_.name); // stored data ends inside the stream
                zs_.next_in = reinterpret_cast<Bytef*>(input_.data());
                zs_.avail_in = uInt(n);
            }
            const int rc = inflate(&zs_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                ended_ = true;
            else if (rc == Z_MEM_ERROR)
                Fail(UnzipResult::NoMemory, item_.name);
            else if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs_.avail_in == 0))
                Fail(UnzipResult::CrcError, item_.name);
        }
        const int64_t n = capacity - int64_t(zs_.avail_out);
        given_ += n;
        // More or fewer bytes than the directory says is damaged data, as the library has it.
        if (given_ > item_.size || (ended_ && n == 0 && given_ != item_.size))
            Fail(UnzipResult::CrcError, item_.name);
        return n;
    }

private:
    static constexpr int64_t kInput = 64 * 1024;
    const Item& item_;
    FilePtr file_;
    bool raw_ = false;
    z_stream zs_{};
    QByteArray input_;
    bool ended_ = false;
    int64_t given_ = 0;
};

// Reads one item through to its end, checking its data against its checksum, and hands each chunk
// to `sink`, one chunk after the other in their order, on a thread of its own when the item is of
// several chunks: what the sink touches must be left alone by the caller until this returns. `done` and `total` give the
// share of the whole job for progress.
void ReadItem(const Reader& reader, const Item& item, Reporter& reporter, const QString& status,
              int64_t& done, int64_t total, const ChunkPipe::Work& sink) {
    if (item.encrypted)
        Fail(UnzipResult::Encrypted, item.name);
    auto percentOf = [total](int64_t bytes) {
        return total > 0 ? static_cast<int>(bytes * 100 / total) : 100;
    };
    if (!reporter.Report(status, percentOf(done)))
        Fail(UnzipResult::Interrupted);
    ItemStream stream(reader, item);
    const bool check = stream.LeavesChecksumToCaller();
    uLong crc = crc32_z(0L, nullptr, 0);
    std::vector<ChunkPipe::Work> works{sink};
    if (check)
        works.emplace_back([&crc](const char* data, int64_t n) {
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), z_size_t(n));
        });
    ChunkPipe pipe(item.size, std::move(works));
    for (;;) {
        char* buffer = pipe.Next();
        const int64_t n = stream.Read(buffer, ChunkSize);
        if (n == 0)
            break;
        pipe.Hand(n);
        done += n;
        if (!reporter.Report(status, percentOf(done)))
            Fail(UnzipResult::Interrupted);
    }
    pipe.Finish();
    if (check && uint32_t(crc) != item.crc)
        Fail(UnzipResult::CrcError, item.name);
}

// Writes the item under a temporary name beside the target and gives it the target's name only
// once it is complete and checked; any failure leaves the target as it was.
void ExtractTo(const Reader& reader, const Item& item, const QString& target, Reporter& reporter,
               int64_t& done, int64_t total) {
    if (target.isEmpty())
        Fail(UnzipResult::InvalidCommand);
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        Fail(UnzipResult::NotFound, target);
    if (info.isDir() || (info.exists() && HeldByAnother(target)))
        Fail(UnzipResult::CannotCreateFile, target);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(UnzipResult::CannotCreateFile, target);
    const QString status = QStringLiteral("Décompression de %1...").arg(item.name);
    // A working file runs to tens of megabytes: each chunk is written while the next is inflated.
    int64_t written = 0;
    ReadItem(reader, item, reporter, status, done, total, [&](const char* data, int64_t n) {
        if (out.write(data, n) != n) {
            const bool full = out.error() == QFileDevice::ResourceError;
            out.cancelWriting();
            Fail(full ? UnzipResult::DiskFull : UnzipResult::CannotCreateFile, target);
        }
        // The commit syncs the file to the disk: each chunk is sent on as soon as it is written,
        // so that the commit waits for the last ones only.
        ::sync_file_range(out.handle(), written, n, SYNC_FILE_RANGE_WRITE);
        written += n;
    });
    WhileFree(target, UnzipResult::CannotCreateFile, [&] {
        if (!out.commit())
            Fail(out.error() == QFileDevice::ResourceError ? UnzipResult::DiskFull
                                                           : UnzipResult::CannotCreateFile,
                 target);
    });
}

QString NormalisedName(QString name) {
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// A stored name that would land outside the target folder: absolute, with a drive, or climbing.
bool StaysInside(const QString& storedName) {
    const QString name = NormalisedName(storedName);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool Within(const QString& canonicalRoot, const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() &&
           (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/')));
}

QString DecodedComment(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return basic::FromCp1252(bytes);
}

// ---- writing ----------------------------------------------------------------------------------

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

struct PreparedSource {
    QString nativePath;
    QString storedName;
    std::optional<fs::FileLock> lock;
};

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
        QString stored = NormalisedName(source.storedName.isEmpty() ? info.fileName() : source.storedName);
        if (stored.isEmpty() || stored.endsWith(QLatin1Char('/')))
            Fail(ZipResult::InvalidParameters, source.path);
        for (const PreparedSource& earlier : prepared) {
            if (earlier.storedName == stored)
                Fail(ZipResult::InvalidParameters, stored);
        }
        prepared.push_back({source.path, stored, LockSourceForReading(source.path)});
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
    if (!file.open(QIODevice::ReadOnly) || file.size() < detail::kSmallestSplit)
        return nullptr;
    const int64_t size = file.size();
    const uchar* mapped = file.map(0, size);
    if (!mapped)
        return nullptr;
    auto percent = [&](int64_t bytes) { return total > 0 ? int(bytes * DeflateShare / total) : 0; };
    std::optional<detail::Deflated> deflated =
        detail::DeflateInPieces(reinterpret_cast<const char*>(mapped), size, CompressionLevel,
                                [&](int64_t bytes, int64_t) { return reporter.Report(status, percent(done + bytes)); });
    file.unmap(const_cast<uchar*>(mapped));
    if (reporter.Stopped())
        Fail(ZipResult::Stopped, source.nativePath);
    done += size;
    if (!deflated)
        return nullptr;
    auto* state = new Precompressed;
    state->data = std::move(*deflated);
    state->modified = QFileInfo(source.nativePath).lastModified().toSecsSinceEpoch();
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* data = zip_source_function_create(PrecompressedCallback, state, &error);
    zip_error_fini(&error);
    if (!data) {
        zip_error_fini(&state->error);
        delete state;
        Fail(ZipResult::NoMemory, source.nativePath);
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
        const int64_t size = QFileInfo(source.nativePath).size();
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
            data = zip_source_file_create(Encoded(source.nativePath).constData(), 0, -1, &error);
            if (!data) {
                const ZipResult code = ZipCodeFor(&error);
                zip_error_fini(&error);
                Fail(code, source.nativePath);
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

QString Describe(ZipResult code) {
    switch (code) {
    case ZipResult::Ok:
        return QStringLiteral("Opération réussie");
    case ZipResult::Busy:
        return QStringLiteral("Une compression est déjà en cours");
    case ZipResult::UnexpectedEnd:
        return QStringLiteral("Fin inattendue du fichier compressé existant");
    case ZipResult::InvalidStructure:
        return QStringLiteral("Structure du fichier compressé existant invalide");
    case ZipResult::NoMemory:
        return QStringLiteral("Mémoire insuffisante");
    case ZipResult::Internal:
        return QStringLiteral("Erreur interne de compression");
    case ZipResult::TooLarge:
        return QStringLiteral("Données trop volumineuses pour être compressées");
    case ZipResult::CommentTooLong:
        return QStringLiteral("Commentaire trop long");
    case ZipResult::NoMemoryForFile:
        return QStringLiteral("Mémoire insuffisante pour compresser le fichier");
    case ZipResult::Stopped:
        return QStringLiteral("Compression arrêtée à la demande");
    case ZipResult::CannotCreateTemp:
        return QStringLiteral("Impossible de créer un fichier temporaire");
    case ZipResult::CannotReadSource:
        return QStringLiteral("Impossible de lire le fichier à compresser");
    case ZipResult::NothingToDo:
        return QStringLiteral("Aucun fichier à compresser");
    case ZipResult::NoArchiveName:
        return QStringLiteral("Nom du fichier compressé manquant");
    case ZipResult::WriteError:
        return QStringLiteral("Erreur d'écriture du fichier compressé");
    case ZipResult::CannotCreateArchive:
        return QStringLiteral("Impossible de créer le fichier compressé");
    case ZipResult::InvalidParameters:
        return QStringLiteral("Paramètres de compression incorrects");
    case ZipResult::CriticalFailure:
        return QStringLiteral("Impossible de terminer la compression");
    case ZipResult::SourceNotFound:
        return QStringLiteral("Fichier à compresser introuvable");
    case ZipResult::MediaError:
        return QStringLiteral("Erreur de support ou disque non prêt");
    case ZipResult::MultiVolumeParameters:
        return QStringLiteral("Paramètres incorrects pour une archive multi-volumes");
    case ZipResult::MultiVolumeUse:
        return QStringLiteral("Archive multi-volumes non prise en charge");
    }
    return QStringLiteral("Erreur de compression %1").arg(static_cast<int>(code));
}

QString Describe(UnzipResult code) {
    switch (code) {
    case UnzipResult::Ok:
        return QStringLiteral("Opération réussie");
    case UnzipResult::UnexpectedEnd:
        return QStringLiteral("Fin inattendue du fichier compressé");
    case UnzipResult::InvalidStructure:
        return QStringLiteral("Structure du fichier compressé invalide");
    case UnzipResult::NoMemory:
        return QStringLiteral("Mémoire insuffisante");
    case UnzipResult::NotFound:
        return QStringLiteral("Fichier introuvable");
    case UnzipResult::NoMatchingFile:
        return QStringLiteral("Aucun fichier à décompresser sous ce nom");
    case UnzipResult::SameVolume:
        return QStringLiteral("Destination sur le volume du fichier compressé");
    case UnzipResult::NoSuchItem:
        return QStringLiteral("Aucun élément à cette position du fichier compressé");
    case UnzipResult::CannotCreateFile:
        return QStringLiteral("Impossible de créer le fichier décompressé");
    case UnzipResult::CannotOpenArchive:
        return QStringLiteral("Impossible d'ouvrir le fichier compressé");
    case UnzipResult::CrcError:
        return QStringLiteral("Erreur de CRC : fichier compressé endommagé");
    case UnzipResult::Interrupted:
        return QStringLiteral("Décompression interrompue à la demande");
    case UnzipResult::Encrypted:
        return QStringLiteral("Élément crypté");
    case UnzipResult::UnknownMethod:
        return QStringLiteral("Méthode de compression non reconnue");
    case UnzipResult::BadPassword:
        return QStringLiteral("Code de décryptage incorrect");
    case UnzipResult::Busy:
        return QStringLiteral("Une décompression est déjà en cours");
    case UnzipResult::VolumeNeedsName:
        return QStringLiteral("Nom de fichier requis pour extraire un volume");
    case UnzipResult::InvalidCommand:
        return QStringLiteral("Commande de décompression incorrecte");
    case UnzipResult::Aborted:
        return QStringLiteral("Opération abandonnée");
    case UnzipResult::PasswordAborted:
        return QStringLiteral("Mot de passe incorrect");
    case UnzipResult::DiskFull:
        return QStringLiteral("Disque plein");
    }
    return QStringLiteral("Erreur de décompression %1").arg(static_cast<int>(code));
}

std::optional<ZipResult> ZipResultOf(const basic::Error& error) {
    const int32_t code = error.Number() - ZipErrorBase;
    if (code >= 1 && code <= static_cast<int32_t>(ZipResult::MultiVolumeUse))
        return static_cast<ZipResult>(code);
    return std::nullopt;
}

std::optional<UnzipResult> UnzipResultOf(const basic::Error& error) {
    const int32_t code = error.Number() - UnzipErrorBase;
    if (code >= 1 && code <= static_cast<int32_t>(UnzipResult::DiskFull))
        return static_cast<UnzipResult>(code);
    return std::nullopt;
}

bool IsBusy() {
    return busy;
}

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

void AddFilesNative(const QString& archive, const std::vector<Source>& sources, const Progress& progress) {
    JobGuard guard(ZipResult::Busy);
    if (archive.isEmpty())
        Fail(ZipResult::NoArchiveName);
    const std::vector<PreparedSource> prepared = Prepare(sources);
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

std::vector<Item> ListNative(const QString& archive) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    std::vector<Item> items;
    const int count = reader.Count();
    items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(reader.ItemAt(i));
    return items;
}

void ExtractNative(const QString& archive, int index, const QString& target, const Progress& progress) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    reader.CheckIndex(index);
    const Item item = reader.ItemAt(index);
    Reporter reporter(progress);
    int64_t done = 0;
    ExtractTo(reader, item, target, reporter, done, item.size);
}

void ExtractByNameNative(const QString& archive, const QString& name, const QString& target,
                         const Progress& progress) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    const QString wanted = NormalisedName(name);
    const int count = reader.Count();
    for (int i = 0; i < count; ++i) {
        const Item item = reader.ItemAt(i);
        if (NormalisedName(item.name).compare(wanted, Qt::CaseInsensitive) == 0) {
            Reporter reporter(progress);
            int64_t done = 0;
            ExtractTo(reader, item, target, reporter, done, item.size);
            return;
        }
    }
    Fail(UnzipResult::NoMatchingFile, name);
}

void ExtractAllNative(const QString& archive, const QString& folder, const Progress& progress) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    if (folder.isEmpty())
        Fail(UnzipResult::InvalidCommand);
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        Fail(UnzipResult::NotFound, folder);

    const QDir rootDir(root);
    auto pathOf = [&rootDir](const Item& item) {
        return QDir::cleanPath(rootDir.filePath(NormalisedName(item.name)));
    };
    auto folderOf = [&pathOf](const Item& item) {
        return item.isFolder ? pathOf(item) : QFileInfo(pathOf(item)).absolutePath();
    };
    // A folder or file inside the target that is a link to elsewhere must not carry items out of
    // it: the nearest existing ancestor of each item must lie inside.
    auto staysInsideOnDisk = [&](const Item& item) {
        QString existing = folderOf(item);
        while (!QFileInfo::exists(existing) && existing.size() > root.size())
            existing = QFileInfo(existing).absolutePath();
        return Within(root, existing) && !QFileInfo(pathOf(item)).isSymLink();
    };

    std::vector<Item> items;
    int64_t total = 0;
    for (int i = 0; i < reader.Count(); ++i) {
        Item item = reader.ItemAt(i);
        if (!StaysInside(item.name) || !staysInsideOnDisk(item))
            Fail(UnzipResult::NoMatchingFile, item.name);
        total += item.size;
        items.push_back(std::move(item));
    }

    Reporter reporter(progress);
    int64_t done = 0;
    for (const Item& item : items) {
        // Checked again as the folders are made, in case the tree changed since the first pass.
        if (!staysInsideOnDisk(item))
            Fail(UnzipResult::NoMatchingFile, item.name);
        if (!rootDir.mkpath(folderOf(item)))
            Fail(UnzipResult::CannotCreateFile, pathOf(item));
        if (!Within(root, folderOf(item)))
            Fail(UnzipResult::NoMatchingFile, item.name);
        if (!item.isFolder)
            ExtractTo(reader, item, pathOf(item), reporter, done, total);
    }
    if (!reporter.Report(QString(), 100))
        Fail(UnzipResult::Interrupted);
}

void TestNative(const QString& archive, int index, const Progress& progress) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    reader.CheckIndex(index);
    const Item item = reader.ItemAt(index);
    Reporter reporter(progress);
    int64_t done = 0;
    int64_t read = 0;
    ReadItem(reader, item, reporter, QStringLiteral("Vérification de %1...").arg(item.name), done, item.size,
             [&read](const char*, int64_t n) { read += n; });
    if (read != item.size)
        Fail(UnzipResult::UnexpectedEnd, item.name);
}

namespace {

// The item's stored bytes as they lie in the archive, not inflated.
QByteArray CompressedBytes(const Reader& reader, const Item& item, int64_t compressedSize) {
    FilePtr file(zip_fopen_index(reader.get(), static_cast<zip_uint64_t>(item.index), ZIP_FL_COMPRESSED));
    if (!file)
        Fail(UnzipCodeFor(zip_get_error(reader.get())), item.name);
    QByteArray bytes(qsizetype(compressedSize), Qt::Uninitialized);
    int64_t read = 0;
    while (read < compressedSize) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + read, zip_uint64_t(compressedSize - read));
        if (n < 0)
            Fail(UnzipCodeFor(zip_file_get_error(file.get())), item.name);
        if (n == 0)
            Fail(UnzipResult::UnexpectedEnd, item.name);
        read += n;
    }
    return bytes;
}

} // namespace

void TestAgainstSourceNative(const QString& archive, int index, const QString& source,
                             const Progress& progress) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    reader.CheckIndex(index);
    const Item item = reader.ItemAt(index);
    if (item.encrypted)
        Fail(UnzipResult::Encrypted, item.name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(reader.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0)
        Fail(UnzipCodeFor(zip_get_error(reader.get())), archive);

    QFile file(source);
    if (source.isEmpty() || !file.open(QIODevice::ReadOnly))
        Fail(UnzipResult::NotFound, source);
    if (file.size() != item.size)
        Fail(UnzipResult::UnexpectedEnd, item.name);
    const int64_t size = item.size;
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    struct Unmap {
        QFile& file;
        const uchar* at;
        ~Unmap() {
            if (at)
                file.unmap(const_cast<uchar*>(at));
        }
    } unmap{file, mapped};
    const auto* data = reinterpret_cast<const char*>(mapped);

    Reporter reporter(progress);
    const QString status = QStringLiteral("Vérification de %1...").arg(item.name);
    int64_t done = 0;
    if (mapped && (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
        (st.valid & ZIP_STAT_COMP_SIZE)) {
        if (!reporter.Report(status, 0))
            Fail(UnzipResult::Interrupted);
        const QByteArray stream = CompressedBytes(reader, item, int64_t(st.comp_size));
        const bool same = detail::InflatesTo(
            stream.constData(), stream.size(), data, size, item.crc,
            [&](int64_t bytes, int64_t total) { return reporter.Report(status, int(bytes * 100 / total)); });
        if (reporter.Stopped())
            Fail(UnzipResult::Interrupted);
        if (!same)
            Fail(UnzipResult::CrcError, item.name);
        return;
    }
    // Stored, another method, or nothing to map: the library inflates and checks the checksum, and
    // each chunk is compared with the file.
    QByteArray chunk;
    int64_t at = 0; // the sink's own count: `done` belongs to the reading thread
    ReadItem(reader, item, reporter, status, done, size, [&](const char* bytes, int64_t n) {
        bool same = at + n <= size;
        if (same && data) {
            same = std::memcmp(bytes, data + at, size_t(n)) == 0;
        } else if (same) {
            chunk.resize(qsizetype(n));
            same = file.seek(at) && file.read(chunk.data(), n) == n &&
                   std::memcmp(bytes, chunk.constData(), size_t(n)) == 0;
        }
        if (!same)
            Fail(UnzipResult::CrcError, item.name);
        at += n;
    });
    if (done != size)
        Fail(UnzipResult::UnexpectedEnd, item.name);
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

QString CommentNative(const QString& archive) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    int length = 0;
    const char* raw = zip_get_archive_comment(reader.get(), &length, ZIP_FL_ENC_RAW);
    if (!raw || length <= 0)
        return {};
    return DecodedComment(QByteArray(raw, length));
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
