/*
 * These tests write, read, check and damage zip archives in a temporary folder and compare the
 * outcome with the source bytes and with the command-line zip and unzip tools. Failures arrive as
 * exceptions, which two helpers turn back into result codes of the writing or the reading side.
 * Other helpers patch an archive's bytes at known offsets of the zip format to make damaged or
 * foreign archives. Progress callbacks serve as probes too: returning false stops a job, and
 * starting another job from inside one shows that the layer runs one at a time.
 */
#include "platform/zip/Archive.h"

#include "platform/basic/Cp1252.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zip::Source;
using zip::UnzipResult;
using zip::ZipResult;

// "123456789" is the check string of CRC-32.
const QByteArray DevBytes = QByteArrayLiteral("123456789");
// The known CRC-32 of those nine digits. Comparing with it checks the stored checksum against a
// value that the code under test did not compute.
constexpr uint32_t DevCrc = 0xCBF43926u;

// Replaces whatever the file held. It is closed on return, so the bytes are on disk for the next
// reader. A failed assertion here leaves only this helper, not the test that called it.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened, so a missing file shows up as a mismatch
// wherever content is expected.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

struct ToolRun {
    // Stays -1 when the tool could not be started, so a check for 0 fails instead of passing by
    // accident.
    int exitCode = -1;
    QByteArray out;
};

// Runs a tool to its end, feeding it the given input, and returns its exit code with its standard
// output. What it writes to the error stream is not returned.
ToolRun RunTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return {};
    p.write(input);
    // Closing the input lets a tool that reads to the end, such as zip -z taking a comment, know
    // that it has everything. Otherwise it would wait for more until the time limit.
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return {p.exitCode(), p.readAllStandardOutput()};
}

// The code an operation failed with, on the side it belongs to.
template <typename F> std::optional<ZipResult> ZipFailure(F&& f) {
    // Only the library's own error type is caught; any other exception passes on and fails the
    // test. An error that belongs to the reading side also fails, through the check on the code.
    try {
        f();
    } catch (const basic::Error& e) {
        auto code = zip::ZipResultOf(e);
        EXPECT_TRUE(code.has_value()) << "not a zip code: " << e.what();
        return code;
    }
    // No exception means no code, so comparing the result with an expected code fails when the
    // call succeeded.
    return std::nullopt;
}

// The counterpart for the reading side: a code of the writing side is reported here as a failure.
template <typename F> std::optional<UnzipResult> UnzipFailure(F&& f) {
    try {
        f();
    } catch (const basic::Error& e) {
        auto code = zip::UnzipResultOf(e);
        EXPECT_TRUE(code.has_value()) << "not an unzip code: " << e.what();
        return code;
    }
    return std::nullopt;
}

// The bytes differ from run to run, so a test may rely on their size and on their not compressing,
// but not on their values.
QByteArray RandomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

class ArchiveTest : public ::testing::Test {
protected:
    // The archive path is only named here, not created; a test that needs an archive makes it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        dev = Path("Rue.DEV");
        bak = Path("Rue.BAK");
        dvz = Path("Rue.DVZ");
        WriteBytes(dev, DevBytes);
        // The 12 characters repeated 200 times give 2400 bytes that deflate to much less, which
        // the size comparison in the listing test needs.
        WriteBytes(bak, QByteArray("backup copy ").repeated(200));
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Names in the folder, to see that no temporary or partial file is left behind.
    QStringList Entries() const {
        // Hidden entries must be included because the partial files of a write have names that
        // start with a dot. Sorting by name lets a test compare the whole list.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Item 0 is the .DEV file and item 1 the .BAK file, which tests rely on when they use
    // positions. The empty stored names make the items take their files' names. An archive already
    // at that path is replaced.
    void MakeTwoItemArchive(const QString& comment = {}) {
        zip::CreateNative(dvz, {{dev, {}}, {bak, {}}}, {}, comment);
    }

    QTemporaryDir dir;
    QString dev, bak, dvz;
};

TEST_F(ArchiveTest, ArchiveIsStandardAndListsItsItemsInOrder) {
    const QString comment = QStringLiteral("C:\\CacheZXV\\Rue~36000.DEV");
    std::vector<std::pair<QString, int>> reports;
    // The callback must return true for the job to go on. It records each report so that their
    // order can be checked below.
    zip::CreateNative(
        dvz, {{dev, {}}, {bak, {}}},
        [&](const QString& status, int percent) {
            reports.emplace_back(status, percent);
            return true;
        },
        comment);

    const ToolRun listing = RunTool(QStringLiteral("unzip"), {QStringLiteral("-l"), dvz});
    ASSERT_EQ(listing.exitCode, 0) << listing.out.toStdString();
    EXPECT_TRUE(listing.out.contains("Rue.DEV")) << listing.out.toStdString();
    EXPECT_TRUE(listing.out.contains("Rue.BAK"));
    // The -t option makes unzip read the items and check their checksums, which the listing above
    // does not do.
    const ToolRun check = RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), dvz});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    const ToolRun shown = RunTool(QStringLiteral("unzip"), {QStringLiteral("-z"), dvz});
    EXPECT_TRUE(shown.out.contains(comment.toUtf8())) << shown.out.toStdString();
    EXPECT_EQ(zip::CommentNative(dvz), comment);

    const auto items = zip::ListNative(dvz);
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].index, 0);
    EXPECT_EQ(items[0].name, QStringLiteral("Rue.DEV"));
    EXPECT_EQ(items[0].size, DevBytes.size());
    EXPECT_EQ(items[0].crc, DevCrc);
    EXPECT_EQ(items[1].name, QStringLiteral("Rue.BAK"));
    EXPECT_EQ(items[1].size, QFileInfo(bak).size());
    EXPECT_LT(items[1].compressedSize, items[1].size);
    EXPECT_FALSE(items[1].isFolder);
    EXPECT_TRUE(items[1].modified.isValid());

    ASSERT_FALSE(reports.empty());
    // Progress starts at 0, ends at 100 and may repeat a figure but not step back.
    EXPECT_EQ(reports.front().second, 0);
    EXPECT_EQ(reports.back().second, 100);
    EXPECT_FALSE(reports.front().first.isEmpty());
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].second, reports[i - 1].second);
    // Nothing but the two sources and the archive may remain, so a temporary file left by the
    // write would show here.
    EXPECT_EQ(Entries(), QStringList({"Rue.BAK", "Rue.DEV", "Rue.DVZ"}));
}

