// The bill's commands on a real quotation window: task options, unit or total pricing, the zone
// test and its banner, the cell commands of the presentation sheet, rows and columns, and the
// one-value commands of the task sheet.
#include "tests/quotewin/bill/BillFixture.h"

#include "core/Globals.h"
#include "core/PasteSpecial.h"
#include "core/Wendrix_System.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/CellClipboard.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/tree/PosteTree.h"

namespace {

using testsupport::kBill;
using testsupport::kEdition;
using testsupport::kTaskSheet;
using ui::TestScript;

// Drives w_, the open quotation window, through its commands and reads the outcome in two places:
// the workbook's cells and the records behind them. The helpers read the sheets anew at each call,
// so a row number that must outlast a command has to be copied first.
class BillCommandsTest : public testsupport::BillFixture {
protected:
    sheet::Workbook& Bill() { return Book(kBill); }
    // The task of a task-sheet row made the window's current task, as the tree makes it.
    void OnTask(int taskRow) {
        // The sheet, active cell and selection are set before the tree is called, as the tree then
        // takes up the row they point at. Column 2 becomes the active column, so a test that needs
        // another sets it afterwards.
        Bill().SetSheet(kTaskSheet);
        Bill().SetActiveCell(taskRow, 2, kTaskSheet);
        Bill().Selections().SetSelection(taskRow, 2, taskRow, 2, kTaskSheet);
        w_->Tree().ResetTreePosition(true, false);
        w_->Tree().ReadInformation(false);
    }
    void SelectBill(int row1, int col1, int row2, int col2) {
        Bill().SetSheet(kEdition);
        Bill().Selections().SetSelection(row1, col1, row2, col2, kEdition);
        Bill().SetActiveCell(row1, col1, kEdition);
    }
    // Column 10 of the task sheet holds the record's WPRIndex, the key for TaskField.
    QString Key(int taskRow) { return Bill().TextSRC(kTaskSheet, taskRow, 10); }
    // The row of the presentation sheet where the task's block begins, as noted in column 13 of
    // the task sheet. It changes whenever the block moves.
    int Heading(int taskRow) { return int(Bill().NumberSRC(kTaskSheet, taskRow, 13)); }
    // Row 1 of the presentation sheet keeps its own landmarks: the grand total's row in column 13,
    // the last row in column 11.
    int GrandTotal() { return int(Bill().NumberSRC(kEdition, 1, 13)); }
    int LastRow() { return int(Bill().NumberSRC(kEdition, 1, 11)); }
    QStringList Messages() { return TestScript::MessageTexts(); }
};

const QString kNoZone =
    QStringLiteral("Le curseur n'est pas positionné dans une zone qui permettrait le passage en option !");

// ---- options

TEST_F(BillCommandsTest, ALeafBecomesAnOptionAndComesBackWithItsQuantity) {
    w_->MenuStrip(QStringLiteral("B"));
    const QString key = Key(6);
    const double quantity = TaskField(key, "WPRQuantity").toDouble();
    const int before = Heading(6);
    // Rows 6 and 7 are neighbours in one chapter, so the distance between their headings is the
    // block's height, its closing blank row included.
    const int size = Heading(7) - before;
    const int lastRow = LastRow();
    TestScript::ClearLog();
    OnTask(6);
    // The command is called directly, not by a click, so the tool is put down by hand. Mode 4
    // makes an option, mode 5 makes it ordinary again.
    Tool(QStringLiteral("ID_Variante")).SetState(1);
    w_->Bill().CellCommands().ModeSelected(4);
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(TaskField(key, "WPRIsAnOption").toInt(), 1);
    // The quantity becomes 0 while the task is an option; the old value is kept and returns with
    // mode 5.
    EXPECT_EQ(TaskField(key, "WPRQuantity").toDouble(), 0);
    // The block left the body for the first place of the option section.
    const int g = GrandTotal();
    // With a grand total on row 40 and 4 free lines, the block would start on row 48. The total's
    // row is read after the command, because it moved up with the rows that left the body.
    EXPECT_EQ(Heading(6), g + w_->FreeBottomLines + 4);
    // The next task takes over the vacated row and the last row stays put: the block was moved,
    // neither copied nor lost.
    EXPECT_EQ(Heading(7), before);
    EXPECT_EQ(LastRow(), lastRow);
    // Column 16 of the task sheet marks an option with -1.
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 6, 16), -1);
    EXPECT_EQ(Bill().TextSRC(kEdition, Heading(6), 10), key);
    EXPECT_FALSE(w_->State().RunningRecall);

    w_->Bill().CellCommands().ModeSelected(5);
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(TaskField(key, "WPRIsAnOption").toInt(), 0);
    EXPECT_EQ(TaskField(key, "WPRQuantity").toDouble(), quantity);
    EXPECT_EQ(Heading(6), before);
    // The restored block pushes its neighbour down by its own height.
    EXPECT_EQ(Heading(7), before + size);
    EXPECT_EQ(LastRow(), lastRow);
    // The bill rebuilt from the records shows the same.
    w_->ReindexCurrentFile(true);
    EXPECT_EQ(Heading(6), before);
}

TEST_F(BillCommandsTest, ABranchBecomesAnOptionWithItsTasksAndTheirPictures) {
    w_->MenuStrip(QStringLiteral("B"));
    const QString chapter = Key(8);
    OnTask(8);
    TestScript::ClearLog();
    w_->Bill().CellCommands().ToggleTaskOption(true);
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(TaskField(chapter, "WPRIsAnOption").toInt(), 1);
    ui::TreeView& tree = *w_->Tree().CatalogTree;
    for (int row = 9; row <= 11; ++row) {
        // The branch's head gets 1 and the tasks below it 3. A task marked 3 owes its state to the
        // branch, which is why switching it alone is refused further down.
        EXPECT_EQ(TaskField(Key(row), "WPRIsAnOption").toInt(), 3);
        EXPECT_EQ(Bill().NumberSRC(kTaskSheet, row, 16), -1);
        // Tree nodes are numbered three behind the sheet rows, so rows 9 to 11 are nodes 6 to 8.
        EXPECT_EQ(tree.Image(PosteTree::NodeKey(row - 3)), PosteTree::PicOption);
        EXPECT_GT(Heading(row), GrandTotal());
    }
    // Column 42, the first alternate quantity, goes to 0 with the option and is back at 1 after
    // the restore.
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 8, 42), 0);
    // A task inside it cannot be switched alone; the last ordinary chapter cannot go.
    const QString inside =
        QStringLiteral("Il est impossible de basculer ce poste car il appartient à une branche qui est totalement "
                       "optionnelle. Rétablissez la branche auparavant !");
    OnTask(9);
    TestScript::ClearLog();
    // Answers are queued before the command, since the message box opens inside it.
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().ToggleTaskOption(true);
    EXPECT_EQ(Messages(), QStringList{inside});
    OnTask(4);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().ToggleTaskOption(true);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Il ne reste qu'un poste ou une branche qui ne soit pas en "
                                                     "option. Un devis doit au moins comporter un poste !")});
    // Restored, it goes back after the first chapter, its tasks ordinary again.
    OnTask(8);
    TestScript::ClearLog();
    w_->Bill().CellCommands().ToggleTaskOption(false);
    EXPECT_EQ(Messages(), QStringList{});
    for (int row = 9; row <= 11; ++row) {
        EXPECT_EQ(TaskField(Key(row), "WPRIsAnOption").toInt(), 0);
        EXPECT_LT(Heading(row), GrandTotal());
    }
    // The branch returns behind the last block of the first chapter, whose tasks are rows 5 to 7.
    EXPECT_GT(Heading(8), Heading(7));
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 8, 42), 1);
}

