/*
 * Carries out Windows-style file and folder operations with native system calls. A path is first
 * resolved by the detail functions, then checked with stat or lstat so that the expected failures
 * raise their own error numbers, and only then acted on; what the system call itself refuses goes
 * through RaiseErrno. Operations that add, remove or rename entries drop the cached listings of
 * the folders they touched, since later lookups read those listings. FileCopy writes a temporary
 * from CreateSiblingTemp and puts it in place with ReplaceFileNative. The two Dir functions share
 * one listing state, which the pattern form fills and the plain form consumes.
 */
#include "platform/fs/FileSystem.h"

#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/Resolver.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

using detail::Resolved;

namespace {

// A pointer taken from the result with constData() lives only as long as the returned array, so
// use it within the same expression or keep the array in a local.
QByteArray Enc(const QString& native) {
    return QFile::encodeName(native);
}

// Follows symbolic links, so a link whose target is missing fails here. On failure errno holds the
// reason, and callers read it at once.
bool StatOf(const QString& native, struct stat& st) {
    return ::stat(Enc(native).constData(), &st) == 0;
}
// Describes a link itself rather than its target, which suits callers that delete or rename the
// entry.
bool LstatOf(const QString& native, struct stat& st) {
    return ::lstat(Enc(native).constData(), &st) == 0;
}

// Read-only means that owner, group and others all lack the write bit: 0444 and 0555 qualify, 0644
// does not. It says nothing about whether the current user may write.
bool IsReadOnlyMode(mode_t mode) {
    return (mode & 0222) == 0;
}

// The mask can only be read by setting another, so the old one is put back at once. This happens
// on the first call only; a later change of the process mask is not seen.
mode_t Umask() {
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Tells a missing last component from a missing folder: for C:\A\B.TXT the error is FileNotFound
// when A exists and PathNotFound when it does not.
[[noreturn]] void RaiseMissing(const Resolved& r) {
    basic::Raise(r.parentExists ? basic::err::FileNotFound : basic::err::PathNotFound);
}

// The folder part (resolved) and the last component (which may hold wildcards) of a path.
struct FolderAndLeaf {
    Resolved folder;
    QString leaf;
};

// Takes the last component off before resolving, so the leaf may hold wildcards or name something
// that does not exist yet. C:\DATA\*.TXT gives the folder C:\DATA and the leaf *.TXT. A path
// without components leaves the leaf empty, and each caller has to handle that case.
FolderAndLeaf SplitLeaf(const QString& path, bool wildcards) {
    detail::ParsedPath parsed = detail::Parse(path, wildcards);
    FolderAndLeaf out;
    if (!parsed.components.isEmpty())
        out.leaf = parsed.components.takeLast();
    out.folder = detail::Resolve(parsed);
    return out;
}

// Gone stands for an entry that can no longer be examined, such as a link without a target or a
// file removed since the folder was listed.
enum class Kind { File, Folder, System, Gone };

// Trusts the type recorded in the listing where it is conclusive and pays for a stat only for
// links and unknown types. A link therefore counts as what it points to: a link to a folder is a
// Folder.
Kind KindOf(const QString& folder, const detail::Entry& e) {
    if (e.type == DT_DIR)
        return Kind::Folder;
    if (e.type == DT_REG)
        return Kind::File;
    if (e.type == DT_LNK || e.type == DT_UNKNOWN) {
        struct stat st {};
        if (!StatOf(detail::JoinNative(folder, e.name), st))
            return Kind::Gone;
        if (S_ISDIR(st.st_mode))
            return Kind::Folder;
        return S_ISREG(st.st_mode) ? Kind::File : Kind::System;
    }
    return Kind::System;
}

// A listing in progress: results before index next have been handed out. The active flag separates
// a listing with nothing left, which still owes its caller an empty string, from no listing at
// all.
struct DirState {
    QStringList results;
    qsizetype next = 0;
    bool active = false;
};

// One state serves the whole process, so a Dir(pattern) call inside a loop over another listing
// replaces that listing.
DirState& TheDir() {
    static DirState state;
    return state;
}

// Deletes one entry by its native path. Links are examined with lstat and unlinked themselves, so
// their targets stay untouched.
void KillOne(const QString& native) {
    struct stat st {};
    if (!LstatOf(native, st))
        RaiseErrno(errno, native);
    if (S_ISDIR(st.st_mode))
        basic::Raise(basic::err::PathFileAccessError);
    // The system lets a read-only file be unlinked when its folder is writable, so the attribute
    // has to be enforced here.
    if (!S_ISLNK(st.st_mode) && IsReadOnlyMode(st.st_mode))
        basic::Raise(basic::err::PathFileAccessError);
    WhileNotInUse(native, [&] {
        if (::unlink(Enc(native).constData()) != 0)
            RaiseErrno(errno, native);
    });
    detail::NoteWritten(native);
}

} // namespace

int ErrorNumberOfErrno(int e, const QString& nativePath) {
    switch (e) {
    // ENOENT does not say which part of the path is missing, so the parent is looked up. That
    // lookup may overwrite errno, which is why the code to translate arrives as a parameter.
    case ENOENT: {
        struct stat st {};
        const bool parent = StatOf(detail::ParentNative(nativePath), st) && S_ISDIR(st.st_mode);
        return parent ? basic::err::FileNotFound : basic::err::PathNotFound;
    }
    case ENOTDIR:
    case ELOOP:
        return basic::err::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
        return basic::err::PathFileAccessError;
    // Callers for which an existing entry means something else, such as MkDir and RmDir, handle
    // EEXIST before coming here.
    case EEXIST:
        return basic::err::FileAlreadyExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return basic::err::DiskFull;
    case EIO:
        return basic::err::DeviceIOError;
    case EMFILE:
    case ENFILE:
        return basic::err::TooManyFiles;
    case EXDEV:
        return basic::err::RenameAcrossDrives;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        return basic::err::PermissionDenied;
    case ENAMETOOLONG:
    case EINVAL:
        return basic::err::BadFileNameOrNumber;
    case ENODEV:
    case ENXIO:
        return basic::err::DeviceUnavailable;
    default:
        return basic::err::PathFileAccessError;
    }
}

void RaiseErrno(int e, const QString& nativePath) {
    basic::Raise(ErrorNumberOfErrno(e, nativePath));
}

// Collects all matching names up front and returns the first by calling Dir(). Files created or
// deleted during the loop do not change the names it delivers.
QString Dir(const QString& pattern, int attributes) {
    DirState& state = TheDir();
    // Cleared before the path is parsed: if parsing or resolving raises, no earlier listing
    // remains to be continued by mistake.
    state = DirState{};
    QString p = pattern.isEmpty() ? QStringLiteral("*") : pattern;
    const bool folderOnly = p.endsWith(u'\\') || p.endsWith(u'/') || (p.size() == 2 && p.at(1) == u':');
    FolderAndLeaf fl;
    if (folderOnly) {
        fl.folder = detail::Resolve(detail::Parse(p));
        fl.leaf = QStringLiteral("*");
    } else {
        fl = SplitLeaf(p, true);
        if (fl.leaf.isEmpty())
            fl.leaf = QStringLiteral("*");
    }
    // Set before anything is found, so that the early returns below yield an empty string from
    // Dir() instead of raising InvalidProcedureCall.
    state.active = true;
    // Only the exact value vbVolume asks for the label; combined with other attributes it has no
    // effect and files are listed as usual.
    if (attributes == vbVolume) {
        const Drive* d = DriveTable::Current().Find(fl.folder.drive);
        state.results = {d ? d->label : QString()};
        return Dir();
    }
    if (!fl.folder.exists)
        return Dir();
    const auto listing = detail::GetListing(fl.folder.native);
    if (!listing)
        return Dir();
    const QString folded = detail::Fold(fl.leaf);
    // The name test comes first because it costs nothing, while KindOf may need a stat.
    auto wanted = [&](const detail::Entry& e) {
        const bool hidden = e.name.startsWith(u'.');
        if (hidden && !(attributes & vbHidden))
            return false;
        switch (KindOf(fl.folder.native, e)) {
        case Kind::File:
            return true;
        case Kind::Folder:
            return (attributes & vbDirectory) != 0;
        case Kind::System:
            return (attributes & vbSystem) != 0;
        case Kind::Gone:
            break;
        }
        return false;
    };
    // A drive root has no components in actual and gets no dot entries. Elsewhere they come first,
    // and only if the pattern matches them.
    if ((attributes & vbDirectory) && !fl.folder.actual.isEmpty()) {
        for (const QString& dots : {QStringLiteral("."), QStringLiteral("..")})
            if (detail::MatchPattern(folded, dots))
                state.results.append(dots);
    }
    // A plain name is looked up directly and reported in its stored spelling, but it must still
    // pass the attribute filter.
    if (!detail::HasWildcards(fl.leaf)) {
        const QString name = detail::FindName(fl.folder.native, fl.leaf);
        if (!name.isEmpty()) {
            const auto it = listing->byExact.constFind(name);
            if (it != listing->byExact.constEnd() && wanted(listing->entries[size_t(*it)]))
                state.results.append(name);
        }
        return Dir();
    }
    // These pointers refer into the listing, which the local variable keeps alive until the names
    // are copied.
    std::vector<const detail::Entry*> found;
    for (const detail::Entry& e : listing->entries)
        if (detail::MatchPattern(folded, e.folded) && wanted(e))
            found.push_back(&e);
    // In the order Windows lists a folder: by name without regard to case.
    std::stable_sort(found.begin(), found.end(),
                     [](const detail::Entry* a, const detail::Entry* b) { return a->folded < b->folded; });
    for (const detail::Entry* e : found)
        state.results.append(e->name);
    return Dir();
}

// With two matches A and B, Dir(pattern) returns A, the next two calls return B and an empty
// string, and a fourth call raises.
QString Dir() {
    DirState& state = TheDir();
    if (!state.active)
        basic::Raise(basic::err::InvalidProcedureCall);
    if (state.next >= state.results.size()) {
        state = DirState{};
        return {};
    }
    return state.results.at(state.next++);
}

// A plain name is deleted even when it starts with a dot, while a pattern passes over such names.
// Either way a folder is never removed: a plain name raises for it and a pattern skips it.
void Kill(const QString& pathOrPattern) {
    const FolderAndLeaf fl = SplitLeaf(pathOrPattern, true);
    if (fl.leaf.isEmpty())
        basic::Raise(basic::err::FileNotFound);
    if (!fl.folder.exists)
        basic::Raise(basic::err::PathNotFound);
    const QString folder = fl.folder.native;
    if (!detail::HasWildcards(fl.leaf)) {
        const QString name = detail::FindName(folder, fl.leaf);
        if (name.isEmpty())
            basic::Raise(basic::err::FileNotFound);
        KillOne(detail::JoinNative(folder, name));
        detail::Invalidate(folder);
        return;
    }
    const auto listing = detail::GetListing(folder);
    if (!listing)
        basic::Raise(basic::err::PathNotFound);
    const QString folded = detail::Fold(fl.leaf);
    // The names are chosen in full before the first deletion, so a pattern without matches raises
    // with nothing changed.
    QStringList victims;
    for (const detail::Entry& e : listing->entries)
        if (!e.name.startsWith(u'.') && detail::MatchPattern(folded, e.folded) &&
            KindOf(folder, e) == Kind::File)
            victims.append(e.name);
    if (victims.isEmpty())
        basic::Raise(basic::err::FileNotFound);
    // KillOne may raise halfway, for example on a read-only file. Files deleted before it stay
    // deleted, so the destructor refreshes the listing on that path too.
    struct Refresh {
        QString folder;
        ~Refresh() { detail::Invalidate(folder); }
    } refresh{folder};
    for (const QString& name : victims)
        KillOne(detail::JoinNative(folder, name));
}

// Checks source and target first, then copies into a temporary beside the target and renames it
// into place. A failure while copying leaves the old target as it was.
void FileCopy(const QString& src, const QString& dst) {
    const Resolved s = detail::Resolve(src);
    if (!s.exists)
        RaiseMissing(s);
    struct stat sst {};
    if (!StatOf(s.native, sst))
        RaiseErrno(errno, s.native);
    if (S_ISDIR(sst.st_mode))
        basic::Raise(basic::err::PathFileAccessError);
    // Held until the function ends, because the copy loop reads through its descriptor.
    FileLock source = FileLock::AcquireNative(s.native, Access::Read, Share::Shared);
    const Resolved d = detail::Resolve(dst);
    if (!d.parentExists)
        basic::Raise(basic::err::PathNotFound);
    if (d.exists) {
        struct stat dst_st {};
        if (StatOf(d.native, dst_st)) {
            if (S_ISDIR(dst_st.st_mode))
                basic::Raise(basic::err::PathFileAccessError);
            // Equal device and inode numbers mean that both paths lead to one file, perhaps
            // through a link or another spelling.
            if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino)
                basic::Raise(basic::err::PermissionDenied);
            if (IsReadOnlyMode(dst_st.st_mode))
                basic::Raise(basic::err::PathFileAccessError);
            // Refused before the copy, so that a busy target costs no temporary file.
            if (IsInUseNative(d.native))
                basic::Raise(basic::err::PermissionDenied);
        }
    }
    // A value of -1 means that there is no descriptor for the handler below to close.
    int out = -1;
    const QString tmp = CreateSiblingTemp(d.native, &out);
    try {
        std::vector<char> buf(1 << 20);
        off_t offset = 0;
        for (;;) {
            // The offset is kept here, so the position of the lock's descriptor does not move. It
            // advances only after the whole block has been written.
            const ssize_t n = ::pread(source.Descriptor(), buf.data(), buf.size(), offset);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                RaiseErrno(errno, s.native);
            }
            if (n == 0)
                break;
            ssize_t done = 0;
            // A write may take less than it was given: if 600 of 1000 bytes go out, the next round
            // sends the remaining 400 starting at byte 600.
            while (done < n) {
                const ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    RaiseErrno(errno, d.native);
                }
                done += w;
            }
            offset += n;
        }
        ::fchmod(out, sst.st_mode & 07777);
        // Set after the last write, since writing would move the modification time again.
        const timespec times[2] = {sst.st_atim, sst.st_mtim};
        ::futimens(out, times);
        // The data must reach the disk before the rename; otherwise a crash could leave the
        // target's name on incomplete contents.
        if (::fsync(out) != 0)
            RaiseErrno(errno, d.native);
        ::close(out);
        // Tells the handler that the descriptor is closed. Closing the number again could hit a
        // file that another thread has opened since.
        out = -1;
        ReplaceFileNative(tmp, d.native);
    } catch (...) {
        if (out >= 0)
            ::close(out);
        ::unlink(Enc(tmp).constData());
        throw;
    }
}

