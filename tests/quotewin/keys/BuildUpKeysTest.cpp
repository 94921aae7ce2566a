// The keys of the build-up sheet in the real window: the moves over the visible rows and
// columns, the pages, the crossing into the blocks of the next and the previous tasks at the ends
// of the sheet, the Shift selections of whole lines, Delete, the shortcuts, and the key dropped
// while another one is handled.
#include "tests/quotewin/keys/KeysFixture.h"

#include "platform/ui/Timer.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/tree/PosteTree.h"

#include <algorithm>

namespace {

using namespace BuildUpFields;

const QString kNotALine = QStringLiteral("Cette fontion n'est pas applicable à la sélection !\r\rPlacez le curseur sur "
                                         "une ligne de 'minute' valide et non pas sur une entête de minute.");

class BuildUpKeysTest : public testsupport::KeysFixture {
protected:
    static bool Journaled(Poste* w, const char* call) {
        const std::vector<QString>& journal = w->CommandJournal();
        return std::find(journal.begin(), journal.end(), QString::fromLatin1(call)) != journal.end();
    }
};

// Down and Up walk the rows that show; Right and Left the columns that show, Right never onto the
// sheet's last column, which End reaches; Home goes to the first column shown from column 4.
TEST_F(BuildUpKeysTest, TheCursorKeysStepOverWhatTheSheetHides) {
    Poste* w = OpenBlocks(3, 4);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    const int desc = Col(w, Description);
    const int first = RowOf(w, 1, 1);
    book.Layout().SetRowHidden(first + 1, first + 1, true);
    book.Layout().SetRowHeight(first + 2, first + 2, 0);
    Put(w, 2, first, desc);
    struct Step {
        Qt::Key key;
        int row;
        int col;
        int direction;
    };
    const int last = book.MaxCol();
    int hiddenCol = desc + 1;
    while (hiddenCol < last - 1 && !book.Layout().IsColumnVisible(hiddenCol))
        ++hiddenCol;
    book.Layout().SetColHidden(hiddenCol, hiddenCol, true);
    int afterHidden = hiddenCol + 1;
    while (afterHidden < last && !book.Layout().IsColumnVisible(afterHidden))
        ++afterHidden;
    int firstShown = 4;
    while (!book.Layout().IsColumnVisible(firstShown))
        ++firstShown;
    int lastShown = last;
    while (!book.Layout().IsColumnVisible(lastShown))
        --lastShown;
    const Step steps[] = {
        {Qt::Key_Down, first + 3, desc, 0},     {Qt::Key_Up, first, desc, 1},
        {Qt::Key_Right, first, afterHidden, 3}, {Qt::Key_Left, first, desc, 2},
        {Qt::Key_End, first, lastShown, 3},     {Qt::Key_Right, first, lastShown, 3},
        {Qt::Key_Home, first, firstShown, 2},
    };
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(book.Row(), s.row) << s.key;
        EXPECT_EQ(book.Col(), s.col) << s.key;
        EXPECT_EQ(w->LastMoveDirection, s.direction) << s.key;
    }
    // The sheet's last row, the total of its last block, takes no cursor.
    const int lastRow = w->BuildUp().Cursor().LastMinuteRow();
    Put(w, 2, lastRow - 2, desc);
    EXPECT_EQ(w->BuildUp().Cursor().GetRowAfterVisibleMoves(1), lastRow - 1);
    Put(w, 2, lastRow - 1, desc);
    EXPECT_EQ(w->BuildUp().Cursor().GetRowAfterVisibleMoves(1), lastRow - 1);
    Put(w, 2, 2, desc);
    book.Layout().SetRowHidden(1, 1, true);
    EXPECT_EQ(w->BuildUp().Cursor().GetRowAfterVisibleMoves(-1), 1);
}

