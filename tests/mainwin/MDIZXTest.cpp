/*
 * Drives the main window through its start, the hand-off of a file from a second start, the copy
 * buffer and the unload, with the end of the program turned into an exception a test can catch.
 * The fixture makes a new window whose FileCommand writes each command into a list, and the checks
 * read that list, the scripted messages and the files on disk. A second start leaves its command
 * line in a file of ProgramFolder, which Timer2_Timer of the running window reads and removes.
 * MDIForm_Load has to run before the buffer is used, as it opens the global BufferDatabase and
 * BufferRecordset. Folders, slots, locks and hooks are globals too, so each test begins by setting
 * them.
 */
#include "mainwin/MDIZX.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/Folders.h"
#include "quotefile/MainMenuLink.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Thrown in place of ending the process. It derives from nothing, so a handler for std::exception
// or basic::Error on the way up does not catch it.
struct ProgramEnded {
    int exitCode;
};

const QString CR = QStringLiteral("\r");

class MDIZXTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Throwing keeps the code after the end of the program from running, as a real exit would,
        // while the test process lives on.
        Wendrix::SetEndProgramHandler([](int code) { throw ProgramEnded{code}; });
        // Both folders are set before anything else, as the removals below and the window's own
        // files build their paths from them.
        TempFolder = winsys::TempFolder();
        ProgramFolder = QStringLiteral("C:\\ZX6\\");
        if (!fs::FolderExists(ProgramFolder))
            fs::MkDir(QStringLiteral("C:\\ZX6"));
        for (const QString& name : {QStringLiteral("VavaZivezira.TMP")})
            Remove(ProgramFolder + name);
        // The copy buffer is removed along with the scratch files: it is meant to survive from one
        // start to the next, so rows of an earlier test would otherwise turn up in this one.
        for (const QString& name : {QStringLiteral("GLBUFFER.TMP"), QStringLiteral("BaseTemp.TMP"),
                                    QStringLiteral("MASTERSH.TMP"), QStringLiteral("DATS0003.TMP")})
            Remove(TempFolder + name);
        CommandLine.clear();
        WindowsLocked = false;
        ClosingForUpdate = true; // the quit path must not end the test process
        // The flag is read at each call, not copied, so a test may set another_ after the window
        // is made and before it is loaded.
        MDIZX::PrevInstanceCheck = [this] { return another_; };
        // No update check unless a test asks for one.
        MDIZX::NetworkCheck = [] { return false; };
        window_ = std::make_unique<MDIZX>();
        // Records the index and the path as one text, such as "11 C:\b.dvz". The recorder belongs
        // to this window only: a test that makes a new MDIZX gets one without it.
        window_->FileCommand = [this](int index) {
            commands_ << QString::number(index) + ' ' + window_->FileToOpen;
        };
    }
    void TearDown() override {
        // The window goes first, while the hooks it may call are still in place; the hooks go next
        // because one of them holds a pointer to this fixture.
        window_.reset();
        MDIZX::PrevInstanceCheck = nullptr;
        MDIZX::NetworkCheck = nullptr;
        Wendrix::SetEndProgramHandler({});
        ClosingForUpdate = false;
        QuotationSlots.clear();
        ForMainOnly::ResetQuotationSlots();
    }
    static void Remove(const QString& path) {
        if (fs::FileExists(path))
            fs::Kill(path);
    }
    // Where a second start leaves the path for the running program; the tests write it themselves
    // to play the second start.
    QString HandOff() const { return ProgramFolder + QStringLiteral("VavaZivezira.TMP"); }

    bool another_ = false;
    std::unique_ptr<MDIZX> window_;
    QStringList commands_;
};

} // namespace

// The menus the quotation windows relabel are those of the main window set last: none for a main
// window without menus or for none, and those of a main window made anew.
TEST_F(MDIZXTest, TheMainMenusAreThoseOfTheMainWindowSetLast) {
    // A main window link that is not a MainMenuLink as well, so that asking for the menus while it
    // is set must give null.
    struct Plain : core::MainWindowLink {
        QWidget* Window() override { return nullptr; }
        QString StatusText(int) const override { return {}; }
        void SetStatusText(int, const QString&) override {}
        void SetTimer1Enabled(bool) override {}
    } plain;
    EXPECT_EQ(MainMenus(), static_cast<MainMenuLink*>(window_.get()));
    // The real window comes back once after a window without menus and once after none, so neither
    // may leave the menus lost for good.
    const std::pair<core::MainWindowLink*, MainMenuLink*> steps[] = {{&plain, nullptr},
                                                                     {window_.get(), window_.get()},
                                                                     {nullptr, nullptr},
                                                                     {window_.get(), window_.get()}};
    for (const auto& [link, menus] : steps) {
        core::SetMainWindow(link);
        EXPECT_EQ(MainMenus(), menus);
    }
    // Destroyed while it is the window set last: the menus must become null and not point at the
    // dead window. The new one is then found without a call to SetMainWindow, so making it is
    // enough to set it.
    window_.reset();
    EXPECT_EQ(MainMenus(), nullptr);
    window_ = std::make_unique<MDIZX>();
    EXPECT_EQ(MainMenus(), static_cast<MainMenuLink*>(window_.get()));
}

