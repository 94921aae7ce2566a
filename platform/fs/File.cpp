/*
 * Implements file access by mode: Input, Output, Append, Binary and Random. An open settles the
 * access, takes the lock and only then fills in the object; the other calls check that the file is
 * open and, where it matters, its mode. Input works on a copy of the contents loaded at open,
 * while the other modes read and write through the lock's descriptor at pos_. That position is a
 * zero-based byte offset, but callers see positions and record numbers that start at 1.
 */
#include "platform/fs/File.h"

#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/Resolver.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

constexpr int kDefaultRecordLength = 128;

bool Reads(Access a) {
    return a != Access::Write;
}
bool Writes(Access a) {
    return a != Access::Read;
}

} // namespace

void File::Open(const QString& windowsPath, OpenMode mode, std::optional<Access> access, Share share,
                int recordLength) {
    // Checked before the path is converted, so an object already in use reports that first.
    // OpenNative repeats the test because it can be called directly.
    if (IsOpen())
        basic::Raise(basic::err::FileAlreadyOpen);
    OpenNative(ToNative(windowsPath), mode, access, share, recordLength);
}

void File::OpenNative(const QString& nativePath, OpenMode mode, std::optional<Access> access, Share share,
                      int recordLength) {
    if (IsOpen())
        basic::Raise(basic::err::FileAlreadyOpen);
    Access wanted = Access::ReadWrite;
    bool mayFallBack = false;
    switch (mode) {
    case OpenMode::Input:
        wanted = access.value_or(Access::Read);
        // Input accepts Read alone, whereas Output and Append accept ReadWrite and refuse only
        // Read.
        if (wanted != Access::Read)
            basic::Raise(basic::err::BadFileMode);
        break;
    case OpenMode::Output:
    case OpenMode::Append:
        wanted = access.value_or(Access::Write);
        if (wanted == Access::Read)
            basic::Raise(basic::err::BadFileMode);
        break;
    case OpenMode::Binary:
    case OpenMode::Random:
        wanted = access.value_or(Access::ReadWrite);
        // Falling back to reading is allowed only when the caller named no access; an explicit
        // request to write must succeed or raise.
        mayFallBack = !access.has_value();
        break;
    }
    if (recordLength < 0)
        basic::Raise(basic::err::BadFileMode);
    const QByteArray enc = QFile::encodeName(nativePath);
    // The read-only attribute holds for every user, as on Windows, even where the permission
    // bits would let this one write.
    struct stat existing {};
    // A regular file counts as read-only when nobody has a write bit: mode 0444 does, 0644 does
    // not.
    if (Writes(wanted) && ::stat(enc.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        (existing.st_mode & 0222) == 0) {
        if (!mayFallBack)
            basic::Raise(basic::err::PathFileAccessError);
        wanted = Access::Read;
    }
    // Output replaces the contents, so, as on Windows, nobody else may have the file open; the
    // marks come before the truncation so that a refused open leaves the file intact. A file this
    // process holds already is opened on the description its holders share.
    OpenOptions options;
    options.exclusive = mode == OpenMode::Output;
    options.create = Writes(wanted);
    options.readIfDenied = mayFallBack;
    FileLock lock = FileLock::Open(nativePath, wanted, share, options);
    // The lock may have granted less than was asked, so what follows must use its answer.
    wanted = lock.GetAccess();
    if (Writes(wanted)) {
        // The open may have created the file, so what is remembered of its folder is dropped, and
        // the drive table learns of it in case the file is drives.ini.
        detail::Invalidate(detail::ParentNative(nativePath));
        detail::NoteWritten(nativePath);
    }
    if (mode == OpenMode::Output && ::ftruncate(lock.Descriptor(), 0) != 0)
        RaiseErrno(errno, nativePath);
    struct stat st {};
    if (::fstat(lock.Descriptor(), &st) != 0)
        RaiseErrno(errno, nativePath);
    QByteArray contents;
    bool utf8 = false;
    if (mode == OpenMode::Input) {
        contents = ReadAllBytesFromDescriptor(lock.Descriptor(), nativePath);
        // One encoding is chosen for the whole file: a single byte sequence that is not valid
        // UTF-8 makes every line read as Windows-1252. The byte order mark is removed so that it
        // does not show up in the first line.
        utf8 = IsValidUtf8(contents);
        if (utf8 && contents.startsWith("\xEF\xBB\xBF"))
            contents.remove(0, 3);
    }
    // Members change only from here on, after the last step that can raise, so a failed open does
    // not leave them half set.
    lock_ = std::move(lock);
    mode_ = mode;
    recordLength_ = mode == OpenMode::Random ? (recordLength > 0 ? recordLength : kDefaultRecordLength) : 0;
    utf8_ = utf8;
    buf_ = std::move(contents);
    bufStart_ = 0;
    pos_ = 0;
    // The end is measured once, at open; later writes continue from pos_.
    if (mode == OpenMode::Append)
        pos_ = int64_t(st.st_size);
}

QByteArray File::ReadAllBytesFromDescriptor(int fd, const QString& nativePath) {
    QByteArray out;
    char buf[65536];
    off_t offset = 0;
    for (;;) {
        // Reading at an explicit offset ignores the descriptor's own position, which other holders
        // of the same description may move.
        const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseErrno(errno, nativePath);
        }
        if (n == 0)
            break;
        out.append(buf, n);
        offset += n;
    }
    return out;
}

