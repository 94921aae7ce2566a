/*
 * Turns the text of a formula into a Formula whose tokens stand in postfix order, operands before
 * the operator or function that takes them. Next lexes one token at a time into cur_ and leaves
 * pos_ just behind it; the Parse... methods form a recursive descent in which the loosest
 * operators are read by the outermost method and ParsePrimary reads the operands. References,
 * texts and sheet qualifiers go into side tables of out_, and tokens carry indexes into them. On
 * entry a parsing method expects cur_ to hold its first token, and it leaves cur_ on the first
 * token it did not use. Errors leave through Fail, which throws.
 */
#include "platform/sheet/formula/Parser.h"

#include "platform/basic/Error.h"
#include "platform/sheet/formula/FunctionRepository.h"

#include <QRegularExpression>
#include <charconv>

namespace sheet::formula {

namespace {

// '$' and '.' count as identifier characters, so "$A$1" comes out of the lexer as one token and
// ReadCorner takes it apart afterwards. Beyond ASCII any letter or digit is accepted, which lets
// accented names through.
bool IsIdentChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
               u == '.' || u == '$';
    return c.isLetterOrNumber();
}

// Narrower than IsIdentChar: digits and '.' are left out because they can begin a number, and a
// backslash is allowed in this first place only.
bool IsIdentStart(QChar c) {
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == '$' || u == '\\';
    return c.isLetter();
}

// ASCII digits only, unlike QChar::isDigit: callers subtract '0' from the character or narrow it
// to char, which would give nonsense for the digits of other scripts.
bool IsDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsSpace(QChar c) {
    return c.unicode() == ' ' || c.isSpace();
}

// "[Book]Sheet" as pasted from another workbook names the sheet of this one.
QString WithoutBook(const QString& s) {
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        // "[Budget]Jan" gives "Jan". Without a closing bracket the name is returned whole.
        if (close > 0)
            return s.mid(close + 1);
    }
    return s;
}

} // namespace

Parser::Parser(const QString& text, const CellKey& at, const SheetNames& sheets, Notation notation)
    : src_(text), at_(at), sheets_(sheets), notation_(notation) {}

// Always throws, and callers count on it: they carry on after the call as if the condition they
// tested had been met. The position reported is that of the current token, counted from 1, so
// cur_.start has to be set before anything can fail.
void Parser::Fail(const QString& what) const {
    throw basic::Error(
        kErrInvalidFormula,
        QStringLiteral("Formule incorrecte (%1, position %2) : %3").arg(what).arg(cur_.start + 1).arg(src_));
}

// Equal strings are not shared: each call adds an entry and returns its index, which stays valid
// because entries are only appended during a parse.
int Parser::AddText(const QString& s) {
    out_.texts_.push_back(s);
    return static_cast<int>(out_.texts_.size() - 1);
}

// What index refers to depends on the kind: an entry of texts_ for Text and Name, of refs_ for
// Ref. Tokens that also need argc or nameIndex are built by hand in ParseCall and ParseReference.
void Parser::Emit(Formula::TokKind kind, uint8_t op, int index, double number) {
    Formula::Token t;
    t.kind = kind;
    t.op = op;
    t.index = index;
    t.number = number;
    out_.tokens_.push_back(t);
}

// Recognises a sheet name typed with blanks but no quotes, as in "My Sheet!A1". Nothing is changed
// unless it succeeds, so the caller can go on to lex an ordinary identifier from the same place.
bool Parser::TryUnquotedSheetWithBlanks() {
    int p = pos_;
    bool blank = false;
    while (p < src_.size() && (IsIdentChar(src_.at(p)) || src_.at(p) == QLatin1Char(' '))) {
        blank = blank || src_.at(p) == QLatin1Char(' ');
        ++p;
    }
    if (!blank || p >= src_.size() || src_.at(p) != QLatin1Char('!'))
        return false;
    QString name = src_.mid(pos_, p - pos_);
    // The name must be that of a known sheet, since the same shape can be an intersection: in "A1
    // Jan!B2" the scan collects "A1 Jan", finds no such sheet, and A1 is then lexed by itself.
    if (!sheets_.SheetIdOf(name))
        return false;
    cur_.type = T::SheetRef;
    cur_.owned = std::move(name);
    // The length is taken before pos_ moves, and both include the "!".
    cur_.len = p + 1 - pos_;
    pos_ = p + 1;
    return true;
}