// Renames the entry itself, so a link is moved and not its target. An existing entry under the new
// name is accepted only if it is the one being renamed.
void Name(const QString& oldPath, const QString& newPath) {
    const Resolved o = detail::Resolve(oldPath);
    if (!o.exists)
        RaiseMissing(o);
    // A drive root has no name of its own to change.
    if (o.actual.isEmpty())
        basic::Raise(basic::err::PathFileAccessError);
    // Only the folder is resolved and the leaf stays as typed. Resolving the whole path would turn
    // REPORT.TXT back into an existing report.txt and lose a change of case.
    const FolderAndLeaf n = SplitLeaf(newPath, false);
    if (n.leaf.isEmpty())
        basic::Raise(basic::err::PathFileAccessError);
    if (!n.folder.exists)
        basic::Raise(basic::err::PathNotFound);
    const QString target = detail::JoinNative(n.folder.native, n.leaf);
    struct stat ost {};
    if (!LstatOf(o.native, ost))
        RaiseErrno(errno, o.native);
    const QString existing = detail::FindName(n.folder.native, n.leaf);
    if (!existing.isEmpty()) {
        struct stat est {};
        const QString existingNative = detail::JoinNative(n.folder.native, existing);
        const bool same =
            LstatOf(existingNative, est) && est.st_dev == ost.st_dev && est.st_ino == ost.st_ino;
        if (!same)
            basic::Raise(basic::err::FileAlreadyExists);
        // The name is already exactly as asked, so nothing is left to do.
        if (existingNative == o.native && existing == n.leaf)
            return;
    }
    auto rename = [&] {
        const QByteArray from = Enc(o.native);
        const QByteArray to = Enc(target);
        // The no-replace flag makes the system test for an existing target in the same step as the
        // rename, so a file that appears after the check above is not overwritten.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return;
        int e = errno;
        if (e == EINVAL || e == ENOSYS || (e == EEXIST && !existing.isEmpty())) {
            // Without the no-replace flag (or on a file system that ignores case, where the new
            // spelling already names the same entry) the check above stands in for it.
            struct stat tst {};
            if (e != EEXIST && LstatOf(target, tst) &&
                !(tst.st_dev == ost.st_dev && tst.st_ino == ost.st_ino))
                basic::Raise(basic::err::FileAlreadyExists);
            if (::rename(from.constData(), to.constData()) == 0)
                return;
            e = errno;
        }
        if (e == EEXIST)
            basic::Raise(basic::err::FileAlreadyExists);
        RaiseErrno(e, o.native);
    };
    // Everything below a moved folder changes its native path, so all listings are dropped rather
    // than just those of the two parents.
    if (S_ISDIR(ost.st_mode)) {
        rename();
        detail::InvalidateAll();
        return;
    }
    WhileNotInUse(o.native, rename);
    detail::NoteWritten(o.native);
    detail::NoteWritten(target);
    detail::Invalidate(detail::ParentNative(o.native));
    detail::Invalidate(n.folder.native);
}