// Writes go straight to the descriptor, so no pending data has to be written out here. The mode
// and record length stay until the next open sets them.
void File::Close() {
    lock_.Release();
    buf_.clear();
    pos_ = 0;
}

void File::RequireOpen() const {
    if (!IsOpen())
        basic::Raise(basic::err::BadFileNameOrNumber);
}

// A closed file is reported before a wrong mode, since mode_ may be left over from an earlier
// open.
void File::RequireMode(bool ok) const {
    RequireOpen();
    if (!ok)
        basic::Raise(basic::err::BadFileMode);
}

// CR, LF and CRLF each end a line, and the break is not returned. With "a\r\nb" the first call
// stops at offset 1 and moves to 3, and the second returns "b" although no break follows. A break
// at the very end adds no empty line. Cutting bytes before decoding is sound because neither
// encoding uses CR or LF inside another character.
QString File::LineInput() {
    RequireMode(mode_ == OpenMode::Input);
    const int64_t n = buf_.size();
    if (pos_ >= n)
        basic::Raise(basic::err::InputPastEndOfFile);
    int64_t i = pos_;
    while (i < n && buf_.at(qsizetype(i)) != '\r' && buf_.at(qsizetype(i)) != '\n')
        ++i;
    const QByteArray line = buf_.mid(qsizetype(pos_), qsizetype(i - pos_));
    if (i < n) {
        if (buf_.at(qsizetype(i)) == '\r' && i + 1 < n && buf_.at(qsizetype(i + 1)) == '\n')
            ++i;
        ++i;
    }
    pos_ = i;
    return utf8_ ? QString::fromUtf8(line) : basic::FromCp1252(line);
}

void File::Print(const QString& text) {
    RequireMode(mode_ == OpenMode::Output || mode_ == OpenMode::Append);
    // Lines end in CRLF, as on Windows; PrintPart is the same without the line end.
    WriteRaw(EncodeText(text, encoding_) + QByteArrayLiteral("\r\n"));
}

void File::PrintPart(const QString& text) {
    RequireMode(mode_ == OpenMode::Output || mode_ == OpenMode::Append);
    WriteRaw(EncodeText(text, encoding_));
}

void File::WriteRaw(const QByteArray& bytes) {
    // Needed besides the mode check: a Binary or Random file may have fallen back to reading only.
    if (!Writes(lock_.GetAccess()))
        basic::Raise(basic::err::BadFileMode);
    qsizetype done = 0;
    // One call may write fewer bytes than asked, so the loop goes on with the rest. pos_ moves
    // only once all are written, so after an error it still marks the start.
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(lock_.Descriptor(), bytes.constData() + done, size_t(bytes.size() - done),
                                   off_t(pos_ + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseErrno(errno, lock_.NativePath());
        }
        done += n;
    }
    pos_ += done;
}

QByteArray File::ReadRaw(int64_t length) {
    if (!Reads(lock_.GetAccess()))
        basic::Raise(basic::err::BadFileMode);
    if (length <= 0)
        return {};
    // The buffer starts uninitialised, so the truncate below is essential: at the end of the file
    // it cuts off what was never filled.
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(lock_.Descriptor(), out.data() + done, size_t(out.size() - done), off_t(pos_ + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseErrno(errno, lock_.NativePath());
        }
        if (n == 0)
            break;
        done += n;
    }
    out.truncate(done);
    pos_ += done;
    return out;
}

