#include "tests/support/OpenQuotationFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <functional>
#include <vector>

namespace {

using testsupport::NoMessageShown;

// The undo point of the build-up view, through the main window's tools and a quotation of one task
// with thirty build-up lines, its sheet open in view M.
class PosteUndoTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        testsupport::BuildQuotation(path_, testsupport::RealisticContent({1, 1, 31}));
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        w_ = Current();
        // The build-up view and its tools, as the view switch leaves them.
        w_->TheWhereAmIStringValue = QStringLiteral("M");
        main_->UpdateMenusForContext(false);
        QString key = task_;
        w_->BuildUp().OpenQuotation(key, false);
        ASSERT_TRUE(ForMainOnly::ReloadMinuteGrid(*w_, 1, 4, false, 1, 1, task_, 1));
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        // No test leaves a transaction of the program's workspace behind.
        EXPECT_FALSE(TheWorkspace->InTransaction());
        w_ = nullptr;
        OpenQuotationFixture::TearDown();
    }

    void Click(const QString& id) {
        QAction* action = main_->SSToolBarsMDIZX->Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        action->trigger();
    }
    ui::Tool& Undo() { return main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Annuler")); }
    sheet::Workbook& Sheet() { return w_->BuildUp().Book(); }
    // The cursor, the first row shown and the selection, as the user left them.
    void Place(int row, int column, int topRow, const sheet::Range& selection) {
        sheet::SheetView view = Sheet().Display().View();
        view.activeRow = row;
        view.activeCol = column;
        view.topRow = topRow;
        view.selection = {selection};
        Sheet().Display().SetView(view);
    }
    // What a command changes in the task's lines, through the window's own connection, then the
    // sheet laid again as the command leaves it.
    void Change(const QString& sql, const QVariantList& params) {
        w_->State().MinuteObjectDatabase->Execute(sql, params);
        w_->BuildUp().MinuteRecalcTask();
    }
    // A line after the task's last one, as a command adds it; its number.
    int AddLine(const QString& description) {
        Change(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description) SELECT ?, MAX(LineNumber) + 1, ? "
                              "FROM Minute WHERE TaskIndex = ?"),
               {task_, description, task_});
        return int(Descriptions().size());
    }
    QStringList Descriptions() {
        QStringList texts;
        const db::RecordsetPtr r = w_->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT Description FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 "
                           "ORDER BY LineNumber"),
            db::dbOpenSnapshot, {task_});
        for (; !r->EOF_(); r->MoveNext())
            texts << r->Fields(0).asText();
        r->Close();
        return texts;
    }
    // The task's stored lines, every field.
    QList<QVariantList> StoredLines() {
        QList<QVariantList> lines;
        const db::RecordsetPtr rs = w_->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"), db::dbOpenSnapshot,
            {task_});
        for (; !rs->EOF_(); rs->MoveNext()) {
            QVariantList fields;
            for (int f = 0; f < rs->FieldCount(); ++f)
                fields << rs->Fields(f).Value();
            lines << fields;
        }
        rs->Close();
        return lines;
    }
    void ExpectNoUndoPoint() {
        EXPECT_FALSE(w_->TransactionOpen);
        EXPECT_FALSE(UndoAvailable);
        EXPECT_FALSE(Undo().Enabled());
        EXPECT_EQ(Undo().Name(), QStringLiteral("&Annuler"));
        EXPECT_EQ(Undo().ToolTipText(), QStringLiteral("Annule la dernière commande"));
        EXPECT_FALSE(TheWorkspace->InTransaction());
    }

    const QString path_ = Folder + QStringLiteral("Reprise.DEV");
    const QString task_ = testsupport::RealisticTaskIndex(1, 1);
    Poste* w_ = nullptr;
};