// The start that finds another instance must leave its file for that one and end with code 0,
// without a word to the user.
TEST_F(MDIZXTest, ASecondStartHandsOverItsCommandLineAndEnds) {
    another_ = true;
    // The outer spaces must go and the quotes must stay: the hand-off holds "C:\DEVIS\RUE 1.DVZ"
    // with its quotes, which the reading side strips.
    CommandLine = QStringLiteral("  \"C:\\DEVIS\\RUE 1.DVZ\"  ");
    // A scratch file planted to show that a start that is about to end still removes it.
    fs::WriteTextLines(TempFolder + QStringLiteral("BaseTemp.TMP"), {QStringLiteral("x")});
    try {
        window_->MDIForm_Load();
        FAIL() << "the second start went on";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.exitCode, 0);
    }
    EXPECT_EQ(fs::ReadTextLines(HandOff()), QStringList{QStringLiteral("\"C:\\DEVIS\\RUE 1.DVZ\"")});
    EXPECT_FALSE(fs::FileExists(TempFolder + QStringLiteral("BaseTemp.TMP")));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// The command line is empty from the set-up, so there is nothing to hand over: one warning is
// shown and no hand-off file may appear, which the running program would otherwise pick up.
TEST_F(MDIZXTest, ASecondStartWithoutAFileOnlyWarns) {
    another_ = true;
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_THROW(window_->MDIForm_Load(), ProgramEnded);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].text, QStringLiteral("Il est impossible de lancer") + CR +
                                                      QStringLiteral("plusieurs fois cette application") +
                                                      CR + QStringLiteral("sur le même poste !"));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbExclamation);
    EXPECT_FALSE(fs::FileExists(HandOff()));
}

TEST_F(MDIZXTest, TheLoadCleansTheScratchFilesAndHoldsTheCopyBuffer) {
    fs::WriteTextLines(TempFolder + QStringLiteral("MASTERSH.TMP"), {QStringLiteral("x")});
    fs::WriteTextLines(TempFolder + QStringLiteral("DATS0003.TMP"), {QStringLiteral("x")});
    // A hand-off older than this start is dropped, not opened: the file is gone after the load and
    // no command was recorded.
    fs::WriteTextLines(HandOff(), {QStringLiteral("C:\\VIEUX.DVZ")});
    // Four slots with the last one current, so that the load visibly brings them back to one slot
    // and index 0.
    QuotationSlots.resize(4);
    CurrentQuotationSlot = 3;

    window_->MDIForm_Load();

    EXPECT_FALSE(fs::FileExists(TempFolder + QStringLiteral("MASTERSH.TMP")));
    EXPECT_FALSE(fs::FileExists(TempFolder + QStringLiteral("DATS0003.TMP")));
    EXPECT_FALSE(fs::FileExists(HandOff()));
    EXPECT_EQ(ForMainOnly::QuotationSlotCount(), 1);
    EXPECT_EQ(CurrentQuotationSlot, 0);
    // Asserted before the lines that go through these pointers, so a failed load ends the test
    // here instead of crashing it.
    ASSERT_TRUE(BufferDatabase && BufferDatabase->Exclusive());
    ASSERT_TRUE(BufferRecordset);
    EXPECT_EQ(BufferRecordset->Name(), QStringLiteral("WordProc"));
    // Without this timer running, a file handed over by a second start would never be read.
    EXPECT_TRUE(window_->Timer2->Enabled());
    EXPECT_TRUE(commands_.isEmpty());
}

