#pragma once
#include "tests/support/OpenQuotationFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testsupport {

// Small quotations with build-up lines, opened in the real window and shown in the build-up
// view, whose sheet cells and stored lines the tests read back. The quotation has a total (screen
// position 0), a chapter (1) and the tasks of `Tasks` from position 2 on.
class BuildUpFixture : public OpenQuotationFixture {
protected:
    using Fields = std::vector<std::pair<QString, QVariant>>;

    static QString Key(int task) { return TaskIndex({1, 1, task}); }
    // The total, the chapter and `count` tasks labelled "Tâche n", quantity 2 each.
    static std::vector<QuotationTask> Tasks(int count) {
        std::vector<QuotationTask> tasks;
        const auto task = [&](std::initializer_list<int> numbers, int position, const QString& label) {
            QuotationTask t;
            t.index = TaskIndex(numbers);
            t.position = position;
            t.label = label;
            t.quantity = 2;
            tasks.push_back(t);
        };
        task({1}, 0, QStringLiteral("Total"));
        task({1, 1}, 1, QStringLiteral("Chapitre"));
        for (int n = 1; n <= count; ++n)
            task({1, 1, n}, n + 1, QStringLiteral("Tâche %1").arg(n));
        return tasks;
    }
    // A line of a task with its texts and its totals: supplies, hours, cost.
    static QuotationLine Line(int task, int line, const QString& description = QString(), double supply = 0,
                              double hours = 0) {
        QuotationLine l;
        l.task = Key(task);
        l.line = line;
        l.description = description;
        l.quantity = 1;
        // The unit values agree with the stored totals: a recalculation gives them again.
        l.pricePerUnit = supply;
        l.timePerUnit = hours;
        l.totalSupply = supply;
        l.totalTime = hours;
        l.totalCost = supply;
        return l;
    }

    // Builds and opens the quotation; the first load of a new quotation's environment marks every
    // task and sheet to be recalculated, which is taken back before the given fields of some lines
    // (task, line, fields) are set. The window when it opened, the script's log cleared.
    Poste* OpenLines(const QuotationContent& content,
                     const std::vector<std::tuple<int, int, Fields>>& lineFields = {},
                     const QString& name = QStringLiteral("Minutes")) {
        path_ = Folder + name + QStringLiteral(".DEV");
        BuildQuotation(path_, content);
        const int before = OpenCount();
        Open(path_);
        EXPECT_EQ(OpenCount(), before + 1) << ScriptLog();
        if (OpenCount() != before + 1)
            return nullptr;
        Poste* w = Current();
        w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ?"), {false});
        const db::DatabasePtr& lines = w->State().MinuteObjectDatabase;
        lines->Execute(QStringLiteral("UPDATE Minute SET Unit = '' WHERE LineNumber = 0"));
        for (const auto& [task, line, fields] : lineFields)
            for (const auto& [field, value] : fields)
                lines->Execute(QStringLiteral("UPDATE Minute SET ") + field +
                                   QStringLiteral(" = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                               {value, Key(task), line});
        ui::TestScript::ClearLog();
        return w;
    }
    // The build-up view on the sheet of task n, as the user picks the task in the tree and then
    // the view's tab.
    static void ShowSheet(Poste* w, int task) {
        w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(task + 1));
        w->MenuStrip(QStringLiteral("M"));
        ui::DoEvents();
    }

    static sheet::Workbook& Sheet(Poste* w) { return *w->State().BuildUpBook; }
    static int Col(Poste* w, int field) { return w->BuildUp().GetTheColFromField(int16_t(field)); }
    // The row that shows a task's line, 0 when none.
    static int RowOf(Poste* w, int task, int line) {
        const sheet::Workbook& book = Sheet(w);
        for (int r = 1; r <= book.LastUsedRow(); ++r)
            if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == Key(task) &&
                book.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == double(line))
                return r;
        return 0;
    }
    // A field of a stored line as the window's own connection reads it; Null when no such line.
    static QVariant Stored(Poste* w, int task, int line, const QString& field) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT ") + field + QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            db::dbOpenSnapshot, {Key(task), line});
        const QVariant value = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return value;
    }
    // The same field as another connection reads it from the working copy: what was committed.
    static QVariant Committed(Poste* w, int task, int line, const QString& field) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(w->OwnSlot()->QuotationFilePaths, false, true);
        const db::RecordsetPtr r = d->OpenRecordset(
            QStringLiteral("SELECT ") + field + QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            db::dbOpenSnapshot, {Key(task), line});
        const QVariant value = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        d->Close();
        return value;
    }
    // The line numbers of a task, in order, with one text field each: "n:text".
    static QStringList LinesOf(Poste* w, int task, const QString& field = QStringLiteral("Description")) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT LineNumber, ") + field +
                QStringLiteral(" FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"),
            db::dbOpenSnapshot, {Key(task)});
        QStringList lines;
        for (; !r->EOF_(); r->MoveNext())
            lines << QStringLiteral("%1:%2").arg(r->Fields(0).Value().toInt()).arg(r->Fields(1).Value().toString());
        r->Close();
        return lines;
    }
    static std::vector<int> LineNumbers(Poste* w, int task) {
        std::vector<int> numbers;
        for (const QString& line : LinesOf(w, task))
            numbers.push_back(line.section(QLatin1Char(':'), 0, 0).toInt());
        return numbers;
    }
    // The message boxes shown since the log was last cleared: text, then title.
    static std::vector<std::pair<QString, QString>> Messages() {
        std::vector<std::pair<QString, QString>> shown;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            if (r.kind == ui::DialogKind::MsgBox)
                shown.emplace_back(r.text, r.title.value_or(QString()));
        return shown;
    }
    // The window closed without a question.
    static void ExpectWindowsBack(Poste* w) {
        EXPECT_FALSE(WindowsLocked);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_TRUE(w->isEnabled());
    }

    QString path_;
};

} // namespace testsupport
