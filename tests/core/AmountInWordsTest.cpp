// Amounts in words, every language and variant, on amounts that exercise each rule.
#include "core/AmountInWords.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <cmath>

namespace {

// One row of a table: the call's varying arguments and the exact sentence expected, with its
// capital and full stop. Rows are filled by position, so the order of these fields must not
// change.
struct Case {
    const char* language;
    double amount;
    // Works as two bits: 1 makes the main unit feminine, 2 the cents, 3 both. In French 1.01 with
    // 3 gives "Une euro et une cent." The English and German rows with 3 read as they would with
    // 0.
    int16_t gender;
    const char* expected;
};

// N is deduced from the array, so a row can be added without updating a count. EXPECT_EQ doesn't
// stop at a failure, so one run reports each row that is wrong.
template <size_t N> void Check(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        // The plural of the main unit comes before the gender and its singular after it, while the
        // cents are passed singular first. Swapping two of these strings still compiles.
        // std::fixed keeps large amounts such as 1e12 from printing in exponent form in the
        // failure text.
        EXPECT_EQ(CommonCreateDev::AmountInWords(c.amount, QString::fromUtf8(c.language), "euros", c.gender,
                                                 "euro", "cent", "cents"),
                  QString::fromUtf8(c.expected))
            << c.language << ' ' << std::fixed << c.amount << " gender " << c.gender;
    }
}

// These names are the keys that select a variant. They hold a "ç", so they go through fromUtf8
// before the call.
constexpr const char* kFrance = "Français (Standard)";
constexpr const char* kBelgium = "Français (Belge)";
constexpr const char* kSwitzerland = "Français (Suisse)";

// The three variants differ in the tens. Standard French builds 71 as 60 + 11 and 91 as 80 + 11;
// Belgian has its own words for 70 and 90 but keeps "Quatre-vingts"; Swiss also has "Octante" for
// 80.
TEST(AmountInWordsFrench, UnitsTeensAndTens) {
    // "et" joins a final one in 21, 61 and 71 but not in the standard 81 and 91. "Quatre-vingts"
    // keeps its s only when no number word follows: 80 and 180 have it, 81 and 80000 do not.
    // "Octante" has no such s, so 80 and 80000 spell it alike.
    const Case cases[] = {
        {kFrance, 0, 0, "Zéro euro."},
        {kFrance, 1, 0, "Un euro."},
        {kFrance, 16, 0, "Seize euros."},
        {kFrance, 17, 0, "Dix sept euros."},
        {kFrance, 21, 0, "Vingt-et-un euros."},
        {kFrance, 22, 0, "Vingt deux euros."},
        {kFrance, 61, 0, "Soixante-et-un euros."},
        {kFrance, 69, 0, "Soixante neuf euros."},
        {kFrance, 70, 0, "Soixante dix euros."},
        {kFrance, 71, 0, "Soixante-et-onze euros."},
        {kFrance, 77, 0, "Soixante dix sept euros."},
        {kFrance, 80, 0, "Quatre-vingts euros."},
        {kFrance, 81, 0, "Quatre-vingt un euros."},
        {kFrance, 91, 0, "Quatre-vingt onze euros."},
        {kFrance, 99, 0, "Quatre-vingt dix neuf euros."},
        {kFrance, 80000, 0, "Quatre-vingt mille euros."},
        {kFrance, 180, 0, "Cent quatre-vingts euros."},
        {kBelgium, 71, 0, "Septante-et-un euros."},
        {kBelgium, 72, 0, "Septante deux euros."},
        {kBelgium, 80, 0, "Quatre-vingts euros."},
        {kBelgium, 89, 0, "Quatre-vingt neuf euros."},
        {kBelgium, 91, 0, "Nonante-et-un euros."},
        {kBelgium, 99, 0, "Nonante neuf euros."},
        {kSwitzerland, 80, 0, "Octante euros."},
        {kSwitzerland, 81, 0, "Octante-et-un euros."},
        {kSwitzerland, 85, 0, "Octante cinq euros."},
        {kSwitzerland, 80000, 0, "Octante mille euros."},
        {kSwitzerland, 97, 0, "Nonante sept euros."},
    };
    Check(cases);
}

