// The pick list laid over the environment's unit and currency cells, beyond what the editing
// tests cover: the master-currency question, codes the list leaves out, picks that write nothing
// or are refused; and the grid settings of the environment's sheet.
#include "tests/quotewin/environment/EnvironCommandsFixture.h"

#include "bases/SheetGrid.h"
#include "core/Globals.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QTest>

namespace {

using testsupport::EnvironCommandsFixture;
using ui::TestScript;

// Exercises the pick list over the environment's currency and labour cells, then the dialog that
// sets the size and grid lines of a sheet. A pick goes through three steps: the cell becomes
// active, the list takes the focus, and the chosen text is handled when the focus leaves. The
// outcome shows in the cell, in MasterMoney or GlobalPVIsWrong, and in the messages. Answers to
// message boxes must be queued before the pick or the button press that raises them.
class EnvironPickListTest : public EnvironCommandsFixture {
protected:
    // The list opened over a cell and left with `picked` as the user's pick.
    void Pick(int sheet, int row, int col, const QString& picked) {
        OnSheet(sheet);
        Grid(kEnv).SetActiveCell(row, col);
        Grid(kEnv).View().ShowActiveCell();
        Grid(kEnv).SetActiveCell(row, col);
        Env().Combo1_GotFocus();
        // The text must be in place before Combo1_LostFocus, since that is the step that acts on
        // the pick.
        Env().ComboPickedText = picked;
        Env().Combo1_LostFocus();
    }
    QStringList Listed() {
        QStringList entries;
        for (int i = 0; i < w_->Combo1->ListCount(); ++i)
            entries << w_->Combo1->List(i);
        return entries;
    }
};

TEST_F(EnvironPickListTest, TheMasterCurrencyChangesOnlyOnYes) {
    sheet::Workbook& book = Env1();
    book.SetTextSRC(kCurrencies, 4, 2, QStringLiteral("EUR"));
    const QString question =
        QStringLiteral("Etes-vous certain de vouloir modifier la monnaie de référence de EUR en FRF ?");
    // No and Cancel must have the same outcome: the cell and MasterMoney both keep EUR, and the
    // list can be used again.
    for (const int answer : {ui::vbNo, ui::vbCancel}) {
        TestScript::ClearLog();
        TestScript::Answer(answer);
        Pick(kCurrencies, 4, 2, QStringLiteral("FRF"));
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
        EXPECT_EQ(TestScript::Messages()[0].buttons, ui::vbYesNoCancel);
        EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbQuestion);
        // The second button of a Yes, No and Cancel box is No, so pressing Enter by habit keeps
        // the currency.
        EXPECT_EQ(TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
        EXPECT_EQ(Titles(), QStringList{QStringLiteral("Modifier la monnaie de référence ?")});
        EXPECT_EQ(book.TextSRC(kCurrencies, 4, 2), QStringLiteral("EUR"));
        EXPECT_EQ(w_->MasterMoney, QStringLiteral("EUR"));
        EXPECT_TRUE(w_->Combo1->isEnabled());
    }
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    Pick(kCurrencies, 4, 2, QStringLiteral("FRF"));
    EXPECT_EQ(w_->MasterMoney, QStringLiteral("FRF"));
    // A code no currency line holds.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Pick(kCurrencies, 4, 2, QStringLiteral("XYZ"));
    // The single message shows that an unknown code is turned down without the yes or no question
    // being asked first. FRF, accepted just before, stays the master currency.
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible de trouver la monnaie spécifiée dans la liste.")});
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Monnaie introuvable")});
    EXPECT_EQ(w_->MasterMoney, QStringLiteral("FRF"));
    // Reads as a condition: if the list is still visible, the sheet must still be kCurrencies. A
    // hidden list passes on any sheet.
    EXPECT_FALSE(w_->Combo1->isVisible() && Env1().Sheet() != kCurrencies);
}

TEST_F(EnvironPickListTest, TheListLeavesOutShortCodesAndAPickOfTheSameEntryWritesNothing) {
    QuotationSlot& slot = *w_->OwnSlot();
    // Three edge cases: a code that is too short, one made of blanks, and one in lower case with
    // blanks around it. The last has five characters as stored, but is expected in the list as the
    // three letters CHF.
    slot.CurrencyCodes[3] = QStringLiteral("FR");
    slot.CurrencyCodes[4] = QStringLiteral("  ");
    slot.CurrencyCodes[5] = QStringLiteral(" chf ");
    OnSheet(kLabour);
    Grid(kEnv).SetActiveCell(6, 21);
    Grid(kEnv).View().ShowActiveCell();
    // The codes are changed before this move, so the list read next is built from them. No focus
    // call is made here: moving the active cell is enough to fill it.
    Grid(kEnv).SetActiveCell(7, 21);
    const QStringList listed = Listed();
    EXPECT_FALSE(listed.contains(QStringLiteral("FR")));
    EXPECT_TRUE(listed.contains(QStringLiteral("CHF")));
    for (const QString& code : listed)
        EXPECT_EQ(code.size(), 3) << code.toStdString();

    // The unit the cell holds already, in another case: nothing is written.
    sheet::Workbook& book = Env1();
    book.SetTextSRC(kLabour, 6, 2, QStringLiteral("Maçon"));
    const QString unit = book.TextSRC(kLabour, 6, 6);
    // Cleared first, so that it serves as a witness: a pick that wrote to the cell would be
    // expected to raise it. The label, which must not gain a unit in brackets, is the second
    // witness.
    w_->GlobalPVIsWrong = false;
    Pick(kLabour, 6, 6, unit.toLower());
    EXPECT_FALSE(w_->GlobalPVIsWrong);
    EXPECT_EQ(book.TextSRC(kLabour, 6, 2), QStringLiteral("Maçon"));
    EXPECT_TRUE(TestScript::MessageTexts().isEmpty());
}

TEST_F(EnvironPickListTest, ARefusedLabourWritePutsTheCellAndTheLabelBack) {
    sheet::Workbook& book = Env1();
    OnSheet(kLabour);
    book.SetTextSRC(kLabour, 6, 2, QStringLiteral("[Heure] Maçon"));
    book.SetTextSRC(kLabour, 6, 6, QStringLiteral("Heure"));
    // A currency the quotation does not know: the write is refused.
    book.SetTextSRC(kLabour, 6, 21, QStringLiteral("QQQ"));
    TestScript::Answer(ui::vbOK);
    Pick(kLabour, 6, 6, QStringLiteral("Jour"));
    // The refusal must raise one message only, although both the unit and the label have to be put
    // right after it. The unit returns to Heure, and the label ends as Maçon, without the
    // bracketed unit it started with.
    EXPECT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Monnaie introuvable")});
    EXPECT_EQ(book.TextSRC(kLabour, 6, 6), QStringLiteral("Heure"));
    EXPECT_EQ(book.TextSRC(kLabour, 6, 2), QStringLiteral("Maçon"));
    EXPECT_TRUE(w_->Combo1->isEnabled());
}

class EnvironSheetGridTest : public EnvironCommandsFixture {};

TEST_F(EnvironSheetGridTest, TheGridToolSetsTheVisibleSizeAndTheGridOfTheSheet) {
    OnSheet(kFree);
    sheet::Workbook& book = Env1();
    // Known sizes for the dialog to show. Column 30 is 26 + 4, hence the letters AD, and the last
    // entry, column 256, is 9 x 26 + 22, hence IV.
    book.SetMaxRow(500, kFree);
    book.SetMaxCol(30, kFree);
    book.Display().SetGridLines(true, kFree);
    ClearFlags();
    TestScript::AnswerFormAs<SheetGrid>([&](SheetGrid& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Paramètres de grille"));
        EXPECT_EQ(DialogText7, QString());
        EXPECT_EQ(d.Text1->Text(), QStringLiteral("500"));
        EXPECT_EQ(d.Combo1->Text(), QStringLiteral("AD"));
        EXPECT_EQ(d.Combo1->ListCount(), 256);
        EXPECT_EQ(d.Combo1->List(255), QStringLiteral("IV"));
        EXPECT_EQ(d.Check1->Value(), 1);
        EXPECT_FALSE(d.Check1->isHidden());
        // Letters beep; 0 and 65537 are refused and the dialog stays.
        d.Text1->SetText(QString());
        // Real key events are needed here, as the filter works on typing: of "1a" only the 1 gets
        // through. The values below are put in with SetText, which lets the button's own range
        // check be tested.
        QTest::keyClicks(d.Text1, QStringLiteral("1a"));
        EXPECT_EQ(d.Text1->Text(), QStringLiteral("1"));
        // The values just outside each limit, and an empty text. Each press raises its own
        // message, so an answer is queued on every round; this gives the three identical messages
        // checked after the dialog.
        for (const char* wrong : {"0", "65537", ""}) {
            d.Text1->SetText(QString::fromLatin1(wrong));
            TestScript::Answer(ui::vbOK);
            d.Command1->Press();
            EXPECT_TRUE(d.isVisible()) << wrong;
        }
        d.Text1->SetText(QStringLiteral("65536"));
        // The list index starts at 0 while columns start at 1, so index 9 is column J and the
        // sheet must end up with 10 columns.
        d.Combo1->SetListIndex(9);
        d.Check1->SetValue(0);
        d.Command1->Press();
    });
    Dispatch("ID_SpreadsheetGrid");
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList(3, QStringLiteral("Nombre de lignes incorrect (1 à 65536) !")));
    EXPECT_EQ(book.MaxRow(kFree), 65536);
    EXPECT_EQ(book.MaxCol(kFree), 10);
    EXPECT_FALSE(book.Display().View(kFree).gridLines);
    EXPECT_EQ(Grid(kEnv).Display().OutsideColor(), 0xFFFFFF);
    EXPECT_TRUE(Marked());
    // One row, and the cancel: nothing more changes.
    TestScript::AnswerFormAs<SheetGrid>([](SheetGrid& d) {
        // The lowest number of rows accepted, the counterpart of 65536 above.
        d.Text1->SetText(QStringLiteral("1"));
        d.Command1->Press();
    });
    Dispatch("ID_SpreadsheetGrid");
    EXPECT_EQ(book.MaxRow(kFree), 1);
    TestScript::AnswerFormAs<SheetGrid>([](SheetGrid& d) {
        // 40 would be a valid number, so only leaving through Command2 explains that the sheet
        // keeps its single row.
        d.Text1->SetText(QStringLiteral("40"));
        d.Command2->Press();
    });
    Dispatch("ID_SpreadsheetGrid");
    EXPECT_EQ(book.MaxRow(kFree), 1);
}

} // namespace
