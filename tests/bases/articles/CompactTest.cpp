// The compaction of an article base from its window: doubles removed, the file rewritten and
// swapped under its name, the old file kept or deleted on the user's answer, every failure in the
// error form with the base left whole and the window reloaded over it.
#include "bases/articles/ArticleWriteGate.h"
#include "bases/files/CompactBase.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Format.h"
#include "platform/db/DbError.h"
#include "platform/fs/FileLock.h"
#include "tests/bases/articles/ArticleWindowFixture.h"

#include <QDir>
#include <QRegularExpression>

namespace {

using ui::TestScript;
using namespace testsupport;

// The tests expect this one text with two error numbers: OpenedByOtherUser when another program
// holds the base, FileInUse when the holder is a lock or a second window of this program.
const QString kExclusive = QStringLiteral(
    "Impossible d'ouvrir le fichier en mode exclusif. Assurez-vous qu'il ne soit pas employé par un autre "
    "utilisateur.");

// Adds to the window fixture the way to the compaction command and the texts it is expected to
// show. The texts are compared whole or from their start, so their wording, accents and line
// breaks must match the program's letter for letter.
class CompactTest : public ArticleWindowTest {
protected:
    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone once the body
        // has returned. The hook is cleared first, before the base class closes the windows, so no
        // later step can call into them.
        CompactBase::SetStepHook({});
        ArticleWindowTest::TearDown();
    }
    // The window in its edit layout, where the compaction is offered.
    ListArtMatrix* OpenForEdit(int n, const QString& name) {
        // Null when Open finds no window over the base; callers check it before going on. The
        // layout tool is clicked only when SharedModeEdit is not yet 1.
        ListArtMatrix* w = Open(n, name);
        if (w && w->SharedModeEdit != 1)
            ClickTool(*w, QStringLiteral("ID_EditMode"));
        return w;
    }
    // A count read from the file by the database layer.
    static qint64 CountWhere(const QString& path, const QString& where) {
        // The condition is pasted into the SQL as it stands, so the caller quotes its own
        // literals. COUNT(*) gives a single row, so the callback sets n once.
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
        qint64 n = 0;
        d->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Articles WHERE ") + where, {},
                    [&n](const db::RowView& r) { n = qint64(r.Number(0)); });
        d->Close();
        return n;
    }
    // The user's road to the command: the edit layout, then the tool.
    static void Optimize(ListArtMatrix& w) {
        // A successful compaction reloads the window out of the edit layout, so the layout is
        // checked at each call. This lets a test run the command several times on the same window.
        if (w.SharedModeEdit != 1)
            ClickTool(w, QStringLiteral("ID_EditMode"));
        // ClickTool records a failure and triggers nothing when the tool is absent or disabled, so
        // a layout that does not offer the command shows up here.
        ClickTool(w, QStringLiteral("ID_Optimize"));
    }
    static qint64 Count(const QString& path) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
        qint64 n = 0;
        d->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Articles"), {},
                    [&n](const db::RowView& r) { n = qint64(r.Number(0)); });
        d->Close();
        return n;
    }
    // The question after a success, up to its size reduction.
    static QString Success(int doubles, const QString& dated) {
        // Only the fixed part goes through arg(). The dated name is appended afterwards, so
        // nothing in a file name can be taken for a placeholder. The "#" stands where Asked()
        // masks the percentage.
        return QStringLiteral(
                   "L'optimisation a réussi. %1 article(s) en doublon(s) ont (a) été supprimé(s). La taille "
                   "a été réduite de #%.\r\rVotre ancien fichier s'appelle maintenant ")
                   .arg(doubles) +
               dated + QStringLiteral("\r\rDésirez-vous le conserver ?");
    }
    // The question shown, its reduction replaced by "#".
    static QString Asked() {
        // Takes the first message with this title, so the log has to be cleared before each
        // compaction whose question is checked. The pattern accepts a point or a comma and a minus
        // sign: "réduite de 12,34%." becomes "réduite de #%.", while "version de Doubles" is left
        // alone because no digit follows "de ".
        for (const ui::DialogRecord& r : TestScript::Messages())
            if (r.title == QStringLiteral("Conserver la sauvegarde ?"))
                return QString(r.text).replace(QRegularExpression(QStringLiteral("de [0-9,.-]+%")),
                                               QStringLiteral("de #%"));
        // A text no question can equal, so a missing question fails the comparison and says why.
        return QStringLiteral("<no question>");
    }
    static QString ErrorForm(const QString& message, int number) {
        // The number is padded with zeros to six digits: 75 gives "000075". The form shown goes on
        // after the last line break, which is why the tests compare it with startsWith.
        return message + QStringLiteral("\r\rErreur N°: %1\r").arg(number, 6, 10, QLatin1Char('0'));
    }
    // The window back over its base, usable.
    static void ExpectReloaded(ListArtMatrix* w, const QString& path) {
        // The window object survives the reload, so the tests keep using the same pointer. A null
        // one ends this check before it is dereferenced, but the calling test goes on.
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->OpenFailed());
        EXPECT_FALSE(w->Reopening());
        EXPECT_FALSE(w->Busy);
        EXPECT_TRUE(w->F1BookART->isEnabled());
        EXPECT_EQ(w->ZeFullBaseName, basic::ProperCase(path));
        ASSERT_NE(w->ListArtArticleObject, nullptr);
    }
};

