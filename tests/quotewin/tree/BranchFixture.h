#pragma once
#include "tests/quotewin/tree/TreeFixture.h"
#include "quotewin/tree/PosteTreeBranches.h"

#include "core/Globals.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/tree/ForMainOnly_TreeCheck.h"
#include "quotewin/tree/PasteTree.h"

#include <QAction>
#include <map>

namespace testsupport {

// Quotations written as indented task lists with option marks, opened in the task view, the
// branch tools of the main window clicked on a node, and what the tables, the buffers and the
// bill hold read back as text for comparison.
class BranchFixture : public TreeFixture {
protected:
    // A quotation of every kind of branch: a parent with an option sub-task, a branch of two
    // ordinary sub-tasks with an option inside, an option branch with an inherited option.
    static inline const QStringList kTree = {"A",   "  A.1", "  A.2", "B", "  B.1", "  B.2", "    B.2.1",
                                             "    B.2.2", "C", "  C.1", "D"};
    static inline const std::map<QString, int> kOptions = {{"A.2", 1}, {"B.2.2", 1}, {"C", 1}, {"C.1", 3}};

    static inline const QString kCopy = QStringLiteral("ID_Copierunposteouunebranche");
    static inline const QString kCut = QStringLiteral("ID_Couperunposteouunebranche");
    static inline const QString kPaste = QStringLiteral("ID_Collerunposteouunebranche");
    static inline const QString kDelete = QStringLiteral("ID_Détruireposte");

    void SetUp() override {
        TreeFixture::SetUp();
        StartProgram();
    }
    void TearDown() override {
        EndProgram();
        TreeFixture::TearDown();
    }

    // Where the paste dialog is answered: its three buttons, or its window closed.
    enum Where { SameLevel = 1, SubTasks = 2, Cancel = 3, Closed = 4 };
    // The user pastes on a node, chooses where in the dialog and answers what follows.
    void Paste(Poste& w, const QString& key, Where where, const std::vector<int>& answers = {}) {
        ui::TestScript::AnswerFormAs<PasteTree>([where](PasteTree& dialog) {
            if (where == Closed)
                dialog.close();
            else
                dialog.Command_Click(int(where));
        });
        for (int answer : answers)
            ui::TestScript::Answer(answer);
        Click(w, key, kPaste);
    }

    Poste* OpenMarked(const QStringList& lines, const std::map<QString, int>& options = {},
                      const QString& name = QStringLiteral("Branches")) {
        QuotationContent content = IndentedContent(lines);
        for (QuotationTask& task : content.tasks) {
            if (task.label && options.count(*task.label))
                task.isAnOption = options.at(*task.label);
            // A path of its own, which no copy carries.
            task.fields.push_back({QStringLiteral("WPRFullPath"), QStringLiteral("chemin\\") + task.label.value_or(QString())});
        }
        return Shown(OpenTasks(content.tasks, name, content.lines));
    }

