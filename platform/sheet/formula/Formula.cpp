/*
 * Holds a compiled formula as tokens in evaluation order beside tables of references, texts and
 * name qualifiers, and turns it back into text, into a value, or into its new form when the sheets
 * around it change. Structural edits rewrite rows, columns and sheets in refs_ in place, return
 * whether the formula was rewritten, and through an Effect tell apart whether its value may
 * differ. Each Ref token carries a compact copy of its reference, so an edit of refs_ has to end
 * in SyncRefTokens. DeletedRows and InsertedRows keep running sums over sorted row blocks, which
 * lets a formula follow many blocks in one pass.
 */
#include "platform/sheet/formula/Formula.h"

#include "platform/sheet/formula/Evaluator.h"
#include "platform/sheet/formula/FunctionRepository.h"
#include "platform/sheet/formula/Parser.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>

namespace sheet::formula {

namespace {

// Indexed by the `op` of a Binary token, so the order has to stay that of the operator numbering.
const char* const kBinOpText[] = {"+", "-",  "*", "/",  "^", "&", "=", "<>",
                                  "<", "<=", ">", ">=", ":", " ", ","};

// "R5", "R[-1]", "R" (the formula's own row); the same with "C" for columns.
QString LineR1C1(char letter, int v, bool abs, int at) {
    QString s(QLatin1Char{letter});
    // Seen from row 7, absolute row 5 gives R5, relative row 5 gives R[-2], and relative row 7 a
    // bare R.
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
    // The written forms are compared, not the numbers: from row 2, an absolute and a relative row
    // 2 stay apart as R2:R.
    return a == b ? a : a + QLatin1Char(':') + b;
}

// Both bounds of a Rect are inclusive, so sharing one edge cell counts.
bool Intersects(const Rect& x, const Rect& y) {
    return x.row1 <= y.row2 && y.row1 <= x.row2 && x.col1 <= y.col2 && y.col1 <= x.col2;
}

// Non-overlapping occurrences, as a replacement finds them.
int Occurrences(const QString& text, const QString& find, Qt::CaseSensitivity cs) {
    int n = 0;
    // `find` must not be empty: the position would never advance and the loop would not end.
    // ReplaceInNames turns an empty one away first.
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
    // A start inside the deleted lines lands on d1, an end on d1 - 1. Deleting 3 to 5 turns 4:8
    // into 3:5 and 2:4 into 2:2; 3:5 gives 3 and 2, crossed, so nothing is left and lo and hi stay
    // untouched.
    const int n = d2 - d1 + 1;
    const int nlo = lo < d1 ? lo : (lo <= d2 ? d1 : lo - n);
    const int nhi = hi < d1 ? hi : (hi <= d2 ? d1 - 1 : hi - n);
    if (nlo > nhi)
        return false;
    lo = nlo;
    hi = nhi;
    return true;
}

// Writes a formula's canonical text into one string, operand by operand from the evaluation
// order: a workbook's save renders every formula it holds, and building each operand as a string
// of its own cost more than the text itself.
class TextWriter {
public:
    TextWriter(const Formula& f, const CellKey& at, const SheetNames& sheets, Notation notation)
        : f_(f), at_(at), sheets_(sheets), notation_(notation), start_(f.Tokens().size()) {
        // Where the operand ending at each token begins.
        const std::vector<Formula::Token>& tokens = f.Tokens();
        // A mock evaluation stack holding the first token of each open operand. For A1+SUM(B1,2),
        // the tokens A1 B1 2 SUM + get the starts 0 1 2 1 0.
        QVarLengthArray<int, 32> open;
        for (int i = 0; i < int(tokens.size()); ++i) {
            const Formula::Token& t = tokens[size_t(i)];
            switch (t.kind) {
            // These wrap the operand before them, whose start stays on top of the stack and serves
            // for the whole.
            case Formula::TokKind::Paren:
            case Formula::TokKind::Unary:
            case Formula::TokKind::Percent:
                break;
            // Dropping the right operand's start leaves the left one's on top, where the whole
            // expression begins.
            case Formula::TokKind::Binary:
                open.pop_back();
                break;
            case Formula::TokKind::Function: {
                // The first argument lies argc entries below the top; a function without arguments
                // begins at its own token.
                const int first = t.argc > 0 ? open[open.size() - t.argc] : i;
                open.resize(open.size() - t.argc);
                open.push_back(first);
                break;
            }
            default:
                open.push_back(i);
                break;
            }
            start_[size_t(i)] = open.back();
        }
        out_.reserve(qsizetype(tokens.size()) * 4);
    }