TEST_F(PosteUndoTest, TheUndoGoesBackToTheStateAfterTheFirstOfTwoCommandsWhereTheUserWas) {
    // The three whole rows selected get three empty lines before them.
    Place(9, 4, 5, {8, 1, 10, 256});
    Click(QStringLiteral("ID_Insérer_minutes_Button"));
    const int added = AddLine(QStringLiteral("Premier ajout"));
    const QStringList afterFirst = Descriptions();
    ASSERT_EQ(afterFirst.size(), 34);

    // Whole rows selected, the sheet scrolled, when the second command sets its point.
    Place(12, 5, 10, {12, 1, 14, 256});
    const int first = static_cast<int>(Sheet().NumberSRC(0, 12, PosteBuildUp::LineColumn));
    ASSERT_EQ(Sheet().NumberSRC(0, 14, PosteBuildUp::LineColumn), first + 2);
    Click(QStringLiteral("ID_Détruireligne_Minutes"));
    EXPECT_EQ(Undo().Name(), QStringLiteral("&Annuler détruire ligne(s)"));
    EXPECT_EQ(Undo().ToolTipText(), QStringLiteral("&Annuler détruire ligne(s)"));
    EXPECT_TRUE(Undo().Enabled());
    EXPECT_TRUE(UndoAvailable);
    // The command deleted the three selected lines and numbered the lines after them again.
    QStringList afterSecond = afterFirst;
    afterSecond.erase(afterSecond.begin() + (first - 1), afterSecond.begin() + (first + 2));
    ASSERT_EQ(Descriptions(), afterSecond);

    // The user moved on meanwhile; the undo brings back where the point was set.
    Place(20, 7, 15, {20, 7, 20, 7});
    Click(QStringLiteral("ID_Annuler"));
    EXPECT_EQ(Descriptions(), afterFirst);
    EXPECT_EQ(w_->State().TaskCurrentlyOpen, task_);
    // The task's block holds the line the first command added.
    int row = 0;
    for (int r = 1; r <= Sheet().LastDataRow() && row == 0; ++r)
        if (Sheet().TextSRC(0, r, PosteBuildUp::TaskKeyColumn) == task_ && Sheet().NumberSRC(0, r, PosteBuildUp::LineColumn) == added)
            row = r;
    ASSERT_GT(row, 0);
    EXPECT_EQ(Sheet().TextSRC(0, row, w_->BuildUp().GetTheColFromField(2)), QStringLiteral("Premier ajout"));
    EXPECT_EQ(Sheet().Row(), 12);
    EXPECT_EQ(Sheet().Col(), 5);
    EXPECT_EQ(Sheet().Display().View().topRow, 10);
    ASSERT_EQ(Sheet().Selections().Selection().size(), 1u);
    EXPECT_EQ(Sheet().Selections().Selection().front(), (sheet::Range{12, 1, 14, 256}));
    ExpectNoUndoPoint();
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(w_->F1Book1(2)->isEnabled());
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();

    // With no undo point, the undo changes nothing.
    const sheet::SheetView before = Sheet().Display().View();
    Click(QStringLiteral("ID_Annuler"));
    EXPECT_EQ(Descriptions(), afterFirst);
    EXPECT_EQ(Sheet().Display().View(), before);
    ExpectNoUndoPoint();
}

TEST_F(PosteUndoTest, ACommandInAnotherViewCommitsThePointAndTheUndoThenHasNothingToUndo) {
    // The cursor on a line, which the style is given to.
    Place(12, 5, 10, {12, 5, 12, 5});
    Click(QStringLiteral("ID_Bold_Minutes"));
    ASSERT_TRUE(w_->TransactionOpen);
    EXPECT_EQ(Undo().Name(), QStringLiteral("&Annuler gras"));
    Change(QStringLiteral("UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 2"),
           {QStringLiteral("En gras"), task_});

    w_->TheWhereAmIStringValue = QStringLiteral("B");
    main_->UpdateMenusForContext(false);
    Click(QStringLiteral("ID_Effacer"));
    ExpectNoUndoPoint();
    w_->TheWhereAmIStringValue = QStringLiteral("M");
    w_->RollBackTheTrans();
    EXPECT_EQ(Descriptions().at(1), QStringLiteral("En gras"));
    ExpectNoUndoPoint();
}

