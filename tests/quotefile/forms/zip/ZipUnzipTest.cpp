/*
 * Runs the compression window on files in a test folder and checks which files remain, what the
 * window answers and which message it shows. A request travels in the globals DialogText5,
 * DialogText6 and DialogText7, which hold the source, the archive and the mode; ZipUnzip::Run
 * returns an empty string on success and an error word on failure. The job waits on a timer, so
 * tests install a manual clock and advance it while the window is open. Further tests cover the
 * result texts and where a quotation records its working copy: the zip comment for an archive, the
 * options for a plain file.
 */
#include "quotefile/forms/ZipUnzip.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/zip/Archive.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/Compression.h"
#include "tests/quotefile/ArchiveFixture.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The compression window on quotation files of a folder of its own.
class ZipUnzipTest : public testsupport::ArchiveFixture {
protected:
    // Runs the compression window on the request, its job on the manual clock; the buttons
    // answer the message boxes the job shows.
    static QString Run(std::initializer_list<int> buttons = {}, std::function<void(ZipUnzip&)> during = {}) {
        // The clock has to be in place before the window starts its timer and must last until Run
        // returns.
        basic::ScopedTestClock clock;
        ui::TestScript::AnswerFormAs<ZipUnzip>([during](ZipUnzip& w) {
            // The hook runs before the clock moves, so it sees the window before its job has
            // started.
            if (during)
                during(w);
            basic::TestClock::Active()->Advance(300);
        });
        for (int b : buttons)
            ui::TestScript::Answer(b);
        return ZipUnzip::Run();
    }
    static void Request(const QString& dev, const QString& dvz, const QString& mode) {
        // All three globals are set on each request, so no value from an earlier one can slip into
        // the next.
        DialogText5 = dev;
        DialogText6 = dvz;
        DialogText7 = mode;
    }
};

// A zip archive with one stored item whose recorded checksum is wrong.
QByteArray ArchiveWithBadChecksum(const QByteArray& name, const QByteArray& data) {
    // Zip numbers are stored with the low byte first.
    auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, quint16(v & 0xffff));
        u16(b, quint16(v >> 16));
    };
    // The XOR with a nonzero constant always changes the checksum, so it cannot match, whatever
    // the data.
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))) ^ 0x5a5a5a5au;
    QByteArray out;
    u32(out, 0x04034b50);
    // Version 2.0, no flags, method 0 for stored data, and time zero. The date 0x21 is month 1
    // shifted left by 5 plus day 1, in year 0: 1 January 1980, the earliest valid zip date.
    u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
    // Stored data is not compressed, so both sizes are the same.
    u32(out, crc), u32(out, quint32(data.size())), u32(out, quint32(data.size()));
    u16(out, quint16(name.size())), u16(out, 0);
    out += name + data;
    // The end record needs the offset of the central directory, so it is noted before the
    // directory is written.
    const quint32 central = quint32(out.size());
    u32(out, 0x02014b50);
    u16(out, 20), u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
    // The same wrong checksum stands in both headers, so they agree with each other and only the
    // data contradicts them.
    u32(out, crc), u32(out, quint32(data.size())), u32(out, quint32(data.size()));
    u16(out, quint16(name.size())), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
    // The last value is the offset of the local header, zero because the item opens the archive.
    u32(out, 0), u32(out, 0);
    out += name;
    // The size has to be taken before the end record is appended, or it would count that record
    // too.
    const quint32 size = quint32(out.size()) - central;
    u32(out, 0x06054b50);
    // The two ones are the number of items on this disk and in the whole archive.
    u16(out, 0), u16(out, 0), u16(out, 1), u16(out, 1);
    u32(out, size), u32(out, central);
    u16(out, 0);
    return out;
}

TEST_F(ZipUnzipTest, CompressingInPlacePacksTheDevAndItsBackupThenDeletesThem) {
    const QByteArray dev = Content("dev"), bak = Content("bak");
    Write(Path("RUE.DEV"), dev);
    Write(Path("RUE.BAK"), bak);
    // With neither archive nor mode given, the archive takes the name of the quotation and lands
    // beside it.
    Request(Path("RUE.DEV"), {}, {});

    EXPECT_EQ(Run(), QString());

    const auto items = zip::List(Path("RUE.DVZ"));
    // The sizes below tell the items apart: the quotation comes first and its backup second.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].size, dev.size());
    EXPECT_EQ(items[1].size, bak.size());
    EXPECT_FALSE(fs::FileExists(Path("RUE.DEV")));
    EXPECT_FALSE(fs::FileExists(Path("RUE.BAK")));
    EXPECT_TRUE(testsupport::NoMessageShown());
    // No temporary is left beside the archive.
    EXPECT_EQ(QDir(fs::ToNative(folder)).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("RUE.DVZ")});
}

