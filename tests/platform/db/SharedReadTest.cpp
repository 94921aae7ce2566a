#include "DbFixture.h"

#include "platform/db/Connection.h"

#include <chrono>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace db;

// The statements one connection runs, each with whether it began in autocommit.
class StatementLog {
public:
    struct Entry {
        std::string sql;
        bool autocommit;
    };
    explicit StatementLog(sqlite3* db) : db_(db) { sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &Trace, this); }
    ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    std::vector<Entry> Take() { return std::exchange(entries_, {}); }

private:
    static int Trace(unsigned, void* self, void* p, void*) {
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        static_cast<StatementLog*>(self)->entries_.push_back(
            {sqlite3_sql(stmt), sqlite3_get_autocommit(sqlite3_db_handle(stmt)) != 0});
        return 0;
    }
    sqlite3* db_;
    std::vector<Entry> entries_;
};

int CountOf(const std::vector<StatementLog::Entry>& log, const char* sql) {
    int n = 0;
    for (const auto& e : log)
        n += e.sql == sql ? 1 : 0;
    return n;
}

std::string Listed(const std::vector<StatementLog::Entry>& log) {
    std::string out;
    for (const auto& e : log)
        out += (e.autocommit ? "[auto] " : "[txn] ") + e.sql + "\n";
    return out;
}

// A table of lines whose index's second key may be Null, so that a step back probes for Null
// groups before it reads the range before the row: the moves of the article window in small.
class SharedReadTest : public DbTest {
protected:
    static constexpr int kRows = 3000;
    DatabasePtr d;

    void SetUp() override {
        d = Create();
        MakeTable(*d, QStringLiteral("Lines"),
                  {TextField(QStringLiteral("Task"), 8), Field(QStringLiteral("Line"), dbLong),
                   Field(QStringLiteral("Price"), dbDouble)},
                  {{QStringLiteral("TaskAndLine"), {QStringLiteral("Task"), QStringLiteral("Line")}}});
        auto ws = DBEngine().DefaultWorkspace();
        ws->BeginTrans();
        for (int i = 0; i < kRows; ++i)
            d->Execute(QStringLiteral("INSERT INTO \"Lines\" (\"Task\", \"Line\", \"Price\") VALUES (?1, ?2, ?3)"),
                       {QStringLiteral("T%1").arg(i / 30, 4, 10, QLatin1Char('0')), i % 30, i * 0.5});
        ws->CommitTrans();
        // Opened again: the new file's first batch is over.
        d->Close();
        d = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
    }
    RecordsetPtr Indexed() {
        auto rs = d->OpenRecordset(QStringLiteral("Lines"));
        rs->SetIndex(QStringLiteral("TaskAndLine"));
        rs->SetReadAhead(24);
        return rs;
    }
    sqlite3* Handle() const { return d->Conn()->Handle(); }
    // The file's rows as another workspace's connection reads them.
    double PriceSeenElsewhere(int rid) {
        auto other = DBEngine().CreateWorkspace(QStringLiteral("#Elsewhere#"));
        auto od = other->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
        auto rs = od->OpenRecordset(QStringLiteral("SELECT \"Price\" FROM \"Lines\" WHERE \"_rid\" = ?1"),
                                    dbOpenSnapshot, {rid});
        const double price = rs->EOF_() ? -1 : rs->Fields(0).Value().toDouble();
        rs->Close();
        other->Close();
        return price;
    }
};

