/*
 * Drives the quotation window's forced-price, calculation and statistics commands through its real
 * workbook and database, then compares cells, formats, fields and logged dialogs. Entries go
 * through the fixture's Store, which selects the cell, hands over the typed text and returns that
 * text as the routine left it. Dialogs are modal, so each answer or form callback is queued before
 * the command that opens it, and the script log is cleared where a later check reads it afresh.
 * The quotation's first task sits on row 5 of the task sheet and on HeadingRow() of the edition
 * sheet.
 */
#include "tests/quotewin/bill/BillFixture.h"

#include "core/ForMainOnly_Calculator.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/winsys/Profile.h"
#include "printing/Iterate.h"
#include "printing/Recaps.h"
#include "quotewin/tree/PosteTree.h"

namespace {

using testsupport::kBill;
using testsupport::kEdition;
using testsupport::kTaskSheet;

// The helpers read the format stored on a cell and resolve its colour through the workbook, so
// that it compares directly with the window's colour settings and with plain numbers such as 255
// for red and 0 for black.
class ForcedPriceTest : public testsupport::BillFixture {
protected:
    sheet::Fill FillOf(int sheet, int row, int col) {
        return Book(kBill).Formats().PatternSRC(sheet, row, col);
    }
    int32_t Colour(int sheet, int row, int col) {
        return Book(kBill).Formats().Resolve(Book(kBill).Formats().FontSRC(sheet, row, col).color);
    }
    // Takes a row alone: the sheet is the task sheet and the column is 5, the first cost column.
    int32_t FillColourOf(int row) { return FillColour(kTaskSheet, row, 5); }
    int32_t FillColour(int sheet, int row, int col) {
        return Book(kBill).Formats().Resolve(FillOf(sheet, row, col).foreground);
    }
};

// Forcing and releasing a cost and a coefficient on both sheets: the fields, the mark in column O,
// and the look of both cells.
TEST_F(ForcedPriceTest, ForcingAndReleasingFollowTheRuleOnBothSheets) {
    w_->MenuStrip(QStringLiteral("A"));
    // The task sheet keeps, in column 13 of the task's row, the row of the same task on the
    // edition sheet. One entry can therefore be checked in both places.
    const int n = HeadingRow();
    int16_t cancel = 0;
    EXPECT_EQ(Store(kTaskSheet, 5, 5, QStringLiteral("120"), cancel), QStringLiteral("120"));
    EXPECT_EQ(TaskField(firstTask_, "WPRForcedPricePerUnit").toDouble(), 120);
    EXPECT_NE(TaskField(firstTask_, "WPRForcedMode").toInt(), 0);
    // The mark in column O (15) is -1 while the task is forced; it returns to 0 once nothing is
    // forced any more.
    EXPECT_EQ(Book(kBill).NumberSRC(kTaskSheet, 5, 15), -1);
    for (int sheet : {kTaskSheet, kEdition}) {
        // The same task has a different row on each sheet: 5 on the task sheet, n on the edition
        // sheet.
        const int row = sheet == kTaskSheet ? 5 : n;
        EXPECT_EQ(FillOf(sheet, row, 5).pattern, 1) << sheet;
        EXPECT_EQ(FillColour(sheet, row, 5), w_->ForcedCellsColor) << sheet;
        EXPECT_EQ(Colour(sheet, row, 5), 255) << sheet;
        EXPECT_TRUE(Book(kBill).Formats().FontSRC(sheet, row, 5).bold) << sheet;
    }
    // The presentation cell kept its reference to the task sheet.
    EXPECT_EQ(Book(kBill).FormulaSRC(kEdition, n, 5).toUpper(), QStringLiteral("ARBORESCENCE!E5"));
    // Forcing turns the font bold and red but leaves its name alone.
    EXPECT_EQ(Book(kBill).Formats().FontSRC(kTaskSheet, 5, 5).name, QStringLiteral("Arial"));

    // A coefficient forced from the bill of quantities: its entry keeps the reference.
    w_->MenuStrip(QStringLiteral("B"));
    // Read before the entry, because FormulaSRC gives the formula without its equals sign. The
    // routine replaces the typed 20 by "=" plus this formula, so ending the edit puts the
    // reference back instead of a constant.
    const QString formula = Book(kBill).FormulaSRC(kEdition, n, 7);
    EXPECT_EQ(Store(kEdition, n, 7, QStringLiteral("20"), cancel), QLatin1Char('=') + formula);
    EXPECT_EQ(TaskField(firstTask_, "WPRForcedCoeff").toDouble(), 20);
    // The 20 lands in the task sheet's coefficient cell, although it was typed on the edition
    // sheet.
    EXPECT_EQ(Book(kBill).NumberSRC(kTaskSheet, 5, 7), 20);

    // The cost released: both cost fields go, the flag stays for the coefficient; the cell takes
    // red or black from column Q.
    w_->MenuStrip(QStringLiteral("A"));
    // Column Q is 17. Its -1 has to be in place before the release, which reads it to choose the
    // red (255) expected below.
    Book(kBill).SetNumberSRC(kTaskSheet, 5, 17, -1);
    // An empty text is what releases a price. The cost was forced through column 5 and is released
    // here through column 6: either cost column acts on both cost fields.
    Store(kTaskSheet, 5, 6, QString(), cancel);
    EXPECT_TRUE(TaskField(firstTask_, "WPRForcedPricePerUnit").isNull());
    EXPECT_TRUE(TaskField(firstTask_, "WPRForcedTotalPrice").isNull());
    // Still not zero, since the coefficient of 20 remains forced.
    EXPECT_NE(TaskField(firstTask_, "WPRForcedMode").toInt(), 0);
    EXPECT_EQ(FillColour(kTaskSheet, 5, 6), w_->UnForcedCellsColor);
    EXPECT_EQ(Colour(kTaskSheet, 5, 6), 255);
    EXPECT_EQ(Colour(kEdition, n, 6), 255);
    // The coefficient released too: no fill, black, and the task is no longer forced.
    const QString entry = Store(kTaskSheet, 5, 7, QString(), cancel);
    // The empty text comes back replaced by a decimal value, written with the comma that the
    // fixture put in DecimalSeparator.
    EXPECT_TRUE(entry.contains(QLatin1Char(','))) << entry.toStdString();
    EXPECT_TRUE(TaskField(firstTask_, "WPRForcedCoeff").isNull());
    EXPECT_EQ(TaskField(firstTask_, "WPRForcedMode").toInt(), 0);
    EXPECT_EQ(Book(kBill).NumberSRC(kTaskSheet, 5, 15), 0);
    EXPECT_EQ(FillOf(kTaskSheet, 5, 7).pattern, 0);
    // With neither price forced, the pattern is 0 on both sheets. After the first release the cost
    // cell still had UnForcedCellsColor, because the coefficient was forced.
    EXPECT_EQ(FillOf(kEdition, n, 7).pattern, 0);
    EXPECT_EQ(Colour(kEdition, n, 7), 0);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
}

// The hint under a forced cell: its label and value, hidden 1.5 s later; nothing on an unforced
// row.
TEST_F(ForcedPriceTest, TheHintShowsTheUnforcedValueUnderTheCell) {
    w_->MenuStrip(QStringLiteral("A"));
    int16_t cancel = 0;
    Store(kTaskSheet, 5, 5, QStringLiteral("120"), cancel);
    // Timer and flag are set by hand, so the hint does not depend on the state in which the entry
    // above left them.
    w_->Timer15->SetEnabled(false);
    w_->GlobalPVIsWrong = false;
    // The cost in column 5 is what was forced, yet the cursor goes to the coefficient: a forced
    // row gives a hint there too, with the label of that column.
    Book(kBill).SetActiveCell(5, 7, kTaskSheet);
    // The timer's handler is called directly, so the test does not wait for it to elapse; Tick
    // does the same for Timer4 below.
    w_->Bill().ForcedPrices().Timer3_Timer();
    EXPECT_TRUE(w_->Text2->isVisible());
    EXPECT_TRUE(w_->Text2->Text().startsWith(QStringLiteral("K non forcé\r\n")));
    EXPECT_TRUE(w_->Timer4->Enabled());
    w_->Timer4->Tick();
    EXPECT_FALSE(w_->Text2->isVisible());
    // Row 6 carries no forced price, so the same handler must leave the box hidden.
    Book(kBill).SetActiveCell(6, 5, kTaskSheet);
    w_->Bill().ForcedPrices().Timer3_Timer();
    EXPECT_FALSE(w_->Text2->isVisible());
}

// The forced-price tool: its message by mode, never left pressed; released, it releases the task.
TEST_F(ForcedPriceTest, TheForcedPriceToolExplainsAndIsNeverLeftPressed) {
    w_->MenuStrip(QStringLiteral("A"));
    // Bit 0x800 of EnvirWord selects the second message. The texts are UTF-8 bytes, hence the
    // fromUtf8 at the comparison.
    const struct {
        int envirWord;
        const char* message;
    } cases[] = {
        {0, "Pour forcer un prix, saisisez simplement une valeur dans la case du PR et/ou dans la case du "
            "coefficient !"},
        {0x800, "En mode 'Application directe de coefficients', il n'est pas possible de forcer des prix à ce "
                "niveau. Forcez vos prix dans les minutes !"},
    };
    for (const auto& c : cases) {
        w_->EnvirWord = int16_t(c.envirWord);
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        // The tool is pressed beforehand; a state of 0 afterwards then proves that the command
        // released it.
        Tool(QStringLiteral("ID_Force")).SetState(1);
        w_->Bill().CellCommands().ModeSelected(2);
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(Tool(QStringLiteral("ID_Force")).State(), 0);
        EXPECT_TRUE(ToolEventsEnabled);
    }
    // The last case left 0x800 set, a mode in which prices cannot be forced at this level; the
    // entries below need it cleared.
    w_->EnvirWord = 0;
    int16_t cancel = 0;
    Store(kTaskSheet, 5, 5, QStringLiteral("120"), cancel);
    Store(kTaskSheet, 5, 7, QStringLiteral("15"), cancel);
    // Column 2 is neither a cost nor the coefficient. The release works on the whole task of the
    // row and leaves the cursor in that column.
    Book(kBill).SetActiveCell(5, 2, kTaskSheet);
    w_->Bill().CellCommands().ModeSelected(3);
    EXPECT_TRUE(TaskField(firstTask_, "WPRForcedPricePerUnit").isNull());
    EXPECT_TRUE(TaskField(firstTask_, "WPRForcedCoeff").isNull());
    EXPECT_EQ(TaskField(firstTask_, "WPRForcedMode").toInt(), 0);
    EXPECT_EQ(Book(kBill).Col(kTaskSheet), 2);
}

// Removing every forced price: the exact question, No by default; No does nothing; Yes clears
// the flags and reindexes, or marks the build-up sheets.
TEST_F(ForcedPriceTest, RemovingAllForcedPricesAsksThenActs) {
    w_->MenuStrip(QStringLiteral("A"));
    int16_t cancel = 0;
    Store(kTaskSheet, 5, 5, QStringLiteral("120"), cancel);
    w_->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 7, SupplyKind = 3 WHERE LineNumber = 0"));
    const QString bill = QStringLiteral(
        "Tous les prix forcés présents dans le bordereau vont être supprimés. Le devis sera automatiquement "
        "réindexé !\r\rConfirmez-vous ?");
    const QString minutes =
        QStringLiteral("Tous les prix forcés présents dans les minutes vont être supprimés.\r\rConfirmez-vous ?");
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    w_->Bill().ForcedPrices().MnuSubEditItem_Click(0);
    // Stops the test when no message came, since the next lines index the list.
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].text, bill);
    EXPECT_EQ(ui::MsgBoxDefaultAnswer(ui::TestScript::Messages()[0].flags), ui::vbNo);
    EXPECT_NE(TaskField(firstTask_, "WPRForcedMode").toInt(), 0);

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    w_->Bill().ForcedPrices().MnuSubEditItem_Click(0);
    // Compares the first message alone; value(0) yields an empty string on an empty list, so a
    // missing question fails instead of crashing.
    EXPECT_EQ(ui::TestScript::MessageTexts().value(0), bill);
    EXPECT_EQ(TaskField(firstTask_, "WPRForcedMode").toInt(), 0);
    // The bill filled again by the reindex shows the task unforced.
    EXPECT_EQ(Book(kBill).NumberSRC(kTaskSheet, 5, 15), 0);
    EXPECT_EQ(FillColourOf(5), w_->UnForcedCellsColor);
    EXPECT_TRUE(w_->GlobalPVIsWrong);

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    // Item 0 acts on the bill, item 1 on the build-up sheets.
    w_->Bill().ForcedPrices().MnuSubEditItem_Click(1);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{minutes});
    EXPECT_EQ(LineField(firstTask_, 0, "FreeDouble2").toDouble(), 7);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    // Raised first, so that finding it down afterwards shows that the command cleared it.
    w_->SharedFlagForcedMinute = true;
    w_->Bill().ForcedPrices().MnuSubEditItem_Click(1);
    EXPECT_EQ(LineField(firstTask_, 0, "FreeDouble2").toDouble(), 0);
    EXPECT_EQ(LineField(firstTask_, 0, "SupplyKind").toInt(), 0);
    // The text in Unit is the mark that the line has to be recalculated.
    EXPECT_EQ(LineField(firstTask_, 0, "Unit").toString(), QStringLiteral("RECALC!"));
    EXPECT_FALSE(w_->SharedFlagForcedMinute);
    EXPECT_FALSE(WindowsLocked);
}

