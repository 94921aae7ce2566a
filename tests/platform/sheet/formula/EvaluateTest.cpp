/*
 * Compiles short formulas against a small in-memory workbook and compares their values with
 * results worked out by hand. The fixture fills two sheets and a few names. Tables of formula and
 * expected value then go through Check, which has Eval compile and evaluate each formula as if it
 * stood in one cell of sheet "Calc". GoogleTest builds a new fixture for each test, so a test may
 * change the book without touching the others. The expected numbers depend on the cell contents
 * set in the constructor, so changing one cell there can alter many tables.
 */
#include "tests/platform/sheet/formula/MemoryBook.h"

#include <gtest/gtest.h>

using namespace formulatest;

namespace {

Value Num(double v) {
    return Value::Number(v);
}
// Decodes UTF-8 so that accented literals such as "été" compare as characters, not as bytes.
Value Txt(const char* v) {
    return Value::Text(QString::fromUtf8(v));
}
Value Bool(bool v) {
    return Value::Boolean(v);
}
Value Err(ErrorCode e) {
    return Value::Error(e);
}

// Sheet "Calc": A1 2, A2 3, A3 "x" (text), A4 empty, A5 #N/A (formula), A6 "12.5" (text), A7 TRUE,
// B1..B4 numbers 10 20 30 40, C1..C4 texts "pomme" "Poire" "prune" "abricot", D1 0.
// Sheet "Taux": B4 19.6. Names: MO01 = 12.500000, ENV_Nom = "Rue.dvz", PxNet = Taux!$B$4,
// Zone = Calc!$B$1:$B$4, Boucle = Boucle.
struct Case {
    // Written without a leading equals sign, as Formula::Compile is given it.
    const char* formula;
    Value expected;
};

class Evaluate : public ::testing::Test {
protected:
    // The sheets come first because the identifiers AddSheet returns are part of the key of the
    // cells written next. A4 is left unwritten on purpose: the tables use it as the empty cell.
    Evaluate() {
        calc = book.AddSheet(QStringLiteral("Calc"));
        taux = book.AddSheet(QStringLiteral("Taux"));
        book.SetNumber(calc, 1, 1, 2);
        book.SetNumber(calc, 2, 1, 3);
        book.SetText(calc, 3, 1, QStringLiteral("x"));
        // SetFormula stores no value itself; the #N/A that other formulas read from A5 comes from
        // the book's recalculation manager.
        book.SetFormula(calc, 5, 1, QStringLiteral("NA()"));
        book.SetText(calc, 6, 1, QStringLiteral("12.5"));
        book.Set(CellKey{calc, 7, 1}, Value::Boolean(true));
        for (int r = 1; r <= 4; ++r)
            book.SetNumber(calc, r, 2, r * 10);
        const char* fruits[] = {"pomme", "Poire", "prune", "abricot"};
        for (int r = 1; r <= 4; ++r)
            book.SetText(calc, r, 3, QString::fromUtf8(fruits[r - 1]));
        // A real zero, to set against the empty A4: both give #DIV/0! as a divisor, but only A4 is
        // blank.
        book.SetNumber(calc, 1, 4, 0);
        book.SetNumber(taux, 4, 2, 19.6);
        book.Define(QStringLiteral("MO01"), QStringLiteral("12.500000"));
        book.Define(QStringLiteral("ENV_Nom"), QStringLiteral("\"Rue.dvz\""));
        book.Define(QStringLiteral("PxNet"), QStringLiteral("Taux!$B$4"));
        book.Define(QStringLiteral("Zone"), QStringLiteral("Calc!$B$1:$B$4"));
        // A name that reads itself. Evaluating it has to end with #NAME? instead of recursing
        // without end.
        book.Define(QStringLiteral("Boucle"), QStringLiteral("Boucle+1"));
    }
    // The default place is E10, clear of the filled cells and below row 4. That is why ROW() is
    // expected to be 10 and COLUMN() 5, and why a test of a range read as a single value passes a
    // row of its own. The same cell serves for compiling and evaluating, so relative references
    // are not displaced.
    Value Eval(const char* text, int row = 10, int col = 5) {
        const CellKey at{calc, row, col};
        return Formula::Compile(QString::fromUtf8(text), at, book).Evaluate(at, book);
    }
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const Value v = Eval(c.formula);
            // Two numbers may differ by a few units in the last place, as EXPECT_DOUBLE_EQ allows.
            // Anything else, including a number where an error was expected, must be equal, and
            // the failure shows what the formula gave.
            if (c.expected.IsNumber() && v.IsNumber())
                EXPECT_DOUBLE_EQ(v.NumberValue(), c.expected.NumberValue()) << c.formula;
            else
                EXPECT_EQ(v, c.expected) << c.formula << " gave " << v.DisplayText().toStdString();
        }
    }
    MemoryBook book;
    int calc = 0, taux = 0;
};

