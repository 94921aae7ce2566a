// The transfer file's one codec, byte for byte: the three kinds of block, the group line's fixed
// columns, the block of a disappeared article, and what the readers make of each line.
#include "bases/articles/TransferFile.h"
#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace TransferFile;

// Each test writes into a temporary directory of its own. The codec writes numbers with the global
// DecimalSeparator, so the fixture sets it to a comma whatever the machine's settings are, and
// puts the former value back afterwards.
class TransferFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path;
    QString savedSeparator;
    void SetUp() override {
        savedSeparator = DecimalSeparator;
        DecimalSeparator = QStringLiteral(",");
        // The path is in Windows form, with a backslash; the fs functions take it as it stands.
        path = fs::ToWindows(dir.path()) + QStringLiteral("\\ZXArticl.TMP");
    }
    void TearDown() override { DecimalSeparator = savedSeparator; }
    // Raw bytes, without decoding, so that the encoding and the line ends are compared as well.
    QByteArray Bytes() const { return fs::ReadAllBytes(path); }
};

// Writing and reading are not mirror images: the file keeps quotes and outer blanks as they are,
// and ParseBlock changes them afterwards.
TEST_F(TransferFileTest, AStandardBlockIsWrittenInWindows1252WithCrLfRegionalNumbersAndDaySerials) {
    ArticleValues v;
    v.description = QStringLiteral("Tuile \"romane\" é");
    v.reference = QStringLiteral(" R1 ");
    v.familly = QStringLiteral("F1");
    // An empty QVariant becomes an empty line here and for alterDate, but a 0 for
    // sellingPriceForced.
    v.userDefinedField = QVariant();
    v.supplier = QStringLiteral("S");
    v.unit = QStringLiteral("m2");
    v.currencies = QStringLiteral("EUR");
    v.supplyKind = 3;
    v.workTime = 0.25;
    v.kindOfWork = 2;
    v.hardPrice = 1234567.5;
    v.priceOff = -1.5;
    // Noon is half a day, so the serial 45356 for 5 March 2024 is written as 45356,5.
    v.baseDate = QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0));
    v.alterDate = QVariant();
    v.quantity = 2.5;
    v.sellingPriceForced = QVariant();
    Write(path, {ArticleBlock(v), VanishedArticleBlock()});
    // After the header comes the number of blocks, 2, then 16 lines for each. The block of the
    // disappeared article has twelve empty lines and four zeros, so it is as long as a full one
    // and the reader can go on counting lines.
    const QByteArray expected =
        "Buffer to transfer data from articles database to minute\r\n2\r\n"
        "Tuile \"romane\" \xE9\r\n R1 \r\nF1\r\n\r\nS\r\nm2\r\nEUR\r\n3\r\n0,25\r\n2\r\n1234567,5\r\n-1,5\r\n"
        "45356,5\r\n\r\n2,5\r\n0\r\n"
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n0\r\n0\r\n";
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(basic::DateSerial(2024, 3, 5), 45356.0);

    Contents c;
    ASSERT_TRUE(Read(path, BlockKind::Standard, c));
    EXPECT_TRUE(c.wellFormed);
    ASSERT_EQ(c.blocks.size(), 2u);
    const Record r = ParseBlock(c.blocks[0], BlockKind::Standard);
    // ParseBlock turns double quotes into apostrophes and trims the reference, whereas the bytes
    // above still hold both quotes and blanks.
    EXPECT_EQ(r.description, QStringLiteral("Tuile 'romane' é"));
    EXPECT_EQ(r.reference, QStringLiteral("R1"));
    EXPECT_EQ(r.currency, QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(r.price, 1234567.5);
    EXPECT_DOUBLE_EQ(r.timePerUnit, 0.25);
    EXPECT_DOUBLE_EQ(r.discount, -1.5);
    EXPECT_DOUBLE_EQ(r.quantity, 2.5);
    // The date stays 0 although the baseDate line holds 45356,5; alterDate was left empty.
    EXPECT_DOUBLE_EQ(r.articleDate, 0);
    const Record gone = ParseBlock(c.blocks[1], BlockKind::Standard);
    EXPECT_EQ(gone.description, QString());
    EXPECT_EQ(gone.quantity, 0);
}

