/*
 * Checks a list of small French requests and turns it into the structure an interpreter can run,
 * or into the message of the first fault met. Validate hands the input to a Validator, whose Run
 * cuts the text at the semicolons, cuts a request into words, then has Conditions and TheAction
 * read those words by position. Both look field names up in one of two static catalogues chosen by
 * the mode, and the type of the field found decides which operators and constants are accepted.
 * Refusals go through Fault or FaultAt, which take their wording from MessageText.
 */
#include "exchange/RequestLanguage.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/ui/MsgBox.h"

#include <map>

namespace RequestLanguage {

namespace {

// Literals go through fromUtf8 because the French texts hold accented letters.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr double kBig = 9999999999999.0;
constexpr double kBigNegative = -999999999999.0;
constexpr double kLastDay = 55153; // 31 December 2050
// The figures 21, 4 and 256 are also written out in the texts of M5, M14 and M37 in MessageText,
// so a changed limit needs its message changed too.
constexpr int kMaxOrdinaryRequests = 21;
constexpr int kMaxConditions = 4;
constexpr int kMaxConditionEntries = 250;
constexpr int kMaxWords = 256;

// Field names are stored untranslated, unlike the messages: FindField compares them with the words
// the user typed, so passing them through T would make requests depend on the language in use.
CatalogueField Text(int number, const char* name, int position, int width) {
    return {number, QString::fromUtf8(name), FieldType::Text, position, width, 0, 0, QVariant(QString()), false};
}
// `empty` is what a null value reads as. It is 0 unless given; fields 9 and 14 of the quotation
// pass 1.
CatalogueField Number(int number, const char* name, int position, double low, double high, double empty = 0) {
    return {number, QString::fromUtf8(name), FieldType::Number, position, 0, low, high, QVariant(empty), false};
}
CatalogueField Date(int number, const char* name, int position) {
    return {number, QString::fromUtf8(name), FieldType::Date, position, 0, 0, kLastDay, QVariant(0.0), false};
}
// The only kind of field built without a value for empty: an unset forced price stays distinct
// from a price of 0. Its table position differs from its number in both catalogues (25 at position
// 31, 14 at position 24), so neither can stand in for the other.
CatalogueField ForcedPrice(int number, int position) {
    return {number, QString::fromUtf8("[Prix_Unit_Forcé]"), FieldType::Number, position, 0, -1, kBig, std::nullopt,
            false};
}

// Numbers start at 1 here, so a field's index in the vector is its number less one.
Catalogue MakeQuotation() {
    Catalogue c = {
        Number(1, "[Numéro_de_ligne]", 1, 0, 0),
        Text(2, "[Description]", 2, 250),
        Text(3, "[Unité]", 3, 10),
        Number(4, "[Quantité]", 4, kBigNegative, kBig),
        Number(5, "[Prix_unitaire]", 5, 0, kBig),
        Number(6, "[N°_de_monnaie]", 6, 0, 99),
        Number(7, "[N°_type_de_FO]", 7, 0, 99),
        Number(8, "[Remise]", 8, 0, 99),
        Number(9, "[K_négociation]", 9, 0.1, 5, 1),
        Number(10, "[Montant_total_FO]", 10, kBigNegative, kBig),
        Number(11, "[Temps_unitaire]", 11, 0, kBig),
        Text(12, "[Unité_temps]", 12, 10),
        Number(13, "[N°_type_de_MO]", 13, 0, 99),
        Number(14, "[Coeff_sur_temps]", 14, 0.1, 5, 1),
        Number(15, "[Temps_total]", 15, kBigNegative, kBig),
        Number(16, "[Montant_total_MO]", 16, kBigNegative, kBig),
        Number(17, "[PR_total_ligne]", 17, kBigNegative, kBig),
        Text(18, "[Fabricant]", 18, 20),
        Text(19, "[Référence]", 19, 50),
        Text(20, "[Famille]", 20, 20),
        Text(21, "[Champ_utilisateur]", 21, 20),
        Date(22, "[Date_MAJ_article]", 22),
        Date(23, "[Date_MAJ_ligne]", 23),
        Text(24, "[Base_d'articles_source]", 24, 40),
        ForcedPrice(25, 31),
    };
    // Index 0 is field 1, the line number; this flag is what makes TheAction answer M26.
    c[0].readOnly = true;
    // Index 11 is field 12, [Unité_temps]: an empty unit reads as "Heure", so a test for that word
    // also matches lines where no unit was entered.
    c[11].emptyReads = QVariant(QStringLiteral("Heure"));
    return c;
}

// Numbers start at 0 here and equal the vector index. Field 6 keeps its number in both variants,
// which lets the price lock test kBaseCurrencyField without asking how currencies are stored; only
// its type changes, and with it the constants and operators a request may use. The kBase...
// constants of the header must follow any renumbering.
Catalogue MakeBase(bool textCurrencies) {
    Catalogue c = {
        Text(0, "[Description]", 0, 250),
        Text(1, "[Référence]", 1, 50),
        Text(2, "[Famille]", 2, 20),
        Text(3, "[Champ_utilisateur]", 3, 20),
        Text(4, "[Fabricant]", 4, 20),
        Text(5, "[Unité]", 5, 10),
        textCurrencies ? Text(6, "[Code_monnaie]", 6, 3) : Number(6, "[N°_de_monnaie]", 6, 0, 99),
        Number(7, "[N°_type_de_FO]", 7, 0, 99),
        Number(8, "[Temps_Pose]", 8, kBigNegative, kBig),
        Number(9, "[N°_type_de_MO]", 9, 0, 99),
        Number(10, "[Prix_unitaire]", 10, kBigNegative, kBig),
        Number(11, "[Remise]", 11, 0, 99),
        Date(12, "[Date_MAJ_Base]", 12),
        Date(13, "[Date_MAJ_Article]", 13),
        ForcedPrice(14, 24),
    };
    if (textCurrencies)
        c[6].emptyReads = QVariant(QString());
    return c;
}

// The lines of a message joined by one carriage return.
QString Lines(std::initializer_list<QString> lines) {
    QString text;
    // A flag rather than a test for empty text, so that an empty first line would still get its
    // return. Empty entries further on give blank lines, as in M4.
    bool first = true;
    for (const QString& line : lines) {
        if (!first)
            text += QLatin1Char('\r');
        first = false;
        text += line;
    }
    return text;
}

// Shows the expected date form with the separator in force: with "/" it gives xx/xx/xxxx.
QString DateForm() {
    return T("xx") + DateSeparator + T("xx") + DateSeparator + T("xxxx");
}

// The empty case matters because callers fetch words with QStringList::value, which gives an empty
// string past the end. A request that stops after its operator is thus refused here as having no
// number.
bool ReadNumber(const QString& word, double& value) {
    if (word.isEmpty() || word.startsWith(QLatin1Char('"')))
        return false;
    return basic::TryParseNumber(word, value);
}

// A date constant: between double quotes and holding the date separator; false with `missing`
// when it is not of that form, false alone when the date does not read.
bool ReadDate(const QString& word, double& day, bool& badForm) {
    // badForm lets the caller choose between two messages: M20 or M30 for a word not written as a
    // date, M19 or M31 for one that is but gives no valid day. Blanks just inside the quotes are
    // trimmed before reading.
    badForm = word.size() < 2 || !word.startsWith(QLatin1Char('"')) || !word.endsWith(QLatin1Char('"')) ||
              !word.contains(DateSeparator);
    if (badForm)
        return false;
    return basic::TryParseDate(word.mid(1, word.size() - 2).trimmed(), day);
}

bool IsQuoted(const QString& word) {
    return word.startsWith(QLatin1Char('"'));
}

// For `""` this gives an empty text, which is a valid constant. Blanks inside the quotes are kept,
// unlike in ReadDate.
QString Unquoted(const QString& word) {
    return word.size() >= 2 ? word.mid(1, word.size() - 2) : QString();
}

// `text` is a view into the request text of the input, so a Segment holds only as long as that
// string is alive and unchanged. `start` counts from the first non-blank character of the whole
// text; FaultAt adds the blanks skipped before it.
struct Segment {
    QStringView text; // untrimmed, in the validated text
    int start = 0;
};

// The words of a request and the number of its double quotes, in one pass.
QStringList WordsOf(QStringView request, int& quotes) {
    // Only spaces and line breaks outside quotes cut words, so operators need blanks around them:
    // `[Remise] = 5` is three words, `[Remise]=5` is one and names no field. A tab is an ordinary
    // character here.
    QStringList words;
    bool quoted = false;
    quotes = 0;
    bool broken = false; // the word holds a line break
    qsizetype start = 0;
    const qsizetype size = request.size();
    // Runs one step past the end with an imaginary space, so that the last word is closed by the
    // same code as the others.
    for (qsizetype k = 0; k <= size; ++k) {
        const QChar c = k < size ? request[k] : QChar(QLatin1Char(' '));
        if (c == QLatin1Char('"')) {
            // The quote does not move `start`, so it stays in the word; IsQuoted and ReadDate rely
            // on finding it there.
            quoted = !quoted;
            ++quotes;
            continue;
        }
        // Line breaks count as spaces, inside the quotes too.
        const bool lineBreak = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        if (c != QLatin1Char(' ') && !lineBreak)
            continue;
        // On the extra last step an open quote is ignored, and the unfinished constant still comes
        // out as a word. Run refuses the request on its odd number of quotes before using the
        // words.
        if (quoted && k < size) {
            broken = broken || lineBreak;
            continue;
        }
        // False for the second of two spaces in a row, which keeps empty words out of the list and
        // the positions used by Conditions and TheAction exact.
        if (k > start) {
            QString word = request.mid(start, k - start).toString();
            // A constant typed over two lines becomes one with spaces. A CR LF pair gives two
            // spaces, since the characters are replaced one by one.
            if (broken)
                word.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            words << word;
        }
        broken = false;
        start = k + 1;
    }
    return words;
}

class Validator {
public:
    // Keeps references to the input and to a static catalogue, so the input must outlive the
    // object. The counters below add up during Run, so an object serves for one run.
    explicit Validator(const ValidationInput& in)
        : in_(in), catalogue_(UsesQuotationCatalogue(in.mode) ? QuotationCatalogue() : BaseCatalogue(in.textCurrencies)),
          action_(HasAction(in.mode)) {}