void Parser::LexIdentOrSheet() {
    if (TryUnquotedSheetWithBlanks())
        return;
    // R1C1 references need their own pattern because brackets are not identifier characters: the
    // plain scan below would cut "R[1]C[2]" after the R.
    if (notation_ == Notation::R1C1) {
        // A cell (R2C3, RC[-1]), or a whole row or column (R2, R[1], C, C3).
        static const QRegularExpression r1c1(
            QStringLiteral("(?:[Rr](?:\\[[-+]?\\d+\\]|\\d+)?)?(?:[Cc](?:\\[[-+]?\\d+\\]|\\d+)?)?"));
        const auto m = r1c1.match(src_, pos_, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption);
        // Both halves of the pattern are optional, so it can match nothing at all; an empty match
        // must not become a token, or the lexer would stop advancing.
        if (m.hasMatch() && m.capturedLength() > 0) {
            const int end = pos_ + static_cast<int>(m.capturedLength());
            // The match counts only if the word ends there. In "COUNT(" the pattern takes just the
            // "C", and in "R1!A1" the "R1" is a sheet name; both are left to the plain scan.
            const bool more =
                end < src_.size() && (IsIdentChar(src_.at(end)) || src_.at(end) == QLatin1Char('(') ||
                                      src_.at(end) == QLatin1Char('!'));
            if (!more) {
                cur_.type = T::Ident;
                cur_.r1c1Shape = true;
                cur_.len = end - pos_;
                pos_ = end;
                return;
            }
        }
    }
    int p = pos_;
    // IsIdentChar refuses the backslash, so it is stepped over here; otherwise the loop would stop
    // at once on a name that begins with one.
    if (src_.at(p) == QLatin1Char('\\'))
        ++p;
    while (p < src_.size() && IsIdentChar(src_.at(p)))
        ++p;
    cur_.len = p - pos_;
    pos_ = p;
    if (pos_ < src_.size() && src_.at(pos_) == QLatin1Char('!')) {
        // The name is copied without its "!", while pos_ moves past it, so that the next token is
        // the reference or the name being qualified.
        cur_.owned = src_.mid(cur_.start, cur_.len);
        ++pos_;
        cur_.type = T::SheetRef;
        return;
    }
    cur_.type = T::Ident;
}

