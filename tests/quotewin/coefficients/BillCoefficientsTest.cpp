/*
 * Drives the coefficient dialog and the transfer dialog it opens through scripted answers, then
 * checks what reached the stored tasks, the task sheet and the quotation's flags. A test first
 * queues a callback with AnswerFormAs and then clicks the button that opens the modal form; the
 * callback runs while the form is up and has to end by closing it. The tests start from the same
 * six-task tree built by OpenCoefficients and, except for the one that shows the transfer dialog
 * directly, move the shared recordset to a task with OnTask before opening. Stored fields are read
 * back by task key, sheet cells by task position.
 */
#include "tests/quotewin/pricing/PricingFixture.h"

#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Outline.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "printing/KBordereau.h"
#include "quotewin/tree/TransferCoeffs.h"

#include "platform/ui/Modal.h"

#include <QPushButton>

namespace {

using testsupport::TaskIndex;

// A default QVariant is null, so a field given this value is present in the task but holds
// nothing.
const QVariant Null;
// The keys come from the same index lists that OpenCoefficients gives to Task, and in this order
// they stand at positions 0 to 5. Root, Chapter and Second have sub-tasks; A, B and C are leaves.
const QString Root = TaskIndex({1});
const QString Chapter = TaskIndex({1, 1});
const QString A = TaskIndex({1, 1, 1});
const QString B = TaskIndex({1, 1, 2});
const QString Second = TaskIndex({1, 2});
const QString C = TaskIndex({1, 2, 1});

// The text is expected whole, with CRLF breaks, whereas the row errors listed in the faulty-row
// test break with a lone CR.
const QString OnBranch = QStringLiteral(
    "Le mode sélectionné permet d'appliquer un coefficient sur chaque minute, mais pas d'appliquer un "
    "coefficient sur une branche ou sur tous le devis.\r\n\r\n"
    "Placez le curseur sur un coefficient de minute ou changez le mode d'application dans l'onglet "
    "'Options', 'Calculs'.");

// A row of the coefficient dialog: label and value as typed.
struct Row {
    QString label;
    QString value;
};

class BillCoefficientsTest : public testsupport::PricingFixture {
protected:
    // Two chapters; the first leaf holds coefficients, one of them out of range and one missing.
    Poste* OpenCoefficients() {
        // Task A covers the ways a stored coefficient can open: label 1 is padded with blanks that
        // the dialog trims, 20 and 0.001 lie outside 0.01 to 10, value 3 is null and value 5 is
        // not given at all. The other tasks start without coefficients.
        Poste* w = OpenTasks({
            Task({1}, 0),
            Task({1, 1}, 1),
            Task({1, 1, 1}, 2,
                 {{"WPRBordText01", "  Transport "},
                  {"WPRBordValue01", 1.1},
                  {"WPRBordText02", "Frais"},
                  {"WPRBordValue02", 20},
                  {"WPRBordText03", Null},
                  {"WPRBordValue03", Null},
                  {"WPRBordValue04", 0.001}}),
            Task({1, 1, 2}, 3),
            Task({1, 2}, 4),
            Task({1, 2, 1}, 5),
        });
        // With this value each task has its own set and the dialog's buttons 2 to 4 are enabled.
        // The test of the shared set replaces it with 0x4800, which adds bit 0x4000.
        if (w)
            w->EnvirWord = 0x800;
        return w;
    }
    // The dialog edits the task on which this recordset stands, so this must run before the dialog
    // is opened. A failed ASSERT returns from this helper only; the calling test goes on with the
    // failure recorded.
    static void OnTask(Poste* w, const QString& key) {
        db::Recordset& rs = *w->State().WPRCloneRecordset;
        rs.SetIndex(QStringLiteral("MasterIndex"));
        rs.Seek(QStringLiteral("="), key);
        ASSERT_FALSE(rs.NoMatch());
    }
    static sheet::Workbook& Sheet(KBordereau& d) { return d.F1Book1->Book(); }
    static void Type(KBordereau& d, const std::vector<Row>& rows) {
        for (size_t i = 0; i < rows.size(); ++i) {
            // Sheet row 1 holds the headings, so coefficient n sits on row n + 1, with its label
            // in column 2 and its value in column 3. Rows beyond those passed keep what the dialog
            // opened with.
            Sheet(d).SetEntryRC(int(i) + 2, 2, rows[i].label, true);
            Sheet(d).SetEntryRC(int(i) + 2, 3, rows[i].value, true);
        }
    }
    static QString Label(const QString& key, int n) {
        // The number is padded to two digits to match the field names: 1 gives WPRBordText01.
        return Stored(key, QStringLiteral("WPRBordText%1").arg(n, 2, 10, QLatin1Char('0'))).toString();
    }
    static double Value(const QString& key, int n) {
        return Number(key, QStringLiteral("WPRBordValue%1").arg(n, 2, 10, QLatin1Char('0')));
    }
    static const std::vector<Row>& FiveRows() {
        // The product is 1.1 * 1 * 1 * 1 * 1.2 = 1.32, the figure the tests look for in the sheet.
        // Row 3 has an empty label on purpose: a coefficient without a label is accepted.
        static const std::vector<Row> rows = {{QStringLiteral("Transport"), QStringLiteral("1.1")},
                                              {QStringLiteral("Frais"), QStringLiteral("1")},
                                              {QStringLiteral(""), QStringLiteral("1")},
                                              {QStringLiteral("Risques"), QStringLiteral("1")},
                                              {QStringLiteral("Marge"), QStringLiteral("1.2")}};
        return rows;
    }
};

TEST_F(BillCoefficientsTest, TheDialogEditsTheCoefficientsOfTheTask) {
    Poste* w = OpenCoefficients();
    ASSERT_NE(w, nullptr);
    OnTask(w, A);
    // Both marks are cleared first, so that whatever they show afterwards comes from the dialog.
    w->State().NeedToSave = 0;
    w->GlobalPVIsWrong = false;
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Coefficients (marchés au bordereau)"));
        EXPECT_EQ(Sheet(d).TextRC(1, 2), QStringLiteral("Affectation"));
        EXPECT_EQ(Sheet(d).TextRC(1, 3), QStringLiteral("Coefficient"));
        // What the task holds, a value out of range or missing opening as 1.
        EXPECT_EQ(Sheet(d).TextRC(2, 2), QStringLiteral("Transport"));
        EXPECT_EQ(Sheet(d).NumberRC(2, 3), 1.1);
        EXPECT_EQ(Sheet(d).NumberRC(3, 3), 1);
        EXPECT_EQ(Sheet(d).TextRC(4, 2), QString());
        EXPECT_EQ(Sheet(d).NumberRC(4, 3), 1);
        EXPECT_EQ(Sheet(d).NumberRC(5, 3), 1);
        for (int i = 2; i <= 4; ++i)
            EXPECT_TRUE(d.Command1[size_t(i)]->isEnabled()) << i;
        // Opening changes nothing of the quotation.
        EXPECT_EQ(w->State().NeedToSave, 0);
        Type(d, FiveRows());
        // Index 0 validates, stores and closes; index 1 cancels.
        d.Command1_Click(0);
        EXPECT_FALSE(d.isVisible());
    });
    w->Bill().Coefficients().Command2_Click();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Label(A, 1), QStringLiteral("Transport"));
    EXPECT_EQ(Value(A, 1), 1.1);
    EXPECT_EQ(Label(A, 3), QString());
    EXPECT_EQ(Value(A, 5), 1.2);
    // Position 2 is task A, and column 7 of the sheet holds the product of its five values.
    EXPECT_DOUBLE_EQ(TaskCell(w, 2, 7), 1.1 * 1.2);
    // The shared coefficient stays 0 because this set belongs to one task only.
    EXPECT_EQ(w->SharedBordereauCoeff, 0);
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    // The other tasks keep theirs.
    EXPECT_EQ(Label(B, 1), QString());

    // Cancelled: nothing is stored, nothing marked.
    w->State().NeedToSave = 0;
    w->GlobalPVIsWrong = false;
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        Type(d, {{QStringLiteral("Autre"), QStringLiteral("2")}});
        d.Command1_Click(1);
    });
    w->Bill().Coefficients().Command2_Click();
    EXPECT_EQ(Label(A, 1), QStringLiteral("Transport"));
    EXPECT_EQ(w->State().NeedToSave, 0);
    EXPECT_FALSE(w->GlobalPVIsWrong);
}

