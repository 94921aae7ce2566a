#include "platform/sheet/formula/Formula.h"

#include "platform/sheet/formula/Evaluator.h"
#include "platform/sheet/formula/FunctionRepository.h"
#include "platform/sheet/formula/Parser.h"

#include <QStringList>

namespace sheet::formula {

namespace {

const char* const kBinOpText[] = {"+", "-",  "*", "/",  "^", "&", "=", "<>",
                                  "<", "<=", ">", ">=", ":", " ", ","};

QString CornerA1(const Formula::RefCorner& c) {
    QString s;
    if (c.colAbs)
        s += QLatin1Char('$');
    s += ColumnLetters(c.col);
    if (c.rowAbs)
        s += QLatin1Char('$');
    s += QString::number(c.row);
    return s;
}

// "R5", "R[-1]", "R" (the formula's own row); the same with "C" for columns.
QString LineR1C1(char letter, int v, bool abs, int at) {
    QString s(QLatin1Char{letter});
    if (abs)
        s += QString::number(v);
    else if (v != at)
        s += QLatin1Char('[') + QString::number(v - at) + QLatin1Char(']');
    return s;
}

QString CornerR1C1(const Formula::RefCorner& c, const CellKey& at) {
    return LineR1C1('R', c.row, c.rowAbs, at.row) + LineR1C1('C', c.col, c.colAbs, at.col);
}

// Whole rows as "R2:R4" or "R[1]", whole columns as "C2:C4" or "C": one part when both ends are
// written alike.
QString WholeR1C1(const Formula::RefItem& r, const CellKey& at) {
    const QString a =
        r.wholeRows ? LineR1C1('R', r.a.row, r.a.rowAbs, at.row) : LineR1C1('C', r.a.col, r.a.colAbs, at.col);
    const QString b =
        r.wholeRows ? LineR1C1('R', r.b.row, r.b.rowAbs, at.row) : LineR1C1('C', r.b.col, r.b.colAbs, at.col);
    return a == b ? a : a + QLatin1Char(':') + b;
}

QString WholeColsA1(const Formula::RefItem& r) {
    auto part = [](const Formula::RefCorner& c) {
        return (c.colAbs ? QStringLiteral("$") : QString()) + ColumnLetters(c.col);
    };
    return part(r.a) + QLatin1Char(':') + part(r.b);
}

QString WholeRowsA1(const Formula::RefItem& r) {
    auto part = [](const Formula::RefCorner& c) {
        return (c.rowAbs ? QStringLiteral("$") : QString()) + QString::number(c.row);
    };
    return part(r.a) + QLatin1Char(':') + part(r.b);
}

bool Intersects(const Rect& x, const Rect& y) {
    return x.row1 <= y.row2 && y.row1 <= x.row2 && x.col1 <= y.col2 && y.col1 <= x.col2;
}

// Non-overlapping occurrences, as a replacement finds them.
int Occurrences(const QString& text, const QString& find, Qt::CaseSensitivity cs) {
    int n = 0;
    for (qsizetype i = text.indexOf(find, 0, cs); i >= 0; i = text.indexOf(find, i + find.size(), cs))
        ++n;
    return n;
}

int Resolve(const Formula::RefItem& r, int host) {
    return r.sheet == Formula::kHostSheet ? host : r.sheet;
}

// New position of a range's two ends along one axis when the lines [d1, d2] are deleted; false when
// nothing of the range is left.
bool CloseUp(int& lo, int& hi, int d1, int d2) {
    const int n = d2 - d1 + 1;
    const int nlo = lo < d1 ? lo : (lo <= d2 ? d1 : lo - n);
    const int nhi = hi < d1 ? hi : (hi <= d2 ? d1 - 1 : hi - n);
    if (nlo > nhi)
        return false;
    lo = nlo;
    hi = nhi;
    return true;
}

} // namespace

Formula Formula::Compile(const QString& text, const CellKey& at, const SheetNames& sheets,
                         Notation notation) {
    Parser p(text, at, sheets, notation);
    return p.Parse();
}

QString Formula::ToText(const CellKey& at, const SheetNames& sheets, Notation notation) const {
    std::vector<QString> st;
    for (const Token& t : tokens_) {
        switch (t.kind) {
        case TokKind::Number:
            st.push_back(NumberToCanonicalText(t.number));
            break;
        case TokKind::Text: {
            QString s = texts_[t.index];
            s.replace(QLatin1String("\""), QLatin1String("\"\""));
            st.push_back(QLatin1Char('"') + s + QLatin1Char('"'));
            break;
        }
        case TokKind::Boolean:
            st.push_back(QString::fromLatin1(t.op ? "TRUE" : "FALSE"));
            break;
        case TokKind::Error:
            st.push_back(ErrorText(static_cast<ErrorCode>(t.op)));
            break;
        case TokKind::Missing:
            st.emplace_back();
            break;
        case TokKind::Name: {
            QString prefix;
            if (t.nameIndex >= 0) {
                const NameQualifier& q = quals_[t.nameIndex];
                const QString sheet = q.sheet == kUnknownSheet ? q.sheetName : sheets.SheetNameOf(q.sheet);
                prefix = sheet.isEmpty() ? ErrorText(ErrorCode::Ref) : SheetPrefix(sheet);
            }
            st.push_back(prefix + texts_[t.index]);
            break;
        }
        case TokKind::Ref: {
            const RefItem& r = refs_[t.index];
            QString prefix;
            bool gone = false;
            if (r.sheet == kUnknownSheet) {
                prefix = SheetPrefix(r.sheetName);
            } else if (r.sheet != kHostSheet) {
                const QString name = sheets.SheetNameOf(r.sheet);
                gone = name.isEmpty();
                if (!gone)
                    prefix = SheetPrefix(name);
            }
            if (r.invalid || gone) {
                st.push_back(prefix + ErrorText(ErrorCode::Ref));
                break;
            }
            QString s = prefix;
            if (r.wholeCols || r.wholeRows) {
                if (notation == Notation::R1C1)
                    st.push_back(s + WholeR1C1(r, at));
                else
                    st.push_back(s + (r.wholeCols ? WholeColsA1(r) : WholeRowsA1(r)));
                break;
            }
            s += notation == Notation::A1 ? CornerA1(r.a) : CornerR1C1(r.a, at);
            if (r.isRange)
                s += QLatin1Char(':') + (notation == Notation::A1 ? CornerA1(r.b) : CornerR1C1(r.b, at));
            st.push_back(s);
            break;
        }
        case TokKind::Paren:
            st.back() = QLatin1Char('(') + st.back() + QLatin1Char(')');
            break;
        case TokKind::Unary:
            st.back() = QLatin1Char(t.op == 0 ? '-' : '+') + st.back();
            break;
        case TokKind::Percent:
            st.back() += QLatin1Char('%');
            break;
        case TokKind::Binary: {
            QString rhs = std::move(st.back());
            st.pop_back();
            st.back() += QLatin1String(kBinOpText[t.op]) + rhs;
            break;
        }
        case TokKind::Function: {
            QString name =
                t.index >= 0 ? QLatin1String(FunctionRepository::Info(t.index).name) : texts_[t.nameIndex];
            QStringList args;
            for (size_t i = st.size() - t.argc; i < st.size(); ++i)
                args << st[i];
            st.resize(st.size() - t.argc);
            st.push_back(name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')'));
            break;
        }
        }
    }
    return st.empty() ? QString() : st.back();
}