// Text that repeats at long and short range, as a quotation database does, so that matches
// reach across the cuts where a large file is deflated in pieces.
QByteArray LineText(qsizetype size) {
    QByteArray bytes;
    bytes.reserve(size + 64);
    // The three numbers repeat after 7919, 1000 and 97 lines. Neighbouring lines are thus alike
    // but not equal, and a whole line does not recur soon.
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "Tâche " + QByteArray::number(i % 7919) + " : maçonnerie, " + QByteArray::number(i * 37 % 1000) +
                 " m2 à " + QByteArray::number(i % 97) + ",50 EUR\n";
    // The loop adds whole lines and can overshoot, so the text is cut to the exact size. The cut
    // may fall inside a two-byte character, which does not matter to a byte comparison.
    bytes.truncate(size);
    return bytes;
}

TEST_F(ArchiveTest, LargeFilesComeOutWholeInEveryToolAndAsSmallAsOnePass) {
    constexpr qsizetype MiB = 1024 * 1024;
    // Below the size that is split, exactly on a cut, and with a short last piece.
    for (const qsizetype size : {2 * MiB - 1, 2 * MiB, 5 * MiB + 12345}) {
        SCOPED_TRACE(size);
        const QByteArray data = LineText(size);
        const QString big = Path("Big.DEV");
        WriteBytes(big, data);
        std::vector<int> percents;
        zip::CreateNative(dvz, {{big, {}}, {dev, {}}}, [&](const QString& status, int percent) {
            EXPECT_EQ(status, QStringLiteral("Compression en cours..."));
            percents.push_back(percent);
            return true;
        });
        ASSERT_FALSE(percents.empty());
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(percents.back(), 100);

        EXPECT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), dvz}).exitCode, 0);
        EXPECT_EQ(RunTool(QStringLiteral("zip"), {QStringLiteral("-T"), dvz}).exitCode, 0);
        // With -p, unzip writes the item's bytes to its standard output, which gives the content
        // as a foreign tool decodes it.
        const ToolRun piped = RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), dvz, QStringLiteral("Big.DEV")});
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
        EXPECT_TRUE(piped.out == data);
        const QString out = Path("Out.DEV");
        zip::ExtractNative(dvz, 0, out);
        EXPECT_TRUE(ReadBytes(out) == data);
        zip::TestNative(dvz, 0);
        zip::TestAgainstSourceNative(dvz, 0, big);
        // The second item checks that the positions recorded after a large, split item are still
        // right.
        zip::TestAgainstSourceNative(dvz, 1, dev);

        const auto items = zip::ListNative(dvz);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].size, size);
        EXPECT_EQ(items[1].crc, DevCrc);
        // The item keeps the file's time, to the two seconds that the format holds.
        EXPECT_LE(std::abs(items[0].modified.secsTo(QFileInfo(big).lastModified())), 2);
        // One pass of zlib at the same level, less its wrapping.
        const qsizetype onePass = qCompress(data, 5).size() - 10;
        // Splitting may cost at most one percent and 64 bytes over a single pass.
        EXPECT_LE(items[0].compressedSize, onePass + onePass / 100 + 64);

        // Added to an existing archive, in place of the item of that name.
        zip::AddFilesNative(dvz, {{big, QStringLiteral("Rue.DEV")}});
        EXPECT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), dvz}).exitCode, 0);
        zip::ExtractByNameNative(dvz, QStringLiteral("Rue.DEV"), out);
        EXPECT_TRUE(ReadBytes(out) == data);
        // Each size starts without an archive, so the first call of a round creates one instead of
        // replacing it.
        QFile::remove(dvz);
    }
}

TEST_F(ArchiveTest, ItemsComeOutByPositionOrNameToTheChosenFile) {
    MakeTwoItemArchive();
    const QString out1 = Path("second.out");
    // Positions count from 0, so 1 is the second item.
    zip::ExtractNative(dvz, 1, out1);
    EXPECT_EQ(ReadBytes(out1), ReadBytes(bak));

    // An existing target is replaced.
    const QString out0 = Path("first.out");
    WriteBytes(out0, "older content");
    zip::ExtractNative(dvz, 0, out0);
    EXPECT_EQ(ReadBytes(out0), DevBytes);

    const QString byName = Path("named.out");
    // The name is given in lower case while the archive holds Rue.BAK; the lookup ignores case.
    zip::ExtractByNameNative(dvz, QStringLiteral("rue.bak"), byName);
    EXPECT_EQ(ReadBytes(byName), ReadBytes(bak));

    // One past the last position and one before the first. A bad position has its own code,
    // distinct from the one for an unknown name below.
    for (int index : {2, -1})
        EXPECT_EQ(UnzipFailure([&] { zip::ExtractNative(dvz, index, Path("none.out")); }),
                  UnzipResult::NoSuchItem)
            << index;
    EXPECT_EQ(
        UnzipFailure([&] { zip::ExtractByNameNative(dvz, QStringLiteral("Rue.XLS"), Path("none.out")); }),
        UnzipResult::NoMatchingFile);
    EXPECT_FALSE(QFileInfo::exists(Path("none.out")));
    EXPECT_NO_THROW(zip::TestNative(dvz, 0));
    EXPECT_NO_THROW(zip::TestNative(dvz, 1));
}

// Where the compressed data of item 0 starts, after its local header, and its length there.
qsizetype FirstItemData(const QByteArray& archive, qsizetype* length = nullptr) {
    // The step through uchar keeps bytes of 0x80 and above positive; a signed char would spoil the
    // sums built from them.
    const auto byte = [&](qsizetype at) { return qsizetype(uchar(archive[at])); };
    // The local header holds the compressed size at offset 18 in four bytes, lowest first. This
    // works only for archives that record the size there and not in a descriptor after the data.
    if (length)
        *length = byte(18) | byte(19) << 8 | byte(20) << 16 | byte(21) << 24;
    // The fixed part of the header is 30 bytes; the lengths of the name and of the extra field
    // stand at offsets 26 and 28. With the name Rue.DEV and no extra field, the data starts at 30
    // + 7 = 37.
    return 30 + (byte(26) | byte(27) << 8) + (byte(28) | byte(29) << 8);
}

