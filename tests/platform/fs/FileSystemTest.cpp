/*
 * Checks the file calls that take Windows paths against a real folder: listing, deleting,
 * renaming, copying, replacing, folders, dates and attributes. A test prepares files through
 * native paths, calls the layer through win, often with names in another case, and then looks at
 * the native result. Failures are compared by number, and the same number returns for the same
 * cause: 53 for a missing file, 76 for a missing folder, 70 for a file in use, 52 for a bad name.
 * The last test checks how errno values become these numbers.
 */
#include "platform/fs/FileSystem.h"
#include "platform/basic/DateTime.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "tests/platform/fs/FsTestSupport.h"

#include <QDateTime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fstest;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        native = MakeTestFolder();
        win = QStringLiteral("C:\\") + TestFolderName() + u'\\';
    }
    // Dir with a pattern starts a listing and Dir() without arguments continues it, so the
    // position is kept inside the layer between calls. The loop stops at the first empty name,
    // because one more call after that is error 5.
    QStringList DirAll(const QString& pattern, int attributes = fs::vbNormal) {
        QStringList names;
        for (QString n = fs::Dir(pattern, attributes); !n.isEmpty(); n = fs::Dir())
            names.append(n);
        return names;
    }
    QString native;
    QString win;
};

TEST_F(FileSystemTest, DirMatchesWithoutRegardToCaseAndContinues) {
    for (const char* n : {"a.dev", "B.DEV", "c.dvz", "d.devx", "family 0324.ZXB", "noext"})
        WriteNative(native + u'/' + QString::fromLatin1(n), "x");
    // A folder whose name also fits *.dev, to show that folders are listed only when vbDirectory
    // asks for them.
    QDir().mkpath(native + QStringLiteral("/Sub.dev"));
    WriteNative(native + QStringLiteral("/.hidden.dev"), "x");
    EXPECT_EQ(fs::Dir(win + QStringLiteral("*.DEV")), QStringLiteral("a.dev"));
    EXPECT_EQ(fs::Dir(), QStringLiteral("B.DEV"));
    // The end of a listing is reported once as an empty name. After that no listing is left to
    // continue, and the next call fails.
    EXPECT_EQ(fs::Dir(), QString());
    EXPECT_EQ(ErrorOf([] { fs::Dir(); }), 5);

    struct Case {
        const char* pattern;
        int attributes;
        QStringList names;
    };
    // Attributes add to the ordinary files instead of replacing them: vbHidden lists .hidden.dev
    // beside a.dev and B.DEV. "*.*" also matches noext, which has no dot, while "*." matches
    // nothing else. "*.dev" does not take d.devx. The expected names are in order without regard
    // to case. An empty pattern stands for the bare folder path and lists the same as "*.*".
    const Case cases[] = {
        {"*.*", fs::vbNormal, {"a.dev", "B.DEV", "c.dvz", "d.devx", "family 0324.ZXB", "noext"}},
        {"family ????.zxb", fs::vbNormal, {"family 0324.ZXB"}},
        {"?.d*", fs::vbNormal, {"a.dev", "B.DEV", "c.dvz", "d.devx"}},
        {"*.", fs::vbNormal, {"noext"}},
        {"A.DEV", fs::vbNormal, {"a.dev"}},
        {"*.dev", fs::vbHidden, {".hidden.dev", "a.dev", "B.DEV"}},
        {"*.dev", fs::vbDirectory, {"a.dev", "B.DEV", "Sub.dev"}},
        {"*",
         fs::vbDirectory,
         {".", "..", "a.dev", "B.DEV", "c.dvz", "d.devx", "family 0324.ZXB", "noext", "Sub.dev"}},
        {"sub.dev", fs::vbNormal, {}},
        {"sub.dev", fs::vbDirectory, {"Sub.dev"}},
        {"", fs::vbNormal, {"a.dev", "B.DEV", "c.dvz", "d.devx", "family 0324.ZXB", "noext"}},
    };
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(DirAll(pattern.isEmpty() ? win : win + pattern, c.attributes), c.names) << c.pattern;
    }
    // A missing folder just gives an empty listing, but a forbidden character in the path or an
    // unknown drive is an error.
    EXPECT_EQ(fs::Dir(win + QStringLiteral("Missing\\*.*")), QString());
    EXPECT_EQ(ErrorOf([&] { fs::Dir(win + QStringLiteral("a<b\\*.*")); }), 52);
    EXPECT_EQ(ErrorOf([] { fs::Dir(QStringLiteral("Q:\\*.*")); }), 68);
}

