#include "DbFixture.h"

#include <QFile>
#include <functional>
#include <string_view>
#include <sqlite3.h>

namespace {

using namespace db;

// A file whose catalogue no longer matches its tables, as a crash or another program leaves it.
class DamagedCatalogueTest : public DbTest {
protected:
    QString path;
    static constexpr int kRows = 200;
    void SetUp() override {
        path = PathOf(QStringLiteral("base.zxb"));
        auto d = Create(QStringLiteral("base.zxb"));
        MakeTable(*d, QStringLiteral("Articles"),
                  {TextField(QStringLiteral("Description"), 120), TextField(QStringLiteral("Reference"), 50),
                   Field(QStringLiteral("HardPrice"), dbDouble)},
                  {{QStringLiteral("IndexOnReference"), {QStringLiteral("Reference")}}});
        MakeTable(*d, QStringLiteral("Header"), {TextField(QStringLiteral("DatabaseType"), 50)});
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        for (int i = 0; i < kRows; ++i) {
            rs->AddNew();
            rs->Fields(0) = QStringLiteral("article %1").arg(i);
            rs->Fields(1) = QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
            rs->Fields(2) = double(i);
            rs->Update();
        }
        d->Close();
    }
    void Raw(const char* sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    // The sound file kept aside, so that each case damages a fresh copy of it.
    QString KeepSound() {
        const QString copy = PathOf(QStringLiteral("sound.zxb"));
        EXPECT_TRUE(QFile::copy(path, copy));
        return copy;
    }
    void DamageAfresh(const QString& sound, const char* damage) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(sound, path));
        Raw(damage);
    }
    static WorkspacePtr Ws() { return DBEngine().DefaultWorkspace(); }
};

TEST_F(DamagedCatalogueTest, AMismatchIsRefusedAsDamagedAndTheRepairSalvagesTheRows) {
    struct Case {
        const char* what;
        const char* damage;
    };
    const Case cases[] = {
        // The field the index names: reading the index went outside the table's fields.
        {"field row of the indexed field", "DELETE FROM MSysDaoFields WHERE Name = 'Reference'"},
        {"field row of another field", "DELETE FROM MSysDaoFields WHERE Name = 'HardPrice'"},
        {"the field catalogue", "DROP TABLE MSysDaoFields"},
        {"the table catalogue", "DROP TABLE MSysDaoTables"},
        {"the database row", "DELETE FROM MSysDaoDatabase"},
        {"an index field renamed", "UPDATE MSysDaoIndexes SET Fields = '[\"Nowhere\"]'"},
        {"a stored table", "DROP TABLE Header"},
    };
    const QString sound = KeepSound();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DamageAfresh(sound, c.damage);
        EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path); }), err::Corrupt);
        EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path, false, true); }), err::Corrupt);

        const QString salvaged = PathOf(QStringLiteral("salvaged.zxb"));
        QFile::remove(salvaged);
        const RepairReport r = DBEngine().RepairDatabaseNative(path, salvaged);
        EXPECT_TRUE(r.damaged);
        EXPECT_EQ(r.rowsCopied, kRows + 0);
        auto d = Ws()->OpenDatabaseNative(salvaged);
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        EXPECT_EQ(rs->RecordCount(), kRows);
        rs->MoveLast();
        EXPECT_EQ(rs->Fields(QStringLiteral("Reference")).Value().toString(), QStringLiteral("R0199"));
        EXPECT_EQ(rs->Fields(QStringLiteral("HardPrice")).Value().toDouble(), 199.0);
        EXPECT_EQ(d->TableDefs()[QStringLiteral("Articles")]->Fields()[QStringLiteral("Reference")].Size(),
                  50);
        d->Close();
    }
}

// The catalogue names fields without regard to case, as the tables do: a field row or an index
// naming a column in another case is no damage.
TEST_F(DamagedCatalogueTest, ANameInAnotherCaseIsTheSameField) {
    Raw("UPDATE MSysDaoFields SET Name = 'HARDPRICE' WHERE Name = 'HardPrice'; "
        "UPDATE MSysDaoIndexes SET Fields = '[\"reference\"]'");
    auto d = Ws()->OpenDatabaseNative(path);
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    EXPECT_EQ(rs->RecordCount(), kRows);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields(QStringLiteral("HardPrice")).Value().toDouble(), 199.0);
    d->Close();
}

// A file opened only to read a few of its tables has the entry of each table checked as the table
// is used: a damaged entry of one table does not keep the others from being read, the damaged one
// is refused when it is used, by name or through a query, and so is a walk over all the tables;
// the same file opened to be written is refused at once, as is a catalogue without its own rows.
TEST_F(DamagedCatalogueTest, AFileOpenedToReadHasEachTableCheckedWhenItIsUsed) {
    struct Case {
        const char* what;
        const char* damage;
        bool refusedAtOnce;
    };
    const Case cases[] = {
        {"no damage", "SELECT 1", false},
        {"field row of another field", "DELETE FROM MSysDaoFields WHERE Name = 'HardPrice'", false},
        {"an index field renamed", "UPDATE MSysDaoIndexes SET Fields = '[\"Nowhere\"]'", false},
        {"the database row", "DELETE FROM MSysDaoDatabase", true},
        {"the field catalogue", "DROP TABLE MSysDaoFields", true},
    };
    const QString sound = KeepSound();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DamageAfresh(sound, c.damage);
        const bool intact = std::string_view(c.what) == "no damage";
        if (c.refusedAtOnce) {
            EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseToReadNative(path); }), err::Corrupt);
            continue;
        }
        auto d = Ws()->OpenDatabaseToReadNative(path);
        auto header = d->OpenRecordset(QStringLiteral("Header"));
        EXPECT_EQ(header->RecordCount(), 0);
        header->Close();
        EXPECT_EQ(d->OpenRecordset(QStringLiteral("SELECT DatabaseType FROM Header"), dbOpenSnapshot)->RecordCount(),
                  0);
        // Written through another connection, the file is checked whole.
        EXPECT_EQ(ErrorOf([&] { Ws()->OpenDatabaseNative(path)->Close(); }), intact ? 0 : err::Corrupt);
        const auto articles = [&] {
            auto rs = d->OpenRecordset(QStringLiteral("Articles"));
            rs->MoveLast();
            EXPECT_EQ(rs->Fields(QStringLiteral("Reference")).Value().toString(), QStringLiteral("R0199"));
        };
        const auto query = [&] {
            auto rs = d->OpenRecordset(QStringLiteral("SELECT Reference FROM Articles ORDER BY Reference"),
                                       dbOpenSnapshot);
            EXPECT_EQ(rs->Fields(0).Value().toString(), QStringLiteral("R0000"));
        };
        const auto walk = [&] { EXPECT_EQ(d->TableDefs().Count(), 6); };
        for (const auto& use : {std::function<void()>(query), std::function<void()>(articles),
                                std::function<void()>(walk)})
            EXPECT_EQ(ErrorOf(use), intact ? 0 : err::Corrupt);
        d->Close();
    }
}

} // namespace