// Rewrites the stored checksum of item 0, in its local header and in the central directory, so
// that its data reads back whole but no longer matches.
void BreakChecksumOfFirstItem(const QString& archive) {
    QByteArray bytes = ReadBytes(archive);
    // Flips two bytes of the known checksum: 0xCBF43926 becomes 0xCB0B39D9. It is sure to be wrong
    // for an item holding DevBytes; for other content it is simply a fixed value.
    const uint32_t wrong = DevCrc ^ 0x00FF00FFu;
    auto patch = [&](qsizetype at) {
        // Zip stores numbers with the lowest byte first, so the shift grows with the offset.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((wrong >> (8 * i)) & 0xFF);
    };
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    // The checksum stands at offset 14 of a local header and, further down, at offset 16 of a
    // central directory entry. Both are changed so that the two records agree with each other and
    // only the data disagrees.
    patch(14);
    // Looked for after the item's data, which may hold the same bytes.
    qsizetype length = 0;
    const qsizetype central = bytes.indexOf("PK\x01\x02", FirstItemData(bytes, &length) + length);
    ASSERT_GT(central, 0);
    patch(central + 16);
    WriteBytes(archive, bytes);
}

TEST_F(ArchiveTest, DamagedItemIsReportedAsChecksumErrorAndLeavesNoFile) {
    MakeTwoItemArchive();
    BreakChecksumOfFirstItem(dvz);

    // The data still inflates without error, so the fault can be found only by comparing checksums
    // once the item has been read to its end.
    EXPECT_EQ(UnzipFailure([&] { zip::TestNative(dvz, 0); }), UnzipResult::CrcError);
    const QString target = Path("Cache.DEV");
    EXPECT_EQ(UnzipFailure([&] { zip::ExtractNative(dvz, 0, target); }), UnzipResult::CrcError);
    EXPECT_FALSE(QFileInfo::exists(target));
    // The other item is intact.
    EXPECT_NO_THROW(zip::TestNative(dvz, 1));

    // A damaged item also keeps an existing target as it was.
    WriteBytes(target, "previous");
    EXPECT_EQ(UnzipFailure([&] { zip::ExtractNative(dvz, 0, target); }), UnzipResult::CrcError);
    EXPECT_EQ(ReadBytes(target), QByteArray("previous"));
}

// Items of many chunks, deflated in one pass by the zip tool or stored as they are, come out whole;
// with bytes of their data damaged, they are refused whatever the damage makes of the stream, and
// leave no file.
TEST_F(ArchiveTest, LargeItemsOfOtherWritersComeOutWholeAndDamagedOnesLeaveNothing) {
    const QByteArray data = LineText(3 * 1024 * 1024 + 4321);
    const QString big = Path("Big.DEV");
    WriteBytes(big, data);
    const QString target = Path("Out.DEV");
    for (const char* level : {"-6", "-0"}) {
        SCOPED_TRACE(level);
        // The zip tool would update an archive that is already there, so each level starts from
        // none.
        QFile::remove(dvz);
        // The -j option drops the folder, so the item is named Big.DEV. Level -6 deflates it and
        // level -0 stores it unchanged.
        ASSERT_EQ(
            RunTool(QStringLiteral("zip"), {QStringLiteral("-qj"), QString::fromLatin1(level), dvz, big})
                .exitCode,
            0);
        zip::ExtractNative(dvz, 0, target);
        EXPECT_TRUE(ReadBytes(target) == data);
        // Removed so that a file found after the damaged extractions below can only have come from
        // them.
        QFile::remove(target);

        const QByteArray whole = ReadBytes(dvz);
        qsizetype length = 0;
        const qsizetype at = FirstItemData(whole, &length);
        // Makes sure that the damaged ranges stay inside the item's data: the last one starts 600
        // bytes before the end and is at most 200 long.
        ASSERT_GT(length, 4096);
        // A few bytes changed, and a run cleared, at the start, in the middle and near the end.
        for (const qsizetype from : {at + 100, at + length / 2, at + length - 600}) {
            for (const qsizetype run : {qsizetype(3), qsizetype(200)}) {
                SCOPED_TRACE(testing::Message() << from - at << " " << run);
                QByteArray damaged = whole;
                // The short run is inverted, which changes each of its bytes for certain; the long
                // run is set to zero.
                for (qsizetype i = from; i < from + run; ++i)
                    damaged[i] = run == 3 ? char(~damaged[i]) : '\0';
                WriteBytes(dvz, damaged);
                // The same code is expected whether the inflater stumbles over the damage or the
                // data decodes to something else, so callers need not tell the two apart.
                EXPECT_EQ(UnzipFailure([&] { zip::TestNative(dvz, 0); }), UnzipResult::CrcError);
                EXPECT_EQ(UnzipFailure([&] { zip::ExtractNative(dvz, 0, target); }), UnzipResult::CrcError);
                EXPECT_FALSE(QFileInfo::exists(target));
            }
        }
        EXPECT_EQ(Entries(), (QStringList{"Big.DEV", "Rue.BAK", "Rue.DEV", "Rue.DVZ"}));
    }
}

