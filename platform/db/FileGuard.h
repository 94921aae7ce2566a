#pragma once
#include <QString>
#include <memory>

// The mark that a database connection leaves on its file for other processes: while it is held,
// other processes cannot delete, rename or overwrite the file, and their exclusive or shared opens
// are refused as the sharing rules say.
namespace db::detail {

enum class GuardMode { ReadShared, ReadWriteShared, Exclusive };

class FileGuard {
public:
    // Raises 3356 when another process's opening forbids this one, 3024 when the file is missing.
    FileGuard(const QString& nativePath, GuardMode mode);
    ~FileGuard();
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;

    // See FileHold::Revalidate.
    void Revalidate();

    // Whether any process, this one included, holds the file.
    static bool IsInUse(const QString& nativePath);
    // False when the file layer offers no cross-process marks in this build.
    static bool Available();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace db::detail
