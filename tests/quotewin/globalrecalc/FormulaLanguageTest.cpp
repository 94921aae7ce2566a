#include "tests/quotewin/globalrecalc/EnvironFixture.h"

#include "platform/sheet/formula/FunctionRepository.h"
#include "platform/ui/TestScript.h"

#include <string>

namespace {

using testsupport::EnvironFixture;

// Workbooks written by a program of another language, read by this one: the conditional formulas
// entered again, the names of the environment given their French form.
class FormulaLanguageTest : public EnvironFixture {
protected:
    void TearDown() override {
        sheet::formula::FunctionRepository::SetFrenchNames(true);
        EnvironFixture::TearDown();
    }
};

TEST_F(FormulaLanguageTest, TheEnglishNamesOfTheCalculationSheetsTakeTheirFrenchForm) {
    Poste* w = OpenInViewE(Leaves(1), QStringLiteral("Langue"));
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Env(w);
    book.SetNumberSRC(Families, 4, 2, 321);
    book.DefinedNames().SetDefinedName(QStringLiteral("CostFamily_CABLES"), QStringLiteral("Familles!$B$4"));
    book.DefinedNames().SetDefinedName(QStringLiteral("CostManufa_UNUSED"),
                                       QStringLiteral("Fabricants!$D$4"));
    book.DefinedNames().SetDefinedName(QStringLiteral("CostUserFld_U1"),
                                       QStringLiteral("'Champs Utilisateurs'!$B$4"));
    book.DefinedNames().SetDefinedName(QStringLiteral("ENV_FileName"), QStringLiteral("\"ancien.dev\""));
    book.DefinedNames().SetDefinedName(QStringLiteral("MaZone"), QStringLiteral("Calcul1!$A$1:$C$3"));
    book.SetFormulaSRC(Calc, 20, 2, QStringLiteral("CostFamily_CABLES*2"));
    book.SetFormulaSRC(1, 5, 2, QStringLiteral("ENV_FileName"));
    book.SetFormulaSRC(1, 6, 2, QStringLiteral("CostUserFld_U1"));
    // A sheet beyond the calculation sheets keeps its formulas and so the old name.
    book.SetFormulaSRC(20, 1, 1, QStringLiteral("CostUserFld_U1"));

    w->Environment().ShouldTranslateVariables();

    EXPECT_EQ(Formula(w, Calc, 20, 2), QStringLiteral("PxNetFamille_CABLES*2"));
    EXPECT_DOUBLE_EQ(Number(w, Calc, 20, 2), 642);
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("PxNetFamille_CABLES")),
              QStringLiteral("Familles!$B$4"));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("CostFamily_CABLES")));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("CostManufa_UNUSED")));
    EXPECT_EQ(Formula(w, 1, 5, 2), QStringLiteral("ENV_NomDeFichier"));
    EXPECT_EQ(Text(w, 1, 5, 2).toUpper(), QStringLiteral("LANGUE.DEV"));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("ENV_FileName")));
    EXPECT_EQ(Formula(w, 1, 6, 2), QStringLiteral("PxNetUtilis._U1"));
    EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("CostUserFld_U1")));
    EXPECT_EQ(Formula(w, 20, 1, 1), QStringLiteral("CostUserFld_U1"));
    EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("MaZone")));
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
}

TEST_F(FormulaLanguageTest, TheConditionalFormulasOfTheLanguageAreEnteredAgain) {
    Poste* w = OpenInViewE(Leaves(1), QStringLiteral("Si"));
    ASSERT_NE(w, nullptr);
    for (bool french : {true, false}) {
        sheet::formula::FunctionRepository::SetFrenchNames(french);
        sheet::Workbook& book = Env(w);
        // A formula another program left as text, and the bill's.
        book.SetTextSRC(1, 3, 3, QStringLiteral("=SI(1>0,7,8)"));
        book.SetTextSRC(1, 4, 3, QStringLiteral("=IF(1>0,5,6)"));
        book.SetTextSRC(8, 4, 9, QStringLiteral("=SI(1>0,3,4)"));
        book.SetTextSRC(9, 4, 9, QStringLiteral("=SI(1>0,3,4)"));
        w->State().BillBook->SetTextSRC(2, 2, 30, QStringLiteral("=SI(1>0,1,2)"));
        book.SetSheet(4);
        w->SetSI(1);
        w->SetSI(0);
        EXPECT_EQ(book.HasFormulaSRC(1, 3, 3), french);
        EXPECT_EQ(book.HasFormulaSRC(1, 4, 3), !french);
        EXPECT_EQ(book.HasFormulaSRC(8, 4, 9), french);
        EXPECT_FALSE(book.HasFormulaSRC(9, 4, 9));
        EXPECT_EQ(w->State().BillBook->HasFormulaSRC(2, 2, 30), french);
        if (french) {
            EXPECT_DOUBLE_EQ(Number(w, 1, 3, 3), 7);
        }
        EXPECT_EQ(book.Sheet(), 4);
        for (int s : {1, 8, 9})
            book.Ranges().ClearCells(s, sheet::Range{1, 1, 10, 10}, sheet::ClearKind::All);
    }
}