// Reads the next token into cur_. The type is set on each path that returns, but number is written
// only for numbers and error values, so it means nothing for other tokens.
void Parser::Next() {
    const int before = pos_;
    while (pos_ < src_.size() && IsSpace(src_.at(pos_)))
        ++pos_;
    cur_.owned.clear();
    cur_.r1c1Shape = false;
    // Kept because a blank can be an operator: ParseIntersection needs it to tell "A1 B2" from two
    // operands that touch.
    cur_.spaceBefore = pos_ > before;
    cur_.start = pos_;
    cur_.len = 0;
    cur_.op = 0;
    if (pos_ >= src_.size()) {
        cur_.type = T::End;
        return;
    }
    const QChar c = src_.at(pos_);
    if (IsDigit(c) || (c == QLatin1Char('.') && pos_ + 1 < src_.size() && IsDigit(src_.at(pos_ + 1)))) {
        int p = pos_;
        while (p < src_.size() && IsDigit(src_.at(p)))
            ++p;
        if (p < src_.size() && src_.at(p) == QLatin1Char('.')) {
            ++p;
            while (p < src_.size() && IsDigit(src_.at(p)))
                ++p;
        }
        if (p < src_.size() && (src_.at(p) == QLatin1Char('e') || src_.at(p) == QLatin1Char('E'))) {
            int q = p + 1;
            if (q < src_.size() && (src_.at(q) == QLatin1Char('+') || src_.at(q) == QLatin1Char('-')))
                ++q;
            // The exponent is taken only if a digit follows it. In "1E+" p stays on the "E", and
            // the letter check below then rejects the number instead of reading it as 1.
            if (q < src_.size() && IsDigit(src_.at(q))) {
                while (q < src_.size() && IsDigit(src_.at(q)))
                    ++q;
                p = q;
            }
        }
        if (p < src_.size() && (src_.at(p).isLetter() || src_.at(p) == QLatin1Char('_')))
            Fail(QStringLiteral("nombre mal formé"));
        // The characters are ASCII by construction: convert without a heap string.
        char buf[64];
        const int n = p - pos_;
        // Up to 63 characters fit; from_chars works on an explicit range, so no terminator is
        // written.
        if (n >= int(sizeof buf))
            Fail(QStringLiteral("nombre mal formé"));
        for (int i = 0; i < n; ++i)
            buf[i] = static_cast<char>(src_.at(pos_ + i).unicode());
        // from_chars does not depend on the locale, so the decimal separator is always a point. A
        // value out of range, such as 1e999, is reported as malformed rather than turned into
        // infinity.
        const auto res = std::from_chars(buf, buf + n, cur_.number);
        if (res.ec != std::errc() || res.ptr != buf + n)
            Fail(QStringLiteral("nombre mal formé"));
        cur_.type = T::Number;
        cur_.len = n;
        pos_ = p;
        return;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
        const bool text = c == QLatin1Char('"');
        int p = pos_ + 1;
        const int first = p;
        bool doubled = false;
        for (;;) {
            if (p >= src_.size())
                Fail(text ? QStringLiteral("texte non terminé")
                          : QStringLiteral("nom de feuille non terminé"));
            if (src_.at(p) == c) {
                // A doubled quote stands for one quote within the text and does not end it. The
                // pairs are skipped here and reduced once the end is known, so "a""b" gives a"b;
                // the same goes for apostrophes in a sheet name.
                if (p + 1 < src_.size() && src_.at(p + 1) == c) {
                    doubled = true;
                    p += 2;
                    continue;
                }
                break;
            }
            ++p;
        }
        cur_.owned = src_.mid(first, p - first);
        if (doubled)
            cur_.owned.replace(QString(2, c), QString(c));
        ++p;
        if (text) {
            cur_.type = T::Text;
        } else {
            // Apostrophes can only enclose a sheet name, so a "!" must follow at once. It is
            // counted in the token, as the quotes are.
            if (p >= src_.size() || src_.at(p) != QLatin1Char('!'))
                Fail(QStringLiteral("« ! » attendu après le nom de feuille"));
            cur_.type = T::SheetRef;
            ++p;
        }
        cur_.len = p - pos_;
        pos_ = p;
        return;
    }
    if (c == QLatin1Char('#')) {
        // The error texts are compared without regard to case at the current place. The code is
        // kept in cur_.number, from where ParsePrimary and ParseReference convert it back.
        for (int code = 1; code <= 7; ++code) {
            const QString e = ErrorText(static_cast<ErrorCode>(code));
            if (QStringView(src_).mid(pos_, e.size()).compare(e, Qt::CaseInsensitive) == 0) {
                cur_.type = T::Error;
                cur_.number = code;
                cur_.len = static_cast<int>(e.size());
                pos_ += cur_.len;
                return;
            }
        }
        Fail(QStringLiteral("valeur d'erreur inconnue"));
    }
    if (c == QLatin1Char('[')) {
        // "[Book]Sheet!A1": the book part is dropped, the sheet is this workbook's.
        const qsizetype close = src_.indexOf(QLatin1Char(']'), pos_);
        if (close < 0)
            Fail(QStringLiteral("« ] » attendu"));
        pos_ = static_cast<int>(close + 1);
        if (pos_ >= src_.size() || !IsIdentStart(src_.at(pos_)))
            Fail(QStringLiteral("nom de feuille attendu"));
        // The token now starts after the book, so Span and the name that LexIdentOrSheet copies do
        // not include it.
        cur_.start = pos_;
        LexIdentOrSheet();
        if (cur_.type != T::SheetRef)
            Fail(QStringLiteral("référence à un autre classeur"));
        return;
    }
    if (IsIdentStart(c)) {
        LexIdentOrSheet();
        return;
    }
    ++pos_;
    cur_.len = 1;
    switch (c.unicode()) {
    case u'(':
        cur_.type = T::LParen;
        return;
    case u')':
        cur_.type = T::RParen;
        return;
    case u',':
        cur_.type = T::Comma;
        return;
    case u':':
        cur_.type = T::Colon;
        return;
    case u'<':
        cur_.type = T::Op;
        cur_.op = u'<';
        // Two-character comparisons are folded into a single code so that op stays one character:
        // 'N' for <>, 'L' for <=, and 'G' for >=. ParseComparison relies on the same letters.
        if (pos_ < src_.size() && (src_.at(pos_) == QLatin1Char('>') || src_.at(pos_) == QLatin1Char('='))) {
            cur_.op = src_.at(pos_) == QLatin1Char('>') ? u'N' : u'L';
            ++pos_;
            ++cur_.len;
        }
        return;
    case u'>':
        cur_.type = T::Op;
        cur_.op = u'>';
        if (pos_ < src_.size() && src_.at(pos_) == QLatin1Char('=')) {
            cur_.op = u'G';
            ++pos_;
            ++cur_.len;
        }
        return;
    case u'=':
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'^':
    case u'&':
    case u'%':
        cur_.type = T::Op;
        cur_.op = c.unicode();
        return;
    default:
        --pos_;
        Fail(QStringLiteral("caractère inattendu « %1 »").arg(c));
    }
}

