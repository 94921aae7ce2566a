/*
 * Gives tests a size-limited tmpfs under a drive letter, so that they can run a disk full. The
 * constructor goes from folder to private namespace, mount and drive table; a failure up to the
 * mount records its reason and leaves mounted_ false. The destructor undoes table and mount only
 * when mounted_ is set.
 */
#include "tests/support/SmallDisk.h"

#include "platform/fs/Drives.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

namespace {

QString DrivesIni() {
    return fs::RootNativePath() + QStringLiteral("/drives.ini");
}

// The process's own mount namespace, made once: mounts made in it stay private to the process.
QString PrivateMounts() {
    // Runs on the first call only, and a failure is kept for later disks too; an empty string
    // means success.
    static const QString failure = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace of its own (unshare: %1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // A new namespace inherits the propagation of the mounts it copies, so under a shared
        // mount the tmpfs would still appear outside without this recursive change.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("the mounts cannot be made private (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }();
    return failure;
}

QString FillerPath(const QString& root) {
    return root + QStringLiteral("/filler.bin");
}

} // namespace

SmallDisk::SmallDisk(QChar letter, int megabytes) : letter_(letter.toUpper()) {
    if (!folder_.isValid()) {
        reason_ = QStringLiteral("no folder to mount the disk on");
        return;
    }
    reason_ = PrivateMounts();
    if (!reason_.isEmpty()) {
        reason_ = QStringLiteral("mounting a size-limited tmpfs is refused here: ") + reason_;
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(megabytes) + "m,mode=0777";
    if (::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        reason_ = QStringLiteral("mounting a size-limited tmpfs is refused here: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
    fs::DriveTable::Current();
    QFile ini(DrivesIni());
    if (ini.open(QIODevice::ReadOnly))
        savedTable_ = ini.readAll();
    ini.close();
    // For letter d and folder /tmp/x the added section reads [D:], Path=/tmp/x, Type=Fixed, after
    // the saved text.
    fs::WriteAllBytesAtomicNative(DrivesIni(), savedTable_ + "\n[" + QString(letter_).toLatin1() +
                                                   ":]\nPath=" + QFile::encodeName(folder_.path()) +
                                                   "\nType=Fixed\n");
}

SmallDisk::~SmallDisk() {
    if (!mounted_)
        return;
    // Restores the whole earlier table, so overlapping disks must go in reverse order of creation.
    // The unmount precedes the removal of folder_, a member that outlives this body.
    fs::WriteAllBytesAtomicNative(DrivesIni(), savedTable_);
    ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
}

int64_t SmallDisk::FreeBytes() const {
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(folder_.path()).constData(), &s) != 0)
        return 0;
    return int64_t(s.f_bavail) * int64_t(s.f_frsize);
}

void SmallDisk::FillLeaving(int64_t left) {
    // The old filler goes first, or its room would count as used: with 4 MiB free and 1 MiB to
    // leave, the new one takes 3 MiB.
    Empty();
    const int64_t size = FreeBytes() - left;
    if (size <= 0)
        return;
    const int fd = ::open(QFile::encodeName(FillerPath(folder_.path())).constData(),
                          O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::posix_fallocate(fd, 0, off_t(size)) != 0) {
        // Written out where the file system cannot reserve room.
        const QByteArray block(1 << 16, '\0');
        // The last piece is cut to fit: 150000 bytes go as 65536, 65536 and 18928.
        for (int64_t done = 0; done < size;) {
            const ssize_t n =
                ::write(fd, block.constData(), size_t(std::min<int64_t>(block.size(), size - done)));
            if (n <= 0)
                break;
            done += n;
        }
    }
    ::close(fd);
}

void SmallDisk::Empty() {
    QFile::remove(FillerPath(folder_.path()));
}

} // namespace testsupport