// One bad entry and the error it must raise. row and col address the sheet, while the message
// counts coefficients from 1, so sheet row 4 is reported as "ligne 3".
struct FaultCase {
    const char* name;
    int row, col;
    QString entry;
    QString message;
};

TEST_F(BillCoefficientsTest, AFaultyRowIsToldSelectedAndNothingStored) {
    // Each case breaks one rule at one cell. Text that is not a number gets its own message, but
    // an empty value is reported as out of range.
    const std::vector<FaultCase> cases = {
        {"a label of 41 characters on line 3", 4, 2, QString(41, QLatin1Char('x')),
         QStringLiteral("Erreur en ligne 3.\rUn libellé de coefficient ne peut excéder 40 caractères !")},
        {"a text for a value", 5, 3, QStringLiteral("abc"),
         QStringLiteral("Erreur en ligne 4.\rValeur incorrecte !")},
        {"a value below the range", 2, 3, QStringLiteral("0.005"),
         QStringLiteral("Erreur en ligne 1.\rUn coefficient doit être compris entre 0,01 et 10 !")},
        {"a value above the range", 6, 3, QStringLiteral("10.5"),
         QStringLiteral("Erreur en ligne 5.\rUn coefficient doit être compris entre 0,01 et 10 !")},
        {"an empty value", 3, 3, QString(),
         QStringLiteral("Erreur en ligne 2.\rUn coefficient doit être compris entre 0,01 et 10 !")},
    };
    Poste* w = OpenCoefficients();
    ASSERT_NE(w, nullptr);
    // B has no coefficients, so its rows open with valid values and the entry typed by the case is
    // the only fault.
    OnTask(w, B);
    const QStringList before = Snapshot();
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, otherwise the count of one message below would include
        // those of earlier cases.
        ui::TestScript::ClearLog();
        ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
            Sheet(d).SetEntryRC(c.row, c.col, c.entry, true);
            d.Command1_Click(0);
            EXPECT_TRUE(d.isVisible());
            // The cursor must land on the faulty cell, in the label column as well as in the value
            // column.
            EXPECT_EQ(d.F1Book1->Row(), c.row);
            EXPECT_EQ(d.F1Book1->CurrentColumn(), c.col);
            // The refused dialog is still open, so it has to be cancelled for the modal call to
            // return.
            d.Command1_Click(1);
        });
        // This answers the error box that validation raises while the dialog is still open.
        ui::TestScript::Answer(ui::vbOK);
        w->Bill().Coefficients().Command2_Click();
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].icon, ui::vbCritical);
        EXPECT_EQ(Snapshot(), before);
    }

    // The ends of the range are coefficients.
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        // Both bounds are inclusive and a label of exactly 40 characters passes, one fewer than
        // the refused case.
        Type(d, {{QString(40, QLatin1Char('y')), QStringLiteral("0.01")}, {QString(), QStringLiteral("10")}});
        d.Command1_Click(0);
    });
    w->Bill().Coefficients().Command2_Click();
    EXPECT_EQ(Label(B, 1), QString(40, QLatin1Char('y')));
    EXPECT_EQ(Value(B, 1), 0.01);
    EXPECT_EQ(Value(B, 2), 10);
}