TEST_F(FileSystemTest, KillDeletesOneFileOrAPatternAndFailsAsTheRuntimeDid) {
    for (const char* n : {"x.LDB", "Y.ldb", "keep.dev", ".dot.ldb"})
        WriteNative(native + u'/' + QString::fromLatin1(n), "x");
    // The pattern takes both spellings of the extension but leaves .dot.ldb, since a pattern does
    // not reach hidden files.
    fs::Kill(win + QStringLiteral("*.ldb"));
    EXPECT_EQ(QDir(native).entryList(QDir::Files | QDir::Hidden), (QStringList{".dot.ldb", "keep.dev"}));
    fs::Kill(win + QStringLiteral("KEEP.DEV"));
    EXPECT_FALSE(QFile::exists(native + QStringLiteral("/keep.dev")));

    WriteNative(native + QStringLiteral("/ro.txt"), "x");
    ::chmod(QFile::encodeName(native + QStringLiteral("/ro.txt")).constData(), 0444);
    QDir().mkpath(native + QStringLiteral("/folder"));
    struct Case {
        const char* path;
        int error;
    };
    // A pattern without a match fails like a single missing file. A read-only file and a folder
    // both give 75.
    const Case cases[] = {{"none.txt", 53}, {"*.none", 53}, {"Nowhere\\x.txt", 76},
                          {"ro.txt", 75},   {"folder", 75}, {"bad|name", 52}};
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { fs::Kill(win + QString::fromLatin1(c.path)); }), c.error) << c.path;
    EXPECT_TRUE(QFile::exists(native + QStringLiteral("/ro.txt")));
}

TEST_F(FileSystemTest, NameRenamesChangesCaseAndRefusesAnExistingTarget) {
    WriteNative(native + QStringLiteral("/finished.tmp"), "1");
    WriteNative(native + QStringLiteral("/other.tmp"), "2");
    // The target name already matches a file when case is ignored, but that file is the source
    // itself, so this is a change of case and not a clash.
    fs::Name(win + QStringLiteral("FINISHED.TMP"), win + QStringLiteral("Finished.TMP"));
    EXPECT_EQ(QDir(native).entryList(QDir::Files), (QStringList{"Finished.TMP", "other.tmp"}));
    // OTHER.TMP matches other.tmp, which is a different file, so the rename is refused with 58 and
    // that file keeps its contents.
    EXPECT_EQ(
        ErrorOf([&] { fs::Name(win + QStringLiteral("finished.tmp"), win + QStringLiteral("OTHER.TMP")); }),
        58);
    EXPECT_EQ(ReadNative(native + QStringLiteral("/other.tmp")), "2");
    QDir().mkpath(native + QStringLiteral("/Moved"));
    // The existing folder is found in spite of its case, while the new name Done.tmp is written as
    // given. The next call shows that folders can be renamed too.
    fs::Name(win + QStringLiteral("finished.tmp"), win + QStringLiteral("moved\\Done.tmp"));
    EXPECT_EQ(ReadNative(native + QStringLiteral("/Moved/Done.tmp")), "1");
    fs::Name(win + QStringLiteral("MOVED"), win + QStringLiteral("Archive"));
    EXPECT_TRUE(QFileInfo(native + QStringLiteral("/Archive/Done.tmp")).isFile());
    EXPECT_EQ(ErrorOf([&] { fs::Name(win + QStringLiteral("none"), win + QStringLiteral("x")); }), 53);
    EXPECT_EQ(ErrorOf([&] { fs::Name(win + QStringLiteral("other.tmp"), win + QStringLiteral("no\\x")); }),
              76);
    EXPECT_EQ(ErrorOf([&] { fs::Name(win + QStringLiteral("other.tmp"), win + QStringLiteral("a*b")); }), 52);
}