// Down on the row before the last lays the blocks again from a task far enough back, and the
// cursor lands on the next task's first line at the same height in the window; with no task after
// it nothing moves.
TEST_F(BuildUpKeysTest, DownOnTheLastRowGoesOnIntoTheNextTasksBlock) {
    Poste* w = OpenBlocks(30, 6);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    const int desc = Col(w, Description);
    // The last line of the last block laid.
    const int beforeCross = w->BuildUp().Cursor().LastMinuteRow() - 1;
    Put(w, 2, beforeCross, desc);
    Grid(w, 2).View().ShowActiveCell();
    const QString lastTask = TaskOf(w, beforeCross);
    ASSERT_FALSE(lastTask.isEmpty());
    const int offset = OffsetFromTop(w);
    const QString next = w->Tree().GetNextMinuteTask(lastTask);
    ASSERT_FALSE(next.isEmpty());
    Press(Qt::Key_Down);
    EXPECT_EQ(TaskOf(w, book.Row()), next);
    EXPECT_EQ(LineOfRow(w, book.Row()), 1);
    EXPECT_EQ(book.Col(), desc);
    EXPECT_EQ(OffsetFromTop(w), offset);
    // The next task opens once the user stops moving.
    EXPECT_EQ(w->BuildUp().Cursor().PendingTaskOpen, next);
    EXPECT_TRUE(w->MTimer2->Enabled());
    ui::LetTimePass(600);
    EXPECT_EQ(w->State().TaskCurrentlyOpen, next);
    EXPECT_TRUE(Grid(w, 2).isEnabled());
    EXPECT_TRUE(book.RepaintOn());
    EXPECT_FALSE(w->MinuteKeyDownBusy);

    // From the last tasks on, the sheet holds them all: no task comes after the last one.
    Reopen(w, 29);
    Put(w, 2, w->BuildUp().Cursor().LastMinuteRow() - 1, desc);
    const int row = book.Row(), top = Grid(w, 2).View().TopRow();
    const QString open = w->State().TaskCurrentlyOpen;
    Press(Qt::Key_Down);
    EXPECT_EQ(book.Row(), row);
    EXPECT_EQ(Grid(w, 2).View().TopRow(), top);
    EXPECT_EQ(w->State().TaskCurrentlyOpen, open);
    EXPECT_TRUE(Grid(w, 2).isEnabled());
}

// Up on the first row lays the blocks again from the tasks before, the cursor under the last line
// of the previous task; on the first task nothing moves.
TEST_F(BuildUpKeysTest, UpOnTheFirstRowGoesBackIntoThePreviousTasksBlock) {
    Poste* w = OpenBlocks(30, 6, 20);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    const int desc = Col(w, Description);
    Put(w, 2, 1, desc);
    Press(Qt::Key_Up);
    const int row = book.Row();
    EXPECT_EQ(TaskOf(w, row - 1), Key(19));
    EXPECT_EQ(LineOfRow(w, row - 1), 6);
    EXPECT_TRUE(Grid(w, 2).isEnabled());
    EXPECT_TRUE(book.RepaintOn());

    Reopen(w, 1);
    Put(w, 2, 1, desc);
    const int top = Grid(w, 2).View().TopRow();
    Press(Qt::Key_Up);
    EXPECT_EQ(book.Row(), 1);
    EXPECT_EQ(Grid(w, 2).View().TopRow(), top);
}