TEST_F(BillCommandsTest, EachRefusalOfTheOptionSwitchLeavesEverythingAsItWas) {
    w_->MenuStrip(QStringLiteral("B"));
    // Two tasks of the first chapter made options: the third is its only ordinary child.
    for (int row : {5, 6}) {
        OnTask(row);
        w_->Bill().CellCommands().ToggleTaskOption(true);
    }
    // The second task in total mode.
    w_->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRByTotal = ? WHERE WPRIndex = ?"),
                                   {true, Key(10)});
    // Total mode is set for row 10 in its record only, so that refusal is decided from the record.
    // Rows 5 and 6 being options explains two others: row 7 is the last ordinary child, and
    // chapter 4 cannot go as a whole while it holds options.
    struct Case {
        const char* name;
        int row;
        bool make;
        QString message;
    } cases[] = {
        {"the only ordinary child", 7, true,
         QStringLiteral("Seul le poste que vous avez sélectionné reste dans la branche. Or toute branche doit "
                        "comporter au moins un poste.\r\rVous pouvez passer toute la branche en option si vous le "
                        "souhaitez !")},
        {"a task in total mode", 10, true,
         QStringLiteral("Il est impossible de basculer ce poste car il est en mode total. Rétablissez le mode "
                        "unitaire car sa quantité va passer à zéro pour l'option !")},
        {"the total", 3, true, QStringLiteral("Il est impossible d'affecter une option à un devis entier !")},
        {"a branch holding options", 4, true,
         QStringLiteral("La branche que vous souhaitez mettre en option comporte déjà elle même certains postes en "
                        "option.\r\rSupprimez les options sur ces postes SVP !")},
        {"an ordinary task restored", 9, false,
         QStringLiteral("Il est impossible de basculer ce poste car il appartient à une branche qui est totalement "
                        "optionnelle. Rétablissez la branche auparavant !")},
    };
    for (const Case& c : cases) {
        OnTask(c.row);
        // Taken after OnTask, which itself changes the selection. Comparing the whole workbook's
        // bytes catches changes in cells, formats and rows alike.
        const QByteArray bill = Bill().ToBytes();
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        w_->Bill().CellCommands().ToggleTaskOption(c.make);
        EXPECT_EQ(Messages(), QStringList{c.message}) << c.name;
        EXPECT_EQ(Bill().ToBytes(), bill) << c.name;
        EXPECT_FALSE(w_->State().RunningRecall) << c.name;
        EXPECT_TRUE(w_->F1Book1(0)->isEnabled()) << c.name;
    }
    // Outside views A and B, a beep.
    w_->MenuStrip(QStringLiteral("E"));
    TestScript::ClearLog();
    w_->Bill().CellCommands().ToggleTaskOption(true);
    ASSERT_EQ(TestScript::Log().size(), 1u);
    EXPECT_EQ(TestScript::Log().front().kind, ui::DialogKind::Beep);
}

TEST_F(BillCommandsTest, ADamagedBillIsNeverMovedOnAGuess) {
    w_->MenuStrip(QStringLiteral("B"));
    const QString key = Key(6);
    // The grand-total row of the bill no longer names a row.
    const QString total = Bill().FormulaSRC(kEdition, 1, 13);
    // Text replaces the cell's formula, which is why that was saved above. The option's new place
    // is reckoned from this row, so without it the command has to refuse.
    Bill().SetTextSRC(kEdition, 1, 13, QStringLiteral("abîmé"));
    OnTask(6);
    const int heading = Heading(6);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().ToggleTaskOption(true);
    EXPECT_EQ(Messages(), QStringList{kNoZone});
    EXPECT_EQ(Heading(6), heading);
    // With the cell put back the same command succeeds, which shows that the refusal came from the
    // damage alone.
    Bill().SetFormulaSRC(kEdition, 1, 13, total);
    TestScript::ClearLog();
    w_->Bill().CellCommands().ToggleTaskOption(true);
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(TaskField(key, "WPRIsAnOption").toInt(), 1);
}

TEST_F(BillCommandsTest, AnOptionAfterAnotherFollowsItAndRemovingAllKeepsTheirQuantities) {
    w_->MenuStrip(QStringLiteral("B"));
    OnTask(5);
    w_->Bill().CellCommands().ToggleTaskOption(true);
    OnTask(9);
    w_->Bill().CellCommands().ToggleTaskOption(true);
    // Worked out after both switches, as each block that leaves the body moves the grand total up.
    const int first = GrandTotal() + w_->FreeBottomLines + 4;
    EXPECT_EQ(Heading(5), first);
    EXPECT_GT(Heading(9), Heading(5));
    // Declined, nothing; accepted, every task is ordinary and the option heads keep quantity 0.
    const QString question = QStringLiteral("Tous les postes optionnels vont être rétablis comme postes 'standards'. "
                                            "Le devis sera automatiquement réindexé !\r\rConfirmez-vous ?");
    TestScript::ClearLog();
    TestScript::Answer(ui::vbNo);
    w_->Bill().CellCommands().MnuEditItemKillOptions_Click();
    EXPECT_EQ(Messages(), QStringList{question});
    EXPECT_EQ(TaskField(Key(5), "WPRIsAnOption").toInt(), 1);
    TestScript::Answer(ui::vbYes);
    w_->Bill().CellCommands().MnuEditItemKillOptions_Click();
    EXPECT_EQ(TaskField(Key(5), "WPRIsAnOption").toInt(), 0);
    // Unlike a single restore, this command leaves the quantity at 0 instead of giving the old one
    // back.
    EXPECT_EQ(TaskField(Key(9), "WPRQuantity").toDouble(), 0);
    EXPECT_LT(Heading(5), GrandTotal());
    EXPECT_LT(Heading(9), GrandTotal());
}