// The copy keeps the five rows for the session; another task's dialog pastes them.
TEST_F(BillCoefficientsTest, CoefficientsAreCopiedFromOneTaskToAnother) {
    Poste* w = OpenCoefficients();
    ASSERT_NE(w, nullptr);
    OnTask(w, A);
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        Type(d, FiveRows());
        // The cursor is put away from the first cell so that a copy which failed to restore the
        // selection would show.
        d.F1Book1->SetActiveCell(6, 3);
        d.C_Copy();
        // The selection comes back.
        EXPECT_EQ(d.F1Book1->Row(), 6);
        EXPECT_EQ(d.F1Book1->CurrentColumn(), 3);
        // The dialog is cancelled after the copy, so A is not changed and the rows pasted later
        // can only come from what C_Copy kept.
        d.Command1_Click(1);
    });
    w->Bill().Coefficients().Command2_Click();
    OnTask(w, C);
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        d.C_Paste();
        EXPECT_EQ(Sheet(d).TextRC(2, 2), QStringLiteral("Transport"));
        EXPECT_EQ(Sheet(d).NumberRC(6, 3), 1.2);
        // Delete clears the selected cells; a letter typed among the values beeps.
        d.F1Book1->SetSelection(5, 2, 5, 2);
        int key = 46;
        // Code 46 is the Delete key. The handler takes the code by reference and sets it to 0 to
        // mark the key as handled. Row 5 is the fourth coefficient, so "Risques" is what gets
        // cleared.
        d.F1Book1_KeyDown(0, key, 0);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(Sheet(d).TextRC(5, 2), QString());
        d.F1Book1->SetSelection(3, 3, 3, 3);
        // In the value column the digit and the comma are accepted, and only 'x' beeps, hence the
        // single beep counted below.
        for (int typed : {int('1'), int(','), int('x')})
            d.F1Book1_KeyPress(0, typed);
        d.Command1_Click(0);
    });
    w->Bill().Coefficients().Command2_Click();
    int beeps = 0;
    for (const ui::DialogRecord& r : ui::TestScript::Log())
        beeps += r.kind == ui::DialogKind::Beep;
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Label(C, 1), QStringLiteral("Transport"));
    EXPECT_EQ(Label(C, 4), QString());
    // Clearing the label of coefficient 4 leaves its value at 1, so the product written for C, at
    // position 5, is still 1.32.
    EXPECT_DOUBLE_EQ(TaskCell(w, 5, 7), 1.1 * 1.2);
}