// A page is 80 % of the sheet's height in the rows that show; at the end of the sheet the page
// goes on into the next blocks.
TEST_F(BuildUpKeysTest, APageIsFourFifthsOfTheSheetAndGoesOnAcrossTheEnd) {
    Poste* w = OpenBlocks(30, 40);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    const int desc = Col(w, Description);
    const int start = RowOf(w, 1, 1);
    Put(w, 2, start, desc);
    const int page = int(0.8 * Grid(w, 2).View().HeightTwips());
    int sum = 0, expected = 0;
    for (int r = start; r < w->BuildUp().Cursor().LastMinuteRow(); ++r)
        if (book.Layout().IsRowVisible(r) && (sum += book.Layout().RowHeight(r)) > page) {
            expected = r;
            break;
        }
    ASSERT_GT(expected, start);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(book.Row(), expected);
    Press(Qt::Key_PageUp);
    EXPECT_LE(book.Row(), start + 1);

    // Near the end, the page crosses into the next task's block.
    Put(w, 2, w->BuildUp().Cursor().LastMinuteRow() - 3, desc);
    const QString lastTask = TaskOf(w, w->BuildUp().Cursor().LastMinuteRow() - 1);
    Press(Qt::Key_PageDown);
    EXPECT_NE(TaskOf(w, book.Row()), lastTask);
    EXPECT_FALSE(TaskOf(w, book.Row()).isEmpty());
    EXPECT_TRUE(Grid(w, 2).isEnabled());
}

// Shift selects whole lines from the anchor, never beyond the anchor's task; a key without Shift
// gives the single cell back.
TEST_F(BuildUpKeysTest, ShiftSelectsWholeLinesOfOneTaskOnly) {
    Poste* w = OpenBlocks(3, 3);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    const int desc = Col(w, Description);
    Put(w, 2, RowOf(w, 1, 2), desc);
    Press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(w->MouseDownRow, RowOf(w, 1, 2));
    EXPECT_EQ(w->MouseDownTaskKey, Key(1));
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(book.Selections().Selection(),
              (std::vector<sheet::Range>{{RowOf(w, 1, 2), 1, RowOf(w, 1, 3), kLastSheetColumn}}));
    EXPECT_EQ(book.Row(), RowOf(w, 1, 3));
    EXPECT_EQ(book.Col(), desc);
    // The next row is the task's total: Shift+Down stays.
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(book.Row(), RowOf(w, 1, 3));
    // Shift+Delete does nothing.
    const QStringList lines = LinesOf(w, 1);
    Press(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(LinesOf(w, 1), lines);
    Press(Qt::Key_Up);
    EXPECT_EQ(book.Selections().Selection(),
              (std::vector<sheet::Range>{sheet::Range::Cell(RowOf(w, 1, 2), desc)}));
    EXPECT_EQ(w->MouseDownRow, 0);
}

// Delete on a header row is refused with its message; on whole lines it deletes them under their
// undo point; on one field it stores an empty entry.
TEST_F(BuildUpKeysTest, DeleteTakesWholeLinesOrOneFieldAndRefusesAHeader) {
    Poste* w = OpenBlocks(2, 3);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    const int desc = Col(w, Description);
    ui::TestScript::Answer(ui::vbOK);
    Put(w, 2, RowOf(w, 1, 1) - 1, desc);
    Press(Qt::Key_Delete);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{kNotALine});
    EXPECT_EQ(LinesOf(w, 1).size(), 4);

    ui::TestScript::ClearLog();
    Put(w, 2, RowOf(w, 1, 2), desc);
    Press(Qt::Key_Delete);
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Description")).toString(), QString());
    EXPECT_EQ(book.TextSRC(1, RowOf(w, 1, 2), desc), QString());

    Put(w, 2, RowOf(w, 1, 2), desc);
    Press(Qt::Key_Shift, Qt::ShiftModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Delete);
    EXPECT_EQ(LinesOf(w, 1), (QStringList{QStringLiteral("0:Tâche 1"), QStringLiteral("1:1.1")}));
    EXPECT_EQ(MainTool(QStringLiteral("ID_Annuler")).Name(), QStringLiteral("&Annuler détruire ligne(s)"));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
}

