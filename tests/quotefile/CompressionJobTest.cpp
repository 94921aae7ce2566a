/*
 * Runs the compression job as a plain function on real files and checks its outcome, its answer
 * word, the steps it reports, the messages it shows and the files it leaves behind. A request
 * holds a source, an archive and a mode, and which of them are filled decides whether the job
 * packs or expands. The progress callbacks serve as recorder, and also as the way into the middle
 * of a run, to damage files or ask for a stop. Tests that go through several cases call SetUp
 * again for each, which gives a fresh folder, an empty cache and no open quotation.
 */
#include "quotefile/Compression.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/zip/Archive.h"
#include "tests/quotefile/ArchiveFixture.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Compression::JobOutcome;
using Compression::JobProgress;
using Compression::JobRequest;

const QString CRLF = QStringLiteral("\r\n");

// The compression job run as a plain call, without its window.
class CompressionJobTest : public testsupport::ArchiveFixture {
protected:
    // Hidden files are listed too, so a temporary archive left behind by the job makes a
    // comparison of the whole folder fail. Sorting by name gives the lists a fixed order.
    QStringList FilesInFolder() const {
        return QDir(fs::ToNative(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The steps the job reports, one "action|from|to" each, and the status lines it gives.
    struct Shown {
        QStringList steps;
        QStringList statuses;
    };
    // The callbacks keep a reference to shown, which must therefore outlive the returned object
    // and the job that uses it.
    static JobProgress Recording(Shown& shown) {
        JobProgress progress;
        progress.step = [&shown](const QString& action, const QString& from, const QString& to) {
            shown.steps << action + QLatin1Char('|') + from + QLatin1Char('|') + to;
        };
        progress.progress = [&shown](const QString& status, int) {
            // Progress calls come with a percentage and often the same status, so repeats in a row
            // and empty ones are dropped: A, A, empty, B is kept as A, B. A status that returns
            // after a different one is recorded again.
            if (!status.isEmpty() && (shown.statuses.isEmpty() || shown.statuses.back() != status))
                shown.statuses << status;
        };
        return progress;
    }
};

TEST_F(CompressionJobTest, EachModeDoesItsJobWithoutAWindow) {
    struct Case {
        const char* label;
        // A function and not a ready request, because SetUp changes the folder before each case
        // and Path must be evaluated after that. The expected steps can be plain text, as they
        // carry file names without a folder.
        std::function<JobRequest()> prepare;
        QStringList steps;
        std::function<void()> check;
    };
    const QByteArray dev = Content("dev"), bak = Content("bak");
    // The items get the names Rue.DEV and Rue.BAK whatever their sources are called. The sources
    // are deleted afterwards, so a file found under an item's name can only come from the
    // expansion.
    const auto packed = [&] {
        Write(Path("src.dev"), dev);
        Write(Path("src.bak"), bak);
        zip::Create(Path("Rue.dvz"), {{Path("src.dev"), "Rue.DEV"}, {Path("src.bak"), "Rue.BAK"}});
        fs::Kill(Path("src.dev"));
        fs::Kill(Path("src.bak"));
    };
    const Case cases[] = {
        {"compress in place",
         [&] {
             // The steps below name this file as Rue.DEV, while the archive in the folder is
             // RUE.DVZ: the reported spelling is not that of the disk.
             Write(Path("RUE.DEV"), dev);
             Write(Path("RUE.BAK"), bak);
             return JobRequest{Path("RUE.DEV"), {}, {}};
         },
         {"Compression de :|Rue.DEV|Rue.DVZ", "Compression de :|Rue.BAK|Rue.DVZ",
          "Vérification de :|Rue.DVZ|"},
         [&] {
             const auto items = zip::List(Path("RUE.DVZ"));
             ASSERT_EQ(items.size(), 2u);
             EXPECT_EQ(items[0].size, dev.size());
             EXPECT_EQ(items[1].size, bak.size());
             // Packing in place removes both sources, and no temporary file may remain beside the
             // archive.
             EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("RUE.DVZ")});
         }},
        {"compress the working copy into the quotation's archive",
         [&] {
             Write(Path("Rue~37800.dev"), dev);
             Write(Path("Rue~37800.BAK"), bak);
             // Not a valid archive, so being able to list the target afterwards proves that it was
             // replaced and not added to.
             Write(Path("Target.dvz"), "previous");
             return JobRequest{Path("Rue~37800.dev"), Path("Target.dvz"), QStringLiteral("ZIPCURRENTFILE")};
         },
         {"Compression de :|Rue~37800.dev|Target.dvz", "Vérification de :|Target.dvz|"},
         [&] {
             // Only the .DEV goes in, under the archive's name, and the working copy stays.
             const auto items = zip::List(Path("Target.dvz"));
             ASSERT_EQ(items.size(), 1u);
             EXPECT_EQ(items[0].name, QStringLiteral("Target.DEV"));
             EXPECT_EQ(Read(Path("Rue~37800.dev")), dev);
         }},
        {"expand into the cache",
         [&] {
             packed();
             return JobRequest{{}, Path("Rue.dvz"), QStringLiteral("DEZIPINCACHE")};
         },
         {"Décompression :|Rue.DVZ|Rue.DEV"},
         [&] {
             EXPECT_EQ(Read(QStringLiteral("C:\\CacheZXV\\Rue.DEV")), dev);
             // The .BAK item stays in the archive: only the .DEV is expanded into the cache, which
             // SetUp had emptied.
             EXPECT_EQ(QDir(fs::ToNative(QStringLiteral("C:\\CacheZXV"))).entryList(QDir::Files),
                       QStringList{QStringLiteral("Rue.DEV")});
             EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("Rue.dvz")});
         }},
        {"expand and delete the archive",
         [&] {
             packed();
             return JobRequest{{}, Path("Rue.dvz"), QStringLiteral("KILLARCHIVE")};
         },
         {"Décompression :|Rue.DVZ|Rue.DEV", "Décompression :|Rue.DVZ|Rue.BAK"},
         [&] {
             EXPECT_EQ(Read(Path("Rue.DEV")), dev);
             EXPECT_EQ(Read(Path("Rue.BAK")), bak);
             EXPECT_FALSE(fs::FileExists(Path("Rue.dvz")));
         }},
        {"expand beside the archive and keep it",
         [&] {
             packed();
             return JobRequest{{}, Path("Rue.dvz"), {}};
         },
         {"Décompression :|Rue.DVZ|Rue.DEV", "Décompression :|Rue.DVZ|Rue.BAK"},
         [&] {
             EXPECT_EQ(Read(Path("Rue.DEV")), dev);
             EXPECT_EQ(Read(Path("Rue.BAK")), bak);
             EXPECT_TRUE(fs::FileExists(Path("Rue.dvz")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The framework has already called it once for the test. This further call gives each case
        // a new numbered folder, so files of an earlier case cannot satisfy a later one.
        SetUp();
        const JobRequest request = c.prepare();
        Shown shown;
        const auto result = Compression::RunJob(request, Recording(shown));
        EXPECT_EQ(result.outcome, JobOutcome::Done);
        // Success answers with an empty word; the other words appear in the tests below.
        EXPECT_EQ(result.Word(), QString());
        EXPECT_EQ(shown.steps, c.steps);
        EXPECT_TRUE(testsupport::NoMessageShown());
        c.check();
    }
}

TEST_F(CompressionJobTest, TheStatusLineFollowsTheZipAndTheCheck) {
    Write(Path("Rue.DEV"), Content("dev"));
    Shown shown;
    ASSERT_EQ(Compression::RunJob({Path("Rue.DEV"), {}, {}}, Recording(shown)).outcome, JobOutcome::Done);
    ASSERT_GE(shown.statuses.size(), 2);
    EXPECT_EQ(shown.statuses.front(), QStringLiteral("Compression en cours..."));
    // Only the first status is fixed by position. The one for the check may come anywhere later,
    // so further lines between them do not break the test.
    EXPECT_TRUE(shown.statuses.contains(QStringLiteral("Vérification du fichier compressé...")));
}

TEST_F(CompressionJobTest, FailuresAnswerTheirWordAndLeaveTheFilesAsTheyWere) {
    // No job named: no message either.
    EXPECT_EQ(Compression::RunJob({{}, Path("Rue.zip"), {}}).Word(), QStringLiteral("ERROR"));
    EXPECT_TRUE(testsupport::NoMessageShown());

    // A missing archive has a word of its own.
    ui::TestScript::Answer(ui::vbOK);
    const auto missing = Compression::RunJob({{}, Path("Gone.dvz"), QStringLiteral("KILLARCHIVE")});
    EXPECT_EQ(missing.outcome, JobOutcome::ArchiveMissing);
    // Differs from the general "ERROR" in case alone, so callers must not compare these words
    // without regard to case.
    EXPECT_EQ(missing.Word(), QStringLiteral("Error"));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le fichier ") + Path("Gone.dvz") +
                                          QStringLiteral(" est introuvable !")));

    // An archive that is no archive: the expansion fails and leaves nothing in the cache.
    ui::TestScript::ClearLog();
    Write(Path("Rue.dvz"), "not an archive");
    ui::TestScript::Answer(ui::vbOK);
    const auto damaged = Compression::RunJob({{}, Path("Rue.dvz"), QStringLiteral("DEZIPINCACHE")});
    EXPECT_EQ(damaged.outcome, JobOutcome::Failed);
    EXPECT_EQ(damaged.Word(), QStringLiteral("ERROR"));
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral("Erreur de décompression !") + CRLF));
    EXPECT_TRUE(QDir(fs::ToNative(QStringLiteral("C:\\CacheZXV"))).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(Read(Path("Rue.dvz")), QByteArray("not an archive"));

    // A source that an open quotation uses is not compressed in place.
    ui::TestScript::ClearLog();
    Write(Path("Open.DEV"), Content("dev"));
    QuotationSlot& slot = ForMainOnly::Slot(0);
    slot.QuotationSlotInUse = true;
    // Spelled in capitals while the request says Open.DEV, so the job must find the open quotation
    // without regard to case.
    slot.QuotationFilePaths = Path("OPEN.DEV");
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_EQ(Compression::RunJob({Path("Open.DEV"), {}, {}}).outcome, JobOutcome::Failed);
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le fichier ") + Path("Open.DEV") +
                                          QStringLiteral(" est ouvert !") + CRLF + CRLF +
                                          QStringLiteral("Fermez le avant de le compresser SVP.")));
    // The refusal comes before any archive is put in place.
    EXPECT_FALSE(fs::FileExists(Path("Open.DVZ")));
}

