// The request language fed with texts: every message of the validation, the accepted list of the
// requests that pass, the request file's bytes.
#include "core/Globals.h"
#include "exchange/RequestFile.h"
#include "exchange/RequestLanguage.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Regional.h"
#include "platform/ui/MsgBox.h"

#include <gtest/gtest.h>

namespace {

using namespace RequestLanguage;

// The messages break their lines with a lone carriage return, without a line feed, so the expected
// texts are joined with it.
const QString CR = QStringLiteral("\r");

// The regional settings of the program and its two separators, for the time of a test.
class Separators {
public:
    // The two globals are copied in the initializer list, before the body overwrites them; copying
    // them later would save the test's own separators.
    explicit Separators(const basic::RegionalSettings& s)
        : scoped_(s), decimal_(DecimalSeparator), date_(DateSeparator) {
        DecimalSeparator = QString(s.decimalSeparator);
        DateSeparator = QString(s.dateSeparator);
    }
    // Runs as well when an ASSERT leaves the test early, so a failing test does not pass its
    // separators on to the next one.
    ~Separators() {
        DecimalSeparator = decimal_;
        DateSeparator = date_;
    }

private:
    // Declared first and therefore destroyed last: the regional settings are released after the
    // destructor body has put the two separators back.
    basic::ScopedRegional scoped_;
    QString decimal_, date_;
};

// One refused text with the message it must give. The members with defaults stand last, so a row
// spells them out just where its message depends on them; a null selected leaves the selection
// unchecked.
struct FaultCase {
    Mode mode;
    const char* request;
    const char* id;
    // The selected part, when the message selects one.
    const char* selected = nullptr;
    // Set for the rows M7, M8, M9 and M38, where a price, a currency code, a laying time or a
    // deletion is refused on the base.
    bool priceLock = false;
    // False in the M10 row alone, where the base has no forced price and the field may not be
    // used.
    bool forcedPrice = true;
};

// Fills the validation input from defaults that describe the ordinary case: the whole quotation as
// scope, no price lock, a base with forced prices, and Yes to the refresh question. A test passes
// just what differs.
ValidationResult Check(Mode mode, const QString& text, bool priceLock = false, bool forcedPrice = true,
                       const QString& scope = QStringLiteral("Total [Devis complet]"), bool confirm = true) {
    ValidationInput in;
    in.mode = mode;
    in.scopeText = scope;
    in.requestText = text;
    in.priceLock = priceLock;
    in.baseHasForcedPrice = forcedPrice;
    in.basePathUpper = QStringLiteral("C:\\BASES\\TARIF.ZXB");
    // Stands in for the question put to the user about a refresh over part of the quotation. The
    // answer is captured by value, so the function does not depend on the parameter's lifetime.
    in.confirmRefreshScope = [confirm](const QString&) { return confirm; };
    return Validate(in);
}

// Each copy brings its own ";", so the result is a complete text and can be joined with another
// request before or after it.
QString Many(const QString& request, int count) {
    QString text;
    for (int k = 0; k < count; ++k)
        text += request + QStringLiteral(" ; ");
    return text;
}

TEST(RequestLanguageTest, EveryFaultOfAListGivesItsMessageAndTheFaultyRequest) {
    Separators english(basic::RegionalSettings::English());
    const Mode Q = Mode::QuotationRequests, B = Mode::BaseRequests, C = Mode::SheetCarryOver;
    // Each row is refused for the one fault that its message names. Words are told apart by
    // spaces, so "[Quantité]>10" is a single word and gives M15. Keywords must be in capitals:
    // "si" gives M13. A date has to stand in quotes: 01/01/2020 without them gives M20 even though
    // its separators are right. Five conditions pass the limit of four and give M14.
    const std::vector<FaultCase> cases = {
        {Q, "SI [Quantité] > 10 ALORS [Remise] = 5", "M2"},
        {B, "ACTUALISER_TOUT ;", "M3"},
        {Q, "SI [Quantité] > 1 ALORS [Remise] = 5 ; ; ", "M6", " "},
        {B, "SI [Remise] > 1 ALORS [Prix_unitaire] = 5 ;", "M7", "SI [Remise] > 1 ALORS [Prix_unitaire] = 5 ", true},
        {B, "SI [Remise] > 1 ALORS [Code_monnaie] = \"EUR\" ;", "M8", nullptr, true},
        {B, "SI [Temps_Pose] > 1 ALORS [Remise] = 5 ;", "M9", nullptr, true},
        {B, "SI [Prix_Unit_Forcé] > 1 ALORS [Remise] = 5 ;", "M10", nullptr, false, false},
        {Q, "SI [Description] = \"a ALORS [Remise] = 5 ;", "M11"},
        {Q, "SI [Base_d'articles_source] = \"00 - X.ZXB\" ALORS [Remise] = 5 ;", "M12"},
        {Q, "si [Quantité] > 10 alors [Remise] = 5 ;", "M13"},
        {Q, "SI [Quantité] > 1 ET [Quantité] > 2 ET [Quantité] > 3 ET [Quantité] > 4 ET [Quantité] > 5 ALORS [Remise] = 1 ;",
         "M14"},
        {Q, "SI [Quantité]>10 ALORS [Remise] = 5 ;", "M15"},
        {Q, "SI [Quantité] CONTIENT 10 ALORS [Remise] = 5 ;", "M17"},
        {Q, "SI [Description] > \"a\" ALORS [Remise] = 5 ;", "M18"},
        {Q, "SI [Quantité] > 1a ALORS [Remise] = 5 ;", "M19"},
        {Q, "SI [Date_MAJ_ligne] > 01012020 ALORS [Remise] = 5 ;", "M20"},
        {Q, "SI [Date_MAJ_ligne] > 01/01/2020 ALORS [Remise] = 5 ;", "M20"},
        {Q, "SI [Description] = abc ALORS [Remise] = 5 ;", "M21"},
        {Q, "SI [Quantité] > 1 PUIS [Remise] = 5 ;", "M22"},
        {C, "SI [Description] <> \"\" ALORS [Remise] = 5 ;", "M23"},
        {Q, "SI [Quantité] > 1 ALORS EFFACER_LIGNE [Remise] = 1 ;", "M24"},
        {Q, "SI [Quantité] > 1 ALORS FAIRE ;", "M25"},
        {Q, "SI [Quantité] > 1 ALORS [Numéro_de_ligne] = 5 ;", "M26"},
        {Q, "SI [Quantité] > 1 ALORS [Remise] 5 ;", "M27"},
        {Q, "SI [Quantité] > 1 ALORS [Remise] = [Description] ;", "M28"},
        {Q, "SI [Quantité] > 1 ALORS [Description] = abc ;", "M29"},
        {Q, "SI [Quantité] > 1 ALORS [Date_MAJ_ligne] = 01012020 ;", "M30"},
        {Q, "SI [Quantité] > 1 ALORS [Remise] = 5x ;", "M31"},
        {Q, "SI [Quantité] > 1 ALORS [Remise] = 5 % 2 ;", "M32"},
        {Q, "SI [Quantité] > 1 ALORS [Description] = [Description] - \"a\" ;", "M33"},
        {Q, "SI [Quantité] > 1 ALORS [Remise] = 5 + \"a\" ;", "M34"},
        {Q, "SI [Quantité] > 1 ALORS [Remise] = 5 + 2 + 3 ;", "M35"},
        {Q, "SI [Quantité] > 1 ALORS [Remise] = 1 ; ACTUALISER_TOUT ; SI [Quantité] > 1 ALORS [Remise] = 2 ;", "M36"},
        {B, "SI [Remise] > 1 ALORS EFFACER_LIGNE ;", "M38", nullptr, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.request);
        const QString text = QString::fromUtf8(c.request);
        const ValidationResult r = Check(c.mode, text, c.priceLock, c.forcedPrice);
        // An ASSERT, because the lines below open the fault; going on without one would read an
        // empty optional.
        ASSERT_TRUE(r.fault.has_value());
        EXPECT_FALSE(r.list.has_value());
        EXPECT_EQ(r.fault->id, QString::fromLatin1(c.id));
        EXPECT_FALSE(r.fault->text.isEmpty());
        if (c.selected) {
            // Start and length count QString characters, not UTF-8 bytes, so an accented letter
            // before the selection moves it by one. In the M6 row the part selected is the single
            // space between the two semicolons.
            EXPECT_EQ(text.mid(r.fault->selectionStart, r.fault->selectionLength), QString::fromUtf8(c.selected));
        }
    }
    // The request selected is the faulty one, from its first character to the one before its ";".
    const QString two = QStringLiteral("  SI [Quantité] > 1 ALORS [Remise] = 5 ; SI [Remise] > 1 ALORS [Remise] = x ;");
    // The first request is correct, so the selection must skip it; a start counted from the faulty
    // request instead of from the whole text would fail here.
    const ValidationResult r = Check(Q, two);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->id, QStringLiteral("M31"));
    EXPECT_EQ(two.mid(r.fault->selectionStart, r.fault->selectionLength),
              QStringLiteral(" SI [Remise] > 1 ALORS [Remise] = x "));
    EXPECT_EQ(r.fault->focus, Focus::Request);
    // No scope, no final ";", an empty text.
    EXPECT_EQ(Check(Q, QStringLiteral("SI ;"), false, true, QStringLiteral("  ")).fault->focus, Focus::ScopeButton);
    // With the final ";" missing, the focus goes to the end of the text, where it has to be typed.
    EXPECT_EQ(Check(Q, QStringLiteral("SI [Quantité] > 1")).fault->focus, Focus::EndOfText);
    // Spaces and line breaks alone count as an empty text, which is answered with a beep.
    EXPECT_TRUE(Check(Q, QStringLiteral("  \r\n ")).beep);
    // A refresh over part of the quotation answered No ends without a message.
    const ValidationResult no = Check(Q, QStringLiteral("ACTUALISER_TOUT ;"), false, true, QStringLiteral("1 [Branche]"), false);
    // A missing list does not imply a fault: after a No, list, fault and beep are all unset, and a
    // caller must test the fault before reading it.
    EXPECT_FALSE(no.list.has_value());
    EXPECT_FALSE(no.fault.has_value());
    EXPECT_FALSE(no.beep);
}