TEST_F(BillCommandsTest, TheOptionToolOfTheMainWindowSwitchesTheTaskAndSurvivesTheFile) {
    w_->MenuStrip(QStringLiteral("B"));
    const QString key = Key(6);
    const double quantity = TaskField(key, "WPRQuantity").toDouble();
    OnTask(6);
    TestScript::ClearLog();
    Click(QStringLiteral("ID_Variante"));
    EXPECT_EQ(Messages(), QStringList{});
    ASSERT_EQ(TaskField(key, "WPRIsAnOption").toInt(), 1);
    // Saved, closed and opened again: the option and the quantity it will get back.
    testsupport::AnswerCompressionWindow();
    w_->MnuFileItem_Click(4);
    CloseWindow(w_);
    // The saved file's full name is not known here, so it is looked up by its beginning; w_ must
    // not be used again until the reopened window is assigned to it.
    QString saved;
    for (const QString& name : FilesIn(Folder))
        if (name.startsWith(QStringLiteral("Fenetre"), Qt::CaseInsensitive))
            saved = Folder + name;
    ASSERT_FALSE(saved.isEmpty());
    // Only a .DVZ file asks through the compression window again when opened. Queued for another
    // kind, the answer would be left over.
    if (saved.endsWith(QStringLiteral(".DVZ"), Qt::CaseInsensitive))
        testsupport::AnswerCompressionWindow();
    Open(saved);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    w_ = Current();
    w_->MenuStrip(QStringLiteral("B"));
    EXPECT_GT(Heading(6), GrandTotal());
    OnTask(6);
    TestScript::ClearLog();
    Click(QStringLiteral("ID_Variante"));
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(TaskField(key, "WPRIsAnOption").toInt(), 0);
    // The file was closed in between, so the old quantity must have been saved with the option and
    // not just held in the window.
    EXPECT_EQ(TaskField(key, "WPRQuantity").toDouble(), quantity);
    EXPECT_LT(Heading(6), GrandTotal());
}

TEST_F(BillCommandsTest, AWriteThatFailsDuringTheOptionSwitchLeavesTheBillAsItWas) {
    w_->MenuStrip(QStringLiteral("B"));
    const QString key = Key(6);
    const int heading = Heading(6), next = Heading(7);
    // The working copy refuses to change the option marks, once the rows have moved.
    db::WriteFilter refuse;
    // Only writes to the option mark fail, so the command gets well under way and has to undo rows
    // it has already moved.
    refuse.table = QStringLiteral("WordProc");
    refuse.protectedFields = {QStringLiteral("WPRIsAnOption")};
    w_->State().WPRObject->SetWriteFilter(refuse);
    OnTask(6);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().ToggleTaskOption(true);
    ASSERT_EQ(Messages().size(), 1) << testsupport::ScriptLog();
    // Beginning and end are compared; the cause in the middle depends on the database layer.
    EXPECT_TRUE(Messages().front().startsWith(QStringLiteral("Le passage en option n'a pas pu être mené à bien :")));
    EXPECT_TRUE(Messages().front().endsWith(QStringLiteral("Le devis est resté tel qu'il était.")));
    EXPECT_EQ(TaskField(key, "WPRIsAnOption").toInt(), 0);
    EXPECT_EQ(Heading(6), heading);
    EXPECT_EQ(Heading(7), next);
    // The block is back on its old row with its key, the sheet's share of the undoing.
    EXPECT_EQ(Bill().TextSRC(kEdition, heading, 10), key);
    EXPECT_TRUE(w_->F1Book1(0)->isEnabled());
    EXPECT_TRUE(w_->Catalog()->isEnabled());
    EXPECT_FALSE(w_->State().RunningRecall);
    // The transaction must be closed on failure too, or later writes would join it.
    EXPECT_FALSE(w_->MyWorkspace()->InTransaction());
    w_->State().WPRObject->SetWriteFilter({});
}

// ---- unit or total

TEST_F(BillCommandsTest, TheUnitTotalSwitchMovesTheInputCellItsLookAndItsForcedCost) {
    w_->MenuStrip(QStringLiteral("A"));
    int16_t cancel = 0;
    Store(kTaskSheet, 5, 5, QStringLiteral("12"), cancel);
    // Store is the entry as typed, with its record; the cell itself gets the number here, so that
    // sheet and record both say 12.
    Bill().SetNumberSRC(kTaskSheet, 5, 5, 12);
    // A copy, taken before the switch, because the look moves to column 6 and column 5 loses it.
    const sheet::CellFormat input = Bill().Formats().FormatSRC(kTaskSheet, 5, 5);
    const int e = Heading(5);
    OnTask(5);
    TestScript::ClearLog();
    Click(QStringLiteral("ID_Total_Unite"));
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_TRUE(TaskField(firstTask_, "WPRByTotal").toBool());
    // The 12 moves from the unit field to the total field as it is, not multiplied by the
    // quantity, and the field it left becomes Null.
    EXPECT_EQ(TaskField(firstTask_, "WPRForcedTotalPrice").toDouble(), 12);
    EXPECT_TRUE(TaskField(firstTask_, "WPRForcedPricePerUnit").isNull());
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 5, 6), 12);
    EXPECT_FALSE(Bill().Formats().LockedSRC(kTaskSheet, 5, 6));
    EXPECT_TRUE(Bill().Formats().LockedSRC(kTaskSheet, 5, 5));
    // The columns swap roles: F5 is typed and E5 is worked out from it. The test on D5 avoids a
    // division by zero; with quantity 0 the unit price is F5*0, so 0.
    EXPECT_EQ(Bill().FormulaSRC(kTaskSheet, 5, 5), QStringLiteral("IF(D5=0,F5*0,F5/D5)"));
    EXPECT_EQ(Bill().Formats().PatternSRC(kTaskSheet, 5, 6).foreground, input.fill.foreground);
    EXPECT_EQ(Bill().Formats().PatternSRC(kTaskSheet, 5, 5).pattern, 0);
    EXPECT_EQ(Bill().Formats().FontSRC(kTaskSheet, 5, 6).bold, input.font.bold);
    EXPECT_FALSE(Bill().Formats().FontSRC(kTaskSheet, 5, 5).bold);
    // Column 14 carries the mode: -1 for total, 0 for unit.
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 5, 14), -1);
    // The presentation twins keep their references and swap their looks.
    EXPECT_EQ(Bill().FormulaSRC(kEdition, e, 6), QStringLiteral("Arborescence!F5"));
    EXPECT_FALSE(Bill().Formats().LockedSRC(kEdition, e, 6));
    EXPECT_TRUE(Bill().Formats().LockedSRC(kEdition, e, 5));

    // Back to unit pricing, from the presentation sheet's description row under the task.
    w_->MenuStrip(QStringLiteral("B"));
    Bill().SetSheet(kEdition);
    // The cursor is on the row below the heading, so the command has to find the task from inside
    // its block.
    Bill().SetActiveCell(e + 1, 2, kEdition);
    w_->Bill().CellCommands().ModeSelected(1);
    EXPECT_FALSE(TaskField(firstTask_, "WPRByTotal").toBool());
    EXPECT_EQ(TaskField(firstTask_, "WPRForcedPricePerUnit").toDouble(), 12);
    // The formula of the other direction: the total is again the unit price times the quantity.
    EXPECT_EQ(Bill().FormulaSRC(kTaskSheet, 5, 6), QStringLiteral("E5*D5"));
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 5, 5), 12);
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 5, 14), 0);
    // The same mode asked: only the selling prices marked out of date.
    w_->GlobalPVIsWrong = false;
    const QByteArray bill = Bill().ToBytes();
    w_->Bill().CellCommands().ModeSelected(1);
    // The flag was cleared just before, so it is this call that set it although the mode did not
    // change.
    EXPECT_TRUE(w_->GlobalPVIsWrong);
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 5, 5), 12);
    (void)bill;
}