// The amount is spelled in groups of three digits, from billions down to units. In French 1e9 is
// "milliard" and 1e12 "billion", unlike the English table, where they are "billion" and
// "trillion".
TEST(AmountInWordsFrench, HundredsThousandsAndMillions) {
    // "cents" in the hundreds follows the same rule as "vingts": 200 has the s, 201 and 200000
    // lose it, and cents after the unit, as in 200.50, don't count as a following number. A
    // thousand is "Mille" without "un". "de" comes before the unit only when nothing follows the
    // millions or higher group: 1000000 has it, 1000001 and 1001000 do not.
    const Case cases[] = {
        {kFrance, 100, 0, "Cent euros."},
        {kFrance, 101, 0, "Cent un euros."},
        {kFrance, 200, 0, "Deux cents euros."},
        {kFrance, 201, 0, "Deux cent un euros."},
        {kFrance, 280, 0, "Deux cent quatre-vingts euros."},
        {kFrance, 1200, 0, "Mille deux cents euros."},
        {kFrance, 200000, 0, "Deux cent mille euros."},
        {kFrance, 200.50, 0, "Deux cents euros et cinquante cents."},
        {kSwitzerland, 300, 0, "Trois cents euros."},
        {kFrance, 1000, 0, "Mille euros."},
        {kFrance, 1001, 0, "Mille un euros."},
        {kFrance, 1000000, 0, "Un million de euros."},
        {kFrance, 1000001, 0, "Un million un euros."},
        {kFrance, 1001000, 0, "Un million mille euros."},
        {kFrance, 2000000.50, 0, "Deux millions de euros et cinquante cents."},
        {kFrance, 21000000, 0, "Vingt-et-un million de euros."},
        {kFrance, 3000000100, 0, "Trois milliards cent euros."},
        {kFrance, 1000000000, 0, "Un milliard de euros."},
        {kFrance, 2000000000, 0, "Deux milliards de euros."},
        {kFrance, 1e12, 0, "Un billion de euros."},
        {kFrance, 1234.56, 0, "Mille deux cent trente quatre euros et cinquante six cents."},
        {kFrance, 999999999999999.0, 0,
         "Neuf cent quatre-vingt dix neuf billions neuf cent quatre-vingt dix neuf milliards neuf cent "
         "quatre-vingt dix neuf millions neuf cent quatre-vingt dix neuf mille neuf cent quatre-vingt dix "
         "neuf "
         "euros."},
    };
    Check(cases);
}

// Below one unit French names the cents alone, so 0.45 has no "Zéro euro". That wording appears
// only when the rounded amount is zero, as for 0.004.
TEST(AmountInWordsFrench, CentsGendersAndSigns) {
    // Rounding to cents comes before the split into units and cents, so 12.999 becomes 13.00 and
    // not 12 and 100 cents. In doubles 0.285 * 100 falls just under 28.5, yet 29 is expected, so
    // plain rounding of that product would fail. Doubles just below 1e15 lie 0.125 apart, so
    // 999999999999999.996 is already 1e15 and is refused, as are NaN and infinity.
    const Case cases[] = {
        {kFrance, 0.45, 0, "Quarante cinq cents."},
        {kFrance, 0.01, 0, "Un cent."},
        {kFrance, 0.80, 0, "Quatre-vingts cents."},
        {kFrance, 1.01, 0, "Un euro et un cent."},
        {kFrance, 0.21, 0, "Vingt-et-un cents."},
        {kFrance, 80.80, 0, "Quatre-vingts euros et quatre-vingts cents."},
        {kFrance, 21, 1, "Vingt-et-une euros."},
        {kFrance, 1, 1, "Une euro."},
        {kFrance, 0.21, 2, "Vingt-et-une cents."},
        {kFrance, 0.01, 2, "Une cent."},
        {kFrance, 1.01, 3, "Une euro et une cent."},
        {kFrance, 0.005, 0, "Un cent."}, // halves away from zero
        {kFrance, 0.285, 0, "Vingt neuf cents."},
        {kFrance, 0.004, 0, "Zéro euro."},
        {kFrance, 12.999, 0, "Treize euros."},
        {kFrance, -5, 0, "Moins cinq euros."},
        {kFrance, -0.45, 0, "Moins quarante cinq cents."},
        {kFrance, 1e15, 0, "Number to long."},
        {kFrance, -1e15, 0, "Number to long."},
        {kFrance, 999999999999999.996, 0, "Number to long."},
        {kFrance, std::nan(""), 0, "Number to long."},
        {kFrance, INFINITY, 0, "Number to long."},
    };
    Check(cases);
}

