// The evaluation of accepted lists over records given by their values: the connectors, the empty
// values, the writing rules of each field, the blanking of a line, the counters.
#include "core/Globals.h"
#include "exchange/RequestInterpreter.h"
#include "platform/basic/Regional.h"

#include <gtest/gtest.h>

namespace {

using namespace RequestLanguage;
using RequestInterpreter::Evaluator;
using RequestInterpreter::Values;

// One value of a record: the position indexes the evaluator's value list, and the QVariant lets
// one table hold numbers, texts and empty values.
struct Field {
    int position;
    QVariant value;
};

// One row of the table below. Positions left out of before stay empty, so a row names just the
// values it depends on; the length of counters sets how many counts are compared.
struct EvalCase {
    const char* requests;
    std::vector<Field> before;
    std::vector<Field> after; // positions checked afterwards
    std::vector<int64_t> counters;
};

// Runs the text through the validation, so the evaluator gets a list built from it. A refused text
// is recorded as a failure with its message, and an empty list comes back so that no empty
// optional is opened.
AcceptedList Accepted(Mode mode, const QString& text) {
    ValidationInput in;
    in.mode = mode;
    in.scopeText = QStringLiteral("Total [Devis complet]");
    in.requestText = text;
    const ValidationResult r = Validate(in);
    EXPECT_TRUE(r.list.has_value()) << text.toStdString() << ": "
                                    << (r.fault ? r.fault->text.toStdString() : std::string());
    return r.list ? *r.list : AcceptedList{};
}

const QVariant Null = QVariant();

TEST(RequestInterpreterTest, QuotationLinesTakeTheRequestsInTheirOrder) {
    basic::ScopedRegional english(basic::RegionalSettings::English());
    // With [Quantité] 0 and [Remise] 5, the row with two ET reads (true ET false) OU (true ET
    // false): nothing is written and its counter stays 0. A number out of range is brought to the
    // limit and the request still counts: 10 becomes 5, -3 becomes 0, 120 becomes 99. The two unit
    // texts are cut to 10 characters. An empty forced price fails both = 0 and <> 0, so [Remise]
    // keeps its 1.
    const std::vector<EvalCase> cases = {
        // A request sees what the one before it wrote into the same line.
        {"SI [Quantité] > 0 ALORS [Remise] = 10 ; SI [Remise] = 10 ALORS [K_négociation] = 2 ;",
         {{4, 3.0}, {8, 0.0}}, {{8, 10.0}, {9, 2.0}}, {1, 1}},
        // ET before OU: c1 OU c2 ET c3 holds when c1 does.
        {"SI [Quantité] = 0 OU [Remise] > 50 ET [Remise] < 10 ALORS [Description] = \"zéro\" ;",
         {{4, 0.0}, {8, 5.0}, {2, QStringLiteral("x")}}, {{2, QStringLiteral("zéro")}}, {1}},
        {"SI [Quantité] = 0 ET [Remise] > 50 OU [Remise] < 10 ET [Quantité] > 1 ALORS [Description] = \"non\" ;",
         {{4, 0.0}, {8, 5.0}, {2, QStringLiteral("x")}}, {{2, QStringLiteral("x")}}, {0}},
        // The limits of the fields.
        {"SI [Quantité] = 1 ALORS [K_négociation] = 10 ;", {{4, 1.0}}, {{9, 5.0}}, {1}},
        {"SI [Quantité] = 1 ALORS [Remise] = -3 ;", {{4, 1.0}}, {{8, 0.0}}, {1}},
        {"SI [Quantité] = 1 ALORS [N°_de_monnaie] = 12 ;", {{4, 1.0}}, {{6, 12.0}}, {1}},
        {"SI [Quantité] = 1 ALORS [N°_de_monnaie] = 120 ;", {{4, 1.0}}, {{6, 99.0}}, {1}},
        {"SI [Quantité] = 1 ALORS [Unité] = \"mètres carrés\" ;", {{4, 1.0}}, {{3, QStringLiteral("mètres car")}}, {1}},
        {"SI [Quantité] = 1 ALORS [Unité_temps] = \"Demi-journée\" ;", {{4, 1.0}}, {{12, QStringLiteral("Demi-journ")}}, {1}},
        // Concatenation with one space; a division by zero gives 0.
        {"SI [Quantité] = 1 ALORS [Description] = [Description] + \"neuf\" ;",
         {{4, 1.0}, {2, QStringLiteral("Mur")}}, {{2, QStringLiteral("Mur neuf")}}, {1}},
        {"SI [Quantité] = 8 ALORS [Quantité] = [Quantité] / [Temps_unitaire] ;", {{4, 8.0}, {11, 0.0}}, {{4, 0.0}}, {1}},
        // Empty fields read as their defaults; an empty forced price fails every test.
        {"SI [K_négociation] = 1 ET [Coeff_sur_temps] = 1 ET [Unité_temps] = \"heure\" ALORS [Remise] = 7 ;",
         {{9, Null}, {14, Null}, {12, Null}}, {{8, 7.0}}, {1}},
        {"SI [Prix_Unit_Forcé] = 0 ALORS [Remise] = 7 ; SI [Prix_Unit_Forcé] <> 0 ALORS [Remise] = 8 ;",
         {{31, Null}, {8, 1.0}}, {{8, 1.0}}, {0, 0}},
        // "=" and "<>" on texts without regard to case.
        {"SI [Description] = \"MUR\" ALORS [Remise] = 1 ; SI [Description] <> \"MUR\" ALORS [Remise] = 2 ;",
         {{2, QStringLiteral("mur")}}, {{8, 1.0}}, {1, 0}},
        {"SI [Description] COMMENCE_PAR \"mu\" ET [Description] SE_TERMINE_PAR \"EUR\" ET [Description] CONTIENT \"PORT\" "
         "ALORS [Remise] = 4 ;",
         {{2, QStringLiteral("Mur porteur")}}, {{8, 4.0}}, {1}},
        // A line blanked keeps its place; later requests see it blanked.
        {"SI [Quantité] > 1 ALORS EFFACER_LIGNE ; SI [Description] = \"\" ALORS [Unité] = \"vide\" ;",
         {{4, 5.0}, {2, QStringLiteral("Mur")}, {9, 2.0}, {5, 3.0}, {1, 4.0}},
         {{2, QString()}, {4, 0.0}, {5, 0.0}, {9, 1.0}, {14, 1.0}, {28, 0.0}, {31, 0.0}, {1, 4.0},
          {3, QStringLiteral("vide")}},
         {1, 1}},
        // An empty result of an empty forced price: 0 on a line.
        {"SI [Quantité] = 1 ALORS [Remise] = [Prix_Unit_Forcé] ;", {{4, 1.0}, {31, Null}}, {{8, 0.0}}, {1}},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.requests);
        const AcceptedList list = Accepted(Mode::QuotationRequests, QString::fromUtf8(c.requests));
        // The last argument is true for quotation lines and false for the articles below. Here an
        // empty result reaches [Remise] as 0; there an empty forced price stays empty.
        const Evaluator e(list, QuotationCatalogue(), true);
        Values v(size_t(e.ValueCount()));
        for (const Field& f : c.before)
            v[size_t(f.position)] = f.value;
        // The braces start the counters at 0, and an array made anew for each row keeps the counts
        // of one row out of the next.
        std::array<int64_t, 21> counters{};
        e.Treat(v, counters);
        for (const Field& f : c.after)
            EXPECT_EQ(v[size_t(f.position)], f.value) << "position " << f.position;
        for (size_t k = 0; k < c.counters.size(); ++k)
            EXPECT_EQ(counters[k], c.counters[k]) << "request " << k + 1;
    }
}

