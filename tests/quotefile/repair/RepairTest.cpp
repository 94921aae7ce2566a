/*
 * Runs the optimise, repair, convert and reindex commands on small database files built in the
 * fixture's folder, then reads the files back to see what survived. A command runs to its end
 * inside one call, so a test first queues the answers for the file dialog, the forms and the
 * message boxes, then makes the call, then looks at messages, backups and row counts. The
 * quotation slots and the last chosen path are shared state that outlives a test, which is why
 * SetUp clears them.
 */
#include "tests/quotefile/QuoteFileFixture.h"
#include "tests/quotefile/upgrade/OldQuotationBuilder.h"

#include "bases/files/Temporary.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/MsgBox.h"
#include "platform/zip/Archive.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/forms/RepairMe.h"
#include "quotefile/forms/ZipUnzip.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>

namespace {

using namespace oldfiles;
using ui::TestScript;

class RepairTest : public QuoteFileTest {
protected:
    // Without this clearing, a path or slot left by one test could satisfy or spoil a check in the
    // next. It also installs the two hooks that create empty bases.
    void SetUp() override {
        ForMainOnly::ResetQuotationSlots();
        ForMainOnly::LastFileDialogPath.clear();
        ForMainOnly::PickedFilePath.clear();
        DialogText1.clear();
        // The hook carries four values and the lambda fixes the remaining arguments at 0 and
        // false. The failed flag is passed on by reference, so the result reaches whoever calls
        // the hook.
        ForMainOnly::ArticleBaseCreator = [](const QString& folder, const QString& name, bool& failed,
                                             bool v3) {
            Temporary::CreateArticleDatabase(folder, name, failed, 0, v3, false, false, false, false);
        };
        ForMainOnly::GroupBaseCreator = [](const QString& folder, const QString& name, bool& failed,
                                           bool v3) {
            Temporary::CreateGroupDatabase(folder, name, failed, 0, v3, false);
        };
    }
    // Returns bare file names, so a caller passes them through PathOf before opening one.
    QStringList Backups(const QString& pattern) const {
        return QDir(dir.path()).entryList({pattern}, QDir::Files);
    }
    int Rows(const QString& path, const QString& table) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        const int n = d->TableDefs()[table]->RecordCount();
        d->Close();
        return n;
    }
    // Collects DataString in record order, which the callers rely on: the environment sheet comes
    // first, the bill sheet second. A destroyed sheet keeps its row and appears as an empty byte
    // array, so the list keeps its length.
    QList<QByteArray> Sheets(const QString& path) {
        QList<QByteArray> out;
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        auto rs = d->OpenRecordset("EnvironTable");
        rs->MoveFirst();
        while (!rs->EOF_()) {
            out << rs->Fields("DataString").Value().toByteArray();
            rs->MoveNext();
        }
        d->Close();
        return out;
    }
};

TEST_F(RepairTest, OptimisationKeepsEveryRowAndTheBackupOnYes) {
    const QString path = PathOf("RUE.DEV");
    Build(path, Layout::Current, TypicalContent(603));
    TestScript::AnswerPaths({path});
    TestScript::Answer(ui::vbYes);
    {
        // The backup is dated by the program's clock, not by the system's.
        basic::ScopedTestClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5)));
        // The call has to stay inside the braces, because the test clock lasts only as long as the
        // clock object.
        ForMainOnly::RepairOrOptimizeFile(ForMainOnly::OptimizeMode);
    }

    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].title, QString("Traitement réussi"));
    const QStringList backups = Backups("RUE.DEV du *.DEV");
    ASSERT_EQ(backups.size(), 1);
    // 14 December 2026 at 10:30:05 becomes 14.12.26 and 10.30.05, with points because Windows does
    // not allow colons in file names.
    EXPECT_EQ(backups[0], QStringLiteral("RUE.DEV du 14.12.26 à 10.30.05.DEV"));
    EXPECT_EQ(messages[0].text,
              "Le processus s'est bien déroulé.\r\rVotre ancien fichier s'appelle maintenant :\r" +
                  PathOf(backups[0]) + "\r\n\r\nVoulez vous converser cette copie de sauvegarde ?");
    EXPECT_EQ(Rows(path, "WordProc"), 5);
    EXPECT_EQ(Rows(path, "Minute"), 6);
    EXPECT_EQ(Sheets(path), (QList<QByteArray>{"ENV-BYTES", "BILL-BYTES"}));
    EXPECT_EQ(SchemaOf(PathOf(backups[0])), SchemaOf(path));
    EXPECT_FALSE(QFile::exists(NativeOf("ZXREPAIR.TMP")));
    // SetUp emptied this path, so finding the quotation here shows that the command stored it.
    EXPECT_EQ(ForMainOnly::LastFileDialogPath, path);
}

