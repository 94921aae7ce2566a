/*
 * Maps drive letters to native folders from the drives.ini table and answers questions about those
 * drives. DriveTable::Parse builds a table from text, and one mutex-guarded cache keeps the last
 * result with the stamp of the file it came from. DriveTable::Current checks that stamp on each
 * call, while TableForMapping trusts the cache for a short time unless NoteWritten has flagged a
 * write. Both end in CurrentLocked, which creates a missing file and parses again when the stamp
 * differs. The type, free space and root queries start from Current.
 */
#include "platform/fs/Drives.h"

#include "platform/fs/Path.h"
#include "platform/fs/Resolver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <time.h>

namespace fs {

namespace {

// Serves twice: written to disk when the file is missing, and parsed directly when it cannot be
// written.
const char kDefaultTable[] = "; Drive letters of the Windows namespace: one section per letter.\r\n"
                             "; Path is a native folder (relative to this file's folder when not "
                             "absolute); Label and Type are optional.\r\n"
                             "[C:]\r\nPath=drive_c\r\nType=Fixed\r\n\r\n"
                             "[Z:]\r\nPath=/\r\nType=Fixed\r\n";

// The flag tells a real "Fixed" from the fallback, so Parse can ignore a misspelt type and guess
// instead. "Unknown" is itself a recognised word.
DriveType TypeFromText(const QString& text, bool* known) {
    const QString t = text.trimmed().toLower();
    *known = true;
    if (t == u"fixed")
        return DriveType::Fixed;
    if (t == u"removable")
        return DriveType::Removable;
    if (t == u"network" || t == u"remote")
        return DriveType::Remote;
    if (t == u"cdrom" || t == u"cd")
        return DriveType::CDRom;
    if (t == u"ramdisk" || t == u"ram")
        return DriveType::RamDisk;
    if (t == u"unknown")
        return DriveType::Unknown;
    *known = false;
    return DriveType::Fixed;
}

// Judges by the mounted file system's name. Removable is never guessed; a drive gets it only from
// a Type line.
DriveType GuessType(const QString& nativeRoot) {
    const QStorageInfo info(nativeRoot);
    if (!info.isValid())
        return DriveType::NoRootDir;
    const QByteArray type = info.fileSystemType().toLower();
    // The prefix test also takes in names such as nfs4.
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs" ||
        type.startsWith("fuse.sshfs"))
        return DriveType::Remote;
    if (type == "iso9660" || type == "udf")
        return DriveType::CDRom;
    if (type == "tmpfs" || type == "ramfs")
        return DriveType::RamDisk;
    return DriveType::Fixed;
}

QString CleanRoot(const QString& path) {
    QString p = QDir::cleanPath(path);
    // The size test keeps "/" itself: "/mnt/d/" becomes "/mnt/d", but the root stays.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// The last table with the identity of its file. loaded is true only for a table that came from the
// file, so the built-in fallback is not taken for a cached one.
struct Cache {
    std::mutex mutex;
    bool loaded = false;
    QString root; // of the last look-up
    int64_t checkedAt = 0;
    QString file;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    off_t size = -1;
    DriveTable table;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Device and inode reveal a file replaced by renaming another over it, as QSaveFile does; size and
// modification time reveal an edit in place.
bool SameStamp(const Cache& c, const struct stat& st) {
    return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
           c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void WriteDefaults(const QString& root, const QString& file) {
    QDir().mkpath(root);
    QDir().mkpath(root + QStringLiteral("/drive_c"));
    // QSaveFile renames a finished temporary file into place, so a reader does not meet half a
    // table. Failure is not reported here: the caller finds out by looking for the file again.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(kDefaultTable);
        out.commit();
    }
}

} // namespace

// Works line by line, with current pointing at the drive whose section is open. Keys outside a
// valid section, unknown keys and lines without a key are skipped, so a bad line costs only
// itself.
DriveTable DriveTable::Parse(const QString& text, const QString& rootNativePath) {
    DriveTable table;
    Drive* current = nullptr;
    bool typeGiven = false;
    // The guess waits for the end of the section because it needs the final Path, which may come
    // after other keys.
    auto finish = [&]() {
        if (current && !typeGiven)
            current->type = GuessType(current->nativeRoot);
    };
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Must run before the erase and push_back below, which can move the drives and leave
            // current dangling.
            finish();
            // Cleared before the name is checked, so keys under a refused header do not land on
            // the previous drive.
            current = nullptr;
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // Accepts "C" or "C:" with an ASCII letter; "CD:" is refused.
            if (name.isEmpty() || !name.at(0).isLetter() || name.at(0).unicode() > 127 ||
                (name.size() > 1 && name.mid(1) != u":"))
                continue;
            const QChar letter = name.at(0).toUpper();
            // A later section for the same letter replaces the earlier one whole, with no merging
            // of keys; "[c:]" and "[C:]" are the same drive.
            table.drives_.erase(std::remove_if(table.drives_.begin(), table.drives_.end(),
                                               [&](const Drive& d) { return d.letter == letter; }),
                                table.drives_.end());
            table.drives_.push_back(Drive{letter, {}, {}, DriveType::Fixed});
            current = &table.drives_.back();
            typeGiven = false;
            continue;
        }
        if (!current)
            continue;
        // Splits at the first "=", so a value may contain more of them.
        const int eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"path") {
            QString p = value;
            if (!QDir::isAbsolutePath(p))
                p = rootNativePath + u'/' + p;
            current->nativeRoot = CleanRoot(p);
        } else if (key == u"label") {
            current->label = value;
        } else if (key == u"type") {
            bool known = false;
            const DriveType t = TypeFromText(value, &known);
            // An unrecognised word leaves typeGiven false, and finish then guesses from the file
            // system.
            if (known) {
                current->type = t;
                typeGiven = true;
            }
        }
    }
    finish();
    // A section without a Path line maps to nothing and is dropped.
    table.drives_.erase(std::remove_if(table.drives_.begin(), table.drives_.end(),
                                       [](const Drive& d) { return d.nativeRoot.isEmpty(); }),
                        table.drives_.end());
    std::sort(table.drives_.begin(), table.drives_.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return table;
}