// "&Reporter..." carries the dialog's coefficients to a branch chosen in the outline; the dialog
// stays open.
TEST_F(BillCoefficientsTest, TheCoefficientsAreCarriedToABranch) {
    Poste* w = OpenCoefficients();
    ASSERT_NE(w, nullptr);
    OnTask(w, B);
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        Type(d, FiveRows());
        // The answer for the inner form is queued from inside the outer callback, before button 4
        // opens it.
        ui::TestScript::AnswerFormAs<TransferCoeffs>([&](TransferCoeffs& t) {
            EXPECT_EQ(t.windowTitle(), QStringLiteral("Reporter les coefficients sur..."));
            // The outline lists one item per task in tree order, so an item's index equals the
            // task's position, and its indent is the task's depth starting at 1.
            ASSERT_EQ(t.Outline->ListCount(), 6);
            EXPECT_EQ(t.Outline->Indent(0), 1);
            EXPECT_EQ(t.Outline->Indent(2), 3);
            EXPECT_EQ(t.Outline->List(1), QStringLiteral("1.1 [ ]"));
            // Item 1 is Chapter, so the transfer must reach Chapter itself and its leaves A and B,
            // and leave Second and C alone.
            t.Outline->SetListIndex(1);
            t.Command1_Click(0);
            EXPECT_TRUE(t.isVisible());
            t.Command1_Click(1);
        });
        d.Command1_Click(4);
        EXPECT_TRUE(d.isVisible());
        // The coefficient dialog is cancelled, yet the values are expected in B below: the
        // transfer stores them itself, without waiting for the dialog to be validated.
        d.Command1_Click(1);
    });
    w->Bill().Coefficients().Command2_Click();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    for (const QString& key : {Chapter, A, B}) {
        EXPECT_EQ(Label(key, 5), QStringLiteral("Marge")) << key.toStdString();
        EXPECT_EQ(Value(key, 1), 1.1) << key.toStdString();
    }
    // The branch at position 1 receives the product too, unlike the shared set, which writes 0 for
    // branches.
    for (int position : {1, 2, 3})
        EXPECT_DOUBLE_EQ(TaskCell(w, position, 7), 1.1 * 1.2) << position;
    EXPECT_EQ(Label(Second, 5), QString());
    EXPECT_EQ(Label(C, 5), QString());

    // Positions that do not follow each other are a damaged quotation: the dialog closes.
    SetField(w, C, QStringLiteral("WPRPosOnScreen"), 9);
    ui::TestScript::ClearLog();
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        ui::TestScript::AnswerFormAs<TransferCoeffs>([&](TransferCoeffs& t) {
            // Item 5 is C, whose stored position is now 9 where 5 would follow its predecessor.
            t.Outline->SetListIndex(5);
            t.Command1_Click(0);
            EXPECT_FALSE(t.isVisible());
        });
        ui::TestScript::Answer(ui::vbOK);
        d.Command1_Click(4);
        // Only the transfer dialog closes on the error; the coefficient dialog still has to be
        // cancelled.
        d.Command1_Click(1);
    });
    w->Bill().Coefficients().Command2_Click();
    ExpectOnlyMessage(QStringLiteral("Devis probablement endommagé !"), ui::vbCritical);
}