// One base is compacted twice, first answering No, then Yes. The first pass has doubles to remove,
// the second has none, so the second isolates what happens to the old file.
TEST_F(CompactTest, DoublesGoTheFileShrinksAndTheOldFileStaysOnlyWhenAskedFor) {
    const QString name = QStringLiteral("Doubles.zxb");
    const QString path = MakeFilledBase(3, name, 1000, {true, true});
    // Three equal articles (as the index compares them) leave the first; a real price equal to the
    // old mark stays.
    AddKeyed(path,
             {{"Tube", "R", "F", "", "S"}, {"TUBE", "r", "f", "", "s"}, {"tube", "R", "F", "<null>", "S"}});
    {
        // The changes are made and the database closed before the window opens, so the window and
        // the compaction find them in the file.
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        d->Execute(QStringLiteral("UPDATE Articles SET HardPrice = -88888888.8888 WHERE Reference = 'R7'"));
        d->Execute(QStringLiteral("DELETE FROM Articles WHERE Reference IN ('R20', 'R21', 'R22', 'R23')"));
        d->Close();
    }
    // Counted after the deletions above, so the difference seen later comes from the doubles
    // alone.
    const qint64 before = Count(path);
    // The doubles as the rule gives them: 10 generated ones and two of the three tubes.
    constexpr int doubles = 12;
    ListArtMatrix* w = OpenForEdit(3, name);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ToolOf(*w, QStringLiteral("ID_Optimize")).Enabled());
    // Read before the command: after the answer No the old file no longer exists to be measured.
    const qint64 oldSize = QFileInfo(NativeFolder(3) + QLatin1Char('/') + name).size();
    // The manual clock stands still until Advance, so the name worked out here is the very one the
    // compaction will give the old file.
    const QString dated = CompactBase::DatedName(name, false);
    EXPECT_EQ(dated, QStringLiteral("Ancienne version de Doubles.zxb avant optimisation du ") +
                         basic::Clock::Current().Now().toString(QStringLiteral("dd.MM.yyyy HH.mm.ss")) +
                         QStringLiteral(".zxb"));
    TestScript::ClearLog();
    // The question comes up inside the command, so its answer has to be in place before the click.
    TestScript::Answer(ui::vbNo);
    Optimize(*w);
    EXPECT_EQ(Asked(), Success(doubles, dated));
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    const ui::DialogRecord& question = TestScript::Messages()[0];
    EXPECT_EQ(question.buttons, ui::vbYesNo);
    EXPECT_EQ(question.icon, ui::vbQuestion);
    // The second button is No, so the preselected answer is the one that deletes the old file.
    EXPECT_EQ(question.defaultButton, ui::vbDefaultButton2);
    // The reduction is the one of the file on disk.
    const qint64 newSize = QFileInfo(NativeFolder(3) + QLatin1Char('/') + name).size();
    EXPECT_LT(newSize, oldSize);
    // The reduction is relative to the old size: from 400 KB to 300 KB it is 100 * (400 - 300) /
    // 400, shown as 25.00.
    const QString reduction =
        basic::Format(100.0 * double(oldSize - newSize) / double(oldSize), QStringLiteral("0.00"));
    EXPECT_TRUE(question.text.contains(QStringLiteral("réduite de ") + reduction + QStringLiteral("%.")))
        << question.text.toStdString();
    EXPECT_EQ(Count(path), before - doubles);
    EXPECT_EQ(DataFiles(3), QStringList{name}) << "No: the old file is deleted, no copy is left";
    EXPECT_EQ(CountWhere(path, QStringLiteral("Reference = 'R7'")), 1);
    EXPECT_EQ(CountWhere(path, QStringLiteral("Description = 'Tube'")), 1);
    ExpectReloaded(w, path);
    EXPECT_EQ(w->SharedModeEdit, 0) << "the edit layout falls back to the large one";

    // Compacted again: no doubles left, and Yes keeps the old file beside the base.
    clock->Advance(1000);
    // Worked out only after the clock has moved: the dated name counts in seconds, so one second
    // is the smallest step that changes it.
    const QString dated2 = CompactBase::DatedName(name, false);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    Optimize(*w);
    EXPECT_EQ(Asked(), Success(0, dated2));
    // The expected lists are in name order, so "Ancienne version..." comes before "Doubles.zxb".
    EXPECT_EQ(DataFiles(3), (QStringList{dated2, name}));
    // The kept file is the result of the first compaction, already without doubles, so it holds as
    // many articles as the new one.
    EXPECT_EQ(Count(Path(3, dated2)), before - doubles);
    ExpectReloaded(w, path);
}

