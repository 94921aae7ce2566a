// The nomenclature's cache between two visits of view N, the stop and restart of a build through
// Timer11, the window closing during a build, the tools and the cursor around a build, and the
// failures a build meets.
#include "tests/quotewin/nomenclature/NomenclatureFixture.h"

#include "platform/db/Connection.h"
#include "platform/fs/Path.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QLabel>
#include <QTimer>
#include <cstring>
#include <functional>
#include <sqlite3.h>

using namespace testsupport;
using namespace BuildUpFields;

namespace {

// The statements of one connection that read the lines for a nomenclature.
class QueryCounter {
public:
    explicit QueryCounter(Poste* w) : db_(w->State().MinuteObjectDatabase->Conn()->Handle()) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &QueryCounter::Trace, this);
    }
    ~QueryCounter() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    int Count() const { return count_; }

private:
    static int Trace(unsigned, void* self, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && std::strstr(sql, "FROM Minute WHERE LineNumber > 0"))
            ++static_cast<QueryCounter*>(self)->count_;
        return 0;
    }
    sqlite3* db_;
    int count_ = 0;
};

// Something done while a build runs: on the pass of the event loop given, counted from when it
// is armed (a build lets events run once before its query and once after each line).
class DuringBuild {
public:
    DuringBuild(int pass, std::function<void()> action) : action_(std::move(action)), left_(pass) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (--left_ > 0)
                return;
            timer_.stop();
            done_ = true;
            action_();
        });
        timer_.start();
    }
    bool Done() const { return done_; }

private:
    QTimer timer_;
    std::function<void()> action_;
    int left_;
    bool done_ = false;
};

class NomenclatureCacheTest : public NomenclatureFixture {
protected:
    // A change of an option as the view's tools make it: the running build asked to stop, the
    // restart timer started.
    static void ChangeFirstKey(Poste* w, int16_t key) {
        w->TheKeyOne = key;
        w->State().ExitPaging = true;
        w->Timer11->SetEnabled(true);
    }
    static void Wait(int ms) { basic::TestClock::Active()->Advance(ms); }
    ui::Tool& Tool(const char* id) { return main_->SSToolBarsMDIZX->Tools(QString::fromUtf8(id)); }
    static int Rebuilds(Poste* w) { return w->Nomenclature().Rebuilds; }
};

TEST_F(NomenclatureCacheTest, ComingBackWithoutAChangeReadsTheCacheWithoutAnyQuery) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    ASSERT_EQ(Rebuilds(w), 1);
    const QStringList rows = Rows(w);
    const sheet::Workbook& book = Nom(w);
    const int maxRow = book.MaxRow(1), maxCol = book.MaxCol(1);
    const QString heading = book.Display().ColHeadingText(Col(w, Description));
    w->MenuStrip(QStringLiteral("A"));
    ASSERT_FALSE(w->State().NeedANomRefresh);

    QueryCounter queries(w);
    // Whatever the flag says meanwhile, the mode of the sheet is that of the build that made it.
    w->State().TotalAreShownInNomenclatures = true;
    EnterNomenclature(w);
    EXPECT_EQ(queries.Count(), 0);
    EXPECT_EQ(Rebuilds(w), 1);
    EXPECT_EQ(Rows(w), rows);
    EXPECT_EQ(book.MaxRow(1), maxRow);
    EXPECT_EQ(book.MaxCol(1), maxCol);
    EXPECT_EQ(book.Display().ColHeadingText(Col(w, Description)), heading);
    EXPECT_FALSE(w->State().TotalAreShownInNomenclatures);
    EXPECT_EQ(book.Display().RowHeadingText(2), QString());
    EXPECT_TRUE(book.Protection().Protected(1));
    EXPECT_FALSE(book.Display().View(1).rowHeadings);
    EXPECT_TRUE(book.Display().View(1).colHeadings);

    // Any change of the quotation made elsewhere builds it again; the build-up sheet numbers its
    // rows again meanwhile.
    w->MenuStrip(QStringLiteral("A"));
    EXPECT_TRUE(book.Display().View(1).rowHeadings);
    w->SetNeedToSave();
    EnterNomenclature(w);
    EXPECT_EQ(queries.Count(), 1);
    EXPECT_EQ(Rebuilds(w), 2);
    EXPECT_EQ(Rows(w), rows);
    ExpectWindowsBack(w);
}

