#pragma once
#include "tests/quotewin/pricing/PricingFixture.h"

#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "core/ForMainOnly_Slots.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Frames.h"
#include "printing/Recalcul.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testsupport {

// Small quotations of a few tasks and build-up lines opened in the real window, recalculated by the
// engine, whose stored lines and task records the tests read back.
class RecalcFixture : public PricingFixture {
protected:
    static inline const QString Root = TaskIndex({1});
    static inline const QString First = TaskIndex({1, 1});
    static inline const QString Second = TaskIndex({1, 2});
    static inline const QString Third = TaskIndex({1, 3});
    static inline const QString Qty = QStringLiteral("Quantity");
    static inline const QString Price = QStringLiteral("PricePerUnit");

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
        return OpenContent(content, name);
    }

    static QuotationSlot& Slot() { return ForMainOnly::Slot(CurrentQuotationSlot); }

    // What the progress window's two labels showed, each change that differs from the last.
    struct Shown {
        QStringList tasks;
        QStringList lines;
    };
    // The progress window that the next command shows: it runs its engine and closes by itself,
    // its labels' changes recorded into `shown` and `during` run at each of them; the messages of
    // the run get these answers.
    static void AnswerProgressWindow(Shown& shown, std::initializer_list<int> answers = {},
                                     std::function<void(Recalcul&)> during = {}) {
        ui::TestScript::AnswerFormAs<Recalcul>([&shown, during](Recalcul& window) {
            QObject::connect(&window, &Recalcul::ProgressShown, &window, [&shown, &window, during] {
                const QString task = window.LabelCalc3->Caption(), lines = window.Evolut->Caption();
                if (!task.isEmpty() && (shown.tasks.isEmpty() || shown.tasks.back() != task))
                    shown.tasks << task;
                if (!lines.isEmpty() && (shown.lines.isEmpty() || shown.lines.back() != lines))
                    shown.lines << lines;
                if (during)
                    during(window);
            });
            for (int waited = 0; window.isVisible() && waited < 60000; waited += 50)
                ui::LetTimePass(50);
        });
        for (int answer : answers)
            ui::TestScript::Answer(answer);
    }
    // The engine over every task in the real progress window in this mode, shown as the commands
    // show it.
    Shown RunInWindow(const QString& mode, std::initializer_list<int> answers = {},
                      std::function<void(Recalcul&)> during = {}) {
        DialogText5 = mode;
        DialogText6 = QStringLiteral("CALCALLTASKS");
        DialogText8 = Slot().CurrentTaskKeys;
        Shown shown;
        AnswerProgressWindow(shown, answers, std::move(during));
        Recalcul::Run();
        DialogText6.clear();
        return shown;
    }
    // The text the window shows for a task: its path in the tree.
    static QString Path(int position) { return ForMainOnly::GetTaskPathText(int16_t(position)); }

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
    // What a task's lines cost once priced: the sum of their supply.
    static double Priced(Poste* w, const QString& task) {
        return Read(w, QStringLiteral("SELECT SUM(TotalSupply) FROM Minute WHERE TaskIndex = ? AND LineNumber > 0"),
                    {task})
            .toDouble();
    }
    static void Execute(Poste* w, const QString& sql, const QVariantList& params = {}) {
        w->State().MinuteObjectDatabase->Execute(sql, params);
    }
};

} // namespace testsupport