void MkDir(const QString& path) {
    const FolderAndLeaf fl = SplitLeaf(path, false);
    if (fl.leaf.isEmpty())
        basic::Raise(basic::err::PathFileAccessError);
    if (!fl.folder.exists)
        basic::Raise(basic::err::PathNotFound);
    // The lookup ignores case, so an existing Data blocks DATA, which a case-sensitive file system
    // would accept as a second folder.
    if (!detail::FindName(fl.folder.native, fl.leaf).isEmpty())
        basic::Raise(basic::err::PathFileAccessError);
    const QString native = detail::JoinNative(fl.folder.native, fl.leaf);
    // EEXIST here means that the entry appeared after the lookup; it gets the same error as the
    // check above. The process mask reduces the 0777.
    if (::mkdir(Enc(native).constData(), 0777) != 0)
        basic::Raise(errno == EEXIST ? basic::err::PathFileAccessError : ErrorNumberOfErrno(errno, native));
    detail::Invalidate(fl.folder.native);
}

void RmDir(const QString& path) {
    const Resolved r = detail::Resolve(path);
    if (r.actual.isEmpty())
        basic::Raise(basic::err::PathFileAccessError);
    struct stat st {};
    if (!r.exists || !StatOf(r.native, st) || !S_ISDIR(st.st_mode))
        basic::Raise(basic::err::PathNotFound);
    // Systems may report a folder that is not empty with either code, and the general translation
    // would turn EEXIST into FileAlreadyExists.
    if (::rmdir(Enc(r.native).constData()) != 0)
        basic::Raise(errno == EEXIST || errno == ENOTEMPTY ? basic::err::PathFileAccessError
                                                           : ErrorNumberOfErrno(errno, r.native));
    // Both the removed folder's own listing and the one that named it are out of date.
    detail::Invalidate(r.native);
    detail::Invalidate(detail::ParentNative(r.native));
}