// Two passes with the same list, values and counters. Family F2 passes by the deletion and reaches
// the fourth request; family f1 is deleted by the second request.
TEST(RequestInterpreterTest, ArticlesKeepEmptyResultsAndADeletedOneEndsItsRequests) {
    const AcceptedList list = Accepted(Mode::BaseRequests,
                                       QStringLiteral("SI [Remise] > 1 ALORS [Prix_Unit_Forcé] = [Prix_Unit_Forcé] + 1 ; "
                                                      "SI [Famille] = \"F1\" ALORS EFFACER_LIGNE ; "
                                                      "SI [Famille] = \"F1\" ALORS [Remise] = 0 ; "
                                                      "SI [Remise] > 1 ALORS [Code_monnaie] = \"euro\" ;"));
    const Evaluator e(list, BaseCatalogue(true), false);
    Values v(size_t(e.ValueCount()));
    // Positions follow the base catalogue: the discount is at 11 here, but at 8 in a quotation
    // line.
    v[11] = 5.0;
    v[24] = QVariant();
    v[2] = QStringLiteral("F2");
    std::array<int64_t, 21> counters{};
    const RequestInterpreter::Outcome kept = e.Treat(v, counters);
    EXPECT_FALSE(kept.deleted);
    // Empty plus 1 stays empty; a missing price taken as 0 would have given 1.
    EXPECT_TRUE(v[24].isNull());
    EXPECT_EQ(v[6], QVariant(QStringLiteral("EUR")));
    v[2] = QStringLiteral("f1");
    const RequestInterpreter::Outcome gone = e.Treat(v, counters);
    EXPECT_TRUE(gone.deleted);
    // The counters are not reset between the passes, so a 1 also shows that the first pass did not
    // count the deletion.
    EXPECT_EQ(counters[1], 1);
    // The third request tests the same family as the deletion, so a count of 0 shows that it did
    // not run afterwards.
    EXPECT_EQ(counters[2], 0);
    // The zeros that fill the right side are dropped: 16 digits come down to 2 here and to 6 in
    // the next case.
    EXPECT_EQ(RequestInterpreter::ScopePrefix(QStringLiteral("0100000000000000")), QStringLiteral("01"));
    EXPECT_EQ(RequestInterpreter::ScopePrefix(QStringLiteral("0102030000000000")), QStringLiteral("010203"));
    // A path of 36 characters is shown as its last 22 followed by three dots, 25 in all; the path
    // of exactly 25 below comes back whole.
    EXPECT_EQ(RequestInterpreter::ShownPath(QStringLiteral("Total/Chapitre un/Tâche numéro douze")),
              QStringLiteral("itre un/Tâche numéro douze").right(22) + QStringLiteral("..."));
    EXPECT_EQ(RequestInterpreter::ShownPath(QStringLiteral("Total/Chapitre un/Tâche 1")),
              QStringLiteral("Total/Chapitre un/Tâche 1"));
}

} // namespace
