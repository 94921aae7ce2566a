/*
 * Orders and matches text by weights instead of code points: a character has one or two primary
 * weights, in which the known letters lose their case, and a secondary weight for its accent.
 * Comparison runs the primaries over both whole texts and turns to accents only on a tie; pattern
 * matching uses the same weights as keys, one character at a time. RegisterFunctions gives a
 * SQLite connection the collation and three SQL functions built on this, and the functions at the
 * end serve C++ callers. An index sorted under the collation depends on the weights, so changing
 * one means rebuilding it.
 */
#include "platform/db/Collation.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace db {

namespace {

// A character's place in the order: up to two primary weights (ligatures spell two letters) and
// one secondary weight (the accent) shared by both.
struct Weight {
    uint32_t p1 = 0;
    uint32_t p2 = 0; // 0: single primary
    uint8_t s = 0;
};

// The numeric values are the order of the accents when the primaries tie: plain e, then acute,
// grave, circumflex, diaeresis. Moving an entry changes the sort order.
enum Accent : uint8_t {
    None = 0,
    Acute,
    Grave,
    Circumflex,
    Diaeresis,
    Tilde,
    Ring,
    Cedilla,
    Stroke,
    Caron,
    Ligature,
    Superscript
};

constexpr uint32_t kSpace = 0x80;
// The bands keep the groups apart: symbols lie between 0x100 and 0x1FF, digits start at 0x1000,
// letters at 0x2000, and a character with no place of its own gets 0x10000 plus its code point,
// which puts it after the letters.
constexpr uint32_t kSymbolBase = 0x100;
constexpr uint32_t kDigitBase = 0x1000;
constexpr uint32_t kLetterBase = 0x2000;
constexpr uint32_t kOutsideBase = 0x10000;

constexpr uint32_t Letter(char upper) {
    return kLetterBase + uint32_t(upper - 'A');
}

// Code-page-1252 byte of the characters that are not in Latin-1's 0x80-0x9F slot, for their place
// among the symbols.
int Cp1252ExtraByte(char32_t c) {
    // Letters such as S caron and the OE ligature are absent because WeightOf gives them letter
    // weights before it asks here. The result -1 means that the character has no place among these
    // symbols.
    switch (c) {
    case 0x20AC:
        return 0x80;
    case 0x201A:
        return 0x82;
    case 0x0192:
        return 0x83;
    case 0x201E:
        return 0x84;
    case 0x2026:
        return 0x85;
    case 0x2020:
        return 0x86;
    case 0x2021:
        return 0x87;
    case 0x02C6:
        return 0x88;
    case 0x2030:
        return 0x89;
    case 0x2039:
        return 0x8B;
    case 0x2018:
        return 0x91;
    case 0x2019:
        return 0x92;
    case 0x201C:
        return 0x93;
    case 0x201D:
        return 0x94;
    case 0x2022:
        return 0x95;
    case 0x2013:
        return 0x96;
    case 0x2014:
        return 0x97;
    case 0x02DC:
        return 0x98;
    case 0x2122:
        return 0x99;
    case 0x203A:
        return 0x9B;
    default:
        return -1;
    }
}

constexpr std::array<Weight, 256> BuildLatin1Table() {
    std::array<Weight, 256> t{};
    for (uint32_t c = 0; c < 256; ++c) {
        Weight w;
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            w.p1 = 1 + c; // control characters first
        else if (c == 0x20)
            w.p1 = kSpace;
        else if (c >= '0' && c <= '9')
            w.p1 = kDigitBase + (c - '0');
        else if (c >= 'A' && c <= 'Z')
            w.p1 = Letter(char(c));
        else if (c >= 'a' && c <= 'z')
            w.p1 = Letter(char(c - 32));
        else
            w.p1 = kSymbolBase + c;
        t[c] = w;
    }
    // Fills a capital and the small letter 0x20 above it with one weight, so case does not count:
    // set(0xC9, 'E', Acute) also fills 0xE9. 0xD7 is kept out because it is the multiplication
    // sign, and 0xF7 above it the division sign.
    auto set = [&](uint32_t c, char base, uint8_t accent) {
        t[c] = Weight{Letter(base), 0, accent};
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            t[c + 0x20] = Weight{Letter(base), 0, accent};
    };
    const char* vowelsA = "AAAAAA";
    const uint8_t accentsA[] = {Grave, Acute, Circumflex, Tilde, Diaeresis, Ring};
    for (int i = 0; i < 6; ++i)
        set(0xC0 + i, vowelsA[i], accentsA[i]);
    // Two primaries make the ligature sort among words spelled with A and E; on a tie its
    // secondary weight puts it after the two plain letters.
    t[0xC6] = t[0xE6] = Weight{Letter('A'), Letter('E'), Ligature};
    set(0xC7, 'C', Cedilla);
    const uint8_t accents4[] = {Grave, Acute, Circumflex, Diaeresis};
    for (int i = 0; i < 4; ++i) {
        set(0xC8 + i, 'E', accents4[i]);
        set(0xCC + i, 'I', accents4[i]);
        set(0xD9 + i, 'U', accents4[i]);
    }
    set(0xD0, 'D', Stroke);
    set(0xD1, 'N', Tilde);
    const uint8_t accentsO[] = {Grave, Acute, Circumflex, Tilde, Diaeresis};
    for (int i = 0; i < 5; ++i)
        set(0xD2 + i, 'O', accentsO[i]);
    set(0xD8, 'O', Stroke);
    set(0xDD, 'Y', Acute);
    t[0xDE] = t[0xFE] = Weight{Letter('Z') + 1, 0, None}; // thorn after Z
    t[0xDF] = Weight{Letter('S'), Letter('S'), Ligature};
    // Set by hand because its capital, 0x178, lies outside this table; WeightOf gives that one the
    // same weight.
    t[0xFF] = Weight{Letter('Y'), 0, Diaeresis};
    // A superscript shares the primary of its digit, so "m2" and "m" with a superscript two stand
    // next to each other, the plain digit first.
    t[0xB9] = Weight{kDigitBase + 1, 0, Superscript};
    t[0xB2] = Weight{kDigitBase + 2, 0, Superscript};
    t[0xB3] = Weight{kDigitBase + 3, 0, Superscript};
    return t;
}

// Built at compile time: the collation runs millions of times in an index build, and a guarded
// function-local table cost an eighth of it.
constexpr std::array<Weight, 256> kLatin1 = BuildLatin1Table();

constexpr const std::array<Weight, 256>& Latin1() {
    return kLatin1;
}

inline Weight WeightOf(char32_t c) {
    if (c < 256)
        return Latin1()[c];
    switch (c) {
    case 0x0160:
    case 0x0161:
        return Weight{Letter('S'), 0, Caron};
    case 0x017D:
    case 0x017E:
        return Weight{Letter('Z'), 0, Caron};
    case 0x0152:
    case 0x0153:
        return Weight{Letter('O'), Letter('E'), Ligature};
    case 0x0178:
        return Weight{Letter('Y'), 0, Diaeresis};
    default:
        break;
    }
    int b = Cp1252ExtraByte(c);
    if (b >= 0)
        return Weight{kSymbolBase + uint32_t(b), 0, None};
    // Nothing is folded here: an a with macron sorts after Z, and its capital and small forms
    // differ at the primary level.
    return Weight{kOutsideBase + uint32_t(c), 0, None};
}

// Code points from UTF-8 or UTF-16 without allocating.
struct Utf8Reader {
    const unsigned char* p;
    const unsigned char* end;
    bool done() const { return p >= end; }
    // Must not be called once done() is true. The lead byte tells how many bytes follow and how
    // many of its own bits count: for C3 A9, extra is 1, C3 leaves 3, and 3 * 64 + 0x29 gives
    // 0xE9. A sequence cut off by the end of the text yields the bits read so far.
    char32_t next() {
        unsigned char c = *p++;
        if (c < 0x80)
            return c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = c & (0x3F >> extra);
        for (int i = 0; i < extra && p < end; ++i)
            cp = (cp << 6) | (*p++ & 0x3F);
        return cp;
    }
};

struct Utf16Reader {
    const char16_t* p;
    const char16_t* end;
    bool done() const { return p >= end; }
    char32_t next() {
        char16_t c = *p++;
        // A surrogate without its partner is passed on as a code point of its own, so odd input
        // still gets a weight.
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            return QChar::surrogateToUcs4(c, *p++);
        return c;
    }
};

// Walks the weight units of a text, one primary (with its secondary) at a time.
template <class Reader> struct WeightStream {
    Reader r;
    // The second primary of a ligature, held back for the next call; 0 means none is waiting. The
    // OE ligature thus gives O, then E, both with the secondary Ligature, and lines up with the
    // two letters typed apart.
    uint32_t pending = 0;
    uint8_t pendingS = 0;
    bool next(uint32_t& p, uint8_t& s) {
        if (pending) {
            p = pending;
            s = pendingS;
            pending = 0;
            return true;
        }
        if (r.done())
            return false;
        Weight w = WeightOf(r.next());
        p = w.p1;
        s = w.s;
        if (w.p2) {
            pending = w.p2;
            pendingS = w.s;
        }
        return true;
    }
};

// The readers are taken by value so that each level can start again from the beginning. An accent
// therefore counts only when all primaries agree: "cote" comes before the same word with an acute
// e, and both come before "cotf".
template <class R> int CompareStreams(R a0, R b0) {
    // Primary level first over the whole texts, then the accents.
    for (int level = 0; level < 2; ++level) {
        WeightStream<R> a{a0}, b{b0};
        for (;;) {
            uint32_t pa, pb;
            uint8_t sa, sb;
            bool ha = a.next(pa, sa), hb = b.next(pb, sb);
            // A text that ends first sorts first. This can only happen on the primary level, since
            // reaching the second one means both texts have the same number of units.
            if (!ha || !hb) {
                if (ha != hb)
                    return ha ? 1 : -1;
                break;
            }
            uint32_t va = level == 0 ? pa : sa, vb = level == 0 ? pb : sb;
            if (va != vb)
                return va < vb ? -1 : 1;
        }
    }
    return 0;
}

bool AllAscii(const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

// --- LIKE ---

// A character as LIKE compares it: case folded, accent kept.
struct CharKey {
    uint32_t p1, p2;
    uint8_t s;
    bool operator==(const CharKey& o) const { return p1 == o.p1 && p2 == o.p2 && s == o.s; }
};
// Capital and small e acute give the same key, plain e a different one. A ligature keeps both
// primaries in one key, so it does not equal either of its letters.
CharKey KeyOf(char32_t c) {
    Weight w = WeightOf(c);
    return CharKey{w.p1, w.p2, w.s};
}

struct SetItem {
    CharKey lo, hi;
    bool range;
};
struct Token {
    enum Kind { Star, AnyChar, Digit, Literal, Set } kind = Literal;
    CharKey key{};
    bool negate = false;
    std::vector<SetItem> items;
};

std::vector<char32_t> CodePoints(QStringView s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    Utf16Reader r{reinterpret_cast<const char16_t*>(s.data()),
                  reinterpret_cast<const char16_t*>(s.data()) + s.size()};
    while (!r.done())
        out.push_back(r.next());
    return out;
}

std::vector<Token> ParsePattern(QStringView pattern) {
    std::vector<Token> tokens;
    std::vector<char32_t> cps = CodePoints(pattern);
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        Token t;
        t.kind = Token::Literal;
        if (c == '*') {
            // A run of stars matches what one star does, so "a**b" becomes the tokens of "a*b".
            if (!tokens.empty() && tokens.back().kind == Token::Star)
                continue;
            t.kind = Token::Star;
        } else if (c == '?') {
            t.kind = Token::AnyChar;
        } else if (c == '#') {
            t.kind = Token::Digit;
        } else if (c == '[') {
            size_t j = i + 1;
            // "[" without its "]" is a literal.
            size_t close = j;
            while (close < cps.size() && cps[close] != ']')
                ++close;
            // Only the bracket itself becomes a literal; the characters after it are still parsed
            // as usual, wildcards included.
            if (close >= cps.size()) {
                t.key = KeyOf(c);
            } else {
                t.kind = Token::Set;
                if (j < close && cps[j] == '!') {
                    t.negate = true;
                    ++j;
                }
                while (j < close) {
                    // A hyphen makes a range only with a character on both sides inside the
                    // brackets. "[a-cx]" gives the range a to c and then x, while in "[a-]" and
                    // "[-a]" the hyphen stands for itself.
                    if (j + 2 < close && cps[j + 1] == '-') {
                        t.items.push_back(SetItem{KeyOf(cps[j]), KeyOf(cps[j + 2]), true});
                        j += 3;
                    } else {
                        t.items.push_back(SetItem{KeyOf(cps[j]), {}, false});
                        ++j;
                    }
                }
                // Leaves i on the closing bracket, which the loop's own step then passes.
                i = close;
            }
        } else {
            t.key = KeyOf(c);
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

bool TokenMatches(const Token& t, char32_t c) {
    switch (t.kind) {
    case Token::AnyChar:
        return true;
    case Token::Digit:
        // Tested on the code point, not the weight, so a superscript digit does not match "#".
        return c >= '0' && c <= '9';
    case Token::Literal:
        return KeyOf(c) == t.key;
    case Token::Set: {
        if (t.items.empty())
            return false; // "[]" matches nothing
        CharKey k = KeyOf(c);
        bool in = false;
        for (const SetItem& it : t.items) {
            // A range looks at the first primary alone, a single character at the whole key:
            // "[a-c]" takes in c cedilla, but "[c]" does not. A range written backwards, such as
            // "[c-a]", contains nothing.
            if (it.range ? (k.p1 >= it.lo.p1 && k.p1 <= it.hi.p1) : k == it.lo) {
                in = true;
                break;
            }
        }
        return in != t.negate;
    }
    case Token::Star:
        break;
    }
    return false;
}

// Matches without recursion by remembering only the latest star. On a mismatch that star swallows
// one more character and the tokens after it are tried again. For "*ab" on "abab", the tokens run
// out after the first "ab", so the star grows to one character, then two, and the last "ab"
// matches. Going back to an earlier star is never needed, as the latest one can absorb whatever
// that would.
bool MatchTokens(const std::vector<Token>& tokens, const std::vector<char32_t>& text) {
    size_t ti = 0, pi = 0, starP = SIZE_MAX, starT = 0;
    while (ti < text.size()) {
        if (pi < tokens.size() && tokens[pi].kind == Token::Star) {
            starP = pi++;
            starT = ti;
        } else if (pi < tokens.size() && TokenMatches(tokens[pi], text[ti])) {
            ++pi;
            ++ti;
        } else if (starP != SIZE_MAX) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // With the text used up only stars can still match, as they accept nothing at all: an empty
    // text matches "*" but not "?".
    while (pi < tokens.size() && tokens[pi].kind == Token::Star)
        ++pi;
    return pi == tokens.size();
}

QString TextOf(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void LikeFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The pattern is the first argument and the text the second; a null in either makes the result
    // null rather than false.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The pattern is the same for every row of a statement: parse it once.
    auto* tokens = static_cast<std::vector<Token>*>(sqlite3_get_auxdata(ctx, 0));
    if (!tokens) {
        tokens = new std::vector<Token>(ParsePattern(TextOf(argv[0])));
        sqlite3_set_auxdata(ctx, 0, tokens, [](void* p) { delete static_cast<std::vector<Token>*>(p); });
        // SQLite takes ownership here and may run the destructor at once when it cannot keep the
        // data, so the pointer is fetched again instead of using one that may already be deleted.
        tokens = static_cast<std::vector<Token>*>(sqlite3_get_auxdata(ctx, 0));
        if (!tokens) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    sqlite3_result_int(ctx, MatchTokens(*tokens, CodePoints(TextOf(argv[1]))) ? 1 : 0);
}

void SingleFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double narrowed = 0;
    if (!JetSingle(sqlite3_value_double(argv[0]), narrowed)) {
        sqlite3_result_error(ctx, "jet3349", -1);
        return;
    }
    sqlite3_result_double(ctx, narrowed);
}

void UCaseFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QByteArray out = JetUCase(TextOf(argv[0])).toUtf8();
    // The bytes belong to a local array, so SQLITE_TRANSIENT has SQLite copy them before this
    // function returns.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

int CollationCallback(void*, int na, const void* a, int nb, const void* b) {
    return detail::CompareUtf8(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

} // namespace

namespace detail {

int CompareUtf8(const char* a, int na, const char* b, int nb) {
    auto ua = reinterpret_cast<const unsigned char*>(a);
    auto ub = reinterpret_cast<const unsigned char*>(b);
    // Each character weighs the same wherever it stands, so a common leading run of bytes, cut back
    // to a character's start, weighs the same on both sides at both levels and decides nothing.
    // Index keys share long prefixes: skipping them is most of what a sort spends here.
    int n = na < nb ? na : nb;
    int i = 0;
    while (i + 8 <= n && std::memcmp(ua + i, ub + i, 8) == 0)
        i += 8;
    while (i < n && ua[i] == ub[i])
        ++i;
    // Two characters may share their first byte: e acute is C3 A9 and e grave C3 A8, which differ
    // at the second. Stepping back while either side stands on a continuation byte makes both
    // readers start at C3 and not in the middle of a character.
    while (i > 0 && ((i < na && (ua[i] & 0xC0) == 0x80) || (i < nb && (ub[i] & 0xC0) == 0x80)))
        --i;
    ua += i;
    ub += i;
    na -= i;
    nb -= i;
    if (AllAscii(ua, na) && AllAscii(ub, nb)) {
        // ASCII: no accents, so the primary level decides alone.
        n = na < nb ? na : nb;
        // Here one byte is one weight unit, so no reader is needed and the lengths settle a tie:
        // "ABC" equals "abc" and comes before "abcd".
        for (int k = 0; k < n; ++k) {
            uint32_t pa = kLatin1[ua[k]].p1, pb = kLatin1[ub[k]].p1;
            if (pa != pb)
                return pa < pb ? -1 : 1;
        }
        return na == nb ? 0 : (na < nb ? -1 : 1);
    }
    return CompareStreams(Utf8Reader{ua, ua + na}, Utf8Reader{ub, ub + nb});
}

int RegisterFunctions(sqlite3* db) {
    // SQLITE_DETERMINISTIC promises the same result for the same arguments, which lets SQLite
    // evaluate a call with constant arguments just once. The functions must not come to depend on
    // settings or time.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Registration stops at the first failure and returns that code; what was registered before it
    // stays on the connection.
    int rc = sqlite3_create_collation(db, kCollationName, SQLITE_UTF8, nullptr, CollationCallback);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "jetlike", 2, flags, nullptr, LikeFunction, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "jet_single", 1, flags, nullptr, SingleFunction, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "jet_ucase", 1, flags, nullptr, UCaseFunction, nullptr, nullptr);
    return rc;
}

} // namespace detail

// True when each opening bracket has a closing one after it; a closing bracket alone is accepted.
// "[a]b[" passes its first pair, then fails on the rest, "b[". ParsePattern does not refuse such a
// pattern, so a caller that wants it rejected has to ask here.
bool JetLikePatternValid(QStringView pattern) {
    const qsizetype open = pattern.indexOf(QLatin1Char('['));
    if (open < 0)
        return true;
    const qsizetype close = pattern.indexOf(QLatin1Char(']'), open + 1);
    return close > open && JetLikePatternValid(pattern.mid(close + 1));
}

// Uses the same weights as CompareUtf8, so well-formed text sorted in memory agrees with the order
// SQLite gives under the collation.
int compareText(QStringView a, QStringView b) {
    auto pa = reinterpret_cast<const char16_t*>(a.data());
    auto pb = reinterpret_cast<const char16_t*>(b.data());
    return CompareStreams(Utf16Reader{pa, pa + a.size()}, Utf16Reader{pb, pb + b.size()});
}

// Unlike compareText, an accent counts at once: "E" is a prefix of "etude" but not of the word
// spelled with an acute e. An empty prefix fits any text, and a prefix longer than the text fails.
bool startsWithFolded(QStringView text, QStringView prefix) {
    // Equal primaries and accents unit by unit over the prefix's length.
    auto pt = reinterpret_cast<const char16_t*>(text.data());
    auto pp = reinterpret_cast<const char16_t*>(prefix.data());
    WeightStream<Utf16Reader> t{Utf16Reader{pt, pt + text.size()}}, p{Utf16Reader{pp, pp + prefix.size()}};
    for (;;) {
        uint32_t wp, wt;
        uint8_t sp, st;
        if (!p.next(wp, sp))
            return true;
        if (!t.next(wt, st))
            return false;
        if (wp != wt || sp != st)
            return false;
    }
}

bool JetLike(QStringView text, QStringView pattern) {
    return MatchTokens(ParsePattern(pattern), CodePoints(text));
}

bool JetSingle(double x, double& narrowed) {
    // The range is tested before the conversion, because a double beyond the largest float has no
    // defined result when cast. NaN and infinities are refused too, and narrowed is left untouched
    // on failure.
    if (!std::isfinite(x) || std::fabs(x) > double(std::numeric_limits<float>::max()))
        return false;
    // Going through float drops the extra digits: 0.1 comes back as about 0.1000000015.
    narrowed = double(float(x));
    return true;
}

QString JetUCase(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        char16_t u = c.unicode();
        // Works one character for one, so the length stays the same. 0xF7 is the division sign and
        // has no capital, and sharp s at 0xDF falls below the range and stays as it is. The
        // letters whose capitals lie elsewhere get the branches below.
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
            c = QChar(char16_t(u - 0x20));
        else if (u == 0xFF)
            c = QChar(char16_t(0x178));
        else if (u == 0x161 || u == 0x17E || u == 0x153)
            c = QChar(char16_t(u - 1));
    }
    return out;
}

} // namespace db
