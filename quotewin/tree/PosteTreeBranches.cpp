/*
 * Index arithmetic on text alone, with no access to the task table: an index is a row of two-digit
 * hexadecimal pairs, one per level, filled up with "00".
 */
#include "quotewin/tree/PosteTreeBranches.h"

#include <algorithm>

PosteTreeBranches::PosteTreeBranches(PosteTree& tree, Poste& window, PosteState& state)
    : PosteArea(window, state), tree_(tree) {}

QString PosteTreeBranches::SignificantPrefix(const QString& index) {
    for (int pair = 0; 2 * pair + 2 <= index.size(); ++pair)
        if (index.mid(2 * pair, 2) == QLatin1String("00"))
            return index.left(2 * pair);
    return index;
}

QString PosteTreeBranches::ParentPrefix(const QString& index) {
    // "0102000000000000" has the prefix "0102" and so the parent "01"; a first-level task gives an
    // empty prefix, and so does an all-zero index.
    const QString prefix = SignificantPrefix(index);
    return prefix.left(std::max<qsizetype>(0, prefix.size() - 2));
}

int PosteTreeBranches::LevelPair(const QString& index, int level) {
    if (level < 1 || 2 * level > index.size())
        return -1;
    bool ok = false;
    const int value = index.mid(2 * level - 2, 2).toInt(&ok, 16);
    return ok ? value : -1;
}

QString PosteTreeBranches::NextSiblingPair(int highestSibling) {
    // 9 gives "0A", not "10".
    return QStringLiteral("%1").arg(highestSibling + 1, 2, 16, QLatin1Char('0')).toUpper();
}

QString PosteTreeBranches::SiblingProbe(const QString& parentPrefix) {
    return (parentPrefix + QStringLiteral("FF")).leftJustified(16, u'0', true);
}

QString PosteTreeBranches::BufferIndexOf(const QString& index) {
    return QStringLiteral("FF") + index.mid(2);
}

QString PosteTreeBranches::RebasedIndex(const QString& newRootPrefix, const QString& bufferIndex, int bufferRootDepth) {
    // Root "0203", buffered "FF01050000000000" and depth 2 give "0203050000000000".
    return (newRootPrefix + bufferIndex.mid(2 * bufferRootDepth)).leftJustified(16, u'0', true);
}
