/*
 * Scripts the dialog that edits a quotation's environment variables and checks what it leaves
 * behind. A handler is registered first; opening the dialog then runs it, so that it types rows,
 * clicks Ok and cancels if the dialog stays open. Accepted rows reach both the current slot's name
 * and value arrays and the defined names that workbook formulas use, while a refused row leaves
 * both untouched. Everything runs under French regional settings with a decimal comma.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "platform/basic/Regional.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/environment/GlobalEnvir.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// The environment variables of a quotation: the dialog that edits them on a copy and the names
// they become in the environment workbook.
class EnvironmentVariablesTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        w_ = NewQuotation(QStringLiteral("variables.dev"));
        ASSERT_NE(w_, nullptr) << testsupport::ScriptLog();
        // Drops whatever was logged while the quotation was created, since later checks read the
        // log.
        ui::TestScript::ClearLog();
        DecimalSeparator = QStringLiteral(",");
    }
    void TearDown() override {
        DecimalSeparator = QStringLiteral(".");
        OpenQuotationFixture::TearDown();
    }
    struct Row {
        QString name;
        QString value;
    };
    // Opens the dialog, types the rows from row 2 on and clicks Ok; the dialog is handed back
    // through `rowAfter` (the active row once Ok returned) and whether it closed.
    void TypeAndAccept(const std::vector<Row>& rows, int* rowAfter = nullptr, bool* closed = nullptr,
                       bool refused = false) {
        // This only registers the handler; ShowGlobalEnvir below opens the form on which it acts.
        // The captures are by reference, so the handler must run before this method returns.
        ui::TestScript::AnswerFormAs<GlobalEnvir>([&](GlobalEnvir& d) {
            d.Timer1_Timer();
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Variables d'environnement"));
            EXPECT_EQ(d.Book().TextRC(1, 1), QStringLiteral("Nom de la variable"));
            EXPECT_EQ(d.Book().TextRC(1, 2), QStringLiteral("Valeur (texte ou nombre)"));
            for (size_t i = 0; i < rows.size(); ++i) {
                d.Book().SetTextRC(int(i) + 2, 1, rows[i].name);
                d.Book().SetTextRC(int(i) + 2, 2, rows[i].value);
            }
            // A refusal raises a message box, so its answer has to be queued before the click on
            // Ok.
            if (refused)
                ui::TestScript::Answer(ui::vbOK);
            d.Command1_Click(0);
            if (rowAfter)
                *rowAfter = d.Book().Row();
            // Read between Ok and Cancel: the Cancel below closes a dialog that Ok left open, and
            // the caller could no longer tell that the row was refused.
            if (closed)
                *closed = !d.isVisible();
            if (d.isVisible())
                d.Command1_Click(1);
        });
        ForMainOnly::ShowGlobalEnvir();
    }
    const QuotationSlot& Slot() const { return CurrentSlot(); }
    sheet::Workbook& Book() { return w_->Environment().Book(); }
    // Builds the exact text expected for a refused row. The name is passed with its ENV_ prefix,
    // and the separator quoted must match the comma set in SetUp.
    static QString Refusal(const QString& name, const QString& value) {
        return QStringLiteral("Le nom de variable ") + name + QStringLiteral(" ou sa variable ") + value +
               QStringLiteral(" ne sont pas acceptables !") + CR + CR +
               QStringLiteral("Les chaînes doivent être entre guillemets (\").") + CR +
               QStringLiteral("Le séparateur décimal doit être : ,") + CR +
               QStringLiteral("Aucun champ (nom ou valeur) ne peut excéder 30 caractères.");
    }
    Poste* w_ = nullptr;
    // As a member it puts the French settings in force before SetUp and keeps them until the
    // fixture is destroyed, after TearDown.
    basic::ScopedRegional french_{basic::RegionalSettings::French()};
};

TEST_F(EnvironmentVariablesTest, AcceptedRowsBecomeNamesOfTheWorkbook) {
    w_->State().NeedToSave = 0;
    ForMainOnly::SetGlobalPVIsWrong(0);
    bool closed = false;
    TypeAndAccept({{QStringLiteral("indice a"), QStringLiteral("1,5")},
                   {QStringLiteral("env_x"), QStringLiteral("\"abc\"")},
                   {QString(), QString()},
                   {QStringLiteral("Env_Taux"), QStringLiteral("-2")}},
                  nullptr, &closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // A space becomes an underscore, a missing prefix is added and one already typed is put in
    // capitals, so env_x gives ENV_x and not ENV_env_x. The blank third row is accepted and keeps
    // its place, which leaves ENV_Taux at index 3.
    const QString names[] = {"ENV_indice_a", "ENV_x", "", "ENV_Taux"};
    const QString values[] = {"1,5", "\"abc\"", "", "-2"};
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(Slot().EnvironmentVariableNames[size_t(e)], names[e]) << e;
        EXPECT_EQ(Slot().EnvironmentVariableValues[size_t(e)], values[e]) << e;
    }
    // The workbook reads them with its own decimal point.
    Book().SetFormulaSRC(1, 1, 1, QStringLiteral("ENV_indice_a*2"));
    Book().SetFormulaSRC(1, 2, 1, QStringLiteral("ENV_x"));
    Book().Calc().Recalc();
    EXPECT_DOUBLE_EQ(Book().NumberSRC(1, 1, 1), 3.0);
    EXPECT_EQ(Book().TextSRC(1, 2, 1), QStringLiteral("abc"));
    EXPECT_NE(w_->State().NeedToSave, 0);
    EXPECT_TRUE(w_->GlobalPVIsWrong);
}

TEST_F(EnvironmentVariablesTest, ARefusedRowStopsOkAndNothingReachesTheQuotation) {
    // These are 27 characters; the four of ENV_ bring the name to 31, one over the limit of 30, so
    // the prefix counts towards the length.
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0");
    ASSERT_EQ(thirty.size() + 4, 31);
    const struct Case {
        Row typed;
        QString message;
    } cases[] = {
        {{QStringLiteral("brut"), QStringLiteral("abc")},
         Refusal(QStringLiteral("ENV_brut"), QStringLiteral("abc"))},
        {{QStringLiteral("vide"), QString()}, Refusal(QStringLiteral("ENV_vide"), QString())},
        {{thirty, QStringLiteral("1")}, Refusal(QStringLiteral("ENV_") + thirty, QStringLiteral("1"))},
        // The workbook itself refuses the name.
        {{QStringLiteral("a-b"), QStringLiteral("1")},
         QStringLiteral(
             "Le nom de variable ENV_a-b ou sa variable 1 comportent des caractères non autorisés !")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        int row = 0;
        bool closed = true;
        // The valid row lands on grid row 2 and the refused one on row 3, where the dialog must
        // leave the active cell.
        TypeAndAccept({{QStringLiteral("bon"), QStringLiteral("2")}, c.typed}, &row, &closed, true);
        EXPECT_FALSE(closed);
        EXPECT_TRUE(testsupport::MessageShown(c.message)) << testsupport::ScriptLog();
        ASSERT_FALSE(ui::TestScript::Messages().empty());
        EXPECT_EQ(ui::TestScript::Messages().back().titleKind(), ui::TitleKind::Empty);
        EXPECT_EQ(ui::TestScript::Messages().back().icon, ui::vbCritical);
        EXPECT_EQ(row, 3);
        // The row above passed, but Cancel keeps nothing of it.
        EXPECT_TRUE(Slot().EnvironmentVariableNames[0].isEmpty());
        EXPECT_FALSE(Book().DefinedNames().HasName(QStringLiteral("ENV_bon")));
        ui::TestScript::ClearLog();
    }
}

// Delete typed on the grid empties the active cell alone, whatever else is selected.
TEST_F(EnvironmentVariablesTest, DeleteTypedOnTheGridEmptiesTheActiveCell) {
    ui::TestScript::AnswerFormAs<GlobalEnvir>([&](GlobalEnvir& d) {
        d.Timer1_Timer();
        d.Book().SetTextRC(2, 1, QStringLiteral("taux"));
        d.Book().SetTextRC(3, 1, QStringLiteral("remise"));
        QApplication::setActiveWindow(&d);
        d.F1Book1->setFocus();
        // Both names are selected but only row 2 is active, so a Delete that cleared the whole
        // selection would also empty row 3 and fail.
        d.Book().Selections().SetSelection(2, 1, 3, 1);
        ASSERT_EQ(d.Book().Row(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        EXPECT_EQ(d.Book().TextRC(2, 1), QString());
        EXPECT_EQ(d.Book().TextRC(3, 1), QStringLiteral("remise"));
        EXPECT_FALSE(d.F1Book1->Editing().EditInProgress());
        d.Command1_Click(1);
    });
    ForMainOnly::ShowGlobalEnvir();
}

TEST_F(EnvironmentVariablesTest, ARemovedVariableLeavesItsFormulasShowingItIsGone) {
    TypeAndAccept({{QStringLiteral("remise"), QStringLiteral("0,1")}});
    Book().SetFormulaSRC(1, 1, 1, QStringLiteral("ENV_remise"));
    Book().Calc().Recalc();
    EXPECT_DOUBLE_EQ(Book().NumberSRC(1, 1, 1), 0.1);
    // Typing blanks over row 2 removes the variable on Ok. The formula stays in its cell, and the
    // recalculation then finds the name undefined.
    TypeAndAccept({{QString(), QString()}});
    Book().Calc().Recalc();
    EXPECT_EQ(Book().TextSRC(1, 1, 1), QStringLiteral("#NOM non défini#"));
    // The file's own names are always there.
    EXPECT_EQ(Book().DefinedNames().DefinedName(QStringLiteral("ENV_NomDeFichier")).toUpper(),
              QStringLiteral("\"VARIABLES.DEV\""));
}

} // namespace