TEST(RequestLanguageTest, MessagesReadAsTheUserSeesThem) {
    Separators french(basic::RegionalSettings::French());
    struct Text {
        const char* id;
        QString text;
    };
    // The texts are compared letter for letter. The request number 3 is put into the messages, M19
    // shows the decimal comma, and M20 builds its pattern xx/xx/xxxx from the date separator, so
    // both rely on the French settings above.
    const std::vector<Text> texts = {
        {"M1", QStringLiteral("Vous devez spécifier la portée de") + CR + QStringLiteral("la requête !")},
        {"M5", QStringLiteral("Il est impossible d'exécuter") + CR + QStringLiteral("plus de 21 requètes à la fois !")},
        {"M7", QStringLiteral("Vous ne pouvez employer le champ 'Prix_Unitaire' sur la base C:\\B.ZXB car il s'agit "
                              "d'une base cryptée ou bien vous ne disposez pas de droits sur les prix.")},
        {"M10", QStringLiteral("Vous ne pouvez employer le champ 'Prix_Unit-Forcé' sur cette base car elle n'a pas été "
                               "dédiée aux marchés au bordereau à sa création.")},
        {"M14", QStringLiteral("Une requète ne peut contenir plus") + CR + QStringLiteral("de 4 conditions.") + CR +
                    QStringLiteral("Découpez la requête N° 3")},
        {"M19", QStringLiteral("Erreur dans requête N° 3") + CR + QStringLiteral("Un champ numérique ou date ne peut") +
                    CR + QStringLiteral("être comparé qu'à une valeur numérique ou à une") + CR +
                    QStringLiteral("date valide représentée dans le format de") + CR + QStringLiteral("votre système.") +
                    CR + QStringLiteral("Rappel : le séparateur décimal de votre") + CR +
                    QStringLiteral("système est : ,")},
        {"M20", QStringLiteral("Erreur dans requête N° 3") + CR + QStringLiteral("Un champ date ne peut être comparé") +
                    CR + QStringLiteral("qu'à une date valide au format :") + CR +
                    QStringLiteral("xx/xx/xxxx (tel que défini sur") + CR + QStringLiteral("votre système)")},
        {"M28", QStringLiteral("Erreur dans la requête N° 3") + CR + QStringLiteral("Vous ne pouvez pas assigner un champ") +
                    CR + QStringLiteral("numérique à un champ caractères et") + CR + QStringLiteral("vice et versa.")},
        {"M35", QStringLiteral("La requête N° 3 devrait se") + CR + QStringLiteral("terminer après les termes '+ 2'.")},
        {"M37", QStringLiteral("Une requète ne peut contenir plus") + CR + QStringLiteral("de 256 mots.") + CR +
                    QStringLiteral("Découpez la requête N° 3")},
    };
    for (const Text& t : texts) {
        QStringList args = {QStringLiteral("C:\\B.ZXB")};
        // M35 takes two arguments, the operator and the word after it, which it joins as '+ 2';
        // the other rows get the base path, printed by M7. Wrapping both sides in QLatin1String
        // compares the characters, where two bare char pointers would compare addresses.
        if (QLatin1String(t.id) == QLatin1String("M35"))
            args = {QStringLiteral("+"), QStringLiteral("2")};
        // Called directly with a number and arguments, so a wording is checked without a request
        // that fails on it.
        EXPECT_EQ(MessageText(QString::fromLatin1(t.id), 3, args), t.text) << t.id;
    }
    // The icons and titles the window shows.
    const ValidationResult m3 = Check(Mode::BaseRequests, QStringLiteral("ACTUALISER_TOUT ;"));
    EXPECT_EQ(m3.fault->icon, ui::vbCritical);
    EXPECT_EQ(m3.fault->focus, Focus::None);
    const ValidationResult m24 = Check(Mode::QuotationRequests, QStringLiteral("SI [Quantité] > 1 ALORS EFFACER_LIGNE 1 ;"));
    EXPECT_EQ(m24.fault->title, QStringLiteral("\""));
    EXPECT_EQ(m24.fault->icon, ui::vbExclamation);
}