// --- The Calc commands and the statistics
class CalcCommandTest : public testsupport::BillFixture {};

TEST_F(CalcCommandTest, TheItemsActAsTabledAndTheSelectionSurvives) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = Book(kBill);
    book.Selections().SetSelection(HeadingRow(), 2, HeadingRow() + 1, 3, kEdition);
    // Both values start opposite to what is expected, so the checks after item 3 cannot pass by
    // chance.
    w_->State().MasterDoNotCalcTree = true;
    w_->State().NeedToSave = 0;
    w_->Bill().MnuCalcItem_Click(3);
    EXPECT_FALSE(w_->State().MasterDoNotCalcTree);
    EXPECT_NE(w_->State().NeedToSave, 0);
    ASSERT_EQ(book.Selections().Selection(kEdition).size(), 1u);
    EXPECT_EQ(book.Selections().Selection(kEdition).front(),
              (sheet::Range{HeadingRow(), 2, HeadingRow() + 1, 3}));

    // The calculator: the user's program when the preference names one, else the message.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    w_->Bill().MnuCalcItem_Click(7);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le fichier CALC.EXE ne peut\rêtre trouvé dans C:\\Windows !")});
    const QString calculator = QStringLiteral("C:\\Outils\\calc.sh");
    fs::MkDir(QStringLiteral("C:\\Outils"));
    // The preference keeps the Windows-style path, while QFile needs the path ToNative maps it to.
    QFile file(fs::ToNative(calculator));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Makes the script executable, as a program to be launched must be.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    winsys::WritePrivateProfileString(ForMainOnly::CalculatorSection, ForMainOnly::CalculatorKey, calculator,
                                      QStringLiteral("ZXV.INI"));
    ui::TestScript::ClearLog();
    w_->Bill().MnuCalcItem_Click(7);
    ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Launch);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());

    // Item 11 empties the request of the automatic modifications.
    DialogText4 = DialogText5 = DialogText6 = QStringLiteral("x");
    w_->Bill().MnuCalcItem_Click(11);
    EXPECT_TRUE(DialogText4.isEmpty() && DialogText5.isEmpty() && DialogText6.isEmpty());
}