TEST_F(BillCommandsTest, ABranchCannotBePricedByTotalAndItsToolGoesBackUp) {
    w_->MenuStrip(QStringLiteral("A"));
    OnTask(4);
    // Mode 0 asks for total pricing. The tool is put down first so that its return to 0 after the
    // refusal can be seen.
    Tool(QStringLiteral("ID_Total_Unite")).SetState(1);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().ModeSelected(0);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Un total ou sous total ne peut passer en mode total !")});
    EXPECT_EQ(Tool(QStringLiteral("ID_Total_Unite")).State(), 0);
    EXPECT_FALSE(TaskField(Key(4), "WPRByTotal").toBool());
    // Tool events must be on again once the tool's state has been set back, or later clicks would
    // go unheard.
    EXPECT_TRUE(ToolEventsEnabled);
}

TEST_F(BillCommandsTest, WithTheBuildUpSheetsShownTheSheetIsLaidAgainWhereItStood) {
    w_->MenuStrip(QStringLiteral("A"));
    OnTask(5);
    w_->MenuStrip(QStringLiteral("M"));
    ui::SheetControl& grid = Grid(2);
    // A cell off the start position, or the check on row and column below would prove nothing.
    grid.SetActiveCell(5, 6);
    TestScript::ClearLog();
    w_->Bill().CellCommands().ModeSelected(0);
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_TRUE(TaskField(firstTask_, "WPRByTotal").toBool());
    EXPECT_EQ(Book(2).Row(), 5);
    EXPECT_EQ(Book(2).Col(), 6);
    EXPECT_EQ(w_->State().TaskCurrentlyOpen, firstTask_);
}

// ---- the zone test and the banner

TEST_F(BillCommandsTest, TheZoneTestAnswersByTheSelection) {
    w_->MenuStrip(QStringLiteral("B"));
    const int g = GrandTotal();
    struct Case {
        int sheet, row1, col1, row2, col2, tax, free;
        // 0 is outside the comment zone, 1 wholly inside, 2 across its edge. With the grand total
        // on g and one tax line, g+1 is the tax line and the zone begins at g+2; tax and free both
        // 2 leave no row for comments.
        int answer;
    } cases[] = {
        {kEdition, g + 2, 2, g + 3, 3, 1, 4, 1},   // in the comment zone
        {kEdition, g + 1, 2, g + 1, 2, 1, 4, 0},   // a tax line
        {kEdition, g, 2, g + 2, 2, 1, 4, 2},       // across the grand total
        {kEdition, g + 3, 2, g + 6, 2, 1, 4, 2},   // across the end of the comment zone
        {kEdition, g + 2, 27, g + 3, 28, 1, 4, 0}, // the free columns
        {kEdition, 5, 2, 6, 2, 1, 4, 0},           // the body
        {kEdition, g + 2, 2, g + 3, 3, 2, 2, 0},   // no comment zone
        {kTaskSheet, g + 2, 2, g + 3, 3, 1, 4, 0}, // the task sheet
    };
    for (const Case& c : cases) {
        // Only the two counters are changed; no row moves, so g stays valid for all cases.
        w_->Bill().MaxiTotalLine = c.tax;
        w_->FreeBottomLines = c.free;
        Bill().SetSheet(c.sheet);
        // The corners are passed in reverse, so the zone test has to put them in order itself.
        Bill().Selections().SetSelection(c.row2, c.col2, c.row1, c.col1, c.sheet);
        EXPECT_EQ(w_->Bill().InFreeArea(), c.answer) << c.row1 << "," << c.col1 << " " << c.tax << "/" << c.free;
    }
}

TEST_F(BillCommandsTest, TheBannerTellsWhereTypingIsRefused) {
    w_->MenuStrip(QStringLiteral("B"));
    const int e = Heading(5);
    struct Case {
        int row, col;
        bool shown;
        // In column 4 the banner repeats the cell's own text; in column 8 it shows the fixed
        // refusal. Columns 2 and 27 accept typing and hide it.
        QString text;
    } cases[] = {
        {e, 8, true, QStringLiteral("EDITION IMPOSSIBLE ICI")},
        {e, 4, true, Bill().TextSRC(kEdition, e, 4)},
        {e, 2, false, {}},
        {e, 27, false, {}},
    };
    for (const Case& c : cases) {
        SelectBill(c.row, c.col, c.row, c.col);
        w_->Bill().UpdateEditImpossibleBanner();
        EXPECT_EQ(!w_->Frame10->isHidden(), c.shown) << c.col;
        if (c.shown) {
            EXPECT_EQ(w_->Label4->Caption(), c.text) << c.col;
        }
    }
}

// ---- cut, copy, paste, clear

