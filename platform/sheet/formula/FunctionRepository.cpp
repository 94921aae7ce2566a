/*
 * Maps function names typed in formulas to the code that computes them. One static table pairs
 * each English name with an optional French one, its argument limits and its implementation; a
 * function's id is its position in that table. Find turns a spelling of either language into an
 * id, through a sorted list for short ASCII names and a hash for the others, both built from the
 * table on first use. The remaining calls take that id and index the table without a range check,
 * so only ids obtained from Find may be passed to them.
 */
#include "platform/sheet/formula/FunctionRepository.h"

#include "platform/sheet/formula/Evaluator.h"
#include "platform/sheet/formula/Functions.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace sheet::formula {

using namespace functions;

namespace {

// Names must be in ASCII upper case without accents, as Find folds its input to that form before
// comparing. A maximum of -1 means no upper limit, and nullptr a function with no separate French
// spelling. A new row is found under both names with no further change, but one that reads ranges
// as sets or depends on its position must also be added to the tests below.
const FunctionInfo kFunctions[] = {
    {"IF", "SI", 2, 3, false, F_IF},
    {"SUM", "SOMME", 1, -1, false, F_SUM},
    {"ROUND", "ARRONDI", 1, 2, false, F_ROUND},
    {"ROUNDUP", "ARRONDI.SUP", 1, 2, false, F_ROUNDUP},
    {"ROUNDDOWN", "ARRONDI.INF", 1, 2, false, F_ROUNDDOWN},
    {"INT", "ENT", 1, 1, false, F_INT},
    {"TRUNC", "TRONQUE", 1, 2, false, F_TRUNC},
    {"ABS", nullptr, 1, 1, false, F_ABS},
    {"MIN", nullptr, 1, -1, false, F_MIN},
    {"MAX", nullptr, 1, -1, false, F_MAX},
    {"AVERAGE", "MOYENNE", 1, -1, false, F_AVERAGE},
    {"COUNT", "NB", 1, -1, false, F_COUNT},
    {"COUNTA", "NBVAL", 1, -1, false, F_COUNTA},
    {"PRODUCT", "PRODUIT", 1, -1, false, F_PRODUCT},
    {"MOD", nullptr, 2, 2, false, F_MOD},
    {"SQRT", "RACINE", 1, 1, false, F_SQRT},
    {"POWER", "PUISSANCE", 2, 2, false, F_POWER},
    {"PI", nullptr, 0, 0, false, F_PI},
    {"AND", "ET", 1, -1, false, F_AND},
    {"OR", "OU", 1, -1, false, F_OR},
    {"NOT", "NON", 1, 1, false, F_NOT},
    {"TRUE", "VRAI", 0, 0, false, F_TRUE},
    {"FALSE", "FAUX", 0, 0, false, F_FALSE},
    {"ISERROR", "ESTERREUR", 1, 1, false, F_ISERROR},
    {"ISNA", "ESTNA", 1, 1, false, F_ISNA},
    {"ISBLANK", "ESTVIDE", 1, 1, false, F_ISBLANK},
    {"ISNUMBER", "ESTNUM", 1, 1, false, F_ISNUMBER},
    {"ISTEXT", "ESTTEXTE", 1, 1, false, F_ISTEXT},
    {"NA", nullptr, 0, 0, false, F_NA},
    {"ROW", "LIGNE", 0, 1, false, F_ROW},
    {"COLUMN", "COLONNE", 0, 1, false, F_COLUMN},
    {"CHOOSE", "CHOISIR", 2, -1, false, F_CHOOSE},
    {"VLOOKUP", "RECHERCHEV", 3, 4, false, F_VLOOKUP},
    {"HLOOKUP", "RECHERCHEH", 3, 4, false, F_HLOOKUP},
    {"INDEX", nullptr, 2, 4, false, F_INDEX},
    {"MATCH", "EQUIV", 2, 3, false, F_MATCH},
    {"SUMIF", "SOMME.SI", 2, 3, false, F_SUMIF},
    {"COUNTIF", "NB.SI", 2, 2, false, F_COUNTIF},
    {"LEFT", "GAUCHE", 1, 2, false, F_LEFT},
    {"RIGHT", "DROITE", 1, 2, false, F_RIGHT},
    {"MID", "STXT", 3, 3, false, F_MID},
    {"LEN", "NBCAR", 1, 1, false, F_LEN},
    {"UPPER", "MAJUSCULE", 1, 1, false, F_UPPER},
    {"LOWER", "MINUSCULE", 1, 1, false, F_LOWER},
    {"TRIM", "SUPPRESPACE", 1, 1, false, F_TRIM},
    {"CONCATENATE", "CONCATENER", 1, -1, false, F_CONCATENATE},
    {"TEXT", "TEXTE", 2, 2, false, F_TEXT},
    {"VALUE", "CNUM", 1, 1, false, F_VALUE},
    {"FIXED", "CTXT", 1, 3, false, F_FIXED},
    {"TODAY", "AUJOURDHUI", 0, 0, true, F_TODAY},
    {"NOW", "MAINTENANT", 0, 0, true, F_NOW},
    {"DATE", nullptr, 3, 3, false, F_DATE},
    {"YEAR", "ANNEE", 1, 1, false, F_YEAR},
    {"MONTH", "MOIS", 1, 1, false, F_MONTH},
    {"DAY", "JOUR", 1, 1, false, F_DAY},
};

// Upper case without accents, so that "ANNÉE" and "CONCATÉNER" find their functions.
QString Key(const QString& name) {
    // Form D splits an accented letter into its base and a combining mark: "année" becomes
    // "ANNÉE", then E followed by a separate accent, which the loop drops to leave "ANNEE".
    const QString d = name.toUpper().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out;
}

const QHash<QString, int>& Index() {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < static_cast<int>(std::size(kFunctions)); ++i) {
            h.insert(QLatin1String(kFunctions[i].name), i);
            if (kFunctions[i].french)
                h.insert(QLatin1String(kFunctions[i].french), i);
        }
        return h;
    }();
    return index;
}

