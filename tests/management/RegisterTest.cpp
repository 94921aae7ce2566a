/*
 * Checks the register file behind the quotation window, and the rules that turn its stored values
 * into what the window shows. The file tests build a register, let ManagementRegister create, open
 * or write it, and then read fields, indexes and rows back through the database layer directly.
 * That detour matters because opening through ManagementRegister may itself upgrade the file. The
 * last test needs no file: it runs tables of inputs and expected results through the rules for
 * letters, dates, amounts, contacts, addresses, declarations and keys.
 */
#include "tests/management/ManagementFixture.h"

#include "platform/basic/Regional.h"
#include "platform/db/TableDef.h"
#include "platform/db/Values.h"

#include <cmath>

namespace {

using testsupport::ManagementFixture;
using testsupport::RegisterContent;
using testsupport::RegisterQuotation;
using testsupport::RegisterVersion;
namespace rules = ManagementRules;

// The helpers open the file through the workspace and close it again before they return, so they
// can be called between two openings by the code under test. They give back plain strings, which
// makes a failed comparison readable.
class RegisterTest : public ManagementFixture {
protected:
    // Describes a field by name, type number and size in the table's order, so a moved field fails
    // as well as a changed one. It does not go through ManagementRegister::Open: that would
    // upgrade an older file before its fields were counted.
    static QStringList Fields(const QString& path, const QString& table) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        QStringList names;
        const db::TableDefPtr t = d->TableDefs()[table];
        for (int i = 0; i < t->Fields().Count(); ++i) {
            const db::Field f = t->Fields()[i];
            names << QStringLiteral("%1 %2 %3").arg(f.Name()).arg(f.Type()).arg(f.Size());
        }
        d->Close();
        return names;
    }
    // Gives the index name with its fields in key order, as in
    // VersionIndex(VS-VirtualNumber,VS-VersionNumber).
    static QStringList Indexes(const QString& path, const QString& table) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        QStringList names;
        const db::TableDefPtr t = d->TableDefs()[table];
        for (int i = 0; i < t->Indexes().Count(); ++i)
            names << t->Indexes()[i].Info().name + u'(' + t->Indexes()[i].Info().fields.join(u',') + u')';
        d->Close();
        return names;
    }
    // The summary fields of a quotation row: last estimator, last manager, result, amount, currency.
    static QStringList Summary(double key) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(Register, false, true);
        // The key is passed as a parameter, so the number need not be written as text in the
        // statement. The column order here is the order of the expected lists in the tests.
        const db::RecordsetPtr r = d->OpenRecordset(
            QStringLiteral("SELECT \"QUO-LastQuoteNumber\", \"QUO-LastManageNumber\", \"QUO-LastResult\", "
                           "\"QUO-LastAmount\", \"QUO-LastCurrency\" FROM \"Quotation\" WHERE "
                           "\"QUO-VirtualNumber\" = ?"),
            db::dbOpenSnapshot, {key});
        QStringList values;
        // A null is spelled out, because an unset field and a stored 0 mean different things: the
        // upgrade writes 0 where nobody is named and leaves null in a row it skips.
        for (int i = 0; i < 5; ++i)
            values << (db::IsNull(r->Fields(i).Value()) ? QStringLiteral("null")
                                                        : r->Fields(i).Value().toString());
        r->Close();
        d->Close();
        return values;
    }
};