TEST_F(BillCommandsTest, CutAndPasteAreRefusedOutsideTheirZones) {
    w_->MenuStrip(QStringLiteral("B"));
    const int e = Heading(5);
    struct Case {
        // True cuts, false pastes. The paste cases copy nothing first, so they rest on the
        // selection alone. In the long cut, from e to e + 20, the message names the first closed
        // cell met: the blank row just above the next heading.
        bool cut;
        int row1, col1, row2, col2;
        QString message;
    } cases[] = {
        {true, e, 2, e, 3,
         QStringLiteral("Sur cette feuille, vous ne pouvez couper des données que dans la colonne B (description) ou "
                        "à partir de la colonne AA.")},
        {true, 1, 2, 1, 2, QStringLiteral("Impossible de couper des données dans cette zone !")},
        {true, e, 2, e + 20, 2,
         QStringLiteral("Impossible de couper car la cellule B%1 est interdite à la saisie !").arg(Heading(6) - 1)},
        {false, e, 3, e, 4,
         QStringLiteral("Dans cette zone, vous ne pouvez coller des données que dans la colonne B (description).\r\r"
                        "Les données copiées au préalable ne doivent donc comporter qu'une colonne.")},
        {false, GrandTotal(), 2, GrandTotal() + 3, 2,
         QStringLiteral("La sélection chevauche la zone du total général ou l'entête d'options !\r\rL'opération est "
                        "impossible. Faites une autre sélection SVP.")},
    };
    // One tax line and 4 free lines make a comment zone below the grand total, so the last paste,
    // from the total to three rows below, straddles its edge.
    w_->FreeBottomLines = 4;
    w_->Bill().MaxiTotalLine = 1;
    for (const Case& c : cases) {
        SelectBill(c.row1, c.col1, c.row2, c.col2);
        const QByteArray bill = Bill().ToBytes();
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        if (c.cut)
            w_->Bill().CellCommands().CutMnu_Click();
        else
            w_->Bill().CellCommands().PasteMnu_Click();
        EXPECT_EQ(Messages(), QStringList{c.message});
        EXPECT_EQ(Bill().ToBytes(), bill);
        EXPECT_FALSE(w_->State().RunningRecall);
    }
}

TEST_F(BillCommandsTest, APasteIntoColumnBKeepsTheFirstColumnAndRecordsTheMemo) {
    w_->MenuStrip(QStringLiteral("B"));
    const int e = Heading(5);
    Bill().SetTextSRC(kEdition, e + 40, 27, QStringLiteral("un"));
    Bill().SetTextSRC(kEdition, e + 40, 28, QStringLiteral("deux"));
    SelectBill(e + 40, 27, e + 40, 28);
    w_->Bill().CellCommands().CopyMnu_Click();
    // One cell is selected as target though two were copied. Column B takes the first value and
    // the second is dropped, not spilled into C.
    SelectBill(e + 1, 2, e + 1, 2);
    TestScript::ClearLog();
    w_->Bill().CellCommands().PasteMnu_Click();
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(Bill().TextSRC(kEdition, e + 1, 2), QStringLiteral("un"));
    EXPECT_EQ(Bill().TextSRC(kEdition, e + 1, 3), QString());
    EXPECT_FALSE(Bill().Formats().LockedSRC(kEdition, e + 1, 2));
    // The pasted text also has to reach the task's record, or the next rebuild of the bill would
    // lose it.
    EXPECT_TRUE(TaskField(firstTask_, "WPRDataMemo").toString().contains(QStringLiteral("un")));
}

TEST_F(BillCommandsTest, ACutInColumnBLeavesOpenCellsAndTheMemoInStep) {
    w_->MenuStrip(QStringLiteral("B"));
    const int e = Heading(5);
    // Makes sure the fixture's quotation still has its second description line here, as the rest
    // hangs on it.
    ASSERT_EQ(Bill().TextSRC(kEdition, e + 1, 2), QStringLiteral("en rigole"));
    SelectBill(e + 1, 2, e + 1, 2);
    TestScript::ClearLog();
    w_->Bill().CellCommands().CutMnu_Click();
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(Bill().TextSRC(kEdition, e + 1, 2), QString());
    // A cut would take the cell's format along; here the cell stays open for typing and keeps the
    // left edge of the block's frame.
    EXPECT_FALSE(Bill().Formats().LockedSRC(kEdition, e + 1, 2));
    EXPECT_EQ(Bill().Formats().BorderSRC(kEdition, e + 1, 2, sheet::kLeft).style, 1);
    EXPECT_EQ(Bill().Formats().BorderSRC(kEdition, e + 1, 2, sheet::kTop).style, 0);
    EXPECT_FALSE(TaskField(firstTask_, "WPRDataMemo").toString().contains(QStringLiteral("en rigole")));
    // Pasted one row lower, over the block's last line.
    SelectBill(e + 2, 2, e + 2, 2);
    w_->Bill().CellCommands().PasteMnu_Click();
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(Bill().TextSRC(kEdition, e + 2, 2), QStringLiteral("en rigole"));
    EXPECT_TRUE(TaskField(firstTask_, "WPRDataMemo").toString().contains(QStringLiteral("en rigole")));
    // The line that stood on this row was overwritten by the paste, so it is gone from the memo
    // too.
    EXPECT_FALSE(TaskField(firstTask_, "WPRDataMemo").toString().contains(QStringLiteral("à la main")));
}

TEST_F(BillCommandsTest, EachAnswerOfPasteSpecialIsPerformedInTheFreeColumns) {
    w_->MenuStrip(QStringLiteral("B"));
    Bill().SetFormulaSRC(kEdition, 5, 27, QStringLiteral("2+3"));
    Bill().Formats().FormatRange(kEdition, sheet::Range::Cell(5, 27),
                                 [](sheet::CellFormat& f) { f.font.bold = true; });
    struct Case {
        int option;
        // What the target cell holds afterwards: pasting formulas and values differ as "=2+3" and
        // "5", and a format alone leaves the entry empty.
        const char* entry;
        bool bold;
    } cases[] = {{PasteSpecial::All, "=2+3", true},
                 {PasteSpecial::Formulas, "=2+3", false},
                 {PasteSpecial::Values, "5", false},
                 {PasteSpecial::Format, "", true},
                 {-1, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Emptied with its format each time, or the bold of one case would show in the next.
        Bill().Ranges().ClearCells(kEdition, sheet::Range::Cell(10, 27), sheet::ClearKind::All);
        SelectBill(5, 27, 5, 27);
        w_->Bill().CellCommands().CopyMnu_Click();
        SelectBill(10, 27, 10, 27);
        // Queued before the paste, because the dialog runs inside PasteMnu_Click. The captured c
        // stays valid as the paste happens in the same turn of the loop.
        TestScript::AnswerFormAs<PasteSpecial>([&](PasteSpecial& d) {
            EXPECT_FALSE(d.Option1[PasteSpecial::GeneralClip]->isEnabled());
            if (c.option < 0) {
                d.Command2->Press();
                return;
            }
            d.Options->SetValue(c.option, true);
            d.Command1->Press();
        });
        w_->Bill().CellCommands().PasteMnu_Click();
        EXPECT_EQ(Bill().EntrySRC(kEdition, 10, 27), QString::fromUtf8(c.entry));
        EXPECT_EQ(Bill().Formats().FontSRC(kEdition, 10, 27).bold, c.bold);
        // Holds after a cancel as well: the sheet's protection is back on whatever the answer.
        EXPECT_TRUE(Bill().Protection().Protected(kEdition));
    }
    // A copied block that would run past the comment zone is refused whole.
    w_->FreeBottomLines = 4;
    w_->Bill().MaxiTotalLine = 1;
    const int g = GrandTotal();
    Bill().SetTextSRC(kEdition, 20, 27, QStringLiteral("a"));
    Bill().SetTextSRC(kEdition, 22, 27, QStringLiteral("b"));
    // Rows 20 to 22 are copied, row 21 being blank. Put down at g + 3 they would reach g + 5, past
    // the zone.
    SelectBill(20, 27, 22, 27);
    w_->Bill().CellCommands().CopyMnu_Click();
    SelectBill(g + 3, 2, g + 3, 2);
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) { d.Command1->Press(); });
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().PasteMnu_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Impossible de coller des données.\r\rLes données copiées "
                                                     "déborderaient de la zone libre sélectionnée.")});
    EXPECT_EQ(Bill().TextSRC(kEdition, g + 3, 2), QString());
}

