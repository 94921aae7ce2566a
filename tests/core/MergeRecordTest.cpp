// The record of a form letter's merge source, field by field, from management rows, environment
// variables and a bill total given directly: the contact, address, revision, environment and
// amount rules as tables of cases.
#include "core/MergeRecord.h"
#include "tests/support/ui/ScriptAsserts.h"

#include "platform/basic/Regional.h"

namespace {

using MergeRecord::Field;
using MergeRecord::Inputs;

// Several values are padded on purpose, as Build is expected to trim them: " C042 " gives "C042",
// and the address loses the blanks around its bars. The stored state 27 gives the two-letter
// revision "AA".
QVariantMap Quotation() {
    return {{"QUO-ClientNumber", " C042 "},
            {"QUO-QuotationNumber", "D-17"},
            {"QUO-Title", "École des Tilleuls"},
            {"QUO-Company", "Mairie de Lens"},
            {"QUO-Contact", "MADAME Durand"},
            {"QUO-Telephone", "03 21 00 00 00"},
            {"QUO-Telefax", "03 21 00 00 01"},
            {"QUO-Email", "mairie@lens.fr"},
            {"QUO-Address", " 1 place Jean Jaurès | 62300 | Lens "},
            {"QUO-StoredState", 27}};
}

// The price and text columns are numbered differently: VS-StdPrice feeds GES_PrixVersion1 and
// VS-PriceVs1 feeds GES_PrixVersion2, while VS-TextVs1 feeds GES_TexteVersion1. The numbers 7 and
// "12" come out padded to four digits, "0007" and "0012".
QVariantMap Version() {
    return {{"VS-VersionNumber", 7},       {"VS-WhoQuoteString", "Martin"}, {"VS-QualityNumber", "12"},
            {"VS-WhoManageString", "Leroy"}, {"VS-Currency", "EUR"},      {"VS-StdPrice", "1000"},
            {"VS-PriceVs1", "1100"},       {"VS-PriceVs2", "1200"},       {"VS-PriceVs3", "1300"},
            {"VS-TextVs1", "Base"},        {"VS-TextVs2", "Variante 1"},  {"VS-TextVs3", "Variante 2"},
            {"VS-TextVs4", "Variante 3"},  {"VS-VersionDate", "12/03/2026"}, {"VS-VersionTime", "10:30"},
            {"VS-Comments", " Remis en main propre "}, {"VS-Result", 1}};
}

// Returns the first field of that name. A missing field gives "<absent>", so that it can't pass
// for one that is there but empty.
QString Value(const std::vector<Field>& fields, const QString& name) {
    for (const Field& f : fields)
        if (f.name == name)
            return f.value;
    return QStringLiteral("<absent>");
}

// Keeps the order and any duplicates, so comparing this list with the expected names checks the
// columns, their order and that there are no extra ones.
QStringList Names(const std::vector<Field>& fields) {
    QStringList names;
    for (const Field& f : fields)
        names << f.name;
    return names;
}

// The order counts twice: it is the expected column order, and other tests cut this list by
// position. Indexes 0 and 1 come from the path, 2 to 13 from the quotation row and 14 to 30 from
// the version row. Inserting a name means adjusting those cuts.
const QStringList kFixedBefore = {
    "ENV_NomDeFichier",   "ENV_CheminDeFichier", "GES_Num_Client",     "GES_Num_Devis",
    "GES_Libelle_Devis",  "GES_Societe_Client",  "GES_Nom_Contact",    "GES_Tel_Client",
    "GES_Fax_Client",     "GES_Email_Client",    "GES_Ville_Client",   "GES_ZipCode_Client",
    "GES_Adresse_Client", "GES_Revision_Devis",  "GES_Num_Révision",   "GES_Nom_Chiffreur",
    "GES_Numéro_AQ",      "GES_Nom_Chargé_affaire", "GES_Monnaie",     "GES_PrixVersion1",
    "GES_PrixVersion2",   "GES_PrixVersion3",    "GES_PrixVersion4",   "GES_TexteVersion1",
    "GES_TexteVersion2",  "GES_TexteVersion3",   "GES_TexteVersion4",  "GES_Date",
    "GES_Heure",          "GES_Commentaire",     "GES_Résultat"};
// GES_ContactSex stands among the amounts but is drawn from the quotation's contact, not from the
// bill. It therefore empties with the quotation row and stays filled when the bill has no total.
const QStringList kAmounts = {"MAI_PVBordereau", "MAI_PVBordereauEnLettres", "GES_ContactSex",
                              "TVA_PVBordereau", "TVA_PVBordereauEnLettres", "TTC_PVBordereau",
                              "TTC_PVBordereauEnLettres"};

// The common starting point: each test takes a fresh copy and changes just the inputs it is about.
// At 19.6 % the total of 1000 gives 196 of tax and 1196 with tax. No environment variable is
// named, so no column is added between the fixed ones and the amounts.
Inputs Filled() {
    Inputs in;
    in.quotationPath = QStringLiteral("C:\\DEVIS\\Lens\\Ecole.DEV");
    in.quotation = Quotation();
    in.version = Version();
    in.billTotal = 1000;
    in.taxRate = 19.6;
    in.decimalSeparator = QStringLiteral(",");
    return in;
}

// Both rows filled, no environment variable: every field in its column's order, the amounts right
// after the revision's result.
TEST(MergeRecordTest, BothRowsGiveEveryFieldInOrder) {
    basic::ScopedRegional french{basic::RegionalSettings::French()};
    const std::vector<Field> fields = MergeRecord::Build(Filled());
    EXPECT_EQ(Names(fields), kFixedBefore + kAmounts);
    // The values are compared by position, so the literals below must follow kFixedBefore and then
    // kAmounts, 38 in all.
    const QStringList values = [&] {
        QStringList v;
        for (const Field& f : fields)
            v << f.value;
        return v;
    }();
    // The path is cut after its last backslash, which stays with the folder. The address is stored
    // as street, postal code, city but its fields come out as city, postal code, street. "MADAME
    // Durand" is split in two: "Durand" here among the contact fields, and "Madame" between the
    // amounts.
    EXPECT_EQ(values, (QStringList{"Ecole.DEV",
                                   "C:\\DEVIS\\Lens\\",
                                   "C042",
                                   "D-17",
                                   "École des Tilleuls",
                                   "Mairie de Lens",
                                   "Durand",
                                   "03 21 00 00 00",
                                   "03 21 00 00 01",
                                   "mairie@lens.fr",
                                   "Lens",
                                   "62300",
                                   "1 place Jean Jaurès",
                                   "AA",
                                   "0007",
                                   "Martin",
                                   "0012",
                                   "Leroy",
                                   "EUR",
                                   "1000",
                                   "1100",
                                   "1200",
                                   "1300",
                                   "Base",
                                   "Variante 1",
                                   "Variante 2",
                                   "Variante 3",
                                   "12/03/2026",
                                   "10:30",
                                   "Remis en main propre",
                                   "1",
                                   "1000,00",
                                   "Mille euros.",
                                   "Madame",
                                   "196,00",
                                   "Cent quatre-vingt seize euros.",
                                   "1196,00",
                                   "Mille cent quatre-vingt seize euros."}));
}

// A register without rows, or with Null fields: the fields are there, empty; the revision of a
// row without a stored state is "A".
TEST(MergeRecordTest, MissingRowsAndNullFieldsLeaveTheirValuesEmpty) {
    // Two different kinds of emptiness: no row at all, and a row whose keys are present but hold
    // no value. They differ in one field only, the revision letters, which are empty without a row
    // and "A" for a Null state.
    Inputs none = Filled();
    none.quotation.reset();
    none.version.reset();
    Inputs nulls = Filled();
    // An invalid QVariant stands for a Null field. The keys stay in the map, so the lookup
    // succeeds and the conversion of the value is what gets tested.
    for (QVariantMap* row : {&*nulls.quotation, &*nulls.version})
        for (auto it = row->begin(); it != row->end(); ++it)
            *it = QVariant();
    for (const auto& [name, in, revision] :
         {std::tuple{"no rows", none, QString()}, std::tuple{"null fields", nulls, QStringLiteral("A")}}) {
        SCOPED_TRACE(name);
        const std::vector<Field> fields = MergeRecord::Build(in);
        EXPECT_EQ(Names(fields), kFixedBefore + kAmounts);
        for (const Field& f : fields) {
            const QString expected = f.name == QStringLiteral("GES_Revision_Devis") ? revision : QString();
            // Only the GES_ fields depend on the two rows. The ENV_ fields come from the path and
            // the MAI_, TVA_ and TTC_ ones from the bill, so they stay filled, as the two checks
            // after the loop show.
            if (f.name.startsWith(QStringLiteral("GES_"))) {
                EXPECT_EQ(f.value, expected) << f.name.toStdString();
            }
        }
        EXPECT_EQ(Value(fields, QStringLiteral("ENV_NomDeFichier")), QStringLiteral("Ecole.DEV"));
        EXPECT_EQ(Value(fields, QStringLiteral("MAI_PVBordereau")), QStringLiteral("1000,00"));
    }
}

// One table without a row: its fields are empty, the other table's as with both rows.
TEST(MergeRecordTest, EachTableWithoutARowEmptiesItsOwnFieldsOnly) {
    const std::vector<Field> full = MergeRecord::Build(Filled());
    // Takes the twelve names from GES_Num_Client to GES_Revision_Devis, then adds GES_ContactSex,
    // which sits apart among the amounts though it is read from the same row.
    const QStringList fromQuotation = kFixedBefore.mid(2, 12) + QStringList{"GES_ContactSex"};
    // From GES_Num_Révision to the end of the list, the seventeen fields of the version row.
    const QStringList fromVersion = kFixedBefore.mid(14);
    for (const bool withoutQuotation : {true, false}) {
        SCOPED_TRACE(withoutQuotation ? "no client row" : "no revision row");
        Inputs in = Filled();
        (withoutQuotation ? in.quotation : in.version).reset();
        const QStringList& emptied = withoutQuotation ? fromQuotation : fromVersion;
        const std::vector<Field> fields = MergeRecord::Build(in);
        // Both lists are indexed together below, so a difference in length has to stop the test
        // first.
        ASSERT_EQ(fields.size(), full.size());
        // Each field is either emptied or identical to its value in the full record, so a missing
        // row that disturbed the other table's fields would show up here by name.
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i].value, emptied.contains(fields[i].name) ? QString() : full[i].value)
                << fields[i].name.toStdString();
    }
}

