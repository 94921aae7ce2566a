/*
 * Turns Windows paths into native ones in two steps: Parse checks the text and makes it absolute,
 * using the drive table and the current drive and folders kept here; Resolve then looks for the
 * names on disk. Resolve tries the cheapest way first: the path exactly as written, then the
 * listing of its parent folder, then a walk down from the drive's root. Listings come from a cache
 * guarded by a mutex and are reused only while the folder's identity and time stamps are
 * unchanged.
 */
#include "platform/fs/Resolver.h"

#include "platform/basic/Error.h"
#include "platform/fs/Drives.h"
#include "platform/fs/Path.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <map>
#include <mutex>
#include <time.h>

namespace fs::detail {

namespace {

// Control characters below 32 are refused too. "*" and "?" pass only where the caller takes a
// pattern.
bool IsInvalidChar(QChar c, bool allowWildcards) {
    switch (c.unicode()) {
    case '\\':
    case '/':
    case ':':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    case '*':
    case '?':
        return !allowWildcards;
    default:
        return c.unicode() < 32;
    }
}

bool ValidComponent(QStringView name, bool allowWildcards) {
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (IsInvalidChar(c, allowWildcards))
            return false;
    return true;
}

// Windows drops trailing dots and blanks of a name ("x.dev." is "x.dev").
QStringView StripTrailing(QStringView name) {
    // Dots and blanks go in any mix, so "x.dev. ." also gives "x.dev". A name made only of them,
    // such as "...", becomes empty, and ValidComponent then refuses it.
    qsizetype n = name.size();
    while (n > 0 && (name.at(n - 1) == u'.' || name.at(n - 1) == u' '))
        --n;
    return name.left(n);
}

bool IsSeparator(QChar c) {
    return c == u'\\' || c == u'/';
}

// Keys of folders are upper-case letters, which both the setter and the getter ensure. A drive
// without an entry stands at its root.
struct CurrentState {
    QChar drive = u'C';
    std::map<QChar, QStringList> folders;
};

CurrentState& Current() {
    static CurrentState state;
    return state;
}

// The mutex guards the map only. The listings are constant once stored and held by shared
// pointers, so a caller can go on reading one after it was dropped from the map.
struct ListingCache {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const Listing>> byFolder;
};

ListingCache& TheListings() {
    static ListingCache cache;
    return cache;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t Nanos(const timespec& t) {
    // The cast comes before the product so that the multiplication is done in 64 bits.
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A folder changed within this window may change again without its time stamp moving (the
// kernel's file times follow a coarse clock), so its listing is not trusted for later calls.
constexpr int64_t kRacyNanos = 100'000'000;
// At this size ListingWithStat empties the whole cache instead of choosing entries to drop.
constexpr int kMaxCachedFolders = 512;

// The status in `st` must be taken before the folder is read. A change made in between then leaves
// the older stamps in the listing, and the next comparison with a fresh status rejects it.
std::shared_ptr<const Listing> ReadListing(const QByteArray& encoded, const struct stat& st) {
    DIR* d = ::opendir(encoded.constData());
    if (!d)
        return nullptr;
    auto listing = std::make_shared<Listing>();
    listing->dev = st.st_dev;
    listing->ino = st.st_ino;
    listing->mtime = st.st_mtim;
    listing->ctime = st.st_ctim;
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        const QString name = QFile::decodeName(n);
        listing->entries.push_back(Entry{name, Fold(name), e->d_type});
    }
    ::closedir(d);
    // Sorting makes the choice between names differing only in case independent of the order in
    // which the file system returns them. It must precede the index loop, because the hashes store
    // positions in the sorted vector.
    std::sort(listing->entries.begin(), listing->entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    listing->byExact.reserve(qsizetype(listing->entries.size()));
    listing->byFolded.reserve(qsizetype(listing->entries.size()));
    for (int i = 0; i < int(listing->entries.size()); ++i) {
        listing->byExact.insert(listing->entries[size_t(i)].name, i);
        // The first name wins: "README" and "readme" fold to the same key, capitals sort first, so
        // the key leads to "README".
        if (!listing->byFolded.contains(listing->entries[size_t(i)].folded))
            listing->byFolded.insert(listing->entries[size_t(i)].folded, i);
    }
    // The clock is read after the entries, and the wall clock is used because file stamps follow
    // it. A folder changed at 5.00 s and read by 5.06 s is 60 ms old, under the 100 ms limit, so
    // racy. A stamp in the future gives a negative age and counts as racy too.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t changed = std::max(Nanos(st.st_mtim), Nanos(st.st_ctim));
    listing->racy = Nanos(now) - changed < kRacyNanos;
    return listing;
}

} // namespace

// Keys of byFolded are made with this function, so a lookup must fold its name the same way.
QString Fold(const QString& text) {
    return text.toCaseFolded();
}

bool HasWildcards(const QString& text) {
    return text.contains(u'*') || text.contains(u'?');
}

namespace {
// Matches greedily and remembers only the latest "*". On a mismatch that star takes one more
// character and matching resumes after it. With "a*b" on "acbb", the star first takes nothing,
// then "c", then "cb", and the last "b" matches the end. No recursion is needed.
bool Glob(const QChar* p, const QChar* pe, const QChar* s, const QChar* se) {
    const QChar* star = nullptr;
    const QChar* starS = nullptr;
    while (s < se) {
        if (p < pe && (*p == u'?' || *p == *s)) {
            ++p;
            ++s;
        } else if (p < pe && *p == u'*') {
            star = p++;
            starS = s;
        } else if (star) {
            p = star + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    // Stars left over at the end match the empty text.
    while (p < pe && *p == u'*')
        ++p;
    return p == pe;
}
} // namespace

bool MatchPattern(const QString& foldedPattern, const QString& foldedName) {
    QString pattern = foldedPattern;
    // Without this, "*.*" would miss names that have no dot.
    if (pattern == u"*.*")
        pattern = QStringLiteral("*");
    // "name." designates names without an extension.
    if (pattern.size() > 1 && pattern.endsWith(u'.') && !pattern.endsWith(u"*.*")) {
        if (foldedName.contains(u'.'))
            return false;
        // The dot has done its work once names with a dot are refused: "*." goes on as "*" and
        // "readme." as "readme".
        pattern.chop(1);
    }
    return Glob(pattern.constData(), pattern.constData() + pattern.size(), foldedName.constData(),
                foldedName.constData() + foldedName.size());
}

// One pass over the text, without the copies of a replace and a split: this runs for every path
// the program touches.
ParsedPath Parse(const QString& windowsPath, bool wildcardLeaf) {
    const QChar* p = windowsPath.constData();
    const qsizetype n = windowsPath.size();
    // An empty path is refused, and so is one starting with two separators, such as
    // "\\server\share", since only drive letters can be mapped.
    if (n == 0 || (n >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])))
        basic::Raise(basic::err::BadFileNameOrNumber);
    ParsedPath parsed;
    qsizetype i = 0;
    if (n >= 2 && p[1] == u':') {
        const QChar letter = p[0];
        // Only the letters A to Z in either case can name a drive, so "1:x" is malformed rather
        // than unmapped.
        if (letter.unicode() > 127 || !letter.isLetter())
            basic::Raise(basic::err::BadFileNameOrNumber);
        parsed.drive = letter.toUpper();
        i = 2;
    } else {
        parsed.drive = CurrentDrive();
    }
    // The drive and the leading separator are independent: "C:x" starts from the current folder of
    // C, while "\x" starts from the root of the current drive.
    const bool absolute = i < n && IsSeparator(p[i]);
    // The drive is looked up before the components are checked, so an unmapped drive is reported
    // even when the rest of the path is malformed.
    const auto root = TableForMapping().NativeRoot(parsed.drive);
    if (!root)
        basic::Raise(basic::err::DeviceUnavailable);
    parsed.driveRoot = *root;
    // The copied folder is the starting list that ".." can then shorten. With C at "Data",
    // "C:a\..\b" gives Data, b.
    if (!absolute)
        parsed.components = CurrentFolder(parsed.drive);
    while (i < n) {
        while (i < n && IsSeparator(p[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !IsSeparator(p[i]))
            ++i;
        const QStringView part(p + start, i - start);
        // Looking past the separators tells whether a name follows, so the last component is still
        // recognised in "a\b\".
        qsizetype next = i;
        while (next < n && IsSeparator(p[next]))
            ++next;
        const bool last = next >= n;
        // "." and ".." must be handled before StripTrailing, which would reduce both to an empty
        // name and make them errors.
        if (part == u".")
            continue;
        if (part == u"..") {
            // ".." at the root stays there: "C:\..\x" is "C:\x".
            if (!parsed.components.isEmpty())
                parsed.components.removeLast();
            continue;
        }
        // A pattern keeps its dots: "*." asks for names without an extension.
        const bool pattern = wildcardLeaf && last && (part.contains(u'*') || part.contains(u'?'));
        const QStringView name = pattern ? part : StripTrailing(part);
        // The whole component is checked after stripping. In "a*\b" the star is not in the last
        // one, so it is refused even when wildcardLeaf is set.
        if (!ValidComponent(name, wildcardLeaf && last))
            basic::Raise(basic::err::BadFileNameOrNumber);
        parsed.components.append(name.toString());
    }
    return parsed;
}

QString JoinNative(const QString& folder, const QString& name) {
    // A root of "/" already ends with the separator and must not get a second one.
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString ParentNative(const QString& nativePath) {
    const qsizetype slash = nativePath.lastIndexOf(u'/');
    // Covers both "/a", whose parent is the root, and a text without any slash.
    if (slash <= 0)
        return QStringLiteral("/");
    return nativePath.left(slash);
}

QString LeafNative(const QString& nativePath) {
    return nativePath.mid(nativePath.lastIndexOf(u'/') + 1);
}

QString WindowsOf(QChar drive, const QStringList& components, bool isFolder) {
    // A bare drive already ends with its separator, so isFolder adds one only after components: C
    // with A, b gives "C:\A\b\" for a folder and "C:\A\b" otherwise.
    QString w = QString(drive) + QStringLiteral(":\\") + components.join(u'\\');
    if (isFolder && !components.isEmpty())
        w += u'\\';
    return w;
}

namespace {

// Index of the entry that `name` designates: the exact name, else the first in sorted order that
// equals it without regard to case; -1 when none.
int IndexIn(const Listing& listing, const QString& name) {
    // Trying the exact name first keeps two files that differ only in case both reachable.
    const auto exactIt = listing.byExact.constFind(name);
    if (exactIt != listing.byExact.constEnd())
        return *exactIt;
    const auto foldedIt = listing.byFolded.constFind(Fold(name));
    return foldedIt == listing.byFolded.constEnd() ? -1 : *foldedIt;
}

// The mode of an entry known from its listing, else from the file system (0 for a dangling link).
mode_t ModeOf(const Entry& e, const QString& native) {
    // Only the type bits are set from a listing, without permissions, whereas a path found as
    // written carries its full mode. Callers can count on the type alone. Links and unknown types
    // need the stat below, which follows links.
    if (e.type == DT_REG)
        return S_IFREG;
    if (e.type == DT_DIR)
        return S_IFDIR;
    struct stat st {};
    return ::stat(QFile::encodeName(native).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

Resolved Resolve(const ParsedPath& parsed) {
    Resolved r;
    r.drive = parsed.drive;
    r.driveRoot = parsed.driveRoot;
    // Separates a missing drive folder, which is an error, from a missing file, which is an
    // ordinary result.
    auto requireRoot = [&] {
        struct stat st {};
        if (::stat(QFile::encodeName(r.driveRoot).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            basic::Raise(basic::err::DeviceUnavailable);
        return st.st_mode;
    };
    // A bare drive has no name to match. It either exists or raises, and asGiven stays false.
    if (parsed.components.isEmpty()) {
        r.mode = requireRoot();
        r.native = r.driveRoot;
        r.exists = r.parentExists = true;
        return r;
    }
    // The path as given usually exists: one call settles it, without looking at any listing.
    qsizetype length = r.driveRoot.size();
    for (const QString& c : parsed.components)
        length += c.size() + 1;
    QString exact;
    exact.reserve(length);
    exact = r.driveRoot;
    for (const QString& c : parsed.components) {
        if (!exact.endsWith(u'/'))
            exact += u'/';
        exact += c;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(exact).constData(), &st) == 0) {
        r.mode = st.st_mode;
        r.native = std::move(exact);
        r.actual = parsed.components;
        // asGiven is set nowhere else: a path found through a listing does not get it.
        r.exists = r.parentExists = r.asGiven = true;
        return r;
    }
    // Usually only the last name differs in case: its folder, as given, settles the rest.
    const QString exactParent = ParentNative(exact);
    struct stat pst {};
    if (::stat(QFile::encodeName(exactParent).constData(), &pst) == 0 && S_ISDIR(pst.st_mode)) {
        r.actual = parsed.components;
        r.parentExists = true;
        const auto listing = ListingWithStat(exactParent, pst);
        const int index = listing ? IndexIn(*listing, parsed.components.last()) : -1;
        // The folder is there but the name is not. The result keeps the path as given, which suits
        // a file about to be created.
        if (index < 0) {
            r.native = std::move(exact);
            return r;
        }
        const Entry& e = listing->entries[size_t(index)];
        r.actual.last() = e.name;
        r.native = JoinNative(exactParent, e.name);
        r.mode = ModeOf(e, r.native);
        r.exists = true;
        return r;
    }
    // Component by component from the drive's root, each folder's listing telling the next name.
    std::shared_ptr<const Listing> listing = GetListing(r.driveRoot);
    // Raises when the root is not a folder. If it is one but cannot be listed, the walk below is
    // skipped and the names stay as given.
    if (!listing)
        requireRoot();
    QString cur = r.driveRoot;
    qsizetype i = 0;
    const qsizetype n = parsed.components.size();
    // Takes the name on disk for each component found. For "C:\data\X\y.txt" with only "Data" on
    // disk, i stops at 1 of 3: exists and parentExists are false, and the native path ends with
    // "Data/X/y.txt".
    while (i < n && listing) {
        const int index = IndexIn(*listing, parsed.components.at(i));
        if (index < 0)
            break;
        const Entry& e = listing->entries[size_t(index)];
        cur = JoinNative(cur, e.name);
        r.actual.append(e.name);
        if (++i == n)
            r.mode = ModeOf(e, cur);
        else
            listing = e.type == DT_REG ? nullptr : GetListing(cur);
    }
    r.exists = i == n;
    r.parentExists = i >= n - 1;
    // The names not found are appended as given, so native and actual are complete even for a
    // missing path.
    for (; i < n; ++i) {
        cur = JoinNative(cur, parsed.components.at(i));
        r.actual.append(parsed.components.at(i));
    }
    r.native = cur;
    return r;
}

Resolved Resolve(const QString& windowsPath) {
    return Resolve(Parse(windowsPath));
}

std::shared_ptr<const Listing> GetListing(const QString& nativeFolder) {
    struct stat st {};
    if (::stat(QFile::encodeName(nativeFolder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    return ListingWithStat(nativeFolder, st);
}

// The caller's status is both the test of the cached listing and the stamp of a new one, so it
// must be fresh. The lock is released while the folder is read, so a slow folder does not hold up
// others. Two threads may then read the same folder, and the later insert replaces the earlier.
std::shared_ptr<const Listing> ListingWithStat(const QString& nativeFolder, const struct stat& st) {
    ListingCache& cache = TheListings();
    {
        std::lock_guard<std::mutex> guard(cache.mutex);
        auto it = cache.byFolder.constFind(nativeFolder);
        if (it != cache.byFolder.constEnd()) {
            const Listing& l = **it;
            if (!l.racy && l.dev == st.st_dev && l.ino == st.st_ino && SameTime(l.mtime, st.st_mtim) &&
                SameTime(l.ctime, st.st_ctim))
                return *it;
        }
    }
    auto listing = ReadListing(QFile::encodeName(nativeFolder), st);
    if (!listing)
        return nullptr;
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (cache.byFolder.size() >= kMaxCachedFolders)
        cache.byFolder.clear();
    // A racy listing is stored as well, but the test above never accepts it, so the next call
    // reads the folder again.
    cache.byFolder.insert(nativeFolder, listing);
    return listing;
}

QString FindName(const QString& nativeFolder, const QString& name) {
    const auto listing = GetListing(nativeFolder);
    if (!listing)
        return {};
    const int index = IndexIn(*listing, name);
    return index < 0 ? QString() : listing->entries[size_t(index)].name;
}

// The key is the path text itself, so the folder must be spelled as it was when listed, including
// any final slash.
void Invalidate(const QString& nativeFolder) {
    ListingCache& cache = TheListings();
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.byFolder.remove(nativeFolder);
}

void InvalidateAll() {
    ListingCache& cache = TheListings();
    std::lock_guard<std::mutex> guard(cache.mutex);
    cache.byFolder.clear();
}

QChar CurrentDrive() {
    return Current().drive;
}

void SetCurrentDrive(QChar drive) {
    Current().drive = drive.toUpper();
}

// Returns a copy, which Parse extends and shortens without touching the stored folder.
QStringList CurrentFolder(QChar drive) {
    auto& folders = Current().folders;
    auto it = folders.find(drive.toUpper());
    return it == folders.end() ? QStringList{} : it->second;
}

// The components are stored unchecked, and Parse puts them in front of relative paths without
// validating them again.
void SetCurrentFolder(QChar drive, const QStringList& components) {
    Current().folders[drive.toUpper()] = components;
}

} // namespace fs::detail