// A register made by the builder holds the six tables with the sizes the window writes and the
// six indexes the cursors stand on.
TEST_F(RegisterTest, TheBuilderMakesTheSixTablesTheirFieldsAndTheirIndexes) {
    ManagementRegister::Create(Register);
    using db::dbDate, db::dbDouble, db::dbInteger, db::dbLong, db::dbMemo, db::dbText;
    // Same format as Fields, so expected and actual can be compared as lists.
    const auto f = [](const char* name, int type, int size) {
        return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(name)).arg(type).arg(size);
    };
    // Eleven fields of the older layout come first, then the six summary fields from
    // QUO-LastQuoteNumber on. The upgrade appends those six in this same order, so new and
    // upgraded files end up alike.
    EXPECT_EQ(Fields(Register, QStringLiteral("Quotation")),
              QStringList({f("QUO-VirtualNumber", dbDouble, 8), f("QUO-ClientNumber", dbText, 15),
                           f("QUO-QuotationNumber", dbText, 25), f("QUO-Title", dbText, 150),
                           f("QUO-Currency", dbText, 10), f("QUO-EstimatedPrice", dbDouble, 8),
                           f("QUO-BoundDate", dbDate, 8), f("QUO-DelayedDate", dbDate, 8),
                           f("QUO-ProjectKindNumber", dbDouble, 8), f("QUO-StoredState", dbInteger, 2),
                           f("QUO-Comments", dbMemo, 0), f("QUO-LastQuoteNumber", dbDouble, 8),
                           f("QUO-LastManageNumber", dbDouble, 8), f("QUO-LastResult", dbInteger, 2),
                           f("QUO-LastAmount", dbDouble, 8), f("QUO-LastCurrency", dbText, 10),
                           f("QUO-FreeField", dbText, 10)}));
    // One row per revision, and one more for the result. The quotation's key is repeated in
    // VS-VirtualNumber.
    EXPECT_EQ(
        Fields(Register, QStringLiteral("VersionTable")),
        QStringList({f("VS-VirtualNumber", dbDouble, 8), f("VS-VersionNumber", dbInteger, 2),
                     f("VS-StdPrice", dbDouble, 8), f("VS-PriceVs1", dbDouble, 8),
                     f("VS-PriceVs2", dbDouble, 8), f("VS-PriceVs3", dbDouble, 8),
                     f("VS-PriceVs4", dbDouble, 8), f("VS-TextVs1", dbText, 70), f("VS-TextVs2", dbText, 70),
                     f("VS-TextVs3", dbText, 70), f("VS-TextVs4", dbText, 70), f("VS-Currency", dbText, 10),
                     f("VS-WhoQuoteNumber", dbDouble, 8), f("VS-WhoManageNumber", dbDouble, 8),
                     f("VS-VersionDate", dbDate, 8), f("VS-QualityNumber", dbLong, 4),
                     f("VS-Comments", dbMemo, 0), f("VS-Result", dbInteger, 2)}));
    EXPECT_EQ(
        Fields(Register, QStringLiteral("Client")),
        QStringList({f("CLI-Number", dbText, 15), f("CLI-Company", dbText, 50), f("CLI-Address", dbText, 246),
                     f("CLI-ContactName", dbText, 70), f("CLI-Telephone", dbText, 20),
                     f("CLI-TeleFax", dbText, 20), f("CLI-Email", dbText, 40)}));
    EXPECT_EQ(Fields(Register, QStringLiteral("ProjectKindTable")),
              QStringList({f("ProjectKindNumber", dbDouble, 8), f("ProjectKindString", dbText, 50)}));
    EXPECT_EQ(Fields(Register, QStringLiteral("WhoQuoteTable")),
              QStringList({f("WhoQuoteNumber", dbDouble, 8), f("WhoQuoteString", dbText, 50)}));
    EXPECT_EQ(Fields(Register, QStringLiteral("WhoManageTable")),
              QStringList({f("WhoManageNumber", dbDouble, 8), f("WhoManageString", dbText, 50)}));
    EXPECT_EQ(Indexes(Register, QStringLiteral("Quotation")),
              QStringList(QStringLiteral("QuotationIndex(QUO-VirtualNumber)")));
    // The only index here with two fields: a quotation has several version rows, and the pair
    // finds one of them or walks through them in version order.
    EXPECT_EQ(Indexes(Register, QStringLiteral("VersionTable")),
              QStringList(QStringLiteral("VersionIndex(VS-VirtualNumber,VS-VersionNumber)")));
    EXPECT_EQ(Indexes(Register, QStringLiteral("Client")),
              QStringList(QStringLiteral("ClientIndex(CLI-Number)")));
    EXPECT_EQ(Indexes(Register, QStringLiteral("ProjectKindTable")),
              QStringList(QStringLiteral("ProjectKindIndex(ProjectKindNumber)")));
    EXPECT_EQ(Indexes(Register, QStringLiteral("WhoQuoteTable")),
              QStringList(QStringLiteral("WhoQuoteIndex(WhoQuoteNumber)")));
    EXPECT_EQ(Indexes(Register, QStringLiteral("WhoManageTable")),
              QStringList(QStringLiteral("WhoManageIndex(WhoManageNumber)")));
    // An existing file is never replaced.
    EXPECT_THROW(ManagementRegister::Create(Register), basic::Error);
}