// Every task marked wrong, and the bill recalculated: a branch of wrong leaves shows wrong.
TEST_F(CalcCommandTest, MarkingEveryTaskWrongRecalculatesTheBill) {
    // Starts with no task marked wrong, so the count below measures the marking alone.
    w_->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"));
    w_->Bill().WriteRecalcInAllWPRRecords();
    // Counts the tasks still at 0. The filter keeps indexes of 16 characters outside the FF range,
    // so other records may stay unmarked.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("WordProc"),
                   QStringLiteral("WPRDataIsWrong = 0 AND length(WPRIndex) = 16 AND WPRIndex NOT LIKE 'FF%'")),
              0);
    // Row 4 is the branch above the first task; an #N/A in its cost is how a wrong total shows.
    EXPECT_EQ(Book(kBill).ValueSRC(kTaskSheet, 4, 6), sheet::CellValue::Error(sheet::ErrorValue::NA));
}

// The statistics: nothing in view E; in A the recap over disabled windows, enabled again after.
TEST_F(CalcCommandTest, TheStatisticsShowTheRecapOverDisabledWindows) {
    w_->MenuStrip(QStringLiteral("E"));
    w_->Bill().StatMeUp();
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(LongOperationRunning);

    w_->MenuStrip(QStringLiteral("A"));
    // The callback runs inside StatMeUp. If the form did not open, its checks would be skipped
    // silently; this flag reveals that.
    bool shown = false;
    ui::TestScript::AnswerFormAs<Recaps>([&](Recaps& d) {
        shown = true;
        EXPECT_TRUE(WindowsLocked);
        EXPECT_TRUE(LongOperationRunning);
        EXPECT_FALSE(d.Values.empty());
        d.Command1->Press();
    });
    w_->Bill().StatMeUp();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(LongOperationRunning);
}

