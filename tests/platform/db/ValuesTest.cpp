/*
 * Pins down how values survive the way into a field and back: texts, bytes, numbers, Booleans,
 * Nulls and zero-length strings. Most rules are tried by assigning to a recordset field and again
 * by a statement with bound parameters, since both ways lead to the same storage. The fixture
 * creates the table T afresh for each test, and AddRow hands out a recordset with a new row
 * pending. The later tests compare the row-by-row walk of ReadRows with a snapshot, check decoded
 * texts against QString::fromUtf8, and separate stored numbers from everything else.
 */
#include "DbFixture.h"

#include <optional>
#include <vector>

namespace {

using namespace db;

class ValuesTest : public DbTest {
protected:
    DatabasePtr d;
    void SetUp() override {
        d = Create();
        // Zero-length text is turned off for this field by the third argument and left on for
        // Label, so the tests can compare the two.
        Field task = TextField(QStringLiteral("TaskIndex"), 16, false);
        Field memo(QStringLiteral("Memo"), dbMemo);
        memo.SetAllowZeroLength(true);
        MakeTable(*d, QStringLiteral("T"),
                  {task, TextField(QStringLiteral("Label"), 40), memo,
                   Field(QStringLiteral("Bin"), dbLongBinary), Field(QStringLiteral("Flag"), dbBoolean),
                   Field(QStringLiteral("Pos"), dbInteger), Field(QStringLiteral("Coeff"), dbSingle),
                   Field(QStringLiteral("Price"), dbDouble)});
    }
    // Returns with the new row still pending: the caller sets further fields and must call Update
    // to store it. TaskIndex is already filled, so that a test can concentrate on the other
    // fields.
    RecordsetPtr AddRow() {
        auto rs = d->OpenRecordset(QStringLiteral("T"));
        rs->AddNew();
        rs->Fields(QStringLiteral("TaskIndex")) = QStringLiteral("K");
        return rs;
    }
};

TEST_F(ValuesTest, TextsStayTextsAndBytesStayBytes) {
    auto rs = AddRow();
    // The length is passed because the first byte is zero; without it the array would end there
    // and be empty.
    const QByteArray bytes("\x00\x01\xff\x7f", 4);
    // Would turn into 123 if the text were stored as a number; the Memo values 1e5 and 0x1F test
    // the same risk.
    rs->Fields(QStringLiteral("Label")) = QStringLiteral("00123");
    rs->Fields(QStringLiteral("Memo")) = QStringLiteral("1e5");
    rs->Fields(QStringLiteral("Bin")) = bytes;
    rs->Update();
    d->Execute(QStringLiteral("UPDATE \"T\" SET \"Memo\" = ?1 WHERE \"Label\" = ?2"),
               {QStringLiteral("0x1F"), QStringLiteral("00123")});
    // The statement changed the row without going through the recordset, so the row is visited
    // again before it is read.
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields(QStringLiteral("Label")).Value(), QVariant(QStringLiteral("00123")));
    EXPECT_EQ(rs->Fields(QStringLiteral("Memo")).Value(), QVariant(QStringLiteral("0x1F")));
    EXPECT_EQ(rs->Fields(QStringLiteral("Bin")).Value().toByteArray(), bytes);
    rs->Edit();
    // A Memo takes bytes too and must give them back as bytes: four of them, including the zero
    // and one that is not valid UTF-8.
    rs->Fields(QStringLiteral("Memo")) = bytes;
    rs->Update();
    EXPECT_EQ(rs->Fields(QStringLiteral("Memo")).Value().toByteArray(), bytes);
    EXPECT_EQ(rs->Fields(QStringLiteral("Memo")).FieldSize(), 4);
}

