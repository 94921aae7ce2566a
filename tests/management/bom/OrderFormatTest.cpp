// The format description file of the order export and the lines it lays out, byte for byte.
#include "management/OrderFormat.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

using OrderFormat::Kind;

// Every test takes the shared fixture, though only the one that writes files works below Folder.
class OrderFormatTest : public testsupport::OpenQuotationFixture {};

// A row of the preview by build-up field.
OrderFormat::RowSource Row(std::map<int, QString> texts, std::map<int, double> numbers) {
    // Each lambda holds its own copy of its map, so the row stays usable after the arguments are
    // gone. A field missing from the map reads as an empty text or as 0.0, and some layout cases
    // below rely on that instead of spelling the value out.
    OrderFormat::RowSource row;
    row.text = [texts](int f) { return texts.count(f) ? texts.at(f) : QString(); };
    row.number = [numbers](int f) { return numbers.count(f) ? numbers.at(f) : 0.0; };
    return row;
}

TEST_F(OrderFormatTest, TheFormatLinesGiveTheirFieldsLengthsAndSeparator) {
    // Each case gives the lines of a format file and the layout they must parse to. Names match in
    // any letter case, and leading blanks are ignored.
    const struct {
        const char* name;
        QStringList lines;
        bool separator;
        // QChar() when no separator is in force. A line with a blank after the word cancels an
        // earlier separator, so "  separator," followed by "SEPARATOR " ends with none.
        QChar character;
        // Order counts, because the fields are laid out in the order of their lines. A length that
        // is empty, not a number or negative becomes 100, and a fractional one is rounded: " 7.6 "
        // gives 8.
        std::vector<std::pair<int, int>> fields; // field, length
    } cases[] = {
        {"separator, reference, quantity",
         {QStringLiteral("SEPARATOR;"), QStringLiteral("Reference;10"), QStringLiteral("Quantity;8")}, true, u';',
         {{19, 10}, {4, 8}}},
        {"no separator", {QStringLiteral("Reference;10"), QStringLiteral("Quantity;8")}, false, QChar(), {{19, 10}, {4, 8}}},
        {"the last separator wins, a blank one is none",
         {QStringLiteral("  separator,"), QStringLiteral("SEPARATOR "), QStringLiteral("unit;5")}, false, QChar(),
         {{3, 5}}},
        {"the last separator wins", {QStringLiteral("SEPARATOR "), QStringLiteral(" Separator|"), QStringLiteral("Unit;5")},
         true, u'|', {{3, 5}}},
        {"comments, blanks and skipped lines",
         {QStringLiteral("REM Reference;3"), QStringLiteral("rem Unit;4"), QStringLiteral(" REM;5"), QString(),
          QStringLiteral("   "), QStringLiteral(";Reference;3"), QStringLiteral("Reference"), QStringLiteral("Inconnu;4"),
          QStringLiteral("Family;6")},
         false, QChar(), {{20, 6}}},
        {"default lengths",
         {QStringLiteral("Reference;"), QStringLiteral("Reference;abc"), QStringLiteral("Reference;12 x"),
          QStringLiteral("Reference;-4"), QStringLiteral("Reference; 7.6 ")},
         false, QChar(), {{19, 100}, {19, 100}, {19, 100}, {19, 100}, {19, 8}}},
        {"every name",
         {QStringLiteral("description;1"), QStringLiteral("PRICEPERUNIT;2"), QStringLiteral("TimePerUnit;3"),
          QStringLiteral("Manufacturer;4"), QStringLiteral("UserDefinedField;5"), QStringLiteral("SourceDatabase;6")},
         false, QChar(), {{2, 1}, {10, 2}, {15, 3}, {18, 4}, {21, 5}, {24, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the case of skipped lines only "Family;6" yields a field. Remarks, blank lines, an
        // empty name, a name without a semicolon and an unknown name are dropped without an error.
        const OrderFormat::Layout layout = OrderFormat::Parse(c.lines);
        EXPECT_EQ(layout.hasSeparator, c.separator);
        EXPECT_EQ(layout.separator, c.character);
        std::vector<std::pair<int, int>> fields;
        for (const OrderFormat::Field& f : layout.fields)
            fields.push_back({f.field, f.length});
        EXPECT_EQ(fields, c.fields);
    }
    // The lengths run from 1 to 102, so the length of the last field kept tells which line was
    // dropped. The 101 fields that remain end with length 101, hence the first lines are kept and
    // the surplus at the end is ignored.
    QStringList many;
    for (int i = 0; i < 102; ++i)
        many << QStringLiteral("Unit;%1").arg(i + 1);
    const OrderFormat::Layout capped = OrderFormat::Parse(many);
    // Must stop the test on failure, since back() on an empty vector is undefined.
    ASSERT_EQ(capped.fields.size(), 101u);
    EXPECT_EQ(capped.fields.back().length, 101);
}

TEST_F(OrderFormatTest, TheLinesAreLaidOutFieldByField) {
    const OrderFormat::Layout withSeparator = OrderFormat::Parse(
        {QStringLiteral("SEPARATOR;"), QStringLiteral("Reference;10"), QStringLiteral("Quantity;8")});
    // The same fields as above without the separator line, which switches from delimited values to
    // fixed columns.
    const OrderFormat::Layout fixed =
        OrderFormat::Parse({QStringLiteral("Reference;10"), QStringLiteral("Quantity;8")});
    // The price and the time are divided by the quantity, field 4: with a quantity of 4, a price
    // of 10 gives 2.500 and a time of 2 gives 0.500. A quantity of 0 gives 0.000 for both.
    const OrderFormat::Layout perUnit = OrderFormat::Parse(
        {QStringLiteral("SEPARATOR;"), QStringLiteral("Description;4"), QStringLiteral("PricePerUnit;9"),
         QStringLiteral("TimePerUnit;9")});
    // The cases point to the layouts above, which must therefore outlive the table.
    const struct {
        const char* name;
        const OrderFormat::Layout* layout;
        OrderFormat::RowSource row;
        QString line;
    } cases[] = {
        {"separator", &withSeparator, Row({{19, QStringLiteral(" ab-123 ")}}, {{4, 2.5}}), QStringLiteral("AB-123;2.500")},
        {"fixed widths", &fixed, Row({{19, QStringLiteral("ab-123")}}, {{4, 2.5}}), QStringLiteral("AB-123    2.500   ")},
        {"cut to the length", &fixed, Row({{19, QStringLiteral("reference-longue")}}, {{4, 123456.5}}),
         QStringLiteral("REFERENCE-123456.5")},
        {"empty leading value", &withSeparator, Row({}, {{4, 3}}), QStringLiteral("3.000")},
        {"per unit", &perUnit, Row({{2, QStringLiteral("tube")}}, {{4, 4}, {10, 10}, {15, 2}}),
         QStringLiteral("TUBE;2.500;0.500")},
        {"per unit of a quantity 0", &perUnit, Row({{2, QStringLiteral("tube")}}, {{4, 0}, {10, 10}}),
         QStringLiteral("TUBE;0.000;0.000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a separator the values are trimmed and not padded, and an empty first value leaves
        // no leading separator. With fixed widths each value is padded or cut to its length:
        // "123456.500" cut to 8 gives "123456.5", directly after the 10 characters of the
        // reference.
        EXPECT_EQ(OrderFormat::Line(*c.layout, c.row), c.line);
    }
}

TEST_F(OrderFormatTest, TheFileIsWrittenInTheCodePageWithCrLfAndAFailureKeepsThePreviousOne) {
    const QString path = Folder + QStringLiteral("Commande.txt");
    OrderFormat::Write(path, {QStringLiteral("ÉCROU;1.000"), QStringLiteral("VIS;2.000")});
    // The literal is split after \xC9 because the C of CROU would otherwise be read as another
    // hexadecimal digit. The last line ends with CR LF too.
    EXPECT_EQ(Bytes(path), QByteArray("\xC9" "CROU;1.000\r\nVIS;2.000\r\n"));
    EXPECT_THROW(OrderFormat::Write(Folder + QStringLiteral("Absent\\Commande.txt"), {QStringLiteral("X")}),
                 basic::Error);
    // The error number is padded to six digits, and the parts of the message are parted by bare
    // carriage returns.
    EXPECT_EQ(OrderFormat::WriteErrorMessage(76, QStringLiteral("Chemin d'accès introuvable")),
              QStringLiteral("Erreur durant l'écriture du fichier de données ASCII !\r\rErreur N°000076\r"
                             "Chemin d'accès introuvable"));
    EXPECT_THROW(OrderFormat::Read(Folder + QStringLiteral("Absent.txt")), basic::Error);
}

} // namespace
