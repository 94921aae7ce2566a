/*
 * Checks the Basic string functions on QString: substrings, searches, trimming, replacing,
 * splitting, comparison, capitals and character codes. Positions count from 1, and 0 is the answer
 * of a search that finds nothing. Bad arguments raise an Error, which ErrorOf turns into a number
 * that the tests compare. Searches compare by character code unless vbTextCompare is passed.
 */
#include "platform/basic/Strings.h"
#include "platform/basic/Error.h"

#include <gtest/gtest.h>

namespace {

using namespace basic;

// Runs f and returns the number of the Error it throws, or 0 when it throws none, so a missing
// error shows up as a plain mismatch. An exception of another type passes through and fails the
// test.
int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.Number();
    }
    return 0;
}

TEST(Strings, SubstringsCountCharactersFromOne) {
    const QString s = QStringLiteral("Élément à coller");
    EXPECT_EQ(Len(s), 16);
    EXPECT_EQ(Mid(s, 1, 7), QStringLiteral("Élément"));
    EXPECT_EQ(Mid(s, 9), QStringLiteral("à coller"));
    // A start past the end gives an empty text, while a start of 0 or a negative length is an
    // error.
    EXPECT_EQ(Mid(s, 40, 3), QString());
    EXPECT_EQ(Mid(s, 15, 10), QStringLiteral("er"));
    EXPECT_EQ(Left(s, 3), QStringLiteral("Élé"));
    EXPECT_EQ(Left(s, 99), s);
    EXPECT_EQ(Right(s, 6), QStringLiteral("coller"));
    EXPECT_EQ(ErrorOf([&] { Mid(s, 0, 1); }), err::InvalidProcedureCall);
    EXPECT_EQ(ErrorOf([&] { Mid(s, 1, -1); }), err::InvalidProcedureCall);
    EXPECT_EQ(ErrorOf([&] { Left(s, -1); }), err::InvalidProcedureCall);
    EXPECT_EQ(ErrorOf([] { Space(-1); }), err::InvalidProcedureCall);
    EXPECT_EQ(Space(3), QStringLiteral("   "));
    // Only the first character is repeated, which is why an empty text is refused below.
    EXPECT_EQ(String(3, QStringLiteral("xyz")), QStringLiteral("xxx"));
    EXPECT_EQ(ErrorOf([] { String(3, QString()); }), err::InvalidProcedureCall);
}