int64_t FileLen(const QString& path) {
    const Resolved r = detail::Resolve(path);
    struct stat st {};
    if (!r.exists)
        RaiseMissing(r);
    if (!StatOf(r.native, st))
        RaiseErrno(errno, r.native);
    // A folder has no length to report and is treated as if no such file existed.
    if (S_ISDIR(st.st_mode))
        basic::Raise(basic::err::FileNotFound);
    return int64_t(st.st_size);
}

double FileDateTime(const QString& path) {
    const Resolved r = detail::Resolve(path);
    struct stat st {};
    if (!r.exists)
        RaiseMissing(r);
    if (!StatOf(r.native, st))
        RaiseErrno(errno, r.native);
    // Whole milliseconds: 10 s and 250000000 ns become 10250.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return basic::DateSerialFromDateTime(QDateTime::fromMSecsSinceEpoch(ms));
}

// Attributes add up, so a folder without write bits gives 16 + 1 = 17. vbArchive is not reported.
int GetAttr(const QString& path) {
    const Resolved r = detail::Resolve(path);
    struct stat st {};
    if (!r.exists)
        RaiseMissing(r);
    if (!StatOf(r.native, st))
        RaiseErrno(errno, r.native);
    int attributes = vbNormal;
    if (S_ISDIR(st.st_mode))
        attributes |= vbDirectory;
    else if (!S_ISREG(st.st_mode))
        attributes |= vbSystem;
    if (IsReadOnlyMode(st.st_mode))
        attributes |= vbReadOnly;
    if (!r.actual.isEmpty() && r.actual.last().startsWith(u'.'))
        attributes |= vbHidden;
    return attributes;
}