// The unit words come from the caller and are inserted as given; only the number words depend on
// the language. Singular or plural is chosen separately for the unit and the cents.
TEST(AmountInWordsFrench, TheCallersWordsAndTheLanguageName) {
    EXPECT_EQ(CommonCreateDev::AmountInWords(1.01, kFrance, "francs", 0, "franc", "centime", "centimes"),
              "Un franc et un centime.");
    EXPECT_EQ(CommonCreateDev::AmountInWords(200.02, kFrance, "francs", 0, "franc", "centime", "centimes"),
              "Deux cents francs et deux centimes.");
    // Zero takes the singular in French, so "franc" is used and not "francs".
    EXPECT_EQ(CommonCreateDev::AmountInWords(0, kFrance, "francs", 0, "franc", "centime", "centimes"),
              "Zéro franc.");
    // The feminine gender changes only a final "un", so "Deux" stays as it is with gender 1.
    EXPECT_EQ(CommonCreateDev::AmountInWords(2000000, kFrance, "livres", 1, "livre", "penny", "pence"),
              "Deux millions de livres.");

    // Names match without regard to case, the "Ç" included, or to outer blanks. A blank name means
    // standard French, while an unknown one, even plain "Français", gives an empty text and no
    // fallback.
    struct Name {
        const char* language;
        // 80 separates Swiss from the other French variants, but Belgian and standard French spell
        // it alike; 71 and 91 in the first table tell those two apart.
        const char* expected; // 80 tells the variant
    } names[] = {
        {"Français (Belge)", "Quatre-vingts euros."},
        {"  français (belge)  ", "Quatre-vingts euros."},
        {"FRANÇAIS (SUISSE)", "Octante euros."},
        {"", "Quatre-vingts euros."},
        {"   ", "Quatre-vingts euros."},
        {"Español", ""},
        {"Français", ""},
        {"French", ""},
        {"english", "Eighty euros."},
        {" Deutch ", "Achtzig euros."},
        {"Italien", "Ottanta euros."},
    };
    for (const Name& n : names)
        EXPECT_EQ(CommonCreateDev::AmountInWords(80, QString::fromUtf8(n.language), "euros", 0, "euro",
                                                 "cent", "cents"),
                  QString::fromUtf8(n.expected))
            << n.language;
}

// Unlike French, English keeps "Zero euro" in front of the cents when the amount is below one.
TEST(AmountInWordsEnglish, EveryRule) {
    // Tens and units are hyphenated, and no "and" follows the hundreds: "and" is kept for the
    // cents, as in 1234567.89. "hundred" and "thousand" stay singular.
    const Case cases[] = {
        {"English", 0, 0, "Zero euro."},
        {"English", 0.5, 0, "Zero euro and fifty cents."},
        {"English", 0.01, 0, "Zero euro and one cent."},
        {"English", 1, 0, "One euro."},
        {"English", 1.5, 0, "One euro and fifty cents."},
        {"English", 13, 0, "Thirteen euros."},
        {"English", 45, 0, "Forty-five euros."},
        {"English", 99, 0, "Ninety-nine euros."},
        {"English", 100, 0, "One hundred euros."},
        {"English", 115, 0, "One hundred fifteen euros."},
        {"English", 1001, 0, "One thousand one euros."},
        {"English", 2000000, 0, "Two millions euros."},
        {"English", 21000000, 0, "Twenty-one million euros."},
        {"English", 1000000000, 0, "One billion euros."},
        {"English", 1e12, 0, "One trillion euros."},
        {"English", 2e12, 0, "Two trillions euros."},
        {"English", 1234567.89, 0,
         "One million two hundred thirty-four thousand five hundred sixty-seven euros and eighty-nine "
         "cents."},
        {"English", -3.25, 0, "Minus three euros and twenty-five cents."},
        {"English", 21, 3, "Twenty-one euros."},
    };
    Check(cases);
}