// The first start lays out one empty register where the defaults dialog looks first.
TEST_F(RegisterTest, TheFirstStartLaysOutAnEmptyRegisterOnceAndNeverReplacesIt) {
    const QString path = ManagementRegister::DefaultPath();
    EXPECT_EQ(path, QStringLiteral("C:\\ZX6\\GESTION\\Gestion.zxc"));
    ManagementRegister::LayOutDefault();
    ASSERT_TRUE(fs::FileExists(path));
    // Adds a client as a marker: if the second call replaced the file, the count below would be 0
    // and not 1.
    testsupport::AddToRegister(path, {{{QStringLiteral("C1")}}});
    ManagementRegister::LayOutDefault();
    EXPECT_EQ(Rows(path, QStringLiteral("Client")), 1);
}

// The older layout gets the six summary fields at its first opening, each quotation row with a key
// filled from its last version row; the newer layout, and one of twelve fields, are left alone.
TEST_F(RegisterTest, AnOlderRegisterIsUpgradedFromTheLastVersionRowOfEachQuotation) {
    RegisterContent c;
    c.quotations = {
        RegisterQuotation{1.5, QStringLiteral("C1"), QStringLiteral("R"), {}, QStringLiteral("EUR"), 100},
        RegisterQuotation{2.5, QStringLiteral("C1"), QStringLiteral("V"), {}, QStringLiteral("CHF"), 200},
        RegisterQuotation{3.5, QStringLiteral("C1"), QStringLiteral("N"), {}, QStringLiteral("USD"), 300},
        RegisterQuotation{0, QStringLiteral("C1"), QStringLiteral("Z"), {}, QStringLiteral("EUR"), 400}};
    // Quotation 1.5 has two revisions and a result row. The result row has the highest version
    // number and is therefore the last, whatever the revisions hold.
    RegisterVersion r1{1.5, 1, 110};
    r1.whoQuote = 7;
    RegisterVersion r2{1.5, 2, 120};
    r2.whoQuote = 8;
    RegisterVersion won{1.5, rules::kResultRow, 130};
    won.whoManage = 9;
    won.result = 1;
    won.currency = QStringLiteral("GBP");
    // Quotation 2.5 has no result row, so its second revision is the last. Quotation 3.5 gets no
    // version row at all.
    RegisterVersion v1{2.5, 1, 210};
    RegisterVersion v2{2.5, 2, 220};
    v2.whoQuote = 5;
    v2.currency = QStringLiteral("CHF");
    c.versions = {r1, r2, won, v1, v2};
    // The last argument asks for the older layout, whose quotation table has eleven fields, as
    // checked next.
    testsupport::BuildRegister(Register, c, true);
    EXPECT_EQ(Fields(Register, QStringLiteral("Quotation")).size(), 11);

    // Opening is enough to upgrade the file; it is closed at once so that the helpers read what
    // was written.
    ManagementRegister::Open(Register)->Close();
    // The numbers are type and size: 7 8 is a double, 3 2 an integer, 10 10 a text of ten
    // characters. The first eleven fields are taken from the table itself, so the check bears on
    // the six that follow and on their order.
    EXPECT_EQ(Fields(Register, QStringLiteral("Quotation")),
              Fields(Register, QStringLiteral("Quotation")).mid(0, 11) +
                  QStringList(
                      {QStringLiteral("QUO-LastQuoteNumber 7 8"), QStringLiteral("QUO-LastManageNumber 7 8"),
                       QStringLiteral("QUO-LastResult 3 2"), QStringLiteral("QUO-LastAmount 7 8"),
                       QStringLiteral("QUO-LastCurrency 10 10"), QStringLiteral("QUO-FreeField 10 10")}));
    // Taken from the result row alone: manager 9, result 1, 130 GBP. The estimator is 0 and not
    // the 8 of revision 2, so nothing is carried over from earlier rows.
    EXPECT_EQ(Summary(1.5), QStringList({"0", "9", "1", "130", "GBP"}));
    // From revision 2: estimator 5 and 220 CHF, with 0 for the manager and the result it does not
    // have.
    EXPECT_EQ(Summary(2.5), QStringList({"5", "0", "0", "220", "CHF"}));
    // Without a version row, the amount and the currency are those of the quotation itself, 300
    // USD.
    EXPECT_EQ(Summary(3.5), QStringList({"0", "0", "0", "300", "USD"}));
    // The row without a key is skipped: its summary stays unset.
    EXPECT_EQ(Summary(0), QStringList({"null", "null", "null", "null", "null"}));

    // A register of the newer layout is not touched: a summary that disagrees with its versions stays.
    Execute(
        Register,
        QStringLiteral("UPDATE \"Quotation\" SET \"QUO-LastAmount\" = 1 WHERE \"QUO-VirtualNumber\" = 1.5"));
    ManagementRegister::Open(Register)->Close();
    // The result row still says 130, so a second fill would have put that back.
    EXPECT_EQ(Summary(1.5)[3], QStringLiteral("1"));
}