// Ctrl+Down inserts lines under its undo point; F9 and F3 commit without opening one and run their
// checks; F4 goes back to the bill's view the window came from.
TEST_F(BuildUpKeysTest, TheShortcutsOfTheBuildUpSheet) {
    Poste* w = OpenBlocks(2, 2);
    ASSERT_NE(w, nullptr);
    const int desc = Col(w, Description);
    Put(w, 2, RowOf(w, 1, 1), desc);
    w->State().CommandJournal.clear();
    Press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(Journaled(w, "MMnuEditItem_Click(70)"));
    EXPECT_EQ(MainTool(QStringLiteral("ID_Annuler")).Name(), QStringLiteral("&Annuler insérer ligne(s)"));
    for (const auto& [key, check] : {std::pair{Qt::Key_F9, "FindMinuteAnomalies()"},
                                     std::pair{Qt::Key_F3, "FindTextInMinutes()"}}) {
        w->State().CommandJournal.clear();
        // The lines carry hours without a labour kind: the anomaly search stops on the next one.
        if (key == Qt::Key_F9)
            ui::TestScript::Answer(ui::vbOK);
        Press(key);
        EXPECT_TRUE(Journaled(w, check)) << check;
        EXPECT_FALSE(w->TransactionOpen);
        EXPECT_FALSE(MainTool(QStringLiteral("ID_Annuler")).Enabled());
    }
    // Ctrl+Down on the header of a task is refused.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    Put(w, 2, RowOf(w, 1, 1) - 1, desc);
    w->State().CommandJournal.clear();
    Press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{kNotALine});
    EXPECT_FALSE(Journaled(w, "MMnuEditItem_Click(70)"));
    Put(w, 2, RowOf(w, 1, 1), desc);
    Press(Qt::Key_F4);
    EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("A"));
}

// A key that arrives while one is being handled is dropped, its press and its release too.
TEST_F(BuildUpKeysTest, AKeyArrivingWhileAnotherIsHandledIsDropped) {
    Poste* w = OpenBlocks(2, 3);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    Put(w, 2, RowOf(w, 1, 1), Col(w, Description));
    w->MinuteKeyDownBusy = true;
    Press(Qt::Key_Down);
    Press(Qt::Key_A);
    EXPECT_EQ(book.Row(), RowOf(w, 1, 1));
    EXPECT_FALSE(Grid(w, 2).Editing().EditInProgress());
    w->MinuteKeyDownBusy = false;
    // Nor does a key reach a sheet while the windows are held.
    WindowsLocked = true;
    int key = 40;
    w->F1Book1_KeyDown(2, key, 0);
    WindowsLocked = false;
    EXPECT_EQ(key, 0);
    EXPECT_EQ(book.Row(), RowOf(w, 1, 1));
    Press(Qt::Key_Down);
    EXPECT_EQ(book.Row(), RowOf(w, 1, 2));
}

// A whole-line selection never cuts a line spread over continuation rows: it takes the rows marked
// "H" under it, the cursor off them; a header row gives no line range; the selection is stretched
// to the visible lines it counted.
TEST_F(BuildUpKeysTest, AWholeLineSelectionTakesTheContinuationRowsOfItsLastLine) {
    Poste* w = OpenBlocks(1, 6);
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Sheet(w);
    PosteBuildUp& b = w->BuildUp();
    const int marker = b.TheMarkerCol;
    const int line2 = RowOf(w, 1, 2);
    w->State().ThereAreRowInColsShown = true;
    // Lines 3 and 4 stand as the continuation rows of line 2.
    for (int r : {line2 + 1, line2 + 2}) {
        book.SetTextSRC(1, r, marker, QStringLiteral("H"));
        book.Layout().SetRowHidden(r, r, true);
    }
    Grid(w, 2).SetSelection(line2, 1, line2 + 1, kLastSheetColumn);
    book.SetActiveCell(line2 + 1, Col(w, Description));
    b.Cursor().AdjustMinuteSelection();
    EXPECT_EQ(book.Selections().Selection(),
              (std::vector<sheet::Range>{{line2, 1, line2 + 2, kLastSheetColumn}}));
    EXPECT_EQ(book.Row(), line2);
    EXPECT_EQ(b.SelectedFirstLine, 2);
    EXPECT_EQ(b.SelectedLastLine, 4);
    EXPECT_EQ(b.Cursor().SelectedVisibleRows, 1);
    // Two visible lines asked for: the selection reaches line 5, past the hidden rows.
    b.Cursor().SelectedVisibleRows = 2;
    b.Cursor().MoveInRowColumns(false);
    EXPECT_EQ(book.Selections().Selection().front().row2, RowOf(w, 1, 5));
    // A header row in the selection: no line range, and Delete then clears a cell.
    Grid(w, 2).SetSelection(line2 - 2, 1, line2, kLastSheetColumn);
    b.Cursor().AdjustMinuteSelection();
    EXPECT_EQ(b.SelectedFirstLine, 0);
    EXPECT_EQ(b.SelectedLastLine, 0);
}