// German runs the whole number together as one word, with a capital on its first letter only.
TEST(AmountInWordsGerman, EveryRule) {
    // Units precede tens, so 21 is "Einundzwanzig". A one is "Eins" when it ends the number, as in
    // 1 and 101, but "Ein" before "hundert" or "tausend": 1100 is "Eintausendeinhundert".
    const Case cases[] = {
        {"Deutch", 0, 0, "Euros."},
        {"Deutch", 0.5, 0, "Euros und fünfzig cents."},
        {"Deutch", 0.01, 0, "Euros und eins cents."},
        {"Deutch", 1, 0, "Eins euro."},
        {"Deutch", 1.01, 0, "Eins euro und eins cents."},
        {"Deutch", 1.20, 0, "Eins euro und zwanzig cents."},
        {"Deutch", 12, 0, "Zwölf euros."},
        {"Deutch", 21, 0, "Einundzwanzig euros."},
        {"Deutch", 26, 0, "Sechundzwanzig euros."},
        {"Deutch", 36, 0, "Sechunddreissig euros."},
        {"Deutch", 100, 0, "Einhundert euros."},
        {"Deutch", 101, 0, "Einhunderteins euros."},
        {"Deutch", 200, 0, "Zweihundert euros."},
        {"Deutch", 1000, 0, "Eintausend euros."},
        {"Deutch", 1100, 0, "Eintausendeinhundert euros."},
        {"Deutch", 2000, 0, "Zweitausend euros."},
        {"Deutch", 100000, 0, "Hunderttausend euros."},
        {"Deutch", 1000000, 0, "Einemillion euros."},
        {"Deutch", 1000000000, 0, "Einebillion euros."},
        {"Deutch", 3000000000, 0, "Dreibillion euros."},
        {"Deutch", 1e12, 0, "Einebillion euros."},
        {"Deutch", 2345678.90, 0,
         "Zweimillionendreihundertfünfundvierzigtausendsechshundertachtundsiebzig euros und neunzig cents."},
        {"Deutch", -7, 0, "Unter sieben euros."},
        {"Deutch", 1, 3, "Eins euro."},
    };
    Check(cases);
}

// Italian places the cents straight after the unit with no joining word, and keeps "Zero euro"
// below one.
TEST(AmountInWordsItalian, EveryRule) {
    // The tens lose their last vowel before a one: "trenta" and "uno" give "Trentuno". Gender
    // changes that ending, so 21 with 1 is "Ventuna", and 0.21 with 2 does the same for the cents.
    // One thousand is "Mille", but from two on the word is "mila", joined to its number as in
    // "Duemila".
    const Case cases[] = {
        {"Italien", 0, 0, "Zero euro."},
        {"Italien", 0.5, 0, "Zero euro cinquanta cents."},
        {"Italien", 0.01, 2, "Zero euro una cent."},
        {"Italien", 1, 0, "Uno euro."},
        {"Italien", 1, 1, "Una euro."},
        {"Italien", 1.01, 0, "Uno euro uno cent."},
        {"Italien", 21, 1, "Ventuna euros."},
        {"Italien", 0.21, 2, "Zero euro ventuna cents."},
        {"Italien", 23, 0, "Ventitre euros."},
        {"Italien", 28, 0, "Ventiotto euros."},
        {"Italien", 31, 0, "Trentuno euros."},
        {"Italien", 101, 0, "Centouno euros."},
        {"Italien", 150, 0, "Centocinquanta euros."},
        {"Italien", 1100, 0, "Mille cento euros."},
        {"Italien", 2000, 0, "Duemila euros."},
        {"Italien", 2345.67, 0, "Duemilatrecentoquarantacinque euros sessantasette cents."},
        {"Italien", 2000000, 0, "Duemilioni euros."},
        {"Italien", 5e12, 0, "Cinque biliardo euros."},
        {"Italien", 2e14, 0, "Duecento biliardo euros."},
        {"Italien", -4, 0, "Meno quattro euros."},
    };
    Check(cases);
}

} // namespace