// Each command commits the point before it and names its own on the tool and on the undo button;
// a commit that sets no point leaves neither naming the one committed.
TEST_F(PosteUndoTest, EachCommandNamesItsOwnPointOnTheToolAndItsButtonAndACommitClearsBoth) {
    QAction* button = main_->SSToolBarsMDIZX->Action(QStringLiteral("ID_Annuler"));
    ASSERT_NE(button, nullptr);
    Place(12, 5, 10, {12, 5, 12, 5});
    for (const char* id : {"ID_Bold_Minutes", "ID_Bold_Minutes", "ID_Insérer_minutes_Button"})
        Click(QString::fromUtf8(id));
    ASSERT_TRUE(w_->TransactionOpen);
    EXPECT_TRUE(Undo().Enabled());
    EXPECT_EQ(Undo().Name(), QStringLiteral("&Annuler insérer ligne(s)"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("&Annuler insérer ligne(s)"));

    w_->CommitAndBeginTrans(true, QString());
    ExpectNoUndoPoint();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("&Annuler"));
}

// After the undo the sheet shows the stored lines exactly as a fresh lay of them would, whether
// the recalculation that follows the undo rewrote a line (a stored total left wrong before the
// point) or found every line right.
TEST_F(PosteUndoTest, AfterTheUndoTheSheetShowsTheStoredLinesAsAFreshLayWould) {
    const auto shown = [&] {
        QStringList cells;
        for (int r = 1, last = Sheet().LastDataRow(); r <= last; ++r)
            for (int c = 1, right = Sheet().LastUsedColumn(); c <= right; ++c)
                cells << Sheet().TextSRC(0, r, c);
        return cells;
    };
    for (const bool stale : {true, false}) {
        SCOPED_TRACE(stale ? "a stored total left wrong" : "every line right");
        if (stale)
            w_->State().MinuteObjectDatabase->Execute(
                QStringLiteral("UPDATE Minute SET TotalSupply = 999, TotalCost = 999 WHERE TaskIndex = ? AND "
                               "LineNumber = 2"),
                {task_});
        Place(12, 5, 10, {12, 5, 12, 5});
        Click(QStringLiteral("ID_Insérer_minutes_Button"));
        AddLine(QStringLiteral("Annulée"));
        Click(QStringLiteral("ID_Annuler"));
        ExpectNoUndoPoint();
        const QStringList afterUndo = shown();
        const sheet::SheetView view = Sheet().Display().View();
        ASSERT_TRUE(ForMainOnly::ReloadMinuteGrid(*w_, view.activeRow, view.activeCol, false, view.activeRow,
                                                  view.activeRow, task_, view.topRow));
        EXPECT_EQ(afterUndo, shown());
        EXPECT_NE(Descriptions().size(), 0);
        EXPECT_FALSE(Descriptions().contains(QStringLiteral("Annulée")));
        const db::RecordsetPtr r = w_->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT TotalSupply FROM Minute WHERE TaskIndex = ? AND LineNumber = 2"),
            db::dbOpenSnapshot, {task_});
        EXPECT_NE(r->Fields(0).asDouble(), 999);
        r->Close();
    }
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

// Everything a row of the sheet shows: each cell's value, formula and format, the row's height
// and whether it is hidden; and the task's stored lines, every field.
struct SheetAndLines {
    std::vector<sheet::CellValue> values;
    QStringList formulas;
    std::vector<sheet::CellFormat> formats;
    std::vector<std::pair<int, bool>> rows;
    QList<QVariantList> lines;
};