// Attributes other than vbReadOnly are ignored without an error. A file that already has some
// write bit keeps its mode when the attribute is absent.
void SetAttr(const QString& path, int attributes) {
    const Resolved r = detail::Resolve(path);
    struct stat st {};
    if (!r.exists)
        RaiseMissing(r);
    if (!StatOf(r.native, st))
        RaiseErrno(errno, r.native);
    mode_t mode = st.st_mode & 07777;
    if (attributes & vbReadOnly)
        mode &= ~mode_t(0222);
    else if (IsReadOnlyMode(mode))
        mode |= mode_t(0200) | (mode_t(0222) & ~Umask());
    // Skipping an unchanged mode also spares a user who does not own the file a needless failure.
    if (mode != (st.st_mode & 07777) && ::chmod(Enc(r.native).constData(), mode) != 0)
        RaiseErrno(errno, r.native);
}

QString CurDir(const QString& drive) {
    const QChar letter = drive.isEmpty() ? detail::CurrentDrive() : drive.at(0).toUpper();
    if (!DriveTable::Current().Find(letter))
        basic::Raise(basic::err::DeviceUnavailable);
    return detail::WindowsOf(letter, detail::CurrentFolder(letter));
}

// Only the first character counts, and an empty string leaves the drive as it is.
void ChDrive(const QString& drive) {
    if (drive.isEmpty())
        return;
    const QChar letter = drive.at(0).toUpper();
    if (GetDriveType(letter) == DriveType::NoRootDir)
        basic::Raise(basic::err::DeviceUnavailable);
    detail::SetCurrentDrive(letter);
}