    ValidationResult Run();

private:
    ValidationResult Fault(const QString& id, int n, const QStringList& args = {});
    ValidationResult FaultAt(const QString& id, int n, const Segment& s, const QStringList& args = {});
    // These three return nothing when the words are accepted, and otherwise a finished fault that
    // the caller passes straight up. Conditions moves `i` forward for TheAction, which takes it by
    // value.
    std::optional<ValidationResult> Conditions(const QStringList& w, size_t& i, Request& r, const Segment& s);
    std::optional<ValidationResult> TheAction(const QStringList& w, size_t i, Request& r, const Segment& s);
    std::optional<ValidationResult> CheckBaseField(const CatalogueField& f, int n, const Segment& s);

    const ValidationInput& in_;
    const Catalogue& catalogue_;
    bool action_;
    // Counts over the whole list, not per request: one for a condition and one more for the end of
    // a request's conditions.
    int entries_ = 0;
    // Blanks before the first request; needed to turn positions in the trimmed text into positions
    // in the text as typed.
    int leading_ = 0;
};

// Builds a fault tied to no place in the text; FaultAt and Run then set the focus they need.
// `fault` is filled on return, which is why callers dereference it without a test.
ValidationResult Validator::Fault(const QString& id, int n, const QStringList& args) {
    ValidationFault f;
    f.id = id;
    f.text = MessageText(id, n, args);
    f.icon = ui::vbExclamation;
    f.focus = Focus::None;
    if (id == QLatin1String("M3") || id == QLatin1String("M36"))
        f.icon = ui::vbCritical;
    if (id == QLatin1String("M24"))
        f.title = QStringLiteral("\"");
    else
        f.title = QString();
    ValidationResult r;
    r.fault = f;
    return r;
}

// Selects the request as typed, blanks included, without its semicolon. For two blanks followed by
// `A;BC;`, a fault in the second request has leading_ 2 and start 2, so the selection starts at 4
// with length 2.
ValidationResult Validator::FaultAt(const QString& id, int n, const Segment& s, const QStringList& args) {
    ValidationResult r = Fault(id, n, args);
    r.fault->focus = Focus::Request;
    r.fault->selectionStart = leading_ + s.start;
    r.fault->selectionLength = int(s.text.size());
    return r;
}

// The forced price is in the base catalogue whether or not the base holds it, so FindField
// succeeds and the refusal is made here with its own message. Call it for each field a request
// names: tested, assigned or used as an operand.
std::optional<ValidationResult> Validator::CheckBaseField(const CatalogueField& f, int n, const Segment& s) {
    if (!UsesQuotationCatalogue(in_.mode) && f.number == kBaseForcedPriceField && !in_.baseHasForcedPrice)
        return FaultAt(QStringLiteral("M10"), n, s);
    return std::nullopt;
}

std::optional<ValidationResult> Validator::Conditions(const QStringList& w, size_t& i, Request& r,
                                                      const Segment& s) {
    // A condition takes four words, the first being the one that introduces it. In `SI [Quantité]
    // > 5 ET [Remise] = 0 ALORS ...`, `i` is 0 at SI, 4 at ET and 8 at ALORS, and is left at 9,
    // the first word of the action.
    const int n = r.number;
    for (;;) {
        // Tested before reading, so four conditions pass and the fault comes when a fourth is
        // followed by another ET or OU.
        if (r.conditions.size() == size_t(kMaxConditions))
            return FaultAt(QStringLiteral("M14"), n, s);
        Condition c;
        // At 0 the word is SI and the connector stays None. Further on the loop was continued only
        // for ET or OU, so whatever is not ET is OU.
        if (i > 0)
            c.connector = w[i] == QLatin1String("ET") ? Connector::And : Connector::Or;
        const CatalogueField* f = FindField(catalogue_, w.value(qsizetype(i + 1)));
        if (!f)
            return FaultAt(QStringLiteral("M15"), n, s);
        if (auto refused = CheckBaseField(*f, n, s))
            return refused;
        if (++entries_ > kMaxConditionEntries)
            return FaultAt(QStringLiteral("M16"), n, s);
        c.field = f->number;
        static const std::map<QString, int> ops = {
            {QStringLiteral("="), OpEqual},          {QStringLiteral(">"), OpGreater},
            {QStringLiteral("<"), OpLess},           {QStringLiteral("CONTIENT"), OpContains},
            {QStringLiteral("COMMENCE_PAR"), OpBeginsWith}, {QStringLiteral("SE_TERMINE_PAR"), OpEndsWith},
            {QStringLiteral("<>"), OpDifferent}};
        // A missing or unknown operator gives code 0, which both branches below refuse. "=" and
        // "<>" suit all types, the order operators suit numbers and dates, and the three word
        // operators suit texts.
        const auto op = ops.find(w.value(qsizetype(i + 2)));
        const int code = op == ops.end() ? 0 : op->second;
        const QString constant = w.value(qsizetype(i + 3));
        if (f->type == FieldType::Text) {
            if (code == 0 || code == OpGreater || code == OpLess)
                return FaultAt(QStringLiteral("M18"), n, s);
            if (!IsQuoted(constant))
                return FaultAt(QStringLiteral("M21"), n, s);
            c.constant = Unquoted(constant);
        } else {
            if (code == 0 || code == OpContains || code == OpBeginsWith || code == OpEndsWith)
                return FaultAt(QStringLiteral("M17"), n, s);
            double value = 0;
            if (f->type == FieldType::Number) {
                if (!ReadNumber(constant, value))
                    return FaultAt(QStringLiteral("M19"), n, s);
            } else {
                bool badForm = false;
                if (!ReadDate(constant, value, badForm))
                    return FaultAt(badForm ? QStringLiteral("M20") : QStringLiteral("M19"), n, s);
            }
            c.constant = value;
        }
        c.op = code;
        r.conditions.push_back(c);
        i += 4;
        const QString next = w.value(qsizetype(i));
        if (next == QLatin1String("ET") || next == QLatin1String("OU"))
            continue;
        // Modes with an action require ALORS and step over it; the others require the words to end
        // here, so an ALORS there is refused with M23.
        if (action_) {
            if (next != QLatin1String("ALORS"))
                return FaultAt(QStringLiteral("M22"), n, s);
            ++i;
            return std::nullopt;
        }
        if (i < size_t(w.size()))
            return FaultAt(QStringLiteral("M23"), n, s);
        return std::nullopt;
    }
}

// `i` is the first word after ALORS. The form read is target, "=", operand, then optionally an
// operator and a second operand, at i to i + 4.
std::optional<ValidationResult> Validator::TheAction(const QStringList& w, size_t i, Request& r,
                                                     const Segment& s) {
    const int n = r.number;
    const QString first = w.value(qsizetype(i));
    if (first == QLatin1String("EFFACER_LIGNE")) {
        if (i + 1 < size_t(w.size()))
            return FaultAt(QStringLiteral("M24"), n, s);
        r.action.kind = ActionKind::DeleteLine;
        return std::nullopt;
    }
    const CatalogueField* target = FindField(catalogue_, first);
    if (!target)
        return FaultAt(QStringLiteral("M25"), n, s);
    if (target->readOnly && UsesQuotationCatalogue(in_.mode))
        return FaultAt(QStringLiteral("M26"), n, s);
    if (auto refused = CheckBaseField(*target, n, s))
        return refused;
    // With locked prices, price, currency and discount cannot be assigned. They stay usable in
    // conditions and as operands, since only the target is tested.
    if (in_.priceLock && !UsesQuotationCatalogue(in_.mode)) {
        if (target->number == kBaseUnitPriceField)
            return FaultAt(QStringLiteral("M7"), n, s, {in_.basePathUpper});
        if (target->number == kBaseCurrencyField)
            return FaultAt(QStringLiteral("M8"), n, s, {in_.basePathUpper});
        if (target->number == kBaseDiscountField)
            return FaultAt(QStringLiteral("M9"), n, s, {in_.basePathUpper});
    }
    if (w.value(qsizetype(i + 1)) != QLatin1String("="))
        return FaultAt(QStringLiteral("M27"), n, s);
    r.action.kind = ActionKind::Assign;
    r.action.target = target->number;
    const FieldType type = target->type;

    // A field of the catalogue or a constant of the target's type; `second` for the operand after
    // the operator, whose faults have their own messages.
    auto operand = [&](const QString& word, bool second, Operand& out) -> std::optional<ValidationResult> {
        // Fields are tried before constants. The type must match exactly, so a number field cannot
        // be added to a date; only a written number can.
        if (const CatalogueField* f = FindField(catalogue_, word)) {
            if (f->type != type)
                return FaultAt(second ? QStringLiteral("M34") : QStringLiteral("M28"), n, s);
            if (auto refused = CheckBaseField(*f, n, s))
                return refused;
            out.isField = true;
            out.field = f->number;
            return std::nullopt;
        }
        if (type == FieldType::Text) {
            if (!IsQuoted(word))
                return FaultAt(second ? QStringLiteral("M34") : QStringLiteral("M29"), n, s);
            out.constant = Unquoted(word);
            return std::nullopt;
        }
        double value = 0;
        // The second operand of a date may be a quoted date or a plain number of days, as in
        // `[Date_MAJ_ligne] = [Date_MAJ_article] + 30`. The first must be a quoted date, so a bare
        // 30 there gives M30.
        if (type == FieldType::Date && (!second || IsQuoted(word))) {
            bool badForm = false;
            if (!ReadDate(word, value, badForm)) {
                if (badForm)
                    return FaultAt(second ? QStringLiteral("M34") : QStringLiteral("M30"), n, s);
                return FaultAt(QStringLiteral("M31"), n, s);
            }
        } else {
            // An empty word means the request stopped early: after "=" for a number target (M31),
            // or after the operator (M34).
            if (IsQuoted(word) || word.isEmpty())
                return FaultAt(second ? QStringLiteral("M34") : QStringLiteral("M31"), n, s);
            if (!ReadNumber(word, value))
                return FaultAt(QStringLiteral("M31"), n, s);
        }
        out.constant = value;
        return std::nullopt;
    };
    if (auto fault = operand(w.value(qsizetype(i + 2)), false, r.action.operand1))
        return fault;
    // No operator: `arithmetic` stays a null character and operand2 keeps its defaults, which
    // marks a plain assignment.
    if (i + 3 >= size_t(w.size()))
        return std::nullopt;
    const QString op = w[qsizetype(i + 3)];
    if (type == FieldType::Text) {
        if (op != QLatin1String("+"))
            return FaultAt(QStringLiteral("M33"), n, s);
    } else if (op != QLatin1String("+") && op != QLatin1String("-") && op != QLatin1String("*") &&
               op != QLatin1String("/")) {
        return FaultAt(QStringLiteral("M32"), n, s, {op});
    }
    // The tests above let through only one-character operators, so the first character is the
    // whole of it.
    r.action.arithmetic = op.at(0);
    const QString second = w.value(qsizetype(i + 4));
    if (auto fault = operand(second, true, r.action.operand2))
        return fault;
    // Only one operation is allowed: `[Quantité] = [Quantité] * 2 + 1` stops here, and the message
    // quotes `* 2` as the place where the request should have ended.
    if (i + 5 < size_t(w.size()))
        return FaultAt(QStringLiteral("M35"), n, s, {op, second});
    return std::nullopt;
}

// Stops at the first fault, so one message is given per run. Checks on the whole text come first,
// then the requests in order, and the place of a later refresh last.
ValidationResult Validator::Run() {
    if (in_.scopeText.trimmed().isEmpty()) {
        ValidationResult r = Fault(QStringLiteral("M1"), 0);
        r.fault->focus = Focus::ScopeButton;
        return r;
    }
    // Line breaks count as spaces: trimming and the words take them so.
    const QString& whole = in_.requestText;
    leading_ = 0;
    while (leading_ < whole.size() && whole.at(leading_).isSpace())
        ++leading_;
    const QStringView text = QStringView(whole).trimmed();
    if (text.isEmpty()) {
        ValidationResult r;
        r.beep = true;
        return r;
    }
    // The loop below stores a request only on meeting its semicolon; without this test, text after
    // the last one would be dropped silently.
    if (!text.endsWith(QLatin1Char(';'))) {
        ValidationResult r = Fault(QStringLiteral("M2"), 0);
        r.fault->focus = Focus::EndOfText;
        return r;
    }
    std::vector<Segment> segments;
    // Semicolons cut inside quotes as well, so a text constant cannot hold one: the part before it
    // has an odd number of quotes and gives M11. `A;BC;` gives "A" at 0 and "BC" at 2.
    for (int start = 0, k = 0; k < text.size(); ++k) {
        if (text.at(k) == QLatin1Char(';')) {
            segments.push_back({text.mid(start, k - start), int(start)});
            start = k + 1;
        }
    }

    AcceptedList list;
    int ordinary = 0;
    int refreshAfterNumber = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        // Counts from 1 and includes the refresh requests, so the number in a message is the rank
        // in the list as typed.
        const int n = int(k) + 1;
        const QStringView request = s.text.trimmed();
        if (request == QLatin1String("ACTUALISER_TOUT")) {
            if (!UsesQuotationCatalogue(in_.mode))
                return Fault(QStringLiteral("M3"), n);
            Request r;
            r.number = n;
            r.kind = RequestKind::RefreshAll;
            list.requests.push_back(r);
            // In first place a refresh means before the run, even when it is the only request.
            // Further on its number is kept and compared with the list's length after the loop.
            if (n == 1)
                list.refreshBefore = true;
            else
                refreshAfterNumber = n;
            if (!in_.scopeText.contains(QStringLiteral("[Devis complet]"))) {
                // Asked at once, before the following requests are checked. With no callback set
                // the answer counts as No, and the result then holds neither list, fault nor beep.
                const bool go = in_.confirmRefreshScope && in_.confirmRefreshScope(MessageText(QStringLiteral("M4")));
                if (!go) {
                    ValidationResult r4;
                    r4.beep = false;
                    return r4;
                }
            }
            continue;
        }
        // Refresh requests do not reach this count, so a list may hold 21 others besides them.
        // Empty requests are counted before being refused.
        if (++ordinary > kMaxOrdinaryRequests)
            return FaultAt(QStringLiteral("M5"), n, s);
        if (request.isEmpty())
            return FaultAt(QStringLiteral("M6"), n, s);
        int quotes = 0;
        const QStringList w = WordsOf(request, quotes);
        if (quotes % 2 != 0)
            return FaultAt(QStringLiteral("M11"), n, s);
        if (w.size() > kMaxWords)
            return FaultAt(QStringLiteral("M37"), n, s);
        // Looks at any three words in a row, so it covers a condition and an assignment alike. It
        // runs before the grammar is read, which means M12 wins over later faults, and assigning
        // another field to the source base is refused too.
        for (qsizetype j = 0; j + 2 < w.size(); ++j)
            if (w[j] == QStringLiteral("[Base_d'articles_source]") && w[j + 1] == QLatin1String("=") &&
                !IsSourceBaseWord(w[j + 2]))
                return FaultAt(QStringLiteral("M12"), n, s);
        if (w.value(0) != QLatin1String("SI"))
            return FaultAt(QStringLiteral("M13"), n, s);
        Request r;
        r.number = n;
        r.kind = action_ ? RequestKind::Conditional : RequestKind::ConditionsOnly;
        size_t i = 0;
        if (auto fault = Conditions(w, i, r, s))
            return *fault;
        ++entries_; // the end of the request's conditions
        if (action_) {
            if (auto fault = TheAction(w, i, r, s))
                return *fault;
            // Deleting articles needs the full rights, whatever the request names.
            if (r.action.kind == ActionKind::DeleteLine && in_.priceLock && !UsesQuotationCatalogue(in_.mode)) {
                return FaultAt(QStringLiteral("M38"), n, s, {in_.basePathUpper});
            }
        }
        list.requests.push_back(r);
    }
    if (refreshAfterNumber != 0) {
        if (refreshAfterNumber != int(segments.size()))
            return Fault(QStringLiteral("M36"), refreshAfterNumber);
        list.refreshAfter = true;
    }
    ValidationResult ok;
    ok.list = std::move(list);
    return ok;
}

} // namespace

