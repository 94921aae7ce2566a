#pragma once
#include "platform/fs/FileLock.h"
#include "platform/fs/TextFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace fs {

enum class OpenMode { Input, Output, Append, Binary, Random };

// An open file of the original runtime (its "#n"), owning its descriptor and its sharing marks.
// Positions are 1-based as in the original: byte positions in Binary mode, record numbers in
// Random mode.
class File {
public:
    File() = default;
    File(File&&) noexcept = default;
    File& operator=(File&&) noexcept = default;
    ~File() = default;

    // Input needs an existing file (53); Output creates or empties the file and is refused (70)
    // while anybody else has it open; Append, Binary and Random create a missing file when they
    // write. Without `access`: Input reads, Output and Append write, Binary and Random read and
    // write, falling back to reading for a file that may not be written. 55 when already open.
    void Open(const QString& windowsPath, OpenMode mode, std::optional<Access> access = std::nullopt,
              Share share = Share::Shared, int recordLength = 0);
    void OpenNative(const QString& nativePath, OpenMode mode, std::optional<Access> access = std::nullopt,
                    Share share = Share::Shared, int recordLength = 0);
    void Close();
    bool IsOpen() const { return lock_.IsHeld(); }
    OpenMode Mode() const { return mode_; }
    const QString& NativePath() const { return lock_.NativePath(); }

    // Text reading (Input): lines end with CR LF, CR or LF; 62 past the end. The encoding is
    // decided once for the whole file (UTF-8 when valid, else Windows-1252).
    QString LineInput();
    // Text writing (Output, Append): the text followed by CR LF; PrintPart writes no line break.
    void Print(const QString& text = {});
    void PrintPart(const QString& text);
    void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }
    TextEncoding Encoding() const { return encoding_; }

    // Binary: bytes at the current position or at a 1-based position; a read stops at the end of
    // the file (the result is then shorter and Eof() is true).
    QByteArray Get(int64_t length);
    QByteArray GetAt(int64_t position, int64_t length);
    void Put(const QByteArray& bytes);
    void PutAt(int64_t position, const QByteArray& bytes);
    // The rest of the file from the current position.
    QByteArray ReadAll();

    // Random: records of the open's record length, 1-based; 0 means the next record. A record
    // that is missing or short reads zero-filled and counts as the end of the file.
    QByteArray GetRecord(int64_t recordNumber = 0);
    void PutRecord(const QByteArray& record, int64_t recordNumber = 0);
    int RecordLength() const { return recordLength_; }

    int64_t Lof() const;
    // Input and Binary: no byte left; Random: no whole record left.
    bool Eof() const;
    // Current 1-based byte position (Random: the next record number).
    int64_t Seek() const;
    void Seek(int64_t position);
    void Flush();

private:
    void RequireOpen() const;
    void RequireMode(bool ok) const;
    void WriteRaw(const QByteArray& bytes);
    QByteArray ReadRaw(int64_t length);
    static QByteArray ReadAllBytesFromDescriptor(int fd, const QString& nativePath);

    FileLock lock_;
    OpenMode mode_ = OpenMode::Input;
    int recordLength_ = 0;
    TextEncoding encoding_ = TextEncoding::Cp1252;
    bool utf8_ = false;
    int64_t pos_ = 0; // 0-based offset of the next byte for the caller
    // Input mode reads the whole text at the open: the encoding is decided on all of it.
    QByteArray buf_;
    int64_t bufStart_ = 0;
};

} // namespace fs
