// Positions, choices and lookups in tables of cells.
#include "platform/sheet/formula/Functions.h"

namespace sheet::formula::functions {

namespace {

bool HasWildcards(const QString& s) {
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')) || s.contains(QLatin1Char('~'));
}

// Position (0-based) of `key` along a row or column of cells, as the lookup functions search.
// exact: first equal value (wildcards for texts); sorted: last value not above the key.
std::optional<int> Lookup(Evaluator& ev, int sheet, int fixed, int from, int to, bool alongRows,
                          const Value& key, int matchType) {
    // `fixed` is the column when the search goes down rows, and the row when it goes across
    // columns.
    auto at = [&](int i) {
        return alongRows ? ev.CellAt(sheet, from + i, fixed) : ev.CellAt(sheet, fixed, from + i);
    };
    const int n = to - from + 1;
    // Wildcards count only in an exact search; the sorted searches compare the key as plain text.
    const bool wild = key.IsText() && HasWildcards(key.TextValue());
    std::optional<int> best;
    for (int i = 0; i < n; ++i) {
        const Value v = at(i);
        if (matchType == 0) {
            if (wild && v.IsText()) {
                if (WildMatch(key.TextValue(), 0, v.TextValue(), 0))
                    return i;
            } else if (!v.IsEmpty() && v.GetKind() == key.GetKind() && CompareForLookup(v, key) == 0) {
                return i;
            }
            continue;
        }
        if (v.IsEmpty() || v.IsError())
            continue;
        const bool sameKind = (v.IsNumber() && key.IsNumber()) || (v.IsText() && key.IsText()) ||
                              (v.IsBoolean() && key.IsBoolean());
        // Cells of another kind, such as a text heading above numbers, are passed over without
        // ending a sorted search.
        if (!sameKind)
            continue;
        const int c = CompareForLookup(v, key);
        // The cells are taken to be in ascending order: with 10, 20, 30 and key 25, `best` moves
        // to 0, then 1, and 30 ends the loop. Among equal values the last one wins. A key below
        // the first value leaves `best` unset, which callers turn into NA.
        if (matchType > 0) {
            if (c <= 0)
                best = i;
            else
                break;
        } else {
            // A negative type expects descending order and keeps the last value not below the key:
            // 30, 20, 10 with key 15 gives 1.
            if (c >= 0)
                best = i;
            else
                break;
        }
    }
    return best;
}

// An empty cell that was found reads as 0, so the result is not itself empty.
Operand LookupResult(const Value& v) {
    return v.IsEmpty() ? N(0) : Operand::Of(v);
}

// Common body of VLOOKUP and HLOOKUP: the key is searched in the first column (or first row) of
// the table, and `index` says how far across (or down) the result lies. An error in the key is
// returned before the table is looked at.
Operand XLookup(Evaluator& ev, Operand* a, int n, bool vertical) {
    const Value key = Arg(ev, a[0]);
    if (key.IsError())
        return Operand::Of(key);
    const Area& t = RefArg(a[1]);
    const int index = static_cast<int>(std::trunc(Num(ev, a[2])));
    // Without a fourth argument the table is taken as sorted, and the nearest value below the key
    // is accepted.
    const bool sorted = n < 4 || a[3].missing ? true : Bool(ev, a[3]);
    const int width = vertical ? t.rect.col2 - t.rect.col1 + 1 : t.rect.row2 - t.rect.row1 + 1;
    // An index below 1 is a bad value, while one past the table's edge is a bad reference, hence
    // the two error codes.
    if (index < 1)
        return Operand::Error(ErrorCode::Value);
    if (index > width)
        return Operand::Error(ErrorCode::Ref);
    const auto pos =
        vertical ? Lookup(ev, t.sheet, t.rect.col1, t.rect.row1, t.rect.row2, true, key, sorted ? 1 : 0)
                 : Lookup(ev, t.sheet, t.rect.row1, t.rect.col1, t.rect.col2, false, key, sorted ? 1 : 0);
    if (!pos)
        return Operand::Error(ErrorCode::NA);
    // `pos` counts from 0 and `index` from 1: with row1 = 2, col1 = 2, pos = 3 and index = 2, the
    // vertical result is at row 5, column 3.
    return vertical ? LookupResult(ev.CellAt(t.sheet, t.rect.row1 + *pos, t.rect.col1 + index - 1))
                    : LookupResult(ev.CellAt(t.sheet, t.rect.row1 + index - 1, t.rect.col1 + *pos));
}

} // namespace

Operand F_ROW(Evaluator& ev, Operand* a, int n) {
    if (n == 0 || a[0].missing)
        return N(ev.At().row);
    // For a range, the position is that of its first row. RefArg rejects a plain value or a list
    // of areas.
    return N(RefArg(a[0]).rect.row1);
}

Operand F_COLUMN(Evaluator& ev, Operand* a, int n) {
    if (n == 0 || a[0].missing)
        return N(ev.At().col);
    return N(RefArg(a[0]).rect.col1);
}

Operand F_CHOOSE(Evaluator& ev, Operand* a, int n) {
    const int i = static_cast<int>(std::trunc(Num(ev, a[0])));
    // `n` includes the index itself: with two choices it is 3, so 1 and 2 are accepted.
    if (i < 1 || i >= n)
        return Operand::Error(ErrorCode::Value);
    if (a[i].missing)
        return N(0);
    return a[i];
}

Operand F_VLOOKUP(Evaluator& ev, Operand* a, int n) {
    return XLookup(ev, a, n, true);
}

Operand F_HLOOKUP(Evaluator& ev, Operand* a, int n) {
    return XLookup(ev, a, n, false);
}

Operand F_INDEX(Evaluator& ev, Operand* a, int n) {
    // A plain value acts as a table of one cell, so a row or column above 1 lies outside it.
    if (!a[0].isRef) {
        const int r = static_cast<int>(Num(ev, a, n, 1, 1));
        const int c = static_cast<int>(Num(ev, a, n, 2, 1));
        if (r > 1 || c > 1)
            return Operand::Error(ErrorCode::Ref);
        return a[0];
    }
    // The fourth argument picks the area of a list: INDEX((A1:B2,D1:E2),1,1,2).
    const int which = static_cast<int>(std::trunc(Num(ev, a, n, 3, 1)));
    if (which < 1 || which > a[0].AreaCount())
        return Operand::Error(ErrorCode::Ref);
    const Area& t = a[0].AreaAt(which - 1);
    const int rows = t.rect.row2 - t.rect.row1 + 1;
    const int cols = t.rect.col2 - t.rect.col1 + 1;
    // 0, also the default, stands for the whole row or column range.
    int r = static_cast<int>(std::trunc(Num(ev, a, n, 1, 0)));
    int c = static_cast<int>(std::trunc(Num(ev, a, n, 2, 0)));
    // One index into a single row counts along the row.
    if (n == 2 && rows == 1 && cols > 1) {
        // For INDEX(A1:E1,3) this turns row 3 into column 3 of row 1; otherwise the range check
        // below would give Ref.
        c = r;
        r = 1;
    }
    if (r < 0 || c < 0 || r > rows || c > cols)
        return Operand::Error(ErrorCode::Ref);
    // The result is a narrowed copy of the area: with row1 = 5 and r = 2 both row bounds become 6,
    // and c = 0 keeps the full width. It is returned as a reference, not as a value.
    Area res = t;
    if (r > 0)
        res.rect.row1 = res.rect.row2 = t.rect.row1 + r - 1;
    if (c > 0)
        res.rect.col1 = res.rect.col2 = t.rect.col1 + c - 1;
    // With neither a row nor a column chosen, only an area one cell wide or high is returned
    // whole.
    if (r == 0 && c == 0 && (rows > 1 && cols > 1))
        return Operand::Error(ErrorCode::Value);
    return Operand::Ref(res);
}

Operand F_MATCH(Evaluator& ev, Operand* a, int n) {
    const Value key = Arg(ev, a[0]);
    if (key.IsError())
        return Operand::Of(key);
    const Area& t = RefArg(a[1]);
    const int type = static_cast<int>(std::trunc(Num(ev, a, n, 2, 1)));
    std::optional<int> pos;
    // The table must be a single column or row; a single cell is searched as a column.
    if (t.rect.col1 == t.rect.col2)
        pos = Lookup(ev, t.sheet, t.rect.col1, t.rect.row1, t.rect.row2, true, key, type);
    else if (t.rect.row1 == t.rect.row2)
        pos = Lookup(ev, t.sheet, t.rect.row1, t.rect.col1, t.rect.col2, false, key, type);
    else
        return Operand::Error(ErrorCode::NA);
    if (!pos)
        return Operand::Error(ErrorCode::NA);
    // Lookup counts from 0, worksheet positions from 1.
    return N(*pos + 1);
}

} // namespace sheet::formula::functions
