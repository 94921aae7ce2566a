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
#include <gtest/gtest.h>

namespace {

using Compression::JobOutcome;
using Compression::JobProgress;
using Compression::JobRequest;

const QString CRLF = QStringLiteral("\r\n");

// The compression job run as a plain call, without its window.
class CompressionJobTest : public testsupport::ArchiveFixture {
protected:
    QStringList FilesInFolder() const {
        return QDir(fs::ToNative(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The steps the job reports, one "action|from|to" each, and the status lines it gives.
    struct Shown {
        QStringList steps;
        QStringList statuses;
    };
    static JobProgress Recording(Shown& shown) {
        JobProgress progress;
        progress.step = [&shown](const QString& action, const QString& from, const QString& to) {
            shown.steps << action + QLatin1Char('|') + from + QLatin1Char('|') + to;
        };
        progress.progress = [&shown](const QString& status, int) {
            if (!status.isEmpty() && (shown.statuses.isEmpty() || shown.statuses.back() != status))
                shown.statuses << status;
        };
        return progress;
    }
};

TEST_F(CompressionJobTest, EachModeDoesItsJobWithoutAWindow) {
    struct Case {
        const char* label;
        std::function<JobRequest()> prepare;
        QStringList steps;
        std::function<void()> check;
    };
    const QByteArray dev = Content("dev"), bak = Content("bak");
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
             EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("RUE.DVZ")});
         }},
        {"compress the working copy into the quotation's archive",
         [&] {
             Write(Path("Rue~37800.dev"), dev);
             Write(Path("Rue~37800.BAK"), bak);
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
        SetUp();
        const JobRequest request = c.prepare();
        Shown shown;
        const auto result = Compression::RunJob(request, Recording(shown));
        EXPECT_EQ(result.outcome, JobOutcome::Done);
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
    slot.QuotationFilePaths = Path("OPEN.DEV");
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_EQ(Compression::RunJob({Path("Open.DEV"), {}, {}}).outcome, JobOutcome::Failed);
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Le fichier ") + Path("Open.DEV") +
                                          QStringLiteral(" est ouvert !") + CRLF + CRLF +
                                          QStringLiteral("Fermez le avant de le compresser SVP.")));
    EXPECT_FALSE(fs::FileExists(Path("Open.DVZ")));
}

TEST_F(CompressionJobTest, AStopRequestFinishesTheFileAndAnswersCanceledOnlyInPlace) {
    struct Case {
        QString mode;
        JobOutcome outcome;
    };
    for (const Case& c :
         {Case{QString(), JobOutcome::Canceled}, Case{QStringLiteral("ZIPCURRENTFILE"), JobOutcome::Done}}) {
        SCOPED_TRACE(c.mode.toStdString());
        SetUp();
        Write(Path("Rue.DEV"), Content("dev"));
        // The user presses stop while the archive layer works.
        bool stop = false;
        JobProgress progress;
        progress.progress = [&stop](const QString&, int) { stop = true; };
        progress.stopRequested = &stop;
        const JobRequest request{Path("Rue.DEV"), c.mode.isEmpty() ? QString() : Path("Rue.dvz"), c.mode};
        const auto result = Compression::RunJob(request, progress);
        EXPECT_TRUE(stop);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.Word(), c.outcome == JobOutcome::Canceled ? QStringLiteral("CANCELED") : QString());
        // The file under way is still finished.
        EXPECT_EQ(zip::List(request.archive.isEmpty() ? Path("Rue.DVZ") : request.archive).size(), 1u);
        EXPECT_EQ(fs::FileExists(Path("Rue.DEV")), !c.mode.isEmpty());
    }
}

} // namespace
