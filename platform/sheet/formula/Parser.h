#pragma once
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/Formula.h"
#include <QString>

namespace sheet::formula {

// Tokenizer and precedence parser of the formula language; produces the compiled form. Precedence
// from the tightest: unary minus and plus, "%", "^", "*" "/", "+" "-", "&", comparisons; binary
// operators associate to the left.
class Parser {
public:
    Parser(const QString& text, const CellKey& at, const SheetNames& sheets, Notation notation);
    // Raises basic::Error(kErrInvalidFormula).
    Formula Parse();

private:
    enum class T { End, Number, Text, Error, Ident, SheetRef, LParen, RParen, Comma, Colon, Op };
    struct Lexeme {
        T type = T::End;
        QString text; // identifier, text literal, operator, sheet name
        double number = 0;
        int pos = 0;
    };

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
    void ParsePrimary();
    void ParseReference(int sheet, const QString& sheetName);
    bool ReadCorner(const QString& ident, Formula::RefCorner& corner) const;

    void Emit(Formula::TokKind kind, uint8_t op = 0, int index = 0, double number = 0);
    int AddText(const QString& s);

    QString src_;
    int pos_ = 0;
    CellKey at_;
    const SheetNames& sheets_;
    Notation notation_;
    Lexeme cur_;
    Formula out_;
};

} // namespace sheet::formula