TEST_F(CompactTest, AVirtualBaseKeepsItsExtensionAndAnOldFormatComesOutAt30) {
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[3], QStringLiteral("Vieille.zxb"), failed, 0, false, false,
                                     false, false, false);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(db::DBEngine()
                    .DefaultWorkspace()
                    ->OpenDatabase(Path(3, QStringLiteral("Vieille.zxb")))
                    ->Version()
                    .startsWith("2"));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Vieille.zxb"));
    ASSERT_NE(w, nullptr);
    TestScript::Answer(ui::vbNo);
    Optimize(*w);
    // The window holds the base it has reloaded, so it is closed and its events are run before the
    // version is read from the file.
    w->close();
    Settle();
    auto d =
        db::DBEngine().DefaultWorkspace()->OpenDatabase(Path(3, QStringLiteral("Vieille.zxb")), false, true);
    EXPECT_EQ(d->Version(), QStringLiteral("3.0"));
    d->Close();

    MakeBase(3, QStringLiteral("Virtuelle.vdb"), Temporary::ArticleKind::Virtual);
    QString copy;
    // The copy loses its working name when it takes the place of the base, so its path has to be
    // caught while the command runs. The hook's last argument is the path being written.
    CompactBase::SetStepHook([&copy](CompactBase::Step step, const QString&, const QString& to) {
        if (step == CompactBase::Step::CopyWritten)
            copy = to;
    });
    TestScript::Answer(ui::vbYes); // the edit layout of a virtual base asks first
    w = OpenForEdit(3, QStringLiteral("Virtuelle.vdb"));
    ASSERT_NE(w, nullptr);
    const QString dated = CompactBase::DatedName(QStringLiteral("Virtuelle.vdb"), false);
    EXPECT_TRUE(dated.endsWith(QStringLiteral(".vdb")));
    TestScript::Answer(ui::vbYes);
    Optimize(*w);
    // The copy carries the .zxb extension even for a .vdb base; the base gets its own extension
    // back when the copy is renamed to it.
    EXPECT_EQ(Wendrix::GetFileNameOfPath(copy), QStringLiteral("Last compacted.zxb"));
    EXPECT_TRUE(DataFiles(3).contains(dated));
    ExpectReloaded(w, Path(3, QStringLiteral("Virtuelle.vdb")));
}