// The check after the zip must catch an archive that does not give back its source exactly, from
// a one-pass item and from one deflated in pieces: the job then fails, and neither the target
// archive nor the source changes.
TEST_F(CompressionJobTest, AnArchiveThatDoesNotGiveBackItsSourceIsNeverPutInPlace) {
    QByteArray large;
    // Grows to just over 5 MiB, enough for the case packed in pieces. The second number makes the
    // lines vary: for i = 13 it is 102947 % 100003, so the line reads "Ligne 13 : 2944".
    for (int i = 0; large.size() < 5 * 1024 * 1024 + 321; ++i)
        large += "Ligne " + QByteArray::number(i) + " : " + QByteArray::number(i * 7919 % 100003) + "\n";
    enum class Damage { ArchiveByte, SourceByte };
    struct Case {
        const char* label;
        QString mode;
        QByteArray dev;
        Damage damage;
    };
    const Case cases[] = {
        {"in place, small, archive damaged", QString(), Content("dev"), Damage::ArchiveByte},
        {"in place, large, archive damaged", QString(), large, Damage::ArchiveByte},
        {"working copy, large, archive damaged", QStringLiteral("ZIPCURRENTFILE"), large,
         Damage::ArchiveByte},
        {"working copy, large, source changed", QStringLiteral("ZIPCURRENTFILE"), large, Damage::SourceByte},
        {"in place, small, source changed", QString(), Content("dev"), Damage::SourceByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        ui::TestScript::ClearLog();
        const bool current = !c.mode.isEmpty();
        Write(Path("Rue.DEV"), c.dev);
        if (current)
            Write(Path("Target.dvz"), "previous");
        JobProgress progress;
        // A copy, so that c.dev keeps the original bytes for the comparison at the end.
        QByteArray damagedSource = c.dev;
        // The step for the check is reported once the archive is written and before it is compared
        // with its source. Changing a file inside this callback therefore hits exactly that gap,
        // and the earlier steps are let through.
        progress.step = [&](const QString& action, const QString&, const QString&) {
            if (action != QStringLiteral("Vérification de :"))
                return;
            if (c.damage == Damage::SourceByte) {
                // Flips one bit in the middle and leaves the length as it was, so a check of sizes
                // alone would not notice. The small source has 12890 bytes, which puts the change
                // at index 6445.
                damagedSource[damagedSource.size() / 2] =
                    char(damagedSource[damagedSource.size() / 2] ^ 0x04);
                Write(Path("Rue.DEV"), damagedSource);
                return;
            }
            // The archive being written lies under a hidden name beside its target until checked.
            const QStringList hidden =
                FilesInFolder().filter(QRegularExpression(QStringLiteral("^\\..*\\.tmp$")));
            // Exactly one such file must exist, or front below would pick the wrong one or fail on
            // an empty list. A failure here leaves only the callback, and the job goes on.
            ASSERT_EQ(hidden.size(), 1) << hidden.join(' ').toStdString();
            const QString written = Path(hidden.front());
            QByteArray bytes = Read(written);
            // A third of the way in lies well away from both ends of the archive.
            const qsizetype at = bytes.size() / 3;
            bytes[at] = char(bytes[at] ^ 0x10);
            Write(written, bytes);
        };
        ui::TestScript::Answer(ui::vbOK);
        const auto result = Compression::RunJob(
            {Path("Rue.DEV"), current ? Path("Target.dvz") : QString(), c.mode}, progress);
        EXPECT_EQ(result.outcome, JobOutcome::Failed);
        EXPECT_TRUE(
            testsupport::MessageShownStartingWith(QStringLiteral("Erreur à la vérification !") + CRLF));
        // Compared as a plain truth value, so a failure does not print megabytes of content. When
        // the source was changed, the changed bytes must still be there: the job neither restores
        // nor deletes the file.
        EXPECT_TRUE(Read(Path("Rue.DEV")) == (c.damage == Damage::SourceByte ? damagedSource : c.dev));
        if (current) {
            EXPECT_EQ(Read(Path("Target.dvz")), QByteArray("previous"));
            // The hidden temporary archive must be gone as well, which the listing shows because
            // it includes hidden files.
            EXPECT_EQ(FilesInFolder(),
                      (QStringList{QStringLiteral("Rue.DEV"), QStringLiteral("Target.dvz")}));
        } else {
            EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("Rue.DEV")});
        }
    }
}