// The check of an archive against the file it was written from, on data split into pieces and
// on data read in one pass, with what must fail it.
TEST_F(ArchiveTest, WrittenArchiveIsCheckedAgainstItsSourceByteForByte) {
    constexpr qsizetype MiB = 1024 * 1024;
    // Incompressible bytes are stored as they are: the four bytes that end a piece, inside the
    // data, then also lie inside a piece, and the cuts must still be told right.
    QByteArray storedCuts = RandomBytes(int(3 * MiB + 777));
    // One marker is placed in each of the three full pieces, away from the cuts. The length 4 is
    // given because the marker begins with NUL bytes, and replacing 4 bytes by 4 keeps the size.
    for (const qsizetype at : {qsizetype(1234), MiB + 4321, 2 * MiB + 99})
        storedCuts.replace(at, 4, QByteArray("\0\0\xFF\xFF", 4));
    struct Case {
        const char* what;
        QByteArray data;
    };
    const Case cases[] = {
        {"small, one pass", DevBytes},
        {"pieces", LineText(6 * MiB + 3)},
        {"exactly on a cut", LineText(4 * MiB)},
        {"incompressible with cut bytes inside", storedCuts},
    };
    const QString big = Path("Big.DEV");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(big, c.data);
        zip::CreateNative(dvz, {{big, {}}});
        std::vector<int> percents;
        // The check reports progress like the other jobs, and its status names the file being
        // compared.
        EXPECT_NO_THROW(zip::TestAgainstSourceNative(dvz, 0, big, [&](const QString& status, int percent) {
            EXPECT_EQ(status, QStringLiteral("Vérification de Big.DEV..."));
            percents.push_back(percent);
            return true;
        }));
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), dvz}).exitCode, 0);

        // The source changed by one byte in its middle, grown or cut by one, gone.
        QByteArray changed = c.data;
        // Flipping one bit is sure to change the byte and keeps the length, so the check must find
        // the difference by content. For the nine-byte case this is index 4, where the 5 stands.
        changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x20);
        WriteBytes(big, changed);
        EXPECT_EQ(UnzipFailure([&] { zip::TestAgainstSourceNative(dvz, 0, big); }), UnzipResult::CrcError);
        WriteBytes(big, c.data + 'x');
        // A source that is longer and one that is shorter give the same code, which differs from
        // the one for changed content.
        EXPECT_EQ(UnzipFailure([&] { zip::TestAgainstSourceNative(dvz, 0, big); }),
                  UnzipResult::UnexpectedEnd);
        WriteBytes(big, c.data.chopped(1));
        EXPECT_EQ(UnzipFailure([&] { zip::TestAgainstSourceNative(dvz, 0, big); }),
                  UnzipResult::UnexpectedEnd);
        QFile::remove(big);
        EXPECT_EQ(UnzipFailure([&] { zip::TestAgainstSourceNative(dvz, 0, big); }), UnzipResult::NotFound);
        // The source is put back first, so that the failures below can come only from the archive.
        WriteBytes(big, c.data);

        // A byte of the archive's data damaged, at its start, in its middle and at its end.
        const QByteArray good = ReadBytes(dvz);
        qsizetype length = 0;
        const qsizetype from = FirstItemData(good, &length);
        // Checks the helper as well: if the length read from the header were wrong, the offsets
        // below could fall outside the item's data.
        EXPECT_EQ(length, zip::ListNative(dvz)[0].compressedSize);
        for (const qsizetype at : {from, from + length / 2, from + length - 1}) {
            SCOPED_TRACE(at - from);
            QByteArray damaged = good;
            // A single flipped bit must be noticed wherever it lies, even in the last byte of the
            // data.
            damaged[at] = char(damaged[at] ^ 0x01);
            WriteBytes(dvz, damaged);
            EXPECT_EQ(UnzipFailure([&] { zip::TestAgainstSourceNative(dvz, 0, big); }),
                      UnzipResult::CrcError);
        }
        // The data whole but its stored checksum wrong.
        WriteBytes(dvz, good);
        BreakChecksumOfFirstItem(dvz);
        EXPECT_EQ(UnzipFailure([&] { zip::TestAgainstSourceNative(dvz, 0, big); }), UnzipResult::CrcError);
        QFile::remove(dvz);
    }
}

TEST_F(ArchiveTest, FailuresOfWritingCarryTheirCodes) {
    MakeTwoItemArchive();
    const QByteArray before = ReadBytes(dvz);
    const QString missingFolder = Path("nowhere/Rue.DVZ");
    // The zip format keeps the comment's length in 16 bits, so 65535 bytes is the most it can
    // hold.
    const QString longComment(70000, QLatin1Char('x'));
    struct Case {
        const char* what;
        std::function<void()> run;
        ZipResult expected;
    };
    // The functions run only in the loop below and capture the local variables by reference, so
    // those must outlive the table. Except for the cases that aim at another path or none, they
    // work on the existing archive, which makes the check for unchanged bytes meaningful.
    const std::vector<Case> cases = {
        {"missing source",
         [&] {
             zip::CreateNative(dvz, {{Path("Absent.DEV"), {}}});
         },
         ZipResult::SourceNotFound},
        {"source is a folder",
         [&] {
             zip::CreateNative(dvz, {{dir.path(), {}}});
         },
         ZipResult::CannotReadSource},
        {"no source", [&] { zip::CreateNative(dvz, {}); }, ZipResult::NothingToDo},
        {"no archive name",
         [&] {
             zip::CreateNative({}, {{dev, {}}});
         },
         ZipResult::NoArchiveName},
        {"missing folder",
         [&] {
             zip::CreateNative(missingFolder, {{dev, {}}});
         },
         ZipResult::CannotCreateArchive},
        {"archive is a folder",
         [&] {
             zip::CreateNative(dir.path(), {{dev, {}}});
         },
         ZipResult::CannotCreateArchive},
        {"same stored name twice",
         [&] {
             zip::CreateNative(dvz, {{dev, "x"}, {bak, "x"}});
         },
         ZipResult::InvalidParameters},
        {"comment too long",
         [&] {
             zip::CreateNative(dvz, {{dev, {}}}, {}, longComment);
         },
         ZipResult::CommentTooLong},
        {"comment too long on an archive", [&] { zip::SetCommentNative(dvz, longComment); },
         ZipResult::CommentTooLong},
        {"comment of a missing archive", [&] { zip::SetCommentNative(missingFolder, "x"); },
         ZipResult::SourceNotFound},
        {"add a missing source",
         [&] {
             zip::AddFilesNative(dvz, {{Path("Absent.BAK"), {}}});
         },
         ZipResult::SourceNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZipFailure(c.run), c.expected) << c.what;
        // Whatever failed, the archive already there is untouched and nothing is left beside it.
        EXPECT_EQ(ReadBytes(dvz), before) << c.what;
        EXPECT_EQ(Entries(), QStringList({"Rue.BAK", "Rue.DEV", "Rue.DVZ"})) << c.what;
    }
}

