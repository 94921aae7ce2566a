// The keys of the environment workbook in the real window: a letter picks from the combo over a
// time-unit cell, a coefficient typed into in the first pricing mode becomes a forced one with
// the formulas of its row, and Delete clears a rate cell back to its default or refuses to.
#include "tests/quotewin/editing/EditingFixture.h"

#include "platform/ui/controls/ListControls.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/environment/PosteEnvironment.h"

namespace {

constexpr int kEnv = 1;
constexpr int kLabour = 3, kSupply = 4, kCurrencies = 8;

class EnvironmentKeysTest : public testsupport::EditingFixture {
protected:
    void SetUp() override {
        EditingFixture::SetUp();
        w_->PVMode = 1;
        w_->MenuStrip(QStringLiteral("E"));
        ForMainOnly::BuildEnvironmentSheet(QString());
        ui::TestScript::ClearLog();
    }
    void OnSheet(int sheet) {
        Grid(kEnv).SetActiveSheet(sheet);
        QApplication::processEvents();
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        QApplication::processEvents();
    }
    sheet::Workbook& Env() { return Book(kEnv); }
};

// A letter typed into the time unit of a labour rate picks the first unit it begins; a letter that
// begins none edits the cell.
TEST_F(EnvironmentKeysTest, ALetterPicksFromTheComboOfATimeUnit) {
    OnSheet(kLabour);
    // As a click puts the cursor there: the selection change lays the combo over the cell.
    Grid(kEnv).SetActiveCell(5, 6);
    Grid(kEnv).setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(w_->Combo1->isVisible());
    Keys(QStringLiteral("m"));
    EXPECT_EQ(w_->Combo1->List(w_->Combo1->ListIndex()).left(1), QStringLiteral("M"));
    EXPECT_FALSE(Grid(kEnv).Editing().EditInProgress());
    // No unit begins with Q: the key goes on to the cell, which the sheet keeps locked.
    ui::TestScript::Answer(ui::vbOK);
    Grid(kEnv).setFocus(Qt::MouseFocusReason);
    const int picked = w_->Combo1->ListIndex();
    Keys(QStringLiteral("q"));
    EXPECT_EQ(w_->Combo1->ListIndex(), picked);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Les cellules verrouillées ne peuvent être modifiées")});
    EXPECT_FALSE(Grid(kEnv).Editing().EditInProgress());
}

// In the first pricing mode the first key typed into a coefficient makes it a forced one: its row
// gets the formulas of a forced coefficient, and the selling prices are out of date.
TEST_F(EnvironmentKeysTest, ACoefficientTypedIntoInTheFirstModeIsPreparedAsForced) {
    const QString calc2 = w_->Environment().GetCalc2SheetName();
    struct Case {
        int sheet, coeff;
        std::vector<std::tuple<int, int, QString>> formulas;
        int zero;
    };
    const Case cases[] = {
        {kLabour,
         10,
         {{7, 15, QStringLiteral("(J7*C7)-C7")},
          {7, 11, QStringLiteral("J7*C7")},
          {104, 15, QStringLiteral("SUM(O4:O103)")},
          {109, 12, calc2 + QStringLiteral("!C7-") + calc2 + QStringLiteral("!H7-(O104+Fournitures!M104)")}},
         12},
        {kSupply,
         8,
         {{7, 13, QStringLiteral("(H7*C7)-C7")},
          {7, 9, QStringLiteral("H7*C7")},
          {104, 13, QStringLiteral("SUM(M4:M103)")},
          {109, 10, calc2 + QStringLiteral("!C7-") + calc2 + QStringLiteral("!H7-(M104+Personnel!O104)")}},
         10},
    };
    for (const Case& c : cases) {
        OnSheet(c.sheet);
        w_->GlobalPVIsWrong = false;
        Focus(kEnv, 7, c.coeff);
        Keys(QStringLiteral("2"));
        EXPECT_TRUE(w_->CoeffEditPrepared) << c.sheet;
        for (const auto& [row, col, formula] : c.formulas)
            EXPECT_EQ(Env().FormulaSRC(c.sheet, row, col), formula) << c.sheet << " " << row << "," << col;
        EXPECT_EQ(Env().NumberSRC(c.sheet, 7, c.zero), 0) << c.sheet;
        const sheet::CellFormat& f = Env().Formats().FormatSRC(c.sheet, 7, c.coeff);
        EXPECT_EQ(Env().Formats().Resolve(f.fill.foreground), 0xC0C0FF) << c.sheet;
        EXPECT_TRUE(f.font.bold) << c.sheet;
        EXPECT_EQ(Env().Formats().Resolve(f.font.color), 255) << c.sheet;
        EXPECT_EQ(Env().Formats().Resolve(Env().Formats().FormatSRC(c.sheet, 7, c.coeff - 1).fill.foreground),
                  0)
            << c.sheet;
        EXPECT_TRUE(w_->GlobalPVIsWrong) << c.sheet;
        Press(Qt::Key_Escape);
    }
    // In the second mode the prices are only marked out of date.
    w_->PVMode = 2;
    OnSheet(kLabour);
    w_->GlobalPVIsWrong = false;
    Focus(kEnv, 8, 10);
    const QString before = Env().FormulaSRC(kLabour, 8, 15);
    Keys(QStringLiteral("2"));
    EXPECT_TRUE(w_->GlobalPVIsWrong);
    EXPECT_EQ(Env().FormulaSRC(kLabour, 8, 15), before);
    Press(Qt::Key_Escape);
}

// Delete puts a rate cell back to its default; the main currency keeps its name and parities.
TEST_F(EnvironmentKeysTest, DeletePutsARateCellBackToItsDefault) {
    OnSheet(kLabour);
    // The hours of a rate in minutes: 1/60, with no warning.
    Env().SetTextSRC(kLabour, 6, 6, QStringLiteral("Minute"));
    Env().SetNumberSRC(kLabour, 6, 22, 3);
    Focus(kEnv, 6, 22);
    Press(Qt::Key_Delete);
    EXPECT_DOUBLE_EQ(Env().NumberSRC(kLabour, 6, 22), 1.0 / 60);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();

    // The main currency's line refuses to lose its name and its parities.
    OnSheet(kCurrencies);
    const QString master = w_->MasterMoney.toUpper();
    int row = 0;
    for (int r = 4; r <= 103 && row == 0; ++r)
        if (Env().TextSRC(kCurrencies, r, 2).compare(master, Qt::CaseInsensitive) == 0)
            row = r;
    ASSERT_GT(row, 0) << master.toStdString();
    struct Case {
        int col;
        const char* message;
    };
    // The clear refuses the locked cells first, then the release of the key the main currency's
    // change.
    const QString locked = QStringLiteral("Il est impossible d'effacer des\rcellules verrouillées.");
    for (const Case& c : {Case{2, "Impossible de supprimer le nom de la monnaie de référence !"},
                          Case{6, "Impossible de modifier la parité de la monnaie de référence !"}}) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answers({ui::vbOK, ui::vbOK});
        Focus(kEnv, row, c.col);
        Press(Qt::Key_Delete);
        EXPECT_EQ(ui::TestScript::MessageTexts(), (QStringList{locked, QString::fromUtf8(c.message)})) << c.col;
        ASSERT_EQ(ui::TestScript::Messages().size(), 2u);
        EXPECT_EQ(ui::TestScript::Messages()[1].title, QStringLiteral("Modification impossible"));
        EXPECT_EQ(Env().TextSRC(kCurrencies, row, 2), master);
        EXPECT_EQ(Env().NumberSRC(kCurrencies, row, 6), 1);
        EXPECT_EQ(Env().NumberSRC(kCurrencies, row, 7), 1);
    }

    // A locked rate sheet refuses the key with its lock's message and keeps its cells.
    OnSheet(kSupply);
    w_->SPKindIsLocked = true;
    const QString label = Env().TextSRC(kSupply, 6, 2);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    Focus(kEnv, 6, 2);
    Press(Qt::Key_Delete);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("L'accès aux types de fournitures a été verrouillé sur ce devis !")});
    EXPECT_EQ(Env().TextSRC(kSupply, 6, 2), label);
}

} // namespace
