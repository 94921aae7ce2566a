/*
 * Checks long statements that are stopped, reindexing at opening, repair, searches by criteria,
 * and how the engine shares a file with other processes between calls. Each test starts from a
 * closed file of 3000 articles, where row i has price i and a description built from i % 97, so
 * expected prices can be worked out by arithmetic. Some tests also go through plain SQLite: to
 * write an index in the wrong order, to find a page to damage, or to read and write from a second
 * process.
 */
#include "DbFixture.h"

#include "platform/db/Collation.h"
#include "platform/db/Connection.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace db;

class MaintenanceTest : public DbTest {
protected:
    QString path;
    void SetUp() override {
        path = PathOf(QStringLiteral("base.zxb"));
        auto d = Create(QStringLiteral("base.zxb"));
        MakeTable(
            *d, QStringLiteral("Articles"),
            {TextField(QStringLiteral("Description"), 120), Field(QStringLiteral("HardPrice"), dbDouble)},
            {{QStringLiteral("IndexOnDescription"), {QStringLiteral("Description")}}});
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        // Descriptions repeat every 97 rows while prices do not: rows 40, 137 and 234 share one
        // description and have the prices 40, 137 and 234.
        for (int i = 0; i < rows; ++i) {
            rs->AddNew();
            rs->Fields(0) =
                QStringLiteral("article %1 %2").arg(i % 97, 3, 10, QLatin1Char('0')).arg(QString(60, 'x'));
            rs->Fields(1) = double(i);
            rs->Update();
        }
        d->Close();
    }
    int rows = 3000;
    static int Count(Database& d) { return d.OpenRecordset(QStringLiteral("Articles"))->RecordCount(); }
    static WorkspacePtr Ws() { return DBEngine().DefaultWorkspace(); }
};

TEST_F(MaintenanceTest, StoppedStatementFailsWith3059AndKeepsEarlierWrites) {
    auto d = Ws()->OpenDatabaseNative(path);
    d->Execute(QStringLiteral("UPDATE \"Articles\" SET \"HardPrice\" = -1 WHERE \"HardPrice\" = 0"));
    int polls = 0;
    {
        // Returning true asks for the running statement to be stopped. The statements below join
        // the table with itself, 59 * 3000 pairs in the first, so that they run long enough to be
        // polled.
        ProgressScope scope([&] {
            ++polls;
            return true;
        });
        const QString slow =
            QStringLiteral("UPDATE \"Articles\" SET \"HardPrice\" = \"HardPrice\" + "
                           "(SELECT count(*) FROM \"Articles\" a, \"Articles\" b WHERE a.\"_rid\" < 60)");
        EXPECT_EQ(ErrorOf([&] { d->Execute(slow); }), err::Cancelled);
        EXPECT_EQ(ErrorOf([&] {
                      d->OpenDynaset(
                          QStringLiteral("Articles"),
                          QStringLiteral("jetlike('*9*', \"Description\") AND "
                                         "(SELECT count(*) FROM \"Articles\" a, \"Articles\" b) > 0"));
                  }),
                  err::Cancelled);
        // Inside an explicit transaction a write is never cut half-way.
        Ws()->BeginTrans();
        // The scope still asks for a stop, yet this statement must finish. Adding 0 leaves the
        // prices alone, so the maximum checked below is still 2999.
        EXPECT_NO_THROW(
            d->Execute(QStringLiteral("UPDATE \"Articles\" SET \"HardPrice\" = \"HardPrice\" + 0 WHERE "
                                      "(SELECT count(*) FROM \"Articles\" a, \"Articles\" b WHERE "
                                      "a.\"_rid\" < 30) > 0")));
        Ws()->CommitTrans();
    }
    EXPECT_GT(polls, 0);
    // Row 1 had price 0 and was set to -1 before the stopped update: stopping undoes that update
    // alone.
    EXPECT_EQ(d->OpenRecordset(QStringLiteral("SELECT \"HardPrice\" FROM \"Articles\" WHERE \"_rid\" = 1"),
                               dbOpenSnapshot)
                  ->Fields(0)
                  .Value()
                  .toDouble(),
              -1.0)
        << "the write made before the stopped one stays";
    // Had part of the stopped update stayed, some prices would have grown by 59 * 3000 = 177000,
    // far above 2999.
    EXPECT_EQ(d->OpenRecordset(QStringLiteral("SELECT max(\"HardPrice\") FROM \"Articles\""), dbOpenSnapshot)
                  ->Fields(0)
                  .Value()
                  .toDouble(),
              double(rows - 1))
        << "nothing of the stopped write";
    d->Close();
    ProgressScope stop([] { return true; });
    EXPECT_EQ(ErrorOf([&] { DBEngine().CompactDatabaseNative(path, PathOf(QStringLiteral("c.zxb"))); }),
              err::Cancelled);
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("c.zxb"))));
}