TEST_F(RepairTest, RepairDestroysOnlyTheChosenSheetsAndNoDeletesTheBackup) {
    const QString path = PathOf("RUE.DEV");
    Build(path, Layout::Current, TypicalContent(603));
    TestScript::AnswerPaths({path});
    TestScript::AnswerFormAs<RepairMe>([](RepairMe& f) {
        // Ticking the export and then unticking the environment leaves neither.
        f.Check2->setChecked(true);
        f.Check3->setChecked(true);
        f.Check2->setChecked(false);
        EXPECT_FALSE(f.Check3->isChecked());
        EXPECT_FALSE(f.Check3->isEnabled());
        // Check1 is the one box still ticked when Command1 starts the repair, and the bill sheet
        // is the one found empty afterwards.
        f.Check1->setChecked(true);
        f.Command1->click();
    });
    TestScript::Answer(ui::vbNo);
    ForMainOnly::RepairOrOptimizeFile(ForMainOnly::RepairMode);
    EXPECT_EQ(Sheets(path), (QList<QByteArray>{"ENV-BYTES", ""}));
    EXPECT_TRUE(Backups("RUE.DEV du *").isEmpty());
    // The choice made on the form is held in a global flag. It must be down again after the run,
    // or a later repair could start with the bill sheet already marked.
    EXPECT_FALSE(ForMainOnly::RepairDestroyBillSheet);
    EXPECT_EQ(Rows(path, "Minute"), 6);
}

// Check1 is ticked before Command2 leaves the form, so a tick alone must have no effect. Comparing
// digests would also reveal a file rebuilt with equal rows.
TEST_F(RepairTest, CancelledRepairChangesNothing) {
    const QString path = PathOf("RUE.DEV");
    Build(path, Layout::Current, TypicalContent(603));
    const QByteArray before = Digest(NativeOf("RUE.DEV"));
    TestScript::AnswerPaths({path});
    TestScript::AnswerFormAs<RepairMe>([](RepairMe& f) {
        f.Check1->setChecked(true);
        f.Command2->click();
    });
    ForMainOnly::RepairOrOptimizeFile(ForMainOnly::RepairMode);
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(Digest(NativeOf("RUE.DEV")), before);
    EXPECT_TRUE(DialogText9.isEmpty());
}

