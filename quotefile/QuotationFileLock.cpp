/*
 * Holds an open quotation's file lock and keeps a small record beside the file saying who has it.
 * The lock alone decides whether a file is held; the record only supplies names and is read after
 * the lock test. Take locks first and records second, and Release undoes them in the same order.
 */
#include "quotefile/QuotationFileLock.h"

#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/db/LockFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "quotefile/Log.h"

#include <QFile>
#include <QFileInfo>

namespace ForMainOnly {

namespace {

// Beside the file, hidden as the folder's own files are.
QString RecordPathOf(const QString& nativePath) {
    // "/work/offer.DVZ" gives "/work/.offer.DVZ.zxl".
    const QFileInfo file(nativePath);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".zxl");
}

// "user", "computer" and the process, one a line: the process tells a record of ours from one a
// later holder wrote over it.
QByteArray RecordOf(const db::LockHolder& h) {
    // Release compares these bytes with the file's, so writing and comparing must both build them
    // here. The cuts at 64 keep the record within the 512 bytes QuotationHolderOf reads.
    return basic::ToCp1252(h.user.left(64) + QStringLiteral("\r\n") + h.machine.left(64) +
                           QStringLiteral("\r\n") + QString::number(h.pid) + QStringLiteral("\r\n"));
}

} // namespace

fs::FileLock LockQuotationFile(const QString& path, bool compressed) {
    return compressed ? fs::FileLock::Acquire(path, fs::Access::Read, fs::Share::LockRead)
                      : fs::FileLock::Acquire(path, fs::Access::ReadWrite, fs::Share::LockWrite);
}

bool QuotationHeldElsewhere(const QString& path) {
    try {
        if (!fs::FileExists(path) || fs::IsHeldByThisProcessNative(fs::ToNative(path)))
            return false;
        // Taken and let go at once: refused exactly when the holder's lock forbids ours.
        LockQuotationFile(path, path.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive));
        return false;
    } catch (const basic::Error& e) {
        // Only this error means another holder; any other is logged and answered as not held.
        if (e.Number() == basic::err::PermissionDenied)
            return true;
        qCWarning(lcQuotefile) << "quotation lock: cannot check" << path << e.what();
        return false;
    }
}

QuotationFileHold& QuotationFileHold::operator=(QuotationFileHold&& other) noexcept {
    if (this != &other) {
        // Lets go of the old lock and its record before their members are overwritten.
        Release();
        lock_ = std::move(other.lock_);
        record_ = std::move(other.record_);
        // A moved-from string has no promised content; left filled, it would let the other hold
        // remove the record now owned here.
        other.record_.clear();
    }
    return *this;
}

QuotationFileHold::~QuotationFileHold() {
    Release();
}

QuotationFileHold QuotationFileHold::Take(const QString& path, bool compressed) {
    QuotationFileHold hold;
    hold.lock_ = LockQuotationFile(path, compressed);
    const QString record = RecordPathOf(hold.lock_.NativePath());
    try {
        fs::WriteAllBytesAtomicNative(record, RecordOf(db::detail::SelfHolder()));
        // Set only once the write succeeded, so Release leaves alone a record this hold did not
        // write.
        hold.record_ = record;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "quotation lock: no holder record beside" << path << e.what();
    }
    return hold;
}

void QuotationFileHold::Release() {
    // Once the lock is gone another program may take the file and rewrite the record, hence the
    // comparison below.
    lock_.Release();
    if (record_.isEmpty())
        return;
    // Only our own record goes: a program that took the file since wrote its own.
    QFile file(record_);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes == RecordOf(db::detail::SelfHolder()) || bytes.isEmpty())
            QFile::remove(record_);
    }
    record_.clear();
}

std::optional<QuotationHolder> QuotationHolderOf(const QString& path) {
    if (!QuotationHeldElsewhere(path))
        return std::nullopt;
    QFile file(RecordPathOf(fs::ToNative(path)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = basic::FromCp1252(file.read(512)).split(QStringLiteral("\r\n"));
    // The user must be present; the computer's name may be blank.
    if (lines.size() < 2 || lines[0].trimmed().isEmpty())
        return std::nullopt;
    return QuotationHolder{lines[0].trimmed(), lines[1].trimmed()};
}

} // namespace ForMainOnly
