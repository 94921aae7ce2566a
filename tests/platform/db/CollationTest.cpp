/*
 * Checks the text rules of the database layer: ordering, prefix test, LIKE patterns and narrowing
 * to single precision. The order exists twice, as compareText on QString and as CompareUtf8 on
 * UTF-8 bytes, and both must give the same sign, or an index would disagree with comparisons made
 * elsewhere. Fixed cases pin the order itself, and generated texts then compare the two functions
 * with each other.
 */
#include "platform/db/Collation.h"

#include <gtest/gtest.h>

namespace {

// The expected sign is that of a compared with b. The tests reduce each result to -1, 0 or 1, so
// its size does not matter.
struct OrderCase {
    const char16_t* a;
    const char16_t* b;
    int sign;
};

TEST(Collation, OrdersFrenchWordsCaseAsideAccentsSecond) {
    // Accents count only when the letters are otherwise equal: "electricite" comes before
    // "électricité", yet "électricité" comes before "electricites", because the extra s decides
    // first. The ligature œ ranks as "oe", so "œuf" precedes "ofa" by e before f, and it follows
    // "oe" only on a tie.
    const OrderCase cases[] = {
        {u"abc", u"ABC", 0},
        {u"éte", u"ÉTE", 0},
        {u"electricite", u"électricité", -1},
        {u"électricité", u"electricites", -1},
        {u"Électricité", u"Fer", -1},
        {u"zèbre", u"Électricité", 1},
        {u"09", u"0A", -1},
        {u"0a", u"0B", -1},
        {u"FF00", u"fe99", 1},
        {u"oe", u"œ", -1},
        {u"œuf", u"ofa", -1},
        {u"ab", u"abc", -1},
        {u" a", u"!a", -1},
        {u"9", u"A", -1},
        {u"straße", u"strasse", 1},
        {u"Z", u"þ", -1},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        const int r = db::compareText(a, b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << a.toStdString() << " vs " << b.toStdString();
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        // Lengths are passed in bytes, which exceed the character count as soon as a letter has an
        // accent.
        const int u = db::detail::CompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
        EXPECT_EQ((u > 0) - (u < 0), c.sign) << "utf8 " << a.toStdString() << " vs " << b.toStdString();
    }
}

// The byte comparison used by the indexes skips the texts' common start; it must order exactly as
// the character-by-character comparison does, whatever the shared prefix ends on (an accent's
// second byte, a ligature, a character of three bytes).
TEST(Collation, ByteComparisonOrdersAsTheCharacterComparisonAfterAnySharedStart) {
    const QString pieces[] = {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("é"), QStringLiteral("É"),
                              QStringLiteral("e"), QStringLiteral("è"), QStringLiteral("œ"), QStringLiteral("oe"),
                              QStringLiteral("ß"), QStringLiteral("ss"), QStringLiteral("€"), QStringLiteral("‚"),
                              QStringLiteral("9"), QStringLiteral(" "), QStringLiteral("z"), QStringLiteral("þ")};
    const int count = int(std::size(pieces));
    const QString start = QStringLiteral("Tube cuivre écroui ");
    // A fixed seed gives the same texts on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps without undefined behaviour, and the upper bits are used because the low
    // bits of such a generator repeat quickly.
    uint32_t seed = 12345;
    const auto random = [&] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(count));
    };
    for (int round = 0; round < 4000; ++round) {
        QString common = round % 2 ? start : QString();
        for (int k = random() % 3; k > 0; --k)
            common += pieces[random()];
        // Each side then gets zero to three pieces of its own, so equal texts and texts that are
        // the start of the other also occur.
        QString a = common, b = common;
        for (int k = random() % 4; k > 0; --k)
            a += pieces[random()];
        for (int k = random() % 4; k > 0; --k)
            b += pieces[random()];
        const int r = db::compareText(a, b);
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        const int u = db::detail::CompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
        ASSERT_EQ((u > 0) - (u < 0), (r > 0) - (r < 0)) << a.toStdString() << " vs " << b.toStdString();
    }
}

TEST(Collation, PrefixTestFollowsTheSameEquality) {
    // Case is ignored but accents are not: "élec" starts "Électricité" and does not start
    // "Electricite". A text shorter than the prefix never matches.
    EXPECT_TRUE(db::startsWithFolded(u"Électricité générale", u"élec"));
    EXPECT_FALSE(db::startsWithFolded(u"Electricite", u"élec"));
    EXPECT_FALSE(db::startsWithFolded(u"El", u"Elec"));
}

struct LikeCase {
    const char16_t* text;
    const char16_t* pattern;
    bool match;
};

TEST(Collation, LikePatterns) {
    // Ranges and single letters treat accents differently: é lies within [a-z] but does not match
    // a plain e. An empty list matches no character and raises no error, and a dash placed first
    // in a list stands for itself.
    const LikeCase cases[] = {
        {u"Bloc relais 230V 16A", u"*relais ###V*", true},
        {u"Bloc relais 23V", u"*relais ###V*", false},
        {u"ABC", u"abc", true},
        {u"abc", u"a?c", true},
        {u"ac", u"a?c", false},
        {u"", u"*", true},
        {u"a7", u"a[5-8]", true},
        {u"a9", u"a[5-8]", false},
        {u"M", u"[K-S]", true},
        {u"m", u"[!K-S]", false},
        {u"é", u"[a-z]", true},
        {u"é", u"e", false},
        {u"*", u"[*]", true},
        {u"a*b", u"a[*]b", true},
        {u"a-", u"a[-x]", true},
        {u"x", u"[]", false},
        {u"x]", u"x]", true},
        {u"tuyau cuivre", u"*CUIVRE", true},
        {u"tuyau cuivre 12", u"*CUIVRE", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::JetLike(QString::fromUtf16(c.text), QString::fromUtf16(c.pattern)), c.match)
            << QString::fromUtf16(c.text).toStdString() << " LIKE "
            << QString::fromUtf16(c.pattern).toStdString();
}

TEST(Collation, SingleNarrowing) {
    double n = 0;
    ASSERT_TRUE(db::JetSingle(0.1, n));
    // 0.1 has no exact binary form, so the value widened back from float differs from the double
    // 0.1. Above the float maximum, about 3.4e38, the narrowing reports failure.
    EXPECT_EQ(n, double(0.1f));
    EXPECT_FALSE(db::JetSingle(3.5e38, n));
}

} // namespace
