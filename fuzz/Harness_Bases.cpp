// Article, virtual and group bases: opened from the main window as "Accès aux bases" opens them
// (the base's test, then its window), the window's timers run, then closed.
#include "fuzz/Harness.h"

#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/TestClock.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/ProgramUnderTest.h"

#include <QCoreApplication>

namespace fuzz {

namespace {

// Both halves of a harness work in this one folder, each under its own ProgramUnderTest. Opening
// writes the input here, passes its name to the program's database window routine, moves the test
// clock so that timers fire, then closes the windows and last the workspace. Seeds go the other
// way: the program's own routines create a base, rows are added and the file's bytes are returned.
// The test clock must be active before an input is opened.
const QString kFolder = QStringLiteral("C:\\Bases\\");

// Both slot tables are walked because the caller does not know which kind of window the file
// opened, if any. A slot counts only when its flag is set and its window pointer is not null.
void CloseBaseWindows() {
    for (ArticleBaseSlot& s : ArticleBaseSlots)
        if (s.ArticleWindowInUse && s.ArticleBaseWindows)
            s.ArticleBaseWindows->close();
    for (GroupBaseSlot& s : GroupBaseSlots)
        if (s.GroupWindowInUse && s.GroupBaseWindows)
            s.GroupBaseWindows->close();
    // A window given to deleteLater goes only when its DeferredDelete event is delivered. Sending
    // those events here destroys such windows before the caller closes the workspace.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::DoEvents();
}

void OpenBase(const QByteArray& bytes, const QString& name) {
    testsupport::ProgramUnderTest program;
    if (!fs::FolderExists(kFolder))
        fs::MkDir(QStringLiteral("C:\\Bases"));
    // Entry 3 goes with the "03 - " prefix of the name passed below, so Fuzz.ZXB is asked for as
    // "03 - Fuzz.ZXB". Both numbers must change together.
    DataPaths[3] = kFolder;
    WriteInput(kFolder + name, bytes);
    // Named by its caller, as the retrieval of a line's article names it: no chooser.
    DialogText10 = QStringLiteral("FORRETRIEVING");
    bool direct = true;
    ForMainOnly::OpenDatabaseWindow(QStringLiteral("03 - ") + name, direct, &program.Main());
    // The text is a global: left set, it would still be there for whatever reads it next.
    DialogText10.clear();
    // The opening timer of a group window, the follow-ups of an article window.
    basic::TestClock::Active()->Advance(2000);
    CloseBaseWindows();
    db::DBEngine().DefaultWorkspace()->Close();
}

// Callers pass kind 0, 1 or 3. Kind 3 takes the .VDB name and the second kind flag, kind 1 keeps
// .ZXB and sets the first, kind 0 sets neither. A failed creation gives empty bytes, so the seed
// list keeps its length.
QByteArray ArticleBase(int kind, int rows) {
    testsupport::ProgramUnderTest program;
    if (!fs::FolderExists(kFolder))
        fs::MkDir(QStringLiteral("C:\\Bases"));
    const QString name = kind == 3 ? QStringLiteral("Graine.VDB") : QStringLiteral("Graine.ZXB");
    bool failed = false;
    Temporary::CreateArticleDatabase(kFolder, name, failed, 0, true, kind == 1, kind == 3, false, false);
    if (failed)
        return {};
    testsupport::FillArticles(kFolder + name, rows);
    return ReadBack(kFolder + name);
}

QByteArray GroupBase(int groups) {
    testsupport::ProgramUnderTest program;
    if (!fs::FolderExists(kFolder))
        fs::MkDir(QStringLiteral("C:\\Bases"));
    bool failed = false;
    Temporary::CreateGroupDatabase(kFolder, QStringLiteral("Graine.GRP"), failed, 0, true, false);
    if (failed)
        return {};
    const db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(kFolder + QStringLiteral("Graine.GRP"));
    // Each group is tied to its lines by one number: group 2 has MasterGroupIndex 1002 and its
    // three lines carry 1002 in AuxGroupIndex, with quantities 1, 2 and 3 and a group price of
    // 3.0. Four groups thus give twelve lines.
    for (int g = 1; g <= groups; ++g) {
        d->Execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                  "GroupSellingPrice) VALUES (?1, ?2, ?3, 'Ens', ?4)"),
                   {QStringLiteral("Groupe %1").arg(g), 1000 + g, QStringLiteral("R%1").arg(g), g * 1.5});
        for (int l = 1; l <= 3; ++l)
            d->Execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, "
                                      "ArticleFamilly, ArticleSupplier, ArticleUserField, ArticleQuantity, "
                                      "ArticlePath, ArticleDatabase, ArticleFutureUse, AuxGroupIndex) VALUES "
                                      "(?1, ?2, ?3, 'F', 'S', '', ?4, 3, 'Graine.ZXB', 'O', ?5)"),
                       {l, QStringLiteral("Article %1").arg(l), QStringLiteral("REF%1").arg(l), l, 1000 + g});
    }
    // The database is closed first, so that the file is not read while still open for writing.
    d->Close();
    return ReadBack(kFolder + QStringLiteral("Graine.GRP"));
}

} // namespace

// The seed lambdas create nothing at registration; a base is built only when seeds is called.
void AddBaseHarnesses(std::vector<Harness>& out) {
    out.push_back({QStringLiteral("zxb"), QStringLiteral("Fuzz.ZXB"),
                   [](const QByteArray& b) { OpenBase(b, QStringLiteral("Fuzz.ZXB")); },
                   [] { return std::vector<QByteArray>{ArticleBase(0, 30), ArticleBase(1, 5)}; }});
    out.push_back({QStringLiteral("vdb"), QStringLiteral("Fuzz.VDB"),
                   [](const QByteArray& b) { OpenBase(b, QStringLiteral("Fuzz.VDB")); },
                   [] { return std::vector<QByteArray>{ArticleBase(3, 10)}; }});
    out.push_back({QStringLiteral("grp"), QStringLiteral("Fuzz.GRP"),
                   [](const QByteArray& b) { OpenBase(b, QStringLiteral("Fuzz.GRP")); },
                   [] { return std::vector<QByteArray>{GroupBase(4)}; }});
}

} // namespace fuzz