TEST_F(MDIZXTest, AScratchFileInUseStopsTheLoad) {
    const QString path = TempFolder + QStringLiteral("DATS0003.TMP");
    fs::WriteTextLines(path, {QStringLiteral("x")});
    // The lock lives until the test returns, so the scratch file stays in use during the whole
    // load and cannot be deleted.
    fs::FileLock held = fs::FileLock::Acquire(path, fs::Access::Read, fs::Share::LockReadWrite);
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_THROW(window_->MDIForm_Load(), ProgramEnded);
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Le fichier temporaire ") + path + QStringLiteral(" ne peut être détruit !") +
        QStringLiteral("\r\n\r\n") +
        QStringLiteral("Essayez de le détruire avec l'explorateur ou redémarrez la machine SVP !")));
}

TEST_F(MDIZXTest, TheHandOffTimerOpensTheFileOnlyWhenWaitingForACommand) {
    window_->MDIForm_Load();
    // Only a quotation file that is there is opened.
    if (!fs::FolderExists(QStringLiteral("C:\\DEVIS")))
        fs::MkDir(QStringLiteral("C:\\DEVIS"));
    fs::WriteTextLines(QStringLiteral("C:\\DEVIS\\RUE 1.DVZ"), {QStringLiteral("x")});
    // Quoted and in mixed case on purpose: the command must get the path without quotes, with the
    // drive letter in capitals and the rest in small letters, "11 C:\devis\rue 1.dvz".
    fs::WriteTextLines(HandOff(), {QStringLiteral("\"c:\\devis\\RUE 1.dvz\"")});
    // The handler is called directly, so the test does not depend on the timer's interval.
    window_->Timer2_Timer();
    EXPECT_EQ(commands_, QStringList{QStringLiteral("11 C:\\devis\\rue 1.dvz")});
    EXPECT_FALSE(fs::FileExists(HandOff()));
    EXPECT_TRUE(window_->Timer2->Enabled());

    commands_.clear();
    WindowsLocked = true;
    // The message repeats this path as it was written, capitals included, unlike the path given to
    // the file command.
    fs::WriteTextLines(HandOff(), {QStringLiteral("C:\\B.DVZ")});
    ui::TestScript::Answer(ui::vbOK);
    window_->Timer2_Timer();
    EXPECT_TRUE(commands_.isEmpty());
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].title, QStringLiteral("Ouverture directe impossible"));
    EXPECT_EQ(
        ui::TestScript::Messages()[0].text,
        QStringLiteral("L'accès aux menus est actuellement verrouillé car Zexora n'est pas en attente d'une "
                       "commande.") +
            CR +
            QStringLiteral("Impossible d'ouvrir directement le fichier C:\\B.DVZ. Essayez de l'ouvrir à "
                           "partir de Zexora !"));
    // The hand-off is used up even when it is refused; left in place, it would bring the same
    // message back at every tick.
    EXPECT_FALSE(fs::FileExists(HandOff()));
}

// The limit counts the slots in use before the opening: with five the hand-off gives the sixth
// quotation, with six it is refused with a message.
TEST_F(MDIZXTest, TheHandOffOpensASixthQuotationButNotASeventh) {
    window_->MDIForm_Load();
    fs::WriteTextLines(QStringLiteral("C:\\B.DVZ"), {QStringLiteral("x")});
    for (const size_t open : {5u, 6u}) {
        SCOPED_TRACE(open);
        commands_.clear();
        ui::TestScript::Reset();
        QuotationSlots.resize(open);
        // Only slots marked in use count as open quotations, so making room for them with resize
        // is not enough.
        for (QuotationSlot& slot : QuotationSlots)
            slot.QuotationSlotInUse = true;
        fs::WriteTextLines(HandOff(), {QStringLiteral("C:\\B.DVZ")});
        // An answer is queued only for the turn that shows a message; the other one must stay
        // silent.
        if (open == 6)
            ui::TestScript::Answer(ui::vbOK);
        window_->Timer2_Timer();
        EXPECT_FALSE(fs::FileExists(HandOff()));
        if (open == 5) {
            EXPECT_EQ(commands_, QStringList{QStringLiteral("11 C:\\b.dvz")});
            EXPECT_TRUE(ui::TestScript::Messages().empty());
            continue;
        }
        EXPECT_TRUE(commands_.isEmpty());
        EXPECT_TRUE(testsupport::MessageShown(
            QStringLiteral(
                "En mode d'appel direct, il n'est pas possible d'ouvrir plus de 6 fichiers simultanément !") +
            CR + CR + QStringLiteral("Fermez quelques fichiers SVP !")));
    }
}

