// The records a group insertion writes into the transfer file, line by line: the header pieces of
// a long group name, the group's figures, an article's record with the three rules of its last
// line, and the record of a line whose article was not found.
#include "bases/groups/GroupTransferRecords.h"

#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

namespace {

using Result = GroupSourceLookup::Result;

class GroupTransferRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The separator is a global that the number texts depend on. It is fixed to a comma so
        // that the expected texts do not vary with the machine, and put back afterwards for other
        // tests in the same process.
        saved_ = DecimalSeparator;
        DecimalSeparator = QStringLiteral(",");
    }
    void TearDown() override { DecimalSeparator = saved_; }
    // A found article with a forced selling price of 33 in its fields in either case; only the
    // flag of the base varies. A record that used the price without looking at the flag would
    // therefore show 33 where it should not.
    static Result Article(bool forced) {
        Result a;
        a.outcome = GroupSourceLookup::Outcome::Found;
        a.pathNumber = 9;
        a.openedFileName = QStringLiteral("Tarif [0305].zxb");
        a.forcedPriceBase = forced;
        a.fields = {{QStringLiteral("Description"), QStringLiteral("Tube cuivre")},
                    {QStringLiteral("Reference"), QStringLiteral("T1")},
                    {QStringLiteral("Familly"), QStringLiteral("CU")},
                    {QStringLiteral("UserDefinedField"), QStringLiteral("U1")},
                    {QStringLiteral("Supplier"), QStringLiteral("FAB")},
                    {QStringLiteral("Unit"), QStringLiteral("m")},
                    {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                    {QStringLiteral("SupplyKind"), 2},
                    {QStringLiteral("WorkTime"), 0.25},
                    {QStringLiteral("KindOfWork"), 1},
                    {QStringLiteral("HardPrice"), 12.5},
                    {QStringLiteral("PriceOff"), 10.0},
                    {QStringLiteral("BaseDate"), 40000.5},
                    {QStringLiteral("AlterDate"), QVariant()},
                    {QStringLiteral("SellingPriceForced"), 33.0}};
        return a;
    }
    QString saved_;
};

// The first line is made of fixed widths: 10 for the quantity, 10 for the path number, 80 for the
// file name, so the description starts at position 100 and is not padded.
TEST_F(GroupTransferRecordsTest, AnArticleRecordLaysItsFifteenLines) {
    const TransferFile::Block b = GroupTransfer::ArticleRecord(GroupTransfer::QuantityText(2.5, false), Article(false),
                                                               true, 0, 0);
    ASSERT_EQ(b.size(), 15);
    EXPECT_EQ(b[0], QStringLiteral("2,5       ") + QStringLiteral(" 9        ") +
                        QStringLiteral("Tarif [0305].zxb").leftJustified(80) + QStringLiteral("Tube cuivre{{[]}}"));
    // Fields 2 to 14 of the record, in the file's order. Numbers take the comma but no trailing
    // zeros, 10.0 giving "10", and the null AlterDate leaves an empty line so that the following
    // one keeps its place.
    EXPECT_EQ(b.mid(1, 13), (QStringList{QStringLiteral("T1"), QStringLiteral("CU"), QStringLiteral("U1"),
                                         QStringLiteral("FAB"), QStringLiteral("m"), QStringLiteral("EUR"),
                                         QStringLiteral("2"), QStringLiteral("0,25"), QStringLiteral("1"),
                                         QStringLiteral("12,5"), QStringLiteral("10"), QStringLiteral("40000,5"),
                                         QString()}));
}

TEST_F(GroupTransferRecordsTest, TheLastLineFollowsTheInsertOptionsAndTheKindOfBase) {
    struct Case {
        int options;
        double groupPrice;
        bool forced;
        const char* line15;
    };
    // The cases fit this order: option 32 with a group price other than zero gives -1, even for a
    // forced base; otherwise a forced base gives its 33; otherwise option 64 gives -1; otherwise
    // 0. With 32 and no group price, the forced base is back at 33. The options are bits, 96 being
    // 32 and 64 together.
    const Case cases[] = {
        {0, 0, false, "0"},   {0, 0, true, "33"},   {64, 0, false, "-1"}, {64, 50, true, "33"},
        {32, 50, false, "-1"}, {32, 50, true, "-1"}, {32, 0, true, "33"},  {96, 50, false, "-1"},
    };
    // Using value(14) instead of an index yields an empty string for a record that is too short,
    // which fails the comparison without reading out of range.
    for (const Case& c : cases)
        EXPECT_EQ(GroupTransfer::ArticleRecord(QStringLiteral("1"), Article(c.forced), false, c.options, c.groupPrice)
                      .value(14),
                  QString::fromLatin1(c.line15))
            << c.options << " " << c.groupPrice << " " << c.forced;
}

