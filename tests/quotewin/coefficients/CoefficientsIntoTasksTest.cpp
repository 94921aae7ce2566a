#include "tests/quotewin/pricing/PricingFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "printing/Recalcul.h"
#include "quotewin/environment/PosteEnvironment.h"

#include <optional>

namespace {

using testsupport::TaskIndex;

const QString Leaf = TaskIndex({1, 1, 1});

const QString RefreshQuestion = QStringLiteral(
    "Voulez vous mettre à jour immédiatement les colonnes affichant les PVs dans les minutes ou "
    "préférez vous attendre le prochain recalcul des PVs.\r\r"
    "Cette question systématique peut être désactivée dans le menu 'Option', dans l'onglet "
    "'Calculs'.\r\r"
    "Mettre à jour immédiatement ?");
const QString Unreadable = QStringLiteral(
    "Les coefficients de l'environnement n'ont pas pu être lus. Les prix de vente sont à recalculer !");

class CoefficientsIntoTasksTest : public testsupport::PricingFixture {
protected:
    // A leaf costing 80 whose sheet gives no selling price, under a chapter.
    Poste* OpenLeaf() {
        Poste* w = OpenTasks({Task({1}, 0), Task({1, 1}, 1),
                              Task({1, 1, 1}, 2, {{"WPRPRDataFromMinute", 80}, {"WPRHoursK00", 10}})});
        if (w) {
            if (Environment(w).NumSheets() < 4)
                Environment(w).SetNumSheets(4);
            // The selling-price columns of the build-up sheets are hidden unless a test shows one.
            for (size_t field = 26; field <= 31; ++field)
                w->OwnSlot()->MinuteColumns[field].width = 0;
        }
        return w;
    }
    static sheet::Workbook& Environment(Poste* w) { return *w->State().EnvironBook; }
    static void ExpectAllCoefficients(Poste* w, double value) {
        const QuotationSlot* slot = w->OwnSlot();
        for (size_t k = 0; k < 100; ++k) {
            ASSERT_EQ(slot->LabourCoefficients[k], value) << k;
            ASSERT_EQ(slot->SupplyCoefficients[k], value) << k;
        }
    }
    static double Selling(const QString& key) {
        return Number(key, QStringLiteral("WPRSellingPricePerUnit"));
    }
};

struct GlobalCase {
    const char* name;
    std::optional<sheet::CellValue> c10, h10;
    double coefficients, coeffMajor, selling;
    bool warned;
};

// Pricing mode 0: one global coefficient for every kind, and the main coefficient that the bill's
// recalculation gives every task.
TEST_F(CoefficientsIntoTasksTest, TheGlobalCoefficientGoesToEveryKind) {
    const std::vector<GlobalCase> cases = {
        {"a coefficient and a margin", sheet::CellValue::Number(1.25), sheet::CellValue::Number(20), 1.25, 20,
         100, false},
        {"an empty global coefficient counts 1", std::nullopt, sheet::CellValue::Number(50), 1, 50, 160,
         false},
        {"unreadable cells keep what the quotation had", sheet::CellValue::Text(QStringLiteral("abc")),
         sheet::CellValue::Error(sheet::ErrorValue::Value), 1, 50, 160, true},
    };
    Poste* w = OpenLeaf();
    ASSERT_NE(w, nullptr);
    w->PVMode = 0;
    for (const GlobalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestScript::ClearLog();
        Environment(w).SetValueSRC(2, 10, 3, c.c10.value_or(sheet::CellValue{}));
        Environment(w).SetValueSRC(2, 10, 8, c.h10.value_or(sheet::CellValue{}));
        w->GlobalPVIsWrong = false;
        if (c.warned)
            ui::TestScript::Answer(ui::vbOK);
        w->Bill().Coefficients().WriteCoeffInTree();
        ExpectAllCoefficients(w, c.coefficients);
        EXPECT_EQ(w->Bill().Coefficients().CoeffMajor, c.coeffMajor);
        // Outside view E the bill is priced with it at once.
        EXPECT_DOUBLE_EQ(Selling(Leaf), c.selling);
        if (c.warned) {
            ExpectOnlyMessage(Unreadable, ui::vbExclamation);
            EXPECT_TRUE(w->GlobalPVIsWrong);
        } else {
            EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        }
    }

    // In view E the coefficients are copied and the bill waits.
    w->MenuStrip(QStringLiteral("E"));
    ASSERT_EQ(w->TheWhereAmIString(), QStringLiteral("E"));
    Environment(w).SetNumberSRC(2, 10, 3, 3);
    Environment(w).SetNumberSRC(2, 10, 8, 20);
    w->Bill().Coefficients().WriteCoeffInTree();
    ExpectAllCoefficients(w, 3);
    EXPECT_DOUBLE_EQ(Selling(Leaf), 160);

    // A global recalculation whose bill recalculation failed copies nothing more.
    StartGlobalRecalculation(w);
    DialogNumber6 = 0;
    Environment(w).SetNumberSRC(2, 10, 3, 4);
    w->Bill().Coefficients().WriteCoeffInTree();
    ExpectAllCoefficients(w, 3);
    EndGlobalRecalculation(w);
}

struct KindCase {
    int mode;
    double labour0, labour99, supply0;
};

// The other modes: one coefficient per labour kind (sheet 3) and per supply kind (sheet 4), in the
// columns of the mode.
TEST_F(CoefficientsIntoTasksTest, EachKindTakesItsOwnCoefficient) {
    Poste* w = OpenLeaf();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& env = Environment(w);
    env.SetNumberSRC(3, 4, 10, 2);   // J4: labour kind 0, mode 1
    env.SetNumberSRC(3, 4, 9, 5);    // I4: labour kind 0, mode 2
    env.SetNumberSRC(3, 103, 10, 3); // J103: labour kind 99, mode 1
    env.SetNumberSRC(3, 103, 9, 6);  // I103
    env.SetNumberSRC(4, 4, 8, 1.5);  // H4: supply kind 0, mode 1
    env.SetNumberSRC(4, 4, 7, 7);    // G4: supply kind 0, mode 2
    // The template's shares of the ventilation (100) are no coefficients of mode 2.
    env.Ranges().ClearCells(3, sheet::Range::Cell(54, 9), sheet::ClearKind::Contents);
    env.Ranges().ClearCells(4, sheet::Range::Cell(103, 7), sheet::ClearKind::Contents);
    for (const KindCase& c : {KindCase{1, 2, 3, 1.5}, KindCase{2, 5, 6, 7}}) {
        SCOPED_TRACE(c.mode);
        w->PVMode = int16_t(c.mode);
        w->OwnSlot()->LabourCoefficients.fill(9);
        w->OwnSlot()->SupplyCoefficients.fill(9);
        w->Bill().Coefficients().WriteMultipleCoeffInTree();
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        const QuotationSlot* slot = w->OwnSlot();
        EXPECT_EQ(slot->LabourCoefficients[0], c.labour0);
        EXPECT_EQ(slot->LabourCoefficients[99], c.labour99);
        EXPECT_EQ(slot->SupplyCoefficients[0], c.supply0);
        // A kind whose cell is empty has no coefficient.
        EXPECT_EQ(slot->LabourCoefficients[50], 0);
        EXPECT_EQ(slot->SupplyCoefficients[99], 0);
        // The bill is priced with them: ten hours of labour kind 0.
        EXPECT_DOUBLE_EQ(Selling(Leaf), 10 * c.labour0);
    }

    // A cell that holds no number keeps its kind's coefficient; the user is told once.
    w->PVMode = 1;
    env.SetTextSRC(3, 10, 10, QStringLiteral("n/a"));
    env.SetValueSRC(4, 20, 8, sheet::CellValue::Error(sheet::ErrorValue::Div0));
    w->OwnSlot()->LabourCoefficients[6] = 4;
    w->OwnSlot()->SupplyCoefficients[16] = 8;
    w->GlobalPVIsWrong = false;
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    w->Bill().Coefficients().WriteMultipleCoeffInTree();
    ExpectOnlyMessage(Unreadable, ui::vbExclamation);
    EXPECT_EQ(w->OwnSlot()->LabourCoefficients[6], 4);
    EXPECT_EQ(w->OwnSlot()->SupplyCoefficients[16], 8);
    EXPECT_EQ(w->OwnSlot()->LabourCoefficients[0], 2);
    EXPECT_TRUE(w->GlobalPVIsWrong);

    // An environment without its rate sheets changes no coefficient.
    env.SetNumSheets(2);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    w->Bill().Coefficients().WriteMultipleCoeffInTree();
    ExpectOnlyMessage(Unreadable, ui::vbExclamation);
    EXPECT_EQ(w->OwnSlot()->LabourCoefficients[0], 2);
}

struct RefreshCase {
    const char* name;
    int writeThePVs;
    bool global, shown, forced;
    std::optional<int> answer;
    bool runs;
};

// The selling-price columns of the build-up sheets are refreshed at once when the user wants it,
// through the recalculation window.
TEST_F(CoefficientsIntoTasksTest, TheBuildUpSellingPricesAreRefreshedWhenAsked) {
    const std::vector<RefreshCase> cases = {
        {"no selling-price column shown", 0, false, false, false, std::nullopt, false},
        {"asked, and refused", 0, false, true, false, ui::vbNo, false},
        {"asked, and accepted", 0, false, true, false, ui::vbYes, true},
        {"a refresh forced without a column shown", 0, false, false, true, ui::vbYes, true},
        {"refreshed without asking", 1, false, true, false, std::nullopt, true},
        {"never refreshed", 2, false, true, false, std::nullopt, false},
        {"during a global recalculation", 0, true, true, false, std::nullopt, true},
    };
    Poste* w = OpenLeaf();
    ASSERT_NE(w, nullptr);
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestScript::ClearLog();
        w->WriteThePVs = int16_t(c.writeThePVs);
        w->State().FromCalculGlobal = c.global;
        DialogNumber6 = c.global ? -1 : 0;
        w->State().ForcePVVentilation = c.forced;
        w->OwnSlot()->MinuteColumns[29].position = 12;
        w->OwnSlot()->MinuteColumns[29].width = c.shown ? 900 : 0;
        EXPECT_EQ(w->Bill().Coefficients().PVColsAreShown(), c.shown);
        if (c.answer)
            ui::TestScript::Answer(*c.answer);
        QStringList request;
        if (c.runs)
            ui::TestScript::AnswerFormAs<Recalcul>([&](Recalcul& run) {
                request = {DialogText6, DialogText5};
                run.Timer1_Timer();
            });
        w->Bill().Coefficients().AskRefreshPriceColumns();
        if (c.answer) {
            ASSERT_FALSE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
            const ui::DialogRecord question = ui::TestScript::Messages().front();
            EXPECT_EQ(question.text, RefreshQuestion);
            EXPECT_EQ(question.buttons, ui::vbYesNo);
            EXPECT_EQ(question.icon, ui::vbQuestion);
            EXPECT_EQ(question.defaultButton, ui::vbDefaultButton2);
            EXPECT_EQ(question.titleKind(), ui::TitleKind::Empty);
        } else {
            EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        }
        if (c.runs) {
            EXPECT_EQ(request, QStringList({QStringLiteral("CALCALLTASKS"), QStringLiteral("DISP-PV")}));
        }
        EXPECT_TRUE(DialogText6.isEmpty());
        EXPECT_TRUE(DialogText5.isEmpty());
        EXPECT_TRUE(w->isEnabled());
    }
    // A global recalculation whose bill recalculation failed asks nothing and refreshes nothing.
    w->WriteThePVs = 1;
    w->State().FromCalculGlobal = true;
    DialogNumber6 = 0;
    ui::TestScript::ClearLog();
    w->Bill().Coefficients().AskRefreshPriceColumns();
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    EndGlobalRecalculation(w);
    w->State().ForcePVVentilation = false;
}

} // namespace
