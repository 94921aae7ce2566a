/*
 * Checks which description an Error carries: the standard one of its number, one given by the
 * caller, or the general one for an unknown number.
 */
#include "platform/basic/Error.h"

#include <gtest/gtest.h>

TEST(Error, TakesTheStandardDescriptionOfItsNumber) {
    const basic::Error e(53);
    EXPECT_EQ(e.Number(), 53);
    EXPECT_EQ(e.Description(), QStringLiteral("Fichier introuvable"));
    EXPECT_EQ(basic::Error(70, QStringLiteral("x")).Description(), QStringLiteral("x"));
    EXPECT_EQ(basic::Error::DescriptionOf(12345),
              QStringLiteral("Erreur définie par l'application ou par l'objet"));
}

TEST(Error, EveryRuntimeAndFileNumberHasItsFrenchDescription) {
    const int numbers[] = {5,  6,  7,  9,  11, 13, 52, 53, 54, 55, 57, 58,
                           61, 62, 67, 68, 70, 71, 74, 75, 76, 93, 94};
    // The text of an unknown number serves as the mark for a missing entry: a listed number that
    // returns it has no description of its own.
    const QString fallback = basic::Error::DescriptionOf(12345);
    for (int n : numbers)
        EXPECT_NE(basic::Error::DescriptionOf(n), fallback) << n;
    EXPECT_EQ(basic::Error(6).Description(), QStringLiteral("Dépassement de capacité"));
    EXPECT_EQ(basic::Error(13).Description(), QStringLiteral("Type incompatible"));
    EXPECT_STREQ(basic::Error(62).what(), "Erreur 62 : Lecture au-delà de la fin du fichier");
}