TEST_F(ArchiveTest, WritingIntoAFolderWithoutWriteRightFails) {
    // Permission bits do not hold back the superuser, so the expected failures would not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes anywhere";
    const QString locked = Path("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(ZipFailure([&] {
                  zip::CreateNative(locked + "/Rue.DVZ", {{dev, {}}});
              }),
              ZipResult::CannotCreateArchive);
    MakeTwoItemArchive();
    // The same folder gives a code of the reading side here, because extraction writes the file as
    // part of an unzip job.
    EXPECT_EQ(UnzipFailure([&] { zip::ExtractNative(dvz, 0, locked + "/Rue.DEV"); }),
              UnzipResult::CannotCreateFile);
    // The write right is given back before the fixture's folder is cleaned up.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ArchiveTest, FailuresOfReadingCarryTheirCodes) {
    MakeTwoItemArchive();
    const QString garbage = Path("Garbage.DVZ");
    WriteBytes(garbage, QByteArray("this is not an archive at all, only text\r\n").repeated(10));
    const QString truncated = Path("Short.DVZ");
    // The first 40 bytes reach little further than the first local header. The central directory
    // and the end record, from which an archive is opened, are cut off.
    WriteBytes(truncated, ReadBytes(dvz).left(40));
    const QString missing = Path("Absent.DVZ");
    struct Case {
        const char* what;
        std::function<void()> run;
        UnzipResult expected;
    };
    // The code tells what was wrong with which path. A missing archive and a missing target folder
    // both give NotFound, while a folder in the archive's place and one in the target's place give
    // two different codes.
    const std::vector<Case> cases = {
        {"missing archive", [&] { zip::ListNative(missing); }, UnzipResult::NotFound},
        {"missing archive comment", [&] { zip::CommentNative(missing); }, UnzipResult::NotFound},
        {"missing archive extract", [&] { zip::ExtractNative(missing, 0, Path("x")); },
         UnzipResult::NotFound},
        {"not a zip", [&] { zip::ListNative(garbage); }, UnzipResult::InvalidStructure},
        {"not a zip comment", [&] { zip::CommentNative(garbage); }, UnzipResult::InvalidStructure},
        {"cut archive", [&] { zip::TestNative(truncated, 0); }, UnzipResult::InvalidStructure},
        {"archive is a folder", [&] { zip::ListNative(dir.path()); }, UnzipResult::CannotOpenArchive},
        {"target is a folder", [&] { zip::ExtractNative(dvz, 0, dir.path()); },
         UnzipResult::CannotCreateFile},
        {"target folder missing", [&] { zip::ExtractNative(dvz, 0, Path("nowhere/x")); },
         UnzipResult::NotFound},
        {"empty target", [&] { zip::ExtractNative(dvz, 0, {}); }, UnzipResult::InvalidCommand},
        {"extract all into missing folder", [&] { zip::ExtractAllNative(dvz, Path("nowhere")); },
         UnzipResult::NotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnzipFailure(c.run), c.expected) << c.what;
    // One case names this target with a missing archive; the failed job must not have created it.
    EXPECT_FALSE(QFileInfo::exists(Path("x")));
}

TEST_F(ArchiveTest, StopRequestLeavesNoFileAndKeepsTheOldArchive) {
    const QString big = Path("Big.DEV");
    // Random bytes stay large when compressed, so the job lasts long enough to report several
    // times and can be stopped part way.
    WriteBytes(big, RandomBytes(3 * 1024 * 1024));
    const QStringList before = Entries();

    for (int stopAtCall : {1, 2}) {
        int calls = 0;
        // Returns false at the call whose number is stopAtCall. With 1 the job is stopped at its
        // first report; with 2 the first report lets it go on and the second stops it.
        auto stopper = [&](const QString&, int) { return ++calls < stopAtCall; };
        EXPECT_EQ(ZipFailure([&] {
                      zip::CreateNative(dvz, {{big, {}}}, stopper);
                  }),
                  ZipResult::Stopped)
            << stopAtCall;
        EXPECT_EQ(Entries(), before) << stopAtCall;
    }

    // Replacing an archive: the stop keeps the old one whole.
    MakeTwoItemArchive();
    const QByteArray old = ReadBytes(dvz);
    int calls = 0;
    EXPECT_EQ(ZipFailure([&] {
                  zip::CreateNative(dvz, {{big, {}}}, [&](const QString&, int) { return ++calls < 2; });
              }),
              ZipResult::Stopped);
    EXPECT_EQ(ReadBytes(dvz), old);
    // The callbacks share this counter, so it must be reset before each job or the next one would
    // stop at its first report.
    calls = 0;
    EXPECT_EQ(ZipFailure([&] {
                  zip::AddFilesNative(dvz, {{big, {}}}, [&](const QString&, int) { return ++calls < 2; });
              }),
              ZipResult::Stopped);
    EXPECT_EQ(ReadBytes(dvz), old);

    // Extraction: the partial target is gone.
    zip::CreateNative(dvz, {{big, {}}});
    const QString target = Path("Out.DEV");
    calls = 0;
    EXPECT_EQ(UnzipFailure([&] {
                  // Two reports pass and the third stops the job, so that some of the target may
                  // have been written by then. Stopping an extraction gives the reading side's
                  // code, Interrupted, and not Stopped.
                  zip::ExtractNative(dvz, 0, target, [&](const QString&, int) { return ++calls < 3; });
              }),
              UnzipResult::Interrupted);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(Entries().contains("Out.DEV"));
}