Formula Parser::Parse() {
    out_ = Formula{};
    out_.tokens_.reserve(16);
    Next();
    if (cur_.type == T::End)
        Fail(QStringLiteral("formule vide"));
    ParseComparison();
    // The grammar stops at the first token it cannot use. "1 2", a stray ")" or a comma outside
    // parentheses ends up here.
    if (cur_.type != T::End)
        Fail(QStringLiteral("fin de formule attendue"));
    // A workbook holds its compiled formulas for its whole life: no room kept for growth.
    out_.tokens_.shrink_to_fit();
    out_.SyncRefTokens();
    // out_ is a member, so it would be copied without the explicit move.
    return std::move(out_);
}

// Loosest level of the grammar. Operators of equal rank group from the left, as at the other
// binary levels: "1<2=TRUE" gives 1, 2, Lt, TRUE, Eq. The operator is saved before Next overwrites
// cur_, and emitted once its right operand is out.
void Parser::ParseComparison() {
    ParseConcat();
    for (;;) {
        if (cur_.type != T::Op)
            return;
        Formula::BinOp op;
        switch (cur_.op) {
        case u'=':
            op = Formula::Eq;
            break;
        case u'N':
            op = Formula::Ne;
            break;
        case u'<':
            op = Formula::Lt;
            break;
        case u'L':
            op = Formula::Le;
            break;
        case u'>':
            op = Formula::Gt;
            break;
        case u'G':
            op = Formula::Ge;
            break;
        default:
            return;
        }
        Next();
        ParseConcat();
        Emit(Formula::TokKind::Binary, op);
    }
}

void Parser::ParseConcat() {
    ParseAdditive();
    while (cur_.type == T::Op && cur_.op == u'&') {
        Next();
        ParseAdditive();
        Emit(Formula::TokKind::Binary, Formula::Concat);
    }
}

void Parser::ParseAdditive() {
    ParseMultiplicative();
    while (cur_.type == T::Op && (cur_.op == u'+' || cur_.op == u'-')) {
        const auto op = cur_.op == u'+' ? Formula::Add : Formula::Sub;
        Next();
        ParseMultiplicative();
        Emit(Formula::TokKind::Binary, op);
    }
}

void Parser::ParseMultiplicative() {
    ParsePower();
    while (cur_.type == T::Op && (cur_.op == u'*' || cur_.op == u'/')) {
        const auto op = cur_.op == u'*' ? Formula::Mul : Formula::Div;
        Next();
        ParsePower();
        Emit(Formula::TokKind::Binary, op);
    }
}

// Powers also group from the left: "2^3^2" gives 2, 3, Pow, 2, Pow, that is 64 and not 512.
void Parser::ParsePower() {
    ParsePercent();
    while (cur_.type == T::Op && cur_.op == u'^') {
        Next();
        ParsePercent();
        Emit(Formula::TokKind::Binary, Formula::Pow);
    }
}

void Parser::ParsePercent() {
    ParseUnary();
    while (cur_.type == T::Op && cur_.op == u'%') {
        Next();
        Emit(Formula::TokKind::Percent);
    }
}

// Signs bind tighter than both "%" and "^", so "-2^2" gives 2, Unary, 2, Pow, that is 4. The
// recursion lets signs pile up, as in "--A1", and they are emitted from the innermost out. A plus
// keeps its token too, with op 1 against 0 for minus.
void Parser::ParseUnary() {
    if (cur_.type == T::Op && (cur_.op == u'-' || cur_.op == u'+')) {
        const uint8_t sign = cur_.op == u'-' ? 0 : 1;
        Next();
        ParseUnary();
        Emit(Formula::TokKind::Unary, sign);
        return;
    }
    ParseIntersection();
}