TEST_F(CompactTest, WithoutTheRightToDeleteNothingIsClosed) {
    struct Case {
        const char* rights;
        QString message;
        QString title;
    };
    // With "RWEP" it is the missing right to delete that is reported, with "RO" the missing right
    // to write. Either one stops the command before it touches the base.
    const std::vector<Case> cases = {
        {"RWEP", ArticleWriteGate::DeletionRefusalText(), ArticleWriteGate::kRefusalTitle},
        {"RO",
         QStringLiteral(
             "Vous ne pouvez modifier cette base car vous ne disposez pas des droits d'écriture nécessaires "
             "ou parce qu'elle est actuellement verrouillée par un autre utilistateur."),
         QStringLiteral("Modifications impossibles")},
    };
    // Both cases share this base, which works only because a refusal leaves it unchanged.
    MakeFilledBase(3, QStringLiteral("Droits.zxb"), 300, {true, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        WriteRights(3, QString::fromLatin1(c.rights));
        ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Droits.zxb"));
        ASSERT_NE(w, nullptr);
        // Kept for comparison after the command: closing and reopening the base would put another
        // database object in the window.
        const db::DatabasePtr base = w->ListArtArticleObject;
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        // The tool stays enabled without the right, so the refusal has to come from the command
        // itself.
        ASSERT_TRUE(ToolOf(*w, QStringLiteral("ID_Optimize")).Enabled());
        w->CompactBase();
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{c.message});
        EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), c.title);
        EXPECT_EQ(w->ListArtArticleObject, base) << "the base was not closed";
        EXPECT_EQ(Count(Path(3, QStringLiteral("Droits.zxb"))), 300);
        // The rights file written for the case lies in the same folder and so appears in the list.
        EXPECT_EQ(DataFiles(3), QStringList{"Droits.zxb"} << "ZXRIGHTS.RGT");
        w->close();
        Settle();
    }
}

TEST_F(CompactTest, ABaseHeldByAnotherWindowOrProgramIsRefusedAndTheWindowComesBack) {
    const QString path = MakeFilledBase(3, QStringLiteral("Tenue.zxb"), 300, {true, false});
    ListArtMatrix* w = nullptr;
    // Another program that has the base open.
    {
        // The holder lasts to the end of the block, over both the opening and the command. The
        // base can still be opened beside it; only the compaction, which needs the file to itself,
        // is refused.
        HeldElsewhere other(path, false);
        ASSERT_TRUE(other.Held());
        w = OpenForEdit(3, QStringLiteral("Tenue.zxb"));
        ASSERT_NE(w, nullptr);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        Optimize(*w);
        ASSERT_EQ(TestScript::Messages().size(), 1u);
        EXPECT_TRUE(
            TestScript::Messages()[0].text.startsWith(ErrorForm(kExclusive, db::err::OpenedByOtherUser)))
            << TestScript::Messages()[0].text.toStdString();
        EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbCritical);
        EXPECT_EQ(TestScript::Messages()[0].titleKind(), ui::TitleKind::Empty);
    }
    ExpectReloaded(w, path);
    // A lock of this program on the file, and a second window over the same base.
    for (const char* holder : {"lock", "window"}) {
        SCOPED_TRACE(holder);
        // Declared inside the loop, so the lock is released at the end of its pass and the second
        // window is then the only holder.
        std::optional<fs::FileLock> lock;
        ListArtMatrix* second = nullptr;
        if (QLatin1String(holder) == QLatin1String("lock"))
            lock.emplace(fs::FileLock::Acquire(path, fs::Access::Read, fs::Share::Shared));
        else {
            TestScript::Answer(ui::vbYes); // a second instance of the base on screen
            second = Open(3, QStringLiteral("Tenue.zxb"));
        }
        if (QLatin1String(holder) == QLatin1String("window")) {
            ASSERT_NE(second, nullptr);
        }
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        // Called directly, so the layout the window came back in plays no part.
        w->CompactBase();
        ASSERT_EQ(TestScript::Messages().size(), 1u);
        EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(ErrorForm(kExclusive, db::err::FileInUse)))
            << TestScript::Messages()[0].text.toStdString();
        // Checked while the lock or the second window is still there: the reload must succeed
        // beside the holder that made the compaction fail.
        ExpectReloaded(w, path);
        if (second)
            second->close();
        Settle();
    }
    EXPECT_EQ(Count(path), 300) << "the doubles stay with the base";
    EXPECT_EQ(DataFiles(3), QStringList{"Tenue.zxb"});
}

