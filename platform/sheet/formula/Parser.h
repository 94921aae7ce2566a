#pragma once
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/Formula.h"
#include <QString>
#include <QStringView>

namespace sheet::formula {

// Tokenizer and precedence parser of the formula language; produces the compiled form. Precedence
// from the tightest: ":" (ranges), " " (intersection), unary minus and plus, "%", "^", "*" "/",
// "+" "-", "&", comparisons, and "," between references inside parentheses (union); binary
// operators associate to the left.
class Parser {
public:
    Parser(const QString& text, const CellKey& at, const SheetNames& sheets, Notation notation);
    // Raises basic::Error(kErrInvalidFormula).
    Formula Parse();

private:
    enum class T { End, Number, Text, Error, Ident, SheetRef, LParen, RParen, Comma, Colon, Op };
    // Operators as one code each: the one-character ones as themselves, the two-character ones
    // as 'L' (<=), 'G' (>=) and 'N' (<>).
    struct Lexeme {
        T type = T::End;
        int start = 0; // span of the lexeme in the text
        int len = 0;
        QString owned; // text literal or sheet name, with doubled quotes undone
        double number = 0;
        char16_t op = 0;
        bool spaceBefore = false;
        bool r1c1Shape = false; // written like an R1C1 reference, whether valid or not
    };

    QStringView Span() const { return QStringView(src_).mid(cur_.start, cur_.len); }
    void Next();
    void LexIdentOrSheet();
    bool TryUnquotedSheetWithBlanks();
    [[noreturn]] void Fail(const QString& what) const;

    void ParseComparison();
    void ParseConcat();
    void ParseAdditive();
    void ParseMultiplicative();
    void ParsePower();
    void ParsePercent();
    void ParseUnary();
    void ParseIntersection();
    void ParsePrimary();
    void MarkReadAsSet(size_t firstToken);
    void ParseCall(QStringView name);
    void ParseReference(int sheet, const QString& sheetName);
    bool ReadCorner(QStringView ident, Formula::RefCorner& corner) const;
    bool ReadColumnPart(Formula::RefCorner& corner) const;
    bool ReadRowPart(Formula::RefCorner& corner) const;
    bool ReadLineR1C1(QStringView ident, bool& rows, Formula::RefCorner& corner) const;
    bool ColonFollows() const { return pos_ < src_.size() && src_.at(pos_) == QLatin1Char(':'); }

    void Emit(Formula::TokKind kind, uint8_t op = 0, int index = 0, double number = 0);
    int AddText(const QString& s);

    const QString& src_;
    int pos_ = 0;
    CellKey at_;
    const SheetNames& sheets_;
    Notation notation_;
    Lexeme cur_;
    Formula out_;
};

} // namespace sheet::formula