// The moves of the window on a table: each reads what it needs under one read transaction, begun
// at its first read and ended with it, and leaves the connection in autocommit.
TEST_F(SharedReadTest, AMoveReadsUnderOneReadTransactionAndEndsIt) {
    struct Case {
        const char* name;
        std::function<void(Recordset&)> before, move;
        int leastReads;
    };
    const Case cases[] = {
        {"a jump", [](Recordset&) {}, [](Recordset& rs) { rs.SetPercentPosition(37.5); }, 1},
        {"a step back after a jump", [](Recordset& rs) { rs.SetPercentPosition(50); },
         [](Recordset& rs) { rs.MovePrevious(); }, 2},
        {"a step on after a jump", [](Recordset& rs) { rs.SetPercentPosition(20); },
         [](Recordset& rs) { rs.MoveNext(); }, 1},
        {"a step back after a seek", [](Recordset& rs) { rs.Seek(QStringLiteral(">="), QStringLiteral("T0040"), 7); },
         [](Recordset& rs) { rs.MovePrevious(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rs = Indexed();
        rs->MoveFirst();
        c.before(*rs);
        StatementLog log(Handle());
        c.move(*rs);
        const auto seen = log.Take();
        int reads = 0;
        for (const auto& e : seen)
            if (e.sql != "BEGIN" && e.sql != "COMMIT" && e.sql != "PRAGMA data_version") {
                ++reads;
                EXPECT_FALSE(e.autocommit) << e.sql;
            }
        EXPECT_GE(reads, c.leastReads) << Listed(seen);
        EXPECT_EQ(CountOf(seen, "BEGIN"), 1) << Listed(seen);
        EXPECT_EQ(CountOf(seen, "COMMIT"), 1) << Listed(seen);
        EXPECT_TRUE(sqlite3_get_autocommit(Handle()));
        EXPECT_FALSE(rs->EOF_() || rs->BOF());
    }
}

// Steps served by the rows read ahead read nothing, and so begin nothing, also once the file must
// be asked whether they still stand: rows read under a read transaction are dated by the file's
// version, as those read in autocommit.
TEST_F(SharedReadTest, StepsOverTheRowsReadAheadBeginNoTransaction) {
    auto rs = Indexed();
    rs->SetPercentPosition(50);
    rs->MoveNext();
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // past the time rows are trusted unasked
    StatementLog log(Handle());
    for (int i = 0; i < 10; ++i)
        rs->MoveNext();
    const auto seen = log.Take();
    EXPECT_EQ(CountOf(seen, "BEGIN"), 0) << Listed(seen);
}

// Inside the connection's own transaction (a workspace level, begun before or at the move's first
// read, or the implicit batch of a write) a move begins and ends nothing of its own, and the
// transaction goes on to commit the write made before the move.
TEST_F(SharedReadTest, AMoveInsideTheConnectionsOwnTransactionLeavesItAsItIs) {
    enum class Own { LevelApplied, LevelBegunLazily, ImplicitBatch };
    for (const Own own : {Own::LevelApplied, Own::LevelBegunLazily, Own::ImplicitBatch}) {
        SCOPED_TRACE(int(own));
        auto ws = DBEngine().DefaultWorkspace();
        auto rs = Indexed();
        rs->MoveFirst();
        const double price = 1000 + int(own);
        if (own != Own::ImplicitBatch)
            ws->BeginTrans();
        if (own != Own::LevelBegunLazily)
            d->Execute(QStringLiteral("UPDATE \"Lines\" SET \"Price\" = ?1 WHERE \"_rid\" = 5"), {price});
        StatementLog log(Handle());
        rs->SetPercentPosition(60);
        rs->MovePrevious();
        const auto seen = log.Take();
        EXPECT_EQ(CountOf(seen, "COMMIT"), 0) << Listed(seen);
        EXPECT_EQ(CountOf(seen, "BEGIN"), own == Own::LevelBegunLazily ? 1 : 0) << Listed(seen);
        EXPECT_FALSE(sqlite3_get_autocommit(Handle()));
        if (own == Own::LevelBegunLazily)
            d->Execute(QStringLiteral("UPDATE \"Lines\" SET \"Price\" = ?1 WHERE \"_rid\" = 5"), {price});
        if (own == Own::ImplicitBatch) {
            EXPECT_TRUE(d->Conn()->HasImplicit());
            d->Conn()->CommitImplicit();
        } else {
            ws->CommitTrans();
        }
        EXPECT_TRUE(sqlite3_get_autocommit(Handle()));
        EXPECT_EQ(PriceSeenElsewhere(5), price);
    }
}

// Work that needs the connection's own transaction inside a read: the read ends first and the
// work runs and commits as it would without it, whether a write, a workspace level or another
// connection's batch on the file that a read of this one commits.
TEST_F(SharedReadTest, WorkThatNeedsATransactionInsideAReadRunsAsWithoutIt) {
    enum class Inside { Write, LevelCommitted, LevelRolledBack, OthersBatch };
    for (const Inside inside : {Inside::Write, Inside::LevelCommitted, Inside::LevelRolledBack, Inside::OthersBatch}) {
        SCOPED_TRACE(int(inside));
        auto ws = DBEngine().DefaultWorkspace();
        auto other = DBEngine().CreateWorkspace(QStringLiteral("#Writer#"));
        auto od = other->OpenDatabaseNative(PathOf(QStringLiteral("test.dev")));
        auto rs = Indexed();
        rs->MoveFirst();
        const double price = 2000 + int(inside);
        d->Conn()->ReadTogether([&] {
            rs->SetPercentPosition(30);
            ASSERT_FALSE(sqlite3_get_autocommit(Handle())) << "the read is under way";
            switch (inside) {
            case Inside::Write:
                d->Execute(QStringLiteral("UPDATE \"Lines\" SET \"Price\" = ?1 WHERE \"_rid\" = 7"), {price});
                break;
            case Inside::LevelCommitted:
            case Inside::LevelRolledBack:
                ws->BeginTrans();
                d->Execute(QStringLiteral("UPDATE \"Lines\" SET \"Price\" = ?1 WHERE \"_rid\" = 7"), {price});
                inside == Inside::LevelCommitted ? ws->CommitTrans() : ws->Rollback();
                break;
            case Inside::OthersBatch:
                od->Execute(QStringLiteral("UPDATE \"Lines\" SET \"Price\" = ?1 WHERE \"_rid\" = 7"), {price});
                ASSERT_TRUE(od->Conn()->HasImplicit());
                break;
            }
            rs->MovePrevious();
            rs->MovePrevious();
        });
        if (inside == Inside::OthersBatch) {
            EXPECT_FALSE(od->Conn()->HasImplicit()) << "this connection's read committed the other's batch";
        }
        if (inside == Inside::Write) {
            EXPECT_TRUE(d->Conn()->HasImplicit()) << "the write is in the implicit batch, as without the read";
            d->Conn()->CommitImplicit();
        }
        EXPECT_TRUE(sqlite3_get_autocommit(Handle()));
        EXPECT_EQ(d->Conn()->Applied(), 0);
        EXPECT_FALSE(rs->EOF_() || rs->BOF());
        EXPECT_EQ(PriceSeenElsewhere(7), inside == Inside::LevelRolledBack ? 3.0 : price);
        // The next write after the move commits as before.
        d->Execute(QStringLiteral("UPDATE \"Lines\" SET \"Price\" = 3 WHERE \"_rid\" = 7"));
        d->Conn()->CommitImplicit();
        EXPECT_EQ(PriceSeenElsewhere(7), 3.0);
        other->Close();
    }
}

// A move that fails inside the read leaves no transaction open behind its failure.
TEST_F(SharedReadTest, AFailedReadLeavesTheConnectionInAutocommit) {
    auto rs = Indexed();
    rs->MoveFirst();
    const int number = ErrorOf([&] {
        d->Conn()->ReadTogether([&] {
            rs->SetPercentPosition(40);
            d->Execute(QStringLiteral("SELECT \"NoSuchField\" FROM \"Lines\""));
        });
    });
    EXPECT_NE(number, 0);
    EXPECT_TRUE(sqlite3_get_autocommit(Handle()));
    rs->MovePrevious();
    EXPECT_TRUE(sqlite3_get_autocommit(Handle()));
}

} // namespace