TEST_F(RegisterTest, AnEmptyOlderRegisterGetsTheFieldsAndOneOfTwelveFieldsIsNotUpgraded) {
    testsupport::BuildRegister(Register, {}, true);
    ManagementRegister::Open(Register)->Close();
    // The 11 old fields and the 6 new ones, added even though there is no row to fill.
    EXPECT_EQ(Fields(Register, QStringLiteral("Quotation")).size(), 17);
    EXPECT_EQ(Rows(Register, QStringLiteral("Quotation")), 0);

    const QString twelve = Folder + QStringLiteral("Douze.zxc");
    testsupport::BuildRegister(twelve, {}, true);
    {
        // The block lets go of the database and table handles before the register is opened below.
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(twelve);
        const db::TableDefPtr t = d->TableDefs()[QStringLiteral("Quotation")];
        // Makes eleven fields twelve. That is neither layout, and the opening must leave such a
        // table as it is: twelve fields, not eighteen.
        t->Fields().Append(t->CreateField(QStringLiteral("QUO-Extra"), db::dbDouble));
        d->Close();
    }
    ManagementRegister::Open(twelve)->Close();
    EXPECT_EQ(Fields(twelve, QStringLiteral("Quotation")).size(), 12);
}

// A comment goes in pieces of 128 characters, the last filled up with blanks; it reads back as
// typed.
TEST_F(RegisterTest, MemosAreStoredInPiecesOf128CharactersAndReadBackWithoutThePadding) {
    testsupport::BuildRegister(Register,
                               {{}, {RegisterQuotation{1.5, QStringLiteral("C1"), QStringLiteral("M")}}});
    struct Case {
        int length;
        int stored;
    };
    // The stored length is the text's rounded up to a multiple of 128: 129 characters take two
    // pieces, 256. Exactly 128 needs no second piece, and an empty text stores nothing, not a
    // piece of blanks.
    for (const Case& k : {Case{0, 0}, Case{1, 128}, Case{128, 128}, Case{129, 256}, Case{130, 256}}) {
        const QString text = QString(k.length, u'x');
        {
            auto r = ManagementRegister::Open(Register);
            // The cursor must stand on the row before Edit, and a field is written between Edit
            // and Update; the second write therefore needs an Edit of its own.
            ASSERT_TRUE(r->SeekQuotation(1.5));
            r->QuotationRecordset->Edit();
            // A former comment is replaced, and the empty text empties the field.
            ManagementRegister::AppendMemoInPieces(
                r->QuotationRecordset->Fields(QStringLiteral("QUO-Comments")), QStringLiteral("ancien"));
            r->QuotationRecordset->Update();
            r->QuotationRecordset->Edit();
            ManagementRegister::AppendMemoInPieces(
                r->QuotationRecordset->Fields(QStringLiteral("QUO-Comments")), text);
            r->QuotationRecordset->Update();
            // Finds the row again, so that the memo read is the stored one and not what is left in
            // the edit buffer.
            ASSERT_TRUE(r->SeekQuotation(1.5));
            EXPECT_EQ(
                ManagementRegister::ReadMemo(r->QuotationRecordset->Fields(QStringLiteral("QUO-Comments"))),
                text)
                << k.length;
            r->Close();
        }
        // Read after the register is closed and without ReadMemo, so the padding is still there to
        // be counted. For length 1, a former comment that had been kept would make 256 and not
        // 128.
        const QString stored =
            Registered(QStringLiteral("SELECT \"QUO-Comments\" FROM \"Quotation\"")).toString();
        EXPECT_EQ(stored.size(), k.stored) << k.length;
        // The rule used for comparing must pad as the writing does, or an unchanged comment would
        // look changed.
        EXPECT_EQ(stored, rules::PaddedMemo(text));
        EXPECT_TRUE(stored.startsWith(text));
    }
}