TEST_F(BillCommandsTest, ClearOnThePresentationSheetFollowsTheColumn) {
    w_->MenuStrip(QStringLiteral("B"));
    const int e = Heading(5);
    const int rootRow = GrandTotal();
    // The sub-total row of the first chapter.
    const int subTotal = int(Bill().NumberSRC(kTaskSheet, 4, 12));
    struct Case {
        const char* name;
        int row, col;
        QStringList messages;
    } cases[] = {
        {"a computed selling price", e, 8, {QStringLiteral("Il est impossible d'effacer des\rcellules verrouillées.")}},
        {"a locked cell", e + 1, 4, {QStringLiteral("Il est impossible d'effacer des\rcellules verrouillées.")}},
        {"the chapter's quantity on its sub-total row", subTotal, 4, {}},
        {"the task's unit", e, 3, {}},
    };
    for (const Case& c : cases) {
        SelectBill(c.row, c.col, c.row, c.col);
        TestScript::ClearLog();
        for (int i = 0; i < c.messages.size(); ++i)
            TestScript::Answer(ui::vbOK);
        w_->GlobalPVIsWrong = false;
        w_->Bill().CellCommands().DeleteMnu_Click();
        EXPECT_EQ(Messages(), c.messages) << c.name;
    }
    // Cleared on the presentation sheet, the quantity is 0 in the record and on the task sheet
    // too, though the row was a sub-total and not a heading.
    EXPECT_EQ(TaskField(Key(4), "WPRQuantity").toDouble(), 0);
    EXPECT_EQ(Bill().NumberSRC(kTaskSheet, 4, 4), 0);
    EXPECT_TRUE(TaskField(firstTask_, "WPRUnit").toString().isEmpty());
    (void)rootRow;
    // The designation of a continuation row, re-recorded in the memo.
    SelectBill(e + 1, 2, e + 1, 2);
    w_->Bill().CellCommands().DeleteMnu_Click();
    EXPECT_EQ(Bill().TextSRC(kEdition, e + 1, 2), QString());
    EXPECT_FALSE(TaskField(firstTask_, "WPRDataMemo").toString().contains(QStringLiteral("en rigole")));
}

TEST_F(BillCommandsTest, ClearAllWorksOnlyInTheFreeZonesOfViewsBAndE) {
    w_->MenuStrip(QStringLiteral("B"));
    // Column 30 is AD, beyond AA, where the free columns begin at 27.
    Bill().SetTextSRC(kEdition, 5, 30, QStringLiteral("x"));
    SelectBill(5, 30, 5, 30);
    Click(QStringLiteral("ID_EffacerTout"));
    EXPECT_EQ(Bill().TextSRC(kEdition, 5, 30), QString());
    // The cell stays open for typing after everything in it was cleared.
    EXPECT_FALSE(Bill().Formats().LockedSRC(kEdition, 5, 30));
    SelectBill(5, 2, 5, 2);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_EffacerTout"));
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Il est impossible d'effacer tout dans les colonnes protégées (avant AA) !")});
}

TEST_F(BillCommandsTest, ClearAllInTheEnvironmentClearsItsSelection) {
    w_->MenuStrip(QStringLiteral("E"));
    // View E has its own workbook, separate from the bill; a reference, so that the edits reach
    // the real one.
    sheet::Workbook& env = *w_->State().EnvironBook;
    const int s = env.Sheet();
    // Unlocked first, since clearing is judged by the lock of the cell under the sheet's
    // protection.
    env.Formats().FormatRange(s, sheet::Range::Cell(200, 30), [](sheet::CellFormat& f) { f.locked = false; });
    env.SetTextSRC(s, 200, 30, QStringLiteral("x"));
    env.Selections().SetSelection(200, 30, 200, 30, s);
    env.SetActiveCell(200, 30, s);
    TestScript::ClearLog();
    Click(QStringLiteral("ID_EffacerToutENV"));
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(env.TextSRC(s, 200, 30), QString());
    EXPECT_FALSE(env.Formats().LockedSRC(s, 200, 30));
    // A locked cell under the sheet's protection refuses it.
    env.Formats().FormatRange(s, sheet::Range::Cell(201, 30), [](sheet::CellFormat& f) { f.locked = true; });
    env.SetTextSRC(s, 201, 30, QStringLiteral("y"));
    env.Selections().SetSelection(201, 30, 201, 30, s);
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_EffacerToutENV"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Il est impossible d'effacer des cellules protégées !")});
    EXPECT_EQ(env.TextSRC(s, 201, 30), QStringLiteral("y"));
}

