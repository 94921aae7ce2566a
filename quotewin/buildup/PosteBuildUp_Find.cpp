// The find-next searches through the build-up lines: from the line under the cursor, line by line
// in the table cursor's index order (read a task at a time), into the next task of the display
// order, back to the start of the scope once, and the cursor put on the line found, its task's
// sheet laid when needed.
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/LineSearch.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QPointer>
#include <QScopeGuard>
#include <optional>
#include <utility>

using namespace BuildUpFields;

namespace {

// The task that holds the quotation's root: the first task of the display order follows it.
const QString kRootTask = QStringLiteral("0100000000000000");
constexpr int kFindWholeQuotation = 256;
constexpr int kFindMatchCase = 64;
constexpr int kFindWholeWord = 128;
constexpr int kAnomaliesInOpenTask = 1024;

// The fields of the text search in the order they are tried, with the bit that chooses each.
struct SearchField {
    int bit;
    Field field;
};
constexpr SearchField kSearchFields[] = {{1, Description}, {2, Unit},      {4, Reference},
                                         {8, Familly},     {16, Supplier}, {32, UserDefinedField}};
constexpr int kAnyField = 1 | 2 | 4 | 8 | 16 | 32;

} // namespace

void PosteBuildUpCommands::WalkTheLines(const LineWalk& walk) {
    sheet::Workbook& book = buildUp_.Book();
    QPointer<Poste> alive(&window_);
    ui::DoEvents();
    if (!alive)
        return;
    book.SetRepaint(false);
    ui::SetBusyCursor(true);
    const auto back = qScopeGuard([&] {
        if (!alive)
            return;
        book.SetRepaint(true);
        ui::SetBusyCursor(false);
        window_.GiveFocusTOActiveControl();
    });
    buildUp_.Cursor().AdjustMinuteSelection();
    if (!buildUp_.Cursor().SetTheMinuteRecordset())
        return;
    const db::RecordsetPtr rs = buildUp_.TableRecordset;
    const db::DatabasePtr d = state_.MinuteObjectDatabase;
    if (!rs || !buildUp_.MRecordset || !d)
        return;
    QString startTask;
    int32_t startLine = 0;
    std::optional<ui::WindowLockGuard> lock;
    QString foundTask;
    int32_t foundLine = 0;
    int foundColumn = 0;
    try {
        startTask = TextOf(buildUp_.MRecordset->Fields(TaskIndex));
        startLine = buildUp_.MRecordset->Fields(LineNumber).asInt();
        rs->Seek(QStringLiteral("="), startTask, startLine);
        if (rs->NoMatch())
            return;
        lock.emplace(ForMainOnly::EnableAllWindows, std::initializer_list<bool*>{}, false);
        const bool folding = state_.ThereAreRowInColsShown;
        PosteTree& tree = window_.Tree();
        // The lines are read a task at a time in the order of the table cursor's index, the
        // fields the tests read after the line number and the fold state: the same lines the
        // cursor would step through, without a cursor move per line.
        QString columns;
        for (const Field f : walk.fields)
            columns += QStringLiteral(", \"") + rs->Fields(f).Name() + QLatin1Char('"');
        const QString select = QStringLiteral("SELECT \"") + rs->Fields(LineNumber).Name() +
                               QStringLiteral("\", \"") + rs->Fields(EncodingFreeNumField).Name() +
                               QLatin1Char('"') + columns + QStringLiteral(" FROM \"Minute\" WHERE \"") +
                               rs->Fields(TaskIndex).Name() + QStringLiteral("\" = ?1 AND \"") +
                               rs->Fields(LineNumber).Name() + QStringLiteral("\" >= ?2 ORDER BY \"") +
                               rs->Fields(LineNumber).Name() + QLatin1Char('"');
        // How the walk ended: still going, back at its start line, on a match, or stopped
        // without a word (a second wrap, a scope start or a next task without its line 1).
        enum class End { Going, AtStart, Found, Silent };
        End end = End::Going;
        // The lines of a task from `fromLine` on, as the cursor meets them. A task entered from
        // its line 1 (lineOne) must hold that line, as the cursor's seek of it must match: false,
        // and nothing examined, when it does not.
        const auto walkTask = [&](const QString& task, int32_t fromLine, bool lineOne) {
            bool first = true, held = !lineOne;
            d->ReadRows(select, {task, fromLine}, [&](const db::RowView& row) {
                const int32_t line = int32_t(row.Number(0));
                if (std::exchange(first, false) && lineOne)
                    held = line == 1;
                if (end != End::Going || !held)
                    return;
                const bool atStart = task == startTask && line == startLine;
                if (atStart && !walk.startExaminedLast) {
                    end = End::AtStart;
                    return;
                }
                const bool inScope = walk.wholeQuotation || task == startTask;
                const bool folded = folding && row.Number(1) == 2;
                if (inScope && line != 0 && !folded)
                    if (const int column = walk.examine(row); column > 0) {
                        foundTask = task;
                        foundLine = line;
                        foundColumn = column;
                        end = End::Found;
                        return;
                    }
                if (atStart)
                    end = End::AtStart;
            });
            return held;
        };
        int wraps = 0;
        walkTask(startTask, startLine + 1, false);
        if (walk.wholeQuotation) {
            // The tasks that follow in the display order, each from its line 1; at the end of
            // the order the first task again, once.
            QString from = startTask;
            while (end == End::Going) {
                tree.WalkMinuteTasks(from, 1, [&](const QString& next) {
                    if (!walkTask(next, 1, true)) {
                        qCInfo(lcQuotewin) << "build-up: the search ends at a task without line 1:" << next;
                        end = End::Silent;
                        return false;
                    }
                    return end == End::Going;
                });
                if (end != End::Going)
                    break;
                ++wraps;
                const QString first = tree.GetNextMinuteTask(kRootTask);
                if (wraps >= 2 || !walkTask(first, 1, true)) {
                    end = End::Silent;
                    break;
                }
                from = first;
            }
        } else if (end == End::Going) {
            // The open task's lines from its start, which hold the start line.
            walkTask(startTask, 0, false);
        }
        if (end == End::AtStart) {
            LogFailureOf("build-up: the table cursor back on the start line",
                         [&] { rs->Seek(QStringLiteral("="), startTask, startLine); });
            lock.reset();
            walk.backAtStart();
            return;
        }
        if (end != End::Found)
            return;
        rs->Seek(QStringLiteral("="), foundTask, foundLine);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the search through the lines stopped:" << e.what();
        return;
    }
    LogFailureOf("build-up: the line cursor on the match",
                 [&] { buildUp_.MRecordset->Seek(QStringLiteral("="), foundTask, foundLine); });
    lock.reset();
    book.SetRepaint(true);
    buildUp_.Cursor().PutCursorOnLine(foundTask, foundLine, foundColumn, std::nullopt);
    if (!alive)
        return;
    ui::SetBusyCursor(false);
    if (walk.matched)
        walk.matched();
}