// The rules on values, each a table of the Parts' cases.
TEST_F(RegisterTest, TheRulesOnValues) {
    // Revision letters.
    for (auto [index, letter] : std::vector<std::pair<int, const char*>>{
             {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {699, "ZX"}, {701, "ZZ"}})
        EXPECT_EQ(rules::RevisionLetter(index), QString::fromLatin1(letter)) << index;

    // Dates and times of the masked boxes.
    struct DateCase {
        // The texts are as the masked boxes hold them: blanks where nothing was typed, the
        // separators always there.
        const char* date;
        const char* time;
        rules::Moment moment;
        // Compared only for a good moment; for the two others it is just a filler.
        double value;
    };
    const double june15 = basic::DateSerial(2024, 6, 15);
    // Each part is checked against fixed limits, and what passes is then added up. Day 31 is
    // accepted in any month and runs over: 31.02.2024 is 2 March, as that February has 29 days.
    // Years go from 1996 to 2049, hours to 24 and minutes to 60, so 31.12.2049 24:60 is 01:00 on 1
    // January 2050. Without a date the moment is empty, even with a time; without a time it is
    // midnight.
    for (const DateCase& k : {
             DateCase{"  .  .    ", "10:00", rules::Moment::Empty, 0},
             DateCase{"31.02.2024", "  :  ", rules::Moment::Good, basic::DateSerial(2024, 3, 2)},
             DateCase{"15.06.1995", "  :  ", rules::Moment::Bad, 0},
             DateCase{"15.06.2050", "  :  ", rules::Moment::Bad, 0},
             DateCase{"15.06.1996", "  :  ", rules::Moment::Good, basic::DateSerial(1996, 6, 15)},
             DateCase{"15.06.2024", "24:00", rules::Moment::Good, basic::DateSerial(2024, 6, 16)},
             DateCase{"31.12.2049", "24:60", rules::Moment::Good, basic::DateSerial(2050, 1, 1) + 1.0 / 24},
             DateCase{"15.13.2024", "  :  ", rules::Moment::Bad, 0},
             DateCase{"00.06.2024", "  :  ", rules::Moment::Bad, 0},
             DateCase{"15.06.2024", "25:00", rules::Moment::Bad, 0},
             DateCase{"15.06.2024", "10:61", rules::Moment::Bad, 0},
             DateCase{"15.06.2024", "10:30", rules::Moment::Good, june15 + 10.5 / 24},
             DateCase{"15.06.2   ", "  :  ", rules::Moment::Bad, 0},
         }) {
        double value = -1;
        EXPECT_EQ(rules::ParseMaskedDateTime(QString::fromLatin1(k.date), QString::fromLatin1(k.time), value),
                  k.moment)
            << k.date << " " << k.time;
        if (k.moment == rules::Moment::Good) {
            // Times are fractions of a day, such as 10.5 / 24 for 10:30, and not exact in binary;
            // the tolerance is less than a tenth of a millisecond.
            EXPECT_NEAR(value, k.value, 1e-9) << k.date << " " << k.time;
        }
    }

    // Amounts with the regional separator.
    DecimalSeparator = QStringLiteral(",");
    // Lives until the end of the test, so the checks further down run under it too.
    // DecimalSeparator is a separate setting and is put back by hand after the amounts.
    basic::ScopedRegional french(basic::RegionalSettings::French());
    struct AmountCase {
        const char* text;
        // No value means that the text is refused, which is not the same as 0: an empty box and a
        // lone minus count as 0, while a minus with only a separator is refused.
        std::optional<double> value;
    };
    for (const AmountCase& k : {AmountCase{"", 0.0}, AmountCase{"-", 0.0}, AmountCase{"12,5", 12.5},
                                AmountCase{",5", 0.5}, AmountCase{"-3,25", -3.25}, AmountCase{" 7 ", 7.0},
                                AmountCase{"-,", std::nullopt}, AmountCase{"abc", std::nullopt}})
        EXPECT_EQ(rules::ParseDeclaredAmount(QString::fromLatin1(k.text)), k.value) << k.text;
    // The counterpart of reading an empty text as 0: a zero amount shows as an empty box.
    EXPECT_EQ(rules::AmountText(0), QString());
    EXPECT_EQ(rules::AmountText(1234.5), QStringLiteral("1234,50"));
    // Shared by the whole program, so the comma must not stay behind for later tests.
    DecimalSeparator = QStringLiteral(".");

    // The contact's title.
    struct ContactCase {
        const char* contact;
        // No value when the contact gives no title, in which case the name is the stored text
        // unchanged.
        std::optional<QString> title;
        const char* name;
    };
    // The first word is looked up as a title without regard to case and comes back in its usual
    // spelling, with the blanks after it removed. If it is no title but another word follows,
    // Monsieur is assumed and the name stays whole. A single word has no title, and neither has a
    // text that begins with a blank, which is kept.
    for (const ContactCase& k :
         {ContactCase{"MADAME Durand", QStringLiteral("Madame"), "Durand"},
          ContactCase{"madame  Claire Durand", QStringLiteral("Madame"), "Claire Durand"},
          ContactCase{"MESDEMOISELLES Roux", QStringLiteral("Mesdemoiselles"), "Roux"},
          ContactCase{"Jean Dupont", QStringLiteral("Monsieur"), "Jean Dupont"},
          ContactCase{"Dupont", std::nullopt, "Dupont"}, ContactCase{" Dupont", std::nullopt, " Dupont"}}) {
        const rules::Contact c = rules::SplitContact(QString::fromUtf8(k.contact));
        EXPECT_EQ(c.title, k.title) << k.contact;
        EXPECT_EQ(c.name, QString::fromUtf8(k.name)) << k.contact;
    }

    // The address: empty parts kept, each part trimmed, and split back.
    EXPECT_EQ(rules::JoinAddress(QStringLiteral(" 1 rue Haute "), QString(), QStringLiteral("Paris ")),
              QStringLiteral("1 rue Haute |  | Paris"));
    struct AddressCase {
        const char* stored;
        const char* street;
        // Unset when the text has no separator at all; an empty text when the part is there but
        // blank.
        std::optional<QString> zip, town;
    };
    // The bar separates with or without blanks around it. One bar is enough to set both parts: "1
    // rue Haute|75001" gives the postcode and an empty town.
    for (const AddressCase& k :
         {AddressCase{"1 rue Haute |  | Paris", "1 rue Haute", QString(), QStringLiteral("Paris")},
          AddressCase{"1 rue Haute | 75001 | Paris", "1 rue Haute", QStringLiteral("75001"),
                      QStringLiteral("Paris")},
          AddressCase{"1 rue Haute|75001", "1 rue Haute", QStringLiteral("75001"), QString()},
          AddressCase{"1 rue Haute", "1 rue Haute", std::nullopt, std::nullopt}}) {
        const rules::Address a = rules::SplitAddress(QString::fromUtf8(k.stored));
        EXPECT_EQ(a.street, QString::fromUtf8(k.street)) << k.stored;
        EXPECT_EQ(a.zipCode, k.zip) << k.stored;
        EXPECT_EQ(a.town, k.town) << k.stored;
    }

    // The declaration the button makes.
    using D = rules::Declaration;
    // State 0 has no opening yet, so the opening comes first from whichever tab. From 1 to 9998
    // the tab decides: nothing on the opening's, a revision or the result on the others. At 9999
    // the result is declared and nothing is left.
    for (auto [state, tab, declaration] : std::vector<std::tuple<int, int, D>>{{0, 0, D::Opening},
                                                                               {0, 1, D::Opening},
                                                                               {0, 2, D::Opening},
                                                                               {1, 0, D::None},
                                                                               {1, 1, D::Revision},
                                                                               {1, 2, D::Result},
                                                                               {701, 1, D::Revision},
                                                                               {9998, 2, D::Result},
                                                                               {9999, 0, D::None},
                                                                               {9999, 1, D::None},
                                                                               {9999, 2, D::None}})
        EXPECT_EQ(rules::DeclarationFor(state, tab), declaration) << state << " " << tab;

    // Keys are moments to a millionth of a day; a key taken gives way to the next.
    EXPECT_EQ(rules::MomentKey(46056.43750049), 46056.4375);
    // Adds 0.000001, the smallest step between two keys. The sum may differ from the literal in
    // its last bits, which this comparison allows.
    EXPECT_DOUBLE_EQ(rules::NextMomentKey(46056.4375), 46056.437501);
}

} // namespace