Value Formula::Evaluate(const CellKey& at, const CellAccess& access) const {
    Evaluator ev(at, access);
    Value v = ev.Deref(ev.Run(*this));
    if (v.IsEmpty())
        return Value::Number(0);
    return v;
}

std::vector<Area> Formula::References(int hostSheet) const {
    std::vector<Area> out;
    out.reserve(refs_.size());
    for (const RefItem& r : refs_) {
        if (r.invalid || r.sheet == kUnknownSheet)
            continue;
        out.push_back(Area{Resolve(r, hostSheet), Rect{r.a.row, r.a.col, r.b.row, r.b.col}});
    }
    return out;
}

std::vector<QString> Formula::Names() const {
    std::vector<QString> out;
    for (const Token& t : tokens_) {
        if (t.kind == TokKind::Name)
            out.push_back(texts_[t.index]);
    }
    return out;
}

bool Formula::UsesName(const QString& name) const {
    for (const Token& t : tokens_) {
        if (t.kind == TokKind::Name && texts_[t.index].compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool Formula::InsertCells(int hostSheet, int sheetId, const Rect& area, Shift shift) {
    return Shifted(hostSheet, sheetId, area, shift, true, nullptr);
}

bool Formula::DeleteCells(int hostSheet, int sheetId, const Rect& area, Shift shift) {
    return Shifted(hostSheet, sheetId, area, shift, false, nullptr);
}

bool Formula::InsertCells(int hostSheet, int sheetId, const Rect& area, Shift shift, Effect& effect) {
    return Shifted(hostSheet, sheetId, area, shift, true, &effect);
}

bool Formula::DeleteCells(int hostSheet, int sheetId, const Rect& area, Shift shift, Effect& effect) {
    return Shifted(hostSheet, sheetId, area, shift, false, &effect);
}

bool Formula::Shifted(int hostSheet, int sheetId, const Rect& area, Shift shift, bool insert,
                      Effect* effect) {
    bool changed = false;
    bool mayChange = false;
    const bool rows = shift == Shift::Rows;
    const int at = rows ? area.row1 : area.col1;
    const int n = rows ? area.row2 - area.row1 + 1 : area.col2 - area.col1 + 1;
    const int limit = rows ? kMaxRow : kMaxCol;
    const int bandLo = rows ? area.col1 : area.row1;
    const int bandHi = rows ? area.col2 : area.row2;
    // The cells whose contents moved, went or came: the band from the change to the sheet's end.
    const Rect moved =
        rows ? Rect{at, area.col1, kMaxRow, area.col2} : Rect{area.row1, at, area.row2, kMaxCol};
    const int hostD = effect ? (rows ? effect->hostDRow : effect->hostDCol) : 0;
    for (RefItem& r : refs_) {
        if (r.invalid || r.sheet == kUnknownSheet)
            continue;
        int delta = 0;
        if (Resolve(r, hostSheet) == sheetId) {
            // Only references lying wholly within the band of lines that moves follow the change;
            // a whole column (row) spans every row (column) and stays as it is.
            const bool whole = rows ? r.wholeCols : r.wholeRows;
            const int lo = rows ? r.a.col : r.a.row;
            const int hi = rows ? r.b.col : r.b.row;
            if (!whole && lo >= bandLo && hi <= bandHi) {
                int& a = rows ? r.a.row : r.a.col;
                int& b = rows ? r.b.row : r.b.col;
                const int oa = a;
                const int ob = b;
                if (insert) {
                    if (a >= at)
                        a += n;
                    if (b >= at)
                        b += n;
                    if (a > limit)
                        r.invalid = true;
                    else if (b > limit)
                        b = limit;
                } else if (!CloseUp(a, b, at, at + n - 1)) {
                    r.invalid = true;
                }
                if (r.invalid) {
                    changed = mayChange = true;
                    continue;
                }
                changed = changed || a != oa || b != ob;
                // Grown or shrunk: other cells are read.
                mayChange = mayChange || a - oa != b - ob;
                delta = a - oa;
            } else if (Intersects(Rect{r.a.row, r.a.col, r.b.row, r.b.col}, moved)) {
                // Stays put while cells under it move.
                mayChange = true;
            }
        }
        // A range read through the formula's own row or column reads another cell when the two
        // did not move together.
        if (r.isRange && !r.readAsSet && delta != hostD)
            mayChange = true;
    }
    if (positional_ && (changed || hostD != 0))
        mayChange = true;
    if (effect)
        effect->valueMayChange = effect->valueMayChange || mayChange;
    SyncRefTokens();
    return changed;
}

bool Formula::MoveCells(int hostBefore, int hostAfter, int srcSheet, const Rect& src, int dstSheet, int dRow,
                        int dCol) {
    return Moved(hostBefore, hostAfter, srcSheet, src, dstSheet, dRow, dCol, nullptr);
}

bool Formula::MoveCells(int hostBefore, int hostAfter, int srcSheet, const Rect& src, int dstSheet, int dRow,
                        int dCol, Effect& effect) {
    return Moved(hostBefore, hostAfter, srcSheet, src, dstSheet, dRow, dCol, &effect);
}

bool Formula::Moved(int hostBefore, int hostAfter, int srcSheet, const Rect& src, int dstSheet, int dRow,
                    int dCol, Effect* effect) {
    bool changed = false;
    bool mayChange = false;
    const bool hostMoved =
        effect && (effect->hostDRow != 0 || effect->hostDCol != 0 || hostBefore != hostAfter);
    const Rect dst{src.row1 + dRow, src.col1 + dCol, src.row2 + dRow, src.col2 + dCol};
    for (RefItem& r : refs_) {
        if (r.invalid || r.sheet == kUnknownSheet)
            continue;
        const bool unqualified = r.sheet == kHostSheet;
        int sheet = unqualified ? hostBefore : r.sheet;
        const Rect rr{r.a.row, r.a.col, r.b.row, r.b.col};
        bool followed = false;
        if (sheet == srcSheet && src.Contains(rr.row1, rr.col1) && src.Contains(rr.row2, rr.col2)) {
            r.a.row += dRow;
            r.b.row += dRow;
            r.a.col += dCol;
            r.b.col += dCol;
            sheet = dstSheet;
            changed = true;
            followed = true;
        } else if (sheet == dstSheet && !r.isRange && dst.Contains(rr.row1, rr.col1) &&
                   !(sheet == srcSheet && src.Contains(rr.row1, rr.col1))) {
            // The cell was overwritten by the moved block.
            r.invalid = true;
            changed = true;
            mayChange = true;
        } else if ((sheet == srcSheet && Intersects(rr, src)) || (sheet == dstSheet && Intersects(rr, dst))) {
            // Stays put while cells under it left or were overwritten.
            mayChange = true;
        }
        // A range read through the formula's own row or column reads another cell when the two
        // did not move together.
        if (r.isRange && !r.readAsSet && effect && !r.invalid) {
            const bool sameMove =
                followed ? effect->hostDRow == dRow && effect->hostDCol == dCol && hostAfter == dstSheet
                         : !hostMoved;
            if (!sameMove)
                mayChange = true;
        }
        if (unqualified) {
            if (sheet != hostAfter) {
                r.sheet = sheet;
                changed = true;
            }
        } else if (r.sheet != sheet) {
            r.sheet = sheet;
        }
    }
    if (positional_ && (changed || hostMoved))
        mayChange = true;
    if (effect)
        effect->valueMayChange = effect->valueMayChange || mayChange;
    SyncRefTokens();
    return changed;
}

bool Formula::SheetDeleted(int sheetId, const QString& sheetName) {
    bool changed = false;
    for (RefItem& r : refs_) {
        if (!r.invalid && r.sheet == sheetId) {
            r.invalid = true;
            changed = true;
        }
    }
    for (NameQualifier& q : quals_) {
        if (q.sheet == sheetId) {
            q.sheet = kUnknownSheet;
            q.sheetName = sheetName;
            changed = true;
        }
    }
    SyncRefTokens();
    return changed;
}

bool Formula::RelinkSheets(const SheetNames& sheets) {
    bool changed = false;
    auto relink = [&](int& sheet, QString& name) {
        if (sheet != kUnknownSheet || name.isEmpty())
            return;
        if (const auto id = sheets.SheetIdOf(name)) {
            sheet = *id;
            name.clear();
            changed = true;
        }
    };
    for (RefItem& r : refs_)
        relink(r.sheet, r.sheetName);
    for (NameQualifier& q : quals_)
        relink(q.sheet, q.sheetName);
    SyncRefTokens();
    return changed;
}

bool Formula::RenameName(const QString& from, const QString& to) {
    bool changed = false;
    for (const Token& t : tokens_) {
        if (t.kind == TokKind::Name && texts_[t.index].compare(from, Qt::CaseInsensitive) == 0) {
            texts_[t.index] = to;
            changed = true;
        }
    }
    return changed;
}

bool Formula::ReplaceInNames(const QString& find, const QString& replaceBy, Qt::CaseSensitivity cs,
                             const CellKey& at, const SheetNames& sheets) {
    if (find.isEmpty())
        return false;
    const int inText = Occurrences(ToText(at, sheets), find, cs);
    int inNames = 0;
    std::vector<std::pair<int, QString>> renamed;
    for (const Token& t : tokens_) {
        if (t.kind != TokKind::Name)
            continue;
        const int k = Occurrences(texts_[t.index], find, cs);
        if (k == 0)
            continue;
        inNames += k;
        QString next = texts_[t.index];
        next.replace(find, replaceBy, cs);
        renamed.emplace_back(t.index, std::move(next));
    }
    if (inNames == 0 || inNames != inText)
        return false;
    // Each result must still read as one defined name, not as a cell or anything else.
    for (const auto& [index, name] : renamed) {
        try {
            const Formula alone = Compile(name, at, sheets);
            if (alone.tokens_.size() != 1 || alone.tokens_[0].kind != TokKind::Name)
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    for (auto& [index, name] : renamed)
        texts_[index] = std::move(name);
    return true;
}

bool Formula::IsPositional() const {
    if (positional_)
        return true;
    for (const RefItem& r : refs_) {
        if (r.isRange && !r.readAsSet)
            return true;
    }
    return false;
}

Formula Formula::Copied(int dRow, int dCol) const {
    Formula f = *this;
    for (RefItem& r : f.refs_) {
        if (r.invalid)
            continue;
        for (RefCorner* c : {&r.a, &r.b}) {
            if (!c->rowAbs)
                c->row += dRow;
            if (!c->colAbs)
                c->col += dCol;
            if (c->row < 1 || c->row > kMaxRow || c->col < 1 || c->col > kMaxCol)
                r.invalid = true;
        }
        if (!r.invalid && r.isRange) {
            // Mixed absolute and relative corners may cross over: keep the range ordered.
            if (r.a.row > r.b.row)
                std::swap(r.a.row, r.b.row), std::swap(r.a.rowAbs, r.b.rowAbs);
            if (r.a.col > r.b.col)
                std::swap(r.a.col, r.b.col), std::swap(r.a.colAbs, r.b.colAbs);
        }
    }
    f.SyncRefTokens();
    return f;
}

void Formula::RebindSheets(const SheetNames& from, const SheetNames& to) {
    for (NameQualifier& q : quals_) {
        const QString name = q.sheet == kUnknownSheet ? q.sheetName : from.SheetNameOf(q.sheet);
        const auto id = name.isEmpty() ? std::nullopt : to.SheetIdOf(name);
        q.sheet = id ? *id : kUnknownSheet;
        q.sheetName = id ? QString() : name;
    }
    for (RefItem& r : refs_) {
        if (r.sheet == kHostSheet)
            continue;
        const QString name = r.sheet == kUnknownSheet ? r.sheetName : from.SheetNameOf(r.sheet);
        const auto id = name.isEmpty() ? std::nullopt : to.SheetIdOf(name);
        if (id) {
            r.sheet = *id;
            r.sheetName.clear();
        } else {
            r.sheet = kUnknownSheet;
            r.sheetName = name;
            if (name.isEmpty())
                r.invalid = true;
        }
    }    SyncRefTokens();
}

void Formula::SyncRefTokens() {
    for (Token& t : tokens_) {
        if (t.kind != TokKind::Ref)
            continue;
        const RefItem& r = refs_[static_cast<size_t>(t.index)];
        t.ref = TokenRef{r.invalid ? kUnknownSheet : r.sheet, r.a.row, r.b.row, static_cast<int16_t>(r.a.col),
                         static_cast<int16_t>(r.b.col)};
    }
}

QString TranslateFormulaText(const QString& text, const CellKey& from, const CellKey& to,
                             const SheetNames& sheets) {
    return Formula::Compile(text, from, sheets)
        .Copied(to.row - from.row, to.col - from.col)
        .ToText(to, sheets);
}

} // namespace sheet::formula