namespace {

// A monotonic clock is unaffected by changes to the system time, and the coarse one is cheap to
// read; its precision is ample for a quarter of a second.
int64_t MonotonicNanos() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Path mapping asks for the table on every call; its file changes once in a blue moon, so it is
// looked at no more often than this (the explicit look-ups and this layer's own writes of it
// always look).
constexpr int64_t kRecheckNanos = 250'000'000;

// Atomic because NoteWritten sets it without taking the cache's mutex.
std::atomic<bool> g_tableWritten{false};

// The caller must hold the cache's mutex. Looks at the file, creates it if missing, and parses it
// only when its path or stamp has changed.
const DriveTable& CurrentLocked(Cache& c, const QString& root, const QString& file) {
    struct stat st {};
    const QByteArray enc = QFile::encodeName(file);
    // Cleared before the file is looked at: a write noted during the read sets it again and forces
    // another look. Clearing it afterwards could lose that write.
    g_tableWritten.store(false);
    c.checkedAt = MonotonicNanos();
    c.root = root;
    if (::stat(enc.constData(), &st) != 0) {
        WriteDefaults(root, file);
        if (::stat(enc.constData(), &st) != 0) {
            // An unwritable root still gets the default letters, so that the program can report
            // its own failures rather than an unmapped drive.
            c.table = DriveTable::Parse(QString::fromLatin1(kDefaultTable), root);
            // Keeps the next call from reusing the fallback, so the file is picked up once it can
            // be created.
            c.loaded = false;
            return c.table;
        }
    }
    if (c.loaded && c.file == file && SameStamp(c, st))
        return c.table;
    QFile in(file);
    QByteArray bytes;
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    c.table = DriveTable::Parse(QString::fromUtf8(bytes), root);
    c.file = file;
    // The stamp was taken before the read. If the file changes in between, the recorded stamp is
    // the older one and the next look parses again.
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
    c.loaded = true;
    return c.table;
}

} // namespace

const DriveTable& DriveTable::Current() {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.mutex);
    const QString root = RootNativePath();
    return CurrentLocked(c, root, root + QStringLiteral("/drives.ini"));
}

namespace detail {

// Reuses the table without touching the disk while the root is the same, no write is flagged and
// the last look is recent: 100 ms after it the cache answers, 300 ms after it the file is checked.
const DriveTable& TableForMapping() {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.mutex);
    const QString root = RootNativePath();
    if (c.loaded && c.root == root && !g_tableWritten.load() &&
        MonotonicNanos() - c.checkedAt < kRecheckNanos)
        return c.table;
    return CurrentLocked(c, root, root + QStringLiteral("/drives.ini"));
}

void NoteWritten(const QString& nativePath) {
    // Only the end of the path is compared, so another file with that ending also sets the flag;
    // the cost is one extra look.
    if (nativePath.endsWith(QLatin1String("drives.ini"), Qt::CaseInsensitive))
        g_tableWritten.store(true);
}

} // namespace detail

const Drive* DriveTable::Find(QChar letter) const {
    const QChar up = letter.toUpper();
    for (const Drive& d : drives_)
        if (d.letter == up)
            return &d;
    return nullptr;
}

std::optional<QString> DriveTable::NativeRoot(QChar letter) const {
    if (const Drive* d = Find(letter))
        return d->nativeRoot;
    return std::nullopt;
}

QString DriveTypeText(DriveType type) {
    // Without a default label, compilers can warn when a new enum value is not handled. The return
    // below also covers values outside the enum.
    switch (type) {
    case DriveType::NoRootDir:
        return QStringLiteral("Drive does not exist");
    case DriveType::Removable:
        return QStringLiteral("Removable Media");
    case DriveType::Fixed:
        return QStringLiteral("Fixed Drive");
    case DriveType::Remote:
        return QStringLiteral("Network Drive");
    case DriveType::CDRom:
        return QStringLiteral("CD Rom");
    case DriveType::RamDisk:
        return QStringLiteral("Ram Disk");
    case DriveType::Unknown:
        break;
    }
    return QStringLiteral("Unknown Drive Type");
}

DriveType GetDriveType(QChar letter) {
    const Drive* d = DriveTable::Current().Find(letter);
    if (!d)
        return DriveType::NoRootDir;
    // The folder is checked at each query, so a drive whose folder has gone reports NoRootDir even
    // though the table still lists it.
    struct stat st {};
    if (::stat(QFile::encodeName(d->nativeRoot).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return DriveType::NoRootDir;
    return d->type;
}

int64_t FreeBytes(QChar letter) {
    const Drive* d = DriveTable::Current().Find(letter);
    if (!d)
        return 0;
    const QStorageInfo info(d->nativeRoot);
    if (!info.isValid() || !info.isReady())
        return 0;
    // Qt reports -1 when the size is not available; callers get 0.
    return std::max<int64_t>(0, info.bytesAvailable());
}

std::vector<QString> DriveRoots() {
    std::vector<QString> roots;
    for (const Drive& d : DriveTable::Current().Drives())
        roots.push_back(d.Root());
    return roots;
}

} // namespace fs