TEST_F(ValuesTest, TooLongTextIsRefusedAtAssignmentAndInStatements) {
    auto rs = AddRow();
    rs->Fields(QStringLiteral("Label")) = QStringLiteral("short");
    // One character over the width of 40. The error comes at the assignment, not at Update, and
    // the pending value stays short.
    EXPECT_EQ(ErrorOf([&] { rs->Fields(QStringLiteral("Label")) = QString(41, QLatin1Char('x')); }),
              err::FieldTooSmall);
    EXPECT_EQ(rs->Fields(QStringLiteral("Label")).Value().toString(), QStringLiteral("short"));
    // These 40 characters take 80 bytes in UTF-8, so a limit counted in bytes would refuse them.
    rs->Fields(QStringLiteral("Label")) = QString(40, QChar(0xE9)); // counted in characters, not bytes
    rs->Update();
    EXPECT_EQ(ErrorOf([&] {
                  d->Execute(QStringLiteral("UPDATE \"T\" SET \"Label\" = ?1"),
                             {QString(41, QLatin1Char('y'))});
              }),
              err::FieldTooSmall);
    // The refused statement has left the stored value as it was.
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields(QStringLiteral("Label")).Value().toString(), QString(40, QChar(0xE9)));
}

TEST_F(ValuesTest, ZeroLengthRequiredAndNullAreDistinct) {
    auto rs = AddRow();
    // Neither this assignment nor the next raises an error: the zero-length rule is applied by
    // Update, unlike the width, which is checked at once.
    rs->Fields(QStringLiteral("TaskIndex")) = QString();
    rs->Fields(QStringLiteral("TaskIndex")) = QStringLiteral("");
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }), err::ZeroLength);
    // The row is still pending after the refused Update, so replacing the value is enough to store
    // it.
    rs->Fields(QStringLiteral("TaskIndex")) = QStringLiteral("K");
    rs->Fields(QStringLiteral("Label")) = QStringLiteral("");
    rs->Update();
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields(QStringLiteral("Label")).Value(), QVariant(QStringLiteral("")));
    // Price was not assigned and has no default, so it is Null, and reading it as a double raises
    // an error where a silent 0 would hide the gap.
    EXPECT_TRUE(rs->Fields(QStringLiteral("Price")).IsNull());
    EXPECT_EQ(ErrorOf([&] { rs->Fields(QStringLiteral("Price")).asDouble(); }), err::InvalidUseOfNull);
    EXPECT_EQ(ErrorOf([&] {
                  d->Execute(QStringLiteral("INSERT INTO \"T\" (\"TaskIndex\") VALUES (?1)"),
                             {QStringLiteral("")});
              }),
              err::ZeroLength);
}

TEST_F(ValuesTest, NumbersAreNarrowedRoundedAndRangeChecked) {
    auto rs = AddRow();
    rs->Fields(QStringLiteral("Coeff")) = 0.1;
    // 2.5 lies halfway between 2 and 3 and goes to the even one, 2.
    rs->Fields(QStringLiteral("Pos")) = 2.5; // half to even
    rs->Fields(QStringLiteral("Flag")) = 5;
    // A 16-bit integer ends at 32767, so this is the first value too large.
    EXPECT_EQ(ErrorOf([&] { rs->Fields(QStringLiteral("Pos")) = 32768; }), err::NumericOverflow);
    // The largest single is about 3.4028e38; the value is an ordinary double but cannot be
    // narrowed.
    EXPECT_EQ(ErrorOf([&] { rs->Fields(QStringLiteral("Coeff")) = 3.5e38; }), err::NumericOverflow);
    EXPECT_EQ(ErrorOf([&] { rs->Fields(QStringLiteral("Price")) = QStringLiteral("douze"); }),
              err::ConversionError);
    // The refused assignments have not disturbed the pending row: it still holds 0.1, 2.5 and 5 in
    // their converted forms.
    rs->Update();
    rs->MoveFirst();
    // Narrowing to single loses digits: what comes back is about 0.100000001, which differs from
    // the double 0.1.
    EXPECT_EQ(rs->Fields(QStringLiteral("Coeff")).Value().toDouble(), double(0.1f));
    EXPECT_EQ(rs->Fields(QStringLiteral("Pos")).Value().toInt(), 2);
    // Any nonzero number assigned to a Boolean counts as true, and true is stored as -1. The query
    // below relies on that, because it compares the column with -1.
    EXPECT_EQ(rs->Fields(QStringLiteral("Flag")).Value().toInt(), -1);
    EXPECT_EQ(
        d->OpenRecordset(QStringLiteral("SELECT count(*) FROM \"T\" WHERE \"Flag\" = -1"), dbOpenSnapshot)
            ->Fields(0)
            .Value()
            .toInt(),
        1);
    // In a statement the narrowing is asked for by jet_single, which gives the same value as the
    // assignment above. A Boolean has no Null: setting it to NULL reads back as 0.
    d->Execute(QStringLiteral("UPDATE \"T\" SET \"Coeff\" = jet_single(?1), \"Flag\" = NULL"), {0.1});
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields(QStringLiteral("Coeff")).Value().toDouble(), double(0.1f));
    EXPECT_EQ(rs->Fields(QStringLiteral("Flag")).Value().toInt(), 0);
    EXPECT_EQ(
        ErrorOf([&] { d->Execute(QStringLiteral("UPDATE \"T\" SET \"Coeff\" = jet_single(?1)"), {3.5e38}); }),
        err::NumericOverflow);
}