TEST_F(PosteUndoTest, AfterTheUndoOfEachCommandTheSheetIsAFreshLayOfTheLinesAndThePricesThePricings) {
    const db::DatabasePtr& d = w_->State().MinuteObjectDatabase;
    const auto read = [&] {
        SheetAndLines s;
        const sheet::Workbook& book = Sheet();
        const int lastRow = std::max(book.LastDataRow(1), book.MaxRow()), lastCol = book.LastUsedColumn();
        for (int r = 1; r <= lastRow; ++r) {
            s.rows.emplace_back(book.Layout().RowHeight(r, 1), book.Layout().RowHidden(r, 1));
            for (int c = 1; c <= lastCol; ++c) {
                s.values.push_back(book.ValueSRC(1, r, c));
                s.formulas << book.FormulaSRC(1, r, c);
                s.formats.push_back(book.Formats().FormatSRC(1, r, c));
            }
        }
        s.lines = StoredLines();
        return s;
    };
    // The lines as the program prices them, as in a file it wrote.
    w_->BuildUp().MinuteRecalcTask(true);
    const auto shift = [&](int from, int by) {
        d->Execute(QStringLiteral("UPDATE Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = ? AND "
                                  "LineNumber >= ?"),
                   {task_, from});
        d->Execute(QStringLiteral("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? AND "
                                  "LineNumber >= 20000"),
                   {20000 - by, task_});
    };
    const auto insertBefore = [&](int line) {
        shift(line, 3);
        for (int i = 0; i < 3; ++i)
            d->Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity) "
                                      "VALUES (?, ?, ?, ?)"),
                       {task_, line + i, QStringLiteral("Insérée %1").arg(i + 1), double(i + 2)});
    };
    const struct {
        const char* what;
        std::function<void()> command;
    } cases[] = {
        {"three lines inserted before a line in the middle", [&] { insertBefore(15); }},
        {"three lines inserted at the top", [&] { insertBefore(1); }},
        {"three lines inserted after the last", [&] { insertBefore(31); }},
        {"a line deleted",
         [&] {
             d->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = 10"), {task_});
             shift(11, -1);
         }},
        {"a quantity changed, which changes the prices",
         [&] {
             d->Execute(QStringLiteral("UPDATE Minute SET Quantity = 250 WHERE TaskIndex = ? AND LineNumber = 5"),
                        {task_});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(12, 5, 10, {12, 5, 12, 5});
        const SheetAndLines before = read();
        w_->CommitAndBeginTrans(false, QStringLiteral("commande"));
        c.command();
        // The sheet laid and priced as the command leaves it.
        w_->BuildUp().MinuteRecalcTask();
        ASSERT_NE(read().lines, before.lines);
        w_->RollBackTheTrans();
        ExpectNoUndoPoint();
        const SheetAndLines undone = read();
        // The stored lines, their prices among them, are the point's, which the pricing gave.
        EXPECT_EQ(undone.lines, before.lines);
        // A lay of the lines on an emptied sheet shows the same.
        const sheet::SheetView view = Sheet().Display().View();
        Sheet().Ranges().DeleteCells(1, sheet::Range::Rows(1, Sheet().LastUsedRow()), sheet::Shift::Up);
        ASSERT_TRUE(ForMainOnly::ReloadMinuteGrid(*w_, view.activeRow, view.activeCol, false, view.activeRow,
                                                  view.activeRow, task_, view.topRow));
        const SheetAndLines fresh = read();
        EXPECT_EQ(undone.rows, fresh.rows);
        EXPECT_EQ(undone.formulas, fresh.formulas);
        EXPECT_TRUE(undone.values == fresh.values);
        EXPECT_TRUE(undone.formats == fresh.formats);
        EXPECT_EQ(fresh.lines, before.lines);
    }
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

// The undo lays the sheet for the pricing that follows and hands it the lines it read; a pricing
// that took lines no longer stored, or others than its own read finds, would leave prices that a
// second pricing corrects.
TEST_F(PosteUndoTest, ThePricingAfterALayForItPricesTheLinesAsStoredWhateverHappenedSince) {
    const db::DatabasePtr& d = w_->State().MinuteObjectDatabase;
    PosteBuildUp& buildUp = w_->BuildUp();
    const auto execute = [&](const char* sql) { d->Execute(QString::fromUtf8(sql), {task_}); };
    const struct {
        const char* what;
        const char* beforeTheLay;
        const char* afterTheLay;
    } cases[] = {
        {"a quantity changed after the lay", nullptr,
         "UPDATE Minute SET Quantity = 250 WHERE TaskIndex = ? AND LineNumber = 5"},
        {"a line written after the lay", nullptr,
         "UPDATE Minute SET PricePerUnit = 77, Quantity = 3 WHERE TaskIndex = ? AND LineNumber = 20"},
        {"a line beyond the sheet's last, which the lay leaves",
         "UPDATE Minute SET LineNumber = 10005, Quantity = 40 WHERE TaskIndex = ? AND LineNumber = 31", nullptr},
        {"nothing between the lay and the pricing", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w_->CommitAndBeginTrans(false, QStringLiteral("commande"));
        if (c.beforeTheLay)
            execute(c.beforeTheLay);
        buildUp.LaysForPricing = true;
        ASSERT_TRUE(ForMainOnly::ReloadMinuteGrid(*w_, 12, 5, false, 12, 12, task_, 10));
        buildUp.LaysForPricing = false;
        if (c.afterTheLay)
            execute(c.afterTheLay);
        buildUp.MinuteRecalcTask(true);
        const QList<QVariantList> priced = StoredLines();
        // Priced again from its own read, the sheet keeps every price.
        buildUp.MinuteRecalcTask(true);
        EXPECT_EQ(StoredLines(), priced);
        w_->RollBackTheTrans();
        ExpectNoUndoPoint();
    }
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(PosteUndoTest, SavingInTheBuildUpViewWritesThePointAndKeepsTheOpenTaskAndItsCell) {
    Place(12, 5, 10, {12, 5, 12, 5});
    Click(QStringLiteral("ID_Insérer_minutes_Button"));
    AddLine(QStringLiteral("Avant l'enregistrement"));
    // The insertion left the cursor on its new line.
    const int row = Sheet().Row(), col = Sheet().Col();
    AnswerZipWindow();
    w_->MnuFileItem_Click(4);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(w_->State().NeedToSave, 0);
    ExpectNoUndoPoint();
    EXPECT_EQ(w_->State().TaskCurrentlyOpen, task_);
    EXPECT_EQ(Sheet().Row(), row);
    EXPECT_EQ(Sheet().Col(), col);
    // What the point held is in the saved quotation.
    const QString saved = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    w_->MnuFileItem_Click(3);
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    AnswerZipWindow();
    Open(saved);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    w_ = Current();
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("Minute"),
                   QStringLiteral("Description = ?"), {QStringLiteral("Avant l'enregistrement")}),
              1);
}

TEST_F(PosteUndoTest, ConnectionsClosedWithThePointOpenKeepTheLastCommandInTheWorkingCopy) {
    Place(12, 5, 10, {12, 5, 12, 5});
    Click(QStringLiteral("ID_Insérer_minutes_Button"));
    AddLine(QStringLiteral("Dernière commande"));
    ASSERT_TRUE(w_->TransactionOpen);
    w_->CloseDataConnections();
    ExpectNoUndoPoint();
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("Minute"),
                   QStringLiteral("Description = ?"), {QStringLiteral("Dernière commande")}),
              1);
}