TEST_F(NomenclatureCacheTest, ADamagedCacheOrOneOfAnotherLayoutIsBuiltAgainAndReplaced) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    const QStringList rows = Rows(w);
    const QString sheetFile = fs::ToNative(PosteNomenclature::NomenclatureCacheFile(w->QuotationIDValue, u'T'));
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"a truncated file",
         [&] {
             QFile f(sheetFile);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(f.size() / 2);
         }},
        {"a file that is no workbook",
         [&] {
             QFile f(sheetFile);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("ceci n'est pas une feuille");
         }},
        {"another layout",
         [&] {
             ColumnDefinition& d = ForMainOnly::Slot(CurrentQuotationSlot).StoredColumnSets[size_t(100 + Familly)];
             d.position = 0;
         }},
    };
    int rebuilds = Rebuilds(w);
    for (const Case& c : cases) {
        w->MenuStrip(QStringLiteral("A"));
        ASSERT_FALSE(w->State().NeedANomRefresh) << c.name;
        c.damage();
        EnterNomenclature(w);
        EXPECT_EQ(Rebuilds(w), ++rebuilds) << c.name;
        EXPECT_EQ(Rows(w).size(), rows.size()) << c.name;
        EXPECT_TRUE(w->State().NeedANomRefresh) << c.name;
        EXPECT_EQ(testsupport::ScriptLog(), std::string("  (empty)")) << c.name;
    }
    // The next leave writes a cache that reads back.
    w->MenuStrip(QStringLiteral("A"));
    EnterNomenclature(w);
    EXPECT_EQ(Rebuilds(w), rebuilds);
    ExpectWindowsBack(w);
}

TEST_F(NomenclatureCacheTest, AChangeDuringABuildStopsItAndTheTimerBuildsOnceAfterIt) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    const int before = Rebuilds(w);
    // The key changed while the third line is written: the build stops there, the windows and the
    // tools stay as it left them, and no build runs inside it.
    bool nested = false;
    DuringBuild change(4, [&] {
        EXPECT_TRUE(w->State().TheNomInPaging);
        EXPECT_FALSE(Tool("ID_RefreshNOM").Enabled());
        EXPECT_TRUE(Tool("ID_KeyOne").Enabled());
        EXPECT_TRUE(ToolEventsEnabled);
        EXPECT_TRUE(WindowsLocked);
        ChangeFirstKey(w, 3);
        // The timer's tick coming now builds nothing inside the running build.
        const int now = Rebuilds(w);
        w->Nomenclature().Timer11_Timer();
        nested = Rebuilds(w) != now;
    });
    ChangeFirstKey(w, 1);
    Wait(250);
    ASSERT_TRUE(change.Done());
    EXPECT_FALSE(nested);
    EXPECT_EQ(Rebuilds(w), before + 1);
    EXPECT_FALSE(w->State().TheNomInPaging);
    EXPECT_TRUE(WindowsLocked);
    EXPECT_FALSE(Tool("ID_RefreshNOM").Enabled());
    EXPECT_LT(Rows(w).size(), 10);
    // 250 ms later the timer builds by description, once.
    Wait(250);
    EXPECT_EQ(Rebuilds(w), before + 2);
    EXPECT_EQ(Rows(w).value(0), QStringLiteral("S|Coude|"));
    EXPECT_EQ(Rows(w).size(), 14);
    EXPECT_TRUE(Tool("ID_RefreshNOM").Enabled());
    ExpectWindowsBack(w);

    // Two changes within 250 ms give one build.
    ChangeFirstKey(w, 0);
    Wait(100);
    ChangeFirstKey(w, 2);
    Wait(250);
    Wait(500);
    EXPECT_EQ(Rebuilds(w), before + 3);
    EXPECT_EQ(w->TheKeyOne, 2);
    // In grouping 2 the line mode and the lines of no value cannot be switched.
    w->NomRowMode = false;
    w->NomGroupTheRows = 2;
    ui::TestScript::Answer(ui::vbOK);
    ChangeFirstKey(w, 0);
    Wait(250);
    EXPECT_FALSE(Tool("ID_Modeligne").Enabled());
    EXPECT_FALSE(Tool("ID_RemoveNonValuedRows").Enabled());
    EXPECT_TRUE(Tool("ID_RefreshNOM").Enabled());
}

TEST_F(NomenclatureCacheTest, ClosingTheWindowDuringABuildEndsTheBuild) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    DuringBuild close(4, [&] {
        w->State().NeedToSave = 0;
        w->MnuFileItem_Click(3);
    });
    ChangeFirstKey(w, 1);
    Wait(250);
    ASSERT_TRUE(close.Done());
    ui::DoEvents();
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(LongOperationRunning);
}