TEST_F(MDIZXTest, StatusTextsLastAboutFourSeconds) {
    // The time moves only by Advance, so no real waiting is needed: at 3000 ms the text still
    // stands, at 3000 + 1000 = 4000 ms it reads as empty.
    basic::ScopedTestClock clock;
    MDIZX window;
    window.SetStatusText(1, QStringLiteral("Prêt"));
    clock.Advance(3000);
    EXPECT_EQ(window.StatusText(1), QStringLiteral("Prêt"));
    clock.Advance(1000);
    EXPECT_EQ(window.StatusText(1), QString());
}

TEST_F(MDIZXTest, TheUnloadLetsTheCopyBufferGo) {
    window_->MDIForm_Load();
    ASSERT_TRUE(BufferDatabase && BufferRecordset);
    // The unload is called by itself and the window destroyed only in the teardown, so the globals
    // must be empty through the unload and not through the destructor.
    window_->MDIForm_Unload();
    EXPECT_FALSE(BufferDatabase);
    EXPECT_FALSE(BufferRecordset);
    // Nothing holds the file any more: it can go.
    const QString buffer = TempFolder + QStringLiteral("GLBUFFER.TMP");
    fs::Kill(buffer);
    EXPECT_FALSE(fs::FileExists(buffer));
}

namespace {

QString BufferPath() {
    return TempFolder + QStringLiteral("GLBUFFER.TMP");
}

// Counts the glossary rows of the buffer. As in DAO, a recordset's count covers the rows visited
// so far, so it goes to the last row first, and an empty result returns 0 before that move, which
// needs a row.
int32_t GlossaryTitleRows(db::Database& d) {
    const db::RecordsetPtr rows = d.OpenRecordset(QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ?1"),
                                                  db::dbOpenSnapshot, {QStringLiteral("GLOSSARY-IMAGE-X")});
    if (rows->EOF_())
        return 0;
    rows->MoveLast();
    return rows->RecordCount();
}

// A buffer of an older layout: its build-up table's reference field is too short.
void WriteOldBuffer(const QString& path) {
    auto ws = db::DBEngine().CreateWorkspace(QStringLiteral("OldBuffer"));
    db::DatabasePtr d = ws->CreateDatabase(path, db::dbLangGeneral);
    // Makes a table of text fields F0, F1 and so on, 60 long except the one at index shortField,
    // which gets 30; -1 leaves none short.
    const auto table = [&](const QString& name, int fields, int shortField) {
        db::TableDefPtr t = d->CreateTableDef(name);
        for (int i = 0; i < fields; ++i)
            t->Fields().Append(
                t->CreateField(QStringLiteral("F%1").arg(i), db::dbText, i == shortField ? 30 : 60));
        d->TableDefs().Append(t);
    };
    table(QStringLiteral("WordProc"), 247, -1);
    // The field counts, 247 and 96, meet what the tests below ask of a good buffer. Field 19 does
    // not, with 30 where at least 50 is expected.
    table(QStringLiteral("Minute"), 96, 19);
    // Both are closed here because the load opens the buffer exclusively and would be refused
    // while this workspace held it.
    d->Close();
    ws->Close();
}

} // namespace

TEST_F(MDIZXTest, ANewCopyBufferHoldsTheBufferTablesAndTheGlossaryTitles) {
    window_->MDIForm_Load();
    ASSERT_TRUE(BufferDatabase);
    QStringList tables;
    // The engine's own MSys tables are left out, so the list holds just the tables made for the
    // buffer.
    for (int i = 0; i < BufferDatabase->TableDefs().Count(); ++i)
        if (!BufferDatabase->TableDefs()[i]->Name().startsWith(QStringLiteral("MSys"), Qt::CaseInsensitive))
            tables << BufferDatabase->TableDefs()[i]->Name();
    for (const char* name : {"WordProc", "Minute", "CurrencyTable"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(BufferDatabase->TableExists(QStringLiteral("EnvironTable")));
    EXPECT_EQ(GlossaryTitleRows(*BufferDatabase), 100);
    EXPECT_GE(BufferRecordset->FieldCount(), 247);

    // Held exclusively: no other opening gets it while the window lives.
    auto other = db::DBEngine().CreateWorkspace(QStringLiteral("Other"));
    EXPECT_THROW(other->OpenDatabase(BufferPath()), basic::Error);
    other->Close();
}

TEST_F(MDIZXTest, AValidCopyBufferKeepsItsRowsAcrossStarts) {
    window_->MDIForm_Load();
    // A row under a task index that is not the glossary's, so it can be told from the titles the
    // load writes itself.
    BufferDatabase->Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber) VALUES (?1, ?2)"),
                            {QStringLiteral("Z-COPY-BUFFER-ZZ"), 1});
    // Destroying the window must close the buffer, or the second start would find it held and
    // stop.
    window_.reset();
    EXPECT_FALSE(BufferDatabase);

    window_.reset();
    window_ = std::make_unique<MDIZX>();
    window_->MDIForm_Load();
    // Still 100 and not 200: the second start finds the titles in place and does not add them
    // again.
    EXPECT_EQ(GlossaryTitleRows(*BufferDatabase), 100);
    const db::RecordsetPtr kept =
        BufferDatabase->OpenRecordset(QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ?1"),
                                      db::dbOpenSnapshot, {QStringLiteral("Z-COPY-BUFFER-ZZ")});
    EXPECT_FALSE(kept->EOF_());
}

