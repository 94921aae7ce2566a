#pragma once
// A disk of a few megabytes for the runs that fill a disk: a size-limited tmpfs mounted on a folder
// of its own inside a mount namespace of the test process (so that nothing outside sees it and it
// goes with the process), mapped to a drive letter of the drive table. Where mounting is refused
// (no privilege for it) the disk is not there and Reason() says why, for the test to skip.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace testsupport {

class SmallDisk {
public:
    SmallDisk(QChar letter, int megabytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const QString& Reason() const { return reason_; }
    // The native folder of the disk, and its drive's root ("D:\").
    QString NativeRoot() const { return folder_.path(); }
    QString Root() const { return QString(letter_) + QStringLiteral(":\\"); }
    int64_t FreeBytes() const;
    // A filler file takes all the room but `left` bytes; Empty() gives the room back.
    void FillLeaving(int64_t left);
    void Empty();

private:
    QChar letter_;
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString reason_;
    QByteArray savedTable_;
};

} // namespace testsupport
