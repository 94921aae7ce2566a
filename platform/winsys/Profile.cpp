#include "platform/winsys/Profile.h"

#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/IniLines.h"
#include "platform/winsys/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <time.h>

namespace winsys {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

struct ProfileFile {
    QString path;
    IniLines lines;
    bool exists = false;
    bool utf8 = false; // the bytes held characters beyond ASCII and were valid UTF-8
    bool bom = false;
    bool inWindowsFolder = false;
};

QString ProfilePath(const QString& fileName) {
    if (!fileName.contains(u'\\') && !fileName.contains(u'/') && !fileName.contains(u':'))
        return WindowsFolder() + fileName;
    return fileName;
}

bool IsAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

ProfileFile Read(const QString& path, const QString& native, const QString& fileName) {
    ProfileFile file;
    file.path = path;
    file.inWindowsFolder = file.path != fileName;
    if (native.isEmpty())
        return file;
    QByteArray bytes;
    try {
        bytes = fs::ReadAllBytesNative(native);
    } catch (const basic::Error&) {
        return file;
    }
    file.exists = true;
    if (bytes.startsWith(kUtf8Bom)) {
        file.bom = true;
        bytes.remove(0, kUtf8Bom.size());
    }
    QString text;
    if (file.bom || !IsAscii(bytes)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(bytes);
        if (decoder.hasError() && !file.bom)
            text = basic::FromCp1252(bytes);
        else
            file.utf8 = true;
    } else {
        text = QString::fromLatin1(bytes);
    }
    file.lines = IniLines::FromText(text);
    return file;
}

// The menus read the same few preference files on every view switch. A file read once is kept,
// parsed, with what identifies its state on disk, and read again as soon as any of that differs.
// Another process may write the file at any time, and the kernel's file times follow a coarse
// clock, so a write landing just after a read may leave them as they were: a file changed that
// recently when it was read is not kept for later calls (as the folder listings are not).
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileState& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

constexpr int64_t kRacyNanos = 100'000'000;
constexpr qsizetype kMaxKeptFiles = 64;

int64_t Nanos(const timespec& t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct KeptFile {
    FileState state;
    ProfileFile file;
};

// A Windows path found on disk under its name as written, and the root its drive mapped to.
struct KeptName {
    QString native;
    QString driveRoot;
};

struct KeptFiles {
    std::mutex mutex;
    QHash<QString, KeptFile> files;
    // By Windows path: mapping such a path again gives the same native name while the drive maps
    // to the same root and a file is there, so the name is not looked up on disk again.
    QHash<QString, KeptName> names;
};

KeptFiles& Kept() {
    static KeptFiles kept;
    return kept;
}

// Moved before and after each write of a profile file, so that a stamp taken while a write runs
// differs from the stamps on either side of it.
std::atomic<quint64>& Writes() {
    static std::atomic<quint64> writes{0};
    return writes;
}

QString NativeOf(const QString& path) {
    try {
        return fs::ToNative(path);
    } catch (const basic::Error&) {
        return {};
    }
}

// NativeOf, from the name kept for the path when there is one (`kept` says so: the caller checks
// that a file is still there), else mapped and kept when it maps as written.
QString KeptNativeOf(const QString& path, bool& kept) {
    kept = false;
    KeptFiles& k = Kept();
    KeptName name;
    {
        const std::lock_guard<std::mutex> guard(k.mutex);
        if (const auto found = k.names.constFind(path); found != k.names.constEnd())
            name = *found;
    }
    try {
        if (!name.native.isEmpty() && fs::DriveNativeRoot(path.at(0)) == name.driveRoot) {
            kept = true;
            return name.native;
        }
        fs::NativeName mapped = fs::ToNativeName(path);
        const std::lock_guard<std::mutex> guard(k.mutex);
        if (mapped.asGiven) {
            if (k.names.size() >= kMaxKeptFiles && !k.names.contains(path))
                k.names.clear();
            k.names.insert(path, KeptName{mapped.native, mapped.driveRoot});
        } else {
            k.names.remove(path);
        }
        return mapped.native;
    } catch (const basic::Error&) {
        return {};
    }
}

void ForgetName(const QString& path) {
    KeptFiles& k = Kept();
    const std::lock_guard<std::mutex> guard(k.mutex);
    k.names.remove(path);
}

std::optional<FileState> StateOf(const QString& native) {
    struct stat st {};
    if (native.isEmpty() || ::stat(QFile::encodeName(native).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileState{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool Settled(const FileState& state, const timespec& readAt) {
    return Nanos(readAt) - std::max(Nanos(state.modified), Nanos(state.changed)) >= kRacyNanos;
}

// Files are kept by their name on disk: two spellings of one Windows path are one file.
void Forget(const QString& path) {
    const QString native = NativeOf(path);
    KeptFiles& kept = Kept();
    const std::lock_guard<std::mutex> guard(kept.mutex);
    kept.files.remove(native);
}

// A profile file found on disk: its name there and its state at a moment.
struct Found {
    QString path;
    QString native;
    timespec at{};
    std::optional<FileState> state;
};

Found Find(const QString& fileName) {
    Found f;
    f.path = ProfilePath(fileName);
    bool keptName = false;
    f.native = KeptNativeOf(f.path, keptName);
    ::clock_gettime(CLOCK_REALTIME, &f.at);
    f.state = StateOf(f.native);
    if (!f.state && keptName) {
        // Gone from under the name kept: mapped afresh.
        ForgetName(f.path);
        f.native = KeptNativeOf(f.path, keptName);
        f.state = StateOf(f.native);
    }
    return f;
}

ProfileFile Load(const QString& fileName) {
    // The state is taken before the read: a write landing between the two is seen at the next call.
    const Found found = Find(fileName);
    const QString& path = found.path;
    const QString& native = found.native;
    const timespec& readAt = found.at;
    const std::optional<FileState>& state = found.state;
    KeptFiles& kept = Kept();
    if (state) {
        const std::lock_guard<std::mutex> guard(kept.mutex);
        const auto found = kept.files.constFind(native);
        if (found != kept.files.constEnd() && found->state == *state) {
            ProfileFile file = found->file;
            file.path = path;
            file.inWindowsFolder = path != fileName;
            return file;
        }
    }
    ProfileFile file = Read(path, native, fileName);
    const std::lock_guard<std::mutex> guard(kept.mutex);
    if (state && file.exists && Settled(*state, readAt)) {
        // A program reads a handful of such files; roots that come and go (tests) leave theirs.
        if (kept.files.size() >= kMaxKeptFiles && !kept.files.contains(native))
            kept.files.clear();
        kept.files.insert(native, KeptFile{*state, file});
    }
    else if (!native.isEmpty())
        kept.files.remove(native);
    return file;
}

bool Save(const ProfileFile& file) {
    const QString text = file.lines.ToText();
    QByteArray bytes;
    if (file.utf8 || !basic::FitsCp1252(text)) {
        if (file.bom)
            bytes = kUtf8Bom;
        bytes += text.toUtf8();
    } else {
        bytes = basic::ToCp1252(text);
    }
    try {
        // The Windows folder always exists where the original ran; here a root that misses it
        // gets it back rather than losing the user's preferences.
        if (file.inWindowsFolder)
            QDir().mkpath(fs::ToNative(WindowsFolder()));
        Forget(file.path);
        ++Writes();
        fs::WriteAllBytesAtomic(file.path, bytes);
        ++Writes();
        Forget(file.path);
        return true;
    } catch (const basic::Error& e) {
        ++Writes();
        qCWarning(lcWinsys) << "profile" << file.path << "not written:" << e.what();
        return false;
    }
}

QString Unquote(const QString& value) {
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

bool ProfileStamp::operator==(const ProfileStamp& o) const {
    return known_ && o.known_ && writes_ == o.writes_ && native_ == o.native_ && device_ == o.device_ &&
           inode_ == o.inode_ && size_ == o.size_ && modified_ == o.modified_ && changed_ == o.changed_;
}

ProfileStamp StampOfProfile(const QString& fileName) {
    const quint64 writes = Writes().load();
    const Found found = Find(fileName);
    const std::optional<FileState>& state = found.state;
    ProfileStamp stamp;
    if (!state || !Settled(*state, found.at))
        return stamp;
    stamp.known_ = true;
    stamp.writes_ = writes;
    stamp.native_ = found.native;
    stamp.device_ = quint64(state->device);
    stamp.inode_ = quint64(state->inode);
    stamp.size_ = qint64(state->size);
    stamp.modified_ = Nanos(state->modified);
    stamp.changed_ = Nanos(state->changed);
    return stamp;
}

ProfileReading::ProfileReading(const QString& fileName) : lines_(Load(fileName).lines) {}

QString ProfileReading::String(const QString& section, const QString& key, const QString& defaultValue,
                               int bufferLength) const {
    if (bufferLength <= 1)
        return {};
    QString value = defaultValue;
    const int index = lines_.FindEntry(lines_.FindSection(section), key);
    if (index >= 0)
        value = Unquote(lines_.EntryValue(index));
    return value.left(bufferLength - 1);
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferLength, const QString& fileName) {
    if (bufferLength <= 1)
        return {};
    return ProfileReading(fileName).String(section, key, defaultValue, bufferLength);
}

int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& fileName) {
    const ProfileFile file = Load(fileName);
    const int index = file.lines.FindEntry(file.lines.FindSection(section), key);
    if (index < 0)
        return defaultValue;
    const QString value = Unquote(file.lines.EntryValue(index));
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+'))
        negative = value[i++] == u'-';
    int64_t number = 0;
    for (; i < value.size() && value[i].isDigit() && value[i].unicode() < 0x80; ++i) {
        number = number * 10 + (value[i].unicode() - u'0');
        if (number > INT32_MAX)
            break;
    }
    return static_cast<int>(negative ? -number : number);
}

bool WritePrivateProfileString(const QString& section, const std::optional<QString>& key,
                               const std::optional<QString>& value, const QString& fileName) {
    if (section.trimmed().isEmpty() || HasLineBreak(section) || section.contains(u']'))
        return false;
    if ((key && (HasLineBreak(*key) || key->contains(u'=') || key->trimmed().isEmpty() ||
                 key->trimmed().startsWith(u';') || key->trimmed().startsWith(u'['))) ||
        (value && HasLineBreak(*value)))
        return false;
    ProfileFile file = Load(fileName);
    if (!key) {
        if (!file.lines.RemoveSection(section))
            return true;
    } else if (!value) {
        if (!file.lines.RemoveEntry(section, *key))
            return true;
    } else {
        file.lines.SetEntry(section, *key, *key + QLatin1Char('=') + *value);
    }
    return Save(file);
}

QStringList GetPrivateProfileSectionNames(const QString& fileName) {
    return Load(fileName).lines.SectionNames();
}

QStringList GetPrivateProfileKeyNames(const QString& section, const QString& fileName) {
    const ProfileFile file = Load(fileName);
    return file.lines.EntryNames(file.lines.FindSection(section));
}

} // namespace winsys