TEST_F(FileSystemTest, FileCopyReplacesTheTargetAndKeepsTheDate) {
    WriteNative(native + QStringLiteral("/src.dev"), "new contents");
    WriteNative(native + QStringLiteral("/Dst.dev"), "old");
    const QString src = native + QStringLiteral("/src.dev");
    // A fixed time far in the past, so that a date kept by the copy cannot be confused with the
    // moment of copying.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(src).constData(), times, 0);
    fs::FileCopy(win + QStringLiteral("SRC.DEV"), win + QStringLiteral("dst.DEV"));
    // The existing target keeps its spelling Dst.dev although the call named it dst.DEV, and no
    // second file appears.
    EXPECT_EQ(QDir(native).entryList(QDir::Files), (QStringList{"Dst.dev", "src.dev"}));
    EXPECT_EQ(ReadNative(native + QStringLiteral("/Dst.dev")), "new contents");
    EXPECT_EQ(QFileInfo(native + QStringLiteral("/Dst.dev")).lastModified().toSecsSinceEpoch(), 1000000000);
    EXPECT_EQ(ErrorOf([&] { fs::FileCopy(win + QStringLiteral("none"), win + QStringLiteral("x")); }), 53);
    EXPECT_EQ(ErrorOf([&] { fs::FileCopy(win + QStringLiteral("src.dev"), win + QStringLiteral("no\\x")); }),
              76);
    // Src.Dev is the same file as src.dev when case is ignored, and copying a file onto itself is
    // refused.
    EXPECT_EQ(
        ErrorOf([&] { fs::FileCopy(win + QStringLiteral("src.dev"), win + QStringLiteral("Src.Dev")); }), 70);
}

TEST_F(FileSystemTest, FoldersLengthsDatesAndAttributes) {
    fs::MkDir(win + QStringLiteral("CacheZXV"));
    EXPECT_TRUE(QFileInfo(native + QStringLiteral("/CacheZXV")).isDir());
    EXPECT_EQ(ErrorOf([&] { fs::MkDir(win + QStringLiteral("cachezxv")); }), 75);
    EXPECT_EQ(ErrorOf([&] { fs::MkDir(win + QStringLiteral("no\\sub")); }), 76);
    WriteNative(native + QStringLiteral("/CacheZXV/a.dev"), "12345");
    // The folder still holds a.dev, and only an empty folder can be removed.
    EXPECT_EQ(ErrorOf([&] { fs::RmDir(win + QStringLiteral("CACHEZXV")); }), 75);
    EXPECT_EQ(fs::FileLen(win + QStringLiteral("cachezxv\\A.DEV")), 5);
    EXPECT_EQ(ErrorOf([&] { fs::FileLen(win + QStringLiteral("cachezxv\\none")); }), 53);
    EXPECT_EQ(ErrorOf([&] { fs::FileLen(win + QStringLiteral("none\\none")); }), 76);

    // Dates count in days, so the upper limit of 1.0 / 24 is one hour. Five seconds of slack allow
    // for coarse file times, while a stamp off by an hour in either direction, as from a wrong
    // time zone, falls outside.
    const double before = basic::DateSerialFromDateTime(QDateTime::currentDateTime().addSecs(-5));
    const double stamp = fs::FileDateTime(win + QStringLiteral("cachezxv\\a.dev"));
    EXPECT_GT(stamp, before);
    EXPECT_LT(stamp, before + 1.0 / 24);

    const QString file = win + QStringLiteral("CacheZXV\\a.dev");
    EXPECT_EQ(fs::GetAttr(file), fs::vbNormal);
    EXPECT_EQ(fs::GetAttr(win + QStringLiteral("cachezxv")), fs::vbDirectory);
    // On a native file system, deleting or replacing a file depends on the permissions of its
    // folder, not of the file. The two refusals below show that the layer checks the read-only
    // state itself.
    fs::SetAttr(file, fs::vbReadOnly);
    EXPECT_EQ(fs::GetAttr(file), fs::vbReadOnly);
    EXPECT_EQ(ErrorOf([&] { fs::Kill(file); }), 75);
    EXPECT_EQ(ErrorOf([&] { fs::WriteAllBytesAtomic(file, "x"); }), 75);
    fs::SetAttr(file, fs::vbNormal);
    EXPECT_EQ(fs::GetAttr(file), fs::vbNormal);
    WriteNative(native + QStringLiteral("/.settings"), "x");
    // A leading dot is what makes a file hidden here.
    EXPECT_EQ(fs::GetAttr(win + QStringLiteral(".SETTINGS")), fs::vbHidden);
    // Works only because the read-only attribute was cleared above, and has to come before RmDir,
    // which refuses a folder with files in it.
    fs::Kill(file);
    fs::RmDir(win + QStringLiteral("cachezxv"));
    EXPECT_FALSE(fs::FolderExists(win + QStringLiteral("CacheZXV")));
    EXPECT_EQ(ErrorOf([&] { fs::RmDir(win + QStringLiteral("cachezxv")); }), 76);
}

