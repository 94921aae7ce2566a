/*
 * Converts between bytes and text in code page 1252 and checks the mapping, the replacement
 * characters and the lossless flag.
 */
#include "platform/basic/Cp1252.h"

#include <gtest/gtest.h>

namespace {

using namespace basic;

TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9C], QChar(0x0153));
    EXPECT_EQ(text[0x81], QChar(0x0081));
    EXPECT_EQ(text[0xE9], QChar(0x00E9));
    // Starts with the opposite value, so the check shows that the call sets it.
    bool lossless = false;
    EXPECT_EQ(ToCp1252(text, &lossless), all);
    EXPECT_TRUE(lossless);
    EXPECT_TRUE(FitsCp1252(text));
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    bool lossless = true;
    // The last character takes two UTF-16 units but yields one question mark.
    const QString text = QStringLiteral("Œuvre – Ж ") + QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(ToCp1252(text, &lossless), QByteArray("\x8C"
                                                    "uvre \x96 ? ?"));
    EXPECT_FALSE(lossless);
    EXPECT_FALSE(FitsCp1252(text));
    EXPECT_TRUE(FitsCp1252(QStringLiteral("Prix unitaire : 12,50 €")));
}

} // namespace