TEST_F(ZipUnzipTest, ExpandingWithKillArchiveRestoresEveryItemBeforeDeletingTheArchive) {
    const QByteArray dev = Content("dev"), bak = Content("bak");
    Write(Path("src.dev"), dev);
    Write(Path("src.bak"), bak);
    // The item names differ from the source files, so the reads below show that the expanded files
    // are named after the items.
    zip::Create(Path("Rue.dvz"), {{Path("src.dev"), "Rue.DEV"}, {Path("src.bak"), "Rue.BAK"}});
    Request({}, Path("Rue.dvz"), QStringLiteral("KILLARCHIVE"));

    EXPECT_EQ(Run(), QString());

    EXPECT_EQ(Read(Path("Rue.DEV")), dev);
    EXPECT_EQ(Read(Path("Rue.BAK")), bak);
    EXPECT_FALSE(fs::FileExists(Path("Rue.dvz")));
}

TEST_F(ZipUnzipTest, ExpandingBesideTheArchiveReplacesAStaleBackupAndKeepsTheArchive) {
    Write(Path("src.dev"), Content("dev"));
    zip::Create(Path("Rue.dvz"), {{Path("src.dev"), "Rue.DEV"}});
    Write(Path("Rue.BAK"), "stale");
    Request({}, Path("Rue.dvz"), {});

    EXPECT_EQ(Run(), QString());

    EXPECT_EQ(Read(Path("Rue.DEV")), Content("dev"));
    // A backup that the archive does not hold does not belong to the expanded file.
    EXPECT_FALSE(fs::FileExists(Path("Rue.BAK")));
    EXPECT_TRUE(fs::FileExists(Path("Rue.dvz")));
}

TEST_F(ZipUnzipTest, ExpandingIntoTheCacheNamesTheCopyAfterTheArchiveAndReplacesAnOlderOne) {
    Write(Path("src.dev"), Content("dev"));
    Write(Path("src.bak"), Content("bak"));
    // The items are called x and y so that a cache file named Rue.DEV can only owe its name to the
    // archive.
    zip::Create(Path("rue.dvz"), {{Path("src.dev"), "x"}, {Path("src.bak"), "y"}});
    Write(QStringLiteral("C:\\CacheZXV\\Rue.DEV"), "older");
    Request({}, Path("rue.dvz"), QStringLiteral("DEZIPINCACHE"));

    EXPECT_EQ(Run(), QString());

    const QStringList cache =
        QDir(fs::ToNative(QStringLiteral("C:\\CacheZXV"))).entryList(QDir::Files | QDir::Hidden);
    // One file in the list means that the second item, the backup, is not expanded into the cache.
    EXPECT_EQ(cache, QStringList{QStringLiteral("Rue.DEV")});
    EXPECT_EQ(Read(QStringLiteral("C:\\CacheZXV\\Rue.DEV")), Content("dev"));
    EXPECT_TRUE(fs::FileExists(Path("rue.dvz")));
}

