#include "platform/basic/Like.h"

#include "platform/basic/Error.h"

#include <vector>

namespace basic {

namespace {

struct Range {
    char32_t low, high;
};

struct Element {
    enum Type { Char, Any, Digit, Star, Set } type;
    char32_t ch = 0;
    bool negated = false;
    // Index of the first range of the set in the shared list, and their count.
    int first = 0, count = 0;
};

// Case folding of one character; letters outside the BMP fold as themselves.
char32_t Fold(char32_t c) {
    return QChar::toCaseFolded(c);
}

struct Compiled {
    std::vector<Element> elements;
    std::vector<Range> ranges;
};

std::vector<char32_t> CodePoints(const QString& s) {
    std::vector<char32_t> out;
    out.reserve(size_t(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(c, s[i + 1].unicode()));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Compiled Compile(const std::vector<char32_t>& p) {
    Compiled c;
    c.elements.reserve(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t ch = p[i];
        if (ch == U'*') {
            // Runs of stars are one star.
            if (c.elements.empty() || c.elements.back().type != Element::Star)
                c.elements.push_back({Element::Star});
        } else if (ch == U'?') {
            c.elements.push_back({Element::Any});
        } else if (ch == U'#') {
            c.elements.push_back({Element::Digit});
        } else if (ch == U'[') {
            size_t j = i + 1;
            Element e{Element::Set};
            if (j < p.size() && p[j] == U'!') {
                e.negated = true;
                ++j;
            }
            e.first = int(c.ranges.size());
            bool closed = false;
            for (; j < p.size(); ++j) {
                if (p[j] == U']') {
                    closed = true;
                    break;
                }
                char32_t low = p[j], high = p[j];
                if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
                    high = p[j + 2];
                    j += 2;
                    // A range written backwards is invalid in the original.
                    if (Fold(high) < Fold(low))
                        Raise(err::InvalidPatternString);
                }
                c.ranges.push_back({Fold(low), Fold(high)});
            }
            if (!closed)
                Raise(err::InvalidPatternString);
            e.count = int(c.ranges.size()) - e.first;
            c.elements.push_back(e);
            i = j;
        } else {
            c.elements.push_back({Element::Char, Fold(ch)});
        }
    }
    return c;
}

bool MatchOne(const Compiled& c, const Element& e, char32_t t) {
    switch (e.type) {
    case Element::Char:
        return Fold(t) == e.ch;
    case Element::Any:
        return true;
    case Element::Digit:
        return t >= U'0' && t <= U'9';
    case Element::Set: {
        // "[]" is the empty list: it matches the empty string, so no character.
        if (e.count == 0)
            return false;
        const char32_t f = Fold(t);
        bool in = false;
        for (int k = e.first; k < e.first + e.count && !in; ++k)
            in = f >= c.ranges[size_t(k)].low && f <= c.ranges[size_t(k)].high;
        return in != e.negated;
    }
    case Element::Star:
        break;
    }
    return false;
}

// Callers test many texts against one pattern in a row (filters, list searches): the last pattern
// stays compiled. The program runs its work on one thread, but a second one must not corrupt it.
const Compiled& CompiledFor(const QString& pattern) {
    thread_local QString lastPattern;
    thread_local Compiled last;
    thread_local bool valid = false;
    if (!valid || lastPattern != pattern) {
        valid = false;
        last = Compile(CodePoints(pattern));
        lastPattern = pattern;
        valid = true;
    }
    return last;
}

} // namespace

bool Like(const QString& text, const QString& pattern) {
    const Compiled& c = CompiledFor(pattern);
    const std::vector<char32_t> t = CodePoints(text);

    // Greedy walk with one back-tracking point: the last star seen. Linear in practice, at worst
    // the product of the two lengths; no regular expression is built.
    size_t ti = 0, pi = 0;
    size_t starP = size_t(-1), starT = 0;
    const auto& el = c.elements;
    while (ti < t.size()) {
        if (pi < el.size() && el[pi].type == Element::Set && el[pi].count == 0) {
            ++pi;
            continue;
        }
        if (pi < el.size() && el[pi].type == Element::Star) {
            starP = pi++;
            starT = ti;
        } else if (pi < el.size() && MatchOne(c, el[pi], t[ti])) {
            ++pi;
            ++ti;
        } else if (starP != size_t(-1)) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < el.size() &&
           (el[pi].type == Element::Star || (el[pi].type == Element::Set && el[pi].count == 0)))
        ++pi;
    return pi == el.size();
}

} // namespace basic