    // The last token is the root of the expression, so writing it writes everything before it by
    // recursion. The text is moved out, so a writer serves for one call.
    QString Text() {
        Operand(int(f_.Tokens().size()) - 1);
        return std::move(out_);
    }

private:
    void Number(int v) {
        char digits[12];
        int n = 0;
        // Negating as unsigned keeps the lowest int well defined.
        unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
        do {
            digits[n++] = char('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0)
            out_ += QLatin1Char('-');
        while (n > 0)
            out_ += QLatin1Char(digits[--n]);
    }

    // The letters of a column, in place: a string of their own for each reference costs more
    // than the letters.
    void Column(int col) {
        // Base 26 without a zero digit, hence the col - 1: column 28 gives B, since 27 % 26 is 1,
        // then 27 / 26 = 1 gives A, written backwards as AB.
        char letters[8];
        int n = 0;
        for (; col > 0 && n < 8; col = (col - 1) / 26)
            letters[n++] = char('A' + (col - 1) % 26);
        while (n > 0)
            out_ += QLatin1Char(letters[--n]);
    }

    void CornerA1(const Formula::RefCorner& c) {
        if (c.colAbs)
            out_ += QLatin1Char('$');
        Column(c.col);
        if (c.rowAbs)
            out_ += QLatin1Char('$');
        Number(c.row);
    }

    void WholeA1(const Formula::RefItem& r) {
        // Both ends are written even when equal, unlike in R1C1: 2:2 cut down to 2 would read as a
        // number.
        for (const Formula::RefCorner* c : {&r.a, &r.b}) {
            if (c != &r.a)
                out_ += QLatin1Char(':');
            if (r.wholeCols) {
                if (c->colAbs)
                    out_ += QLatin1Char('$');
                Column(c->col);
            } else {
                if (c->rowAbs)
                    out_ += QLatin1Char('$');
                Number(c->row);
            }
        }
    }

    void Reference(const Formula::RefItem& r) {
        bool gone = false;
        // An unknown sheet is still written by its stored name. A known id that no longer has a
        // name means the sheet is gone, and the error text stands alone without a prefix.
        if (r.sheet == Formula::kUnknownSheet) {
            out_ += SheetPrefix(r.sheetName);
        } else if (r.sheet != Formula::kHostSheet) {
            const QString& prefix = PrefixOf(r.sheet);
            gone = prefix.isEmpty();
            out_ += prefix;
        }
        if (r.invalid || gone) {
            out_ += ErrorText(ErrorCode::Ref);
            return;
        }
        if (r.wholeCols || r.wholeRows) {
            if (notation_ == Notation::R1C1)
                out_ += WholeR1C1(r, at_);
            else
                WholeA1(r);
            return;
        }
        if (notation_ == Notation::A1)
            CornerA1(r.a);
        else
            out_ += CornerR1C1(r.a, at_);
        if (r.isRange) {
            out_ += QLatin1Char(':');
            if (notation_ == Notation::A1)
                CornerA1(r.b);
            else
                out_ += CornerR1C1(r.b, at_);
        }
    }

    // The operand that ends at token `i`.
    void Operand(int i) {
        // The last operand of token i ends at i - 1; whatever comes before it is found through
        // start_.
        const Formula::Token& t = f_.Tokens()[size_t(i)];
        switch (t.kind) {
        case Formula::TokKind::Number:
            out_ += NumberToCanonicalText(t.number);
            break;
        case Formula::TokKind::Text: {
            out_ += QLatin1Char('"');
            const QString& s = f_.Texts()[size_t(t.index)];
            // A quote within the text is doubled, so a"b is written as "a""b" and does not end the
            // literal early.
            for (const QChar c : s) {
                if (c == u'"')
                    out_ += QLatin1Char('"');
                out_ += c;
            }
            out_ += QLatin1Char('"');
            break;
        }
        case Formula::TokKind::Boolean:
            // `op` carries the small payload of a token: the truth value here, and below the error
            // code, the sign or the operator's index.
            out_ += QLatin1String(t.op ? "TRUE" : "FALSE");
            break;
        case Formula::TokKind::Error:
            out_ += ErrorText(static_cast<ErrorCode>(t.op));
            break;
        case Formula::TokKind::Missing:
            break;
        case Formula::TokKind::Name:
            // For a name, nameIndex points into the qualifiers and is negative when there is none;
            // for a function it points into the texts. A qualifier that yields no prefix is
            // written as the error text before the name.
            if (t.nameIndex >= 0) {
                const Formula::NameQualifier& q = f_.Qualifiers()[size_t(t.nameIndex)];
                const QString prefix = q.sheet == Formula::kUnknownSheet
                                           ? (q.sheetName.isEmpty() ? QString() : SheetPrefix(q.sheetName))
                                           : PrefixOf(q.sheet);
                out_ += prefix.isEmpty() ? ErrorText(ErrorCode::Ref) : prefix;
            }
            out_ += f_.Texts()[size_t(t.index)];
            break;
        case Formula::TokKind::Ref:
            Reference(f_.Refs()[size_t(t.index)]);
            break;
        case Formula::TokKind::Paren:
            out_ += QLatin1Char('(');
            Operand(i - 1);
            out_ += QLatin1Char(')');
            break;
        case Formula::TokKind::Unary:
            out_ += QLatin1Char(t.op == 0 ? '-' : '+');
            Operand(i - 1);
            break;
        case Formula::TokKind::Percent:
            Operand(i - 1);
            out_ += QLatin1Char('%');
            break;
        case Formula::TokKind::Binary:
            // The left operand ends just before the right one begins. In A1+B1*2, tokens A1 B1 2 *
            // +, the right operand ends at 3 and starts at 1, so the left ends at 0. No brackets
            // are added here, because written ones have Paren tokens of their own.
            Operand(start_[size_t(i - 1)] - 1);
            out_ += QLatin1String(kBinOpText[t.op]);
            Operand(i - 1);
            break;
        case Formula::TokKind::Function: {
            // A negative index marks a function without a repository entry, which is written by
            // its stored name.
            if (t.index >= 0)
                out_ += QLatin1String(FunctionRepository::Info(t.index).name);
            else
                out_ += f_.Texts()[size_t(t.nameIndex)];
            out_ += QLatin1Char('(');
            // The arguments end where the next one begins, read from the last.
            QVarLengthArray<int, 8> ends;
            // Each step jumps a whole argument: for SUM(A1+1,B1), tokens A1 1 + B1 SUM, e is 3 and
            // then start_[3] - 1 = 2.
            for (int k = 0, e = i - 1; k < t.argc; ++k, e = start_[size_t(e)] - 1)
                ends.push_back(e);
            for (qsizetype k = ends.size() - 1; k >= 0; --k) {
                Operand(ends[k]);
                if (k > 0)
                    out_ += QLatin1Char(',');
            }
            out_ += QLatin1Char(')');
            break;
        }
        }
    }

    // The prefix of a sheet known by its id, empty when the sheet is gone. A formula names the
    // same sheet again and again, and its name is read and quoted once: a sheet's name is shared
    // by every thread rendering its formulas, and counting its references is what costs.
    const QString& PrefixOf(int sheetId) {
        // A cache of one sheet. The returned reference points into prefix_, so it holds only until
        // a call for another sheet.
        if (sheetId != prefixSheet_) {
            const QString name = sheets_.SheetNameOf(sheetId);
            prefix_ = name.isEmpty() ? QString() : SheetPrefix(name);
            prefixSheet_ = sheetId;
        }
        return prefix_;
    }

    const Formula& f_;
    const CellKey& at_;
    const SheetNames& sheets_;
    Notation notation_;
    // For each token, the index of the first token of the operand that ends there.
    std::vector<int> start_;
    QString out_;
    int prefixSheet_ = Formula::kUnknownSheet;
    QString prefix_;
};

} // namespace

Formula Formula::Compile(const QString& text, const CellKey& at, const SheetNames& sheets,
                         Notation notation) {
    Parser p(text, at, sheets, notation);
    return p.Parse();
}

QString Formula::ToText(const CellKey& at, const SheetNames& sheets, Notation notation) const {
    // The writer starts from the last token and needs at least one.
    if (tokens_.empty())
        return {};
    return TextWriter(*this, at, sheets, notation).Text();
}

QString Formula::ToText(const CellKey& at, const SheetNames& sheets, Notation notation,
                        const Offset& offset) const {
    // The moved formula is built as a temporary just for its text; a zero offset spares that copy.
    return offset.IsZero() ? ToText(at, sheets, notation) : Copied(offset).ToText(at, sheets, notation);
}

Value Formula::Evaluate(const CellKey& at, const CellAccess& access) const {
    return Evaluate(at, access, Offset{});
}

Value Formula::Evaluate(const CellKey& at, const CellAccess& access, const Offset& offset) const {
    Evaluator ev(at, access, offset);
    Value v;
    // RunSimple leaves `v` untouched when it declines, and the full run then reduces its result to
    // a single value through Deref.
    if (!ev.RunSimple(*this, v))
        v = ev.Deref(ev.Run(*this));
    // A formula whose result is an empty cell, such as =A1 with A1 blank, gives 0.
    if (v.IsEmpty())
        return Value::Number(0);
    return v;
}

std::vector<Area> Formula::References(int hostSheet) const {
    std::vector<Area> out;
    out.reserve(refs_.size());
    for (const RefItem& r : refs_) {
        // These name no cells that could be read, so the result may be shorter than refs_.
        if (r.invalid || r.sheet == kUnknownSheet)
            continue;
        out.push_back(Area{Resolve(r, hostSheet), Rect{r.a.row, r.a.col, r.b.row, r.b.col}});
    }
    return out;
}

std::vector<QString> Formula::Names() const {
    // One entry for each use, in token order: a name used twice is listed twice, and without its
    // sheet qualifier.
    std::vector<QString> out;
    for (const Token& t : tokens_) {
        if (t.kind == TokKind::Name)
            out.push_back(texts_[t.index]);
    }
    return out;
}

bool Formula::UsesNames() const {
    return std::any_of(tokens_.begin(), tokens_.end(), [](const Token& t) { return t.kind == TokKind::Name; });
}

bool Formula::ReachesLastRow(int sheetId) const {
    // `sheetId` also serves as the host, so unqualified references count as lying on it. Whole
    // columns are left out, since row edits do not move their ends.
    return std::any_of(refs_.begin(), refs_.end(), [&](const RefItem& r) {
        return !r.invalid && !r.wholeCols && r.b.row >= kMaxRow && Resolve(r, sheetId) == sheetId;
    });
}

bool Formula::UsesName(const QString& name) const {
    for (const Token& t : tokens_) {
        if (t.kind == TokKind::Name && texts_[t.index].compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Without an Effect only the rewriting is reported, and the formula's own cell is taken to stay
// put.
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

// Shared by insertion and deletion. Being rewritten and changing value are separate answers: a
// lone A5 that becomes A6 after a row is inserted above it is rewritten, yet still reads the same
// contents.
bool Formula::Shifted(int hostSheet, int sheetId, const Rect& area, Shift shift, bool insert,
                      Effect* effect) {
    bool changed = false;
    bool mayChange = false;
    const bool rows = shift == Shift::Rows;
    const int at = rows ? area.row1 : area.col1;
    const int n = rows ? area.row2 - area.row1 + 1 : area.col2 - area.col1 + 1;
    const int limit = rows ? kMaxRow : kMaxCol;
    // The band lies across the shift: opening cells at B2:C3 by rows touches columns B to C and no
    // others.
    const int bandLo = rows ? area.col1 : area.row1;
    const int bandHi = rows ? area.col2 : area.row2;
    // The cells whose contents moved, went or came: the band from the change to the sheet's end.
    const Rect moved =
        rows ? Rect{at, area.col1, kMaxRow, area.col2} : Rect{area.row1, at, area.row2, kMaxCol};
    // How far the formula's own cell travels along the shifted axis, as told by the caller.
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
                // `a` and `b` alias the reference's own ends, so changes land in refs_ directly.
                // Inserting 2 lines at 3 turns 2:5 into 2:7 and 4:5 into 6:7.
                int& a = rows ? r.a.row : r.a.col;
                int& b = rows ? r.b.row : r.b.col;
                const int oa = a;
                const int ob = b;
                if (insert) {
                    if (a >= at)
                        a += n;
                    if (b >= at)
                        b += n;
                    // A start past the sheet's end leaves nothing to read. When only the end
                    // passes it the range is cut there, and the uneven move of the two ends marks
                    // the value below.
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
                // The reference's own move, compared below with that of the formula's cell.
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
    // For a positional formula, even a reference that follows its cells may change the value, as
    // may a move of its own cell.
    if (positional_ && (changed || hostD != 0))
        mayChange = true;
    // Or-ed in, so one Effect can gather the outcome of several edits.
    if (effect)
        effect->valueMayChange = effect->valueMayChange || mayChange;
    // Tokens mirror the references: only a rewritten formula needs them copied again.
    if (changed)
        SyncRefTokens();
    return changed;
}

// Blocks are inclusive row pairs, ascending and not overlapping, numbered as before any deletion.
// Blocks 3-4 and 8-9 give landing_ 3 and 6, the rows where what followed each block now begins,
// and goneThrough_ 2 and 4.
DeletedRows::DeletedRows(std::vector<std::pair<int, int>> blocks) : blocks_(std::move(blocks)) {
    int gone = 0;
    for (const auto& [first, last] : blocks_) {
        landing_.push_back(first - gone);
        gone += last - first + 1;
        goneThrough_.push_back(gone);
    }
}

// Counts the rows kept among 1 to `row`. With 3-4 and 8-9 deleted, Left(8) takes off 2 for the
// first block and 1 for the part of the second reached so far, giving 5.
int DeletedRows::Left(int row) const {
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                     [](int r, const std::pair<int, int>& b) { return r < b.first; });
    if (it == blocks_.begin())
        return row;
    const size_t k = size_t(it - blocks_.begin()) - 1;
    const int before = k == 0 ? 0 : goneThrough_[k - 1];
    return row - before - (std::min(row, blocks_[k].second) - blocks_[k].first + 1);
}

// Takes a row as numbered after the deletion: with 3-4 and 8-9 gone, present row 5 rose by 2 from
// 7 and row 6 by 4 from 10. Adjacent blocks share a landing row, and upper_bound then picks the
// last, which holds the full sum.
int DeletedRows::RaisedBy(int rowNow) const {
    const auto it = std::upper_bound(landing_.begin(), landing_.end(), rowNow);
    return it == landing_.begin() ? 0 : goneThrough_[size_t(it - landing_.begin()) - 1];
}

bool Formula::DeleteRows(int hostSheet, int sheetId, const DeletedRows& rows, Effect& effect) {
    // One deletion after another closes a range up to the rows of it that are left, wherever the
    // blocks lie: its ends land on the first and the last of them.
    const int firstGone = rows.Blocks().empty() ? kMaxRow + 1 : rows.Blocks().front().first;
    return WholeRowsMoved(hostSheet, sheetId, firstGone, effect, [&](int& a, int& b) {
        // The first kept row at or after `a`, and below it the last kept row up to `b`. With 3-4
        // and 8-9 gone, 4:8 becomes 3:5, while 3:4 becomes 3 and 2 and is lost.
        a = rows.Left(a - 1) + 1;
        b = rows.Left(b);
        return a <= b;
    });
}

// The common pass for whole-row edits; `ends` maps a reference's first and last row and returns
// false when nothing is left. It works on copies, so a lost reference keeps its old rows and is
// only marked invalid. Rows move across the full width, so no column band is checked as in
// Shifted.
bool Formula::WholeRowsMoved(int hostSheet, int sheetId, int firstMoved, Effect& effect,
                             const std::function<bool(int& first, int& last)>& ends) {
    bool changed = false;
    bool mayChange = false;
    const int hostD = effect.hostDRow;
    for (RefItem& r : refs_) {
        if (r.invalid || r.sheet == kUnknownSheet)
            continue;
        int delta = 0;
        if (Resolve(r, hostSheet) == sheetId) {
            if (!r.wholeCols) {
                int a = r.a.row;
                int b = r.b.row;
                if (!ends(a, b)) {
                    r.invalid = true;
                    changed = mayChange = true;
                    continue;
                }
                changed = changed || a != r.a.row || b != r.b.row;
                mayChange = mayChange || a - r.a.row != b - r.b.row;
                delta = a - r.a.row;
                r.a.row = a;
                r.b.row = b;
            } else if (r.b.row >= firstMoved) {
                // A whole column keeps its text, but cells inside it shift once the edit begins
                // within its rows.
                mayChange = true;
            }
        }
        // A range on another sheet has a delta of 0, so a move of the formula's cell alone is
        // enough to set the flag.
        if (r.isRange && !r.readAsSet && delta != hostD)
            mayChange = true;
    }
    if (positional_ && (changed || hostD != 0))
        mayChange = true;
    effect.valueMayChange = effect.valueMayChange || mayChange;
    if (changed)
        SyncRefTokens();
    return changed;
}

// Each block is a former row and the number of rows opened before it, in ascending order of row.
// Blocks {3,2} and {6,1} give openedThrough_ 2 and 3 and landing_ 5 and 9, where former rows 3 and
// 6 now lie.
InsertedRows::InsertedRows(std::vector<std::pair<int, int>> blocks) : blocks_(std::move(blocks)) {
    Tally(0);
}

// Recomputes the sums from index `from` on. Entries before it must still match their blocks,
// because the running sum resumes from the last of them.
void InsertedRows::Tally(size_t from) {
    openedThrough_.resize(blocks_.size());
    landing_.resize(blocks_.size());
    int opened = from == 0 ? 0 : openedThrough_[from - 1];
    for (size_t i = from; i < blocks_.size(); ++i) {
        opened += blocks_[i].second;
        openedThrough_[i] = opened;
        landing_[i] = blocks_[i].first + opened;
    }
}

// Gives the former row that now lies at rowNow or, when that is a newly opened row, the first
// former row below it. With {3,2} and {6,1}, present row 7 gives 5, while the new rows 4 and 8
// give 3 and 6.
int InsertedRows::FirstAtOrBelow(int rowNow) const {
    // Rows now lie as runs of former rows, each run after the new rows of one block.
    const auto it = std::upper_bound(landing_.begin(), landing_.end(), rowNow);
    if (it == landing_.begin())
        return blocks_.empty() ? rowNow : std::min(rowNow, blocks_.front().first);
    const size_t j = size_t(it - landing_.begin()) - 1;
    const int before = rowNow - openedThrough_[j];
    return j + 1 < blocks_.size() ? std::min(before, blocks_[j + 1].first) : before;
}

// Folds in a later opening whose rows are numbered after the present blocks. All of them are
// translated before any is merged, because FirstAtOrBelow needs blocks_ and landing_ to agree.
// With {3,2}, opening 1 row at present row 4 maps to former row 3 and gives {3,3}.
void InsertedRows::ThenOpened(const std::vector<std::pair<int, int>>& later) {
    std::vector<std::pair<int, int>> at;
    at.reserve(later.size());
    for (const auto& [rowNow, count] : later)
        at.emplace_back(FirstAtOrBelow(rowNow), count);
    // Sums before the lowest touched index stay valid, so the tally resumes there. With nothing to
    // add it stays at the end and no sum is redone.
    size_t changedFrom = blocks_.size();
    for (const auto& [row, count] : at) {
        auto it = std::lower_bound(blocks_.begin(), blocks_.end(), row,
                                   [](const std::pair<int, int>& b, int r) { return b.first < r; });
        changedFrom = std::min(changedFrom, size_t(it - blocks_.begin()));
        if (it != blocks_.end() && it->first == row)
            it->second += count;
        else
            blocks_.insert(it, {row, count});
    }
    Tally(changedFrom);
}

// A block opened exactly at `row` pushes it down too, hence upper_bound: with {3,2}, row 2 stays
// and row 3 becomes 5.
int InsertedRows::Moved(int row) const {
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                     [](int r, const std::pair<int, int>& b) { return r < b.first; });
    return it == blocks_.begin() ? row : row + openedThrough_[size_t(it - blocks_.begin()) - 1];
}

// Takes a row as numbered now: with {3,2} and {6,1}, row 7 came down by 2 from 5 and row 9 by 3
// from 6. A newly opened row gets the count of the blocks above its own.
int InsertedRows::LoweredBy(int rowNow) const {
    const auto it = std::upper_bound(landing_.begin(), landing_.end(), rowNow);
    return it == landing_.begin() ? 0 : openedThrough_[size_t(it - landing_.begin()) - 1];
}

// Spans start from former rows and leave out the blocks above them: after {3,2}, {6,1} gives 6-6
// although its new row now lies at 8.
std::vector<std::pair<int, int>> InsertedRows::Spans() const {
    std::vector<std::pair<int, int>> spans;
    spans.reserve(blocks_.size());
    for (const auto& [at, count] : blocks_)
        spans.emplace_back(at, at + count - 1);
    return spans;
}

bool Formula::InsertRows(int hostSheet, int sheetId, const InsertedRows& rows, Effect& effect) {
    // Each end of a reference moves by the rows opened at or above it, one opening after another
    // alike; an end pushed off the sheet stops at its last row, a start pushed off loses it.
    const int firstAt = rows.Blocks().empty() ? kMaxRow + 1 : rows.Blocks().front().first;
    return WholeRowsMoved(hostSheet, sheetId, firstAt, effect, [&](int& a, int& b) {
        // With {3,2}, 2:5 grows to 2:7 and 3:5 moves to 5:7.
        a = rows.Moved(a);
        b = std::min(rows.Moved(b), kMaxRow);
        return a <= kMaxRow;
    });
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
    // Without an Effect the formula's own move is not considered.
    const bool hostMoved =
        effect && (effect->hostDRow != 0 || effect->hostDCol != 0 || hostBefore != hostAfter);
    const Rect dst{src.row1 + dRow, src.col1 + dCol, src.row2 + dRow, src.col2 + dCol};
    for (RefItem& r : refs_) {
        if (r.invalid || r.sheet == kUnknownSheet)
            continue;
        // An unqualified reference is read against the sheet the formula was on before the move
        // and written back against the one it is on after it.
        const bool unqualified = r.sheet == kHostSheet;
        int sheet = unqualified ? hostBefore : r.sheet;
        const Rect rr{r.a.row, r.a.col, r.b.row, r.b.col};
        bool followed = false;
        // The reference follows only when both corners lie in the moved block, and absolute marks
        // make no difference. A range only partly inside the source, or lying under the
        // destination, stays as written, while a single overwritten cell becomes invalid.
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
            // A range that followed the block keeps its place relative to the formula only if the
            // formula made the same move to the same sheet; one that stayed needs the formula to
            // have stayed too.
            const bool sameMove =
                followed ? effect->hostDRow == dRow && effect->hostDCol == dCol && hostAfter == dstSheet
                         : !hostMoved;
            if (!sameMove)
                mayChange = true;
        }
        // It stays unqualified while its cells are on the formula's new sheet. If the formula
        // moves to another sheet and its A1 stays behind, the reference gains the old sheet's id.
        if (unqualified) {
            if (sheet != hostAfter) {
                r.sheet = sheet;
                changed = true;
            }
        } else if (r.sheet != sheet) {
            // Only a reference that followed the block has a new sheet here, so `changed` is
            // already set.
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

// A reference to the sheet becomes invalid, whereas a qualified name falls back to the sheet's
// stored name, which RelinkSheets can bind again.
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
    // Binds an entry kept by name once a sheet of that name exists. The stored name is cleared
    // because the id takes over from it.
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
    // Name tokens hold only an index into texts_, so replacing the text there is enough and the
    // tokens stay as they are.
    for (const Token& t : tokens_) {
        if (t.kind == TokKind::Name && texts_[t.index].compare(from, Qt::CaseInsensitive) == 0) {
            texts_[t.index] = to;
            changed = true;
        }
    }
    return changed;
}

// All or nothing: true only when every occurrence of `find` in the formula's text lies within its
// defined names. Replacing Rate in Rate*2 passes with one of one, but in Rate&"Rate" the names
// hold one of two and the formula is left alone.
bool Formula::ReplaceInNames(const QString& find, const QString& replaceBy, Qt::CaseSensitivity cs,
                             const CellKey& at, const SheetNames& sheets) {
    if (find.isEmpty())
        return false;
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
    // The text is rendered only for a formula with a name to rename: most have none.
    if (inNames == 0 || inNames != Occurrences(ToText(at, sheets), find, cs))
        return false;
    // Each result must still read as one defined name, not as a cell or anything else.
    for (const auto& [index, name] : renamed) {
        // Replacing Tax by A in Tax1 would give A1, which compiles to a cell reference and is
        // refused; text that fails to compile is refused by the catch.
        try {
            const Formula alone = Compile(name, at, sheets);
            if (alone.tokens_.size() != 1 || alone.tokens_[0].kind != TokKind::Name)
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    // Written only after every name has passed, so a refusal leaves no half-renamed formula.
    for (auto& [index, name] : renamed)
        texts_[index] = std::move(name);
    return true;
}

bool Formula::IsPositional() const {
    // Besides the flag, a range read as a single value counts, since the cell picked from it
    // depends on the formula's own row or column.
    if (positional_)
        return true;
    for (const RefItem& r : refs_) {
        if (r.isRange && !r.readAsSet)
            return true;
    }
    return false;
}

// Moves references as copy and paste does: A1+$B$1 copied two rows down becomes A3+$B$1. A corner
// pushed off the sheet makes its reference invalid.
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
        // A$5:A7 copied four rows up has its relative end at 3 and becomes A3:A$5; each mark
        // travels with its row or column.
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

// Tells whether a cell can share this formula and keep just an offset. Reading by offset neither
// invalidates a reference nor reorders its corners, so wherever Copied would do either, the answer
// is false.
bool Formula::CopiesByOffset(int dRow, int dCol) const {
    const auto inside = [](int row, int col) { return row >= 1 && row <= kMaxRow && col >= 1 && col <= kMaxCol; };
    for (const RefItem& r : refs_) {
        if (r.invalid)
            continue;
        const Rect m = MovedRect(r, Offset{dRow, dCol});
        if (!inside(m.row1, m.col1) || !inside(m.row2, m.col2))
            return false;
        if (r.isRange && (m.row1 > m.row2 || m.col1 > m.col2))
            return false;
    }
    return true;
}

// Carries sheet ids over from one set of sheets to another by way of their names. A name that `to`
// lacks is kept as an unknown sheet; a reference left with no name at all becomes invalid.
void Formula::RebindSheets(const SheetNames& from, const SheetNames& to) {
    for (NameQualifier& q : quals_) {
        const QString name = q.sheet == kUnknownSheet ? q.sheetName : from.SheetNameOf(q.sheet);
        const auto id = name.isEmpty() ? std::nullopt : to.SheetIdOf(name);
        q.sheet = id ? *id : kUnknownSheet;
        q.sheetName = id ? QString() : name;
    }
    for (RefItem& r : refs_) {
        // An unqualified reference belongs to whichever sheet holds the formula and needs no
        // binding.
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

// Refreshes the copies held in the Ref tokens. An invalid reference is stored as an unknown sheet,
// so the token has one mark for both, and columns must fit in 16 bits.
void Formula::SyncRefTokens() {
    for (Token& t : tokens_) {
        if (t.kind != TokKind::Ref)
            continue;
        const RefItem& r = refs_[static_cast<size_t>(t.index)];
        t.ref = TokenRef{r.invalid ? kUnknownSheet : r.sheet, r.a.row, r.b.row, static_cast<int16_t>(r.a.col),
                         static_cast<int16_t>(r.b.col)};
    }
}

// Reads the text as standing in `from` and writes it as standing in `to`: A1 taken from row 1 to
// row 3 of the same column becomes A3.
QString TranslateFormulaText(const QString& text, const CellKey& from, const CellKey& to,
                             const SheetNames& sheets) {
    return Formula::Compile(text, from, sheets)
        .Copied(to.row - from.row, to.col - from.col)
        .ToText(to, sheets);
}

} // namespace sheet::formula