TEST_F(ZipUnzipTest, ADamagedItemFailsTheExpansionAndLeavesNothingInTheCache) {
    Write(Path("Rue.dvz"), ArchiveWithBadChecksum("Rue.DEV", Content("dev")));
    Request({}, Path("Rue.dvz"), QStringLiteral("DEZIPINCACHE"));

    EXPECT_EQ(Run({ui::vbOK}), QStringLiteral("ERROR"));

    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Erreur de décompression !") + CRLF + CRLF +
                                          Compression::UnzipResultText(39)));
    // The checksum can be judged only once the data has been read, so anything written by then has
    // to be removed again.
    EXPECT_TRUE(
        QDir(fs::ToNative(QStringLiteral("C:\\CacheZXV"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(fs::FileExists(Path("Rue.dvz")));
}

TEST_F(ZipUnzipTest, AMissingArchiveAnswersErrorWithTheMessageThatFitsWhatLiesBesideIt) {
    struct Case {
        bool devBeside;
        QString message;
        int icon;
    };
    for (const Case& c :
         {Case{false, QStringLiteral(" est introuvable !"), ui::vbCritical},
          Case{true,
               QStringLiteral(" est introuvable mais le fichier .DEV correspondant existe. Ouvrez le en "
                              "employant le menu 'Ouvrir devis'"),
               ui::vbExclamation}}) {
        // Both cases run inside one test, so the fixture is set up again by hand for each of them.
        SetUp();
        if (c.devBeside)
            Write(Path("Gone.DEV"), "x");
        Request({}, Path("Gone.dvz"), QStringLiteral("KILLARCHIVE"));
        ui::TestScript::ClearLog();
        // This answer is spelled "Error" where the other failures give "ERROR", and the comparison
        // minds the case.
        EXPECT_EQ(Run({ui::vbOK}), QStringLiteral("Error"));
        const auto* shown =
            ui::TestScript::FindMessage(QStringLiteral("Le fichier ") + Path("Gone.dvz") + c.message);
        ASSERT_NE(shown, nullptr) << testsupport::ScriptLog();
        EXPECT_EQ(shown->icon, c.icon);
    }
}

TEST_F(ZipUnzipTest, AnExpansionNeverOverwritesAnExistingDev) {
    Write(Path("src.dev"), Content("dev"));
    zip::Create(Path("Rue.dvz"), {{Path("src.dev"), "Rue.DEV"}});
    Write(Path("Rue.DEV"), "mine");
    Request({}, Path("Rue.dvz"), QStringLiteral("KILLARCHIVE"));

    EXPECT_EQ(Run({ui::vbOK}), QStringLiteral("ERROR"));
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Le fichier Rue.DEV existe déjà !") + CRLF +
        QStringLiteral("Ouvrez le directement plutôt que d'ouvrir sa version compressée.")));
    EXPECT_EQ(Read(Path("Rue.DEV")), QByteArray("mine"));
    // The archive survives in spite of KILLARCHIVE, because it may go only after a successful
    // expansion.
    EXPECT_TRUE(fs::FileExists(Path("Rue.dvz")));
}

TEST_F(ZipUnzipTest, AnArchiveHeldByAnotherProgramIsReportedAndKept) {
    Write(Path("src.dev"), Content("dev"));
    zip::Create(Path("Rue.dvz"), {{Path("src.dev"), "Rue.DEV"}});
    // The lock denies others both reading and writing, and it has to be held until Run is over.
    fs::FileLock held = fs::FileLock::Acquire(Path("Rue.dvz"), fs::Access::Read, fs::Share::LockReadWrite);
    Request({}, Path("Rue.dvz"), QStringLiteral("KILLARCHIVE"));

    EXPECT_EQ(Run({ui::vbOK}), QStringLiteral("ERROR"));
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Erreur de décompression !")));
    held.Release();
    EXPECT_TRUE(fs::FileExists(Path("Rue.dvz")));
    EXPECT_FALSE(fs::FileExists(Path("Rue.DEV")));
}

TEST_F(ZipUnzipTest, AnOpenQuotationIsNotCompressedInPlaceButIsWrittenBySave) {
    Write(Path("Open.DEV"), Content("dev"));
    QuotationSlot& slot = ForMainOnly::Slot(0);
    slot.QuotationSlotInUse = true;
    // The slot spells the name in capitals and the request does not, so the open file must be
    // recognised regardless of case.
    slot.QuotationFilePaths = Path("OPEN.DEV");

    Request(Path("Open.DEV"), {}, {});
    { EXPECT_EQ(Run({ui::vbOK}), QStringLiteral("ERROR")); }
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le fichier ") + Path("Open.DEV") +
                                          QStringLiteral(" est ouvert !") + CRLF + CRLF +
                                          QStringLiteral("Fermez le avant de le compresser SVP.")));
    EXPECT_FALSE(fs::FileExists(Path("Open.DVZ")));

    // The save writes the working copy into the named archive, replacing the previous one.
    Write(Path("Target.dvz"), "previous");
    // In this mode an open quotation is accepted, and the existing archive is replaced without a
    // question: no button is queued for one.
    Request(Path("Open.DEV"), Path("Target.dvz"), QStringLiteral("ZIPCURRENTFILE"));
    EXPECT_EQ(Run(), QString());
    const auto items = zip::List(Path("Target.dvz"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, Content("dev").size());
    // Unlike compression in place, a save keeps the source, which is still the working copy of the
    // open quotation.
    EXPECT_TRUE(fs::FileExists(Path("Open.DEV")));
}