TEST_F(NomenclatureCacheTest, AfterARefreshTheCursorIsBackOnTheSameRowOrOnRowOne) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    sheet::Workbook& book = Nom(w);
    sheet::Workbook& kept = *Poste::ScratchBook();
    const int lastCol = book.MaxCol(1);
    // The row of a tube kept as a refresh keeps it, with the cursor's columns: the first visible
    // row of the same texts is found again.
    const auto keep = [&](int row) {
        kept.ClearWorkbook();
        kept.Ranges().CopyRange(1, 4, 1, lastCol, book, row, 4, row, lastCol);
    };
    ASSERT_EQ(Rows(w).value(9), QStringLiteral("L|Tube cuivre 12|120"));
    struct Case {
        int kept, found;
    };
    for (const Case c : {Case{10, 10}, Case{9, 8}}) {
        keep(c.kept);
        NomenclatureSavedColumn = 5;
        NomenclatureSavedLeftColumn = 5;
        w->State().NeedANomRefresh = true;
        ui::TestScript::Answer(ui::vbOK);
        w->Nomenclature().BuildNomenclatureSheet(false, true);
        EXPECT_EQ(book.Row(), c.found) << c.kept;
        EXPECT_EQ(book.Col(), 5) << c.kept;
        EXPECT_EQ(book.Display().View(1).leftCol, 5) << c.kept;
    }
    // A row that no longer exists: row 1, in the first wide column.
    kept.SetTextSRC(1, 1, Col(w, Description), QStringLiteral("Disparu"));
    ui::TestScript::Answer(ui::vbOK);
    w->Nomenclature().BuildNomenclatureSheet(false, true);
    const int wide = ForMainOnly::FindFirstWideColumn(*w);
    EXPECT_EQ(book.Row(), 1);
    EXPECT_EQ(book.Col(), wide);
    EXPECT_EQ(book.Display().View(1).topRow, 1);
    EXPECT_EQ(book.Display().View(1).leftCol, wide);
    ExpectWindowsBack(w);
}

TEST_F(NomenclatureCacheTest, AQuotationThatCannotBeReadStopsTheBuildWithItsMessageAndGivesTheViewBack) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomRowMode = true;
    EnterNomenclature(w);
    const auto viewBack = [&](const char* name) {
        EXPECT_FALSE(w->State().TheNomInPaging) << name;
        EXPECT_EQ(w->TheWhereAmIString(), QStringLiteral("N")) << name;
        EXPECT_TRUE(Nom(w).Protection().Protected(1)) << name;
        EXPECT_TRUE(Nom(w).RepaintOn()) << name;
        EXPECT_FALSE(w->SSPanel5->isVisibleTo(w)) << name;
        EXPECT_TRUE(ToolEventsEnabled) << name;
        ExpectWindowsBack(w);
    };
    // The lines cannot be read: the reading's own message.
    sqlite3* own = w->State().MinuteObjectDatabase->Conn()->Handle();
    sqlite3_set_authorizer(
        own,
        [](void*, int action, const char* table, const char*, const char*, const char*) {
            return action == SQLITE_READ && table && std::strcmp(table, "Minute") == 0 ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    ChangeFirstKey(w, 1);
    Wait(250);
    sqlite3_set_authorizer(own, nullptr, nullptr);
    std::vector<std::pair<QString, QString>> shown = Messages();
    ASSERT_EQ(shown.size(), 1u) << testsupport::ScriptLog();
    EXPECT_FALSE(shown[0].first.isEmpty());
    EXPECT_EQ(shown[0].second, QString());
    EXPECT_TRUE(testsupport::ScriptLog().find("icon=Critical") != std::string::npos);
    viewBack("unreadable");

    // Another program holds the working copy: the tasks' quantities cannot be brought up to date,
    // which is told once, and the build ends there.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fs::ToNative(w->OwnSlot()->QuotationFilePaths)).constData(), &other),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    ChangeFirstKey(w, 1);
    Wait(250);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    shown = Messages();
    ASSERT_EQ(shown.size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(shown[0].first.contains(QStringLiteral("verrouillé"))) << shown[0].first.toStdString();
    viewBack("locked");

    // Not cached: the next entry builds it.
    w->MenuStrip(QStringLiteral("A"));
    EXPECT_TRUE(w->State().NeedANomRefresh);
    EnterNomenclature(w);
    EXPECT_EQ(Rows(w).size(), 11);
}

} // namespace