QByteArray File::Get(int64_t length) {
    RequireMode(mode_ == OpenMode::Binary);
    return ReadRaw(length);
}

// The position counts from 1, as in Seek, so GetAt(1, 4) reads the first four bytes.
QByteArray File::GetAt(int64_t position, int64_t length) {
    Seek(position);
    return Get(length);
}

void File::Put(const QByteArray& bytes) {
    RequireMode(mode_ == OpenMode::Binary);
    WriteRaw(bytes);
}

void File::PutAt(int64_t position, const QByteArray& bytes) {
    Seek(position);
    Put(bytes);
}

QByteArray File::ReadAll() {
    RequireOpen();
    // Input returns the unread rest of the loaded copy as raw bytes, not decoded.
    if (mode_ == OpenMode::Input) {
        const QByteArray rest = buf_.mid(qsizetype(pos_));
        pos_ = buf_.size();
        return rest;
    }
    const int64_t size = Lof();
    return pos_ < size ? ReadRaw(size - pos_) : QByteArray();
}

// Record 0 means the current position. With a length of 128, record 3 starts at (3 - 1) * 128 =
// 256.
QByteArray File::GetRecord(int64_t recordNumber) {
    RequireMode(mode_ == OpenMode::Random);
    if (recordNumber < 0)
        basic::Raise(63);
    if (recordNumber > 0)
        pos_ = (recordNumber - 1) * recordLength_;
    // ReadRaw advances only by the bytes it got. The start is kept so that a short last record,
    // padded with zero bytes, still moves on by a full record.
    const int64_t start = pos_;
    QByteArray record = ReadRaw(recordLength_);
    record.append(QByteArray(recordLength_ - record.size(), '\0'));
    pos_ = start + recordLength_;
    return record;
}

void File::PutRecord(const QByteArray& record, int64_t recordNumber) {
    RequireMode(mode_ == OpenMode::Random);
    if (recordNumber < 0)
        basic::Raise(63);
    if (record.size() > recordLength_)
        basic::Raise(59); // the record does not fit the open's record length
    if (recordNumber > 0)
        pos_ = (recordNumber - 1) * recordLength_;
    // Padding to the full length keeps the next record on its boundary.
    WriteRaw(record + QByteArray(recordLength_ - record.size(), '\0'));
}

int64_t File::Lof() const {
    RequireOpen();
    struct stat st {};
    if (::fstat(lock_.Descriptor(), &st) != 0)
        RaiseErrno(errno, lock_.NativePath());
    return int64_t(st.st_size);
}

bool File::Eof() const {
    RequireOpen();
    if (mode_ == OpenMode::Input)
        return pos_ >= buf_.size();
    const int64_t size = Lof();
    // A partial record counts as the end: with 300 bytes and a length of 128, two reads reach 256,
    // and 256 + 128 exceeds 300.
    if (mode_ == OpenMode::Random)
        return pos_ + recordLength_ > size;
    return pos_ >= size;
}

int64_t File::Seek() const {
    RequireOpen();
    // The number of the next record: offset 256 with a length of 128 gives 3.
    if (mode_ == OpenMode::Random)
        return pos_ / recordLength_ + 1;
    return pos_ + 1;
}

void File::Seek(int64_t position) {
    RequireOpen();
    if (position < 1)
        basic::Raise(63);
    if (mode_ == OpenMode::Input) {
        // Held to the end of the loaded copy, so a position past it simply reads as end of file.
        // In the other modes pos_ may go beyond the end, and a write there extends the file.
        pos_ = std::min<int64_t>(position - 1, buf_.size());
        return;
    }
    pos_ = mode_ == OpenMode::Random ? (position - 1) * recordLength_ : position - 1;
}

void File::Flush() {
    RequireOpen();
    // This class keeps no write buffer; fdatasync asks the system to put its own cached data on
    // the device. A file open for reading has nothing to write.
    if (Writes(lock_.GetAccess()) && ::fdatasync(lock_.Descriptor()) != 0)
        RaiseErrno(errno, lock_.NativePath());
}

} // namespace fs