TEST(RequestLanguageTest, TheAcceptedListHoldsFieldsOperatorsConnectorsAndTypedConstants) {
    // The French settings make the comma the decimal separator, so "1,5" and "2,5" in the text
    // must arrive as 1.5 and 2.5.
    Separators french(basic::RegionalSettings::French());
    const ValidationResult r = Check(
        Mode::QuotationRequests,
        QStringLiteral("ACTUALISER_TOUT ; SI [Quantité] > 1,5 OU [Description] CONTIENT \"mur porteur\" ET "
                       "[Date_MAJ_ligne] < \"31/12/2020\" ALORS [Description] = [Description] + \"neuf\" ;\r\n"
                       "SI [Remise] = 0 ALORS EFFACER_LIGNE ; SI [Quantité] <> 0 ALORS [Quantité] = [Quantité] / 2,5 ;"));
    ASSERT_TRUE(r.list.has_value()) << (r.fault ? r.fault->text.toStdString() : std::string());
    const AcceptedList& l = *r.list;
    // A refresh in first place sets the flag for before and leaves the one for after unset.
    EXPECT_TRUE(l.refreshBefore);
    EXPECT_FALSE(l.refreshAfter);
    ASSERT_EQ(l.requests.size(), 4u);
    // The refresh also takes a place in the list and a number: it is entry 0, so the request at
    // index 1 carries number 2.
    EXPECT_EQ(l.requests[0].kind, RequestKind::RefreshAll);
    const Request& q = l.requests[1];
    EXPECT_EQ(q.number, 2);
    ASSERT_EQ(q.conditions.size(), 3u);
    // Fields are held as catalogue positions, the same numbers the evaluator uses to index its
    // values: 4 is [Quantité], 2 is [Description].
    EXPECT_EQ(q.conditions[0].field, 4);
    EXPECT_EQ(q.conditions[0].op, OpGreater);
    EXPECT_EQ(q.conditions[0].constant, QVariant(1.5));
    // A connector is kept with the condition that follows it, so OU belongs to the second
    // condition and ET to the third.
    EXPECT_EQ(q.conditions[1].connector, Connector::Or);
    EXPECT_EQ(q.conditions[1].op, OpContains);
    // The quotes are removed and the space inside them is kept: the two words form one constant.
    EXPECT_EQ(q.conditions[1].constant, QVariant(QStringLiteral("mur porteur")));
    EXPECT_EQ(q.conditions[2].connector, Connector::And);
    double day = 0;
    // Date constants are held as day numbers of type double. The expected value is parsed under
    // the same settings as the request, so the test does not fix how days are counted.
    ASSERT_TRUE(basic::TryParseDate(QStringLiteral("31/12/2020"), day));
    EXPECT_EQ(q.conditions[2].constant, QVariant(day));
    EXPECT_EQ(q.action.kind, ActionKind::Assign);
    // The assignment is split into target, first operand, sign and second operand: [Description] =
    // [Description] + "neuf" gives field 2, a field, '+' and a text constant.
    EXPECT_EQ(q.action.target, 2);
    EXPECT_TRUE(q.action.operand1.isField);
    EXPECT_EQ(q.action.arithmetic, QLatin1Char('+'));
    EXPECT_EQ(q.action.operand2.constant, QVariant(QStringLiteral("neuf")));
    EXPECT_EQ(l.requests[2].action.kind, ActionKind::DeleteLine);
    EXPECT_EQ(l.requests[3].action.operand2.constant, QVariant(2.5));
    // A date as the second operand is a day number too.
    const ValidationResult d = Check(Mode::QuotationRequests,
                                     QStringLiteral("SI [Remise] = 0 ALORS [Date_MAJ_ligne] = [Date_MAJ_ligne] - \"01/01/2020\" ;"));
    ASSERT_TRUE(d.list.has_value());
    ASSERT_TRUE(basic::TryParseDate(QStringLiteral("01/01/2020"), day));
    EXPECT_EQ(d.list->requests[0].action.operand2.constant, QVariant(day));
    // Conditions only.
    const ValidationResult c = Check(Mode::SpecificBase, QStringLiteral("SI [Description] <> \"\" ET [Quantité] <> 0;"));
    // This mode takes conditions without ALORS or an action. The ";" here touches the 0 before it,
    // so the end of a request needs no space in front.
    ASSERT_TRUE(c.list.has_value());
    EXPECT_EQ(c.list->requests[0].kind, RequestKind::ConditionsOnly);
    EXPECT_EQ(c.list->requests[0].conditions[1].op, OpDifferent);
}