TEST(Strings, SearchesAndTrims) {
    const QString s = QStringLiteral("C:\\Devis\\Rue.DEV");
    EXPECT_EQ(InStr(s, QStringLiteral("\\")), 3);
    // The result counts from the start of the text and not from the start of the search: 9, not 6.
    EXPECT_EQ(InStr(4, s, QStringLiteral("\\")), 9);
    EXPECT_EQ(InStr(s, QStringLiteral("x")), 0);
    EXPECT_EQ(InStr(1, s, QStringLiteral(".dev"), vbTextCompare), 13);
    EXPECT_EQ(InStr(1, s, QStringLiteral(".dev")), 0);
    // An empty search text is found at the start position, except in an empty text, where the
    // answer is 0.
    EXPECT_EQ(InStr(5, s, QString()), 5);
    EXPECT_EQ(InStr(QString(), QString()), 0);
    EXPECT_EQ(InStr(99, s, QStringLiteral("D")), 0);
    EXPECT_EQ(InStrRev(s, QStringLiteral("\\")), 9);
    // The search runs leftwards from character 8, so it misses the backslash at 9 and finds the
    // one at 3. A start of -1 means the end of the text.
    EXPECT_EQ(InStrRev(s, QStringLiteral("\\"), 8), 3);
    EXPECT_EQ(InStrRev(s, QStringLiteral("ab")), 0);
    EXPECT_EQ(InStrRev(s, QStringLiteral("rue"), -1, vbTextCompare), 10);
    EXPECT_EQ(ErrorOf([&] { InStr(0, s, QStringLiteral("a")); }), err::InvalidProcedureCall);
    // Only blanks are trimmed: the last one goes, and the tab before it stays and stops the
    // trimming.
    EXPECT_EQ(Trim(QStringLiteral("  a b \t ")), QStringLiteral("a b \t"));
    EXPECT_EQ(LTrim(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(RTrim(QStringLiteral("  a ")), QStringLiteral("  a"));
    EXPECT_EQ(UCase(QStringLiteral("éa")), QStringLiteral("ÉA"));
    EXPECT_EQ(LCase(QStringLiteral("ÉA")), QStringLiteral("éa"));
}

TEST(Strings, ReplaceSplitAndJoinAsTheOriginal) {
    EXPECT_EQ(Replace(QStringLiteral("a,b,c"), QStringLiteral(","), QStringLiteral(";")),
              QStringLiteral("a;b;c"));
    EXPECT_EQ(Replace(QStringLiteral("a,b,c"), QStringLiteral(","), QStringLiteral(";"), 1, 1),
              QStringLiteral("a;b,c"));
    // The result begins at the start position.
    EXPECT_EQ(Replace(QStringLiteral("a,b,c"), QStringLiteral(","), QStringLiteral(";"), 3),
              QStringLiteral("b;c"));
    EXPECT_EQ(Replace(QStringLiteral("aXbxc"), QStringLiteral("x"), QString(), 1, -1, vbTextCompare),
              QStringLiteral("abc"));
    EXPECT_EQ(Replace(QStringLiteral("abc"), QString(), QStringLiteral("z")), QStringLiteral("abc"));
    // A start past the end gives an empty text, not the text unchanged.
    EXPECT_EQ(Replace(QStringLiteral("abc"), QStringLiteral("b"), QStringLiteral("z"), 9), QString());
    // Inserted text is not searched again, so three letters become six and the replacement ends.
    EXPECT_EQ(Replace(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")),
              QStringLiteral("aaaaaa"));

    // An empty text splits into no items at all, not into one empty item.
    EXPECT_EQ(Split(QString()), QStringList());
    EXPECT_EQ(Split(QStringLiteral("a b  c")), (QStringList{"a", "b", "", "c"}));
    // The limit counts the items returned; the last one keeps the rest with its separators.
    EXPECT_EQ(Split(QStringLiteral("a|b|c"), QStringLiteral("|"), 2), (QStringList{"a", "b|c"}));
    EXPECT_EQ(Split(QStringLiteral("a|b|"), QStringLiteral("|")), (QStringList{"a", "b", ""}));
    EXPECT_EQ(Split(QStringLiteral("aXbxc"), QStringLiteral("x"), -1, vbTextCompare),
              (QStringList{"a", "b", "c"}));
    EXPECT_EQ(Split(QStringLiteral("abc"), QString()), QStringList{"abc"});
    EXPECT_EQ(Join({"a", "b", "c"}, QStringLiteral(", ")), QStringLiteral("a, b, c"));
    EXPECT_EQ(Join({"a", "b"}), QStringLiteral("a b"));
}

TEST(Strings, StrCompOrdersByCodeOrAsTheLanguage) {
    struct Case {
        const char* a;
        const char* b;
        int binary;
        int text;
    };
    // The two orders disagree on purpose: by code é (233) comes after f (102), but as text it
    // sorts with e and so before f.
    const Case cases[] = {
        {"abc", "ABC", 1, 0}, {"a", "b", -1, -1}, {"B", "a", -1, 1}, {"é", "f", 1, -1},
        {"é", "E", 1, 1},     {"", "", 0, 0},     {"", "a", -1, -1}, {"Devis", "devis", -1, 0},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(StrComp(a, b), c.binary) << c.a << " " << c.b;
        EXPECT_EQ(StrComp(a, b, vbTextCompare), c.text) << c.a << " " << c.b;
        // Swapping the arguments must flip the sign, or sorting with this comparison would be
        // unreliable.
        EXPECT_EQ(StrComp(b, a, vbTextCompare), -c.text) << c.a << " " << c.b;
    }
}

TEST(Strings, ProperCaseWorksOnBlankSeparatedWords) {
    // A word starts at the beginning or after a blank or a tab. A backslash or an apostrophe
    // starts none, so the folder name after "c:\" ends up in small letters. Runs of blanks are
    // kept.
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\LASTSAVEZXV\\x.dvz", "C:\\lastsavezxv\\x.dvz"},
        {"plomberie - 03.sts", "Plomberie - 03.sts"},
        {"RUE DU  moulin", "Rue Du  Moulin"},
        {"élise\tétienne", "Élise\tÉtienne"},
        {"l'été", "L'été"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ProperCase(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Strings, CharacterCodesUseTheWindowsCodePage) {
    EXPECT_EQ(Chr(65), QStringLiteral("A"));
    EXPECT_EQ(Chr(128), QStringLiteral("€"));
    EXPECT_EQ(Chr(233), QStringLiteral("é"));
    EXPECT_EQ(Asc(QStringLiteral("€uro")), 128);
    EXPECT_EQ(Asc(QStringLiteral("é")), 233);
    // A character that the code page lacks gives 63, the code of the question mark, while AscW
    // returns its Unicode value.
    EXPECT_EQ(Asc(QStringLiteral("Ж")), 63);
    EXPECT_EQ(AscW(QStringLiteral("Ж")), 0x416);
    EXPECT_EQ(ChrW(0x416), QStringLiteral("Ж"));
    EXPECT_EQ(ErrorOf([] { Chr(256); }), err::InvalidProcedureCall);
    EXPECT_EQ(ErrorOf([] { Asc(QString()); }), err::InvalidProcedureCall);
    EXPECT_EQ(StrReverse(QStringLiteral("abc")), QStringLiteral("cba"));
}

} // namespace
