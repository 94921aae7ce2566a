/*
 * Sets up and ends the program inside the test process, where its state is global and would
 * otherwise carry over from one test to the next. ResetProgramState takes back old hooks, then
 * sets folders, flags, hooks and slots; the ProgramUnderTest constructor runs it before making a
 * main window, and the destructor undoes the window, the slots and the hooks in turn. The free
 * functions read the same global slots as the file commands.
 */
#include "tests/support/ProgramUnderTest.h"

#include "core/DECLARES.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/winsys/Folders.h"
#include "quotefile/PassThroughReportGen.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/shell/Poste.h"

#include <QDir>

namespace testsupport {

namespace {

// What the program and the reset installed, taken back so that nothing outlives its main window.
void TakeBackHooks() {
    // These are process-wide, so one left set could still be called later and reach objects of a
    // test that has ended.
    Poste::MainFileCommand = nullptr;
    ForMainOnly::SetRecentFileTool = nullptr;
    MDIZX::NetworkCheck = nullptr;
    MDIZX::CacheFreeMegabytes = nullptr;
    Wendrix::SetEndProgramHandler({});
    ClosingForUpdate = false;
    UseManagementBase = false;
}

} // namespace

void ResetProgramState() {
    TakeBackHooks();
    // The exit code travels as the message of the error, where a test can read it.
    Wendrix::SetEndProgramHandler([](int code) { throw basic::Error(9999, QString::number(code)); });
    Localize::InitWorkspace();
    DECLARES::InstallLastGuardRecovery();
    // The program fills the build-up field catalogue as it starts.
    PassThroughReportGen::InitMinuteColumnNames();
    SystemFolder = Wendrix::GetSystemDirectory();
    TempFolder = winsys::TempFolder();
    ProgramFolder = QStringLiteral("C:\\ZX6\\");
    // A command line left by an earlier window would be opened by the next one's load.
    CommandLine.clear();
    for (const QString& f : {QStringLiteral("C:\\DEVIS"), QStringLiteral("C:\\CacheZXV"),
                             QStringLiteral("C:\\RecoverZXV"), QStringLiteral("C:\\LastSaveZXV")})
        if (fs::FolderExists(f))
            QDir(fs::ToNative(f)).removeRecursively();
    // C:\DEVIS is in both lists, so it comes back empty, while the three cache and recovery
    // folders stay absent. C:\WINDOWS stands before its subfolder because a parent must exist
    // first.
    for (const QString& f : {QStringLiteral("C:\\ZX6"), QStringLiteral("C:\\DEVIS"),
                             QStringLiteral("C:\\WINDOWS"), QStringLiteral("C:\\WINDOWS\\SYSTEM")})
        if (!fs::FolderExists(f))
            fs::MkDir(f);
    CacheDrive = QStringLiteral("C");
    QuotationFolder.clear();
    LastQuotationFolder = TestQuotationFolder;
    UseMasterQuotation = false;
    UseManagementBase = false;
    MasterQuotationFile.clear();
    // The exit command closes the quotations without ending the process.
    ClosingForUpdate = true;
    WindowsLocked = false;
    LongOperationRunning = false;
    OutsideProgramRunning = false;
    MDIZX::NetworkCheck = [] { return false; };
    MDIZX::CacheFreeMegabytes = [] { return 5000; };
    ForMainOnly::ResetQuotationSlots();
}

Poste* CurrentQuotationWindow() {
    // The cast gives nullptr for an empty slot and also for a window that is not a Poste.
    return dynamic_cast<Poste*>(ForMainOnly::Slot(CurrentQuotationSlot).QuotationWindows);
}

int OpenQuotationCount() {
    int n = 0;
    for (const QuotationSlot& s : QuotationSlots)
        n += s.QuotationSlotInUse ? 1 : 0;
    return n;
}

void AnswerCompressionWindow() {
    // The active test clock is used without a check, so one must be in force when the window is
    // answered.
    ui::TestScript::AnswerFormAs<ZipUnzip>([](ZipUnzip&) { basic::TestClock::Active()->Advance(300); });
}

ProgramUnderTest::ProgramUnderTest(std::function<int32_t()> cacheFreeMegabytes) {
    // The reset installs its own function for free space, so it has to run before the caller's is
    // put in; the other way round the caller's would be lost.
    ResetProgramState();
    if (cacheFreeMegabytes)
        MDIZX::CacheFreeMegabytes = std::move(cacheFreeMegabytes);
    main_ = std::make_unique<MDIZX>();
    main_->InstallFileCommands();
    main_->PrepareTools();
}

Poste* ProgramUnderTest::OpenFile(const QString& path) {
    main_->FileToOpen = path;
    main_->MnuFileItem_Click(11);
    return CurrentQuotationWindow();
}

ProgramUnderTest::~ProgramUnderTest() {
    // Connections and locks are let go while the slots still lead to their windows; once the slots
    // are cleared, nothing here could find them.
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i)
        if (auto* w = dynamic_cast<Poste*>(ForMainOnly::Slot(i).QuotationWindows)) {
            w->CloseDataConnections();
            w->ReleaseQuotationFileLock();
        }
    QuotationSlots.clear();
    ForMainOnly::ResetQuotationSlots();
    ui::DoEvents();
    main_.reset();
    // Last, so that the hooks stay in place as long as the main window lives.
    TakeBackHooks();
}

} // namespace testsupport