TEST(RequestLanguageTest, TwentyOneRequestsBesidesTheRefreshAndTwoHundredFiftySixWords) {
    Separators english(basic::RegionalSettings::English());
    const QString one = QStringLiteral("SI [Quantité] > 1 ALORS [Remise] = 5");
    EXPECT_TRUE(Check(Mode::QuotationRequests, Many(one, 21)).list.has_value());
    // One above the limit: 21 requests pass, 22 give M5.
    const ValidationResult m5 = Check(Mode::QuotationRequests, Many(one, 22));
    ASSERT_TRUE(m5.fault.has_value());
    EXPECT_EQ(m5.fault->id, QStringLiteral("M5"));
    // The refresh is not counted towards the 21, so these 22 entries are accepted.
    const ValidationResult first = Check(Mode::QuotationRequests, QStringLiteral("ACTUALISER_TOUT ; ") + Many(one, 21));
    ASSERT_TRUE(first.list.has_value());
    EXPECT_TRUE(first.list->refreshBefore);
    const ValidationResult last = Check(Mode::QuotationRequests, Many(one, 21) + QStringLiteral("ACTUALISER_TOUT ;"));
    ASSERT_TRUE(last.list.has_value());
    EXPECT_TRUE(last.list->refreshAfter);
    // In last place the refresh is numbered after the others, 21 + 1 = 22, and sets the flag for
    // after.
    EXPECT_EQ(last.list->requests.back().number, 22);
    const ValidationResult middle =
        Check(Mode::QuotationRequests, Many(one, 10) + QStringLiteral("ACTUALISER_TOUT ; ") + Many(one, 10));
    // Ten requests on either side of the refresh stay below the limit, so the refusal comes from
    // its place in the middle.
    ASSERT_TRUE(middle.fault.has_value());
    EXPECT_EQ(middle.fault->id, QStringLiteral("M36"));
    EXPECT_TRUE(Check(Mode::QuotationRequests, QStringLiteral("ACTUALISER_TOUT ;")).list->OnlyRefresh());
    // 256 words pass the count (and fail on their grammar); 257 are refused.
    const QString words256 = QStringLiteral("SI") + QString(QStringLiteral(" x")).repeated(255) + QStringLiteral(" ;");
    // "SI" and 255 times "x" make 256 words; the closing ";" is not counted. M15 instead of M37
    // shows that the text got past the count.
    EXPECT_EQ(Check(Mode::QuotationRequests, words256).fault->id, QStringLiteral("M15"));
    const QString words257 = QStringLiteral("SI") + QString(QStringLiteral(" x")).repeated(256) + QStringLiteral(" ;");
    // With one word more, M37 comes instead of M15: the words are counted before the grammar is
    // looked at.
    EXPECT_EQ(Check(Mode::QuotationRequests, words257).fault->id, QStringLiteral("M37"));
}

