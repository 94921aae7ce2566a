#include "tests/quotewin/editing/EditingFixture.h"

#include "mainwin/MDIZX.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/metrics/Twips.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/environment/PosteEnvironment.h"

namespace {

constexpr int kEnv = 1;
constexpr int kLabour = 3, kSupply = 4, kMakers = 5, kCurrencies = 8;

// Typing into the environment in view E, its rate sheets laid out as the program lays them: the
// locks of the rate sheets, the rules each rate entry goes through to its table, the negotiations
// carried into the build-up lines, and what the selection does to the sheet and the window.
class EnvironmentEditTest : public testsupport::EditingFixture {
protected:
    void SetUp() override {
        EditingFixture::SetUp();
        w_->PVMode = 1;
        w_->MenuStrip(QStringLiteral("E"));
        ForMainOnly::BuildEnvironmentSheet(QString());
        Poste::HoursRateFormulaWarned = false;
        ui::TestScript::ClearLog();
    }
    void OnSheet(int sheet) {
        Grid(kEnv).SetActiveSheet(sheet);
        QApplication::processEvents();
    }
    QVariant Table(const QString& sql, const QVariant& key) {
        const db::RecordsetPtr r =
            w_->State().MinuteObjectDatabase->OpenRecordset(sql, db::dbOpenSnapshot, {key});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    }
    QString Cell(int sheet, int row, int col) { return Book(kEnv).TextSRC(sheet, row, col); }
    QStringList Titles() {
        QStringList titles;
        for (const auto& m : ui::TestScript::Messages())
            titles << m.title.value_or(QString());
        return titles;
    }
};

// A rate sheet locked for the quotation refuses every edit with its own message.
TEST_F(EnvironmentEditTest, ALockedRateSheetRefusesTheEditWithItsMessage) {
    struct Case {
        int sheet;
        bool Poste::*lock;
        const char* message;
    };
    const Case cases[] = {
        {kLabour, &Poste::WFKindIsLocked,
         "L'accès aux types de main d'oeuvre a été verrouillé sur ce devis !"},
        {kSupply, &Poste::SPKindIsLocked, "L'accès aux types de fournitures a été verrouillé sur ce devis !"},
        {kCurrencies, &Poste::CurrencyIsLocked,
         "L'accès à la définition des monnaies a été verrouillé sur ce devis !"},
    };
    for (const Case& c : cases) {
        OnSheet(c.sheet);
        w_->*c.lock = true;
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Focus(kEnv, 5, 2);
        Keys(QStringLiteral("X"));
        EXPECT_FALSE(Grid(kEnv).Editing().EditInProgress()) << c.sheet;
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << c.sheet;
        EXPECT_EQ(ui::TestScript::Messages()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(ui::TestScript::Messages()[0].title, QStringLiteral("Accès interdit"));
        EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
        // Unlocked, the same cell takes the typing.
        w_->*c.lock = false;
        Keys(QStringLiteral("X"));
        EXPECT_TRUE(Grid(kEnv).Editing().EditInProgress()) << c.sheet;
        EXPECT_TRUE(w_->EnvironEditInProgress);
        Key(Qt::Key_Escape);
        EXPECT_FALSE(w_->EnvironEditInProgress);
    }
    // A locked cell, reached with the protection off: a key switches the protection back on
    // and the cell takes no typing; an edit started there all the same is refused by its start.
    OnSheet(kLabour);
    Book(kEnv).Protection().SetProtected(false);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    Focus(kEnv, 3, 1);
    Keys(QStringLiteral("X"));
    EXPECT_FALSE(Grid(kEnv).Editing().EditInProgress());
    EXPECT_TRUE(Book(kEnv).Protection().Protected());
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Les cellules verrouillées ne peuvent être modifiées")});
    ui::TestScript::ClearLog();
    Book(kEnv).Protection().SetProtected(false);
    ui::TestScript::Answer(ui::vbOK);
    QString typed = QStringLiteral("X");
    bool cancel = false;
    w_->F1Book1_StartEdit(kEnv, typed, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Les cellules verrouillées ne peuvent être modifiées")});
}

// Each rate entry goes through its rule to its table; a refused one leaves cell and table alone.
TEST_F(EnvironmentEditTest, EachRateEntryKeepsItsRuleAndReachesItsTable) {
    const QString supplyLabel =
        QStringLiteral("SELECT SupplyKindDescription FROM SupplyKind WHERE LineNumberSupplyKind = ?");
    const QString labourLabel =
        QStringLiteral("SELECT HoursRatesDescription FROM HoursRates WHERE LineNumberHoursRates = ?");
    const QString labourRate =
        QStringLiteral("SELECT HoursRatesValue FROM HoursRates WHERE LineNumberHoursRates = ?");
    const QString labourHours =
        QStringLiteral("SELECT UnitPerHour FROM HoursRates WHERE LineNumberHoursRates = ?");
    const QString currency =
        QStringLiteral("SELECT MoneyDescription FROM CurrencyTable WHERE LineNumberDouble = ?");
    const QString parity =
        QStringLiteral("SELECT KMoneyVersusBasis FROM CurrencyTable WHERE LineNumberDouble = ?");
    struct Case {
        const char* name;
        int sheet, row, col;
        const char* typed;
        // The cell afterwards, the table's field for the row's kind or line.
        const char* cell;
        const QString* query;
        int key;
        QVariant stored;
        const char* message;
        const char* title;
    };
    const QString longLabel(51, u'x');
    // The sheet of currencies shows the main currency on the first line.
    Book(kEnv).SetTextSRC(kCurrencies, 5, 2, QStringLiteral("EUR"));
    const Case cases[] = {
        {"a supply kind's label", kSupply, 5, 2, "Cuivre", "Cuivre", &supplyLabel, 1,
         QStringLiteral("Cuivre"), nullptr, nullptr},
        {"a supply kind's label by a formula", kSupply, 6, 2, "=A1", "", &supplyLabel, 2, QString(),
         "Impossible d'exprimer le libellé d'un type de fourniture par une formule.", "Formule interdite"},
        // Texts that a spreadsheet would read as a number or a percentage stay as typed.
        {"a supply kind's label that reads as a number", kSupply, 7, 2, "0123", "0123", &supplyLabel, 3,
         QStringLiteral("0123"), nullptr, nullptr},
        {"a labour kind's label that reads as a percentage", kLabour, 6, 2, "100%", "100%", &labourLabel, 2,
         QStringLiteral("100%"), nullptr, nullptr},
        {"a labour kind's label, its unit left out", kLabour, 5, 2, "[Heure] Chef", "Chef", &labourLabel, 1,
         QStringLiteral("Chef"), nullptr, nullptr},
        {"an hourly rate", kLabour, 5, 20, "30", "30.00", &labourRate, 1, 30.0, nullptr, nullptr},
        {"hours per hour other than 1", kLabour, 5, 22, "2", "1.0000", &labourHours, 1, 1.0,
         "Le taux étant exprimé en heures, la seule valeur valide est 1 !", "Valeur incorrecte"},
        {"an hourly rate that is no number", kLabour, 5, 20, "abc", "30.00", &labourRate, 1, 30.0,
         "Il est nécessaire d'entrez une valeur valide !", "Valeur incorrecte"},
        {"a currency code", kCurrencies, 16, 2, "chf", "CHF", &currency, 12, QStringLiteral("CHF"), nullptr,
         nullptr},
        {"a currency code of four letters", kCurrencies, 17, 2, "EURO", "", &currency, 13, QString(),
         "La monnaie doit être au format international, soit un code composé de trois lettres !",
         "Nom invalide"},
        {"a currency code already listed", kCurrencies, 17, 2, "FRF", "", &currency, 13, QString(),
         "La monnaie FRF existe déjà dans la liste !", "Monnaie existante"},
        {"a currency's parity", kCurrencies, 16, 6, "0.5", "0.500000", &parity, 12, 0.5, nullptr, nullptr},
        {"the master currency's parity", kCurrencies, 5, 6, "2", "1.000000", &parity, 1, 1.0,
         "Impossible de modifier la parité de la monnaie de référence !", "Modification impossible"},
    };
    for (const Case& c : cases) {
        OnSheet(c.sheet);
        ui::TestScript::ClearLog();
        if (c.message)
            ui::TestScript::Answer(ui::vbOK);
        Type(kEnv, c.row, c.col, QString::fromUtf8(c.typed));
        EXPECT_FALSE(Grid(kEnv).Editing().EditInProgress()) << c.name;
        EXPECT_EQ(Cell(c.sheet, c.row, c.col), QString::fromUtf8(c.cell)) << c.name;
        const QVariant stored = Table(*c.query, c.key);
        EXPECT_EQ(stored.typeId() == QMetaType::QString ? QVariant(stored.toString()) : stored, c.stored)
            << c.name;
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{})
            << c.name;
        if (c.title) {
            EXPECT_EQ(Titles(), QStringList{QString::fromUtf8(c.title)}) << c.name;
        }
        if (Grid(kEnv).Editing().EditInProgress())
            Key(Qt::Key_Escape);
    }
    // The parity's other side follows; the rate of a labour kind in the main currency too.
    EXPECT_EQ(Book(kEnv).NumberSRC(kCurrencies, 16, 7), 2);
    EXPECT_EQ(Book(kEnv).NumberSRC(kLabour, 5, 23), 30);
    EXPECT_NE(w_->State().NeedToSave, 0);
}

// A rate given by a formula keeps the formula in its cell and stores what it gives; the warning
// about formulas in hourly rates shows once while the program runs.
TEST_F(EnvironmentEditTest, AnHourlyRateByAFormulaKeepsItAndWarnsOnce) {
    OnSheet(kLabour);
    const QString warning = QStringLiteral(
        "Lorsque vous exprimez un taux horaire par une formule, vous devez veiller à ce que le résultat ne "
        "puisse en aucun cas dépendre directement ou indirectement du débours déterminé dans les minutes "
        "car ceci engendrerait des références circulaires.\r\rN'employez cette formulation que si vous "
        "êtes certain que votre calcul ne peut dépendre du débours.\r\rCe message d'avertissement ne "
        "vous sera plus montré durant la présente session.");
    ui::TestScript::Answer(ui::vbOK);
    Type(kEnv, 5, 20, QStringLiteral("=10*3"));
    EXPECT_EQ(Book(kEnv).FormulaSRC(kLabour, 5, 20), QStringLiteral("10*3"));
    EXPECT_EQ(
        Table(QStringLiteral("SELECT HoursRatesValue FROM HoursRates WHERE LineNumberHoursRates = ?"), 1),
        30.0);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{warning});
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("ATTENTION AU FORMULES DANS LES TAUX HORAIRES")});
    EXPECT_NE(w_->State().NeedToSave, 0);

    ui::TestScript::ClearLog();
    Type(kEnv, 6, 20, QStringLiteral("=2*4"));
    EXPECT_EQ(
        Table(QStringLiteral("SELECT HoursRatesValue FROM HoursRates WHERE LineNumberHoursRates = ?"), 2),
        8.0);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
}

