/*
 * Compiles formula text against an in-memory workbook and checks what comes back out of the
 * compiled form: its text, its referenced areas, the names it uses and whether it is volatile. The
 * usual path is a round trip, Formula::Compile and then ToText, in A1 or R1C1 notation. The cell
 * the formula is written at goes into both calls, because relative references are resolved from
 * it. Sheet ids come from the workbook, which also supplies the sheet names for both directions.
 * The last tests skip the workbook and check function aliases and reference spelling directly.
 */
#include "tests/platform/sheet/formula/MemoryBook.h"

#include "platform/basic/Error.h"
#include "platform/sheet/formula/FunctionRepository.h"

#include <gtest/gtest.h>

using namespace formulatest;

namespace {

// The three sheet names cover different spellings: a plain one, one whose space forces quotes, and
// one with an accented letter that needs none.
class FormulaText : public ::testing::Test {
protected:
    FormulaText() {
        s1 = book.AddSheet(QStringLiteral("Edition"));
        s2 = book.AddSheet(QStringLiteral("Champs Utilisateurs"));
        s3 = book.AddSheet(QStringLiteral("Quantités"));
    }
    // Both steps use the same cell, C5 (row 5, column 3), and the same notation, so relative
    // references come back as written. An error thrown while compiling passes through to the
    // caller, which the refused cases rely on.
    QString Canonical(const QString& text, Notation n = Notation::A1) {
        const CellKey at{s1, 5, 3};
        return Formula::Compile(text, at, book, n).ToText(at, book, n);
    }
    MemoryBook book;
    int s1 = 0, s2 = 0, s3 = 0;
};

TEST_F(FormulaText, ReadsBackInCanonicalForm) {
    // Spelling is normalised but unknown parts survive: B2:A1 becomes A1:B2 with its corners put
    // in order, 12.500000 becomes 12.5, and a workbook prefix in brackets is dropped. An unknown
    // function, a defined name or a missing sheet such as Absente stays as typed.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"IF(E4<>0,ROUND((E4-C4)/E4,4),0)", "IF(E4<>0,ROUND((E4-C4)/E4,4),0)"},
        {"if( $M$1 = 0 , AM7 , na() )", "IF($M$1=0,AM7,NA())"},
        {"SI(A1>0;1;0)", ""}, // ";" is not the stored separator
        {"SOMME(O4:O103)", "SUM(O4:O103)"},
        {"Sum(U13:U20)", "SUM(U13:U20)"},
        {"ARRONDI.SUP(A1,2)+ARRONDI.INF(A2,1)+ENT(A3)", "ROUNDUP(A1,2)+ROUNDDOWN(A2,1)+INT(A3)"},
        {"ANNÉE(A1)&CONCATÉNER(\"a\",\"b\")", "YEAR(A1)&CONCATENATE(\"a\",\"b\")"},
        {"ROUND(I104+Personnel!K104,-1)", "ROUND(I104+Personnel!K104,-1)"},
        {"(S2!$C$10-1.0000001)", "(S2!$C$10-1.0000001)"},
        {"12.500000*MO03", "12.5*MO03"},
        {"Quantités!$AA$1", "Quantités!$AA$1"},
        {"'Champs Utilisateurs'!$B$4", "'Champs Utilisateurs'!$B$4"},
        {"Champs Utilisateurs!$B$4*2", "'Champs Utilisateurs'!$B$4*2"},
        {"SUM(Champs Utilisateurs!B4:B9)", "SUM('Champs Utilisateurs'!B4:B9)"},
        {"'[F1Book1(1)]Edition'!C5", "Edition!C5"},
        {"[F1Book1]Edition!C5+1", "Edition!C5+1"},
        {"\"T.V.A. (\"&K2&\" %)\"", "\"T.V.A. (\"&K2&\" %)\""},
        {"\"dit \"\"oui\"\"\"", "\"dit \"\"oui\"\"\""},
        {"-A1^2+5%*B$3", "-A1^2+5%*B$3"},
        {"A1>=B1", "A1>=B1"},
        {"TRUE<>faux", "TRUE<>FALSE"},
        {"IF(A1,,2)", "IF(A1,,2)"},
        {"MYSTERY(A1,\"x\")+Inconnue.Fonction()", "MYSTERY(A1,\"x\")+Inconnue.Fonction()"},
        {"B2:A1", "A1:B2"},
        {"#N/A+#ref!", "#N/A+#REF!"},
        {"Edition!#REF!", "Edition!#REF!"},
        {"PxNetFourn._ACIER_E_CO_M_5P*GES_Numéro_AQ", "PxNetFourn._ACIER_E_CO_M_5P*GES_Numéro_AQ"},
        {"1E+20+0.000001", "1E+20+0.000001"},
        {"Absente!A1", "Absente!A1"},
        {"SUM(a:a)+SUM($B:$D)", "SUM(A:A)+SUM($B:$D)"},
        {"SUM(3:1)+SUM($2:$5)", "SUM(1:3)+SUM($2:$5)"},
        {"SUM(Quantités!C:C)*Champs Utilisateurs!2:2", "SUM(Quantités!C:C)*'Champs Utilisateurs'!2:2"},
        {"SUM(A1:C3  B2:D4)", "SUM(A1:C3 B2:D4)"},
        {"A:A 5:5+1", "A:A 5:5+1"},
        {"Edition!MO01*2+'Champs Utilisateurs'!ENV_Nom", "Edition!MO01*2+'Champs Utilisateurs'!ENV_Nom"},
        {"Absente!PxNetFourn._ACIER", "Absente!PxNetFourn._ACIER"},
        {"SUM((A1:A3,C1:C3))", "SUM((A1:A3,C1:C3))"},
        {"SUM( ( A1 , Edition!B2:B3 , C:C ) )*2", "SUM((A1,Edition!B2:B3,C:C))*2"},
        {"INDEX((A1:B2,D1:E2),1,1,2)", "INDEX((A1:B2,D1:E2),1,1,2)"},
        {"((A1,B1))", "((A1,B1))"},
        {"SUM((A1,B1) B1:B2)", "SUM((A1,B1) B1:B2)"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        // An empty expected text marks a formula that must be refused. Any basic::Error passes
        // here; the next test checks the error number.
        if (!*c.out) {
            EXPECT_THROW(Canonical(in), basic::Error) << c.in;
            continue;
        }
        EXPECT_EQ(Canonical(in), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST_F(FormulaText, InvalidTextsFailWithTheFormulaError) {
    // The limits are tried just outside the grid: IW is column 257, and rows start at 1 and end at
    // 65536. A1:B and 1:B mix a cell, a row and a column in one range; ROUND() and NA(1) have a
    // wrong number of arguments.
    const char* cases[] = {
        "",      "1+",  "(1",  "SUM(1",     "1)",      "\"open",  "A1:",           "#BAD!",   "IF(1)",
        "NA(1)", "$A",  "1 2", "'Sheet'A1", "A1 ! B2", "ROUND()", "3..4",          "@A1",     "A1:B",
        "A:B1",  "1:B", "A:",  "IW:IW",     "0:3",     "1:65537", "Edition!$MO01", "A1 \"x\""};
    for (const char* c : cases) {
        try {
            Formula::Compile(QString::fromUtf8(c), CellKey{s1, 1, 1}, book);
            // Without this failure, a text that compiles would throw nothing and the case would
            // pass unnoticed.
            ADD_FAILURE() << "accepted: " << c;
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), kErrInvalidFormula) << c;
        }
    }
}

TEST_F(FormulaText, AcceptsTwoHundredFiftyFiveCharacters) {
    QString text = QStringLiteral("A1");
    // The length grows by 3 from 2 and leaves the loop at 251; the five characters added after it
    // make 256.
    while (text.size() < 250)
        text += QStringLiteral("+A1");
    text += QStringLiteral("+1234");
    ASSERT_GE(text.size(), 255);
    EXPECT_EQ(Canonical(text), text);
}

TEST_F(FormulaText, RendersAndReadsR1C1) {
    const CellKey at{s1, 5, 3};
    const Formula f = Formula::Compile(QStringLiteral("A4+$B$2+C$5+SUM($D6:E7)"), at, book);
    const QString r1c1 = f.ToText(at, book, Notation::R1C1);
    // Seen from C5, A4 is one row up and two columns left, hence R[-1]C[-2]. An absolute part
    // becomes a plain number, so $D6 gives R[1]C4, and a zero offset is left out, so C$5 gives
    // R5C.
    EXPECT_EQ(r1c1, QStringLiteral("R[-1]C[-2]+R2C2+R5C+SUM(R[1]C4:R[2]C[2])"));
    // Reading back needs the same cell, since the bracketed offsets have no meaning without it.
    const Formula back = Formula::Compile(r1c1, at, book, Notation::R1C1);
    EXPECT_EQ(back.ToText(at, book), QStringLiteral("A4+$B$2+C$5+SUM($D6:E7)"));
    EXPECT_EQ(Formula::Compile(QStringLiteral("RC+R[1]C[1]"), at, book, Notation::R1C1).ToText(at, book),
              QStringLiteral("C5+D6"));
}

// Whole rows and columns are written as lines (R1:R3, C2:C4), not as rectangles; both forms read
// back, the rectangle as a rectangle. Written at C5.
TEST_F(FormulaText, WholeRowsAndColumnsInR1C1) {
    const CellKey at{s1, 5, 3};
    const struct {
        const char* a1;
        const char* r1c1;
    } cases[] = {
        {"SUM($1:$3)", "SUM(R1:R3)"},
        {"SUM($B:$D)", "SUM(C2:C4)"},
        {"SUM(4:6)", "SUM(R[-1]:R[1])"},
        {"SUM(C:C)+SUM(5:5)", "SUM(C)+SUM(R)"},
        {"SUM($5:$5)", "SUM(R5)"},
        {"SUM(A:$C)", "SUM(C[-2]:C3)"},
        {"Quantités!$2:$2*2", "Quantités!R2*2"},
        {"SUM($A$1:$IV$65536)", "SUM(R1C1:R65536C256)"},
        {"SUM((A:A,$1:$2))", "SUM((C[-2],R1:R2))"},
        {"R2D2+1", "R2D2+1"},
    };
    // Each pair is checked in both directions. From C5, 4:6 becomes R[-1]:R[1], and A:$C becomes
    // C[-2]:C3, with one relative end and one absolute. R2D2 is a reference in neither notation
    // and passes through unchanged.
    for (const auto& c : cases) {
        const QString a1 = QString::fromUtf8(c.a1);
        const QString r1c1 = QString::fromUtf8(c.r1c1);
        EXPECT_EQ(Formula::Compile(a1, at, book).ToText(at, book, Notation::R1C1), r1c1) << c.a1;
        EXPECT_EQ(Formula::Compile(r1c1, at, book, Notation::R1C1).ToText(at, book), a1) << c.r1c1;
    }
    // A line and a rectangle over the same cells stay what they were written as.
    const Formula line = Formula::Compile(QStringLiteral("SUM(C2)"), at, book, Notation::R1C1);
    const Formula rect = Formula::Compile(QStringLiteral("SUM(R1C2:R65536C2)"), at, book, Notation::R1C1);
    // Both cover rows 1 to 65536 of column 2, so the areas are equal; only the wholeCols flag
    // tells the two spellings apart when the text is written again.
    EXPECT_EQ(line.References(s1), rect.References(s1));
    EXPECT_TRUE(line.Refs()[0].wholeCols);
    EXPECT_FALSE(rect.Refs()[0].wholeCols);
    // R[-5] fails because of the cell it is written at: row 5 minus 5 is row 0. R1:C3 joins a row
    // to a column, and R1:R3C3 a row to a cell.
    for (const char* bad : {"R0", "C257", "R1:C3", "R[-5]", "SUM(R1:R3C3)", "R65537"}) {
        EXPECT_THROW(Formula::Compile(QString::fromUtf8(bad), at, book, Notation::R1C1), basic::Error) << bad;
    }
}

TEST_F(FormulaText, RenamedSheetShowsItsNewName) {
    const CellKey at{s1, 1, 1};
    const Formula f = Formula::Compile(QStringLiteral("Quantités!A1+1"), at, book);
    // Stands for the workbook after a rename: one id answers with a new name and the rest is
    // passed on to the base, which must outlive this object.
    struct Renamed : SheetNames {
        const SheetNames& base;
        int id;
        explicit Renamed(const SheetNames& b, int i) : base(b), id(i) {}
        std::optional<int> SheetIdOf(const QString& n) const override { return base.SheetIdOf(n); }
        QString SheetNameOf(int s) const override {
            return s == id ? QStringLiteral("Quantités 2") : base.SheetNameOf(s);
        }
    } renamed(book, s3);
    // The formula was compiled under the old name, so the new one can only come from the sheet id
    // it keeps. The quotes appear because the new name has a space.
    EXPECT_EQ(f.ToText(at, renamed), QStringLiteral("'Quantités 2'!A1+1"));
}

TEST_F(FormulaText, ListsReferencesAndNames) {
    const Formula f = Formula::Compile(QStringLiteral("SUM(A1:B3)+Edition!C4*MO01+#REF!+Absente!A1+mo01"),
                                       CellKey{s2, 1, 1}, book);
    // The sheet passed in is the one given to references written without a sheet name, here A1:B3.
    const std::vector<Area> refs = f.References(s2);
    // MO01, #REF! and the reference to the missing sheet yield no area. The assertion stops the
    // test before the indexing below could run past the end.
    ASSERT_EQ(refs.size(), 2u);
    // Rect takes first row, first column, last row, last column, so A1:B3 is 1, 1, 3, 2.
    EXPECT_EQ(refs[0], (Area{s2, Rect{1, 1, 3, 2}}));
    EXPECT_EQ(refs[1], (Area{s1, Rect{4, 3, 4, 3}}));
    // Names are compared without regard to case: the formula has MO01 and mo01, and Mo01 finds
    // them.
    EXPECT_TRUE(f.UsesName(QStringLiteral("Mo01")));
    EXPECT_FALSE(f.UsesName(QStringLiteral("MO02")));
    EXPECT_FALSE(f.IsVolatile());
    EXPECT_TRUE(Formula::Compile(QStringLiteral("NOW()+1"), CellKey{s1, 1, 1}, book).IsVolatile());
}

TEST_F(FormulaText, WholeColumnsAndRowsCoverTheSheet) {
    // The last term is an intersection of a name and a cell: the name is reported by UsesName, and
    // only A1 is listed as an area.
    const Formula f =
        Formula::Compile(QStringLiteral("SUM(B:C)+SUM(Edition!$4:7)+MO01 A1"), CellKey{s2, 1, 1}, book);
    const std::vector<Area> refs = f.References(s2);
    ASSERT_EQ(refs.size(), 3u);
    // A whole column runs from row 1 to kMaxRow, and a whole row from column 1 to kMaxCol, so
    // callers get ordinary rectangles.
    EXPECT_EQ(refs[0], (Area{s2, Rect{1, 2, kMaxRow, 3}}));
    EXPECT_EQ(refs[1], (Area{s1, Rect{4, 1, 7, kMaxCol}}));
    EXPECT_EQ(refs[2], (Area{s2, Rect{1, 1, 1, 1}}));
    EXPECT_TRUE(f.UsesName(QStringLiteral("MO01")));
}

// Every French name the users type reads back as its English function.
TEST(FormulaFunctionNames, FrenchNamesAreAliases) {
    // The English names at the end must find themselves, and Moyenne shows that case does not
    // matter.
    const std::pair<const char*, const char*> pairs[] = {
        {"SI", "IF"},
        {"SOMME", "SUM"},
        {"ARRONDI", "ROUND"},
        {"ARRONDI.SUP", "ROUNDUP"},
        {"ARRONDI.INF", "ROUNDDOWN"},
        {"ENT", "INT"},
        {"TRONQUE", "TRUNC"},
        {"MOYENNE", "AVERAGE"},
        {"NB", "COUNT"},
        {"NBVAL", "COUNTA"},
        {"PRODUIT", "PRODUCT"},
        {"RACINE", "SQRT"},
        {"PUISSANCE", "POWER"},
        {"ET", "AND"},
        {"OU", "OR"},
        {"NON", "NOT"},
        {"VRAI", "TRUE"},
        {"FAUX", "FALSE"},
        {"ESTERREUR", "ISERROR"},
        {"ESTNA", "ISNA"},
        {"ESTVIDE", "ISBLANK"},
        {"ESTNUM", "ISNUMBER"},
        {"ESTTEXTE", "ISTEXT"},
        {"LIGNE", "ROW"},
        {"COLONNE", "COLUMN"},
        {"CHOISIR", "CHOOSE"},
        {"RECHERCHEV", "VLOOKUP"},
        {"RECHERCHEH", "HLOOKUP"},
        {"EQUIV", "MATCH"},
        {"SOMME.SI", "SUMIF"},
        {"NB.SI", "COUNTIF"},
        {"GAUCHE", "LEFT"},
        {"DROITE", "RIGHT"},
        {"STXT", "MID"},
        {"NBCAR", "LEN"},
        {"MAJUSCULE", "UPPER"},
        {"MINUSCULE", "LOWER"},
        {"SUPPRESPACE", "TRIM"},
        {"CONCATENER", "CONCATENATE"},
        {"TEXTE", "TEXT"},
        {"CNUM", "VALUE"},
        {"CTXT", "FIXED"},
        {"AUJOURDHUI", "TODAY"},
        {"MAINTENANT", "NOW"},
        {"ANNEE", "YEAR"},
        {"MOIS", "MONTH"},
        {"JOUR", "DAY"},
        {"Moyenne", "AVERAGE"},
        {"ABS", "ABS"},
        {"MIN", "MIN"},
        {"MAX", "MAX"},
        {"MOD", "MOD"},
        {"PI", "PI"},
        {"NA", "NA"},
        {"INDEX", "INDEX"},
        {"DATE", "DATE"},
    };
    for (const auto& [fr, en] : pairs) {
        const auto id = FunctionRepository::Find(QString::fromUtf8(fr));
        // Must stop the test on a missing name, since the next line dereferences the result.
        ASSERT_TRUE(id.has_value()) << fr;
        EXPECT_STREQ(FunctionRepository::Info(*id).name, en) << fr;
    }
    // An unknown name gives an empty result rather than an error.
    EXPECT_FALSE(FunctionRepository::Find(QStringLiteral("SOMMEPROD")).has_value());
}

TEST(FormulaReferenceText, QuotesOnlyWhatNeedsQuotes) {
    // The row comes before the column: row 1, column 27 is AA1, as 27 is 26 + 1.
    EXPECT_EQ(AbsoluteCellText(QStringLiteral("Quantités"), 1, 27), QStringLiteral("Quantités!$AA$1"));
    EXPECT_EQ(AbsoluteCellText(QStringLiteral("Champs Utilisateurs"), 4, 2),
              QStringLiteral("'Champs Utilisateurs'!$B$4"));
    // An apostrophe inside a quoted sheet name is doubled.
    EXPECT_EQ(SheetPrefix(QStringLiteral("L'autre")), QStringLiteral("'L''autre'!"));
    // S2 stays bare although it also reads as a cell address, while a name made of digits is
    // quoted.
    EXPECT_EQ(SheetPrefix(QStringLiteral("S2")), QStringLiteral("S2!"));
    EXPECT_EQ(SheetPrefix(QStringLiteral("2024")), QStringLiteral("'2024'!"));
    // IV is 9 * 26 + 22 = 256, the last column. Letters are read in either case, and IW, one
    // column further, gives 0 to mean no such column.
    EXPECT_EQ(ColumnLetters(256), QStringLiteral("IV"));
    EXPECT_EQ(ColumnFromLetters(QStringLiteral("iv")), 256);
    EXPECT_EQ(ColumnFromLetters(QStringLiteral("IW")), 0);
}

} // namespace