// SpecificBase reads the quotation's fields despite its name; the two sheet modes read the base's.
bool UsesQuotationCatalogue(Mode mode) {
    return mode == Mode::QuotationRequests || mode == Mode::SpecificBase;
}

bool HasAction(Mode mode) {
    return mode == Mode::QuotationRequests || mode == Mode::BaseRequests;
}

// Built at the first call and kept for the whole program, so the reference the Validator holds and
// the pointers FindField gives stay valid.
const Catalogue& QuotationCatalogue() {
    static const Catalogue c = MakeQuotation();
    return c;
}

const Catalogue& BaseCatalogue(bool textCurrencies) {
    static const Catalogue withText = MakeBase(true);
    static const Catalogue withNumber = MakeBase(false);
    return textCurrencies ? withText : withNumber;
}

// The comparison is sensitive to case and accents and includes the brackets. An empty name, as a
// missing word gives, matches no field.
const CatalogueField* FindField(const Catalogue& catalogue, const QString& name) {
    const QString trimmed = name.trimmed();
    for (const CatalogueField& f : catalogue)
        if (f.name == trimmed)
            return &f;
    return nullptr;
}

// Searches instead of indexing, because one catalogue numbers from 1 and the other from 0.
const CatalogueField* FieldNumbered(const Catalogue& catalogue, int number) {
    for (const CatalogueField& f : catalogue)
        if (f.number == number)
            return &f;
    return nullptr;
}

