// The display states of the build-up lines: which lines fold under a carrier row while kinds are
// shown as columns (worked out on the lines read once, written back in one transaction), and the
// sheet laid again when the detail of the print groups is hidden or shown.
#include "quotewin/buildup/FoldRuns.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <algorithm>

namespace {

using namespace BuildUpFields;

bool Shown(const FoldRuns::KindsInCols& kinds, int row, int kind) {
    const auto& shown = kinds[size_t(row)];
    return kind != 0 && std::find(shown.begin(), shown.end(), int16_t(kind)) != shown.end();
}

// A line folds only when each of its kinds has a block.
bool Foldable(const FoldRuns::KindsInCols& kinds, int supply, int labour) {
    if (supply != 0 && labour == 0)
        return Shown(kinds, 0, supply);
    if (supply != 0)
        return Shown(kinds, 0, supply) && Shown(kinds, 1, labour);
    return labour != 0 && Shown(kinds, 1, labour);
}

// Equal to no entry of the run's list but its last: a kind the run already used ends it.
bool Unused(const std::vector<int>& list, int kind) {
    return list.empty() || std::find(list.begin(), list.end() - 1, kind) == list.end() - 1;
}

constexpr int32_t kShiftOffset = 20000;

// The read of the lines the rule needs, in index order.
const char* const kLinesRead =
    "SELECT TaskIndex, LineNumber, Description, Unit, Supplier, Familly, Reference, Quantity, SupplyKind, "
    "TimeKind, PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice, TimePerUnit, CoeffOnTime FROM Minute";

// The lines of a task that fold without carrying anything are given up, and the task's lines
// below 10,000 numbered again from its header line without gaps. The lines are moved through
// numbers above any line's, so that no two lines ever share a number; the caller's transaction
// holds all of it.
void DeleteEmptyFoldedLines(db::Database& d, const QString& task, const std::vector<int32_t>& deleted,
                            std::vector<int32_t> kept) {
    for (int32_t line : deleted)
        d.Execute(L("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {task, line});
    std::sort(kept.begin(), kept.end());
    const int32_t base = !kept.empty() && kept.front() == 0 ? 0 : 1;
    size_t i = 0;
    while (i < kept.size() && kept[i] == int32_t(i) + base)
        ++i;
    if (i == kept.size())
        return;
    d.Execute(L("UPDATE Minute SET LineNumber = LineNumber + ? WHERE TaskIndex = ? AND LineNumber >= ? AND "
                "LineNumber < ?"),
              {kShiftOffset, task, kept[i], EndOfTask});
    // Each stretch of lines that moves by the same amount goes down in one statement.
    while (i < kept.size()) {
        const int32_t delta = kept[i] - (int32_t(i) + base);
        size_t j = i;
        while (j < kept.size() && kept[j] - (int32_t(j) + base) == delta)
            ++j;
        d.Execute(L("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? AND LineNumber >= ? AND "
                    "LineNumber <= ?"),
                  {kShiftOffset + delta, task, kShiftOffset + kept[i], kShiftOffset + kept[j - 1]});
        i = j;
    }
}

} // namespace

FoldRuns::Result FoldRuns::Detect(const std::vector<Line>& lines, const KindsInCols& kinds, bool deleteEmpty) {
    Result result;
    result.states.assign(lines.size(), Normal);
    std::array<QString, 5> previous;
    double previousQuantity = 0;
    std::vector<int> supplies, labours;
    // The record before the line: the last one not given up.
    int before = -1;
    int32_t resumeAt = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // After a line given up the walk goes on with the next number only.
        if (resumeAt >= 0 && l.number != resumeAt)
            break;
        resumeAt = -1;
        if (l.number == 0 || l.number >= EndOfTask) {
            before = int(i);
            continue;
        }
        bool labourListed = false;
        if (l.supply != 0) {
            supplies.push_back(l.supply);
            if (Shown(kinds, 0, l.supply) && l.labour != 0) {
                labours.push_back(l.labour);
                labourListed = true;
            }
        } else if (l.labour != 0) {
            labours.push_back(l.labour);
            labourListed = true;
        }
        bool same = l.quantity == previousQuantity;
        for (size_t t = 0; same && t < l.texts.size(); ++t)
            same = l.texts[t].compare(previous[t], Qt::CaseInsensitive) == 0;
        const bool joins =
            same && Foldable(kinds, l.supply, l.labour) && Unused(supplies, l.supply) && Unused(labours, l.labour);
        if (joins && deleteEmpty && l.number > 1 && !l.carriesValues) {
            result.deleted.push_back(l.number);
            resumeAt = l.number + 1;
            continue;
        }
        if (joins) {
            result.states[i] = Folded;
            if (before >= 0 && result.states[size_t(before)] == Normal)
                result.states[size_t(before)] = Carrier;
        } else {
            // A new run: its first line's supply kind counts as used, its labour kind does not,
            // though the run's labour list is no longer empty.
            supplies.assign(l.supply != 0 ? 1 : 0, l.supply);
            labours.assign(labourListed ? 1 : 0, 0);
        }
        previous = l.texts;
        previousQuantity = l.quantity;
        before = int(i);
    }
    return result;
}

void PosteBuildUp::DefineIfRowsShouldBeShown(bool onlyThisMinute) {
    if (!state_.ThereAreRowInColsShown)
        return;
    const db::DatabasePtr d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen())
        return;
    StatusShown status(T("Optimisation des lignes en colonnes..."));
    ui::DoEvents();
    ui::BusyCursor hourglass;
    WindowsDisabled disabled;
    QString noted;
    LogFailureOf("build-up: the table cursor's place", [&] {
        if (TableRecordset && !TableRecordset->EOF_() && !TableRecordset->BOF())
            noted = TableRecordset->Bookmark();
    });
    const auto putBack = qScopeGuard([&] {
        LogFailureOf("build-up: the table cursor back", [&] {
            if (TableRecordset && !noted.isEmpty())
                TableRecordset->SetBookmark(noted);
        });
    });