    static QStringList Query(db::Database& d, const QString& sql, const QVariantList& params = {}) {
        QStringList rows;
        const db::RecordsetPtr rs = d.OpenRecordset(sql, db::dbOpenSnapshot, params);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i)
                cells << rs->Fields(i).Value().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        rs->Close();
        return rows;
    }
    // Index, position and label of the tasks in screen order.
    static QStringList Tasks(Poste& w) {
        return Query(*w.State().WPRObject,
                     QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel FROM WordProc ORDER BY WPRPosOnScreen"));
    }
    static QStringList BufferTasks() {
        return Query(*BufferDatabase,
                     QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel FROM WordProc ORDER BY rowid"));
    }
    static QStringList BufferLines(const QString& prefix) {
        return Query(*BufferDatabase,
                     QStringLiteral("SELECT TaskIndex, LineNumber, Description FROM Minute WHERE TaskIndex LIKE ? "
                                    "ORDER BY TaskIndex, LineNumber"),
                     {prefix + QLatin1Char('%')});
    }
    static QStringList Lines(Poste& w, const QString& prefix = QString()) {
        return Query(*w.State().WPRObject,
                     QStringLiteral("SELECT TaskIndex, LineNumber, Description FROM Minute WHERE TaskIndex LIKE ? "
                                    "ORDER BY TaskIndex, LineNumber"),
                     {prefix + QLatin1Char('%')});
    }
    // Every cell entry of the used part of a sheet, row by row.
    static QStringList Cells(const sheet::Workbook& book, int sheetNumber, int columns = 45) {
        QStringList rows;
        for (int r = 1; r <= book.LastDataRow(sheetNumber); ++r) {
            QStringList cells;
            for (int c = 1; c <= columns; ++c)
                cells << book.EntrySRC(sheetNumber, r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // The whole quotation: every field of every task, every line, every cell of the bill.
    static QStringList Everything(Poste& w) {
        QStringList all = Query(*w.State().WPRObject, QStringLiteral("SELECT * FROM WordProc ORDER BY WPRIndex"));
        all << Query(*w.State().WPRObject, QStringLiteral("SELECT * FROM Minute ORDER BY TaskIndex, LineNumber"));
        all << Cells(Bill(w), 1) << Cells(Bill(w), 2);
        return all;
    }
    // What must hold after any branch operation: positions from 0 without a gap, the nodes keyed by them,
    // one task-sheet row per task, the check of the tree and the bill passing.
    // `closed`: the last task-sheet row carries the closing border (after a removal).
    void ExpectConsistent(Poste& w, bool closed = true) {
        const QStringList tasks = Tasks(w);
        const sheet::Workbook& bill = Bill(w);
        for (int p = 0; p < tasks.size(); ++p) {
            const QString index = tasks[p].section(u'|', 0, 0);
            EXPECT_EQ(tasks[p].section(u'|', 1, 1).toInt(), p);
            EXPECT_EQ(Tree(w).Text(PosteTree::NodeKey(p)), tasks[p].section(u'|', 2, 2)) << p;
            EXPECT_EQ(bill.TextSRC(1, p + 3, 10), index) << p;
            EXPECT_EQ(bill.NumberSRC(1, p + 3, 11), p) << p;
            // A task's printed line carries its key, a branch's heading line the branch mark.
            const QString mark = bill.TextSRC(2, EditionRow(w, p), 10);
            EXPECT_TRUE(mark == index || mark == QLatin1String("NODE")) << p << " " << mark.toStdString();
        }
        EXPECT_FALSE(Tree(w).Exists(PosteTree::NodeKey(int(tasks.size()))));
        const int last = int(tasks.size()) + 2;
        EXPECT_EQ(bill.LastDataRow(1), last);
        if (closed) {
            EXPECT_EQ(bill.Formats().BorderSRC(1, last, 1, sheet::kBottom).style, 5);
            EXPECT_EQ(bill.Formats().BorderSRC(1, last, 9, sheet::kBottom).style, 5);
        }
        bool differs = true;
        ForMainOnly::CheckTreeIntegrity(differs, false);
        EXPECT_FALSE(differs) << testsupport::ScriptLog();
        EXPECT_FALSE(w.State().RunningRecall);
        EXPECT_TRUE(Tree(w).isEnabled());
        EXPECT_FALSE(LongOperationRunning);
    }
    // The rows of the presentation sheet whose first column names one of the labels.
    static int EditionRowsOf(Poste& w, const QStringList& labels) {
        int n = 0;
        for (int r = 1; r <= Bill(w).LastDataRow(2); ++r)
            n += labels.contains(Bill(w).TextSRC(2, r, 1)) ? 1 : 0;
        return n;
    }
    static sheet::Workbook& RowBuffer() { return *PosteTree::BufferBook(); }
    static int EditionRow(Poste& w, int position) { return int(Bill(w).NumberSRC(1, position + 3, 13)); }
    static int LastRow(Poste& w, int position) { return int(Bill(w).NumberSRC(1, position + 3, 12)); }
};

} // namespace testsupport
