/*
 * Spells out a money amount in one of three kinds of French, in German, English or Italian.
 * AmountInWords chooses the language, Split rounds to hundredths and cuts the integer part into
 * groups of three digits, and one function per language turns the groups into words, highest
 * first, from a table of 0 to 99. The caller's unit and cent names are then added. Many singular,
 * feminine and zero forms are made afterwards by replacing pieces of the assembled text, so the
 * order of those replacements matters. The tables are built on first use and only read after that.
 */
#include "core/AmountInWords.h"

#include "core/Localize.h"
#include "platform/basic/Strings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

using Localize::KeepLiteral;

namespace CommonCreateDev {

namespace {

// The order is part of the logic: AmountInWords casts a position in its list of names to a
// Language, and FrenchTable uses the value as an index. Reorder the enum and the names together.
enum class Language { France, Belgium, Switzerland, German, English, Italian };

using NumberWords = std::array<QString, 100>;

// Makes a QString from a UTF-16 literal, which keeps the accents of words such as "zéro", and
// hands it to KeepLiteral.
QString L(const char16_t* text) {
    return KeepLiteral(QString::fromUtf16(text));
}

// One group of three digits: hundreds digit and the value of the last two.
struct Group {
    // hundreds runs from 0 to 9 and tens from 0 to 99, so tens can index a word table directly:
    // 345 is held as 3 and 45.
    int hundreds = 0;
    int tens = 0;
    int Value() const { return hundreds * 100 + tens; }
};

// --- Word tables, 0 to 99.

NumberWords FrenchWords(Language variant) {
    NumberWords w;
    const char16_t* units[] = {u"zéro",  u"un",     u"deux",     u"trois",  u"quatre", u"cinq",
                               u"six",   u"sept",   u"huit",     u"neuf",   u"dix",    u"onze",
                               u"douze", u"treize", u"quatorze", u"quinze", u"seize"};
    // The small numbers are filled first because the later entries are put together from them.
    for (int i = 0; i <= 16; ++i)
        w[size_t(i)] = L(units[i]);
    // 17 to 19 are "dix" and the unit: 17 is w[10] and w[7], "dix sept".
    for (int i = 17; i <= 19; ++i)
        w[size_t(i)] = w[10] + L(u" ") + w[size_t(i - 10)];
    const char16_t* tens[] = {u"vingt", u"trente", u"quarante", u"cinquante", u"soixante"};
    // A decade whose 1 is joined with "-et-" and whose other units follow after a blank.
    auto decade = [&](int base, const QString& word) {
        // For base 20 this gives "vingt", "vingt-et-un" and then "vingt deux" to "vingt neuf".
        // Entries 2 to 9 must already be filled.
        w[size_t(base)] = word;
        w[size_t(base + 1)] = word + L(u"-et-un");
        for (int u = 2; u <= 9; ++u)
            w[size_t(base + u)] = word + L(u" ") + w[size_t(u)];
    };
    for (int t = 2; t <= 6; ++t)
        decade(t * 10, L(tens[t - 2]));
    const QString quatreVingt = L(u"quatre-vingt");
    // In standard French the seventies go on counting from sixty, so 72 takes the word of 12,
    // "soixante douze"; 70 and 71 are written out because they do not follow that pattern. The
    // other variants have a regular decade.
    if (variant == Language::France) {
        w[70] = L(u"soixante dix");
        w[71] = L(u"soixante-et-onze");
        for (int n = 72; n <= 79; ++n)
            w[size_t(n)] = L(u"soixante ") + w[size_t(n - 60)];
    } else {
        decade(70, L(u"septante"));
    }
    // Only the Swiss table has a regular decade at 80. Elsewhere 80 is stored without its plural
    // s, since 80 000 is "quatre-vingt mille"; French() swaps in the form with s where it applies.
    if (variant == Language::Switzerland) {
        decade(80, L(u"octante"));
    } else {
        w[80] = quatreVingt;
        for (int n = 81; n <= 89; ++n)
            w[size_t(n)] = quatreVingt + L(u" ") + w[size_t(n - 80)];
    }
    if (variant == Language::France) {
        // The nineties count on from eighty through 10 to 19: 95 takes w[15] and becomes
        // "quatre-vingt quinze".
        for (int n = 90; n <= 99; ++n)
            w[size_t(n)] = quatreVingt + L(u" ") + w[size_t(n - 80)];
    } else {
        decade(90, L(u"nonante"));
    }
    return w;
}

// Builds 0 to 99 in German, where the unit stands before the ten and all is one word: 45 is
// "fünf", "und", "vierzig". A unit of 1 loses its s there, so that 21 is "einundzwanzig" while 1
// alone stays "eins".
NumberWords GermanWords() {
    NumberWords w;
    const char16_t* units[] = {u"nui",      u"eins",     u"zwei",     u"drei",     u"vier",
                               u"fünf",     u"sechs",    u"sieben",   u"acht",     u"neun",
                               u"zehn",     u"elf",      u"zwölf",    u"dreizehn", u"vierzehn",
                               u"fünfzehn", u"sechzehn", u"siebzehn", u"achtzehn", u"neunzehn"};
    for (int i = 0; i <= 19; ++i)
        w[size_t(i)] = L(units[i]);
    const char16_t* tens[] = {u"zwanzig", u"dreissig", u"vierzig", u"fünfzig",
                              u"sechzig", u"siebzig",  u"achtzig", u"neunzig"};
    for (int t = 2; t <= 9; ++t) {
        const QString ten = L(tens[t - 2]);
        w[size_t(t * 10)] = ten;
        for (int u = 1; u <= 9; ++u) {
            const QString unit = u == 1 ? L(u"ein") : u == 6 ? L(u"sech") : w[size_t(u)];
            w[size_t(t * 10 + u)] = unit + L(u"und") + ten;
        }
    }
    return w;
}

// Builds 0 to 99 in English: 0 to 19 are listed, and from 20 on a unit is joined to its ten by a
// hyphen, as in "forty-five".
NumberWords EnglishWords() {
    NumberWords w;
    const char16_t* units[] = {u"zero",    u"one",     u"two",       u"three",    u"four",
                               u"five",    u"six",     u"seven",     u"eight",    u"nine",
                               u"ten",     u"eleven",  u"twelve",    u"thirteen", u"fourteen",
                               u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen"};
    for (int i = 0; i <= 19; ++i)
        w[size_t(i)] = L(units[i]);
    const char16_t* tens[] = {u"twenty", u"thirty",  u"forty",  u"fifty",
                              u"sixty",  u"seventy", u"eighty", u"ninety"};
    for (int t = 2; t <= 9; ++t) {
        const QString ten = L(tens[t - 2]);
        w[size_t(t * 10)] = ten;
        for (int u = 1; u <= 9; ++u)
            w[size_t(t * 10 + u)] = ten + L(u"-") + w[size_t(u)];
    }
    return w;
}

// Builds 0 to 99 in Italian, the unit written straight after the ten. Before "uno" the ten drops
// its last vowel: 21 is "vent" and "uno", "ventuno", while 22 is "ventidue".
NumberWords ItalianWords() {
    NumberWords w;
    const char16_t* units[] = {u"zero",     u"uno",    u"due",         u"tre",      u"quattro",
                               u"cinque",   u"sei",    u"sette",       u"otto",     u"nove",
                               u"dieci",    u"undici", u"dodici",      u"tredici",  u"quattordici",
                               u"quindici", u"sedici", u"diciassette", u"diciotto", u"diciannove"};
    for (int i = 0; i <= 19; ++i)
        w[size_t(i)] = L(units[i]);
    const char16_t* tens[] = {u"venti",    u"trenta",   u"quaranta", u"cinquanta",
                              u"sessanta", u"settanta", u"ottanta",  u"novanta"};
    for (int t = 2; t <= 9; ++t) {
        const QString ten = L(tens[t - 2]);
        w[size_t(t * 10)] = ten;
        for (int u = 1; u <= 9; ++u)
            w[size_t(t * 10 + u)] = (u == 1 ? ten.left(ten.size() - 1) : ten) + w[size_t(u)];
    }
    return w;
}

// --- Text helpers.

void ReplaceFirst(QString& text, const QString& find, const QString& replacement) {
    // The match may lie inside a longer word, and French and Italian count on that: "un livres" is
    // found within "vingt-et-un livres". A text without a match stays as it is.
    const qsizetype at = text.indexOf(find);
    if (at >= 0)
        text.replace(at, find.size(), replacement);
}

// A text that begins with `prefix` gets `replacement` in its place.
void ReplaceStart(QString& text, const QString& prefix, const QString& replacement) {
    if (text.startsWith(prefix))
        text.replace(0, prefix.size(), replacement);
}

// One blank between words, none at the ends; a text that has that already comes back shared.
QString CollapseBlanks(const QString& text) {
    const QChar blank = QLatin1Char(' ');
    const qsizetype size = text.size();
    // This first pass only looks for a blank at either end or two in a row, and stops at the first
    // one found, so a tidy text costs no allocation.
    bool tidy = size == 0 || (text.front() != blank && text.back() != blank);
    for (qsizetype i = 1; tidy && i < size; ++i)
        tidy = !(text[i] == blank && text[i - 1] == blank);
    if (tidy)
        return text;
    // The result can't be longer than the input, so one buffer of the input's size is enough; it
    // is cut to the n characters kept at the end.
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    qsizetype n = 0;
    for (const QChar c : text) {
        // A blank is dropped at the start or after a blank already kept, so at most one is left at
        // the end for the loop below to remove.
        if (c == blank && (n == 0 || d[n - 1] == blank))
            continue;
        d[n++] = c;
    }
    while (n > 0 && d[n - 1] == blank)
        --n;
    out.truncate(n);
    return out;
}

// Empty parts are left out before joining, so that a group without hundreds or without tens brings
// no stray blank.
QString JoinWithBlanks(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QLatin1Char(' '));
}

// The units group and its unit word.
QString WithUnit(const QString& groups, const QString& separator, const QString& pluralUnit) {
    // With an integer part of 0 no group gives a word and the text is the unit name alone. French,
    // English and Italian later recognise zero by the text starting with that name.
    return groups.isEmpty() ? pluralUnit : groups + separator + pluralUnit;
}

// What Split produces and the language functions read. For 2 000 345 the groups are 345, 0 and 2
// and count is 3; the loops start at count - 1 and skip groups of value 0. An amount of 0 keeps
// count at 1.
struct Amount {
    std::array<Group, 5> groups; // units, 10^3, 10^6, 10^9, 10^12
    int count = 1;               // groups up to the highest non-zero one, at least the units
    int64_t integer = 0;
    int cents = 0;
};

// The tables are the same on every call: built once for the run (the first call, thread-safe),
// then read or copied (a copy of a table only shares its strings).
const NumberWords& FrenchTable(Language variant) {
    static const std::array<NumberWords, 6> tables = [] {
        std::array<NumberWords, 6> t;
        for (size_t v = 0; v < t.size(); ++v)
            t[v] = FrenchWords(Language(v));
        return t;
    }();
    return tables[size_t(variant)];
}

// --- Languages.

struct Words {
    // The names are references to the arguments of AmountInWords, so a Words must not outlive that
    // call.
    const QString& pluralUnit;
    const QString& singularUnit;
    const QString& singularCent;
    const QString& pluralCent;
    // Bit flags: kFeminineUnit and kFeminineCent are tested one by one, and only by French and
    // Italian.
    int16_t gender;
};

// Two words with one blank between them, either left out when empty.
QString Joined(const QString& left, const QString& right) {
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    QString text;
    text.reserve(left.size() + 1 + right.size());
    text += left;
    text += QLatin1Char(' ');
    text += right;
    return text;
}

// The words a French amount is made of, made once for the run.
struct FrenchWordsOf {
    QString sp = L(u" ");
    QString cent = L(u"cent");
    QString un = L(u"un");
    QString une = L(u"une");
    QString et = L(u"et");
    QString andWord = L(u" et ");
    QString zero = L(u"zéro");
    QString de = L(u"de");
    QString s = L(u"s");
    QString quatreVingts = L(u"quatre-vingts");
    std::array<QString, 5> scales{QString(), L(u"mille"), L(u"millions"), L(u"milliards"), L(u"billions")};
    // One of a scale said in the singular.
    std::array<std::pair<QString, QString>, 3> singular{{{L(u"un milliards"), L(u"un milliard")},
                                                         {L(u"un millions"), L(u"un million")},
                                                         {L(u"un billions"), L(u"un billion")}}};
    // The scales a "de" follows before the unit word, each with its blank.
    std::array<QString, 6> beforeDe{L(u"millions "), L(u"million "),  L(u"milliards "),
                                    L(u"milliard "), L(u"billions "), L(u"billion ")};
};

// Words the groups from the highest down, adds unit and cents, then corrects the text by
// replacement. In standard French with euros and centimes, 1234.56 gives "mille deux cent trente
// quatre euros et cinquante six centimes". Each correction searches for the unit name as the
// caller gave it, so the steps depend on the exact text left by those before them.
QString French(const Amount& a, Language variant, const Words& in) {
    static const FrenchWordsOf f;
    const NumberWords& table = FrenchTable(variant);
    // Only the units group and the cents write 80 with its plural s.
    bool pluralEighty = false;
    // Captures pluralEighty by reference, so the change made after the scale loop also affects
    // later calls through group. The Swiss table is left out because its word for 80 is "octante",
    // which takes no s here.
    const auto w = [&](int n) -> const QString& {
        return pluralEighty && n == 80 && variant != Language::Switzerland ? f.quatreVingts : table[size_t(n)];
    };
    const QString& sp = f.sp;
    const QString& cent = f.cent;
    // A single hundred is "cent" with no "un" before it. Further hundreds are written "deux cent"
    // without s for now, since the s depends on what follows and is added at the very end.
    auto group = [&](const Group& g) {
        QString text;
        if (g.hundreds == 1)
            text = cent;
        else if (g.hundreds >= 2)
            text = w(g.hundreds) + sp + cent;
        if (g.tens != 0)
            text = Joined(text, w(g.tens));
        return text;
    };
    QString integer;
    // The units group is left to the code after the loop, as it has no scale word and follows
    // another rule for 80.
    for (int k = a.count - 1; k >= 1; --k) {
        const Group& g = a.groups[size_t(k)];
        if (g.Value() == 0)
            continue;
        QString text = group(g);
        // 1 000 is "mille", 1 001 000 "un million mille".
        if (k == 1 && text.startsWith(f.un))
            text = text.mid(2);
        integer = Joined(integer, Joined(text, f.scales[size_t(k)]));
    }
    // Must come after the loop over the scales and before the units group: 80 000 keeps
    // "quatre-vingt mille", while 80 becomes "quatre-vingts" and so do 80 cents.
    pluralEighty = true;
    integer = Joined(integer, group(a.groups[0]));
    QString text = WithUnit(integer, sp, in.pluralUnit);

    const QString& un = f.un;
    const QString& une = f.une;
    // The feminine comes first, and this is why both "un" and "une" are tried next: with a
    // feminine unit 1 goes from "un livres" to "une livres" to "une livre". The singular is set
    // only at the start of the text, so 21 stays "vingt-et-une livres".
    if (in.gender & kFeminineUnit)
        ReplaceFirst(text, un + sp + in.pluralUnit, une + sp + in.pluralUnit);
    ReplaceStart(text, un + sp + in.pluralUnit, un + sp + in.singularUnit);
    ReplaceStart(text, une + sp + in.pluralUnit, une + sp + in.singularUnit);

    if (a.cents != 0) {
        // The words are compared, not the number: only 1 has the bare word "un", so 21 cents take
        // the plural name.
        const QString& c = w(a.cents);
        text += f.andWord + c + sp + (c == un ? in.singularCent : in.pluralCent);
        // Both names are tried, because 1 cent already carries the singular name while 21 cents
        // carry the plural one.
        if (in.gender & kFeminineCent) {
            ReplaceFirst(text, un + sp + in.pluralCent, une + sp + in.pluralCent);
            ReplaceFirst(text, un + sp + in.singularCent, une + sp + in.singularCent);
        }
    }

    text = CollapseBlanks(text);
    for (const auto& [plural, one] : f.singular)
        ReplaceFirst(text, plural, one);

    // No integer part: "zéro euro", or the cents alone.
    if (text.startsWith(in.pluralUnit)) {
        // "euros et cinquante centimes" becomes "cinquante centimes": the 3 skips "et" and its
        // blank. With no cents there is no "et", and the text becomes "zéro euro".
        const qsizetype et = text.indexOf(f.et);
        if (et < 0)
            text = f.zero + sp + in.singularUnit;
        else
            text = text.mid(et + 3);
    }

    // The "de" belongs only where the scale word touches the unit name: "deux millions euros"
    // becomes "deux millions de euros", while 2 000 300 has other words between and is left alone.
    for (const QString& before : f.beforeDe) {
        const qsizetype at = text.indexOf(before + in.pluralUnit);
        if (at >= 0)
            text.insert(at + before.size(), f.de + sp);
    }

    // "deux cents euros", but "cent euros", "deux cent un euros", "deux cent mille euros".
    qsizetype at = text.indexOf(cent + sp + in.pluralUnit);
    if (at < 0) {
        const qsizetype singular = text.indexOf(cent + sp + in.singularUnit);
        if (singular > 0)
            at = singular;
    }
    // At position 0 the text is a plain "cent euros", with nothing before it that could call for
    // an s.
    if (at > 0) {
        QString before = text.left(at);
        if (before.endsWith(QLatin1Char(' ')))
            before.chop(1);
        // Takes the last word before "cent". When there is no blank, lastIndexOf gives -1 and the
        // whole of `before` is the word, as "deux" in "deux cent euros".
        const QString word = before.mid(before.lastIndexOf(QLatin1Char(' ')) + 1);
        // Only a digit from 2 to 9 multiplies the hundred. 1100 is "mille cent euros": the word
        // before is "mille", so no s is added.
        for (int n = 2; n <= 9; ++n) {
            if (word == table[size_t(n)]) {
                text.insert(at + cent.size(), f.s);
                break;
            }
        }
    }
    return text;
}

// Gathers one part per non-zero group and joins them with blanks: 2345 is "two thousand three
// hundred forty-five", with no "and" inside the integer part. That word is kept for the cents.
QString English(const Amount& a, const Words& in) {
    static const NumberWords w = EnglishWords();
    const QString sp = L(u" ");
    const char16_t* scales[] = {u"", u"thousand", u"millions", u"billions", u"trillions"};
    QStringList parts;
    for (int k = a.count - 1; k >= 0; --k) {
        const Group& g = a.groups[size_t(k)];
        if (g.Value() == 0)
            continue;
        QString text = g.hundreds ? w[size_t(g.hundreds)] + L(u" hundred") : QString();
        if (g.tens)
            text = JoinWithBlanks({text, w[size_t(g.tens)]});
        if (k > 0)
            text += sp + L(scales[k]);
        parts << text;
    }
    QString text = WithUnit(JoinWithBlanks(parts), sp, in.pluralUnit);
    const QString one = L(u"one");
    // Starting with the unit name means that the integer part is 0. Unlike French, the zero is
    // kept when there are cents: 0.50 reads "zero euro and fifty cents".
    if (text.startsWith(in.pluralUnit))
        text.replace(0, in.pluralUnit.size(), L(u"zero") + sp + in.singularUnit);
    else
        ReplaceStart(text, one + sp + in.pluralUnit, one + sp + in.singularUnit);
    ReplaceFirst(text, L(u"one millions"), L(u"one million"));
    ReplaceFirst(text, L(u"one billions"), L(u"one billion"));
    ReplaceFirst(text, L(u"one trillions"), L(u"one trillion"));
    if (a.cents != 0) {
        const QString& c = w[size_t(a.cents)];
        text += L(u" and ") + c + sp + (c == one ? in.singularCent : in.pluralCent);
    }
    return text;
}

// Runs the groups together without blanks: 2345 is "zweitausenddreihundertfünfundvierzig". A blank
// appears only before the unit and around the cents.
QString German(const Amount& a, const Words& in) {
    static const NumberWords w = GermanWords();
    const QString sp = L(u" ");
    const QString hundert = L(u"hundert");
    QString text;
    for (int k = a.count - 1; k >= 0; --k) {
        const Group& g = a.groups[size_t(k)];
        if (g.Value() == 0)
            continue;
        // A scale group of exactly 1 has a fixed form with its number built in, so it skips the
        // general path, which would start from "eins".
        if (k > 0 && g.Value() == 1) {
            text += k == 1 ? L(u"eintausend") : k == 2 ? L(u"einemillion") : L(u"einebillion");
            continue;
        }
        QString group;
        // The leading "ein" is written in the units group only: 100 is "einhundert", but 100 000
        // is "hunderttausend".
        if (g.hundreds == 1)
            group = k == 0 ? L(u"ein") + hundert : hundert;
        else if (g.hundreds >= 2)
            group = w[size_t(g.hundreds)] + hundert;
        if (g.tens)
            group += w[size_t(g.tens)];
        // The 10^9 group reads like the 10^12 group.
        const char16_t* scales[] = {u"", u"tausend", u"millionen", u"billion", u"billion"};
        text += group + L(scales[k]);
    }
    text = WithUnit(text, sp, in.pluralUnit);
    // Tests the whole integer part, not the last group, so 1001 keeps the plural name.
    if (a.integer == 1)
        text = w[1] + sp + in.singularUnit;
    if (a.cents != 0)
        text += L(u" und ") + w[size_t(a.cents)] + sp + in.pluralCent;
    return text;
}

// Writes digits and scale as one word, 2345 being "duemilatrecentoquarantacinque". A single
// hundred is set off by a blank, so 1100 is "mille cento"; when it comes first, CollapseBlanks
// removes that leading blank.
QString Italian(const Amount& a, const Words& in) {
    static const NumberWords w = ItalianWords();
    const QString sp = L(u" ");
    const QString cento = L(u"cento");
    QString text;
    for (int k = a.count - 1; k >= 0; --k) {
        const Group& g = a.groups[size_t(k)];
        if (g.Value() == 0)
            continue;
        QString group;
        if (g.hundreds == 1)
            group = sp + cento;
        else if (g.hundreds >= 2)
            group = w[size_t(g.hundreds)] + cento;
        if (g.tens)
            group += w[size_t(g.tens)];
        switch (k) {
        // A group of 1 takes a fixed singular word, so 1000 is "mille" and 2000 "duemila".
        case 1:
            text += g.Value() == 1 ? L(u"mille") : group + L(u"mila");
            break;
        case 2:
            text += g.Value() == 1 ? L(u"unmilione") : group + L(u"milioni");
            break;
        case 3:
            text += g.Value() == 1 ? L(u"unmiliardo") : group + L(u"miliardi");
            break;
        case 4:
            text += group + sp + L(u"biliardo");
            break;
        default:
            text += group;
        }
    }
    text = WithUnit(text, sp, in.pluralUnit);
    const QString uno = L(u"uno");
    const QString una = L(u"una");
    if (in.gender & kFeminineUnit)
        ReplaceFirst(text, uno + sp + in.pluralUnit, una + sp + in.pluralUnit);
    // As in French, these run after the feminine form is set, so they look for both genders, and
    // only at the start of the text.
    ReplaceStart(text, uno + sp + in.pluralUnit, uno + sp + in.singularUnit);
    ReplaceStart(text, una + sp + in.pluralUnit, una + sp + in.singularUnit);
    if (a.cents != 0) {
        const QString& c = w[size_t(a.cents)];
        text += sp + c + sp + (c == uno ? in.singularCent : in.pluralCent);
        if (in.gender & kFeminineCent) {
            ReplaceFirst(text, uno + sp + in.pluralCent, una + sp + in.pluralCent);
            ReplaceFirst(text, uno + sp + in.singularCent, una + sp + in.singularCent);
        }
    }
    text = CollapseBlanks(text);
    // Only the unit name at the start is replaced, so cents after a zero integer part stay: "zero
    // euro cinquanta centesimi".
    ReplaceStart(text, in.pluralUnit, L(u"zero") + sp + in.singularUnit);
    return text;
}

// Hundredths of a non-negative amount, halves away from zero: the fraction is read to 15
// significant digits first, so that 0.285 counts as the half it was typed as.
bool Split(double amount, Amount& a) {
    // Infinities and NaN are refused before the conversions to integer types below, which are
    // undefined for them.
    if (!std::isfinite(amount))
        return false;
    double integer = std::floor(amount);
    // Fifteen significant digits written and read back, as the text of a cell would give them.
    char digits[40];
    // 0.285 * 100 is 28.499999999999996 in binary and would round to 28. Fifteen digits give
    // "28.5", which rounds to 29.
    const auto written = std::to_chars(digits, digits + sizeof digits, (amount - integer) * 100,
                                       std::chars_format::general, 15);
    double hundredths = 0;
    std::from_chars(digits, written.ptr, hundredths);
    int cents = int(std::round(hundredths));
    // Rounding may fill up a whole unit: 1.999 gives 100 hundredths, which become 0 cents and an
    // integer part of 2.
    if (cents >= 100) {
        cents -= 100;
        integer += 1;
    }
    // Five groups of three digits hold at most 999 999 999 999 999. The test comes after the
    // carry, which can itself reach the limit.
    if (integer >= 1e15)
        return false;
    a.integer = int64_t(integer);
    a.cents = cents;
    int64_t rest = a.integer;
    a.count = 1;
    // Cuts off three digits at a time from the right, the remainder going into the group and the
    // quotient to the next round.
    for (size_t k = 0; k < a.groups.size(); ++k) {
        const int value = int(rest % 1000);
        rest /= 1000;
        a.groups[k] = Group{value / 100, value % 100};
        if (value != 0)
            a.count = int(k) + 1;
    }
    return true;
}

} // namespace

// The language is matched after trimming and without regard to case; a blank one means standard
// French, and an unknown one gives an empty text without a full stop. An amount that Split refuses
// gives a fixed message instead. Otherwise the result starts with a capital and ends with a full
// stop.
QString AmountInWords(double amount, const QString& language, const QString& pluralUnit, int16_t genderFlags,
                      const QString& singularUnit, const QString& singularCent, const QString& pluralCent) {
    // The names in upper case, in the order of the languages.
    static const std::array<QString, 6> names{L(u"FRANÇAIS (STANDARD)"), L(u"FRANÇAIS (BELGE)"),
                                              L(u"FRANÇAIS (SUISSE)"),   L(u"DEUTCH"),
                                              L(u"ENGLISH"),             L(u"ITALIEN")};
    QString name = basic::Trim(language);
    name = name.isEmpty() ? names[0] : basic::UCase(name);
    const auto known = std::find(names.begin(), names.end(), name);
    if (known == names.end())
        return {};
    const Language lang = Language(known - names.begin());

    const bool negative = amount < 0;
    Amount a;
    // Split expects a non-negative amount, so the sign was noted above and comes back as a word
    // below.
    if (!Split(std::fabs(amount), a))
        return L(u"Number to long") + L(u".");

    const Words in{pluralUnit, singularUnit, singularCent, pluralCent, genderFlags};
    QString text;
    switch (lang) {
    case Language::English:
        text = English(a, in);
        break;
    case Language::German:
        text = German(a, in);
        break;
    case Language::Italian:
        text = Italian(a, in);
        break;
    default:
        text = French(a, lang, in);
    }
    // English and German have not collapsed their blanks yet; this also tidies blanks that came in
    // with the caller's names.
    text = CollapseBlanks(text);
    // The sign word goes in before the capital is set, so that it takes the capital: "Moins cinq
    // euros."
    if (negative) {
        const char16_t* minus = lang == Language::English   ? u"minus"
                                : lang == Language::German  ? u"unter"
                                : lang == Language::Italian ? u"meno"
                                                            : u"moins";
        text = L(minus) + L(u" ") + text;
    }
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text + L(u".");
}

} // namespace CommonCreateDev
