// Finds by a criteria text: the terms are parsed once, then the records are tested one by one in
// the recordset's order.
#include "platform/db/Recordset.h"

#include "platform/db/Collation.h"
#include "platform/db/DbError.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/Values.h"

#include <QRegularExpression>
#include <limits>

namespace db {

using detail::Pos;
using detail::QuoteId;
using detail::Row;
using detail::Stmt;

namespace {

// One term of a find criterion.
struct Term {
    // Index into the table's fields; ParseCriteria raises on an unknown name, so a parsed term
    // holds 0 or more.
    int field = -1;
    enum Op { Eq, Ne, Lt, Le, Gt, Ge, Like, IsNull, NotNull } op = Eq;
    // Stays null for IS NULL and IS NOT NULL, which take no value, and for the literal NULL.
    QVariant value;
};

// Eats the text from the front, a term, its value, then AND, until nothing but spaces is left.
// There is no OR and no grouping by parentheses: whatever does not fit raises InvalidArgument with
// the whole text.
std::vector<Term> ParseCriteria(const QString& text, const QVariantList& params, const TableInfo& t) {
    // A bare name ends at a space or an operator sign, so Qty>=5 splits without spaces; names with
    // spaces need brackets or double quotes.
    static const QRegularExpression term(
        QStringLiteral("^\\s*(\\[[^\\]]+\\]|\"(?:[^\"]|\"\")+\"|[^\\s=<>!]+)\\s*(<>|<=|>=|=|<|>|LIKE\\b|"
                       "IS\\s+NOT\\s+NULL\\b|IS\\s+NULL\\b)\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression value(
        QStringLiteral(
            "^(\\?(\\d*)|'((?:[^']|'')*)'|[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?|NULL\\b)\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andWord(QStringLiteral("^AND\\b\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<Term> terms;
    QString rest = text;
    // Counts the bare ? marks only. In "a = ?2 AND b = ?" the first term takes params[1] and the
    // second params[0].
    int nextParam = 0;
    while (true) {
        // An empty text and one that ends in AND both stop here.
        auto m = term.match(rest);
        if (!m.hasMatch())
            Raise(err::InvalidArgument, text);
        QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('[')))
            name = name.mid(1, name.size() - 2);
        else if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        Term tm;
        tm.field = t.FieldIndex(name);
        if (tm.field < 0)
            Raise(err::ItemNotFound, name);
        // Runs of spaces shrink to one and case is dropped, so "is   not null" becomes IS NOT
        // NULL.
        const QString op = m.captured(2).simplified().toUpper();
        rest = rest.mid(m.capturedLength(0));
        if (op.startsWith(QLatin1String("IS"))) {
            tm.op = op.contains(QLatin1String("NOT")) ? Term::NotNull : Term::IsNull;
        } else {
            tm.op = op == QLatin1String("=")    ? Term::Eq
                    : op == QLatin1String("<>") ? Term::Ne
                    : op == QLatin1String("<")  ? Term::Lt
                    : op == QLatin1String("<=") ? Term::Le
                    : op == QLatin1String(">")  ? Term::Gt
                    : op == QLatin1String(">=") ? Term::Ge
                                                : Term::Like;
            auto v = value.match(rest);
            if (!v.hasMatch())
                Raise(err::InvalidArgument, text);
            const QString whole = v.captured(1);
            if (whole.startsWith(QLatin1Char('?'))) {
                // Places count from 1; ?0 and places past the list are refused below.
                int n = v.captured(2).isEmpty() ? ++nextParam : v.captured(2).toInt();
                if (n < 1 || n > params.size())
                    Raise(err::InvalidArgument, text);
                tm.value = params[n - 1];
            } else if (whole.startsWith(QLatin1Char('\''))) {
                // Doubled quotes stand for one: 'O''Brien' gives O'Brien.
                tm.value = v.captured(3).replace(QStringLiteral("''"), QStringLiteral("'"));
            } else if (whole.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                tm.value = QVariant();
            } else {
                tm.value = whole.toDouble();
            }
            rest = rest.mid(v.capturedLength(0));
        }
        terms.push_back(tm);
        if (rest.trimmed().isEmpty())
            break;
        auto a = andWord.match(rest);
        if (!a.hasMatch())
            Raise(err::InvalidArgument, text);
        rest = rest.mid(a.capturedLength(0));
    }
    return terms;
}

int CompareValues(const QVariant& a, const QVariant& b, bool text) {
    if (text)
        return compareText(a.toString(), b.toString());
    double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

// True when the current record meets all the terms. The values come through the recordset's
// fields, so it must be on a record.
bool Matches(const std::vector<Term>& terms, Recordset& rs, const TableInfo& t) {
    for (const Term& term : terms) {
        QVariant v = rs.Fields(term.field).Value();
        const bool text = IsTextType(t.fields[size_t(term.field)].type);
        switch (term.op) {
        case Term::IsNull:
            if (!IsNull(v))
                return false;
            // Goes on to the next term: inside the switch, continue still belongs to the for loop.
            continue;
        case Term::NotNull:
            if (IsNull(v))
                return false;
            continue;
        default:
            break;
        }
        // Null on either side fails every comparison, <> included: Qty <> 5 passes over records
        // whose Qty is Null.
        if (IsNull(v) || IsNull(term.value))
            return false;
        if (term.op == Term::Like) {
            if (!JetLike(v.toString(), term.value.toString()))
                return false;
            continue;
        }
        int c = CompareValues(v, term.value, text);
        bool ok = term.op == Term::Eq   ? c == 0
                  : term.op == Term::Ne ? c != 0
                  : term.op == Term::Lt ? c < 0
                  : term.op == Term::Le ? c <= 0
                  : term.op == Term::Gt ? c > 0
                                        : c >= 0;
        if (!ok)
            return false;
    }
    return true;
}
} // namespace

// Lands on the first row whose `field` is at least `v`, when the order begins with that field:
// through the index on a table, by halving the key set of a dynaset. False when the order does
// not help and the search must start from the first row.
bool Recordset::Impl::StartAtLeast(int field, const QVariant& value) {
    if (dyn.snap || field < 0)
        return false;
    // A copy, so that lifting the size for the search value leaves the table's own field as it is.
    FieldInfo f = table.fields[size_t(field)];
    if (f.type == dbText)
        f.size = std::numeric_limits<int32_t>::max();
    QVariant v;
    try {
        // The probes below read raw columns, so the value is brought to the stored form too: a
        // currency of 2.5 is looked for as 25000.
        v = ConvertForField(f, value);
    } catch (const basic::Error&) {
        // A value the field cannot hold is no error in a search; the caller then tests the records
        // from the first one.
        return false;
    }
    if (IsNull(v))
        return false;
    const bool text = IsTextType(f.type);
    if (!dyn.keys) {
        if (sel.keyCols.empty() || sel.keyCols[0] != field)
            return false;
        std::vector<Row> rows = AtLeastFirst(v, Batch());
        noMatch = false;
        if (rows.empty()) {
            walk.ahead.clear();
            pos = Pos::After;
            eof = true;
            // True although no row was found: the search is answered, and Find's loop ends at once
            // because the position is After.
            return true;
        }
        SetAhead(std::move(rows), 1, 0);
        LandOnAhead();
        return true;
    }
    if (dyn.orderField != field)
        return false;
    conn->BeforeRead();
    const QString probeSql =
        QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" = ?1").arg(QuoteId(f.name), QuoteId(table.name));
    // The value of the first live row at or after i (false when none before `end`).
    auto probe = [&](int64_t& i, int64_t end, QVariant& out) {
        // The place is taken by reference and is left on the live row found, so the caller's mid
        // moves past deleted rows with it.
        for (; i < end; ++i) {
            Stmt s = conn->Prepare(probeSql);
            s.Bind(1, QVariant(qlonglong((*dyn.keys)[size_t(i)])));
            if (s.Step()) {
                out = detail::ColumnRaw(s.get(), 0);
                return true;
            }
        }
        return false;
    };
    int64_t lo = 0, hi = Size();
    // Narrows down to the first place whose value is not below v. With 10, 20, 30, 40 and v = 25:
    // mid 2 holds 30, so hi = 2; mid 1 holds 20, so lo = 2, the place of 30.
    while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        QVariant at;
        if (!probe(mid, hi, at)) {
            // No live row from the middle up to hi, so the upper half is dropped. The middle is
            // worked out again because probe has moved mid up to hi; hi = mid would change nothing
            // and loop forever.
            hi = lo + (hi - lo) / 2;
            continue;
        }
        // Null counts as below any value, which relies on Nulls coming first in the order.
        const bool below = IsNull(at) || (text ? compareText(at.toString(), v.toString()) < 0
                                               : at.toDouble() < v.toDouble());
        if (below)
            lo = mid + 1;
        else
            hi = mid;
    }
    noMatch = false;
    // Passes over deleted rows from lo on, and ends at After with eof set when none is left.
    SetStep(lo, 1);
    return true;
}

// One walk serves the four finds: from an end of the recordset, or from the record next to the
// current one, in the direction given. No match leaves no current record.
void Recordset::Impl::Find(Recordset& rs, const QString& criteria, const QVariantList& params, int dir,
                           FindFrom from) {
    rs.CheckOpen();
    // Parsed before anything changes: a faulty text raises with the position and a pending edit
    // untouched.
    const std::vector<Term> terms = ParseCriteria(criteria, params, table);
    rs.editMode_ = dbEditNone;
    const Term* lead = nullptr;
    if (from == FindFrom::End) {
        // A first term on the field the order begins with starts a forward search where it can
        // first match, and an equality ends it once the order has gone past the value.
        if (dir > 0 && !terms.empty() && (terms[0].op == Term::Eq || terms[0].op == Term::Ge) &&
            !IsNull(terms[0].value) && StartAtLeast(terms[0].field, terms[0].value))
            lead = &terms[0];
        else
            First(dir);
    } else if (pos == Pos::On || pos == Pos::Deleted) {
        Step(dir);
    } else if (pos != (dir > 0 ? Pos::After : Pos::Before)) {
        // With no current record, as after a failed find, the search starts from an end. If it
        // already stands past the end it is heading for, it stays there and the loop does not run.
        First(dir);
    }
    for (; pos == Pos::On; Step(dir)) {
        if (Matches(terms, rs, table)) {
            noMatch = false;
            return;
        }
        // Needed when further terms reject the equal rows: for City = 'B' AND Qty > 5 over A, B,
        // B, C, the walk stops at C instead of reading to the end. A >= term has no such stop.
        if (lead && lead->op == Term::Eq) {
            const QVariant v = rs.Fields(lead->field).Value();
            if (!IsNull(v) &&
                CompareValues(v, lead->value, IsTextType(table.fields[size_t(lead->field)].type)) > 0)
                break;
        }
    }
    noMatch = true;
    pos = Pos::None;
    // Running off the end has set eof or bof; clearing both leaves noMatch as the sign of a failed
    // find.
    bof = eof = false;
}

void Recordset::FindFirst(const QString& criteria, const QVariantList& params) {
    d_->Find(*this, criteria, params, 1, Impl::FindFrom::End);
}

// Backwards there is no jump to a starting place: records are tested one by one from the last.
void Recordset::FindLast(const QString& criteria, const QVariantList& params) {
    d_->Find(*this, criteria, params, -1, Impl::FindFrom::End);
}

// Steps off the current record before testing, so repeated calls move from match to match.
void Recordset::FindNext(const QString& criteria, const QVariantList& params) {
    d_->Find(*this, criteria, params, 1, Impl::FindFrom::Current);
}

void Recordset::FindPrevious(const QString& criteria, const QVariantList& params) {
    d_->Find(*this, criteria, params, -1, Impl::FindFrom::Current);
}
} // namespace db