// One set of coefficients for the whole quotation: the total's, written into every task, its
// product into every leaf's coefficient cell and 0 into every branch's.
TEST_F(BillCoefficientsTest, OneSetForTheWholeQuotation) {
    Poste* w = OpenCoefficients();
    ASSERT_NE(w, nullptr);
    w->EnvirWord = 0x4800;
    // Second is a branch, yet the dialog opens here, because a set shared by the whole quotation
    // does not depend on the current task being a leaf.
    OnTask(w, Second);
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        for (int i = 2; i <= 4; ++i)
            EXPECT_FALSE(d.Command1[size_t(i)]->isEnabled()) << i;
        // The total's set, which it does not have yet.
        EXPECT_EQ(Sheet(d).TextRC(2, 2), QString());
        Type(d, FiveRows());
        d.Command1_Click(0);
    });
    w->Bill().Coefficients().Command2_Click();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    for (const QString& key : {Root, Chapter, A, B, Second, C}) {
        EXPECT_EQ(Label(key, 1), QStringLiteral("Transport")) << key.toStdString();
        EXPECT_EQ(Value(key, 5), 1.2) << key.toStdString();
    }
    for (int position : {2, 3, 5})
        EXPECT_DOUBLE_EQ(TaskCell(w, position, 7), 1.1 * 1.2) << position;
    for (int position : {0, 1, 4})
        EXPECT_EQ(TaskCell(w, position, 7), 0) << position;
    // The product is also kept on the window, where it stayed 0 when a single task was edited.
    EXPECT_DOUBLE_EQ(w->SharedBordereauCoeff, 1.1 * 1.2);
    // The window's task is the one it was on.
    EXPECT_EQ(w->State().WPRCloneRecordset->Fields(QStringLiteral("WPRIndex")).Value().toString(), Second);
}

