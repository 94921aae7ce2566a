#pragma once
// What the files of the archive layer share (Archive*.cpp only): the one job at a time, the
// progress reporter, the failures and the handles of the zip library.
#include "platform/basic/Error.h"
#include "platform/fs/FileLock.h"
#include "platform/zip/Archive.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <memory>
#include <utility>

// The library calls its archive type `struct zip`, which collides with this layer's namespace; the
// type takes another name in these files only (the library's C functions do not see struct names).
#define zip libzip_archive
#include <zip.h>
#undef zip

namespace zip {

inline bool busy = false;

[[noreturn]] inline void Fail(ZipResult code, const QString& about = {}) {
    QString text = Describe(code);
    if (!about.isEmpty())
        text += QStringLiteral(" : ") + about;
    throw basic::Error(ErrorNumber(code), text);
}

[[noreturn]] inline void Fail(UnzipResult code, const QString& about = {}) {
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

inline QByteArray Encoded(const QString& nativePath) {
    return QFile::encodeName(nativePath);
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

inline bool HeldByAnother(const QString& nativePath) {
    return fs::IsInUseNative(nativePath);
}

inline QString NormalisedName(QString name) {
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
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

} // namespace zip
