/*
 * Checks basic::Like, which matches a whole text against a wildcard pattern, in two ways.
 * Well-formed patterns run through a table of expected results, and broken ones must raise
 * basic::Error with its number. Literals are UTF-8 and pass through QString::fromUtf8, so an
 * accented letter reaches the matcher as one character.
 */
#include "platform/basic/Like.h"
#include "platform/basic/Error.h"

#include <gtest/gtest.h>

namespace {

using basic::Like;

TEST(Like, WildcardsListsAndRangesWithoutRegardToCase) {
    struct Case {
        const char* text;
        const char* pattern;
        bool expected;
    };
    // The long run of a's fails only at its last letter: a matcher that retried every way of
    // sharing the run among the stars would take very long here.
    const Case cases[] = {
        {"Plomberie.ZXB", "*.zxb", true},
        {"Plomberie.ZXB", "*.zx", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"Bois 0326.ZXB", "Bois ????.zxb", true},
        {"Bois 032.ZXB", "Bois ????.zxb", false},
        {"F", "[a-z]", true},
        {"5", "[a-z]", false},
        {"5", "[!a-z]", true},
        {"b", "[!a-z]", false},
        {"x-y", "x[-]y", true},
        {"a*b", "a[*]b", true},
        {"aXb", "a[*]b", false},
        {"a[b", "a[[]b", true},
        {"a?", "a[?]", true},
        {"#1", "[#]#", true},
        {"a]", "a]", true},
        {"", "", true},
        {"", "*", true},
        {"x", "", false},
        {"abc", "***", true},
        {"abcabd", "*ab?", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
        {"ÉTÉ", "été", true},
        {"Étage", "[é]*", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ppx", false},
        {"abc", "[ab][ab]c", true},
        {"q", "[a-cx-z]", false},
        {"y", "[a-cx-z]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Like(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.expected)
            << "\"" << c.text << "\" Like \"" << c.pattern << "\"";
}

TEST(Like, AnUnclosedListIsAnInvalidPattern) {
    // A range that runs downwards, as in [z-a], raises the same error as a list with no closing
    // bracket.
    for (const char* p : {"a[bc", "[", "[!", "[z-a]"}) {
        try {
            Like(QStringLiteral("abc"), QString::fromUtf8(p));
            ADD_FAILURE() << p;
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), basic::err::InvalidPatternString) << p;
        }
    }
}

} // namespace
