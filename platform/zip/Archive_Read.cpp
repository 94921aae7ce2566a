// Reading archives: their items listed, extracted, tested and checked against their sources, and
// their comment.
#include "platform/zip/ArchiveImpl.h"

#include "platform/basic/Cp1252.h"
#include "platform/zip/PieceDeflate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <zlib.h>

namespace zip {

namespace {

constexpr int64_t ChunkSize = 256 * 1024;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileCloser>;

bool SystemSays(const zip_error_t* error, int errnoValue) {
    return zip_error_code_system(error) == errnoValue;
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

std::vector<Data> ReadAllNative(const QString& archive, const Progress& progress) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    std::vector<Item> items;
    int64_t total = 0;
    for (int i = 0; i < reader.Count(); ++i) {
        Item item = reader.ItemAt(i);
        if (item.isFolder)
            continue;
        total += item.size;
        items.push_back(std::move(item));
    }
    Reporter reporter(progress);
    int64_t done = 0;
    std::vector<Data> read;
    read.reserve(items.size());
    for (const Item& item : items) {
        QByteArray bytes;
        // The directory's size is only a hint: a damaged one must not ask for any memory it likes.
        bytes.reserve(qsizetype(std::clamp<int64_t>(item.size, 0, 64 << 20)));
        ReadItem(reader, item, reporter, QStringLiteral("Décompression de %1...").arg(item.name), done, total,
                 [&bytes](const char* data, int64_t n) { bytes.append(data, qsizetype(n)); });
        read.push_back({item.name, std::move(bytes)});
    }
    if (!reporter.Report(QString(), 100))
        Fail(UnzipResult::Interrupted);
    return read;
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

QString CommentNative(const QString& archive) {
    JobGuard guard(UnzipResult::Busy);
    const Reader reader(archive);
    int length = 0;
    const char* raw = zip_get_archive_comment(reader.get(), &length, ZIP_FL_ENC_RAW);
    if (!raw || length <= 0)
        return {};
    return DecodedComment(QByteArray(raw, length));
}

} // namespace zip