TEST_F(ValuesTest, OverflowInAStatementRollsBackTheTransaction) {
    auto ws = DBEngine().DefaultWorkspace();
    ws->BeginTrans();
    // Adding 30000 gives 32760 up to 32768. The first eight rows still fit into 16 bits and the
    // last, 2768, goes over by one, so the statement fails on a single row.
    for (int p = 2760; p <= 2768; ++p)
        d->Execute(QStringLiteral("INSERT INTO \"T\" (\"TaskIndex\", \"Pos\") VALUES (?1, ?2)"),
                   {QString::number(p), p});
    EXPECT_EQ(ErrorOf([&] { d->Execute(QStringLiteral("UPDATE \"T\" SET \"Pos\" = \"Pos\" + 30000")); }),
              err::NumericOverflow);
    ws->Rollback();
    // The inserts ran inside the same transaction, so the rollback removes them along with the
    // failed update.
    EXPECT_EQ(d->OpenRecordset(QStringLiteral("T"))->RecordCount(), 0);
}

TEST_F(ValuesTest, DoubleQuotedLiteralsAreNames) {
    // Double quotes mark a name, and there is no column called nothing. A fallback to a string
    // would store the word in Label without any error.
    EXPECT_NE(ErrorOf([&] { d->Execute(QStringLiteral("UPDATE \"T\" SET \"Label\" = \"nothing\"")); }), 0);
    // One call takes one statement; the second one is refused rather than ignored. A closing
    // semicolon, as in the last line of this test, is still allowed.
    EXPECT_EQ(ErrorOf([&] { d->Execute(QStringLiteral("DELETE FROM \"T\"; DELETE FROM \"T\"")); }),
              err::InvalidArgument);
    d->Execute(QStringLiteral("DELETE FROM \"T\" ;"));
}

TEST_F(ValuesTest, ChunksReplaceThenAppend) {
    auto rs = AddRow();
    rs->Fields(QStringLiteral("Memo")) = QStringLiteral("old");
    rs->Update();
    rs->MoveFirst();
    rs->Edit();
    // The first chunk after Edit replaces the stored old, and the second is added to it, giving
    // abcd.
    rs->Fields(QStringLiteral("Memo")).AppendChunk(QStringLiteral("ab"));
    rs->Fields(QStringLiteral("Memo")).AppendChunk(QStringLiteral("cd"));
    // The value has begun as text, so a chunk of bytes cannot join it. The refusal leaves abcd in
    // place.
    EXPECT_EQ(ErrorOf([&] { rs->Fields(QStringLiteral("Memo")).AppendChunk(QByteArray("x")); }),
              err::ConversionError);
    rs->Update();
    EXPECT_EQ(rs->Fields(QStringLiteral("Memo")).Value().toString(), QStringLiteral("abcd"));
    // The offset counts from 0: two characters starting at position 1 of abcd are bc.
    EXPECT_EQ(rs->Fields(QStringLiteral("Memo")).GetChunk(1, 2).toString(), QStringLiteral("bc"));
}