// Operators of one level group from the left, even powers: 2^3^2 is (2^3)^2 = 64. Unary minus and
// percent bind tighter than the power, so -2^2 is 4 and -5%^2 is (-0.05)^2 = 0.0025. Joining comes
// after addition and before comparison: 1+2&3 joins 3 and 3 into "33".
TEST_F(Evaluate, OperatorsAndPrecedence) {
    // Comparison does not convert: 1&2=12 sets the text "12" against the number 12 and is false.
    // Numbers rank below texts and texts below logicals, letter case is ignored, and an empty cell
    // equals both "" and 0. Arithmetic does convert, so the text "12.5" doubles to 25. With two
    // failing operands the left one decides: A3*A5 gives #VALUE! from the text, not the #N/A of
    // A5.
    Check({
        {"1+2*3", Num(7)},
        {"(1+2)*3", Num(9)},
        {"2^3^2", Num(64)},
        {"-2^2", Num(4)},
        {"2*-3", Num(-6)},
        {"50%", Num(0.5)},
        {"-5%^2", Num(0.0025)},
        {"10-4-3", Num(3)},
        {"12/4/3", Num(1)},
        {"1+2&3", Txt("33")},
        {"1&2=12", Bool(false)},
        {"\"12\"=1&2", Bool(true)},
        {"1<2=TRUE", Bool(true)},
        {"\"T.V.A. (\"&Taux!B4*1&\" %)\"", Txt("T.V.A. (19.6 %)")},
        {"1/3&\"\"", Txt("0.333333333333333")},
        {"A4&\"|\"", Txt("|")},
        {"A4+1", Num(1)},
        {"A6*2", Num(25)},
        {"A3*2", Err(ErrorCode::Value)},
        {"\"abc\"=\"ABC\"", Bool(true)},
        {"A4=\"\"", Bool(true)},
        {"A4=0", Bool(true)},
        {"\"b\">\"A\"", Bool(true)},
        {"1<\"a\"", Bool(true)},
        {"\"z\"<TRUE", Bool(true)},
        {"A1/D1", Err(ErrorCode::Div0)},
        {"A1/A4", Err(ErrorCode::Div0)},
        {"A5+1", Err(ErrorCode::NA)},
        {"A3*A5", Err(ErrorCode::Value)},
        {"A5&\"x\"", Err(ErrorCode::NA)},
        {"A5=1", Err(ErrorCode::NA)},
        {"0^0", Err(ErrorCode::Num)},
        {"(-8)^0.5", Err(ErrorCode::Num)},
        {"A7+1", Num(2)},
    });
}

// A cell read alone or two cells under an arithmetic operator are read without the evaluation
// stack: each pair of kinds of cell gives what the general evaluation gives, which a unary plus
// in front of the first operand, reading it as a value, takes.
TEST_F(Evaluate, CellsReadAloneOrByAnOperatorGiveWhatTheGeneralEvaluationGives) {
    // One cell of each kind, plus a reference to the other sheet, an absolute one and Z99, which
    // is never written. Eleven cells on either side of four operators make 484 pairs.
    const char* cells[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "D1", "Taux!B4", "$B$2", "Z99"};
    const char* ops[] = {"+", "-", "*", "/"};
    for (const char* l : cells) {
        // The comparison is exact here, with no tolerance for numbers: both ways of reading must
        // give the identical value.
        EXPECT_EQ(Eval(l), Eval(QStringLiteral("+%1").arg(QLatin1String(l)).toUtf8().constData())) << l;
        for (const char* op : ops)
            for (const char* r : cells) {
                const QString quick = QStringLiteral("%1%2%3").arg(QLatin1String(l), QLatin1String(op), QLatin1String(r));
                const QString general = QLatin1Char('+') + quick;
                EXPECT_EQ(Eval(quick.toUtf8().constData()), Eval(general.toUtf8().constData())) << quick.toStdString();
            }
    }
    // The loop above would still pass if both ways were wrong alike, so these fixed results pin
    // the values themselves.
    Check({{"A1+A2", Num(5)}, {"A2-A1", Num(1)}, {"A1*A6", Num(25)}, {"A1/D1", Err(ErrorCode::Div0)},
           {"A1*A3", Err(ErrorCode::Value)}, {"A5+A1", Err(ErrorCode::NA)}, {"A4", Num(0)}, {"A3", Txt("x")},
           {"A7", Bool(true)}, {"Taux!B4*A1", Num(39.2)}});
}