// Two operands separated only by blanks: the cells common to both references.
void Parser::ParseIntersection() {
    ParsePrimary();
    // A number joins in only as the start of a row range, as in "A1:C3 2:2"; in "A1 5" it ends the
    // operand.
    while (cur_.spaceBefore && (cur_.type == T::Ident || cur_.type == T::SheetRef || cur_.type == T::LParen ||
                                (cur_.type == T::Number && ColonFollows()))) {
        ParsePrimary();
        Emit(Formula::TokKind::Binary, Formula::Intersect);
    }
}

// Reads a single cell, and returns false rather than failing so that callers can try other
// readings of the same identifier.
bool Parser::ReadCorner(QStringView ident, Formula::RefCorner& corner) const {
    if (notation_ == Notation::R1C1) {
        static const QRegularExpression re(
            QStringLiteral("^[Rr](?:\\[([-+]?\\d+)\\]|(\\d+))?[Cc](?:\\[([-+]?\\d+)\\]|(\\d+))?$"));
        const auto m = re.match(ident.toString());
        if (!m.hasMatch())
            return false;
        if (m.capturedLength(2) > 0) {
            corner.row = m.captured(2).toInt();
            corner.rowAbs = true;
        } else {
            // A part in brackets is an offset from the formula's cell, and a missing number is an
            // offset of 0, since toInt gives 0 for an empty capture. From row 5, column 3,
            // "RC[-1]" is row 5, column 2.
            corner.row = at_.row + m.captured(1).toInt();
            corner.rowAbs = false;
        }
        if (m.capturedLength(4) > 0) {
            corner.col = m.captured(4).toInt();
            corner.colAbs = true;
        } else {
            corner.col = at_.col + m.captured(3).toInt();
            corner.colAbs = false;
        }
        return corner.row >= 1 && corner.row <= kMaxRow && corner.col >= 1 && corner.col <= kMaxCol;
    }
    // Hand-written: references are the most frequent operands and a pattern match costs too much.
    const int n = static_cast<int>(ident.size());
    int i = 0;
    const bool colAbs = i < n && ident.at(i) == QLatin1Char('$');
    if (colAbs)
        ++i;
    int col = 0;
    const int letters = i;
    // Up to three letters are read although two are the limit, so that a longer word is seen as
    // too long by the check below. Letters count in base 26 from A = 1: "AB" is 1 * 26 + 2 = 28.
    while (i < n && i - letters < 3) {
        char16_t u = ident.at(i).unicode();
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        if (u < 'A' || u > 'Z')
            break;
        col = col * 26 + (u - 'A' + 1);
        ++i;
    }
    if (i - letters < 1 || i - letters > 2 || col > kMaxCol)
        return false;
    const bool rowAbs = i < n && ident.at(i) == QLatin1Char('$');
    if (rowAbs)
        ++i;
    const int digits = i;
    int row = 0;
    // Six digits at most, one more than is allowed, which keeps row far from overflowing while
    // still exposing numbers that are too long.
    while (i < n && IsDigit(ident.at(i)) && i - digits < 6) {
        row = row * 10 + (ident.at(i).unicode() - '0');
        ++i;
    }
    if (i != n || i == digits || i - digits > 5)
        return false;
    if (col < 1 || row < 1 || row > kMaxRow)
        return false;
    corner.col = col;
    corner.row = row;
    corner.colAbs = colAbs;
    corner.rowAbs = rowAbs;
    return true;
}

// "R2", "R[-1]", "R", "C3", "C[2]", "C": one end of a whole-row or whole-column reference in R1C1
// form, relative parts counted from the formula's cell.
bool Parser::ReadLineR1C1(QStringView ident, bool& rows, Formula::RefCorner& corner) const {
    if (notation_ != Notation::R1C1)
        return false;
    static const QRegularExpression re(QStringLiteral("^([RrCc])(?:\\[([-+]?\\d+)\\]|(\\d+))?$"));
    const auto m = re.match(ident.toString());
    if (!m.hasMatch())
        return false;
    rows = m.captured(1).compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
    const bool abs = m.capturedLength(3) > 0;
    const int base = rows ? at_.row : at_.col;
    // "R[-1]" in a formula on row 5 gives row 4; a bare "R" gives row 5 itself.
    const int v = abs ? m.captured(3).toInt() : base + m.captured(2).toInt();
    if (v < 1 || v > (rows ? kMaxRow : kMaxCol))
        return false;
    // The other axis is set to its first line and made absolute; ParseReference widens the far end
    // to the sheet's limit.
    if (rows) {
        corner.row = v;
        corner.rowAbs = abs;
        corner.col = 1;
        corner.colAbs = true;
    } else {
        corner.col = v;
        corner.colAbs = abs;
        corner.row = 1;
        corner.rowAbs = true;
    }
    return true;
}

