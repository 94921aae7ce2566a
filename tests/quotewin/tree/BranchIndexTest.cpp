// The index arithmetic of the branch operations: prefixes, pairs, buffer keys and rebased keys.
#include "quotewin/tree/PosteTreeBranches.h"

#include <gtest/gtest.h>

namespace {

// An index is sixteen characters: eight two-digit hexadecimal pairs, one per level from the left,
// padded with 00. So 0103000000000000 has depth 2, prefix 0103, parent prefix 01 and pair 3 at its
// own level.
TEST(BranchIndexTest, PrefixesAndPairsOfAnIndex) {
    struct Case {
        const char* index;
        int depth;
        const char* significant;
        // Empty for a top-level index, since nothing is left once its single pair is taken off.
        const char* parent;
        int pairAtDepth;
    };
    const Case cases[] = {
        {"0100000000000000", 1, "01", "", 1},
        {"0103000000000000", 2, "0103", "01", 3},
        {"0101020100000000", 4, "01010201", "010102", 1},
        {"0101010101010101", 8, "0101010101010101", "01010101010101", 1},
        {"FF01020000000000", 3, "FF0102", "FF01", 2},
        {"FF00000000000000", 1, "FF", "", 255},
        {"01FE000000000000", 2, "01FE", "01", 254},
        // An unused pair ends the levels even when later pairs are used.
        {"0102000300000000", 2, "0102", "01", 2},
    };
    for (const Case& c : cases) {
        const QString index = QString::fromLatin1(c.index);
        EXPECT_EQ(PosteTree::ReturnIndent(index), c.depth) << c.index;
        EXPECT_EQ(PosteTreeBranches::SignificantPrefix(index), QLatin1String(c.significant)) << c.index;
        EXPECT_EQ(PosteTreeBranches::ParentPrefix(index), QLatin1String(c.parent)) << c.index;
        EXPECT_EQ(PosteTreeBranches::LevelPair(index, c.depth), c.pairAtDepth) << c.index;
    }
    // Levels run from 1 to 8, so 0 and 9 are out of range, and G3 is not hexadecimal. The answer
    // -1 cannot be confused with a real pair, which lies between 0 and 255.
    EXPECT_EQ(PosteTreeBranches::LevelPair(QStringLiteral("0103000000000000"), 0), -1);
    EXPECT_EQ(PosteTreeBranches::LevelPair(QStringLiteral("0103000000000000"), 9), -1);
    EXPECT_EQ(PosteTreeBranches::LevelPair(QStringLiteral("01G3000000000000"), 2), -1);
}

TEST(BranchIndexTest, SiblingPairsProbesAndBufferKeys) {
    struct Pair {
        int highest;
        const char* next;
    };
    // A highest pair of 0 stands for a parent without sub-tasks, whose first one gets 01. Pairs
    // count in upper-case hexadecimal, so 9 is followed by 0A; 253 gives FE, the last pair before
    // FF, which buffer keys use for their root.
    for (const Pair& p : {Pair{0, "01"}, Pair{3, "04"}, Pair{9, "0A"}, Pair{253, "FE"}})
        EXPECT_EQ(PosteTreeBranches::NextSiblingPair(p.highest), QLatin1String(p.next)) << p.highest;
    // The probe sorts after every sub-task whose pair goes up to FE. With eight pairs used there
    // is no room for FF, and the index comes back as it was.
    EXPECT_EQ(PosteTreeBranches::SiblingProbe(QStringLiteral("01")), QStringLiteral("01FF000000000000"));
    EXPECT_EQ(PosteTreeBranches::SiblingProbe(QStringLiteral("0101010101010101")), QStringLiteral("0101010101010101"));
    // Only the first pair is replaced, so the depth stays the same and the lower pairs still tell
    // the tasks apart.
    EXPECT_EQ(PosteTreeBranches::BufferIndexOf(QStringLiteral("0101020000000000")), QStringLiteral("FF01020000000000"));
    EXPECT_EQ(PosteTreeBranches::BufferIndexOf(QStringLiteral("0100000000000000")), QStringLiteral("FF00000000000000"));
}

// A buffered branch keeps what lies below its root: the copied 01 01 02 with its sub-task
// 01 01 02 01, pasted as 01 04, gives 01 04 and 01 04 01.
TEST(BranchIndexTest, ABufferedKeyRebasedUnderANewRoot) {
    struct Case {
        const char* prefix;
        const char* buffered;
        // Counted in pairs, the leading FF included: these are dropped before the new prefix is
        // put in front.
        int rootDepth;
        const char* rebased;
    };
    const Case cases[] = {
        {"0104", "FF01020000000000", 3, "0104000000000000"},
        {"0104", "FF01020100000000", 3, "0104010000000000"},
        {"010305", "FF01020103000000", 3, "0103050103000000"},
        // The whole quotation buffered under "FF" lands as the sub-tasks of the new root.
        {"0105", "FF02000000000000", 1, "0105020000000000"},
        {"01010101010101", "FF01020304050607", 3, "0101010101010103"},
    };
    // With prefix 010305 and depth 3, FF01020103000000 loses FF0102, keeps 0103 and gives
    // 0103050103000000. In the last case seven pairs of prefix leave room for 03 alone; 04 to 07
    // are cut off, so the depth has to be checked before rebasing.
    for (const Case& c : cases)
        EXPECT_EQ(PosteTreeBranches::RebasedIndex(QLatin1String(c.prefix), QLatin1String(c.buffered), c.rootDepth),
                  QLatin1String(c.rebased))
            << c.buffered;
}

} // namespace