// From row 3, B1:B4 stands for B3, so the result is 30*2 = 60. Row 9 has no cell in the range and
// gives #VALUE!.
TEST_F(Evaluate, RangeAsValueTakesTheCellOfTheSameRow) {
    EXPECT_EQ(Eval("B1:B4*2", 3, 5), Num(60));
    EXPECT_EQ(Eval("B1:B4*2", 9, 5), Err(ErrorCode::Value));
    EXPECT_EQ(Eval("A4", 1, 5), Num(0)); // an empty cell's formula result is 0
}

TEST_F(Evaluate, WholeColumnsRowsAndIntersections) {
    // Whole rows add up what they hold: row 1 gives 2+10+0 and row 2 gives 3+20, hence 35. A space
    // between references intersects them: B1:B4 and B3:C9 share B3:B4, hence 70. References of one
    // sheet with nothing in common give #NULL!, while references of two sheets, or an operand that
    // is no reference such as MO01, give #VALUE!.
    Check({
        {"SUM(B:B)", Num(100)},
        {"SUM(A:B)", Err(ErrorCode::NA)},
        {"COUNTA(C:C)", Num(4)},
        {"SUM(1:2)", Num(35)},
        {"SUM($2:$2)", Num(23)},
        {"SUM(B1:B4 B3:C9)", Num(70)},
        {"B1:B4 A3:B3", Num(30)},
        {"SUM(B:B 3:4)", Num(70)},
        {"SUM(B1:B2 B3:B4)", Err(ErrorCode::Null)},
        {"SUM(B1:B2 Taux!B1:B9)", Err(ErrorCode::Value)},
        {"(B1:B4) (A2:C2)", Num(20)},
        {"MO01 B1", Err(ErrorCode::Value)},
        {"SUM(Zone Calc!B2:B3)", Num(50)},
        {"MATCH(\"prune\",C:C,0)", Num(3)},
        {"VLOOKUP(30,B:C,2,FALSE)", Txt("prune")},
    });
    EXPECT_EQ(Eval("B:B*2", 3, 5), Num(60)); // a whole column read through the formula's row
}

// A list of references in parentheses is read area by area; anything else than references of one
// sheet in it is #VALUE!.
TEST_F(Evaluate, ReferenceLists) {
    // A cell listed twice counts twice, so (A1,A1) sums to 4. An intersection is taken with each
    // area in turn: (B1:B4,C1:C4) with B2:C3 leaves B2:B3 and C2:C3, and the texts add nothing to
    // 50. The fourth argument of INDEX chooses the area, the first by default, and #REF! answers
    // an area past the last. An error met inside a list wins over the #VALUE! for a non-reference,
    // as A1/D1 shows.
    Check({
        {"SUM((A1:A2,B1:B4))", Num(105)},
        {"SOMME((A1,A1))", Num(4)},
        {"COUNT((A1:A7,B1:B2))", Num(4)},
        {"COUNTA((C1:C4,A3))", Num(5)},
        {"MAX((B1:B2,A1:A2))", Num(20)},
        {"AVERAGE((A1,B1),A2)", Num(5)},
        {"AND((A7,A1))", Bool(true)},
        {"SUM((A1:A7,B1))", Err(ErrorCode::NA)},
        {"SUM((Zone,A1))", Num(102)},
        {"SUM(Zone,(A1,A2))", Num(105)},
        {"SUM((B1:B4,C1:C4) B2:C3)", Num(50)},
        {"SUM((B1,B2) C1:C4)", Err(ErrorCode::Null)},
        {"SUM(IF(1,(B1,B4),0))", Num(50)},
        {"INDEX((B1:B4,C1:C4),2,1,2)", Txt("Poire")},
        {"INDEX((B1:B4,C1:C4),2,1)", Num(20)},
        {"INDEX((B1:B4,C1:C4),2,1,3)", Err(ErrorCode::Ref)},
        {"(A1,B1)+1", Err(ErrorCode::Value)},
        {"(A1,B1)", Err(ErrorCode::Value)},
        {"SUM((A1,Taux!B4))", Err(ErrorCode::Value)},
        {"SUM((A1,5))", Err(ErrorCode::Value)},
        {"SUM((A1,A1/D1))", Err(ErrorCode::Div0)},
        {"VLOOKUP(20,(B1:C4,B1:C4),2,0)", Err(ErrorCode::Value)},
        {"ROW((B2,B3))", Err(ErrorCode::Value)},
    });
}

