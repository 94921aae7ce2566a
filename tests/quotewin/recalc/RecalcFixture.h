#pragma once
#include "tests/support/OpenQuotationFixture.h"

#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"

#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testsupport {

// Small quotations of a few tasks and build-up lines opened in the real window, recalculated by the
// engine, whose stored lines and task records the tests read back.
class RecalcFixture : public OpenQuotationFixture {
protected:
    static inline const QString Root = TaskIndex({1});
    static inline const QString First = TaskIndex({1, 1});
    static inline const QString Second = TaskIndex({1, 2});
    static inline const QString Third = TaskIndex({1, 3});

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
    // A build-up line of a task with the fields given; its quantity 1 unless they say otherwise.
    static QuotationLine Line(const QString& task, int line, std::vector<std::pair<QString, QVariant>> fields = {}) {
        QuotationLine l;
        l.task = task;
        l.line = line;
        l.description = QStringLiteral("Ligne %1").arg(line);
        l.fields = std::move(fields);
        return l;
    }
    // The total and `leaves` tasks under it, each with its header line 0.
    static QuotationContent Leaves(int leaves) {
        QuotationContent c;
        c.tasks.push_back(Task({1}, 0));
        for (int k = 1; k <= leaves; ++k) {
            c.tasks.push_back(Task({1, k}, k));
            c.lines.push_back(Line(TaskIndex({1, k}), 0));
        }
        return c;
    }

    // The quotation, built, opened and current, its tasks' error marks as the content gives them.
    Poste* OpenQuotation(const QuotationContent& content, const QString& name = QStringLiteral("Recalc")) {
        const QString dev = Folder + name + QStringLiteral(".DEV");
        BuildQuotation(dev, content);
        Open(dev);
        EXPECT_EQ(OpenCount(), 1) << ScriptLog();
        ui::TestScript::ClearLog();
        if (!OpenCount())
            return nullptr;
        for (const QuotationTask& t : content.tasks)
            Current()->State().WPRObject->Execute(
                QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ? WHERE WPRIndex = ?"),
                {t.dataIsWrong.value_or(false), t.index});
        return Current();
    }

    static QuotationSlot& Slot() { return ForMainOnly::Slot(CurrentQuotationSlot); }

    // The engine on one task, silently, as the build-up sheet calls it.
    static void RecalcTask(const QString& task) {
        DialogText5 = QStringLiteral("RECALCUL");
        DialogText6.clear();
        DialogText8 = task;
        DialogNumber2 = DialogNumber3 = DialogNumber4 = DialogNumber5 = 0;
        ForMainOnly::RecalcMinutes(-1);
    }

    // One field of a stored row, read through the window's own connection.
    static QVariant Read(Poste* w, const QString& sql, const QVariantList& params) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(sql, db::dbOpenSnapshot, params);
        const QVariant value = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return value;
    }
    static QVariant LineField(Poste* w, const QString& task, int line, const QString& field) {
        return Read(w, QStringLiteral("SELECT ") + field + QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
                    {task, line});
    }
    static QVariant TaskField(Poste* w, const QString& task, const QString& field) {
        return Read(w, QStringLiteral("SELECT ") + field + QStringLiteral(" FROM WordProc WHERE WPRIndex = ?"), {task});
    }
    static void Execute(Poste* w, const QString& sql, const QVariantList& params = {}) {
        w->State().MinuteObjectDatabase->Execute(sql, params);
    }
};

} // namespace testsupport