bool AcceptedList::OnlyRefresh() const {
    return refreshBefore && requests.size() == 1;
}

QStringList Words(const QString& request) {
    int quotes = 0;
    return WordsOf(request, quotes);
}

// Takes the word with its quotes: `"01 - BASE.ZXB"` passes, while `"11 - BASE.ZXB"` has the right
// shape but fails the range 1 to 10 at the end. Upper-casing first lets a lower-case suffix
// through.
bool IsSourceBaseWord(const QString& word) {
    // Handles the empty value, the one short form accepted.
    if (word.size() < 6)
        return word == QLatin1String("\"\"");
    const QString v = word.mid(1, word.size() - 2).trimmed().toUpper();
    if (v.size() < 6 || v.size() > 40 || v.startsWith(QLatin1String("00")))
        return false;
    if ((v.at(0) != QLatin1Char('0') && v.at(0) != QLatin1Char('1')) || !v.at(1).isDigit())
        return false;
    if (v.mid(2, 3) != QLatin1String(" - "))
        return false;
    if (!v.endsWith(QLatin1String(".ZXB")) && !v.endsWith(QLatin1String(".GRP")))
        return false;
    const int path = v.left(2).toInt();
    return path >= 1 && path <= 10;
}

ValidationResult Validate(const ValidationInput& input) {
    return Validator(input).Run();
}