TEST_F(RepairTest, OpenQuotationsAndForeignFilesAreRefused) {
    const QString path = PathOf("RUE.DEV");
    Build(path, Layout::Current, TypicalContent(603));
    OpenInSlot(path);
    // The slot holds RUE.DEV while the dialog returns RUE.DVZ, so both extensions must count as
    // the same quotation. An empty file is enough, since the refusal is expected without any
    // unpacking.
    QFile archive(NativeOf("RUE.DVZ"));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.close();
    TestScript::AnswerPaths({PathOf("RUE.DVZ")});
    TestScript::Answer(ui::vbOK);
    ForMainOnly::RepairOrOptimizeFile(ForMainOnly::OptimizeMode);
    const auto* box = TestScript::FindMessage("Le devis " + PathOf("RUE.DVZ") + " est déjà ouvert.");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, QString("Information"));
    // Closing the window and emptying the slots ensures that the second refusal comes from the
    // file's content and not from a quotation still counted as open.
    window.minute->Close();
    window.minute.reset();
    ForMainOnly::ResetQuotationSlots();

    QFile foreign(NativeOf("TEXTE.DEV"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a database");
    foreign.close();
    TestScript::Reset();
    TestScript::AnswerPaths({PathOf("TEXTE.DEV")});
    TestScript::Answer(ui::vbOK);
    ForMainOnly::RepairOrOptimizeFile(ForMainOnly::OptimizeMode);
    EXPECT_TRUE(testsupport::MessageShownStartingWith("Erreur durant l'optimisation !\rVotre fichier n'est "
                                                      "peut être pas dans un format\rZexora Windows ou est "
                                                      "endommagé.\r\rErreur N°: 003343\r"));
    // A refused file must keep both its name and its bytes.
    QFile check(NativeOf("TEXTE.DEV"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("not a database"));
}

TEST_F(RepairTest, ConversionOfAGroupBaseKeepsItsRows) {
    // Starts as true, so the assertion below passes only if the creator itself reports success.
    bool failed = true;
    Temporary::CreateGroupDatabase(Wendrix::GetDirectoryOfPath(PathOf("BOIS.GRP")), "BOIS.GRP", failed, 0,
                                   true, false);
    ASSERT_FALSE(failed);
    {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(PathOf("BOIS.GRP"));
        EXPECT_EQ(d->TableDefs()["Groups"]->Fields().Count(), 6);
        EXPECT_EQ(d->TableDefs()["TreeGroupsTable"]->Fields().Count(), 6);
        EXPECT_EQ(d->TableDefs()["ArticlesInGroup"]->Fields().Count(), 11);
        auto rs = d->OpenRecordset("Groups");
        rs->AddNew();
        // GroupName and GroupReference are left unset, so the texts read below must come from the
        // table's default values.
        rs->Fields("MasterGroupIndex") = 7;
        rs->Update();
        rs->MoveFirst();
        EXPECT_EQ(rs->Fields("GroupName").asText(), "Non spécifié");
        EXPECT_EQ(rs->Fields("GroupReference").asText(), "Non spécifiée");
        auto lines = d->OpenRecordset("ArticlesInGroup");
        lines->AddNew();
        lines->Fields("AuxGroupIndex") = 7;
        lines->Fields("ArticleOrder") = 1;
        lines->Update();
        // The pair 7 and 1 already exists, so Update must fail on the unique key. CancelUpdate
        // then drops the pending row, which leaves the single row counted after the conversion.
        lines->AddNew();
        lines->Fields("AuxGroupIndex") = 7;
        lines->Fields("ArticleOrder") = 1;
        EXPECT_EQ(ErrorOf([&] { lines->Update(); }), db::err::DuplicateKey);
        lines->CancelUpdate();
        d->Close();
    }
    TestScript::AnswerPaths({PathOf("BOIS.GRP")});
    TestScript::Answer(ui::vbYes);
    ForMainOnly::RepairOrOptimizeFile(ForMainOnly::ConvertTo16BitsMode);
    ASSERT_TRUE(
        testsupport::MessageShownStartingWith("Le processus s'est bien déroulé.\r\rVotre ancien fichier"))
        << testsupport::ScriptLog();
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(PathOf("BOIS.GRP"));
    // The base was created with the v3 argument true, so a version starting with 2 shows that the
    // file was rebuilt in the older format.
    EXPECT_TRUE(d->Version().startsWith('2'));
    EXPECT_EQ(d->TableDefs()["Groups"]->RecordCount(), 1);
    EXPECT_EQ(d->TableDefs()["ArticlesInGroup"]->RecordCount(), 1);
    d->Close();
    EXPECT_EQ(Backups("BOIS.GRP du *.GRP").size(), 1);
}

// Version 603 passes the check and is converted, 605 is refused. Both files have the same layout,
// so the number alone makes the difference.
TEST_F(RepairTest, QuotationConversionRunsTheVersionCheckFirst) {
    const QString path = PathOf("RUE.DEV");
    Build(path, Layout::Current, TypicalContent(603));
    TestScript::AnswerPaths({path});
    TestScript::Answer(ui::vbYes);
    ForMainOnly::RepairOrOptimizeFile(ForMainOnly::ConvertTo32BitsMode);
    ASSERT_TRUE(testsupport::MessageShownStartingWith(
        "Le processus s'est bien déroulé.\rPar sécurité, au prochain chargement, effectuez\run recalcul des "
        "PR et un "
        "recalcul des PV.\r\rVotre ancien fichier s'appelle maintenant :\r"))
        << testsupport::ScriptLog();
    EXPECT_EQ(Rows(path, "WordProc"), 5);
    EXPECT_EQ(Rows(path, "Minute"), 6);
    EXPECT_EQ(Sheets(path), (QList<QByteArray>{"ENV-BYTES", "BILL-BYTES"}));

    // A newer file is refused by the check before anything is built.
    const QString newer = PathOf("NEUF.DEV");
    Build(newer, Layout::Current, TypicalContent(605));
    TestScript::Reset();
    TestScript::AnswerPaths({newer});
    TestScript::Answer(ui::vbOK);
    ForMainOnly::RepairOrOptimizeFile(ForMainOnly::ConvertTo32BitsMode);
    EXPECT_TRUE(
        testsupport::MessageShownStartingWith("Le devis que vous essayez d'ouvrir a été créé ou enregistré"));
    EXPECT_TRUE(Backups("NEUF.DEV du *").isEmpty());
}

TEST_F(RepairTest, ReindexKeepsTheVersionAndRewritesHeaderLines) {
    const QString path = PathOf("RUE.DEV");
    Build(path, Layout::Current, TypicalContent(603));
    TestScript::AnswerPaths({path});
    ForMainOnly::ReindexQuotationFile();
    EXPECT_TRUE(testsupport::NoMessageShown());
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    EXPECT_EQ(ForMainOnly::GetQuotationOptionIn(*d, "VersionIdentifier"), 603.0);
    auto line0 =
        d->OpenDynaset("Minute", "TaskIndex = ?1 AND LineNumber = 0", {QStringLiteral("0102000000000000")});
    ASSERT_FALSE(line0->EOF_());
    EXPECT_EQ(line0->Fields("Description").asText(), "Dalle - Beton 'dose'");
    d->Close();
    EXPECT_TRUE(Backups("Ancienne version de *").isEmpty());
}

// A compressed quotation is expanded beside itself, optimised, and both the backup and the result
// are compressed again.
TEST_F(RepairTest, CompressedQuotationComesBackCompressed) {
    const QString dev = PathOf("RUE.DEV");
    Build(dev, Layout::Current, TypicalContent(603));
    zip::Create(PathOf("RUE.DVZ"), {{dev, QStringLiteral("RUE.DEV")}});
    // With the plain file gone, the archive is the sole source of the data, and a RUE.DEV found at
    // the end would be a leftover.
    QFile::remove(NativeOf("RUE.DEV"));
    // Calls the form's timer handler directly, so the test does not wait for a real timer.
    auto runZip = [] { TestScript::AnswerFormAs<ZipUnzip>([](ZipUnzip& z) { z.Timer1_Timer(); }); };
    TestScript::AnswerPaths({PathOf("RUE.DVZ")});
    // One answer for each use of the form: expanding the quotation, compressing the backup and
    // compressing the result.
    runZip();
    runZip();
    runZip();
    TestScript::Answer(ui::vbYes);
    ForMainOnly::RepairOrOptimizeFile(ForMainOnly::OptimizeMode);
    const QStringList backups = Backups("RUE du *.DVZ");
    ASSERT_EQ(backups.size(), 1) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        "Le processus s'est bien déroulé.\r\rVotre ancien fichier s'appelle maintenant :\r" +
        PathOf(backups[0])));
    EXPECT_FALSE(QFile::exists(NativeOf("RUE.DEV")));
    EXPECT_TRUE(Backups("RUE.DEV du *").isEmpty());
    // The counts 5 and 6 are those of the uncompressed optimisation, so nothing was lost between
    // unpacking and packing.
    zip::Extract(PathOf("RUE.DVZ"), 0, PathOf("OUT.DEV"));
    EXPECT_EQ(Rows(PathOf("OUT.DEV"), "WordProc"), 5);
    EXPECT_EQ(Rows(PathOf("OUT.DEV"), "Minute"), 6);
}

} // namespace
