#include "DbFixture.h"

#include "platform/db/Database.h"
#include "platform/db/RowInserter.h"

namespace {

using namespace db;

const QString kFields = QStringLiteral("Flag, Small, Count, Big, Ratio, Price, Day, Name, Note, Bytes");

// A table of every kind of field, in a source file and in two target files.
class RowInserterTest : public DbTest {
protected:
    DatabasePtr source, byExecute, carried;
    static void MakeKinds(Database& d) {
        MakeTable(d, QStringLiteral("Kinds"),
                  {Field(QStringLiteral("Line"), dbLong), Field(QStringLiteral("Flag"), dbBoolean),
                   Field(QStringLiteral("Small"), dbByte), Field(QStringLiteral("Count"), dbInteger),
                   Field(QStringLiteral("Big"), dbLong), Field(QStringLiteral("Ratio"), dbSingle), Field(QStringLiteral("Price"), dbDouble),
                   Field(QStringLiteral("Day"), dbDate), TextField(QStringLiteral("Name"), 50),
                   Field(QStringLiteral("Note"), dbMemo), Field(QStringLiteral("Bytes"), dbLongBinary)});
    }
    void SetUp() override {
        source = Create(QStringLiteral("source.dev"));
        byExecute = Create(QStringLiteral("execute.dev"));
        carried = Create(QStringLiteral("carried.dev"));
        for (Database* d : {source.get(), byExecute.get(), carried.get()})
            MakeKinds(*d);
        // Values as the file may hold them: Booleans of 1, 2 or Null, integers where numbers of
        // other kinds are expected, the largest Long, an empty text, a text that is no UTF-8, texts
        // that begin with a byte order mark.
        const char* rows[] = {
            "1, 1, 7, 300, 70000, 1.5, 2.25, 45000.5, 'é à ç', 'mémo', x'00FF10'",
            "2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "3, 0, 2, 3, 2147483647, 3, 4, 45001, '', 'n', NULL",
            "4, -1, 255, -3, -70000, 0.125, -1, -2.5, '12', '3.5', x'74'",
            "5, 2, 0, 0, 0, 0, 0, 0, CAST(x'C3' AS TEXT), 'ok', NULL",
            "6, 0, 0, 0, 0, 0, 0, 0, CAST(x'EFBBBF6162' AS TEXT), CAST(x'EFBBBF78' AS TEXT), NULL",
        };
        for (const char* r : rows)
            source->Execute(QStringLiteral("INSERT INTO Kinds (Line, ") + kFields + QStringLiteral(") VALUES (") +
                            QString::fromUtf8(r) + QStringLiteral(")"));
    }
    void TearDown() override {
        for (const DatabasePtr& d : {source, byExecute, carried})
            if (d)
                d->Close();
    }
    // What a file stores, column by column: SQLite's quoted form, which shows the storage class.
    static QStringList Stored(Database& d) {
        QStringList out;
        d.ReadRows(QStringLiteral("SELECT quote(Line), quote(Flag), quote(Small), quote(Count), quote(Big), "
                                  "quote(Ratio), quote(Price), quote(Day), quote(Name), "
                                  "quote(Note), quote(Bytes) FROM Kinds ORDER BY Line"),
                   {}, [&](const RowView& row) {
                       QStringList r;
                       for (int c = 0; c < 11; ++c)
                           r << row.Text(c);
                       out << r.join(QLatin1Char('|'));
                   });
        return out;
    }
};

// Rows carried from one file into another land as the same rows read by ReadRows and written by
// Execute, value for value and storage class for storage class, whatever the source stored; the
// leading values come first, and only the rows asked for are written.
TEST_F(RowInserterTest, CarriedRowsLandAsReadRowsAndExecuteWouldWriteThem) {
    const QString select = QStringLiteral("SELECT Line, ") + kFields + QStringLiteral(" FROM Kinds ORDER BY Line");
    source->ReadRows(select, {}, [&](const RowView& row) {
        QVariantList params{row.Number(0) + 100};
        for (int c = 1; c <= 10; ++c)
            params << row.Value(c);
        byExecute->Execute(QStringLiteral("INSERT INTO Kinds (Line, ") + kFields +
                               QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           params);
    });
    const CarriedRows rows(*source, select, {}, 1);
    ASSERT_EQ(rows.Count(), 6u);
    EXPECT_EQ(rows.Width(), 10);
    EXPECT_EQ(rows.Number(3, 0), 4);
    InsertRows(*carried, QStringLiteral("Kinds"), QStringLiteral("Line, ") + kFields, rows, 6,
               [&](size_t i, QVariantList& values) { values << rows.Number(i, 0) + 100; });
    const QStringList expected = Stored(*byExecute);
    ASSERT_EQ(expected.size(), 6);
    EXPECT_EQ(Stored(*carried), expected);

    carried->Execute(QStringLiteral("DELETE FROM Kinds"));
    InsertRows(*carried, QStringLiteral("Kinds"), QStringLiteral("Line, ") + kFields, rows, 2,
               [&](size_t i, QVariantList& values) { values << rows.Number(i, 0) + 100; });
    EXPECT_EQ(Stored(*carried), expected.mid(0, 2));
}

// The writer's rules are Execute's: a read-only handle refuses, and leading values that change in
// number between rows are refused before the row is written.
TEST_F(RowInserterTest, AReadOnlyTargetOrUnevenLeadingValuesAreRefused) {
    const CarriedRows rows(*source, QStringLiteral("SELECT Line, Name FROM Kinds ORDER BY Line"), {}, 1);
    carried->Close();
    carried = DBEngine().DefaultWorkspace()->OpenDatabaseNative(PathOf(QStringLiteral("carried.dev")), false, true);
    EXPECT_EQ(ErrorOf([&] {
                  InsertRows(*carried, QStringLiteral("Kinds"), QStringLiteral("Line, Name"), rows, 5,
                             [](size_t, QVariantList& values) { values << 1; });
              }),
              err::ReadOnly);
    EXPECT_EQ(ErrorOf([&] {
                  InsertRows(*byExecute, QStringLiteral("Kinds"), QStringLiteral("Line, Name"), rows, 5,
                             [](size_t i, QVariantList& values) {
                                 values << int(i);
                                 if (i == 2)
                                     values << 0;
                             });
              }),
              err::InvalidArgument);
    EXPECT_EQ(Stored(*byExecute).size(), 2);
}

} // namespace