// The digits after the first letter of `id` choose the text, and an unknown number gives an empty
// string. `args` fills in a base path or the words at fault; one left out reads as empty instead
// of failing.
QString MessageText(const QString& id, int requestNumber, const QStringList& args) {
    const QString n = QString::number(requestNumber);
    const QString ending = T(" car il s'agit d'une base cryptée ou bien vous ne disposez pas de droits sur les prix.");
    const QString error = T("Erreur dans requête N° ") + n;
    const QString errorIn = T("Erreur dans la requête N° ") + n;
    const int m = id.mid(1).toInt();
    switch (m) {
    case 1: return Lines({T("Vous devez spécifier la portée de"), T("la requête !")});
    case 2:
        return Lines({T("Toutes les requêtes doivent se terminer"), T("par un point virgule !"),
                      T("Vérifiez la dernière requête de la liste.")});
    case 3:
        return T("Le verbe ACTUALISER_TOUT ne peut être employé pour les modifications de bases de données.");
    // A question rather than a fault: Run passes this text to confirmRefreshScope.
    case 4:
        return Lines({T("ATTENTION : La requête ACTUALISER_TOUT portera dans tous les cas sur le devis complet."),
                      QString(), T("Etes-vous sûr de vouloir continuer ?")});
    case 5: return Lines({T("Il est impossible d'exécuter"), T("plus de 21 requètes à la fois !")});
    case 6: return Lines({T("Chaque ligne doit comporter une requête,"), T("Les lignes vides ne sont pas autorisées.")});
    case 7: return T("Vous ne pouvez employer le champ 'Prix_Unitaire' sur la base ") + args.value(0) + ending;
    case 8: return T("Vous ne pouvez employer le champ 'Code_Monnaie' sur la base ") + args.value(0) + ending;
    case 9: return T("Vous ne pouvez employer le champ 'Remise' sur la base ") + args.value(0) + ending;
    case 10:
        return T("Vous ne pouvez employer le champ 'Prix_Unit-Forcé' sur cette base car elle n'a pas été dédiée aux "
                 "marchés au bordereau à sa création.");
    case 11: return Lines({T("Guillemets ouverts et non refermés"), T("dans la requête N° ") + n});
    case 12:
        return Lines({T("La requête N° ") + n +
                          T(" contient un champ [Base_d'articles_source] qui doit impérativement être rempli par un "
                            "format valide du type :"),
                      QString(), T("ZZ - XXXXXXXX.ZXB"), QString(), T("ZZ --> chiffres de 1 à 10"),
                      T("XXXXXXXX --> Nom du fichier max : 34 caractères"), T("Suffixe .ZXB ou .GRP"), QString(),
                      T("Le champ peut toutefois être vide (\"\")")});
    case 13: return Lines({T("La requête N° ") + n + T(" ne"), T("commence pas par SI !")});
    case 14:
        return Lines({T("Une requète ne peut contenir plus"), T("de 4 conditions."), T("Découpez la requête N° ") + n});
    case 15:
        return Lines({T("Les tests ne peuvent être réalisés que sur des champs valides."),
                      T("Ce n'est pas le cas pour la requête N° ") + n});
    case 16:
        return Lines({T("Trop de requètes !"), T("Le traitement ne peut être réalisé."), T("Opérez en plusieurs fois.")});
    case 17:
        return Lines({error, T("Un test sur un champ numérique"), T("ou date ne peut être réalisé"),
                      T("qu'avec les opérateurs = < >")});
    case 18:
        return Lines({error, T("Un test sur un champ caractères"), T("ne peut être réalisé qu'avec les"),
                      T("opérateurs =, CONTIENT, COMMENCE_PAR"), T("ou SE_TERMINE_PAR")});
    // Serves both for a number that does not read and for a quoted date that is not a valid day,
    // hence the wording that covers both.
    case 19:
        return Lines({error, T("Un champ numérique ou date ne peut"), T("être comparé qu'à une valeur numérique ou à une"),
                      T("date valide représentée dans le format de"), T("votre système."),
                      T("Rappel : le séparateur décimal de votre"), T("système est : ") + DecimalSeparator});
    case 20:
        return Lines({error, T("Un champ date ne peut être comparé"), T("qu'à une date valide au format :"),
                      DateForm() + T(" (tel que défini sur"), T("votre système)")});
    case 21:
        return Lines({error, T("Un champ caractères ne peut être"), T("comparé qu'à une chaîne de caractères")});
    case 22:
        return Lines({error, T("La fin d'une condition s'exprime par"), T("ALORS ou enchaîne sur une autre"),
                      T("condition par ET ou par OU")});
    case 23:
        return Lines({error, T("La fin d'une condition se fait par un ;"), T(" ou enchaîne sur une autre"),
                      T("condition par ET ou par OU. Le terme ALORS n'est"), T("pas applicable pour cette opération.")});
    case 24:
        return Lines({errorIn, T("Une requète doit se terminer après"), T("le terme EFFACER_LIGNE.")});
    case 25:
        return Lines({T("Le résultat d'une requète doit porter sur"), T("un champ ou effacer une ligne."),
                      T("Ce n'est pas le cas pour la requête N° ") + n});
    case 26: return Lines({errorIn, T("Le champ [Numéro_de_ligne] ne peut"), T("être modifié.")});
    case 27:
        return Lines({T("Le champ spécifié par la requète doit"), T("se voir affecter une valeur (employez le"),
                      T("signe =)."), T("Cette erreur est présente dans la requête N° ") + n});
    case 28:
        return Lines({errorIn, T("Vous ne pouvez pas assigner un champ"), T("numérique à un champ caractères et"),
                      T("vice et versa.")});
    case 29:
        return Lines({error, T("Un champ caractères ne peut se voir"), T("assigner qu'une chaîne de caractères"),
                      T("ou un autre champ caractères.")});
    case 30:
        return Lines({error, T("Un champ date ne peut se voir assigner"), T("qu'une date valide au format :"),
                      DateForm() + T(" (tel"), T("que défini sur votre système) ou encore"), T("un autre champ date.")});
    case 31:
        return Lines({error, T("Un champ numérique ou date ne peut"),
                      T("se voir assigner qu'une valeur numérique, un champ"),
                      T("numérique, une date valide représentée dans le"), T("format de votre système ou un champ date."),
                      T("Rappel : le séparateur décimal de votre"), T("système est : ") + DecimalSeparator});
    case 32:
        return Lines({error, T("La valeur ") + args.value(0) + T(" n'est pas un"), T("opérateur valide (+,-,*,/).")});
    case 33:
        return Lines({error, T("L'opérateur de concaténation de chaines"), T("de caractères ne peut être que le +.")});
    case 34:
        return Lines({errorIn, T("Vous ne pouvez pas réaliser des opérations"), T("sur des champs de type incompatibles.")});
    case 35:
        return Lines({T("La requête N° ") + n + T(" devrait se"),
                      T("terminer après les termes '") + args.value(0) + QLatin1Char(' ') + args.value(1) + T("'.")});
    case 36:
        return T("Le verbe ACTUALISER_TOUT doit se trouver en première ligne si vous souhaitez que la mise à jour se "
                 "fasse avant le traitement, ou en dernière ligne si vous souhaitez que la mise à jour se fasse après le "
                 "traitement. Il ne peut en aucun cas se trouver au milieu des requêtes.");
    case 37:
        return Lines({T("Une requète ne peut contenir plus"), T("de 256 mots."), T("Découpez la requête N° ") + n});
    case 38:
        return Lines({T("Vous ne pouvez effacer des articles de la base ") + args.value(0) +
                          T(" car vous ne disposez pas de droits sur les prix."),
                      errorIn});
    default: return {};
    }
}

} // namespace RequestLanguage