// A file indexed under another text order is reindexed when it is opened.
TEST_F(MaintenanceTest, OlderCollationVersionIsReindexedAtOpening) {
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        // Negating the comparison makes REINDEX write the index backwards, from "article 096" down
        // to "article 000", and version 0 marks it as out of date. The name must be registered
        // first, since SQLite cannot rebuild an index whose collation it does not know.
        sqlite3_create_collation(
            raw, "JETGENERAL", SQLITE_UTF8, nullptr, [](void*, int na, const void* a, int nb, const void* b) {
                return -detail::CompareUtf8(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
            });
        ASSERT_EQ(sqlite3_exec(raw, "REINDEX JETGENERAL; UPDATE MSysDaoDatabase SET CollationVersion = 0",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    auto d = Ws()->OpenDatabaseNative(path);
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->SetIndex(QStringLiteral("IndexOnDescription"));
    // On the backwards index the first record would be "article 096". The seek tests the middle
    // too, since a search goes astray in an index sorted the wrong way.
    rs->MoveFirst();
    EXPECT_TRUE(rs->Fields(0).Value().toString().startsWith(QStringLiteral("article 000")));
    rs->Seek(QStringLiteral(">="), QStringLiteral("article 050"));
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_TRUE(rs->Fields(0).Value().toString().startsWith(QStringLiteral("article 050")));
    auto check = d->OpenRecordset(QStringLiteral("SELECT \"CollationVersion\" FROM \"MSysDaoDatabase\""),
                                  dbOpenSnapshot);
    EXPECT_EQ(check->Fields(0).Value().toInt(), detail::kCollationVersion);
    d->Close();
}

TEST_F(MaintenanceTest, RepairCompactsASoundFileAndSalvagesADamagedOne) {
    const QString sound = PathOf(QStringLiteral("sound.zxb"));
    RepairReport r = DBEngine().RepairDatabaseNative(path, sound);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(r.Warning(), 0);
    {
        auto d = Ws()->OpenDatabaseNative(sound);
        EXPECT_EQ(Count(*d), rows);
        d->Close();
    }
    // Garbage over a page of rows in the middle of the table.
    int64_t page = 0;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        // dbstat lists the pages of each b-tree. Ordered by path the leaves come in row order, so
        // the middle element holds rows from the middle of the table.
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(raw,
                               "SELECT pageno FROM dbstat WHERE name = 'Articles' AND pagetype = 'leaf' "
                               "ORDER BY path",
                               -1, &s, nullptr),
            SQLITE_OK);
        std::vector<int64_t> leaves;
        while (sqlite3_step(s) == SQLITE_ROW)
            leaves.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(raw);
        // 3000 descriptions of 72 characters need more than 50 pages of 4096 bytes, so losing one
        // leaf costs few rows and well over half must survive.
        ASSERT_GT(leaves.size(), 10u);
        page = leaves[leaves.size() / 2];
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages count from 1, so page 30 would start at 29 * 4096 = 118784. The first 8 bytes, the
        // header of a leaf, are kept: the page still passes for a leaf, but its cell pointers and
        // rows are overwritten. 8 + 4000 = 4008 stays below 4096, so the next page is untouched.
        f.seek((page - 1) * 4096 + 8);
        f.write(QByteArray(4000, '\x5a'));
    }
    const QString salvaged = PathOf(QStringLiteral("salvaged.zxb"));
    r = DBEngine().RepairDatabaseNative(path, salvaged);
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(r.Warning(), err::Corrupt);
    EXPECT_GT(r.rowsCopied, rows / 2);
    EXPECT_LT(r.rowsCopied, rows);
    EXPECT_GT(r.rowsSkipped, 0);
    auto d = Ws()->OpenDatabaseNative(salvaged);
    EXPECT_EQ(Count(*d), r.rowsCopied);
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    rs->MoveLast();
    EXPECT_EQ(rs->Fields(1).Value().toDouble(), double(rows - 1)) << "rows after the damage are kept";
    rs->SetIndex(QStringLiteral("IndexOnDescription"));
    // The capitals find "article 001" because the index compares without regard to case.
    rs->Seek(QStringLiteral("="), QStringLiteral("ARTICLE 001 ") + QString(60, 'x'));
    EXPECT_FALSE(rs->NoMatch()) << "indexes rebuilt";
    d->Close();
    EXPECT_EQ(ErrorOf([&] { DBEngine().RepairDatabaseNative(path, salvaged); }), err::DatabaseExists);
}

TEST_F(MaintenanceTest, FindFirstOnTheLeadingOrderFieldStartsWhereItCanMatch) {
    auto d = Ws()->OpenDatabaseNative(path);
    // Every 500th row loses its description. NULLs sort first in the index, and a search on
    // another field must still look at them.
    d->Execute(QStringLiteral("UPDATE \"Articles\" SET \"Description\" = NULL WHERE \"_rid\" % 500 = 0"));
    auto table = d->OpenRecordset(QStringLiteral("Articles"));
    table->SetIndex(QStringLiteral("IndexOnDescription"));
    auto dynaset = d->OpenDynaset(QStringLiteral("Articles"), {}, {}, QStringLiteral("\"Description\""));
    // The dynaset is already open when these 101 rows go, so its searches have to cope with rows
    // that have disappeared.
    d->Execute(QStringLiteral("DELETE FROM \"Articles\" WHERE \"_rid\" BETWEEN 1400 AND 1500"));
    struct Case {
        const char* criteria;
        QVariantList params;
        double price; // -1: no match
    };
    const QString a040 = QStringLiteral("ARTICLE 040 ") + QString(60, 'x');
    // Prices are n + 97 * k for "article n". For 040 above 1000, k = 9 gives 913, too low, and k =
    // 10 gives 1010. For 095 above 2900, k = 28 gives 2811 and k = 29 gives 2908. The fourth case
    // lacks the padding and equals no row. The first NULL is row id 500, price 499. Price 1999 is
    // row id 2000, which has no description either, so a search starting past the NULLs would miss
    // it.
    const std::vector<Case> cases = {
        {"Description = ?", {a040}, 40},
        {"Description = ? AND HardPrice > 1000", {a040}, 40 + 97 * 10},
        {"Description >= ? AND HardPrice > 2900", {QStringLiteral("article 095")}, 95 + 97 * 29},
        {"Description = ?", {QStringLiteral("article 040")}, -1},
        {"Description = ? AND HardPrice < 0", {a040}, -1},
        {"Description IS NULL", {}, 499},
        {"HardPrice = 1999", {}, 1999},
    };
    for (const auto& rs : {table, dynaset}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("%1 on type %2").arg(QLatin1String(c.criteria)).arg(rs->Type()).toStdString());
            rs->FindFirst(QLatin1String(c.criteria), c.params);
            if (c.price < 0) {
                EXPECT_TRUE(rs->NoMatch());
                // A failed search leaves no current record, so reading a field is an error and not
                // the value of the previous row.
                EXPECT_EQ(ErrorOf([&] { rs->Fields(0).Value(); }), err::NoCurrentRecord);
            } else {
                ASSERT_FALSE(rs->NoMatch());
                EXPECT_EQ(rs->Fields(1).Value().toDouble(), c.price);
            }
        }
    }
    d->Close();
}