// The partial copies of a write name their writer: while it runs they are not leftovers; once its
// process is gone (a crash), on this computer, they are.
TEST_F(ArchiveTest, PartialCopiesOfAWriteAreLeftoversOnlyOnceTheirWriterIsGone) {
    const QString big = Path("Big.DEV");
    WriteBytes(big, RandomBytes(2 * 1024 * 1024));
    QStringList seen;
    // The callback looks into the folder while the write is running, as the partial files exist
    // only during that time. Each name is kept once.
    zip::CreateNative(dvz, {{big, {}}}, [&](const QString&, int) {
        for (const QString& name : Entries())
            if (name.startsWith(QStringLiteral(".Rue.DVZ.")) && !seen.contains(name))
                seen << name;
        return true;
    });
    ASSERT_FALSE(seen.isEmpty());
    for (const QString& name : seen) {
        // The write is over by now, but the process whose id stands in the name is this one and
        // still lives, so the file may not be taken for a leftover.
        EXPECT_FALSE(zip::IsLeftoverOfWrite(QStringLiteral("Rue.DVZ"), name)) << name.toStdString();
        EXPECT_TRUE(name.contains(QStringLiteral(".%1.").arg(QCoreApplication::applicationPid())))
            << name.toStdString();
    }

    // Makes a process id that is known to have ended: the child leaves at once through _exit,
    // without running the parent's exit handlers, and waitpid returns only when it is gone.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Split at the dots, a name reads: empty, Rue, DVZ, host, process id and so on, so field 3 is
    // the host. This counts on an archive name with exactly one dot.
    const QString host = seen.first().section(u'.', 3, 3);
    const QString ours = QStringLiteral(".Rue.DVZ.%1.%2.0a1b2c3d.tmp").arg(host).arg(gone);
    // A leftover needs the leading dot, the archive's name in any case, this host, a dead process
    // and eight hexadecimal digits; a further suffix is allowed. Each negative case breaks one of
    // these: another host, a living process, another archive name, seven digits, or no leading
    // dot.
    const struct {
        QString name;
        bool leftover;
    } cases[] = {
        {ours, true},
        {ours + QStringLiteral(".Ab12Cd"), true},
        {QStringLiteral(".rue.dvz.%1.%2.0a1b2c3d.tmp").arg(host).arg(gone), true},
        {QStringLiteral(".Rue.DVZ.autre-poste.%1.0a1b2c3d.tmp").arg(gone), false},
        {QStringLiteral(".Rue.DVZ.%1.%2.0a1b2c3d.tmp").arg(host).arg(QCoreApplication::applicationPid()),
         false},
        {QStringLiteral(".Rue 2.DVZ.%1.%2.0a1b2c3d.tmp").arg(host).arg(gone), false},
        {QStringLiteral(".Rue.DVZ.%1.%2.0a1b2c3.tmp").arg(host).arg(gone), false},
        {QStringLiteral("Rue.DVZ.%1.%2.0a1b2c3d.tmp").arg(host).arg(gone), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zip::IsLeftoverOfWrite(QStringLiteral("Rue.DVZ"), c.name), c.leftover)
            << c.name.toStdString();
}

TEST_F(ArchiveTest, SecondJobWhileOneRunsIsRefusedAsBusy) {
    MakeTwoItemArchive();
    std::optional<UnzipResult> unzipCode;
    std::optional<ZipResult> zipCode;
    bool busySeen = false;
    // The callback runs inside the extraction, so the jobs it starts arrive while that one is
    // still going.
    zip::ExtractNative(dvz, 1, Path("out.bak"), [&](const QString&, int) {
        // The attempt is made at the first report only; later reports just let the extraction go
        // on.
        if (!unzipCode) {
            busySeen = zip::IsBusy();
            // The refusal comes back as a code of whichever side the second job belongs to, so
            // both sides are tried.
            unzipCode = UnzipFailure([&] { zip::ListNative(dvz); });
            zipCode = ZipFailure([&] { zip::SetCommentNative(dvz, "x"); });
        }
        return true;
    });
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(unzipCode, UnzipResult::Busy);
    EXPECT_EQ(zipCode, ZipResult::Busy);
    // The busy state must be cleared when the job ends, otherwise every later call would be
    // refused.
    EXPECT_FALSE(zip::IsBusy());
    // The refused jobs changed nothing, and the layer is free again afterwards.
    EXPECT_EQ(zip::CommentNative(dvz), QString());
    // The outer extraction must not suffer from the refused calls made during it.
    EXPECT_EQ(ReadBytes(Path("out.bak")), ReadBytes(bak));
}

TEST_F(ArchiveTest, CommentIsReplacedWithoutTouchingItems) {
    MakeTwoItemArchive(QStringLiteral("old"));
    // The accented letters, the ligature and the euro sign take more than one byte each in UTF-8,
    // so a wrong encoding or a length counted in characters would show.
    const QString comment = QStringLiteral("C:\\CacheZXV\\Lycée Œuvre €~00042.DEV");
    zip::SetCommentNative(dvz, comment);
    EXPECT_EQ(zip::CommentNative(dvz), comment);
    // Written as UTF-8, so that other tools show it as typed.
    const ToolRun shown = RunTool(QStringLiteral("unzip"), {QStringLiteral("-z"), dvz});
    EXPECT_TRUE(shown.out.contains(comment.toUtf8())) << shown.out.toStdString();

    const auto items = zip::ListNative(dvz);
    ASSERT_EQ(items.size(), 2u);
    // The stored checksum and both item tests show that rewriting the comment left the items
    // readable.
    EXPECT_EQ(items[0].crc, DevCrc);
    EXPECT_NO_THROW(zip::TestNative(dvz, 0));
    EXPECT_NO_THROW(zip::TestNative(dvz, 1));

    // An empty text removes the comment; the items must stay.
    zip::SetCommentNative(dvz, {});
    EXPECT_EQ(zip::CommentNative(dvz), QString());
    EXPECT_EQ(zip::ListNative(dvz).size(), 2u);
}

// Appends a raw comment to an archive that has none: the end record is then the last 22 bytes.
void CraftComment(const QString& archive, const QByteArray& comment) {
    QByteArray bytes = ReadBytes(archive);
    // The signature is found 22 bytes before the end only if the archive has no comment yet. With
    // one, the bytes patched below would belong to the comment.
    ASSERT_EQ(bytes.mid(bytes.size() - 22, 4), QByteArray("PK\x05\x06"));
    // The last two bytes of the end record hold the comment's length, lowest byte first. A comment
    // of 300 bytes gives 0x2C and 0x01.
    bytes[bytes.size() - 2] = static_cast<char>(comment.size() & 0xFF);
    bytes[bytes.size() - 1] = static_cast<char>((comment.size() >> 8) & 0xFF);
    WriteBytes(archive, bytes + comment);
}

TEST_F(ArchiveTest, CommentOfAnOldArchiveIsReadAsWindows1252) {
    const QString expected = QStringLiteral("D:\\Devis\\Lycée à Noël ~ 5€.DEV");
    const QByteArray cp1252 = basic::ToCp1252(expected);
    // Windows-1252 takes one byte for each character, so equal sizes show that the text was
    // converted to it and not to UTF-8.
    ASSERT_EQ(cp1252.size(), expected.size());

    // With the zip tool present, the archive and its comment come from a foreign writer. Without
    // it, the comment is patched into an archive of our own, so the reading is tested either way.
    const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (!zipTool.isEmpty()) {
        ASSERT_EQ(RunTool(zipTool, {QStringLiteral("-q"), QStringLiteral("-j"), dvz, dev}).exitCode, 0);
        // With -z the tool reads the comment from its standard input, where the raw bytes are
        // passed.
        ASSERT_EQ(RunTool(zipTool, {QStringLiteral("-q"), QStringLiteral("-z"), dvz}, cp1252).exitCode, 0);
    } else {
        zip::CreateNative(dvz, {{dev, {}}});
        CraftComment(dvz, cp1252);
    }
    EXPECT_EQ(zip::CommentNative(dvz), expected);
    // The archive of the other tool reads as ours do.
    const auto items = zip::ListNative(dvz);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].crc, DevCrc);
    zip::ExtractNative(dvz, 0, Path("Copy.DEV"));
    EXPECT_EQ(ReadBytes(Path("Copy.DEV")), DevBytes);
}