// The conditional function is searched only in the cells whose entry can hold it: every other
// cell is left out before its formula's text is made. Each case is one cell of a bill's sheet; the
// cell is entered again, or not, as the replacement over the whole sheet enters it, and both
// workbooks end the same.
TEST_F(FormulaLanguageTest, OnlyTheCellsWhoseEntryHoldsTheConditionalFunctionAreEnteredAgain) {
    struct Case {
        const char* what;
        bool french;
        bool formula; // else the entry is a text
        QString entry;
        bool enteredAgain;
    };
    const Case cases[] = {
        {"a formula left as text", true, false, QStringLiteral("=SI(1>0,7,8)"), true},
        {"a text holding it in small letters", true, false, QStringLiteral("voir si(besoin)"), true},
        {"a text without it", true, false, QStringLiteral("SI seul"), false},
        {"the function itself, written in English", true, true, QStringLiteral("SI(A1>0,1,2)"), false},
        {"the function in English", false, true, QStringLiteral("IF(A1>0,1,2)"), true},
        {"a function whose name ends with it", false, true, QStringLiteral("COUNTIF(A1:A3,\">0\")"), true},
        {"a function of another name", false, true, QStringLiteral("IFERROR(A1,0)+SUM(A1:A3)"), false},
        {"a text of the formula", true, true, QStringLiteral("\"cas si(1)\"&A1"), true},
        {"a text of the formula, apart", true, true, QStringLiteral("\"si\"&\"(\"&A1"), false},
        {"an unknown function of that ending", true, true, QStringLiteral("AUSSI(A1)"), true},
        {"a sheet name holding it", true, true, QStringLiteral("'Taux si(2)'!A1*2"), true},
        {"a plain sum", true, true, QStringLiteral("SUM(A1:A3)*2"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sheet::formula::FunctionRepository::SetFrenchNames(c.french);
        sheet::Workbook ours;
        ours.SetNumSheets(2);
        if (QString(c.what) == QLatin1String("a sheet name holding it"))
            ours.SetSheetName(2, QStringLiteral("Taux si(2)"));
        for (int r = 1; r <= 3; ++r)
            ours.SetNumberSRC(1, r, 1, r);
        if (c.formula)
            ours.SetFormulaSRC(1, 5, 2, c.entry);
        else
            ours.SetTextSRC(1, 5, 2, c.entry);
        sheet::Workbook whole;
        whole.FromBytes(ours.ToBytes());
        ours.SetModified(false);
        whole.SetModified(false);
        PosteEnvironment::SetSI(ours, 2);
        const QString searched = c.french ? QStringLiteral("SI(") : QStringLiteral("IF(");
        EXPECT_EQ(whole.Ranges().ReplaceInRange(1, sheet::Range{1, 1, 5, 2}, searched, searched),
                  c.enteredAgain ? 1 : 0);
        EXPECT_EQ(ours.IsModified(), c.enteredAgain);
        EXPECT_EQ(ours.ToBytes(), whole.ToBytes());
        EXPECT_EQ(ours.EntrySRC(1, 5, 2), whole.EntrySRC(1, 5, 2));
    }

    // A sheet of thousands of rows, looked at on several cores: the cells that hold the function,
    // wherever they lie, are entered again in their order, as over the whole sheet.
    sheet::formula::FunctionRepository::SetFrenchNames(true);
    sheet::Workbook ours;
    for (int r = 1; r <= 6000; ++r) {
        ours.SetNumberSRC(1, r, 1, r);
        ours.SetFormulaSRC(1, r, 2, QStringLiteral("A%1*2").arg(r));
    }
    for (const int r : {1, 700, 2600, 5999})
        ours.SetTextSRC(1, r, 3, QStringLiteral("=SI(A%1>1000,B%1,0)").arg(r));
    ours.SetFormulaSRC(1, 4100, 3, QStringLiteral("\"si(\"&A1"));
    sheet::Workbook whole;
    whole.FromBytes(ours.ToBytes());
    PosteEnvironment::SetSI(ours, 1);
    EXPECT_EQ(whole.Ranges().ReplaceInRange(1, sheet::Range{1, 1, 6000, 3}, QStringLiteral("SI("),
                                            QStringLiteral("SI(")),
              5);
    EXPECT_EQ(ours.ToBytes(), whole.ToBytes());
    EXPECT_TRUE(ours.HasFormulaSRC(1, 5999, 3));
    EXPECT_EQ(ours.NumberSRC(1, 2600, 3), 5200);
}

} // namespace
