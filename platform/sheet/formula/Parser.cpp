#include "platform/sheet/formula/Parser.h"

#include "platform/basic/Error.h"
#include "platform/sheet/formula/FunctionRepository.h"

#include <QRegularExpression>

namespace sheet::formula {

namespace {

bool IsIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$');
}

bool IsIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

// "[Book]Sheet" as pasted from another workbook names the sheet of this one.
QString WithoutBook(const QString& s) {
    if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close > 0)
            return s.mid(close + 1);
    }
    return s;
}

} // namespace

Parser::Parser(const QString& text, const CellKey& at, const SheetNames& sheets, Notation notation)
    : src_(text), at_(at), sheets_(sheets), notation_(notation) {}

void Parser::Fail(const QString& what) const {
    throw basic::Error(
        kErrInvalidFormula,
        QStringLiteral("Formule incorrecte (%1, position %2) : %3").arg(what).arg(cur_.pos + 1).arg(src_));
}

int Parser::AddText(const QString& s) {
    out_.texts_.push_back(s);
    return static_cast<int>(out_.texts_.size() - 1);
}

void Parser::Emit(Formula::TokKind kind, uint8_t op, int index, double number) {
    Formula::Token t;
    t.kind = kind;
    t.op = op;
    t.index = index;
    t.number = number;
    out_.tokens_.push_back(t);
}

bool Parser::TryUnquotedSheetWithBlanks() {
    int p = pos_;
    bool blank = false;
    while (p < src_.size() && (IsIdentChar(src_.at(p)) || src_.at(p) == QLatin1Char(' '))) {
        blank = blank || src_.at(p) == QLatin1Char(' ');
        ++p;
    }
    if (!blank || p >= src_.size() || src_.at(p) != QLatin1Char('!'))
        return false;
    const QString name = src_.mid(pos_, p - pos_);
    if (!sheets_.SheetIdOf(name))
        return false;
    cur_.type = T::SheetRef;
    cur_.text = name;
    pos_ = p + 1;
    return true;
}

void Parser::LexIdentOrSheet() {
    if (TryUnquotedSheetWithBlanks())
        return;
    if (notation_ == Notation::R1C1) {
        static const QRegularExpression r1c1(
            QStringLiteral("[Rr](\\[[-+]?\\d+\\]|\\d+)?[Cc](\\[[-+]?\\d+\\]|\\d+)?"));
        const auto m = r1c1.match(src_, pos_, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            const int end = pos_ + static_cast<int>(m.capturedLength());
            const bool more =
                end < src_.size() && (IsIdentChar(src_.at(end)) || src_.at(end) == QLatin1Char('(') ||
                                      src_.at(end) == QLatin1Char('!'));
            if (!more) {
                cur_.type = T::Ident;
                cur_.text = m.captured();
                pos_ = end;
                return;
            }
        }
    }
    int p = pos_;
    if (src_.at(p) == QLatin1Char('\\'))
        ++p;
    while (p < src_.size() && IsIdentChar(src_.at(p)))
        ++p;
    // An unquoted "[Book]Sheet!" prefix.
    cur_.text = src_.mid(pos_, p - pos_);
    pos_ = p;
    if (pos_ < src_.size() && src_.at(pos_) == QLatin1Char('!')) {
        ++pos_;
        cur_.type = T::SheetRef;
        return;
    }
    cur_.type = T::Ident;
}

