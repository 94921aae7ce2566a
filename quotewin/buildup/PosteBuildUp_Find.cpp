// The find-next searches through the build-up lines: from the line under the cursor, line by line
// on the table cursor in index order, into the next task of the display order, back to the start
// of the scope once, and the cursor put on the line found, its task's sheet laid when needed.
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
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
    if (!rs || !buildUp_.MRecordset)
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
        int wraps = 0;
        // Line 1 of a task of the display order, false when it has none.
        const auto lineOneOf = [&](const QString& task) {
            rs->Seek(QStringLiteral("="), task, 1);
            return !rs->NoMatch();
        };
        const auto wrapToScopeStart = [&] {
            ++wraps;
            if (walk.wholeQuotation)
                return lineOneOf(tree.GetNextMinuteTask(kRootTask));
            rs->Seek(QStringLiteral(">="), startTask, 0);
            return !rs->NoMatch();
        };
        // The task of the record the walk stands on, read once a step.
        QString task = startTask;
        const auto taskHere = [&] { return TextOf(rs->Fields(TaskIndex)); };
        for (;;) {
            // The step to the next line.
            if (rs->EOF_()) {
                if (!wrapToScopeStart())
                    return;
                task = taskHere();
            } else {
                const QString current = task;
                rs->MoveNext();
                if (!rs->EOF_())
                    task = taskHere();
                if (rs->EOF_() || task != current) {
                    if (!walk.wholeQuotation) {
                        if (!wrapToScopeStart())
                            return;
                    } else {
                        const QString next = tree.GetNextMinuteTask(current);
                        if (next.isEmpty()) {
                            if (!wrapToScopeStart())
                                return;
                        } else if (!lineOneOf(next)) {
                            qCInfo(lcQuotewin) << "build-up: the search ends at a task without line 1:" << next;
                            return;
                        }
                    }
                    task = taskHere();
                }
            }
            if (wraps >= 2)
                return;
            const int32_t line = rs->Fields(LineNumber).asInt();
            const bool atStart = task == startTask && line == startLine;
            if (atStart && !walk.startExaminedLast) {
                lock.reset();
                walk.backAtStart();
                return;
            }
            const bool inScope = walk.wholeQuotation || task == startTask;
            const bool folded = folding && NumberOf(rs->Fields(EncodingFreeNumField)) == 2;
            if (inScope && line != 0 && !folded)
                if (const int column = walk.examine(*rs); column > 0) {
                    foundTask = task;
                    foundLine = line;
                    foundColumn = column;
                    break;
                }
            if (atStart) {
                lock.reset();
                walk.backAtStart();
                return;
            }
        }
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
    walk.examine = [&](db::Recordset& line) {
        for (const SearchField& f : kSearchFields)
            if ((bits & f.bit) != 0 && LineSearch::ContainsText(TextOf(line.Fields(f.field)), text, matchCase, wholeWord)) {
                const int column = buildUp_.GetTheColFromField(int16_t(f.field));
                return column > 0 ? column : std::max(1, buildUp_.Book().Col());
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
    walk.examine = [&](db::Recordset& line) {
        LineSearch::LineFigures figures;
        figures.timePerUnit = NumberOf(line.Fields(TimePerUnit));
        figures.pricePerUnit = NumberOf(line.Fields(PricePerUnit));
        // Every test is about a time or a price: a line without either has no anomaly.
        if (figures.timePerUnit == 0 && figures.pricePerUnit == 0)
            return 0;
        figures.quantity = NumberOf(line.Fields(Quantity));
        figures.timeKind = int(NumberOf(line.Fields(TimeKind)));
        figures.supplyKind = int(NumberOf(line.Fields(SupplyKind)));
        figures.currency = int(NumberOf(line.Fields(LocalDouble)));
        figures.description = TextOf(line.Fields(Description));
        figures.reference = TextOf(line.Fields(Reference));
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