TEST_F(ArchiveTest, AddedFilesFollowOrReplaceByName) {
    zip::AddFilesNative(dvz, {{dev, {}}}); // a missing archive is created
    zip::AddFilesNative(dvz, {{bak, {}}});
    auto items = zip::ListNative(dvz);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, QStringLiteral("Rue.DEV"));
    EXPECT_EQ(items[1].name, QStringLiteral("Rue.BAK"));

    const QString newer = Path("newer.dev");
    WriteBytes(newer, "newer content");
    // The source file has another name, so it is the stored name given here that picks the item to
    // replace. The item keeps position 0.
    zip::AddFilesNative(dvz, {{newer, QStringLiteral("Rue.DEV")}});
    items = zip::ListNative(dvz);
    ASSERT_EQ(items.size(), 2u);
    zip::ExtractNative(dvz, 0, Path("check.out"));
    EXPECT_EQ(ReadBytes(Path("check.out")), QByteArray("newer content"));
    EXPECT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), dvz}).exitCode, 0);
}

// Items from bytes in memory: a missing archive is created, a large item deflated, a known name
// replaced in its place while the other items keep their stored bytes; every item read back into
// memory in order, and a damaged one refused.
TEST_F(ArchiveTest, ItemsFromMemoryFollowOrReplaceByNameAndReadBackWhole) {
    // The repeated 19 characters make 2,850,000 bytes and the random tail adds 4096. The text
    // deflates to very little, so the item must come out below a tenth of the 2,854,096 bytes even
    // though the tail does not shrink.
    const QByteArray large = QByteArray("Fourniture et pose ").repeated(150000) + RandomBytes(4096);
    zip::AddDataNative(dvz, {{QStringLiteral("word/document.xml"), QByteArray("<old/>")},
                             {QStringLiteral("word/styles.xml"), DevBytes}});
    const auto before = zip::ListNative(dvz);
    // One call does both things: the first name is known and replaced in its place, the second is
    // new and goes to the end.
    zip::AddDataNative(dvz, {{QStringLiteral("word/document.xml"), large}, {QStringLiteral("media/logo.bin"), "logo"}});
    const auto items = zip::ListNative(dvz);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, QStringLiteral("word/document.xml"));
    EXPECT_LT(items[0].compressedSize, large.size() / 10);
    EXPECT_EQ(items[1].name, QStringLiteral("word/styles.xml"));
    EXPECT_EQ(items[1].crc, DevCrc);
    // The size recorded before the change must still hold, as an item that was not named is
    // carried over in its compressed form.
    EXPECT_EQ(items[1].compressedSize, before[1].compressedSize);
    EXPECT_EQ(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), dvz}).exitCode, 0);

    const std::vector<zip::Data> read = zip::ReadAllNative(dvz);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].bytes, large);
    EXPECT_EQ(read[1].bytes, DevBytes);
    EXPECT_EQ(read[2].storedName, QStringLiteral("media/logo.bin"));
    EXPECT_EQ(read[2].bytes, QByteArray("logo"));

    // Two entries of the same name within one call are refused; neither counts as a replacement
    // for the other.
    EXPECT_EQ(ZipFailure([&] { zip::AddDataNative(dvz, {{QStringLiteral("a"), "1"}, {QStringLiteral("a"), "2"}}); }),
              ZipResult::InvalidParameters);
    MakeTwoItemArchive();
    BreakChecksumOfFirstItem(dvz);
    // One damaged item makes the whole read fail, so a caller does not receive a partial list.
    EXPECT_EQ(UnzipFailure([&] { zip::ReadAllNative(dvz); }), UnzipResult::CrcError);
}