// "A", "$IV": one end of a whole-column reference.
bool Parser::ReadColumnPart(Formula::RefCorner& corner) const {
    if (cur_.type != T::Ident || notation_ != Notation::A1)
        return false;
    const QStringView s = Span();
    int i = 0;
    corner.colAbs = !s.isEmpty() && s.at(0) == QLatin1Char('$');
    if (corner.colAbs)
        ++i;
    if (s.size() - i < 1 || s.size() - i > 2)
        return false;
    int col = 0;
    for (; i < s.size(); ++i) {
        char16_t u = s.at(i).unicode();
        if (u >= 'a' && u <= 'z')
            u = char16_t(u - 'a' + 'A');
        if (u < 'A' || u > 'Z')
            return false;
        col = col * 26 + (u - 'A' + 1);
    }
    if (col > kMaxCol)
        return false;
    corner.col = col;
    return true;
}

// "3", "$12": one end of a whole-row reference.
bool Parser::ReadRowPart(Formula::RefCorner& corner) const {
    if (notation_ != Notation::A1 || (cur_.type != T::Ident && cur_.type != T::Number))
        return false;
    const QStringView s = Span();
    int i = 0;
    // A bare "3" is lexed as a number, but "$3" as an identifier because of its "$". Numbers such
    // as "1.5" or "1e3" are turned down by the digit test below.
    corner.rowAbs = cur_.type == T::Ident && s.at(0) == QLatin1Char('$');
    if (corner.rowAbs)
        ++i;
    if (s.size() - i < 1 || s.size() - i > 5)
        return false;
    int row = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s.at(i)))
            return false;
        row = row * 10 + (s.at(i).unicode() - '0');
    }
    if (row < 1 || row > kMaxRow)
        return false;
    corner.row = row;
    return true;
}