void PosteBuildUpCommands::FindTextInMinutes() {
    state_.Journal(QStringLiteral("FindTextInMinutes()"));
    const int bits = FindInMinuteColumns;
    const QString text = state_.SharedTextToFind;
    if ((bits & kAnyField) == 0 || text.isEmpty()) {
        window_.GiveFocusTOActiveControl();
        return;
    }
    const bool matchCase = (bits & kFindMatchCase) != 0;
    const bool wholeWord = (bits & kFindWholeWord) != 0;
    LineWalk walk;
    walk.wholeQuotation = (bits & kFindWholeQuotation) != 0;
    for (const SearchField& f : kSearchFields)
        walk.fields.push_back(f.field);
    walk.examine = [&](const db::RowView& line) {
        int c = 2;
        for (const SearchField& f : kSearchFields) {
            if ((bits & f.bit) != 0 && LineSearch::ContainsText(line.Text(c), text, matchCase, wholeWord)) {
                const int column = buildUp_.GetTheColFromField(int16_t(f.field));
                return column > 0 ? column : std::max(1, buildUp_.Book().Col());
            }
            ++c;
        }
        return 0;
    };
    walk.backAtStart = [&] {
        ui::MsgBox(T("Le texte : ") + text +
                       (walk.wholeQuotation ? T(" est introuvable dans le devis !")
                                            : T(" est introuvable dans la minute courante !")),
                   ui::vbExclamation, QString());
    };
    WalkTheLines(walk);
}

void PosteBuildUpCommands::FindMinuteAnomalies() {
    state_.Journal(QStringLiteral("FindMinuteAnomalies()"));
    const int flags = AnomalyCheckFlags;
    const int column = std::max(1, buildUp_.Book().Col());
    QString anomaly;
    LineWalk walk;
    walk.wholeQuotation = (flags & kAnomaliesInOpenTask) == 0;
    walk.startExaminedLast = true;
    walk.fields = {TimePerUnit, PricePerUnit, Quantity,    TimeKind,
                   SupplyKind,  LocalDouble,  Description, Reference};
    walk.examine = [&](const db::RowView& line) {
        LineSearch::LineFigures figures;
        figures.timePerUnit = line.Number(2);
        figures.pricePerUnit = line.Number(3);
        // Every test is about a time or a price: a line without either has no anomaly.
        if (figures.timePerUnit == 0 && figures.pricePerUnit == 0)
            return 0;
        figures.quantity = line.Number(4);
        figures.timeKind = int(line.Number(5));
        figures.supplyKind = int(line.Number(6));
        figures.currency = int(line.Number(7));
        figures.description = line.Text(8);
        figures.reference = line.Text(9);
        anomaly = LineSearch::FirstAnomaly(figures, flags);
        return anomaly.isEmpty() ? 0 : column;
    };
    walk.backAtStart = [&] {
        ui::MsgBox(walk.wholeQuotation ? T("Aucune anomalie rencontrée dans le devis !")
                                       : T("Aucune anomalie rencontrée dans la minute courante !"),
                   ui::vbInformation, QString());
    };
    walk.matched = [&] { ui::MsgBox(anomaly, ui::vbExclamation, QString()); };
    WalkTheLines(walk);
}