TEST(RequestLanguageTest, SourceBaseValuesAreAcceptedAndRefused) {
    // Accepted are an empty pair of quotes, or a two-digit number from 01 to 10, " - " and a file
    // name. The extension may be in small letters, and spaces just inside the quotes do no harm.
    for (const char* good : {"\"03 - MABASE.ZXB\"", "\"\"", "\"10 - groupes.grp\"", "\" 01 - A.ZXB \""})
        EXPECT_TRUE(IsSourceBaseWord(QString::fromLatin1(good))) << good;
    // The first two lie on either side of the range 01 to 10. The others fail on a single digit,
    // missing spaces around the dash, another extension, a missing number and a name that is too
    // long.
    for (const char* bad : {"\"00 - X.ZXB\"", "\"11 - X.ZXB\"", "\"3 - X.ZXB\"", "\"03-X.ZXB\"", "\"03 - X.DEV\"",
                            "\"a\"", "\"03 - AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.ZXB\""})
        EXPECT_FALSE(IsSourceBaseWord(QString::fromLatin1(bad))) << bad;
    // The same rule holds on both sides of ALORS: a full name is compared and an empty one is
    // assigned.
    EXPECT_TRUE(Check(Mode::QuotationRequests,
                      QStringLiteral("SI [Base_d'articles_source] = \"03 - MABASE.ZXB\" ALORS [Base_d'articles_source] = \"\" ;"))
                    .list.has_value());
}