// An anticipated negotiation is carried into every build-up line of its supply kind or its maker,
// after the user confirmed it; out of range or not confirmed, nothing changes.
TEST_F(EnvironmentEditTest, ANegotiationIsCarriedIntoTheLinesOfItsKindOrMaker) {
    db::Database& lines = *w_->State().MinuteObjectDatabase;
    lines.Execute(
        QStringLiteral(
            "UPDATE Minute SET SupplyKind = 1, CoeffOnPrice = 1 WHERE TaskIndex = ? AND LineNumber = 1"),
        {firstTask_});
    const QString secondTask = testsupport::RealisticTaskIndex(1, 2);
    lines.Execute(
        QStringLiteral("UPDATE Minute SET Supplier = 'ACME', CoeffOnPrice = 1 WHERE TaskIndex = ? AND "
                       "LineNumber = 1"),
        {secondTask});
    // The line of the supply kind, and the line of the maker.
    const auto coeff = [&](int which) {
        return LineField(which == 1 ? firstTask_ : secondTask, 1, QStringLiteral("CoeffOnPrice")).toDouble();
    };
    OnSheet(kSupply);
    Book(kEnv).SetTextSRC(kSupply, 5, 2, QStringLiteral("Cuivre"));
    const QString question = QStringLiteral(
        "ATTENTION : Si vous confirmez, tous les coefficients de négociations des lignes de minutes "
        "correpondant au type de fournitures : CUIVRE vont être affectées du coefficient : 0.9000\r\r"
        "Confirmez vous ce choix ?");

    // Not confirmed: the lines keep their coefficient and the cell its text.
    ui::TestScript::Answer(ui::vbNo);
    Type(kEnv, 5, 6, QStringLiteral("10"));
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].text, question);
    EXPECT_EQ(ui::TestScript::Messages()[0].title, QStringLiteral("Reporter sur toutes les minutes ?"));
    EXPECT_EQ(ui::TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(coeff(1), 1);
    EXPECT_EQ(Cell(kSupply, 5, 6), QString());

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    Type(kEnv, 5, 6, QStringLiteral("95"));
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral(
                  "Les négociations anticipées doivent être comprises entre 90% et -400% (K=0,10 - "
                  "K=5)")});
    EXPECT_EQ(coeff(1), 1);

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    Type(kEnv, 5, 6, QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(coeff(1), 0.9);
    EXPECT_DOUBLE_EQ(coeff(2), 1);
    EXPECT_DOUBLE_EQ(Book(kEnv).NumberSRC(kSupply, 5, 6), 0.1);
    EXPECT_TRUE(TaskField(firstTask_, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_FALSE(w_->SSPanel5->isVisible());
    EXPECT_FALSE(TheWorkspace->InTransaction() && !w_->TransactionOpen);

    // A maker's negotiation reaches the lines of that maker; a discount above 100 % raises them.
    // The makers' sheet has its tab when the quotation lists its makers.
    w_->EnvirWord |= 1;
    w_->Environment().FillTheSheetBar();
    OnSheet(kMakers);
    Book(kEnv).SetTextSRC(kMakers, 4, 1, QStringLiteral("ACME"));
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    Type(kEnv, 4, 6, QStringLiteral("-50"));
    EXPECT_DOUBLE_EQ(coeff(2), 1.5);
    EXPECT_DOUBLE_EQ(coeff(1), 0.9);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_TRUE(ui::TestScript::Messages()[0].text.contains(QStringLiteral("fabricant : ACME vont")));
}

// The rate sheets take one cell at a time, or one column of coefficients in the pricing modes
// that give several rows one coefficient.
TEST_F(EnvironmentEditTest, TheRateSheetsKeepTheirSelectionShapes) {
    struct Case {
        int sheet, mode;
        sheet::Range dragged, kept;
    };
    const Case cases[] = {
        {kSupply, 1, {5, 7, 9, 7}, {5, 7, 9, 7}},     {kSupply, 1, {5, 9, 9, 9}, {5, 9, 5, 9}},
        {kSupply, 2, {5, 7, 9, 7}, {5, 7, 9, 7}},     {kSupply, 0, {5, 7, 9, 7}, {5, 7, 5, 7}},
        {kLabour, 1, {5, 10, 8, 10}, {5, 10, 8, 10}}, {kLabour, 2, {5, 10, 8, 10}, {5, 10, 5, 10}},
        {kLabour, 1, {5, 2, 6, 4}, {5, 2, 5, 2}},
    };
    for (const Case& c : cases) {
        OnSheet(c.sheet);
        w_->PVMode = int16_t(c.mode);
        Grid(kEnv).SetActiveCell(20, 1);
        Grid(kEnv).SetSelection(c.dragged.row1, c.dragged.col1, c.dragged.row2, c.dragged.col2);
        ASSERT_EQ(Book(kEnv).Selections().Selection().size(), 1u);
        EXPECT_EQ(Book(kEnv).Selections().Selection().front(), c.kept)
            << c.sheet << " mode " << c.mode << " col " << c.dragged.col1;
    }
    // The general sheets keep any selection.
    OnSheet(2);
    Grid(kEnv).SetSelection(10, 1, 12, 3);
    EXPECT_EQ(Book(kEnv).Selections().Selection().front(), (sheet::Range{10, 1, 12, 3}));
}

// The sum of the selection shows in the status bar, written with a point; no sum, the date.
TEST_F(EnvironmentEditTest, TheSumOfTheSelectionShowsInTheStatusBar) {
    OnSheet(2);
    Book(kEnv).SetNumberSRC(2, 30, 2, 1.5);
    Book(kEnv).SetNumberSRC(2, 31, 2, 2);
    Book(kEnv).SetTextSRC(2, 32, 2, QStringLiteral("texte"));
    Book(kEnv).SetNumberSRC(2, 30, 3, -1.5);
    struct Case {
        sheet::Range selection;
        const char* panel;
    };
    const Case cases[] = {
        {{30, 2, 32, 2}, "3.5"}, {{30, 2, 30, 3}, ""}, {{31, 2, 31, 2}, "2"}, {{40, 2, 41, 2}, ""}};
    for (const Case& c : cases) {
        Grid(kEnv).SetSelection(c.selection.row1, c.selection.col1, c.selection.row2, c.selection.col2);
        if (*c.panel) {
            EXPECT_EQ(main_->StatusBar->PanelStyle(5), ui::sbrText) << c.panel;
            EXPECT_EQ(main_->StatusText(5), QString::fromLatin1(c.panel));
        } else {
            EXPECT_EQ(main_->StatusBar->PanelStyle(5), ui::sbrDate) << c.selection.row1;
        }
    }
}

// The tools follow the kind of sheet, the tab follows the sheet, and only the coefficient cells
// leave their protection free.
TEST_F(EnvironmentEditTest, TheToolsAndTheTabFollowTheSheet) {
    struct Case {
        int sheet;
        bool grid, gridShown, zoom, protection;
    };
    // On sheet 2 the selection below the price summary may change its protection.
    const Case cases[] = {
        {2, true, true, true, true},
        {kLabour, false, false, false, false},
        {kCurrencies, false, false, false, false},
    };
    for (const Case& c : cases) {
        OnSheet(c.sheet);
        Grid(kEnv).SetActiveCell(40, 2);
        EXPECT_EQ(Tool(QStringLiteral("ID_SpreadsheetGrid")).Enabled(), c.grid) << c.sheet;
        EXPECT_EQ(Tool(QStringLiteral("ID_SpreadsheetGrid")).Visible(), c.gridShown) << c.sheet;
        EXPECT_EQ(Tool(QStringLiteral("ID_Zoom...")).Enabled(), c.zoom) << c.sheet;
        EXPECT_EQ(Tool(QStringLiteral("ID_Protectiondescellules...")).Enabled(), c.protection) << c.sheet;
        EXPECT_EQ(w_->TabStrip1[0]->SelectedKey(), QStringLiteral("A%1").arg(c.sheet));
    }
    // A sheet whose tab the options hide gives way to the sheet of the selected tab.
    ASSERT_TRUE(w_->Environment().SheetTabHidden(20));
    OnSheet(20);
    EXPECT_EQ(Book(kEnv).Sheet(), kCurrencies);
    EXPECT_EQ(w_->TabStrip1[0]->SelectedKey(), QStringLiteral("A8"));
    struct Guard {
        int sheet, mode;
        sheet::Range selection;
        bool fixed;
    };
    const Guard guards[] = {
        {1, 0, {1, 1, 5, 5}, false},         {2, 0, {7, 3, 7, 3}, false},
        {2, 2, {7, 3, 7, 3}, true},          {2, 0, {8, 3, 8, 3}, true},
        {2, 0, {3, 1, 5, 2}, false},         {2, 0, {14, 1, 14, 1}, false},
        {kLabour, 0, {4, 9, 103, 9}, false}, {kLabour, 0, {4, 10, 5, 10}, true},
        {kSupply, 0, {5, 7, 9, 7}, false},   {kCurrencies, 0, {5, 2, 5, 2}, true},
    };
    for (const Guard& g : guards) {
        OnSheet(g.sheet);
        w_->PVMode = int16_t(g.mode);
        Book(kEnv).Selections().SetSelection(g.selection.row1, g.selection.col1, g.selection.row2,
                                             g.selection.col2);
        EXPECT_EQ(w_->Environment().CheckEnvironSelectionEditable(), g.fixed)
            << g.sheet << " " << g.selection.row1 << "," << g.selection.col1;
    }
}

// The time unit and the currency of a labour rate, and the master currency, take their value
// from the pick list laid under the cell.
TEST_F(EnvironmentEditTest, ThePickListOfTimeUnitsAndCurrenciesWritesWhatIsPicked) {
    OnSheet(kLabour);
    ui::ComboBox& combo = *w_->Combo1;
    Grid(kEnv).SetActiveCell(5, 6);
    ASSERT_TRUE(combo.isVisibleTo(w_));
    QStringList units;
    for (int i = 0; i < combo.ListCount(); ++i)
        units << combo.List(i);
    EXPECT_EQ(units, (QStringList{"Seconde", "Minute", "Heure", "Jour", "Semaine", "Mois"}));
    EXPECT_EQ(combo.Text(), QStringLiteral("Heure"));
    // Under the cell, from its left.
    const QRect cell = ui::ToPixels(Grid(kEnv).View().CellRectangle(5, 6));
    EXPECT_EQ(combo.x(), Grid(kEnv).x() + cell.left());

    // "Jour" picked and the list left: seven hours a unit, the currency filled in.
    Book(kEnv).SetTextSRC(kLabour, 5, 21, QString());
    w_->Environment().Combo1_GotFocus();
    combo.SetListIndex(3);
    w_->Environment().Combo1_LostFocus();
    EXPECT_EQ(Cell(kLabour, 5, 6), QStringLiteral("Jour"));
    EXPECT_EQ(Book(kEnv).NumberSRC(kLabour, 5, 22), 7);
    EXPECT_EQ(Cell(kLabour, 5, 21), w_->MasterMoney);
    EXPECT_EQ(Table(QStringLiteral("SELECT HoursRatesUnit FROM HoursRates WHERE LineNumberHoursRates = ?"), 1)
                  .toString(),
              QStringLiteral("Jour"));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());

    // Escape puts the cell's value back: nothing is written.
    w_->Environment().Combo1_GotFocus();
    combo.SetListIndex(0);
    int escape = 27;
    w_->Environment().Combo1_KeyDown(escape, 0);
    w_->Environment().Combo1_LostFocus();
    EXPECT_EQ(Cell(kLabour, 5, 6), QStringLiteral("Jour"));

    // The heading row and the other sheets take no list; the currency cells list the codes.
    Grid(kEnv).SetActiveCell(3, 6);
    EXPECT_FALSE(combo.isVisibleTo(w_));
    // The list waits for its cell to be in view.
    Grid(kEnv).SetActiveCell(5, 21);
    EXPECT_FALSE(combo.isVisibleTo(w_));
    Grid(kEnv).View().ShowActiveCell();
    Grid(kEnv).SetActiveCell(6, 21);
    ASSERT_TRUE(combo.isVisibleTo(w_));
    EXPECT_EQ(combo.List(0), QStringLiteral("EUR"));
    EXPECT_EQ(combo.List(1), QStringLiteral("FRF"));
    OnSheet(kSupply);
    EXPECT_FALSE(combo.isVisibleTo(w_));
    OnSheet(kCurrencies);
    Grid(kEnv).SetActiveCell(4, 2);
    EXPECT_TRUE(combo.isVisibleTo(w_));
    EXPECT_EQ(combo.Text(), QStringLiteral("EUR"));

    // A labour sheet locked for the quotation takes no list.
    OnSheet(kLabour);
    w_->WFKindIsLocked = true;
    Grid(kEnv).SetActiveCell(6, 6);
    EXPECT_FALSE(combo.isVisibleTo(w_));
}

} // namespace