// Both spellings of every function in ASCII upper case, sorted, so that the parser finds a name
// without building a string for it.
struct Spelling {
    // A view into the table's string literals, which live as long as the program, so nothing is
    // copied.
    std::string_view key;
    int id;
};
const std::vector<Spelling>& Spellings() {
    static const std::vector<Spelling> list = [] {
        std::vector<Spelling> v;
        for (int i = 0; i < static_cast<int>(std::size(kFunctions)); ++i) {
            v.push_back({kFunctions[i].name, i});
            if (kFunctions[i].french)
                v.push_back({kFunctions[i].french, i});
        }
        // Find's binary search relies on this same byte order; a name sorts before its extensions,
        // as ROUND before ROUNDDOWN.
        std::sort(v.begin(), v.end(), [](const Spelling& a, const Spelling& b) { return a.key < b.key; });
        return v;
    }();
    return list;
}

} // namespace

namespace FunctionRepository {

namespace {
// Only stored and handed back here: Find accepts French spellings whatever its value.
bool frenchNames = true;
} // namespace

bool FrenchNames() {
    return frenchNames;
}

void SetFrenchNames(bool french) {
    frenchNames = french;
}

std::optional<int> Find(QStringView name) {
    char buf[32];
    const qsizetype n = name.size();
    // A name of 32 characters or more would overrun the buffer, so it takes the hash path too.
    bool ascii = n < qsizetype(sizeof buf);
    for (qsizetype i = 0; ascii && i < n; ++i) {
        char16_t u = name.at(i).unicode();
        if (u >= 128) {
            ascii = false;
            break;
        }
        // Folds case by hand, independent of locale: "somme" becomes "SOMME".
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        buf[i] = static_cast<char>(u);
    }
    if (ascii) {
        // The buffer has no terminating zero, hence the explicit length.
        const std::string_view key(buf, size_t(n));
        const auto& list = Spellings();
        auto it = std::lower_bound(list.begin(), list.end(), key,
                                   [](const Spelling& s, std::string_view k) { return s.key < k; });
        if (it != list.end() && it->key == key)
            return it->id;
        // A miss is final: the hash holds the same spellings, and Key would do no more to an ASCII
        // name than upper-case it.
        return std::nullopt;
    }
    const auto& idx = Index();
    auto it = idx.constFind(Key(name.toString()));
    if (it == idx.constEnd())
        return std::nullopt;
    return it.value();
}

// Compares implementations rather than ids, so reordering the table does not disturb it. The
// answer covers the function as a whole, not single arguments; INDEX is left out, so its ranges
// count as dependent on position.
bool ReadsReferencesAsSets(int id) {
    const auto f = kFunctions[id].impl;
    return f == F_SUM || f == F_MIN || f == F_MAX || f == F_AVERAGE || f == F_COUNT || f == F_COUNTA ||
           f == F_PRODUCT || f == F_AND || f == F_OR || f == F_SUMIF || f == F_COUNTIF || f == F_VLOOKUP ||
           f == F_HLOOKUP || f == F_MATCH;
}

bool IsPositional(int id) {
    return kFunctions[id].impl == F_ROW || kFunctions[id].impl == F_COLUMN;
}

const FunctionInfo& Info(int id) {
    return kFunctions[id];
}

// An implementation may throw an ErrorCode from any depth; it becomes an error operand here, so
// the failure carries on as a value. Other exception types pass through. The argument count is not
// compared with the table's limits, which is left to the caller.
Operand Call(int id, Evaluator& ev, Operand* args, int argc) {
    try {
        return kFunctions[id].impl(ev, args, argc);
    } catch (ErrorCode e) {
        return Operand::Error(e);
    }
}

} // namespace FunctionRepository

} // namespace sheet::formula
