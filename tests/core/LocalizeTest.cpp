// The text hooks and the French-to-English keyword conversion.
#include "core/Localize.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/ui/ScriptAsserts.h"

namespace {

// Two QStrings compare equal when one is null and the other empty, so the equality checks alone
// would let a hook turn QString() into "". The isNull comparison keeps the two apart. The padded,
// accented and multi-line texts show that nothing is trimmed or normalised.
TEST(LocalizeHooks, ReturnTheirArgumentUnchanged) {
    for (const QString& text :
         {QString(), QString(""), QString("  Prêt  "), QString("SELECT * FROM Minute"), QString("a\r\nb")}) {
        EXPECT_EQ(Localize::TranslateText(text), text);
        EXPECT_EQ(Localize::KeepLiteral(text), text);
        EXPECT_EQ(Localize::TranslateText(text).isNull(), text.isNull());
    }
}

struct Row {
    const char* french;
    const char* english;
};

// Every row of the conversion: the kind codes with both joiners, then the words.
const Row kRows[] = {
    {"FO-PR", "MT-CO"},
    {"FO-PV", "MT-SP"},
    {"FO-PF", "MT-FP"},
    {"FO-QT", "MT-QY"},
    {"MO-PR", "WF-CO"},
    {"MO-PV", "WF-SP"},
    {"MO-PF", "WF-FP"},
    {"MO-QT", "WF-QY"},
    {"MO-HR", "WF-HR"},
    {"MN-PR", "CY-CO"},
    {"MN-PV", "CY-SP"},
    {"FO+PR", "MT+CO"},
    {"FO+PV", "MT+SP"},
    {"FO+PF", "MT+FP"},
    {"FO+QT", "MT+QY"},
    {"MO+PR", "WF+CO"},
    {"MO+PV", "WF+SP"},
    {"MO+PF", "WF+FP"},
    {"MO+QT", "WF+QY"},
    {"MO+HR", "WF+HR"},
    {"MN+PR", "CY+CO"},
    {"MN+PV", "CY+SP"},
    {"Heure", "Hour"},
    {"Minute", "Minute"},
    {"Seconde", "Second"},
    {"Mois", "Month"},
    {"Jour", "Day"},
    {"Semaine", "Week"},
    {"PxNetFourn._", "CostManufa_"},
    {"PxNetFamille_", "CostFamily_"},
    {"PxNetUtilis._", "CostUserFld_"},
    {"ENV_NomDeFichier", "ENV_FileName"},
    {"ENV_CheminDeFichier", "ENV_FilePath"},
    {"OPTIONS & VARIANTES", "- OPTIONS -"},
    {"Colonne", "Column"},
    {"Totaux OUI", "Totals YES"},
    {"Totaux NON", "Totals NO"},
    {"cf COL. H", "as COL. H"},
    {"Num_Client", "Customer_Num"},
    {"Num_Devis", "Estimate_Num"},
    {"Libelle_Devis", "Estimate_Label"},
    {"Societe_Client", "Customer_Company"},
    {"Nom_Contact", "Contact_Name"},
    {"Tel_Client", "Tel_Customer"},
    {"Fax_Client", "Fax_Customer"},
    {"Email_Client", "Customer_email"},
    {"Ville_Client", "City_Customer"},
    {"ZipCode_Client", "ZipCode_Customer"},
    {"Adresse_Client", "Customer_Address"},
    {"Revision_Devis", "Revision_Estimate"},
};

// "Minute" is the same word in both languages, and a keyword that is not found also comes back
// unchanged. For that row the equality proves nothing: only the closing check that no message was
// shown tells a match from a failure.
TEST(LocalizeCvMultiLang, EnglishConvertsEveryRowOfTheTable) {
    // Pins the size of the table, 11 codes with each joiner and 28 words, so a row dropped by
    // mistake fails here instead of silently going untested.
    EXPECT_EQ(std::size(kRows), 50u);
    for (const Row& row : kRows) {
        EXPECT_EQ(Localize::CvMultiLang(QString::fromLatin1(row.french), "EN"),
                  QString::fromLatin1(row.english))
            << row.french;
        // French keeps every keyword of the table as it is.
        EXPECT_EQ(Localize::CvMultiLang(QString::fromLatin1(row.french), "FR"),
                  QString::fromLatin1(row.french));
    }
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// With "FR" the keyword is not looked up: "MN-QT" and "heure" are in no row and raise the box
// under "EN" in the next test, yet here they pass quietly.
TEST(LocalizeCvMultiLang, FrenchKeepsAnythingWithoutAMessage) {
    for (const QString& keyword : {QString(), QString("inconnu"), QString("MN-QT"), QString("heure")})
        EXPECT_EQ(Localize::CvMultiLang(keyword, "FR"), keyword);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// The first five cases fail on the language code, which must match exactly: "en" and "FR " are
// refused. The others fail on the keyword under a valid code: wrong case, a leading space, an
// unlisted pair, another joiner, or a word already in English.
TEST(LocalizeCvMultiLang, AnythingElseShowsTheBadParameterBoxAndKeepsTheKeyword) {
    struct Case {
        QString keyword, code;
    } cases[] = {
        {"Heure", "DE"},    {"FO-PR", "ES"},  {"Colonne", ""}, {"Colonne", "en"},
        {"Colonne", "FR "}, {"heure", "EN"},  {"MN-QT", "EN"}, {"MN+HR", "EN"},
        {"FO*PR", "EN"},    {" Heure", "EN"}, {"", "EN"},      {"Hour", "EN"},
    };
    for (const Case& c : cases) {
        // Starting each case afresh lets the count below be exactly one. The answer has to be
        // queued before the call, because the box opens inside CvMultiLang.
        ui::TestScript::Reset();
        ui::TestScript::Answer(ui::vbOK);
        EXPECT_EQ(Localize::CvMultiLang(c.keyword, c.code), c.keyword);
        const auto messages = ui::TestScript::Messages();
        // ASSERT rather than EXPECT, since messages[0] is read next and must exist.
        ASSERT_EQ(messages.size(), 1u) << c.keyword.toStdString() << " / " << c.code.toStdString();
        EXPECT_EQ(messages[0].text, "Bad parameter passed in CVMULTILANG !\r" + c.keyword + " - " + c.code);
        EXPECT_EQ(messages[0].icon, ui::vbCritical);
        EXPECT_EQ(messages[0].titleKind(), ui::TitleKind::Empty);
    }
}

// One answer is queued for each of the eleven calls, then all run without a reset between them.
// The final count shows that a repeated failure is neither merged with the previous box nor
// silenced after the first.
TEST(LocalizeCvMultiLang, EachFailingCallShowsItsOwnBox) {
    const char* codes[] = {"FO-PR", "FO-PV", "MO-PR", "MO-PV", "MN-PR", "MN-PV",
                           "MO-HR", "FO-PF", "FO-QT", "MO-QT", "MO-PF"};
    for (size_t i = 0; i < std::size(codes); ++i)
        ui::TestScript::Answer(ui::vbOK);
    for (const char* code : codes)
        EXPECT_EQ(Localize::CvMultiLang(QString::fromLatin1(code), "DE"), QString::fromLatin1(code));
    EXPECT_EQ(ui::TestScript::Messages().size(), std::size(codes));
}

} // namespace