TEST_F(TransferFileTest, AVirtualBlockEndsWithItsSourceBase) {
    ArticleValues v;
    v.description = QStringLiteral("Porte");
    // The currency is given as a number here and as text in the test above; the line holds "1" in
    // the same place.
    v.currencies = 1;
    v.hardPrice = 10.0;
    v.quantity = 1;
    v.sellingPriceForced = -1.0;
    // The number is padded to two digits, the extension goes and the words are capitalised. "03 -
    // " takes 5 characters and the name is cut at 35, which makes 40 and loses the end of the
    // name.
    v.source = SourceLine(3, QStringLiteral("MENUISERIE EXTERIEURE ET INTERIEURE DU BATIMENT.ZXB"));
    EXPECT_EQ(v.source, QStringLiteral("03 - Menuiserie Exterieure Et Interieure"));
    EXPECT_EQ(v.source.size(), 40);
    Write(path, {ArticleBlock(v, BlockKind::Virtual)});
    const QStringList lines = QString::fromLatin1(Bytes()).split(QStringLiteral("\r\n"));
    // Two header lines, the 17 lines of the virtual block, and the empty piece that split leaves
    // after the last line break.
    ASSERT_EQ(lines.size(), 2 + 17 + 1);
    EXPECT_EQ(lines[2 + 6], QStringLiteral("1"));
    EXPECT_EQ(lines[2 + 15], QStringLiteral("-1"));
    Contents c;
    ASSERT_TRUE(Read(path, BlockKind::Virtual, c));
    const Record r = ParseBlock(c.blocks.at(0), BlockKind::Virtual);
    EXPECT_EQ(r.source, v.source.trimmed());
    // The raw block keeps the source as written, at index 16, the line that a standard block does
    // not have.
    EXPECT_EQ(c.blocks.at(0).value(16), v.source);
    int number = 0;
    QString base;
    ParseSourceLine(v.source, number, base);
    EXPECT_EQ(number, 3);
    // The name comes back as cut and recapitalised, so it is not enough to rebuild the full file
    // name of this base.
    EXPECT_EQ(base, QStringLiteral("Menuiserie Exterieure Et Interieure"));
}