TEST_F(BillCommandsTest, SortAndAutomaticSumFollowTheirRules) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& b = Bill();
    // The automatic sum under 5, empty, 3, 4 sums the last run of numbers.
    b.SetNumberSRC(kEdition, 10, 30, 5);
    b.SetNumberSRC(kEdition, 12, 30, 3);
    b.SetNumberSRC(kEdition, 13, 30, 4);
    SelectBill(14, 30, 14, 30);
    w_->Bill().CellCommands().C_AutoSum();
    // The run is taken upwards from the row above: 4, then 3, then the empty row 11 ends it, so
    // the 5 on row 10 is left out and the sum is 7.
    EXPECT_EQ(b.FormulaSRC(kEdition, 14, 30).toUpper(), QStringLiteral("SUM(AD12:AD13)"));
    EXPECT_EQ(b.NumberSRC(kEdition, 14, 30), 7);
    b.SetTextSRC(kEdition, 20, 30, QStringLiteral("texte"));
    SelectBill(21, 30, 21, 30);
    TestScript::ClearLog();
    w_->Bill().CellCommands().C_AutoSum();
    // Text right above leaves no number to add, so there is a beep and no message.
    ASSERT_EQ(TestScript::Log().size(), 1u);
    EXPECT_EQ(TestScript::Log().front().kind, ui::DialogKind::Beep);
    // The sort by the first column, then the second.
    const double rows[][2] = {{2, 1}, {1, 9}, {2, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            b.SetNumberSRC(kEdition, 5 + i, 40 + j, rows[i][j]);
    SelectBill(5, 40, 7, 41);
    TestScript::ClearLog();
    w_->Bill().CellCommands().C_Sort(-1);
    EXPECT_EQ(Messages(), QStringList{});
    // The rows (2,1), (1,9), (2,0) become (1,9), (2,0), (2,1); reading the second column as 9, 0,
    // 1 shows both keys at work.
    EXPECT_EQ(b.NumberSRC(kEdition, 5, 41), 9);
    EXPECT_EQ(b.NumberSRC(kEdition, 6, 41), 0);
    EXPECT_EQ(b.NumberSRC(kEdition, 7, 41), 1);
}

// ---- rows and columns

TEST_F(BillCommandsTest, RowsAreInsertedAndDeletedOnlyInsideDescriptionBlocks) {
    w_->MenuStrip(QStringLiteral("B"));
    const int e = Heading(5);
    const int next = Heading(6);
    const int rows = Bill().MaxRow(kEdition);
    // Two rows in the middle of the block: unlocked in A and B, locked from C.
    SelectBill(e + 1, 1, e + 2, sheet::kMaxCols);
    TestScript::ClearLog();
    w_->Bill().CellCommands().InsertMnu_Click();
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(Bill().MaxRow(kEdition), rows + 2);
    EXPECT_EQ(Heading(6), next + 2);
    EXPECT_FALSE(Bill().Formats().LockedSRC(kEdition, e + 1, 2));
    EXPECT_TRUE(Bill().Formats().LockedSRC(kEdition, e + 1, 3));
    // The blank row that closes the block is refused alone, left out of a larger deletion.
    const int blank = Heading(6) - 1;
    SelectBill(blank, 1, blank, sheet::kMaxCols);
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().KillMnu_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("La ligne %1 est une ligne blanche obligatoire entre deux "
                                                     "postes. Elle ne peut être détruite.")
                                          .arg(blank)});
    // Only columns 2 and 3 are selected, yet whole rows go. In the free columns the same kind of
    // partial selection is refused, as a case below shows.
    SelectBill(e + 1, 2, e + 2, 3);
    TestScript::ClearLog();
    w_->Bill().CellCommands().KillMnu_Click();
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_EQ(Bill().MaxRow(kEdition), rows);
    EXPECT_EQ(Heading(6), next);

    struct Case {
        bool insert;
        // A selection up to kMaxCols stands for whole rows, one up to kMaxRows for whole columns;
        // the command tells them apart by that.
        int row1, col1, row2, col2;
        QString message;
    } cases[] = {
        {true, 3, 1, 3, sheet::kMaxCols, QStringLiteral("Il est impossible d'insérer des lignes avant la ligne 3")},
        {true, e, 1, e, sheet::kMaxCols,
         QStringLiteral("L'insertion de lignes est impossible dans cette zone car la première ligne de la sélection "
                        "représente un poste de prix ou une ligne interdite à la saisie.")},
        {true, GrandTotal() + 1, 1, GrandTotal() + 1, sheet::kMaxCols,
         QStringLiteral("L'insertion de lignes est impossible dans cette zone car elle n'appartient pas à un poste.")},
        {false, e, 1, e, sheet::kMaxCols,
         QStringLiteral("La ligne %1 ne peut être détruite car elle comporte un poste de prix ou un total.\r\r"
                        "Employez l'onglet 'Arborescence' pour détruire des postes de prix !")
             .arg(e)},
        {false, 1, 1, 2, sheet::kMaxCols, QStringLiteral("Les lignes 1 et 2 de l'entête ne peuvent être détruites.")},
        {false, 5, 27, 7, 28,
         QStringLiteral("Vous devez sélectionner des lignes ou des colonnes entières avant de procéder à une "
                        "destruction dans cette zone !\r\rUtilisez les sélecteurs prévus à gauche et en haut de la "
                        "feuille SVP.")},
        {true, 1, 5, sheet::kMaxRows, 5,
         QStringLiteral("L'insertion de colonnes n'est pas permise dans cette zone !\r\rElle n'est autorisée qu'a "
                        "partir de la colonne AA.")},
    };
    for (const Case& c : cases) {
        SelectBill(c.row1, c.col1, c.row2, c.col2);
        const QByteArray bill = Bill().ToBytes();
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        if (c.insert)
            w_->Bill().CellCommands().InsertMnu_Click();
        else
            w_->Bill().CellCommands().KillMnu_Click();
        EXPECT_EQ(Messages(), QStringList{c.message});
        // The number of rows shows that no row was added or removed; the protection check shows
        // that the refusal left the sheet closed.
        EXPECT_EQ(Bill().MaxRow(kEdition), rows);
        EXPECT_TRUE(Bill().Protection().Protected(kEdition));
        (void)bill;
    }
}

TEST_F(BillCommandsTest, ASelectionCuttingThroughMergedCellsIsExtendedFirst) {
    w_->MenuStrip(QStringLiteral("B"));
    const int e = Heading(5);
    const int rows = Bill().MaxRow(kEdition);
    Bill().Layout().MergeCells(sheet::Range{e + 1, 27, e + 2, 28}, kEdition);
    // Only the lower row of the merged cells is selected, so deleting it would cut them in two.
    SelectBill(e + 2, 1, e + 2, sheet::kMaxCols);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().KillMnu_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("La sélection prend en compte des cellules fusionnées.\r\rElle va "
                                                     "être étendue pour prendre en charger entièrement les cellules "
                                                     "concernées.")});
    // Nothing is deleted yet: the command widens the selection and stops, leaving it to the user
    // to repeat it.
    EXPECT_EQ(Bill().MaxRow(kEdition), rows);
    EXPECT_EQ(BillZones::Ordered(Bill().Selections().Selection(kEdition).front()),
              sheet::Range::Rows(e + 1, e + 2));
    EXPECT_FALSE(w_->State().RunningRecall);
}

TEST_F(BillCommandsTest, FreeColumnsAreInsertedAndDeletedWhole) {
    w_->MenuStrip(QStringLiteral("B"));
    Bill().SetTextSRC(kEdition, 5, 28, QStringLiteral("AB"));
    SelectBill(1, 27, sheet::kMaxRows, 27);
    w_->Bill().CellCommands().InsertMnu_Click();
    // Inserting one column at 27 moves AB's text from 28 to 29; deleting 27 and 28 then brings it
    // to 27.
    EXPECT_EQ(Bill().TextSRC(kEdition, 5, 29), QStringLiteral("AB"));
    SelectBill(1, 27, sheet::kMaxRows, 28);
    w_->Bill().CellCommands().KillMnu_Click();
    EXPECT_EQ(Bill().TextSRC(kEdition, 5, 27), QStringLiteral("AB"));
    EXPECT_EQ(Bill().MaxCol(kEdition), sheet::kMaxCols);
    // Data near IV is never pushed off the sheet.
    Bill().SetTextSRC(kEdition, 5, 256, QStringLiteral("IV"));
    // Column 256, IV, is the last one, so an insertion would push its content off the sheet.
    SelectBill(1, 27, sheet::kMaxRows, 27);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().InsertMnu_Click();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("L'insertion de colonnes est impossible : la colonne IV contient "
                                                     "des données qui sortiraient de la feuille.")});
    EXPECT_EQ(Bill().TextSRC(kEdition, 5, 256), QStringLiteral("IV"));
}