// The recap of a task lists its own figures; the margin kept in percent of the selling price is not
// among them as a coefficient.
TEST_F(CalcCommandTest, TheRecapListsTheFiguresOfTheTaskUnderTheCursor) {
    Click(QStringLiteral("ID_Gestionnairedeposte"));
    // The first task picked in the tree.
    ui::TreeView& tree = *w_->Tree().CatalogTree;
    const QString node = PosteTree::NodeKey(TaskField(firstTask_, QStringLiteral("WPRPosOnScreen")).toInt());
    // The node must be scrolled into view before NodeRect is asked for the point to click.
    tree.EnsureVisible(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.NodeRect(node).center());
    // Lets the events of the click be handled before the statistics read the current task.
    QApplication::processEvents();
    QStringList captions;
    QString title;
    ui::TestScript::AnswerFormAs<Recaps>([&](Recaps& d) {
        title = d.windowTitle();
        for (const ui::Label* caption : d.Captions)
            captions << caption->Caption();
        d.Command1->Press();
    });
    Click(QStringLiteral("ID_Statistiques"));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Quantité"), QStringLiteral("Quantité totale dans le devis"),
                                     QStringLiteral("Prix de revient unitaire"), QStringLiteral("Prix de revient total"),
                                     QStringLiteral("Prix de vente unitaire"), QStringLiteral("Prix de vente total")}));
    EXPECT_EQ(title, QStringLiteral("Récapitulatif - ") + TaskField(firstTask_, QStringLiteral("WPRLabel")).toString().trimmed());
}