// Reads what follows a sheet name, or a reference without one when sheet is kHostSheet. The
// readings are tried in order: a lost reference, a cell or range, whole rows or columns in R1C1
// form, then in A1 form, and last a name belonging to the sheet.
void Parser::ParseReference(int sheet, const QString& sheetName) {
    Formula::RefItem item;
    item.sheet = sheet;
    if (sheet == Formula::kUnknownSheet)
        item.sheetName = sheetName;
    if (cur_.type == T::Error && static_cast<ErrorCode>(cur_.number) == ErrorCode::Ref) {
        item.invalid = true;
        Next();
    } else if (cur_.type == T::Ident && ReadCorner(Span(), item.a)) {
        item.b = item.a;
        Next();
        if (cur_.type == T::Colon) {
            Next();
            // The end of a range may repeat the sheet: Sheet!A1:Sheet!B2.
            if (cur_.type == T::SheetRef)
                Next();
            if (cur_.type != T::Ident || !ReadCorner(Span(), item.b))
                Fail(QStringLiteral("fin de plage attendue"));
            Next();
            item.isRange = true;
        }
    } else if (bool rows = false; cur_.type == T::Ident && ReadLineR1C1(Span(), rows, item.a)) {
        // A lone "R3" is already a whole row, so both ends start out equal and the item is a range
        // with or without a colon.
        item.b = item.a;
        Next();
        if (cur_.type == T::Colon) {
            Next();
            if (cur_.type == T::SheetRef)
                Next();
            bool endRows = false;
            if (cur_.type != T::Ident || !ReadLineR1C1(Span(), endRows, item.b) || endRows != rows)
                Fail(QStringLiteral("fin de plage attendue"));
            Next();
        }
        item.isRange = true;
        item.wholeRows = rows;
        item.wholeCols = !rows;
        if (rows) {
            item.b.col = kMaxCol;
            item.b.colAbs = true;
        } else {
            item.b.row = kMaxRow;
            item.b.rowAbs = true;
        }
    } else if (ColonFollows() && (ReadColumnPart(item.a) || ReadRowPart(item.a))) {
        // The condition above does not tell which reader succeeded, so the column is tried again,
        // and this must happen before Next replaces the token.
        const bool cols = cur_.type == T::Ident && ReadColumnPart(item.a);
        Next(); // the first part
        Next(); // ":"
        if (cur_.type == T::SheetRef)
            Next();
        if (!(cols ? ReadColumnPart(item.b) : ReadRowPart(item.b)))
            Fail(QStringLiteral("fin de plage attendue"));
        Next();
        item.isRange = true;
        if (cols) {
            item.wholeCols = true;
            item.a.row = 1;
            item.b.row = kMaxRow;
            item.a.rowAbs = item.b.rowAbs = true;
        } else {
            item.wholeRows = true;
            item.a.col = 1;
            item.b.col = kMaxCol;
            item.a.colAbs = item.b.colAbs = true;
        }
    } else if (cur_.type == T::Ident && sheet != Formula::kHostSheet && !Span().contains(QLatin1Char('$')) &&
               !Span().startsWith(QLatin1Char('.')) && !cur_.r1c1Shape) {
        // Sheet!Name
        Formula::NameQualifier q;
        // The token points at two tables: index at the name in texts_, nameIndex at its sheet in
        // quals_.
        q.sheet = sheet;
        if (sheet == Formula::kUnknownSheet)
            q.sheetName = sheetName;
        out_.quals_.push_back(std::move(q));
        Formula::Token t;
        t.kind = Formula::TokKind::Name;
        t.index = AddText(Span().toString());
        t.nameIndex = static_cast<int32_t>(out_.quals_.size() - 1);
        out_.tokens_.push_back(t);
        Next();
        return;
    } else {
        Fail(QStringLiteral("référence attendue"));
    }
    // Puts the top left corner in a and the bottom right in b. Rows and columns are ordered
    // separately, and each absolute flag travels with its value: "$B1:A$3" becomes A1:$B$3.
    if (item.isRange) {
        if (item.b.row < item.a.row) {
            std::swap(item.a.row, item.b.row);
            std::swap(item.a.rowAbs, item.b.rowAbs);
        }
        if (item.b.col < item.a.col) {
            std::swap(item.a.col, item.b.col);
            std::swap(item.a.colAbs, item.b.colAbs);
        }
    }
    out_.refs_.push_back(std::move(item));
    Emit(Formula::TokKind::Ref, 0, static_cast<int>(out_.refs_.size() - 1));
}

// Reads a call from its name to the closing parenthesis. The function token follows its arguments
// and carries their number.
void Parser::ParseCall(QStringView name) {
    Next(); // "("
    Next();
    const auto id = FunctionRepository::Find(name);
    const bool sets = id && FunctionRepository::ReadsReferencesAsSets(*id);
    int argc = 0;
    // "F()" has no argument, whereas an empty place beside a comma is one and gets a Missing
    // token: "F(,)" has two.
    if (cur_.type != T::RParen) {
        for (;;) {
            const size_t firstToken = out_.tokens_.size();
            if (cur_.type == T::Comma || cur_.type == T::RParen)
                Emit(Formula::TokKind::Missing);
            else
                ParseComparison();
            // A bare reference handed to SUM and the like is read cell by cell, not through the
            // formula's own row.
            if (sets)
                MarkReadAsSet(firstToken);
            ++argc;
            if (cur_.type == T::Comma) {
                Next();
                continue;
            }
            if (cur_.type == T::RParen)
                break;
            Fail(QStringLiteral("« , » ou « ) » attendue"));
        }
    }
    Formula::Token t;
    t.kind = Formula::TokKind::Function;
    t.argc = static_cast<int16_t>(argc);
    if (id) {
        const FunctionInfo& info = FunctionRepository::Info(*id);
        // A negative maxArgs means no upper limit.
        if (argc < info.minArgs || (info.maxArgs >= 0 && argc > info.maxArgs))
            Fail(QStringLiteral("nombre d'arguments de %1").arg(QLatin1String(info.name)));
        t.index = *id;
        out_.volatile_ = out_.volatile_ || info.isVolatile;
        out_.positional_ = out_.positional_ || FunctionRepository::IsPositional(*id);
    } else {
        // An unknown function is no error: it gets index -1, and its name is kept in texts_ with
        // no check on the arguments.
        t.index = -1;
        t.nameIndex = AddText(name.toString());
    }
    Next();
    out_.tokens_.push_back(t);
}