// The first word is recognised whatever its case and given back in a fixed spelling, and the
// blanks after it are dropped. When several words start with no known form, as in "Docteur
// Martin", the title falls back to "Monsieur" and the name stays whole. A single word is taken as
// a name without a title, and a blank contact gives two empty fields.
TEST(MergeRecordTest, TheContactLosesItsFormOfAddress) {
    const struct {
        const char* contact;
        const char* title;
        const char* name;
    } cases[] = {
        {"MADAME Durand", "Madame", "Durand"},
        {"messieurs   Dupont et Fils ", "Messieurs", "Dupont et Fils"},
        {"Mesdemoiselles Roux", "Mesdemoiselles", "Roux"},
        {"Docteur Martin", "Monsieur", "Docteur Martin"},
        {"Durand", "", "Durand"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contact);
        Inputs in = Filled();
        (*in.quotation)[QStringLiteral("QUO-Contact")] = QString::fromUtf8(c.contact);
        const std::vector<Field> fields = MergeRecord::Build(in);
        EXPECT_EQ(Value(fields, QStringLiteral("GES_ContactSex")), QString::fromUtf8(c.title));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Nom_Contact")), QString::fromUtf8(c.name));
    }
}

// Only the first two bars separate: whatever follows the second is the city, further bars
// included, so "Lens|France" stays in one piece. Each part is trimmed, and parts that are missing
// give empty fields rather than an error.
TEST(MergeRecordTest, TheAddressSplitsIntoStreetPostalCodeAndCity) {
    const struct {
        const char* address;
        const char* street;
        const char* code;
        const char* city;
    } cases[] = {
        {"1 rue Haute|62300|Lens", "1 rue Haute", "62300", "Lens"},
        {"1 rue Haute | 62300 ", "1 rue Haute", "62300", ""},
        {" 1 rue Haute ", "1 rue Haute", "", ""},
        {"1 rue Haute|62300|Lens|France", "1 rue Haute", "62300", "Lens|France"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Inputs in = Filled();
        (*in.quotation)[QStringLiteral("QUO-Address")] = QString::fromUtf8(c.address);
        const std::vector<Field> fields = MergeRecord::Build(in);
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Adresse_Client")), QString::fromUtf8(c.street));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_ZipCode_Client")), QString::fromUtf8(c.code));
        EXPECT_EQ(Value(fields, QStringLiteral("GES_Ville_Client")), QString::fromUtf8(c.city));
    }
}