TEST_F(CompressionJobTest, AStopRequestFinishesTheFileAndAnswersCanceledOnlyInPlace) {
    struct Case {
        QString mode;
        JobOutcome outcome;
    };
    // The same stop gives two outcomes: in place the job answers Canceled, while packing the
    // working copy runs to its normal end and answers Done.
    for (const Case& c :
         {Case{QString(), JobOutcome::Canceled}, Case{QStringLiteral("ZIPCURRENTFILE"), JobOutcome::Done}}) {
        SCOPED_TRACE(c.mode.toStdString());
        SetUp();
        Write(Path("Rue.DEV"), Content("dev"));
        // The user presses stop while the archive layer works.
        bool stop = false;
        JobProgress progress;
        // Sets the flag at the first progress call, when work is already under way, and not before
        // the job starts. No step callback is given, so the job has to cope with an unset one.
        progress.progress = [&stop](const QString&, int) { stop = true; };
        // The job reads the flag through this pointer, so stop must live until RunJob returns.
        progress.stopRequested = &stop;
        const JobRequest request{Path("Rue.DEV"), c.mode.isEmpty() ? QString() : Path("Rue.dvz"), c.mode};
        const auto result = Compression::RunJob(request, progress);
        EXPECT_TRUE(stop);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.Word(), c.outcome == JobOutcome::Canceled ? QStringLiteral("CANCELED") : QString());
        // The file under way is still finished.
        EXPECT_EQ(zip::List(request.archive.isEmpty() ? Path("Rue.DVZ") : request.archive).size(), 1u);
        // In place the source is removed even though the job was cancelled, as its archive is
        // complete. The working copy stays, just as without a stop.
        EXPECT_EQ(fs::FileExists(Path("Rue.DEV")), !c.mode.isEmpty());
    }
}

} // namespace