TEST(RequestLanguageTest, TheRequestFileIsFourLinesWithItsLineBreaksKeptOnTheirLine) {
    const RequestFile::Content content{QStringLiteral(" Total [Devis complet] "),
                                       QStringLiteral("SI [Quantité] > 1\r\nALORS [Remise] = 5 ;"),
                                       QStringLiteral("0100000000000000")};
    // Encoding trims the scope text and writes the heading, scope, request and scope definition,
    // each ended by CR LF.
    const QByteArray bytes = RequestFile::Encode(content);
    // A line break inside the request is written as the bytes FF FE, so that it does not start a
    // new line of the file; é is the single byte E9. The literal is split after \xFE because the A
    // of ALORS is a hexadecimal digit and would be read as part of the escape.
    QByteArray expected = "Handling file for Zexora Request\r\nTotal [Devis complet]\r\nSI [Quantit\xE9] > 1\xFF\xFE"
                          "ALORS [Remise] = 5 ;\r\n0100000000000000\r\n";
    EXPECT_EQ(bytes, expected);
    const RequestFile::Content back = RequestFile::Decode(bytes);
    // The scope comes back without its outer spaces, so it is compared with the trimmed text and
    // not with content.scopeText; the other two members must return unchanged, the line break
    // included.
    EXPECT_EQ(back.scopeText, QStringLiteral("Total [Devis complet]"));
    EXPECT_EQ(back.requestText, content.requestText);
    EXPECT_EQ(back.scopeDefinition, content.scopeDefinition);
    try {
        // The heading and one more line are too few: decoding must throw rather than return a
        // half-filled content. The failure after it is reached just when nothing was thrown.
        RequestFile::Decode("Handling file for Zexora Request\r\nTotal\r\n");
        ADD_FAILURE() << "a file of two lines was read";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 62);
    }
    // The folder is cut off after the last backslash; a name without a folder, as in the next
    // case, loses its outer spaces.
    EXPECT_EQ(RequestFile::ShownName(QStringLiteral("C:\\REQ\\Remises.REQ")), QStringLiteral("Remises.REQ"));
    EXPECT_EQ(RequestFile::ShownName(QStringLiteral(" Remises.REQ ")), QStringLiteral("Remises.REQ"));
}

} // namespace