// Only an operand that came out as exactly one Ref token is marked. "A1:A3" is; "A1:A3+1" is not,
// and neither is "(A1:A3)", which adds a Paren token.
void Parser::MarkReadAsSet(size_t firstToken) {
    if (out_.tokens_.size() == firstToken + 1 && out_.tokens_.back().kind == Formula::TokKind::Ref)
        out_.refs_[out_.tokens_.back().index].readAsSet = true;
}

void Parser::ParsePrimary() {
    switch (cur_.type) {
    case T::Number:
        // "3:5" begins with a number but is a reference to whole rows.
        if (ColonFollows()) {
            ParseReference(Formula::kHostSheet, {});
            return;
        }
        Emit(Formula::TokKind::Number, 0, 0, cur_.number);
        Next();
        return;
    case T::Text:
        Emit(Formula::TokKind::Text, 0, AddText(cur_.owned));
        Next();
        return;
    case T::Error:
        Emit(Formula::TokKind::Error, static_cast<uint8_t>(cur_.number));
        Next();
        return;
    case T::LParen: {
        Next();
        const size_t first = out_.tokens_.size();
        ParseComparison();
        if (cur_.type == T::Comma) {
            // A list of references is read as a set of cells whatever reads it.
            MarkReadAsSet(first);
            // Within these parentheses a comma joins references, while ParseCall takes the commas
            // at its own level as separators: "SUM((A1,B1),C1)" has two arguments.
            while (cur_.type == T::Comma) {
                Next();
                const size_t next = out_.tokens_.size();
                ParseComparison();
                MarkReadAsSet(next);
                Emit(Formula::TokKind::Binary, Formula::Union);
            }
        }
        if (cur_.type != T::RParen)
            Fail(QStringLiteral("« ) » attendue"));
        Next();
        Emit(Formula::TokKind::Paren);
        return;
    }
    case T::SheetRef: {
        // The name is copied before Next clears cur_.owned. A sheet that is not found does not
        // stop the parse; its name goes along with kUnknownSheet.
        const QString name = WithoutBook(cur_.owned);
        const auto id = sheets_.SheetIdOf(name);
        Next();
        ParseReference(id ? *id : Formula::kUnknownSheet, name);
        return;
    }
    case T::Ident: {
        const QStringView ident = Span();
        // The parenthesis must touch the name. In "SUM (A1)" the word is read as a name, and the
        // blank makes an intersection.
        const bool call = pos_ < src_.size() && src_.at(pos_) == QLatin1Char('(');
        if (call) {
            ParseCall(ident);
            return;
        }
        Formula::RefCorner corner;
        bool rows = false;
        // The corner read here only serves to choose the path; ParseReference reads the token
        // again. Anything followed by a colon goes there too, so "Foo:Bar" is refused as a
        // reference instead of being taken as a name.
        if (ReadCorner(ident, corner) || ColonFollows() || ReadLineR1C1(ident, rows, corner)) {
            ParseReference(Formula::kHostSheet, {});
            return;
        }
        if (ident.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            ident.compare(QLatin1String("VRAI"), Qt::CaseInsensitive) == 0) {
            Emit(Formula::TokKind::Boolean, 1);
            Next();
            return;
        }
        if (ident.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 ||
            ident.compare(QLatin1String("FAUX"), Qt::CaseInsensitive) == 0) {
            Emit(Formula::TokKind::Boolean, 0);
            Next();
            return;
        }
        // What looks like a reference but was not readable as one must not pass for a name: "$A"
        // by itself, or "R0C1" in R1C1 notation, whose row is off the sheet.
        if (ident.contains(QLatin1Char('$')) || ident.startsWith(QLatin1Char('.')) || cur_.r1c1Shape)
            Fail(QStringLiteral("référence incorrecte « %1 »").arg(ident));
        Emit(Formula::TokKind::Name, 0, AddText(ident.toString()));
        Next();
        return;
    }
    case T::End:
        Fail(QStringLiteral("fin inattendue"));
    default:
        Fail(QStringLiteral("opérande attendu"));
    }
}

} // namespace sheet::formula