TEST_F(MDIZXTest, ACopyBufferOfAnOlderLayoutIsMadeAnew) {
    WriteOldBuffer(BufferPath());
    window_->MDIForm_Load();
    EXPECT_TRUE(testsupport::NoMessageShown());
    const db::RecordsetPtr minute = BufferDatabase->OpenRecordset(QStringLiteral("Minute"), db::dbOpenTable);
    // The old field 19 was 30 long, so a size of 50 or more shows the table was replaced, and the
    // 100 titles show the new buffer was filled as well.
    EXPECT_GT(minute->FieldCount(), 95);
    EXPECT_GE(minute->Fields(19).Size(), 50);
    minute->Close();
    EXPECT_EQ(GlossaryTitleRows(*BufferDatabase), 100);
}

TEST_F(MDIZXTest, ACopyBufferHeldElsewhereStopsTheStart) {
    // A first start creates the buffer and lets it go, so there is a valid file for the other
    // workspace to hold.
    window_->MDIForm_Load();
    window_.reset();
    auto other = db::DBEngine().CreateWorkspace(QStringLiteral("RunningInstance"));
    // The true asks for an exclusive opening, the way a running program holds its buffer.
    db::DatabasePtr held = other->OpenDatabase(BufferPath(), true);

    window_.reset();
    window_ = std::make_unique<MDIZX>();
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_THROW(window_->MDIForm_Load(), ProgramEnded);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].text, QStringLiteral("Zexora est déjà lancé sur votre poste !"));
    EXPECT_EQ(ui::TestScript::Messages()[0].title, QStringLiteral("Une seule instance autorisée"));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
    // A buffer that cannot be opened because it is held must not be taken for an old one and
    // deleted: it may be in use by the other instance.
    EXPECT_TRUE(fs::FileExists(BufferPath()));
    held->Close();
    other->Close();
}

// Paths as the desktop and a shell give them reach the open command as Windows paths, whichever
// way they enter: a first start's command line, a second start's hand-off, the hand-off read.
TEST_F(MDIZXTest, GivenPathsEnterAsWindowsPaths) {
    another_ = true;
    CommandLine = QStringLiteral("/tmp/Rue 12.dvz");
    EXPECT_THROW(window_->MDIForm_Load(), ProgramEnded);
    // The root of the native file system becomes drive Z: and the slashes turn round; the letter
    // case is kept here, and no quotes are added.
    EXPECT_EQ(fs::ReadTextLines(HandOff()), QStringList{QStringLiteral("Z:\\tmp\\Rue 12.dvz")});
    fs::Kill(HandOff());

    another_ = false;
    // On a first start the path goes straight to the file command with its case kept, whereas the
    // timer's path below arrives in small letters.
    CommandLine = QStringLiteral("Z:/tmp/Rue.dvz");
    window_->MDIForm_Load();
    EXPECT_EQ(commands_, QStringList{QStringLiteral("11 Z:\\tmp\\Rue.dvz")});

    // The running program opens only a quotation file that is there.
    commands_.clear();
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Devis")));
    const QString native = home.path() + QStringLiteral("/Devis/Rue 12.dvz");
    QFile file(native);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    fs::WriteTextLines(HandOff(), {QLatin1Char('"') + native + QLatin1Char('"')});
    window_->Timer2_Timer();
    const QString windows = fs::ToWindows(native);
    ASSERT_TRUE(windows.startsWith(QStringLiteral("Z:\\"))) << windows.toStdString();
    // Only the three characters "Z:\" keep their case. The expected text is computed because the
    // temporary folder's name is random and may hold capitals.
    EXPECT_EQ(commands_, QStringList{QStringLiteral("11 ") + windows.left(3) + windows.mid(3).toLower()});
}
