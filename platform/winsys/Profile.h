#pragma once
#include "platform/winsys/IniLines.h"

#include <QString>
#include <QStringList>
#include <optional>

// Private-profile files ("[section]" lines followed by "key=value" lines) with the behaviour the
// program's callers were written against:
// - sections and keys are found without regard to case; the first of several equal ones wins;
// - the value is everything after the first "=", blanks around it trimmed and one pair of
//   surrounding double quotes removed;
// - lines beginning with ";" are comments; comments, blank lines and the order of every line are
//   kept when the file is written back;
// - the file is read as UTF-8 when its bytes are valid UTF-8, else as Windows-1252, and written
//   back in the same encoding (Windows-1252 for a new file, UTF-8 when a value needs it);
// - every write replaces the whole file in one step; a read takes the file as it stands on disk,
//   since another process may change it between two calls: the file parsed at an earlier call
//   serves again only while its device, inode, size and times are unchanged and it was last
//   modified more than a few seconds before that earlier read.
//
// `fileName` is a Windows path; a bare file name (no "\" and no drive) names a file of the
// Windows folder, as the original system call did.
namespace winsys {

// The value of `key` in `section`, or `defaultValue` when the file, the section or the key is
// missing; either way cut to `bufferLength` - 1 characters, as the caller's buffer would cut it.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferLength, const QString& fileName);

// The file read once for several look-ups, each with the rules of GetPrivateProfileString, for
// callers that read a run of keys at one moment.
class ProfileReading {
public:
    explicit ProfileReading(const QString& fileName);
    QString String(const QString& section, const QString& key, const QString& defaultValue,
                   int bufferLength) const;

private:
    IniLines lines_;
};

// The state of a profile file for a caller that keeps what it drew from a reading of it, to draw
// it again only when the file may have changed. Two stamps are equal only when both are known and
// nothing may have changed the file between them: every write of a profile file by this program,
// from any window, moves a count they hold, and a change by another program shows in the file's
// name on disk, device, inode, size or times. A missing file, or one changed too recently for its
// times to show a later change, gives a stamp equal to none. Take the stamp before the reading it
// stands for: a write between the two then shows at the next stamp.
class ProfileStamp {
public:
    ProfileStamp() = default;
    bool operator==(const ProfileStamp& o) const;

private:
    friend ProfileStamp StampOfProfile(const QString& fileName);
    bool known_ = false;
    quint64 writes_ = 0;
    QString native_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    qint64 size_ = 0;
    qint64 modified_ = 0;
    qint64 changed_ = 0;
};

ProfileStamp StampOfProfile(const QString& fileName);

// The leading whole number of the value (optional sign, decimal digits); `defaultValue` when the
// key is missing, 0 when the value does not begin with a number.
int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& fileName);

// Writes `key`=`value` into `section`, creating the file, the section (at the end of the file) and
// the key (at the end of its section) when missing, and replacing an existing key in place. An
// empty value keeps the key with an empty value; no key deletes the whole section; no value
// deletes the key. False when the file could not be written, or when a text would not read back
// as the entry it is meant to be: a line break anywhere, "]" in the section, "=" in the key, or a
// key beginning with ";" or "[". A bare file name recreates a missing Windows folder.
bool WritePrivateProfileString(const QString& section, const std::optional<QString>& key,
                               const std::optional<QString>& value, const QString& fileName);

// Names of the sections, in file order, as written in the file.
QStringList GetPrivateProfileSectionNames(const QString& fileName);
// Names of the keys of a section, in file order, as written in the file.
QStringList GetPrivateProfileKeyNames(const QString& section, const QString& fileName);

} // namespace winsys