// The sheet in front of a name has to exist but does not redirect the name: Taux!Zone still sums
// the cells on Calc to 100. A missing sheet gives #REF!, a missing name on an existing sheet
// #NAME?.
TEST_F(Evaluate, SheetQualifiedNames) {
    Check({
        {"Calc!MO01*2", Num(25)},
        {"Taux!PxNet", Num(19.6)},
        {"SUM(Taux!Zone)", Num(100)},
        {"Absente!MO01", Err(ErrorCode::Ref)},
        {"Taux!Inconnu", Err(ErrorCode::Name)},
    });
}

// Names are found whatever their case, and can stand for a number, a text, a cell or an area. An
// unknown name and an unknown function both give #NAME?.
TEST_F(Evaluate, NamesAndSheets) {
    Check({
        {"MO01*2", Num(25)},
        {"mo01", Num(12.5)},
        {"ENV_Nom", Txt("Rue.dvz")},
        {"ROUND(100*PxNet/100,2)", Num(19.6)},
        {"SUM(Zone)", Num(100)},
        {"Inconnu+1", Err(ErrorCode::Name)},
        {"Boucle", Err(ErrorCode::Name)},
        {"Absente!A1", Err(ErrorCode::Ref)},
        {"Taux!#REF!", Err(ErrorCode::Ref)},
        {"MYSTERY(1)", Err(ErrorCode::Name)},
    });
}

// Text and logicals count when written as arguments but not when read from cells:
// SUM(A1,A3:A4,"4",TRUE) is 2+4+1 = 7, and COUNT(A1:A7) finds just A1 and A2. An error in a cell
// still passes through SUM.
TEST_F(Evaluate, MathFunctions) {
    // Rounding works on the decimal value one reads, not on its binary form: 2.675 is stored
    // slightly below itself yet rounds to 2.68, and 0.1+0.2 rounds up to 0.3, not 0.4. Halves move
    // away from zero. INT goes down (-1.5 to -2) where TRUNC cuts toward zero, and MOD takes the
    // sign of the divisor.
    Check({
        {"SUM(A1:A7)", Err(ErrorCode::NA)},
        {"SUM(A1:A4)", Num(5)},
        {"SUM(A1,A3:A4,\"4\",TRUE)", Num(7)},
        {"SUM(A3)", Num(0)},
        {"SUM(\"x\")", Err(ErrorCode::Value)},
        {"SUM(L4:L103)", Num(0)},
        {"SUM(B1:B4)/2", Num(50)},
        {"ROUND(2.675,2)", Num(2.68)},
        {"ROUND(-2.675,2)", Num(-2.68)},
        {"ROUND(1.005,2)", Num(1.01)},
        {"ROUND(1234.5,-1)", Num(1230)},
        {"ROUND(1235,-1)", Num(1240)},
        {"ROUND(1000*19.6/100,2)", Num(196)},
        {"ROUND(1196*6.55957,2)", Num(7845.25)},
        {"ROUND(A3,2)", Err(ErrorCode::Value)},
        {"ROUND(A5,2)", Err(ErrorCode::NA)},
        {"ROUND(A4)", Num(0)},
        {"ROUNDUP(1.201,2)", Num(1.21)},
        {"ROUNDUP(-1.201,2)", Num(-1.21)},
        {"ROUNDUP(0.1+0.2,1)", Num(0.3)},
        {"ROUNDDOWN(1.299,2)", Num(1.29)},
        {"ROUNDDOWN(-1.299,1)", Num(-1.2)},
        {"INT(-1.5)", Num(-2)},
        {"TRUNC(-1.57,1)", Num(-1.5)},
        {"ABS(-3)", Num(3)},
        {"MIN(B1:B4,5)", Num(5)},
        {"MAX(B1:B4)", Num(40)},
        {"MAX(C1:C4)", Num(0)},
        {"AVERAGE(B1:B4)", Num(25)},
        {"AVERAGE(C1:C4)", Err(ErrorCode::Div0)},
        {"COUNT(A1:A7)", Num(2)},
        {"COUNT(1,\"2\",\"x\",TRUE)", Num(3)},
        {"COUNTA(A1:A7)", Num(6)},
        {"PRODUCT(B1:B2,2)", Num(400)},
        {"MOD(-3,2)", Num(1)},
        {"MOD(5,0)", Err(ErrorCode::Div0)},
        {"SQRT(16)", Num(4)},
        {"SQRT(-1)", Err(ErrorCode::Num)},
        {"POWER(2,10)", Num(1024)},
        {"PI()", Num(3.14159265358979323846)},
    });
}