// The failures are tried on one base and one window, each starting from the files the one before
// left, so their order matters.
TEST_F(CompactTest, EachFailureLeavesTheBaseWholeUnderItsName) {
    const QString name = QStringLiteral("Echecs.zxb");
    const QString path = MakeFilledBase(3, name, 300);
    const QString copy = Path(3, QStringLiteral("Last compacted.zxb"));
    ListArtMatrix* w = nullptr;

    // A left-over copy that another program holds cannot be deleted.
    MakeBase(3, QStringLiteral("Last compacted.zxb"));
    {
        // Only the left-over copy is held, not the base. Once the block ends the next compaction
        // can delete that copy, and the later file list shows it gone.
        HeldElsewhere other(copy, false);
        ASSERT_TRUE(other.Held());
        w = OpenForEdit(3, name);
        ASSERT_NE(w, nullptr);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        Optimize(*w);
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Impossible de détruire le fichier temporaire : ") + copy +
                              QStringLiteral(" !")});
        EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()),
                  QStringLiteral("Optimisation impossible"));
        EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbCritical);
        ExpectReloaded(w, path);
    }

    // The disk fills while the copy is written: the copy goes, the base stays.
    CompactBase::SetStepHook([](CompactBase::Step step, const QString&, const QString&) {
        // Raised after the copy is written, so there is a real file for the failure path to
        // delete.
        if (step == CompactBase::Step::CopyWritten)
            basic::Raise(basic::err::DiskFull);
    });
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Optimize(*w);
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(
        ErrorForm(QStringLiteral("Le processus d'optimisation a échoué !"), basic::err::DiskFull)));
    EXPECT_EQ(DataFiles(3), QStringList{name});
    ExpectReloaded(w, path);

    // The base cannot take its dated name: it stays, and so does the copy.
    CompactBase::SetStepHook({});
    const QString dated = CompactBase::DatedName(name, false);
    // The temporary QFile creates an empty file and closes it at the end of the statement. As the
    // clock has not moved, it occupies exactly the name the compaction wants for the old file.
    QFile(NativeFolder(3) + QLatin1Char('/') + dated).open(QIODevice::WriteOnly);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Optimize(*w);
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(
        ErrorForm(QStringLiteral("Impossible de renommer le fichier optimisé !"), db::err::DatabaseExists)));
    // Here the dated file is the empty obstacle; the articles are still in the base under its own
    // name.
    EXPECT_EQ(DataFiles(3), (QStringList{dated, name, "Last compacted.zxb"}));
    EXPECT_EQ(Count(path), 300);
    ExpectReloaded(w, path);
    // The clock still shows the same second, so the next compaction wants this same name and must
    // find it free.
    QFile::remove(NativeFolder(3) + QLatin1Char('/') + dated);

    // The copy cannot take the base's name: the old file gets its name back.
    int renames = 0;
    // The renames come in this order: base to its dated name, copy to the base's name, then, on
    // failure, the dated file back. Only Rename steps are counted, so 2 stops the copy and lets
    // the third restore the base.
    CompactBase::SetStepHook([&renames](CompactBase::Step step, const QString&, const QString&) {
        if (step == CompactBase::Step::Rename && ++renames == 2)
            basic::Raise(basic::err::PermissionDenied);
    });
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Optimize(*w);
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(ErrorForm(
        QStringLiteral("Impossible de renommer le fichier optimisé !"), basic::err::PermissionDenied)));
    EXPECT_EQ(DataFiles(3), (QStringList{name, "Last compacted.zxb"}));
    EXPECT_EQ(Count(path), 300);
    ExpectReloaded(w, path);

    // Neither rename back works: the base is only under its dated name and its window closes.
    renames = 0;
    // With ">= 2" both the second and the third rename fail, so nothing brings the base's name
    // back. The counter is captured by reference and had to be reset to zero first.
    CompactBase::SetStepHook([&renames](CompactBase::Step step, const QString&, const QString&) {
        if (step == CompactBase::Step::Rename && ++renames >= 2)
            basic::Raise(basic::err::PermissionDenied);
    });
    // A new second gives a dated name not used before in this test, so the file found at the end
    // can only come from this run.
    clock->Advance(1000);
    const QString lost = CompactBase::DatedName(name, false);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Optimize(*w);
    // Lets the window finish closing itself. From here on w must not be used.
    Settle();
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(
        ErrorForm(QStringLiteral(
                      "Impossible de restaurer le fichier. Récupérez la sauvegarde automatique de la base !"),
                  basic::err::PermissionDenied)));
    EXPECT_EQ(DataFiles(3), (QStringList{lost, "Last compacted.zxb"}));
    // The articles are all in the dated file, which is what the message sends the user to recover.
    EXPECT_EQ(Count(Path(3, lost)), 300);
    EXPECT_EQ(ArticleWindowsInUse(), 0);
}

} // namespace