TEST_F(GroupTransferRecordsTest, ALongNameIsCutAtASpaceIntoTitleAndAmountRecords) {
    // 200 + 1 + 52 characters make 253, just over the 250 of one record. The only space is at
    // index 200, so the cut falls there and the space itself belongs to neither piece.
    const QString name = QString(200, QLatin1Char('a')) + QLatin1Char(' ') + QString(52, QLatin1Char('b'));
    ASSERT_EQ(name.size(), 253);
    EXPECT_EQ(GroupTransfer::HeaderPieces(name), (QStringList{QString(200, QLatin1Char('a')), QString(52, QLatin1Char('b'))}));
    // Without a space between 125 and 250 the cut falls at 124.
    EXPECT_EQ(GroupTransfer::HeaderPieces(QString(260, QLatin1Char('x'))).value(0).size(), 124);
    // Outer spaces are trimmed first, and a short name stays in one piece.
    EXPECT_EQ(GroupTransfer::HeaderPieces(QStringLiteral("  Salle de bains  ")), QStringList{QStringLiteral("Salle de bains")});

    GroupTransfer::Header h;
    h.name = name;
    h.quantity = 2;
    h.pathSlot = QStringLiteral(" 2");
    h.baseFileName = QStringLiteral("Chantier.GRP");
    h.reference = QStringLiteral("SDB");
    h.unit = QStringLiteral("Ens");
    h.sellingPrice = 150;
    h.insertOptions = 32;
    h.now = 45000.25;
    // Each piece of the name gets its own record: the first is a title only, and the last carries
    // the group's quantity, base, reference and price.
    const std::vector<TransferFile::Block> records = GroupTransfer::HeaderRecords(h);
    ASSERT_EQ(records.size(), 2u);
    const TransferFile::Block& title = records[0];
    const TransferFile::Block& amount = records[1];
    // The 100 blanks stand where quantity, path and file name would be, so a title keeps the same
    // columns as an amount. Unlike an article's description, the piece is padded to 250.
    EXPECT_EQ(title[0], QString(100, QLatin1Char(' ')) + QString(200, QLatin1Char('a')).leftJustified(250));
    EXPECT_EQ(title.mid(1, 5), (QStringList{QString(), TransferFile::kGroupTitle, QString(20, QLatin1Char(' ')),
                                            QString(20, QLatin1Char(' ')), QString()}));
    EXPECT_EQ(title[14], QStringLiteral("0"));
    // The group's quantity has three fixed decimals, "2,000", whereas an article's 2.5 is written
    // as "2,5".
    EXPECT_EQ(amount[0], QStringLiteral("2,000     ") + QStringLiteral(" 2        ") +
                             QStringLiteral("Chantier.GRP").leftJustified(80) +
                             QString(52, QLatin1Char('b')).leftJustified(250));
    // The record kind takes the place an article gives to its family, and the moment of insertion
    // fills both date lines. With option 32 the last line is the group's selling price, 150.
    EXPECT_EQ(amount.mid(1, 14),
              (QStringList{QStringLiteral("SDB").leftJustified(20), TransferFile::kGroupAmount,
                           QString(20, QLatin1Char(' ')), QString(20, QLatin1Char(' ')), QStringLiteral("Ens"), QString(),
                           QString(), QString(), QString(), QString(), QString(), QStringLiteral("45000,25"),
                           QStringLiteral("45000,25"), QStringLiteral("150")}));
    h.insertOptions = 96;
    EXPECT_EQ(GroupTransfer::HeaderRecords(h).back()[14], QStringLiteral("0"));
}

TEST_F(GroupTransferRecordsTest, AnUnresolvedLineKeepsTheKeysAsTyped) {
    const TransferFile::Block b = GroupTransfer::UnresolvedRecord(
        QStringLiteral("3"),
        {QStringLiteral("Robinet"), QStringLiteral("R9"), QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("U")},
        45000.5);
    // The keys come in as description, reference, family, supplier, user field, but the record
    // puts the user field before the supplier, as an article's record does. Path and file name
    // stay blank within the first 100 characters, and both dates take the given moment.
    EXPECT_EQ(b, (QStringList{QStringLiteral("3").leftJustified(100) + QStringLiteral("Robinet"), QStringLiteral("R9"),
                              QStringLiteral("F"), QStringLiteral("U"), QStringLiteral("S"), QString(), QString(),
                              QString(), QString(), QString(), QString(), QString(), QStringLiteral("45000,5"),
                              QStringLiteral("45000,5"), QStringLiteral("0")}));
    // The zero line of a plain group has no quantity.
    EXPECT_EQ(GroupTransfer::QuantityText(0, true), QString());
    // The same zero without the flag is written out, so it is the flag that turns it into an empty
    // text.
    EXPECT_EQ(GroupTransfer::QuantityText(0, false), QStringLiteral("0"));
}

} // namespace