// The leaf tasks before and after a task in display order: a task with sub-tasks is skipped, the
// last one has none after it, a gap in the positions ends the look-up.
TEST_F(BuildUpKeysTest, TheNextAndPreviousLeafTasks) {
    testsupport::QuotationContent content;
    content.tasks = Tasks(4);
    // Task 3 gets two sub-tasks at positions 5 and 6; task 4 moves to position 7.
    content.tasks[4].position = 4;
    content.tasks[5].position = 7;
    for (int s = 1; s <= 2; ++s) {
        testsupport::QuotationTask sub;
        sub.index = testsupport::TaskIndex({1, 1, 3, s});
        sub.position = 4 + s;
        sub.label = QStringLiteral("Sous %1").arg(s);
        content.tasks.push_back(sub);
    }
    content.lines = {Line(1, 0), Line(2, 0), Line(4, 0)};
    Poste* w = OpenLines(content);
    ASSERT_NE(w, nullptr);
    PosteTree& tree = w->Tree();
    const QString sub1 = testsupport::TaskIndex({1, 1, 3, 1}), sub2 = testsupport::TaskIndex({1, 1, 3, 2});
    EXPECT_EQ(tree.GetNextMinuteTask(Key(2)), sub1);
    EXPECT_EQ(tree.GetNextMinuteTask(sub2), Key(4));
    EXPECT_EQ(tree.GetPreviousMinuteTask(sub1), Key(2));
    EXPECT_EQ(tree.GetPreviousMinuteTask(Key(1)), QString());
    EXPECT_EQ(tree.GetNextMinuteTask(Key(4)), QString());
    // A gap in the display positions.
    w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 9 WHERE WPRIndex = ?"),
                                  {Key(4)});
    w->State().WPRMouseRecordset->Requery();
    EXPECT_EQ(tree.GetNextMinuteTask(sub2), QString());
}

// A locked cell of the build-up sheet refuses the letters and the digits typed into it alike, in
// the sheet's own words, and keeps its text.
TEST_F(BuildUpKeysTest, ALockedCellRefusesLettersAndDigitsAlike) {
    Poste* w = OpenBlocks(1, 2);
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& book = Sheet(w);
    int row = 0, col = 0;
    for (int r = 1; r < book.LastUsedRow() && row == 0; ++r)
        for (int c = 4; c <= book.LastUsedColumn() && row == 0; ++c)
            if (book.Layout().IsRowVisible(r) && book.Layout().ColWidth(c) > 0 &&
                book.Formats().LockedSRC(0, r, c) && !TaskOf(w, r).isEmpty())
                row = r, col = c;
    ASSERT_GT(row, 0) << "no locked cell laid";
    const QString before = book.TextSRC(0, row, col);
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_7}) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Put(w, 2, row, col);
        Press(key);
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Edition impossible !")}) << key;
        EXPECT_FALSE(Grid(w, 2).Editing().EditInProgress()) << key;
        EXPECT_EQ(book.TextSRC(0, row, col), before) << key;
    }
}

} // namespace