// The transfer itself over a sheet of coefficients: item 0 treats the whole quotation, a task
// without sub-tasks itself alone; a long label is cut after its blanks; Escape transfers nothing.
TEST_F(BillCoefficientsTest, TheTransferTreatsTheWholeQuotationOrALeafAloneAndCutsLongLabels) {
    Poste* w = OpenCoefficients();
    ASSERT_NE(w, nullptr);
    // The transfer dialog reads its coefficients from a workbook laid out like the dialog's sheet,
    // so it can be run here without KBordereau.
    sheet::Workbook coefficients;
    const auto fill = [&](double first) {
        // The order of trimming and cutting matters: trimming first leaves 45 letters, cut to the
        // 40 expected below, while cutting first would keep two blanks and only 38 letters.
        coefficients.SetTextSRC(1, 2, 2, QStringLiteral("  ") + QString(45, QLatin1Char('L')) + QStringLiteral(" "));
        coefficients.SetNumberSRC(1, 2, 3, first);
        // The remaining values are 1, so the product equals the first value.
        for (int row = 3; row <= 6; ++row)
            coefficients.SetNumberSRC(1, row, 3, 1);
    };
    const auto transfer = [&](const std::function<void(TransferCoeffs&)>& act) {
        // The answer must be queued before ShowModal, which returns only once the callback has
        // closed the dialog.
        ui::TestScript::AnswerFormAs<TransferCoeffs>(act);
        TransferCoeffs dialog(*w, coefficients, w);
        ui::ShowModal(dialog, *w);
    };
    fill(1.5);
    transfer([](TransferCoeffs& t) {
        t.Outline->SetListIndex(0);
        t.Command1_Click(0);
        t.Command1_Click(1);
    });
    for (const QString& key : {Root, Chapter, A, B, Second, C}) {
        EXPECT_EQ(Label(key, 1), QString(40, QLatin1Char('L'))) << key.toStdString();
        EXPECT_EQ(Value(key, 1), 1.5) << key.toStdString();
    }
    // Item 0 writes the product at every position, branches included.
    for (int position = 0; position <= 5; ++position)
        EXPECT_DOUBLE_EQ(TaskCell(w, position, 7), 1.5) << position;

    // Ones everywhere, on one task: its product is 1, the others keep theirs.
    fill(1);
    transfer([](TransferCoeffs& t) {
        // Item 3 is B, a leaf. Its cell must go from 1.5 to 1, which shows that a product of 1 is
        // written and not skipped as neutral.
        t.Outline->SetListIndex(3);
        t.Command1_Click(0);
        t.Command1_Click(1);
    });
    EXPECT_EQ(Value(B, 1), 1);
    EXPECT_DOUBLE_EQ(TaskCell(w, 3, 7), 1);
    for (const QString& key : {Root, Chapter, A, Second, C})
        EXPECT_EQ(Value(key, 1), 1.5) << key.toStdString();

    // Escape in the outline closes it with nothing transferred.
    fill(3);
    const QStringList before = Snapshot();
    transfer([](TransferCoeffs& t) {
        t.Outline->SetListIndex(5);
        // Code 27 is Escape, sent through the outline's own signal. A leaf is selected and the
        // values are now 3, so a transfer made by mistake would change C.
        int key = 27;
        emit t.Outline->KeyPress(key);
        EXPECT_FALSE(t.isVisible());
    });
    EXPECT_EQ(Snapshot(), before);
    EXPECT_DOUBLE_EQ(TaskCell(w, 5, 7), 1.5);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

// With a set per task, opening on a branch gives only an information message. The log must hold
// that single entry, so no coefficient dialog may appear before or after it.
TEST_F(BillCoefficientsTest, ABranchHasNoCoefficientsOfItsOwn) {
    Poste* w = OpenCoefficients();
    ASSERT_NE(w, nullptr);
    OnTask(w, Chapter);
    ui::TestScript::Answer(ui::vbOK);
    w->Bill().Coefficients().Command2_Click();
    ExpectOnlyMessage(OnBranch, ui::vbInformation);
    EXPECT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
}

} // namespace