// The iteration limits: a bad value keeps the dialog open on its box; OK hands the values on.
TEST_F(CalcCommandTest, TheIterationLimitsAreCheckedThenApplied) {
    sheet::Workbook& environment = *w_->State().EnvironBook;
    ui::TestScript::AnswerFormAs<Iterate>([&](Iterate& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Itérations"));
        EXPECT_EQ(d.Text1->Text(), QString::number(environment.Calc().MaxIterations()));
        d.Text1->SetText(QString());
        // Queued inside the callback, because the message appears while the dialog is still open.
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->Press();
        EXPECT_TRUE(d.isVisible());
        const ui::DialogRecord* refused = ui::TestScript::FindMessage(QStringLiteral("Valeur incorrecte"));
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->title.value_or(QString()), QStringLiteral("Erreur"));
        d.Text1->SetText(QStringLiteral("250"));
        // Typed with a comma, as the fixture's locale expects, and read back below as 0.005.
        d.Text2->SetText(QStringLiteral("0,005"));
        d.Command1->Press();
    });
    w_->Environment().Commands().DefineIterations();
    EXPECT_EQ(DialogText1, QStringLiteral("OK"));
    EXPECT_TRUE(environment.Calc().Iteration());
    EXPECT_EQ(environment.Calc().MaxIterations(), 250);
    EXPECT_DOUBLE_EQ(environment.Calc().MaxChange(), 0.005);

    ui::TestScript::ClearLog();
    ui::TestScript::AnswerFormAs<Iterate>([&](Iterate& d) {
        // Zero is a number, so it gets another message than the empty text did, and the 250 set
        // before stays in force.
        d.Text1->SetText(QStringLiteral("0"));
        d.Command1->Press();
    });
    ui::TestScript::Answer(ui::vbOK);
    w_->Environment().Commands().DefineIterations();
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Valeurs hors limites !")});
    EXPECT_EQ(environment.Calc().MaxIterations(), 250);
    // Command2 cancels: DialogText1 ends empty instead of holding the OK of an accepted entry.
    ui::TestScript::AnswerFormAs<Iterate>([&](Iterate& d) { d.Command2->Press(); });
    w_->Environment().Commands().DefineIterations();
    EXPECT_TRUE(DialogText1.isEmpty());
}

} // namespace