TEST_F(PosteUndoTest, AWorkingCopyThatRefusesTheCommitKeepsThePointOpenAndSaysSo) {
    Place(12, 5, 10, {12, 5, 12, 5});
    Click(QStringLiteral("ID_Insérer_minutes_Button"));
    AddLine(QStringLiteral("Gardée"));
    w_->State().NeedToSave = 0;
    // The working copy's lock file gone and its name taken: the file can no longer be written.
    const QString lock = fs::ToNative(CurrentSlot().QuotationFilePaths) + QStringLiteral(".ldb");
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_TRUE(QDir().mkdir(lock));
    ui::TestScript::Answer(ui::vbOK);
    Place(12, 5, 10, {12, 5, 12, 5});
    Click(QStringLiteral("ID_Bold_Minutes"));
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("La dernière commande n'a pas pu être écrite dans la copie de travail du devis.") +
        CR +
        QStringLiteral("Elle peut encore être annulée. Enregistrez le devis sous un autre nom si l'erreur se "
                       "reproduit.") +
        CR + CR + QStringLiteral("Erreur N°: ")))
        << testsupport::ScriptLog();
    // The tool says what is true: the first command can still be undone, the second set no point.
    EXPECT_TRUE(w_->TransactionOpen);
    EXPECT_TRUE(Undo().Enabled());
    EXPECT_EQ(Undo().Name(), QStringLiteral("&Annuler insérer ligne(s)"));
    EXPECT_NE(w_->State().NeedToSave, 0);

    ASSERT_TRUE(QDir().rmdir(lock));
    Click(QStringLiteral("ID_Annuler"));
    EXPECT_EQ(Descriptions().size(), 30);
    ExpectNoUndoPoint();
}

} // namespace