// IF gives only the chosen branch, so an error in the other does not show. A missing third
// argument yields FALSE, an argument left blank yields 0. AND skips texts and empty cells in a
// range, but a range with nothing to judge is #VALUE!. CHOOSE can hand back a reference, which SUM
// then reads as an area: 10+20 = 30.
TEST_F(Evaluate, LogicalAndInformationFunctions) {
    Check({
        {"IF(A1>1,\"oui\",\"non\")", Txt("oui")},
        {"SI(A4<>\"\",1,0)", Num(0)},
        {"IF(A1<>\"\",1,0)", Num(1)},
        {"IF(D1<>0,A1/D1,\"ATTENTION\")", Txt("ATTENTION")},
        {"IF(0,1)", Bool(false)},
        {"IF(1,,2)", Num(0)},
        {"IF(A5,1,2)", Err(ErrorCode::NA)},
        {"IF(A3,1,2)", Err(ErrorCode::Value)},
        {"IF(1,2,NA())", Num(2)},
        {"AND(1,TRUE,A7)", Bool(true)},
        {"AND(A1:A4)", Bool(true)},
        {"OR(0,FALSE)", Bool(false)},
        {"OU(0,1)", Bool(true)},
        {"AND(C1:C4)", Err(ErrorCode::Value)},
        {"AND(A1:A7)", Err(ErrorCode::NA)},
        {"NOT(0)", Bool(true)},
        {"NON(\"x\")", Err(ErrorCode::Value)},
        {"TRUE()", Bool(true)},
        {"FAUX()", Bool(false)},
        {"ISERROR(A1/D1)", Bool(true)},
        {"ESTERREUR(A1)", Bool(false)},
        {"ISNA(A5)", Bool(true)},
        {"ISNA(A1/D1)", Bool(false)},
        {"ISBLANK(A4)", Bool(true)},
        {"ISBLANK(\"\")", Bool(false)},
        {"ISNUMBER(A6)", Bool(false)},
        {"ISNUMBER(A1)", Bool(true)},
        {"ISTEXT(A3)", Bool(true)},
        {"NA()", Err(ErrorCode::NA)},
        {"ROW()", Num(10)},
        {"LIGNE(B7)", Num(7)},
        {"COLUMN()", Num(5)},
        {"COLUMN(AA1:AC3)", Num(27)},
        {"ROW(5)", Err(ErrorCode::Value)},
        {"CHOOSE(2,\"a\",\"b\",\"c\")", Txt("b")},
        {"CHOISIR(4,\"a\",\"b\",\"c\")", Err(ErrorCode::Value)},
        {"SUM(CHOOSE(1,B1:B2,B3:B4))", Num(30)},
    });
}

TEST_F(Evaluate, LookupFunctions) {
    // Table B1:C4: numbers 10..40 with their fruits.
    Check({
        {"VLOOKUP(20,B1:C4,2,FALSE)", Txt("Poire")},
        {"VLOOKUP(25,B1:C4,2)", Txt("Poire")},
        {"VLOOKUP(5,B1:C4,2)", Err(ErrorCode::NA)},
        {"RECHERCHEV(99,B1:C4,2,0)", Err(ErrorCode::NA)},
        {"VLOOKUP(20,B1:C4,3,0)", Err(ErrorCode::Ref)},
        {"VLOOKUP(20,B1:C4,0,0)", Err(ErrorCode::Value)},
        {"VLOOKUP(A5,B1:C4,2,0)", Err(ErrorCode::NA)},
        {"HLOOKUP(20,B2:C3,2,FALSE)", Num(30)},
        {"HLOOKUP(\"POIRE\",C2:C3,2,FALSE)", Txt("prune")},
        {"INDEX(B1:C4,3,2)", Txt("prune")},
        {"INDEX(B1:B4,2)", Num(20)},
        {"SUM(INDEX(B1:C4,0,1))", Num(100)},
        {"INDEX(B1:C4,5,1)", Err(ErrorCode::Ref)},
        {"MATCH(30,B1:B4,0)", Num(3)},
        {"EQUIV(35,B1:B4)", Num(3)},
        {"MATCH(\"p*e\",C1:C4,0)", Num(1)},
        {"MATCH(\"pr?ne\",C1:C4,0)", Num(3)},
        {"MATCH(\"kiwi\",C1:C4,0)", Err(ErrorCode::NA)},
        {"SUMIF(B1:B4,\">15\")", Num(90)},
        {"SOMME.SI(C1:C4,\"p*\",B1:B4)", Num(60)},
        {"SUMIF(C1:C4,\"POIRE\",B1:B4)", Num(20)},
        {"COUNTIF(B1:B4,\"<>20\")", Num(3)},
        {"NB.SI(A1:A7,\"\")", Num(1)},
        {"COUNTIF(B1:B4,30)", Num(1)},
        {"COUNTIF(C1:C4,\">p\")", Num(3)},
    });
}