// ---- one value of the task sheet

TEST_F(BillCommandsTest, OneValueIsCopiedAndPastedThroughTheTypedEntryRules) {
    w_->MenuStrip(QStringLiteral("A"));
    // A label pasted as another task's unit.
    Bill().SetActiveCell(5, 1, kTaskSheet);
    Bill().SetTextSRC(kTaskSheet, 5, 1, QStringLiteral("P1"));
    w_->Bill().CellCommands().CopyAValueIn1();
    OnTask(6);
    // Set after OnTask, which puts the active cell in column 2; the value goes where the active
    // cell is.
    Bill().SetActiveCell(6, 3, kTaskSheet);
    w_->Bill().CellCommands().PasteAValueIn1();
    EXPECT_EQ(TaskField(Key(6), "WPRUnit").toString(), QStringLiteral("P1"));
    // Into a quantity, no number was kept.
    Bill().SetActiveCell(6, 4, kTaskSheet);
    // The value kept is still the label P1, which is no number.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().PasteAValueIn1();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Pas de données au format attendu !")});
    // A copied 0 pastes.
    OnTask(7);
    Bill().SetNumberSRC(kTaskSheet, 7, 4, 0);
    Bill().SetActiveCell(7, 4, kTaskSheet);
    w_->Bill().CellCommands().CopyAValueIn1();
    OnTask(6);
    Bill().SetActiveCell(6, 4, kTaskSheet);
    TestScript::ClearLog();
    w_->Bill().CellCommands().PasteAValueIn1();
    EXPECT_EQ(Messages(), QStringList{});
    // 0 is a value of its own here, not a sign that nothing was copied.
    EXPECT_EQ(TaskField(Key(6), "WPRQuantity").toDouble(), 0);
    // A computed column is not copied.
    Bill().SetActiveCell(6, 8, kTaskSheet);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().CopyAValueIn1();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Impossible de copier dans ces colonnes !")});
}

TEST_F(BillCommandsTest, ClearOnTheTaskSheetFollowsTheColumn) {
    w_->MenuStrip(QStringLiteral("A"));
    struct Case {
        const char* name;
        int row, col;
        QStringList messages;
        // The record field to check afterwards, or nullptr where there is none, as for the
        // computed price.
        const char* field;
        QVariant value;
    } cases[] = {
        {"the total's quantity", 3, 4,
         {QStringLiteral("Le poste récapitulatif d'un devis ne peut recevoir qu'une quantité de 1 !")}, "WPRQuantity",
         1.0},
        {"the total's first alternate quantity", 3, 42,
         {QStringLiteral("Le poste récapitulatif d'un devis ne peut recevoir qu'une quantité de 1 !")},
         "TheAlternateQty1", 1.0},
        {"a quantity", 6, 4, {}, "WPRQuantity", 0.0},
        {"a unit", 6, 3, {}, "WPRUnit", QString()},
        {"an unforced unit price", 6, 8,
         {QStringLiteral("Cette cellule est calculée par Zexora. Vous ne pouvez la modifier !")}, nullptr, {}},
    };
    for (const Case& c : cases) {
        OnTask(c.row);
        Bill().SetActiveCell(c.row, c.col, kTaskSheet);
        TestScript::ClearLog();
        for (int i = 0; i < c.messages.size(); ++i)
            TestScript::Answer(ui::vbOK);
        // 46 is the key code of Delete. The handler takes a variable, so it is set again for each
        // case.
        int key = 46;
        w_->F1Book1_KeyDown(0, key, 0);
        EXPECT_EQ(Messages(), c.messages) << c.name;
        if (c.field) {
            // Compared as text, so that 1.0 and an integer 1 agree and a Null unit equals an empty
            // string.
            EXPECT_EQ(TaskField(Key(c.row), QString::fromLatin1(c.field)).toString(), c.value.toString()) << c.name;
        }
    }
    // The designation: the task's first description line emptied and its memo recorded again.
    OnTask(5);
    Bill().SetActiveCell(5, 2, kTaskSheet);
    int key = 46;
    w_->F1Book1_KeyDown(0, key, 0);
    // Cleared on the task sheet, the designation also goes from the first row of the task's block
    // in the bill.
    EXPECT_EQ(Bill().TextSRC(kEdition, Heading(5), 2), QString());
    EXPECT_FALSE(TaskField(firstTask_, "WPRDataMemo").toString().contains(QStringLiteral("Fouilles")));
}

// ---- the backup

TEST_F(BillCommandsTest, TheBackupPutsTheBillBackOrTheQuotationIsReindexed) {
    w_->MenuStrip(QStringLiteral("B"));
    // The restore works on this copy, so the test ends here if it could not be written.
    ASSERT_TRUE(w_->Bill().CellCommands().WriteBordereauBackup());
    const QString kept = Bill().TextSRC(kEdition, Heading(5), 2);
    Bill().SetTextSRC(kEdition, Heading(5), 2, QStringLiteral("abîmé"));
    w_->Bill().CellCommands().RestoreBordereauBackup();
    EXPECT_EQ(Bill().TextSRC(kEdition, Heading(5), 2), kept);
    EXPECT_TRUE(w_->F1Book1(0)->isEnabled());
    EXPECT_FALSE(w_->State().RunningRecall);
    // A damaged backup: the bill is rebuilt from the tasks, with a word.
    fs::WriteAllBytesAtomic(BillCellCommands::BackupPath(), QByteArray("abîmé"));
    // Both the backup and the sheet are now spoilt, so the text can only come back from the tasks.
    Bill().SetTextSRC(kEdition, Heading(5), 2, QStringLiteral("abîmé"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w_->Bill().CellCommands().RestoreBordereauBackup();
    // value(0) gives an empty string on an empty list, so the check then fails without a crash.
    EXPECT_EQ(Messages().value(0),
              QStringLiteral("La copie de sécurité du bordereau est illisible : le devis va être réindexé."));
    EXPECT_EQ(Bill().TextSRC(kEdition, Heading(5), 2), kept);
}

} // namespace