// A walk row by row reads each column as a snapshot of the same query does, nulls and the types
// stored in another form (Booleans, currencies) included, and takes no write.
TEST_F(ValuesTest, RowsWalkedOneByOneReadAsTheSnapshotReadsThem) {
    MakeTable(*d, QStringLiteral("M"),
              {TextField(QStringLiteral("Name"), 20), Field(QStringLiteral("Amount"), dbCurrency),
               Field(QStringLiteral("Flag"), dbBoolean), Field(QStringLiteral("Price"), dbDouble),
               Field(QStringLiteral("Pos"), dbInteger)});
    auto rs = d->OpenRecordset(QStringLiteral("M"));
    const std::vector<std::vector<QVariant>> rows = {
        {QStringLiteral("Zéta"), 12.3456, true, 0.25, 7},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("42"), -1.5, false, 1e9, -3},
    };
    for (const auto& row : rows) {
        rs->AddNew();
        // Fields that are null in the sample are left unassigned, so the middle row is stored with
        // whatever an untouched field holds.
        for (int c = 0; c < 5; ++c)
            if (!row[size_t(c)].isNull())
                rs->Fields(c) = row[size_t(c)];
        rs->Update();
    }
    // Pos * 2 is a computed column with no declared field behind it. The ORDER BY gives both
    // readers the same sequence, which the comparison in step depends on.
    const QString sql = QStringLiteral("SELECT Name, Amount, Flag, Price, Pos, Pos * 2 FROM M ORDER BY _rid");
    auto snapshot = d->OpenRecordset(sql, dbOpenSnapshot);
    int walked = 0;
    d->ReadRows(sql, {}, [&](const RowView& r) {
        // Inside a lambda ASSERT leaves only this call, and the walk goes on; the counter checked
        // after the walk shows whether a row was cut short.
        ASSERT_FALSE(snapshot->EOF_());
        for (int c = 0; c < 6; ++c) {
            const QVariant expected = snapshot->Fields(c).Value();
            EXPECT_EQ(r.Value(c), expected) << walked << " " << c;
            EXPECT_EQ(r.IsNull(c), expected.isNull()) << walked << " " << c;
            // Number gives 0.0 for a Null and Text gives an empty string, so IsNull is the way to
            // tell a Null from a real zero or an empty text.
            EXPECT_DOUBLE_EQ(r.Number(c), expected.isNull() ? 0.0 : expected.toDouble()) << walked << " " << c;
            EXPECT_EQ(r.Text(c), expected.isNull() ? QString() : expected.toString()) << walked << " " << c;
        }
        // Fixed values for the first row, since two readers that shared one mistake would still
        // agree with each other.
        if (walked == 0) {
            EXPECT_DOUBLE_EQ(r.Number(1), 12.3456);
            EXPECT_DOUBLE_EQ(r.Number(2), -1);
            EXPECT_EQ(r.Text(0), QStringLiteral("Zéta"));
        }
        snapshot->MoveNext();
        ++walked;
    });
    EXPECT_EQ(walked, 3);
    EXPECT_TRUE(snapshot->EOF_());
    // A walk accepts reading statements alone; the count below confirms that the rows are still
    // there.
    EXPECT_EQ(ErrorOf([&] { d->ReadRows(QStringLiteral("DELETE FROM M"), {}, [](const RowView&) {}); }),
              err::InvalidArgument);
    EXPECT_EQ(d->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM M"), dbOpenSnapshot)->Fields(0).Value().toInt(), 3);
}