void ChDir(const QString& path) {
    const Resolved r = detail::Resolve(path);
    struct stat st {};
    if (!r.exists || !StatOf(r.native, st) || !S_ISDIR(st.st_mode))
        basic::Raise(basic::err::PathNotFound);
    // Stores the spelling found on disk rather than the one typed, and CurDir reports it from
    // there.
    detail::SetCurrentFolder(r.drive, r.actual);
}

// Anything that exists and is not a folder counts, including system entries such as devices.
bool FileExists(const QString& path) {
    try {
        const Resolved r = detail::Resolve(path);
        return r.exists && !S_ISDIR(r.mode);
    } catch (const basic::Error&) {
        return false;
    }
}

bool FolderExists(const QString& path) {
    try {
        const Resolved r = detail::Resolve(path);
        return r.exists && S_ISDIR(r.mode);
    } catch (const basic::Error&) {
        return false;
    }
}

bool CanRead(const QString& path) {
    try {
        const Resolved r = detail::Resolve(path);
        struct stat st {};
        // The permission bits are tested as well because a privileged user could open a file that
        // has no read bit at all.
        if (!r.exists || !StatOf(r.native, st) || S_ISDIR(st.st_mode) || (st.st_mode & 0444) == 0)
            return false;
        // A probe of a file this process holds would drop the process's record locks when closed.
        if (IsHeldByThisProcessNative(r.native))
            return true;
        // Without O_NONBLOCK, opening a named pipe that has no writer would wait.
        const int fd = ::open(Enc(r.native).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    } catch (const basic::Error&) {
        return false;
    }
}

// The target may be missing, but its folder must exist.
void ReplaceFile(const QString& tmp, const QString& target) {
    const Resolved t = detail::Resolve(tmp);
    if (!t.exists)
        RaiseMissing(t);
    const Resolved d = detail::Resolve(target);
    if (!d.parentExists)
        basic::Raise(basic::err::PathNotFound);
    ReplaceFileNative(t.native, d.native);
}

void ReplaceFileNative(const QString& tmpNative, const QString& targetNative) {
    struct stat st {};
    // A rename reports ENOENT for a missing source as well as a missing target folder. Checking
    // the source first ties the error to the right path.
    if (!LstatOf(tmpNative, st))
        RaiseErrno(errno, tmpNative);
    auto rename = [&] {
        if (::rename(Enc(tmpNative).constData(), Enc(targetNative).constData()) != 0)
            RaiseErrno(errno, targetNative);
    };
    struct stat tst {};
    if (StatOf(targetNative, tst)) {
        // A rename needs write permission on the folder only and would replace a read-only file,
        // so the attribute is enforced here.
        if (S_ISDIR(tst.st_mode) || IsReadOnlyMode(tst.st_mode))
            basic::Raise(basic::err::PathFileAccessError);
        WhileNotInUse(targetNative, rename);
    } else {
        rename();
    }
    detail::NoteWritten(targetNative);
    detail::Invalidate(detail::ParentNative(targetNative));
    detail::Invalidate(detail::ParentNative(tmpNative));
}

// For REPORT.TXT the name is .REPORT.TXT.~ and six generated characters. Being in the target's
// folder keeps the final rename on one file system, and the leading dot hides the file from Kill
// patterns and from Dir without vbHidden. The caller must close the descriptor and remove the file
// if the write fails.
QString CreateSiblingTemp(const QString& targetNative, int* fd) {
    const QString folder = detail::ParentNative(targetNative);
    const QString leaf = detail::LeafNative(targetNative).left(100);
    QByteArray name = Enc(detail::JoinNative(folder, u'.' + leaf + QStringLiteral(".~XXXXXX")));
    // The generated characters are written into this buffer, so the name is decoded only
    // afterwards.
    const int out = ::mkstemp(name.data());
    if (out < 0)
        RaiseErrno(errno, targetNative);
    ::fcntl(out, F_SETFD, FD_CLOEXEC);
    // Held by the description the writer closes: the in-use checks of every process see it.
    ::flock(out, LOCK_EX | LOCK_NB);
    *fd = out;
    return QFile::decodeName(name);
}

} // namespace fs
