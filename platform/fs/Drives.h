#pragma once
#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The drive table: `drives.ini` in the installation root maps letters to native folders. The
// file is created with C: (ROOT/drive_c) and Z: (/) when missing, and re-read when it changes.
// Layout, one section per drive:
//   [C:]
//   Path=drive_c        (relative paths are taken from the installation root)
//   Label=Disque local  (optional)
//   Type=Fixed          (optional: Fixed, Removable, Network, CDRom, RamDisk, Unknown;
//                        when absent, guessed from the mounted file system)
namespace fs {

// Values of the original's drive type query.
enum class DriveType {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CDRom = 5,
    RamDisk = 6
};

struct Drive {
    QChar letter;       // upper case
    QString nativeRoot; // absolute, no trailing "/" except for "/"
    QString label;
    DriveType type = DriveType::Fixed;
    QString Root() const { return QString(letter) + QStringLiteral(":\\"); }
};

class DriveTable {
public:
    // The table of drives.ini, re-read when the file changed since the last call.
    static const DriveTable& Current();
    // Drives sorted by letter.
    const std::vector<Drive>& Drives() const { return drives_; }
    const Drive* Find(QChar letter) const;
    // Native root of a letter; std::nullopt when unmapped.
    std::optional<QString> NativeRoot(QChar letter) const;

    static DriveTable Parse(const QString& text, const QString& rootNativePath);

private:
    std::vector<Drive> drives_;
};

// "Unknown Drive Type", "Drive does not exist", "Removable Media", "Fixed Drive", "Network Drive",
// "CD Rom", "Ram Disk".
QString DriveTypeText(DriveType type);
// NoRootDir for a letter the table lacks or whose folder is missing.
DriveType GetDriveType(QChar letter);
// Free bytes available to the user on the drive's file system; 0 for an unmapped letter or an
// unreadable drive.
int64_t FreeBytes(QChar letter);
// Roots ("C:\") of every drive of the table, by letter.
std::vector<QString> DriveRoots();

} // namespace fs