TEST_F(FileSystemTest, ReplaceFileSwapsInOneStep) {
    WriteNative(native + QStringLiteral("/DURUDI6.TMP"), "new");
    WriteNative(native + QStringLiteral("/DURUDI6.INI"), "old");
    // The new contents take the place of the old under the target's existing name, and the source
    // is gone. That is why the same source gives 53 in the second call.
    fs::ReplaceFile(win + QStringLiteral("durudi6.tmp"), win + QStringLiteral("Durudi6.ini"));
    EXPECT_EQ(QDir(native).entryList(QDir::Files), QStringList{"DURUDI6.INI"});
    EXPECT_EQ(ReadNative(native + QStringLiteral("/DURUDI6.INI")), "new");
    EXPECT_EQ(
        ErrorOf([&] { fs::ReplaceFile(win + QStringLiteral("durudi6.tmp"), win + QStringLiteral("x")); }),
        53);
}

TEST_F(FileSystemTest, CanReadTellsAFileThatMayBeRead) {
    WriteNative(native + QStringLiteral("/Rue.dev"), "x");
    WriteNative(native + QStringLiteral("/Secret.dev"), "x");
    // Only the owner's write permission is left, so the file exists but has no read bit at all.
    ASSERT_TRUE(QFile::setPermissions(native + QStringLiteral("/Secret.dev"), QFileDevice::WriteOwner));
    QDir().mkpath(native + QStringLiteral("/Dossier.dev"));
    EXPECT_TRUE(fs::CanRead(win + QStringLiteral("RUE.DEV")));
    // No read permission for anyone: unreadable, whoever asks (the super-user too).
    EXPECT_FALSE(fs::CanRead(win + QStringLiteral("Secret.dev")));
    // A folder, a missing file and an unknown drive all answer false instead of raising an error.
    EXPECT_FALSE(fs::CanRead(win + QStringLiteral("Dossier.dev")));
    EXPECT_FALSE(fs::CanRead(win + QStringLiteral("Absent.dev")));
    EXPECT_FALSE(fs::CanRead(QStringLiteral("Q:\\Rue.dev")));
    // Gives the permissions back, so the file is left as an ordinary one.
    QFile::setPermissions(native + QStringLiteral("/Secret.dev"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A partial copy being written is in use: a leftover of a stopped write can be removed, never a
// write at work.
TEST_F(FileSystemTest, APartialCopyIsInUseUntilItsWriterClosesIt) {
    // As long as this descriptor is open, the partial file counts as in use. The test owns it and
    // closes it itself.
    int fd = -1;
    const QString partial = fs::CreateSiblingTemp(native + QStringLiteral("/Rue.zxt"), &fd);
    const QString name = QFileInfo(partial).fileName();
    // The temporary name is the target's name with a dot in front and ".~" behind, so it is hidden
    // and stays beside its target.
    EXPECT_TRUE(name.startsWith(QStringLiteral(".Rue.zxt.~"))) << name.toStdString();
    EXPECT_TRUE(fs::IsInUseNative(partial));
    EXPECT_EQ(ErrorOf([&] { fs::Kill(win + name); }), 70);
    ::close(fd);
    EXPECT_FALSE(fs::IsInUseNative(partial));
    fs::Kill(win + name);
    EXPECT_FALSE(QFileInfo::exists(partial));
}

TEST(ErrnoMap, NativeFailuresBecomeRuntimeNumbers) {
    // Neither path exists, but the folder of the first does. ENOENT alone does not tell a missing
    // file from a missing folder, so the path decides between 53 and 76.
    const QString existingParent = fs::RootNativePath() + QStringLiteral("/none");
    const QString missingParent = fs::RootNativePath() + QStringLiteral("/none/none");
    EXPECT_EQ(fs::ErrorNumberOfErrno(ENOENT, existingParent), 53);
    EXPECT_EQ(fs::ErrorNumberOfErrno(ENOENT, missingParent), 76);
    // Several causes share a number: refused access, a forbidden operation and a read-only file
    // system all give 75, and a full disk and an exceeded quota both give 61.
    const std::pair<int, int> cases[] = {{EACCES, 75}, {EPERM, 75},  {EROFS, 75}, {EEXIST, 58},
                                         {ENOSPC, 61}, {EDQUOT, 61}, {EIO, 57},   {EMFILE, 67},
                                         {EXDEV, 74},  {ENOTDIR, 76}};
    for (const auto& [e, number] : cases)
        EXPECT_EQ(fs::ErrorNumberOfErrno(e, existingParent), number) << e;
}

} // namespace