TEST_F(ArchiveTest, ReplacedArchiveKeepsItsPermissions) {
    MakeTwoItemArchive();
    // An unusual set of rights, read and write for the owner and read for the group, so that a
    // file created with default rights would probably differ.
    ASSERT_TRUE(QFile::setPermissions(dvz, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    zip::CreateNative(dvz, {{dev, {}}});
    // Qt also reports separate bits for the current user, which depend on who runs the test. The
    // mask leaves the nine owner, group and other bits.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(dvz).permissions() & modeBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Two items have become one, which proves that the archive was really replaced and not left
    // alone.
    EXPECT_EQ(zip::ListNative(dvz).size(), 1u);
}

TEST_F(ArchiveTest, ExtractAllFollowsStoredNamesInsideTheFolder) {
    // The slashes in the stored name stand for folders. They do not exist yet below the target and
    // must be created, whereas the target folder itself has to be there.
    zip::CreateNative(dvz, {{dev, QStringLiteral("sub/deeper/Rue.DEV")}, {bak, QStringLiteral("Rue.BAK")}});
    const QString out = Path("out");
    ASSERT_TRUE(QDir().mkdir(out));
    int last = -1;
    zip::ExtractAllNative(dvz, out, [&](const QString&, int percent) {
        last = percent;
        return true;
    });
    EXPECT_EQ(ReadBytes(out + "/sub/deeper/Rue.DEV"), DevBytes);
    EXPECT_EQ(ReadBytes(out + "/Rue.BAK"), ReadBytes(bak));
    EXPECT_EQ(last, 100);
}

TEST_F(ArchiveTest, ExtractAllRefusesNamesThatLeaveTheFolder) {
    const QString out = Path("out");
    const QString outside = Path("outside");
    ASSERT_TRUE(QDir().mkdir(out));
    ASSERT_TRUE(QDir().mkdir(outside));
    // A symbolic link inside the target folder that leads out of it. A name that looks harmless as
    // text can leave the folder through it.
    ASSERT_TRUE(QFile::link(outside, out + "/link"));

    // The names leave the folder by climbing, by climbing from within a path, by a native absolute
    // path, by a drive letter, by backslashes, and through the link. For example, a/../../evil.txt
    // goes down one level and up two, ending beside the target folder.
    for (const char* badName : {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt", "C:/evil.txt",
                                "..\\evil.txt", "link/evil.txt"}) {
        // A good item first: nothing at all is written when one name is bad.
        zip::CreateNative(dvz, {{bak, QStringLiteral("good.txt")}, {dev, QString::fromLatin1(badName)}});
        EXPECT_EQ(UnzipFailure([&] { zip::ExtractAllNative(dvz, out); }), UnzipResult::NoMatchingFile)
            << badName;
        // The link leads here, so this folder would receive the file if the link were followed.
        // The next check covers the names that climb one level up.
        EXPECT_TRUE(QDir(outside).isEmpty()) << badName;
        EXPECT_FALSE(QFileInfo::exists(Path("evil.txt"))) << badName;
        // The good item comes first in the archive, so its absence shows that the names are
        // examined before any item is written.
        EXPECT_FALSE(QFileInfo::exists(out + "/good.txt")) << badName;
    }
}

TEST_F(ArchiveTest, ArchiveHeldByAnotherOpenerIsNeitherReadNorReplaced) {
    MakeTwoItemArchive();
    const QByteArray before = ReadBytes(dvz);
    {
        // An open quotation keeps its archive open denying reads to every other opener.
        auto holder = fs::FileLock::AcquireNative(dvz, fs::Access::Read, fs::Share::LockRead);
        // The same lock shows as a failure to open for jobs that read and as a write error for
        // jobs that replace.
        EXPECT_EQ(UnzipFailure([&] { zip::ListNative(dvz); }), UnzipResult::CannotOpenArchive);
        EXPECT_EQ(UnzipFailure([&] { zip::ExtractNative(dvz, 0, Path("x.dev")); }),
                  UnzipResult::CannotOpenArchive);
        EXPECT_EQ(ZipFailure([&] { zip::CreateNative(dvz, {{dev, {}}}); }), ZipResult::WriteError);
        EXPECT_EQ(ZipFailure([&] { zip::SetCommentNative(dvz, "x"); }), ZipResult::WriteError);
        EXPECT_EQ(ReadBytes(dvz), before);
    }
    // Released: everything works again.
    EXPECT_NO_THROW(zip::SetCommentNative(dvz, "x"));
    EXPECT_EQ(zip::CommentNative(dvz), QStringLiteral("x"));

    // An extracted file that someone holds is not overwritten.
    const QString target = Path("Held.DEV");
    WriteBytes(target, "in use");
    // This holder lets others share the file, yet extraction must still refuse to replace it. It
    // stays in force to the end of the test, so the content is read while the file is held.
    auto holder = fs::FileLock::AcquireNative(target, fs::Access::Read, fs::Share::Shared);
    EXPECT_EQ(UnzipFailure([&] { zip::ExtractNative(dvz, 0, target); }), UnzipResult::CannotCreateFile);
    EXPECT_EQ(ReadBytes(target), QByteArray("in use"));
}

TEST(ArchiveWindowsPaths, PathsGoThroughTheDriveTable) {
    // The drive C: is the folder drive_c below the native root. This test uses that shared place
    // instead of the fixture's temporary folder, so its files are not removed at the end.
    const QString folder = fs::RootNativePath() + "/drive_c/ZipTest";
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteBytes(folder + "/Rue.dev", DevBytes);

    // Names built in another case find the files on disk.
    zip::Create(QStringLiteral("C:\\ZIPTEST\\Rue.DVZ"), {{QStringLiteral("C:\\ZipTest\\RUE.DEV"), {}}}, {},
                QStringLiteral("C:\\CacheZXV\\Rue.DEV"));
    // The archive was asked for in ZIPTEST and must land in the existing ZipTest, not in a second
    // folder that differs in case.
    ASSERT_TRUE(QFileInfo::exists(folder + "/Rue.DVZ"));
    EXPECT_EQ(zip::Comment(QStringLiteral("C:\\ZipTest\\rue.dvz")), QStringLiteral("C:\\CacheZXV\\Rue.DEV"));
    // The item takes the name as it is spelled on disk, Rue.dev, and not the RUE.DEV of the call.
    EXPECT_EQ(zip::List(QStringLiteral("C:\\ZipTest\\Rue.DVZ")).at(0).name, QStringLiteral("Rue.dev"));
    zip::Extract(QStringLiteral("C:\\ZipTest\\Rue.DVZ"), 0, QStringLiteral("C:\\ZipTest\\Out.DEV"));
    EXPECT_EQ(ReadBytes(folder + "/Out.DEV"), DevBytes);
    EXPECT_EQ(UnzipFailure([] { zip::List(QStringLiteral("C:\\ZipTest\\Absent.DVZ")); }),
              UnzipResult::NotFound);
}

TEST(ArchiveCodes, ErrorsMapBackToTheirSide) {
    const basic::Error crc(zip::ErrorNumber(UnzipResult::CrcError), zip::Describe(UnzipResult::CrcError));
    // The exact number is pinned because other code may compare against it.
    EXPECT_EQ(crc.Number(), 36139);
    EXPECT_EQ(zip::UnzipResultOf(crc), UnzipResult::CrcError);
    // A code of one side must not be read as one of the other, so the wrong lookup gives nothing.
    EXPECT_EQ(zip::ZipResultOf(crc), std::nullopt);
    const basic::Error busy(zip::ErrorNumber(ZipResult::Busy));
    EXPECT_EQ(zip::ZipResultOf(busy), ZipResult::Busy);
    EXPECT_EQ(zip::UnzipResultOf(busy), std::nullopt);
    // A number that belongs to neither side gives nothing in both lookups, so an ordinary error is
    // not mistaken for an archive failure.
    EXPECT_EQ(zip::ZipResultOf(basic::Error(53)), std::nullopt);
    EXPECT_EQ(zip::UnzipResultOf(basic::Error(53)), std::nullopt);
}

} // namespace