TEST_F(ZipUnzipTest, AnExistingArchiveIsReplacedOnlyWhenTheUserSaysYes) {
    Write(Path("Rue.DEV"), Content("dev"));
    Write(Path("Rue.DVZ"), "old archive");
    const QString question = QStringLiteral("Le fichier Rue.DVZ existe déjà !") + CRLF + CRLF +
                             QStringLiteral("Désirez vous l'écraser et le remplacer ?");
    Request(Path("Rue.DEV"), {}, {});
    { EXPECT_EQ(Run({ui::vbNo}), QStringLiteral("ERROR")); }
    const auto* asked = ui::TestScript::FindMessage(question);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->buttons, ui::vbYesNo);
    // The second button of a Yes/No box is No, so pressing Enter without reading keeps the old
    // archive.
    EXPECT_EQ(asked->defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(Read(Path("Rue.DVZ")), QByteArray("old archive"));
    EXPECT_TRUE(fs::FileExists(Path("Rue.DEV")));

    // The request is filled in again so that the second run does not depend on what the first left
    // in the globals.
    Request(Path("Rue.DEV"), {}, {});
    { EXPECT_EQ(Run({ui::vbYes}), QString()); }
    EXPECT_EQ(zip::List(Path("Rue.DVZ")).size(), 1u);
    EXPECT_FALSE(fs::FileExists(Path("Rue.DEV")));
}

