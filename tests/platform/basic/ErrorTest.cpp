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