// The state counts from 1 in letters, like spreadsheet columns: 27 is 26 + 1, "AA", and 650 is 24
// × 26 + 26, "XZ". From 651, which would otherwise be "YA", the result is "CLOTURE". Zero and
// negative states fall back to "A". The last case holds a double, so the state need not arrive as
// an integer.
TEST(MergeRecordTest, TheStoredStateGivesTheRevisionLetters) {
    const struct {
        QVariant state;
        const char* letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {650, "XZ"}, {651, "CLOTURE"}, {0, "A"}, {-4, "A"},
                 {1e9, "CLOTURE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.toString().toStdString());
        Inputs in = Filled();
        (*in.quotation)[QStringLiteral("QUO-StoredState")] = c.state;
        EXPECT_EQ(Value(MergeRecord::Build(in), QStringLiteral("GES_Revision_Devis")), QString::fromUtf8(c.letters));
    }
}

// The variables with a name, in index order, between the revision's result and the amounts;
// their values with the regional separator as the rule writes it.
TEST(MergeRecordTest, TheEnvironmentVariablesComeBetweenTheRevisionAndTheAmounts) {
    // The indexes used leave gaps, and unused ones add no column. Index 5 has a value but a blank
    // name, so it is left out too. The name " Chantier " is trimmed before it becomes a column.
    Inputs in = Filled();
    in.environmentNames[0] = QStringLiteral(" Chantier ");
    in.environmentValues[0] = QStringLiteral("Groupe scolaire");
    in.environmentNames[3] = QStringLiteral("Coef");
    in.environmentValues[3] = QStringLiteral("1,234.5");
    in.environmentNames[5] = QStringLiteral("  ");
    in.environmentValues[5] = QStringLiteral("sans nom");
    in.environmentNames[99] = QStringLiteral("Lot");
    in.environmentValues[99] = QStringLiteral("2.");
    const std::vector<Field> fields = MergeRecord::Build(in);
    EXPECT_EQ(Names(fields), (kFixedBefore + QStringList{"Chantier", "Coef", "Lot"} + kAmounts));
    EXPECT_EQ(Value(fields, QStringLiteral("Chantier")), QStringLiteral("Groupe scolaire"));
    // Both marks in "1,234.5" take the regional separator, which gives "1,234,5": the rule does
    // not tell a thousands mark from a decimal one.
    EXPECT_EQ(Value(fields, QStringLiteral("Coef")), QStringLiteral("1,234,5"));
    EXPECT_EQ(Value(fields, QStringLiteral("Lot")), QStringLiteral("2."));

    // These call the rule directly with each separator. A point or comma between digits is
    // replaced whichever of the two it was, so "3,5" becomes "3.5", while one that ends the text
    // is kept: "1," stays "1,". Texts without a mark, the empty one included, are unchanged.
    const struct {
        const char* value;
        const char* separator;
        const char* shown;
    } cases[] = {{"1,234.5", ",", "1,234,5"}, {"1,234.5", ".", "1.234.5"}, {"3.5", ",", "3,5"},
                 {"3,5", ".", "3.5"},         {"1,", ".", "1,"},           {"", ",", ""},
                 {"sans", ",", "sans"}};
    for (const auto& c : cases)
        EXPECT_EQ(MergeRecord::EnvironmentValue(QString::fromUtf8(c.value), QString::fromUtf8(c.separator)),
                  QString::fromUtf8(c.shown))
            << c.value << ' ' << c.separator;
}

// Amounts are rounded to two decimals: 1234.56 at 5.5 % gives 67.9008 of tax, shown as "67,90",
// and 1302.4608 with tax, shown as "1302,46". A zero rate still writes "0,00". An absent total is
// not the same as zero: it puts "RECALULEZ!" in all six fields.
TEST(MergeRecordTest, TheAmountsInFiguresAndWordsOrRecalculateWhenTheBillCannotVouch) {
    const struct {
        const char* name;
        std::optional<double> total;
        double rate;
        const char* separator;
        QStringList amounts; // MAI, TVA, TTC in figures
    } cases[] = {
        {"the example", 1000, 19.6, ",", {"1000,00", "196,00", "1196,00"}},
        {"a point", 1000, 19.6, ".", {"1000.00", "196.00", "1196.00"}},
        {"cents", 1234.56, 5.5, ",", {"1234,56", "67,90", "1302,46"}},
        {"no tax", 80, 0, ",", {"80,00", "0,00", "80,00"}},
        {"out of date", std::nullopt, 19.6, ",", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in = Filled();
        in.billTotal = c.total;
        in.taxRate = c.rate;
        in.decimalSeparator = QString::fromUtf8(c.separator);
        const std::vector<Field> fields = MergeRecord::Build(in);
        const QStringList figures{"MAI_PVBordereau", "TVA_PVBordereau", "TTC_PVBordereau"};
        for (int k = 0; k < 3; ++k) {
            const QString figure = Value(fields, figures[k]);
            // The field in words has the name of the one in figures plus "EnLettres", so one index
            // covers both.
            const QString words = Value(fields, figures[k] + QStringLiteral("EnLettres"));
            if (!c.total) {
                EXPECT_EQ(figure, QStringLiteral("RECALULEZ!"));
                EXPECT_EQ(words, QStringLiteral("RECALULEZ!"));
                // The case without a total has an empty list of amounts, so the loop must move on
                // before c.amounts[k] is read.
                continue;
            }
            EXPECT_EQ(figure, c.amounts[k]);
            QString plain = c.amounts[k];
            EXPECT_EQ(words, MergeRecord::InWords(plain.replace(in.decimalSeparator, QStringLiteral(".")).toDouble()));
        }
        // The title does not depend on the bill, so it is there even when the amounts ask for a
        // recalculation.
        EXPECT_EQ(Value(fields, QStringLiteral("GES_ContactSex")), QStringLiteral("Madame"));
    }
    // The loop compares Build with InWords itself and would miss a mistake in InWords, so one
    // result with cents is pinned as text here.
    EXPECT_EQ(MergeRecord::InWords(67.90), QStringLiteral("Soixante sept euros et quatre-vingt dix cents."));
}

} // namespace
