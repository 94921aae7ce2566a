#include "core/Wendrix_Fields.h"

#include "core/Log.h"
#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Wendrix {

namespace {

constexpr int64_t kMemoChunk = 32768;
constexpr int64_t kLongBinaryChunk = 1048576;

QString DescriptionOf(const std::exception& e) {
    if (const auto* error = dynamic_cast<const basic::Error*>(&e))
        return error->Description();
    return QString::fromLocal8Bit(e.what());
}

// A memo that holds text gives characters; the file receives their bytes in the code page the
// program's files are written in, as the field's bytes were read from such a file.
QByteArray BytesOf(const QVariant& chunk) {
    if (chunk.typeId() == QMetaType::QByteArray)
        return chunk.toByteArray();
    return basic::ToCp1252(chunk.toString());
}

void WriteAll(int fd, const QByteArray& bytes, const QString& native) {
    const char* data = bytes.constData();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, data + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fs::RaiseErrno(errno, native);
        }
        done += n;
    }
}

// The file gets the permissions of a file created in the ordinary way.
void GiveOrdinaryMode(int fd) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

} // namespace

QByteArray FieldBytes(const LongField& field) {
    const int64_t size = field.FieldSize();
    QByteArray bytes;
    if (size <= 0)
        return bytes;
    // A binary value is its bytes already: the stored bill, tens of megabytes, is shared rather
    // than copied piece by piece.
    const int64_t chunk = field.Type() == kLongBinaryFieldType ? kLongBinaryChunk : kMemoChunk;
    if (field.Type() == kLongBinaryFieldType)
        if (const QVariant whole = field.GetChunk(0, size); whole.typeId() == QMetaType::QByteArray)
            return whole.toByteArray();
    for (int64_t offset = 0; offset < size; offset += chunk)
        bytes += BytesOf(field.GetChunk(offset, std::min(chunk, size - offset)));
    return bytes;
}

QString SaveFieldToFile(const LongField& field, const QString& path) {
    int fd = -1;
    QString tmp;
    try {
        const int64_t size = field.FieldSize();
        if (size <= 0)
            return {};
        // The new content is written beside the file and takes its place in one step, so that a
        // failed copy never leaves a half-written file, and a file in use is refused, not replaced.
        const QString native = fs::ToNative(path);
        tmp = fs::CreateSiblingTemp(native, &fd);
        const int64_t chunk = field.Type() == kLongBinaryFieldType ? kLongBinaryChunk : kMemoChunk;
        for (int64_t offset = 0; offset < size; offset += chunk)
            WriteAll(fd, BytesOf(field.GetChunk(offset, std::min(chunk, size - offset))), native);
        GiveOrdinaryMode(fd);
        if (::close(fd) != 0) {
            fd = -1;
            fs::RaiseErrno(errno, native);
        }
        fd = -1;
        fs::ReplaceFileNative(tmp, native);
        return {};
    } catch (const std::exception& e) {
        if (fd >= 0)
            ::close(fd);
        if (!tmp.isEmpty())
            QFile::remove(tmp);
        return DescriptionOf(e);
    }
}

void LoadBytesIntoField(LongField& field, const QByteArray& content) {
    if (field.Type() == kLongBinaryFieldType) {
        field.AppendChunk(content);
    } else {
        // Bytes, not text: the memo keeps the file byte for byte.
        for (qsizetype offset = 0; offset < content.size(); offset += kMemoChunk)
            field.AppendChunk(content.mid(offset, kMemoChunk));
    }
}

QString LoadFileIntoField(LongField& field, const QString& path) {
    fs::File file;
    try {
        file.Open(path, fs::OpenMode::Binary, fs::Access::Read);
        LoadBytesIntoField(field, file.ReadAll());
        file.Close();
        return {};
    } catch (const std::exception& e) {
        try {
            if (file.IsOpen())
                file.Close();
        } catch (const std::exception& closing) {
            qCWarning(lcCore) << "closing" << path << "after a failed load:" << closing.what();
        }
        return DescriptionOf(e);
    }
}

} // namespace Wendrix
