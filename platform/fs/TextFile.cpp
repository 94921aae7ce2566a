/*
 * Reads and writes whole files and converts their bytes to text and lines. The functions taking
 * Windows paths map them with ToNative and pass on to native ones. Reading goes through a FileLock
 * opened for reading, and each write ends in WriteReplacing, which fills a temporary file and puts
 * it in the target's place. The line functions add decoding or encoding on top.
 */
#include "platform/fs/TextFile.h"

#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

// ASCII bytes mean the same in UTF-8 and Windows-1252, so callers can skip the decoder for them.
bool IsAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The process mask can be read only by setting it, hence the second call that puts it back. A mask
// of 022 gives 0666 & ~022 = 0644.
mode_t NewFileMode() {
    const mode_t m = ::umask(022);
    ::umask(m);
    return 0666 & ~m;
}

} // namespace

bool IsValidUtf8(const QByteArray& bytes) {
    if (IsAscii(bytes))
        return true;
    // Stateless makes a sequence cut off at the end an error instead of a remainder kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is converted to a string, so this variable is needed
    // for hasError to have anything to report.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The bytes C3 A9 are valid UTF-8 and give "é". A lone E9 is not valid, so the whole text is read
// again as Windows-1252, where it is also "é".
QString DecodeText(const QByteArray& bytes) {
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (!decoder.hasError())
        return text;
    return basic::FromCp1252(bytes);
}

QByteArray EncodeText(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Cp1252OrUtf8:
        return basic::FitsCp1252(text) ? basic::ToCp1252(text) : text.toUtf8();
    case TextEncoding::Cp1252:
        break;
    }
    return basic::ToCp1252(text);
}

QByteArray ReadAllBytes(const QString& windowsPath) {
    return ReadAllBytesNative(ToNative(windowsPath));
}

// The lock lives until the return, so its sharing rule covers the whole read, and the bytes come
// from its own descriptor.
QByteArray ReadAllBytesNative(const QString& nativePath) {
    const FileLock lock = FileLock::AcquireNative(nativePath, Access::Read, Share::Shared);
    struct stat st {};
    QByteArray out;
    // The size only saves reallocations. The loop reads until the end, so a file that grows or
    // reports size 0 is still read whole.
    if (::fstat(lock.Descriptor(), &st) == 0 && st.st_size > 0)
        out.reserve(qsizetype(st.st_size));
    char buf[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(lock.Descriptor(), buf, sizeof buf, offset);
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

void WriteAllBytesAtomic(const QString& windowsPath, const QByteArray& bytes) {
    WriteAllBytesAtomicNative(ToNative(windowsPath), bytes);
}

namespace {

// A rename puts a new file in place of the old one, so the permission bits of an existing target
// are copied to the temporary file first. A new target gets the usual mode for new files.
void WriteReplacing(const QString& nativePath, const QByteArray& bytes, bool synced) {
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(nativePath).constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        basic::Raise(basic::err::PathFileAccessError);
    // Refused before anything is written, so that a busy target costs no temporary file.
    if (exists && IsInUseNative(nativePath))
        basic::Raise(basic::err::PermissionDenied);
    int fd = -1;
    const QString tmp = CreateSiblingTemp(nativePath, &fd);
    try {
        qsizetype done = 0;
        // One write may take only part of the data: if 60 of 100 bytes go out, the next turn sends
        // the other 40. Empty content skips the loop and leaves an empty file.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                RaiseErrno(errno, nativePath);
            }
            done += n;
        }
        ::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode());
        // The sync must come before the replacement, or a crash could leave the target's name on a
        // file whose bytes never reached the disk.
        if (synced && ::fsync(fd) != 0)
            RaiseErrno(errno, nativePath);
        ::close(fd);
        // Keeps the handler below from closing the descriptor a second time if the replacement
        // fails.
        fd = -1;
        ReplaceFileNative(tmp, nativePath);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(QFile::encodeName(tmp).constData());
        throw;
    }
}

} // namespace

void WriteAllBytesAtomicNative(const QString& nativePath, const QByteArray& bytes) {
    WriteReplacing(nativePath, bytes, true);
}

void WriteAllBytesAtomicUnsynced(const QString& windowsPath, const QByteArray& bytes) {
    WriteReplacing(ToNative(windowsPath), bytes, false);
}

// Each break ends a line, even an empty one: "a", CR LF, CR, "b" gives "a", "" and "b". An empty
// text gives no lines.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList ReadTextLines(const QString& windowsPath) {
    return SplitLines(DecodeText(ReadAllBytes(windowsPath)));
}

// An empty list writes an empty file. A line that itself contains CR or LF comes back from
// ReadTextLines as several.
void WriteTextLines(const QString& windowsPath, const QStringList& lines, TextEncoding encoding) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    WriteAllBytesAtomic(windowsPath, EncodeText(text, encoding));
}

} // namespace fs