// A helper process that reads the file on request and answers with its row count.
class Reader {
public:
    // The child must close its copy of ask_[1]: while it held one, closing the parent's end would
    // not bring end of file, its loop would not stop, and the destructor would wait for ever.
    explicit Reader(const QString& path) {
        if (::pipe(ask_) != 0 || ::pipe(answer_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ask_[1]);
            ::close(answer_[0]);
            char c;
            while (::read(ask_[0], &c, 1) == 1) {
                // Opened and closed for each question, so the child holds no lock between answers
                // and sees what is committed by then. n stays -1 when the file cannot be opened or
                // read.
                sqlite3* raw = nullptr;
                int n = -1;
                if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY,
                                    nullptr) == SQLITE_OK) {
                    sqlite3_busy_timeout(raw, 200);
                    sqlite3_stmt* s = nullptr;
                    if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM \"Articles\"", -1, &s, nullptr) ==
                            SQLITE_OK &&
                        sqlite3_step(s) == SQLITE_ROW)
                        n = sqlite3_column_int(s, 0);
                    sqlite3_finalize(s);
                }
                sqlite3_close(raw);
                (void)!::write(answer_[1], &n, sizeof n);
            }
            ::_exit(0);
        }
        ::close(ask_[0]);
        ::close(answer_[1]);
    }
    ~Reader() {
        ::close(ask_[1]);
        ::close(answer_[0]);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    int Count() {
        // Stays -2 when no answer comes, which tells a lost helper from one that could not read.
        int n = -2;
        (void)!::write(ask_[1], "?", 1);
        (void)!::read(answer_[0], &n, sizeof n);
        return n;
    }

private:
    int ask_[2]{-1, -1};
    int answer_[2]{-1, -1};
    pid_t pid_ = -1;
};