    const QString task = OpenTaskKey();
    if (onlyThisMinute)
        d->Execute(L("UPDATE Minute SET EncodingFreeNumField = 0 WHERE TaskIndex = ?"), {task});
    else
        d->Execute(L("UPDATE Minute SET EncodingFreeNumField = 0"));
    ui::DoEvents();

    // The lines, task by task, in index order.
    struct TaskLines {
        QString task;
        std::vector<FoldRuns::Line> lines;
    };
    std::vector<TaskLines> tasks;
    {
        const QString read = QString::fromLatin1(kLinesRead) +
                             (onlyThisMinute ? L(" WHERE TaskIndex = ?") : QString()) +
                             L(" ORDER BY TaskIndex, LineNumber");
        const auto coefficient = [](double v) { return v != 0 && v != 1; };
        d->ReadRows(read, onlyThisMinute ? QVariantList{task} : QVariantList{}, [&](const db::RowView& row) {
            const QString key = row.Text(0);
            if (tasks.empty() || tasks.back().task != key)
                tasks.push_back({key, {}});
            FoldRuns::Line l;
            l.number = int32_t(row.Number(1));
            for (int t = 0; t < 5; ++t)
                l.texts[size_t(t)] = row.Text(2 + t);
            l.quantity = row.Number(7);
            l.supply = int(row.Number(8));
            l.labour = int(row.Number(9));
            l.carriesValues = row.Number(10) != 0 || row.Number(11) != 0 || row.Number(12) != 0 ||
                              coefficient(row.Number(13)) || row.Number(14) != 0 || coefficient(row.Number(15));
            tasks.back().lines.push_back(std::move(l));
        });
    }

