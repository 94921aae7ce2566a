/*
 * Reads the depth of a task index from its hexadecimal pairs, and decides whether a picker may
 * close.
 */
#include "core/SelectTreeIndex.h"

#include <algorithm>

namespace SelectTreeIndex {

namespace {

// -1 for a character that is no hexadecimal digit in capitals.
int DigitValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

int16_t Dec(const QString& text) {
    // Padding guarantees two characters to index: "" becomes "00" and "A" becomes "0A", which is
    // 10.
    const QString pair = text.size() < 2 ? QString(2 - text.size(), u'0') + text : text.left(2);
    const int first = std::max(0, DigitValue(pair[0]));
    const int second = DigitValue(pair[1]);
    return int16_t(second < 0 ? 16 * first : 16 * first + second);
}

int16_t GetIndexDepth(const QString& index) {
    int16_t depth = 0;
    for (int pair = 0; pair < 8 && 2 * pair < index.size(); ++pair) {
        const int16_t value = Dec(index.mid(2 * pair, 2));
        // Counting stops at the first such pair, so "0103FF02" has depth 2.
        if (value == 0 || value == 255)
            break;
        ++depth;
    }
    return depth;
}

bool MayClose(bool okEnabled, int unloadMode) {
    return okEnabled || unloadMode != 0;
}

} // namespace SelectTreeIndex
