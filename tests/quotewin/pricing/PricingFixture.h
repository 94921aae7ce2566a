#pragma once
#include "tests/support/OpenQuotationFixture.h"
#include "tests/support/ui/ScriptAsserts.h"

#include "core/Globals.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/bill/PosteBill.h"

#include <QVariant>
#include <initializer_list>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace testsupport {

// Small quotations of a few tasks, opened in the real window, whose stored fields and bill cells
// the pricing tests read back.
class PricingFixture : public OpenQuotationFixture {
protected:
    static constexpr int TaskSheet = 1;
    static constexpr int EditionSheet = 2;

    // A task with its label, quantity 1 unless the fields say otherwise, and any other fields.
    static QuotationTask Task(std::initializer_list<int> numbers, int position,
                              std::vector<std::pair<QString, QVariant>> fields = {}) {
        QuotationTask t;
        t.index = TaskIndex(numbers);
        t.position = position;
        QString label;
        for (int n : numbers)
            label += (label.isEmpty() ? QString() : QStringLiteral(".")) + QString::number(n);
        t.label = label;
        t.quantity = 1;
        t.fields = std::move(fields);
        return t;
    }

    // The quotation of these tasks, built, opened and current; nullptr when it did not open.
    Poste* OpenTasks(const std::vector<QuotationTask>& tasks, const QString& name = QStringLiteral("Prix")) {
        QuotationContent content;
        content.tasks = tasks;
        return OpenContent(content, name);
    }
    // The same with build-up lines and whatever else the content holds.
    Poste* OpenContent(const QuotationContent& content, const QString& name) {
        const std::vector<QuotationTask>& tasks = content.tasks;
        const QString dev = Folder + name + QStringLiteral(".DEV");
        BuildQuotation(dev, content);
        Open(dev);
        EXPECT_EQ(OpenCount(), 1) << ScriptLog();
        ui::TestScript::ClearLog();
        if (!OpenCount())
            return nullptr;
        // The first load of a new quotation's environment marks every task to be calculated
        // again; the tests start from the marks they wrote.
        for (const QuotationTask& t : tasks) {
            bool wrong = t.dataIsWrong.value_or(false);
            for (const auto& [name, value] : t.fields)
                if (name.compare(QLatin1String("WPRDataIsWrong"), Qt::CaseInsensitive) == 0)
                    wrong = value.toBool();
            Current()->State().WPRObject->Execute(
                QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ? WHERE WPRIndex = ?"),
                {wrong, t.index});
        }
        return Current();
    }

    // A field of a task as another connection reads it from the working copy: what was committed.
    static QVariant Stored(const QString& index, const QString& field) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(CurrentSlot().QuotationFilePaths, false, true);
        const db::RecordsetPtr r = d->OpenRecordset(QStringLiteral("SELECT ") + field +
                                                        QStringLiteral(" FROM WordProc WHERE WPRIndex = ?"),
                                                    db::dbOpenSnapshot, {index});
        const QVariant value = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        d->Close();
        return value;
    }
    static double Number(const QString& index, const QString& field) {
        return Stored(index, field).toDouble();
    }
    // Every field of every task, to show that a call changed nothing.
    static QStringList Snapshot() {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(CurrentSlot().QuotationFilePaths, false, true);
        const db::RecordsetPtr r =
            d->OpenRecordset(QStringLiteral("SELECT * FROM WordProc ORDER BY WPRIndex"), db::dbOpenSnapshot);
        QStringList rows;
        for (; !r->EOF_(); r->MoveNext()) {
            QStringList row;
            for (int i = 0; i < r->FieldCount(); ++i)
                row << r->Fields(i).Value().toString();
            rows << row.join(QLatin1Char('|'));
        }
        r->Close();
        d->Close();
        return rows;
    }
    // Makes the working copy refuse every change of one task's record, or only the changes that
    // meet `condition`, as a locked or full file would, by a trigger the engine's own statements
    // cannot create.
    static void RefuseChangesOf(Poste* w, const QString& index,
                                const QString& condition = QStringLiteral("1")) {
        sqlite3* raw = w->State().WPRObject->Conn()->Handle();
        const QByteArray sql =
            QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON WordProc "
                           "WHEN OLD.WPRIndex = '%1' AND (%2) BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                .arg(index, condition)
                .toUtf8();
        ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(raw);
    }

    // One recalculation of the bill; its MsgErrorDisp in `shown` when asked.
    static bool Recalc(Poste* w, int16_t* shown = nullptr) {
        int16_t msg = 7;
        const bool ok = w->Bill().CalcAllAndUpdate(msg);
        if (shown)
            *shown = msg;
        return ok;
    }
    // Changes one field of one task in the working copy, as another command of the window would.
    static void SetField(Poste* w, const QString& index, const QString& field, const QVariant& value) {
        w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET ") + field +
                                          QStringLiteral(" = ? WHERE WPRIndex = ?"),
                                      {value, index});
    }

    // A global recalculation running, whose selling prices were reliable so far.
    static void StartGlobalRecalculation(Poste* w) {
        w->State().FromCalculGlobal = true;
        w->State().NoMoreMessage = false;
        DialogNumber6 = 1;
        w->GlobalPVIsWrong = false;
    }
    static void EndGlobalRecalculation(Poste* w) {
        w->State().FromCalculGlobal = false;
        w->State().NoMoreMessage = false;
        w->State().SetOptionsOk = false;
    }
    // The step showed this one message, with this icon and an empty title.
    static void ExpectOnlyMessage(const QString& text, int icon) {
        const std::vector<ui::DialogRecord> messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << ScriptLog();
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(messages[0].icon, icon);
        EXPECT_EQ(messages[0].titleKind(), ui::TitleKind::Empty);
    }

    static void AllowChanges(Poste* w) {
        sqlite3* raw = w->State().WPRObject->Conn()->Handle();
        ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER Refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    static sheet::Workbook& Book(Poste* w) { return *w->State().BillBook; }
    // A cell of the task sheet, by its task's screen position.
    static double TaskCell(Poste* w, int position, int col) {
        return Book(w).NumberSRC(TaskSheet, position + 3, col);
    }
    static bool TaskCellIsNA(Poste* w, int position, int col) {
        return Book(w).ValueSRC(TaskSheet, position + 3, col) ==
               sheet::CellValue::Error(sheet::ErrorValue::NA);
    }
};

} // namespace testsupport