TEST_F(TransferFileTest, TheGroupLineKeepsItsFixedColumnsForTheFourKindsOfGroupBlock) {
    const QString blanks20(20, QLatin1Char(' '));
    // The first line packs four values: quantity in columns 0 to 9, path number in 10 to 19, base
    // name in 20 to 99, and the description from 100 on. Fourteen more lines follow, so a group
    // block has 15 lines.
    const Block article = {ComposeGroupLine({QStringLiteral("2,5"), QStringLiteral("03"), QStringLiteral("Base.zxb"),
                                             QStringLiteral("Brique") + kTimeNotCounted}),
                           QStringLiteral("R1"), QStringLiteral("F1"), QString(), QString(), QStringLiteral("u"),
                           QStringLiteral("EUR"), QStringLiteral("1"), QStringLiteral("0,5"), QStringLiteral("2"),
                           QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("45000"), QStringLiteral("45001"),
                           QStringLiteral("0")};
    // An article that was not found keeps its quantity, description, reference and family; its
    // path number and base name are blank in the group line.
    const Block missing = {ComposeGroupLine({QStringLiteral("1"), QString(), QString(), QStringLiteral("Perdu")}),
                           QStringLiteral("R9"), QStringLiteral("F9"), QString(), QString(), QString(),
                           QString(), QString(), QString(), QString(), QString(), QString(),
                           QStringLiteral("45000"), QStringLiteral("45000"), QStringLiteral("0")};
    // The description is the last value of the group line, so it has no fixed width and 250
    // characters pass uncut.
    const Block title = {ComposeGroupLine({QString(), QString(), QString(), QString(250, QLatin1Char('t'))}),
                         QString(), kGroupTitle, blanks20, blanks20, QString(),
                         QString(), QString(), QString(), QString(), QString(), QString(),
                         QStringLiteral("45000"), QStringLiteral("45000"), QStringLiteral("0")};
    // A group's amount travels in the last line of the block, the one read as the forced price,
    // and kGroupAmount in the family line tells it from an article.
    const Block amount = {ComposeGroupLine({QStringLiteral("1,000"), QStringLiteral("03"), QStringLiteral("Groupes.grp"),
                                            QStringLiteral("Mur")}),
                          QStringLiteral("G1").leftJustified(20), kGroupAmount, blanks20, blanks20, QStringLiteral("m2"),
                          QString(), QString(), QString(), QString(), QString(), QString(),
                          QStringLiteral("45000"), QStringLiteral("45000"), QStringLiteral("123,5")};
    const QString first = article[0];
    EXPECT_EQ(first.mid(0, 10), QStringLiteral("2,5       "));
    EXPECT_EQ(first.mid(10, 10), QStringLiteral("03        "));
    EXPECT_EQ(first.mid(20, 80), QStringLiteral("Base.zxb").leftJustified(80));
    EXPECT_EQ(first.mid(100), QStringLiteral("Brique{{[]}}"));
    EXPECT_EQ(title[0].left(100), QString(100, QLatin1Char(' ')));
    EXPECT_EQ(missing[0].mid(10, 90), QString(90, QLatin1Char(' ')));
    Write(path, {article, missing, title, amount});
    Contents c;
    ASSERT_TRUE(Read(path, BlockKind::Group, c));
    ASSERT_EQ(c.blocks.size(), 4u);
    // Read returns the lines unchanged, with their padding: the reference "G1" still has its 20
    // characters in the fourth block. Converting and trimming are left to ParseBlock.
    EXPECT_EQ(c.blocks[0], article);
    EXPECT_EQ(c.blocks[3], amount);
    const Record a = ParseBlock(c.blocks[0], BlockKind::Group);
    EXPECT_DOUBLE_EQ(a.quantity, 2.5);
    EXPECT_EQ(a.pathNumber, 3);
    EXPECT_EQ(a.baseName, QStringLiteral("Base.zxb"));
    EXPECT_EQ(a.description, QStringLiteral("Brique"));
    // The mark after "Brique" is removed from the description and sets noLabour. It also overrides
    // the block's own lines: the time 0,5 and its kind 2 are both read as 0.
    EXPECT_TRUE(a.noLabour);
    EXPECT_EQ(a.timePerUnit, 0);
    EXPECT_EQ(a.timeKind, 0);
    const Record t = ParseBlock(c.blocks[2], BlockKind::Group);
    EXPECT_EQ(t.familly, kGroupTitle);
    EXPECT_EQ(t.description, QString(250, QLatin1Char('t')));
    // A blank path number reads as 0, so a title points to no base.
    EXPECT_EQ(t.pathNumber, 0);
    const Record m = ParseBlock(c.blocks[3], BlockKind::Group);
    EXPECT_EQ(m.familly, kGroupAmount);
    EXPECT_DOUBLE_EQ(m.forcedPrice, 123.5);
}

TEST_F(TransferFileTest, AFileCutShortOrForeignIsToldApart) {
    // The header announces 3 blocks but one line follows, less than a whole block. Read still
    // succeeds and reports the file as well formed, so a caller has to compare count with the
    // number of blocks to notice the cut.
    fs::WriteTextLines(path, {kHeader, QStringLiteral("3"), QStringLiteral("seule ligne")});
    Contents c;
    ASSERT_TRUE(Read(path, BlockKind::Standard, c));
    EXPECT_TRUE(c.wellFormed);
    EXPECT_EQ(c.count, 3);
    EXPECT_TRUE(c.blocks.empty());
    fs::WriteTextLines(path, {QStringLiteral("autre chose"), QStringLiteral("1")});
    ASSERT_TRUE(Read(path, BlockKind::Standard, c));
    // The same Contents object was well formed a moment ago, so Read has to overwrite the flag. A
    // foreign file can be read but is not well formed; a missing one makes Read itself return
    // false.
    EXPECT_FALSE(c.wellFormed);
    fs::Kill(path);
    EXPECT_FALSE(Read(path, BlockKind::Standard, c));
}

} // namespace