// A walk decodes each text into the buffer of the row before: every kind of UTF-8 a file can hold,
// well-formed or not, reads as the library decodes the same bytes, whatever text came before.
TEST_F(ValuesTest, TextsDecodedIntoTheWalksBuffersReadAsTheLibraryDecodesThem) {
    MakeTable(*d, QStringLiteral("Texts"), {TextField(QStringLiteral("Name"), 40)});
    // Well-formed texts of one to four bytes per character stand beside cut sequences, a lone
    // continuation byte, an overlong form, a surrogate and Latin-1 bytes. Long and short entries
    // alternate, so that leftovers of a longer text would show in a shorter one.
    const QByteArray texts[] = {
        "plain ASCII text", "", "Ligne de m\xc3\xa9tr\xc3\xa9 12", "\xc3\xa9", "prix en \xe2\x82\xac",
        "\xef\xbb\xbfwith a mark first", "emoji \xf0\x9f\x98\x80 here", "lone \x80 byte", "cut \xc3",
        "cut three \xe2\x82", "overlong \xc0\x80", "surrogate \xed\xa0\x80", "latin1 \xe9t\xe9",
        "12345678", "a",
    };
    // Rounds of every text, each round shifted by one, so that each follows each in some row
    // buffer once the walk reuses them.
    const size_t count = std::size(texts);
    std::vector<QByteArray> stored;
    // Fifteen texts in 45 rounds make 675 rows. Round 0 starts at the first text, round 1 at the
    // second, and round 15 at the first again.
    for (size_t round = 0; round < 3 * count; ++round)
        for (size_t j = 0; j < count; ++j)
            stored.push_back(texts[(j + round) % count]);
    // The bytes go in as a hexadecimal literal cast to text, because passing them through a
    // QString would replace the malformed ones before they were stored.
    for (const QByteArray& t : stored)
        d->Execute(QStringLiteral("INSERT INTO \"Texts\" (\"Name\") VALUES (CAST(X'%1' AS TEXT))")
                       .arg(QString::fromLatin1(t.toHex())));
    auto rs = d->OpenRecordset(QStringLiteral("Texts"));
    size_t i = 0;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext(), ++i) {
        // Guards stored[i]. Row i is expected to be the i-th text inserted, so the check rests on
        // the recordset keeping the insertion order.
        ASSERT_LT(i, stored.size());
        EXPECT_EQ(rs->Fields(0).Value().toString(), QString::fromUtf8(stored[i])) << i;
    }
    EXPECT_EQ(i, stored.size());
}

// A column holding a number as stored (an integer or a real) gives it as Number reads it, a
// Boolean as -1 or 0; a Null, a text (one that reads as a number too) or bytes give nothing and
// leave the value alone, so that a reader can tell what is no number.
TEST_F(ValuesTest, StoredNumbersAreToldFromNullsTextsAndBytes) {
    auto rs = AddRow();
    rs->Fields(QStringLiteral("Label")) = QStringLiteral("12.5");
    rs->Fields(QStringLiteral("Flag")) = true;
    rs->Fields(QStringLiteral("Pos")) = 7;
    rs->Fields(QStringLiteral("Price")) = 0.25;
    rs->Update();
    struct Case {
        int column;
        // Empty where the column must not count as a number.
        std::optional<double> number;
    };
    // The columns follow the SELECT list below. Column 3 is the text 12.5 and column 8 the text 2:
    // both read like numbers and must still be refused. Bin and Coeff were not assigned, so
    // columns 4 and 5 are Null.
    const std::vector<Case> cases = {{0, 0.25},         {1, 7},          {2, -1},         {3, std::nullopt},
                                     {4, std::nullopt}, {5, std::nullopt}, {6, 3},        {7, -1.5},
                                     {8, std::nullopt}, {9, std::nullopt}, {10, std::nullopt}};
    int rows = 0;
    d->ReadRows(QStringLiteral("SELECT Price, Pos, Flag, Label, Bin, Coeff, 3, -1.5, '2', X'01', NULL FROM T"), {},
                [&](const RowView& r) {
                    ++rows;
                    for (const Case& c : cases) {
                        // A marker that no column holds: if StoredNumber reports no number, 99
                        // must still be there afterwards.
                        double value = 99;
                        EXPECT_EQ(r.StoredNumber(c.column, value), c.number.has_value()) << c.column;
                        EXPECT_DOUBLE_EQ(value, c.number.value_or(99)) << c.column;
                        if (c.number) {
                            EXPECT_DOUBLE_EQ(value, r.Number(c.column)) << c.column;
                        }
                    }
                });
    // The expectations sit inside the callback, so without this check an empty walk would pass
    // unnoticed.
    EXPECT_EQ(rows, 1);
}

} // namespace