// Lengths and positions count characters from 1: a start past the end gives an empty text, a start
// of 0 #VALUE!. In TEXT the second section of a format serves negatives and supplies its own sign,
// so -5 becomes "(5.00)", and the third serves zero. FIXED with -2 decimals rounds to hundreds,
// and its third argument drops the thousands separators.
TEST_F(Evaluate, TextFunctions) {
    Check({
        {"LEFT(\"Sous total\",4)", Txt("Sous")},
        {"GAUCHE(\"abc\")", Txt("a")},
        {"RIGHT(\"abc\",2)", Txt("bc")},
        {"LEFT(\"abc\",-1)", Err(ErrorCode::Value)},
        {"MID(\"abcdef\",2,3)", Txt("bcd")},
        {"STXT(\"abc\",5,2)", Txt("")},
        {"MID(\"abc\",0,2)", Err(ErrorCode::Value)},
        {"LEN(\"été\")", Num(3)},
        {"LEN(A4)", Num(0)},
        {"LEN(A5)", Err(ErrorCode::NA)},
        {"UPPER(\"exprimés\")", Txt("EXPRIMÉS")},
        {"LOWER(\"ABC\")", Txt("abc")},
        {"TRIM(\"  a   b  \")", Txt("a b")},
        {"CONCATENATE(\"a\",1.5,TRUE)", Txt("a1.5TRUE")},
        {"TEXT(1234.567,\"#,##0.00\")", Txt("1,234.57")},
        {"TEXTE(0.256,\"0.0%\")", Txt("25.6%")},
        {"TEXT(5,\"0000\")", Txt("0005")},
        {"TEXT(-5,\"0.00;(0.00)\")", Txt("(5.00)")},
        {"TEXT(0,\"0.00;-0.00;\"\"Non forcé\"\"\")", Txt("Non forcé")},
        {"TEXT(45000,\"dd/mm/yyyy\")", Txt("15/03/2023")},
        {"TEXT(45000.75,\"hh:mm\")", Txt("18:00")},
        {"TEXT(\"x\",\"0.00\")", Txt("x")},
        {"VALUE(\"12.5\")", Num(12.5)},
        {"CNUM(\"abc\")", Err(ErrorCode::Value)},
        {"FIXED(1234.567)", Txt("1,234.57")},
        {"CTXT(1234.567,1,TRUE)", Txt("1234.6")},
        {"FIXED(1234.567,-2)", Txt("1,200")},
    });
}

TEST_F(Evaluate, DateFunctions) {
    // Fixes the clock so TODAY and NOW have known answers: 45000 is 15 March 2023 and .75 is
    // 18:00. TODAY drops the fraction. DATE carries parts out of range: month 14 of 2023 is
    // February 2024, and day 0 of March 2024 is 29 February.
    book.now = 45000.75;
    Check({
        {"DATE(2023,3,15)", Num(45000)},
        {"DATE(2023,14,1)", Num(45323)},
        {"DATE(2024,3,0)", Num(45351)},
        {"YEAR(45000)", Num(2023)},
        {"ANNEE(45000)", Num(2023)},
        {"MONTH(45000)", Num(3)},
        {"JOUR(45000)", Num(15)},
        {"DAY(-1)", Err(ErrorCode::Num)},
        {"TODAY()", Num(45000)},
        {"MAINTENANT()", Num(45000.75)},
        {"YEAR(\"x\")", Err(ErrorCode::Value)},
    });
}

} // namespace