TEST_F(ZipUnzipTest, ARequestForNothingAnswersError) {
    Request({}, Path("Rue.zip"), {});
    QString title;
    basic::ScopedTestClock clock;
    ui::TestScript::AnswerFormAs<ZipUnzip>([&](ZipUnzip& w) {
        // The title has to be read here, while the window still exists.
        title = w.OldFormCaption->text();
        basic::TestClock::Active()->Advance(300);
    });
    EXPECT_EQ(ZipUnzip::Run(), QStringLiteral("ERROR"));
    EXPECT_EQ(title, QStringLiteral("Erreur"));
    // A missing .dvz brings up a message box, but this request is refused by the title and the
    // answer alone.
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(ZipUnzipTest, TheStopButtonFinishesTheCurrentFileAndEndsTheSeries) {
    for (const char* name : {"A.DEV", "B.DEV", "C.DEV"})
        Write(Path(QString::fromLatin1(name)), Content(name));
    ui::TestScript::AnswerPaths(
        {fs::ToNative(Path("A.DEV")), fs::ToNative(Path("B.DEV")), fs::ToNative(Path("C.DEV"))});
    basic::ScopedTestClock clock;
    bool stopShown = false;
    ui::TestScript::AnswerFormAs<ZipUnzip>([&](ZipUnzip& w) {
        // Visibility is asked relative to the window, so the result does not depend on the window
        // itself being on screen.
        stopShown = w.Command1->isVisibleTo(&w);
        basic::TestClock::Active()->Advance(300);
    });
    ui::TestScript::AnswerFormAs<ZipUnzip>([](ZipUnzip& w) {
        // Stop is pressed in the second window before the clock moves, so B has not been processed
        // yet; it must still be finished, and C must never be started.
        w.Command1_Click();
        basic::TestClock::Active()->Advance(300);
    });

    Compression::CompressQuotations();

    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(fs::FileExists(Path("A.DVZ")));
    EXPECT_TRUE(fs::FileExists(Path("B.DVZ")));
    EXPECT_FALSE(fs::FileExists(Path("B.DEV")));
    EXPECT_TRUE(fs::FileExists(Path("C.DEV")));
    EXPECT_FALSE(fs::FileExists(Path("C.DVZ")));
    // The series empties its globals at the end, so a later request cannot pick up a leftover file
    // name.
    EXPECT_TRUE(DialogText5.isEmpty());
    EXPECT_TRUE(DialogText8.isEmpty());
}

TEST(ZipUnzipMessages, ResultCodesGiveTheirMessages) {
    EXPECT_EQ(Compression::ZipResultText(14),
              QStringLiteral("Erreur d'écriture. Le disque est probablement plein ou une "
                             "autre application a verrouillé le fichier compressé"));
    // A code without a text of its own gives a general message that includes its number.
    EXPECT_EQ(Compression::ZipResultText(22),
              QStringLiteral("Erreur N°22 Non définie. Véfifiez la place sur le disque"));
    EXPECT_EQ(Compression::UnzipResultText(5), Compression::UnzipResultText(4));
    // Basic error 61, disk full, is mapped to this same code 50 below.
    EXPECT_EQ(Compression::UnzipResultText(50), QStringLiteral("Disque plein - Impossible de décompresser"));
    EXPECT_EQ(Compression::UnzipResultText(1),
              QStringLiteral("Erreur N°1 Non définie. Véfifiez la place sur le disque"));
    // Failures of the file layer fall on the same conditions.
    EXPECT_EQ(Compression::UnzipCodeOf(basic::Error(61)), 50);
    // Error 70 is permission denied in Basic.
    EXPECT_EQ(Compression::ZipCodeOf(basic::Error(70)), 11);
    EXPECT_EQ(Compression::ZipCodeOf(basic::Error(zip::ErrorNumber(zip::ZipResult::CommentTooLong))), 7);
}

TEST_F(ZipUnzipTest, TheCommentNamesTheWorkingCopy) {
    Write(Path("src.dev"), Content("dev"));
    zip::Create(Path("Rue.dvz"), {{Path("src.dev"), "Rue.DEV"}});
    EXPECT_EQ(Compression::GetCommentInZip(Path("Rue.dvz")), QString());

    const QString copy = QStringLiteral("C:\\CacheZXV\\Rue~37800.dev");
    // An empty string means success here, while a failure returns a text starting with "Erreur
    // N°".
    EXPECT_EQ(Compression::AddCommentToZip(Path("Rue.dvz"), copy), QString());
    EXPECT_EQ(Compression::GetCommentInZip(Path("Rue.dvz")), copy);
    // Writing the comment must leave the packed item as it was.
    EXPECT_EQ(zip::List(Path("Rue.dvz")).front().size, Content("dev").size());

    bool failed = false, compressed = false;
    // Recording an empty name clears the comment, which marks the quotation as having no working
    // copy.
    ForMainOnly::SetFullNameInCache(Path("Rue.DVZ"), QString(), failed, compressed);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(compressed);
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(Path("Rue.DVZ"), true), QString());

    // A failed read is no working copy.
    EXPECT_EQ(Compression::GetCommentInZip(Path("None.dvz")), QStringLiteral("Erreur N°9"));
    // The comment reader returns its error as text in the place of a comment, so this function has
    // to filter it out; otherwise the error would be taken for a path.
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(Path("None.dvz"), true), QString());
    EXPECT_EQ(Compression::AddCommentToZip(Path("None.dvz"), copy).left(9), QStringLiteral("Erreur N°"));
    ForMainOnly::SetFullNameInCache(Path("None.dvz"), copy, failed, compressed);
    EXPECT_TRUE(failed);
}

TEST_F(ZipUnzipTest, AnUncompressedQuotationRecordsItsWorkingCopyInItsOptions) {
    const QString dev = Path("Plain.DEV");
    // The name is kept in the options inside the database, so a real quotation file is needed
    // rather than dummy content.
    CommonCreateDev::CreateQuotationDatabase(dev, true, false, false);
    bool failed = false, compressed = false;
    const QString copy = QStringLiteral("C:\\CacheZXV\\Plain~40000.dev");
    ForMainOnly::SetFullNameInCache(dev, copy, failed, compressed);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(compressed);
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(dev, false), copy);

    // 251 characters are one more than the 250 that the test takes as the longest name.
    ForMainOnly::SetFullNameInCache(dev, QString(250 + 1, QLatin1Char('x')), failed, compressed);
    EXPECT_TRUE(failed);
    // The refused name must not disturb the one recorded before.
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(dev, false), copy);
    EXPECT_EQ(ForMainOnly::GetFullNameInCache(Path("Missing.DEV"), false), QString());
}

} // namespace