void Parser::Next() {
    while (pos_ < src_.size() && src_.at(pos_).isSpace())
        ++pos_;
    cur_ = Lexeme{};
    cur_.pos = pos_;
    if (pos_ >= src_.size()) {
        cur_.type = T::End;
        return;
    }
    const QChar c = src_.at(pos_);
    if (c.isDigit() || (c == QLatin1Char('.') && pos_ + 1 < src_.size() && src_.at(pos_ + 1).isDigit())) {
        int p = pos_;
        while (p < src_.size() && src_.at(p).isDigit())
            ++p;
        if (p < src_.size() && src_.at(p) == QLatin1Char('.')) {
            ++p;
            while (p < src_.size() && src_.at(p).isDigit())
                ++p;
        }
        if (p < src_.size() && (src_.at(p) == QLatin1Char('e') || src_.at(p) == QLatin1Char('E'))) {
            int q = p + 1;
            if (q < src_.size() && (src_.at(q) == QLatin1Char('+') || src_.at(q) == QLatin1Char('-')))
                ++q;
            if (q < src_.size() && src_.at(q).isDigit()) {
                while (q < src_.size() && src_.at(q).isDigit())
                    ++q;
                p = q;
            }
        }
        if (p < src_.size() && (src_.at(p).isLetter() || src_.at(p) == QLatin1Char('_')))
            Fail(QStringLiteral("nombre mal formé"));
        bool ok = false;
        cur_.number = src_.mid(pos_, p - pos_).toDouble(&ok);
        if (!ok)
            Fail(QStringLiteral("nombre mal formé"));
        cur_.type = T::Number;
        pos_ = p;
        return;
    }
    if (c == QLatin1Char('"')) {
        QString s;
        int p = pos_ + 1;
        for (;;) {
            if (p >= src_.size())
                Fail(QStringLiteral("texte non terminé"));
            if (src_.at(p) == QLatin1Char('"')) {
                if (p + 1 < src_.size() && src_.at(p + 1) == QLatin1Char('"')) {
                    s += QLatin1Char('"');
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            s += src_.at(p++);
        }
        cur_.type = T::Text;
        cur_.text = s;
        pos_ = p;
        return;
    }
    if (c == QLatin1Char('\'')) {
        QString s;
        int p = pos_ + 1;
        for (;;) {
            if (p >= src_.size())
                Fail(QStringLiteral("nom de feuille non terminé"));
            if (src_.at(p) == QLatin1Char('\'')) {
                if (p + 1 < src_.size() && src_.at(p + 1) == QLatin1Char('\'')) {
                    s += QLatin1Char('\'');
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            s += src_.at(p++);
        }
        if (p >= src_.size() || src_.at(p) != QLatin1Char('!'))
            Fail(QStringLiteral("« ! » attendu après le nom de feuille"));
        cur_.type = T::SheetRef;
        cur_.text = s;
        pos_ = p + 1;
        return;
    }
    if (c == QLatin1Char('#')) {
        for (int code = 1; code <= 7; ++code) {
            const QString e = ErrorText(static_cast<ErrorCode>(code));
            if (src_.mid(pos_, e.size()).compare(e, Qt::CaseInsensitive) == 0) {
                cur_.type = T::Error;
                cur_.number = code;
                pos_ += static_cast<int>(e.size());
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
        if (pos_ < src_.size() && (src_.at(pos_) == QLatin1Char('>') || src_.at(pos_) == QLatin1Char('='))) {
            cur_.text = QString(c) + src_.at(pos_);
            ++pos_;
        } else {
            cur_.text = c;
        }
        return;
    case u'>':
        cur_.type = T::Op;
        if (pos_ < src_.size() && src_.at(pos_) == QLatin1Char('=')) {
            cur_.text = QStringLiteral(">=");
            ++pos_;
        } else {
            cur_.text = c;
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
        cur_.text = c;
        return;
    default:
        --pos_;
        Fail(QStringLiteral("caractère inattendu « %1 »").arg(c));
    }
}

Formula Parser::Parse() {
    out_ = Formula{};
    Next();
    if (cur_.type == T::End)
        Fail(QStringLiteral("formule vide"));
    ParseComparison();
    if (cur_.type != T::End)
        Fail(QStringLiteral("fin de formule attendue"));
    return std::move(out_);
}

void Parser::ParseComparison() {
    ParseConcat();
    for (;;) {
        if (cur_.type != T::Op)
            return;
        Formula::BinOp op;
        if (cur_.text == QLatin1String("="))
            op = Formula::Eq;
        else if (cur_.text == QLatin1String("<>"))
            op = Formula::Ne;
        else if (cur_.text == QLatin1String("<"))
            op = Formula::Lt;
        else if (cur_.text == QLatin1String("<="))
            op = Formula::Le;
        else if (cur_.text == QLatin1String(">"))
            op = Formula::Gt;
        else if (cur_.text == QLatin1String(">="))
            op = Formula::Ge;
        else
            return;
        Next();
        ParseConcat();
        Emit(Formula::TokKind::Binary, op);
    }
}

void Parser::ParseConcat() {
    ParseAdditive();
    while (cur_.type == T::Op && cur_.text == QLatin1String("&")) {
        Next();
        ParseAdditive();
        Emit(Formula::TokKind::Binary, Formula::Concat);
    }
}

void Parser::ParseAdditive() {
    ParseMultiplicative();
    while (cur_.type == T::Op && (cur_.text == QLatin1String("+") || cur_.text == QLatin1String("-"))) {
        const auto op = cur_.text == QLatin1String("+") ? Formula::Add : Formula::Sub;
        Next();
        ParseMultiplicative();
        Emit(Formula::TokKind::Binary, op);
    }
}

void Parser::ParseMultiplicative() {
    ParsePower();
    while (cur_.type == T::Op && (cur_.text == QLatin1String("*") || cur_.text == QLatin1String("/"))) {
        const auto op = cur_.text == QLatin1String("*") ? Formula::Mul : Formula::Div;
        Next();
        ParsePower();
        Emit(Formula::TokKind::Binary, op);
    }
}

void Parser::ParsePower() {
    ParsePercent();
    while (cur_.type == T::Op && cur_.text == QLatin1String("^")) {
        Next();
        ParsePercent();
        Emit(Formula::TokKind::Binary, Formula::Pow);
    }
}

void Parser::ParsePercent() {
    ParseUnary();
    while (cur_.type == T::Op && cur_.text == QLatin1String("%")) {
        Next();
        Emit(Formula::TokKind::Percent);
    }
}

void Parser::ParseUnary() {
    if (cur_.type == T::Op && (cur_.text == QLatin1String("-") || cur_.text == QLatin1String("+"))) {
        const uint8_t sign = cur_.text == QLatin1String("-") ? 0 : 1;
        Next();
        ParseUnary();
        Emit(Formula::TokKind::Unary, sign);
        return;
    }
    ParsePrimary();
}

bool Parser::ReadCorner(const QString& ident, Formula::RefCorner& corner) const {
    if (notation_ == Notation::R1C1) {
        static const QRegularExpression re(
            QStringLiteral("^[Rr](?:\\[([-+]?\\d+)\\]|(\\d+))?[Cc](?:\\[([-+]?\\d+)\\]|(\\d+))?$"));
        const auto m = re.match(ident);
        if (!m.hasMatch())
            return false;
        if (m.capturedLength(2) > 0) {
            corner.row = m.captured(2).toInt();
            corner.rowAbs = true;
        } else {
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
    const int letters = i;
    while (i < n && i - letters < 3 && ident.at(i).unicode() < 128 && ident.at(i).isLetter())
        ++i;
    if (i - letters < 1 || i - letters > 2)
        return false;
    const int col = ColumnFromLetters(ident.mid(letters, i - letters));
    const bool rowAbs = i < n && ident.at(i) == QLatin1Char('$');
    if (rowAbs)
        ++i;
    const int digits = i;
    int row = 0;
    while (i < n && ident.at(i).isDigit() && i - digits < 6) {
        row = row * 10 + ident.at(i).digitValue();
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

void Parser::ParseReference(int sheet, const QString& sheetName) {
    Formula::RefItem item;
    item.sheet = sheet;
    if (sheet == Formula::kUnknownSheet)
        item.sheetName = sheetName;
    if (cur_.type == T::Error && static_cast<ErrorCode>(cur_.number) == ErrorCode::Ref) {
        item.invalid = true;
        Next();
    } else {
        if (cur_.type != T::Ident || !ReadCorner(cur_.text, item.a))
            Fail(QStringLiteral("référence attendue"));
        item.b = item.a;
        Next();
        if (cur_.type == T::Colon) {
            Next();
            // The end of a range may repeat the sheet: Sheet!A1:Sheet!B2.
            if (cur_.type == T::SheetRef)
                Next();
            if (cur_.type != T::Ident || !ReadCorner(cur_.text, item.b))
                Fail(QStringLiteral("fin de plage attendue"));
            Next();
            item.isRange = true;
            if (item.b.row < item.a.row) {
                std::swap(item.a.row, item.b.row);
                std::swap(item.a.rowAbs, item.b.rowAbs);
            }
            if (item.b.col < item.a.col) {
                std::swap(item.a.col, item.b.col);
                std::swap(item.a.colAbs, item.b.colAbs);
            }
        }
    }
    out_.refs_.push_back(item);
    Emit(Formula::TokKind::Ref, 0, static_cast<int>(out_.refs_.size() - 1));
}

void Parser::ParsePrimary() {
    switch (cur_.type) {
    case T::Number:
        Emit(Formula::TokKind::Number, 0, 0, cur_.number);
        Next();
        return;
    case T::Text:
        Emit(Formula::TokKind::Text, 0, AddText(cur_.text));
        Next();
        return;
    case T::Error:
        Emit(Formula::TokKind::Error, static_cast<uint8_t>(cur_.number));
        Next();
        return;
    case T::LParen:
        Next();
        ParseComparison();
        if (cur_.type != T::RParen)
            Fail(QStringLiteral("« ) » attendue"));
        Next();
        Emit(Formula::TokKind::Paren);
        return;
    case T::SheetRef: {
        const QString name = WithoutBook(cur_.text);
        const auto id = sheets_.SheetIdOf(name);
        Next();
        ParseReference(id ? *id : Formula::kUnknownSheet, name);
        return;
    }
    case T::Ident: {
        const QString ident = cur_.text;
        const bool call =
            pos_ < src_.size() && src_.at(pos_) == QLatin1Char('(') && cur_.pos + ident.size() == pos_;
        if (call) {
            Next(); // "("
            Next();
            const auto id = FunctionRepository::Find(ident);
            int argc = 0;
            if (cur_.type != T::RParen) {
                for (;;) {
                    if (cur_.type == T::Comma || cur_.type == T::RParen)
                        Emit(Formula::TokKind::Missing);
                    else
                        ParseComparison();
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
            Next();
            Formula::Token t;
            t.kind = Formula::TokKind::Function;
            t.argc = static_cast<int16_t>(argc);
            if (id) {
                const FunctionInfo& info = FunctionRepository::Info(*id);
                if (argc < info.minArgs || (info.maxArgs >= 0 && argc > info.maxArgs))
                    Fail(QStringLiteral("nombre d'arguments de %1").arg(QLatin1String(info.name)));
                t.index = *id;
                out_.volatile_ = out_.volatile_ || info.isVolatile;
            } else {
                t.index = -1;
                t.nameIndex = AddText(ident);
            }
            out_.tokens_.push_back(t);
            return;
        }
        Formula::RefCorner corner;
        if (ReadCorner(ident, corner)) {
            ParseReference(Formula::kHostSheet, {});
            return;
        }
        const QString upper = ident.toUpper();
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("VRAI") ||
            upper == QLatin1String("FALSE") || upper == QLatin1String("FAUX")) {
            Emit(Formula::TokKind::Boolean, upper == QLatin1String("TRUE") || upper == QLatin1String("VRAI"));
            Next();
            return;
        }
        if (ident.contains(QLatin1Char('$')) || ident.startsWith(QLatin1Char('.')))
            Fail(QStringLiteral("référence incorrecte « %1 »").arg(ident));
        Emit(Formula::TokKind::Name, 0, AddText(ident));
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