TEST_F(MaintenanceTest, AnotherProcessSeesTheImplicitBatchAfterTheNextIdlePoint) {
    // Forked before the opening below, so that the child does not inherit that open database.
    Reader other(path);
    auto d = Ws()->OpenDatabaseNative(path);
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    for (int i = 0; i < 10; ++i) {
        rs->AddNew();
        rs->Fields(1) = -double(i);
        rs->Update();
    }
    EXPECT_EQ(other.Count(), rows) << "still batched";
    // Running the event loop gives the engine its idle point, where the ten batched rows are
    // committed.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(other.Count(), rows + 10);
    d->Close();
}

// Recordsets of every kind, open and positioned, hold no lock between two calls: another process
// commits a write meanwhile, and the table-type recordset sees it at its next read.
TEST_F(MaintenanceTest, OpenRecordsetsLeaveTheFileFreeForOtherWriters) {
    auto d = Ws()->OpenDatabaseNative(path);
    auto table = d->OpenRecordset(QStringLiteral("Articles"));
    table->SetIndex(QStringLiteral("IndexOnDescription"));
    table->Seek(QStringLiteral(">="), QStringLiteral("article 050"));
    table->MoveNext();
    auto dyn = d->OpenDynaset(QStringLiteral("Articles"), QStringLiteral("\"HardPrice\" > ?1"), {10.0});
    dyn->MoveLast();
    dyn->MovePrevious();
    auto snap = d->OpenRecordset(QStringLiteral("SELECT * FROM \"Articles\""), dbOpenSnapshot);
    snap->MoveNext();
    // Gives the flush below something to commit. A lock left behind after it would make the
    // child's BEGIN IMMEDIATE fail once its 200 ms are over.
    table->Edit();
    table->Fields(1) = -5.0;
    table->Update();
    DBEngine().FlushAll();

    const pid_t pid = ::fork();
    if (pid == 0) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = detail::RegisterFunctions(raw);
        sqlite3_busy_timeout(raw, 200);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(raw,
                              "BEGIN IMMEDIATE; INSERT INTO \"Articles\" (\"Description\", \"HardPrice\") "
                              "VALUES ('zz written elsewhere', 1); COMMIT",
                              nullptr, nullptr, nullptr);
        // The child then leaves by _exit, so its copies of the parent's database and recordsets
        // are not destroyed here, and the exit status alone carries the result.
        sqlite3_close(raw);
        ::_exit(rc == SQLITE_OK ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process could not commit";
    // The child's row makes 3001, and it is last under the index because "zz" sorts after
    // "article".
    EXPECT_EQ(table->RecordCount(), rows + 1);
    table->MoveLast();
    EXPECT_EQ(table->Fields(0).Value().toString(), QStringLiteral("zz written elsewhere"));
    EXPECT_EQ(snap->RecordCount(), rows) << "a snapshot keeps its copy";
    d->Close();
}

} // namespace