    // The states written, the empty folded lines given up: all or nothing, the states left at 0
    // when the database refuses.
    int removed = 0;
    try {
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        for (const TaskLines& t : tasks) {
            const FoldRuns::Result r = FoldRuns::Detect(t.lines, TheKindsInCols, onlyThisMinute);
            for (size_t i = 0; i < t.lines.size(); ++i)
                if (r.states[i] != FoldRuns::Normal)
                    d->Execute(L("UPDATE Minute SET EncodingFreeNumField = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                               {int(r.states[i]), t.task, t.lines[i].number});
            if (r.deleted.empty())
                continue;
            std::vector<int32_t> kept;
            for (const FoldRuns::Line& l : t.lines)
                if (l.number < EndOfTask && !std::binary_search(r.deleted.begin(), r.deleted.end(), l.number))
                    kept.push_back(l.number);
            DeleteEmptyFoldedLines(*d, t.task, r.deleted, std::move(kept));
            removed += int(r.deleted.size());
        }
        transaction.Commit();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the lines' display states were not written:" << e.what();
        removed = 0;
    }
    if (removed > 0) {
        GetLastLineOfTask();
        status.Leave(T("Lignes vides supprimées des lignes en colonnes : ") + QString::number(removed));
    }
}

void PosteBuildUpCommands::ShowTheRowsGrouped() {
    state_.Journal(QStringLiteral("ShowTheRowsGrouped()"));
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2));
    LogFailureOf("build-up: the cell's edit ended", [&] {
        if (grid && grid->Editing().EditInProgress())
            grid->Editing().FinishCellEdit();
    });
    {
        WindowsDisabled disabled;
        sheet::Workbook& book = buildUp_.Book();
        const sheet::SheetView view = book.Display().View();
        const int column = view.activeCol, leftColumn = view.leftCol, current = view.activeRow;
        // The line under the cursor: the nearest line row above it, else below it.
        const int lastRow = book.LastUsedRow();
        QString task;
        int32_t line = -1;
        const auto lineAt = [&](int r) {
            if (!IsKey(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn)))
                return false;
            task = book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn);
            line = int32_t(book.NumberSRC(1, r, PosteBuildUp::LineColumn));
            return true;
        };
        bool found = false;
        for (int r = current; r >= 1 && !found; --r)
            found = lineAt(r);
        for (int r = current + 1; r <= lastRow && !found; ++r)
            found = lineAt(r);
        LogFailureOf("build-up: the sheet laid again", [&] {
            ForMainOnly::ReloadMinuteGrid(window_, 2, column, false, 0, 0, task);
            book.Display().SetTopLeft(book.Display().View().topRow, leftColumn);
        });
        if (found) {
            const int last = book.LastUsedRow();
            int target = 0;
            for (int r = 1; r <= last && !target; ++r)
                if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == task &&
                    book.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == double(line))
                    target = r;
            if (target) {
                int shown = 0;
                for (int r = target; r >= 1 && !shown; --r)
                    if (book.Layout().IsRowVisible(r))
                        shown = r;
                for (int r = target + 1; r <= last && !shown; ++r)
                    if (book.Layout().IsRowVisible(r))
                        shown = r;
                if (shown) {
                    book.SetActiveCell(shown, book.Col());
                    book.Selections().SetSelection(shown, book.Col(), shown, book.Col());
                    if (grid)
                        grid->View().ShowActiveCell();
                }
            }
        }
        if (ui::ToolRegistry* bars = Poste::MainTools()) {
            // Setting the tool's state must not run its command.
            const bool events = ToolEventsEnabled;
            ToolEventsEnabled = false;
            const auto back = qScopeGuard([events] { ToolEventsEnabled = events; });
            core::ToolStates tools(*bars);
            if (tools.Tool(L("ID_Masquerledétaildesgroupes")))
                tools.SetState(L("ID_Masquerledétaildesgroupes"), buildUp_.TheRowsAreShownGrouped ? 1 : 0);
        }
    }
    window_.GiveFocusTOActiveControl();
}
