// The blocks of the minutes-only report: the walk of the bill, each task's label rows copied from
// the bill, its build-up lines one row each, the layout's column formulas and the two totals rows.
#include "reportgen/engine/minutes/ReportMinutes.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/TextReuse.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/MinuteLayoutWork.h"
#include "quotefile/MinuteSheetColumns.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/engine/ReportWindowLink.h"
#include "reportgen/engine/minutes/ReportMinutesWalk.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace MinuteFields;
using ReportMinutesLines::MinuteLine;

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The line of a task that no line reaches: its last line is sought just below it.
constexpr int kEndOfTask = 10000;
// The longest label a row takes.
constexpr int kLabelLength = 254;
// A column at least this wide (twips) takes the bill line numbers before the labels.
constexpr int kTargetWidth = 200;
// Rows a task's block needs beyond its lines: the band, two totals rows, a free row and the
// boxes of the branches it may close (eight levels of four rows).
constexpr int kBlockMargin = 4 + 8 * 4;


// A kind or currency number 1..99, 0 for any other value.
int SmallNumber(double value) {
    return value > 0 && value < 100 && value == std::floor(value) ? int(value) : 0;
}

} // namespace

ReportMinutes::~ReportMinutes() = default;

QString ReportMinutes::TreeErrorMessage() {
    return T(QStringLiteral("Erreur dans l'arborescence !")) + QStringLiteral("\r\r") +
           T(QStringLiteral("Essayez de réindexer le devis."));
}

QString ReportMinutes::WriteBackFailedMessage(const QString& task, const QString& reason) {
    return T(QStringLiteral("Les valeurs regroupées du poste %1 n'ont pas pu être écrites dans le devis. L'état "
                            "s'arrête à ce poste et les lignes de ce poste restent telles qu'elles étaient."))
               .arg(task) +
           QStringLiteral("\r\r") + reason;
}

QString ReportMinutes::FormulaFailedMessage(const QString& column, const QString& reason) {
    return T(QStringLiteral("La formule de la colonne \"%1\" ne peut pas être calculée : ses cellules montrent une "
                            "erreur."))
               .arg(column) +
           QStringLiteral("\r\r") + reason;
}

int ReportMinutes::RoundingDecimals(int mode) {
    static const int decimals[] = {2, 1, 0, -1, -2};
    return mode >= 0 && mode <= 4 ? decimals[mode] : 0;
}

QString ReportMinutes::PlainNumber(double value) {
    QString text = QString::number(value, 'f', 10);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

int32_t ReportMinutes::FirstDisplayTwips() const {
    const std::optional<int32_t> screen = window_.ScreenHeightTwips();
    if (!screen || *screen <= 0)
        return 0;
    return *screen * (state_.ShowGrouped ? 4 : 2);
}

void ReportMinutes::BuildMinutesReport() {
    sheet::Workbook& report = *state_.Book[1];
    // Protection and repainting stay off while the sheet is written and are back on every way
    // out, so that a failed build leaves a protected sheet that repaints.
    struct SheetHeld {
        sheet::Workbook& book;
        explicit SheetHeld(sheet::Workbook& b) : book(b) {
            book.Protection().SetProtected(false, 1);
            book.SetRepaint(false);
        }
        ~SheetHeld() {
            try {
                book.Protection().SetProtected(true, 1);
            } catch (const basic::Error& e) {
                qCDebug(lcReportgen) << "minutes report: protection:" << e.what();
            }
            book.SetRepaint(true);
        }
        SheetHeld(const SheetHeld&) = delete;
        SheetHeld& operator=(const SheetHeld&) = delete;
    } held(report);
    LayOutColumns();
    WriteTaskBlocks();
}

void ReportMinutes::WriteTaskBlocks() {
    Walk walk(*state_.Book[1], *state_.Book[2], *state_.Book[3]);
    for (auto& level : walk.acc)
        level.assign(size_t(kColumns), 0.0);
    db::Database& file = *state_.QuotationDatabase;
    bool anyTask = false;
    file.ReadRows(QStringLiteral("SELECT 1 FROM WordProc LIMIT 1"), {}, [&](const db::RowView&) { anyTask = true; });
    if (!anyTask)
        basic::Raise(db::err::NoCurrentRecord);
    // A task's row of the task table, sought with its lines: the first screens read no more of the
    // table than they show. The look-ups of every task share one prepared query.
    db::Statement taskQuery(file, QStringLiteral("SELECT WPRQuantity, WPRUnit, WPRByTotal, WPRPosOnScreen FROM "
                                                 "WordProc WHERE WPRIndex = ?1 LIMIT 1"));
    const auto taskRow = [&](const QString& index) {
        std::optional<ReportMinutesLines::WordProcRow> found;
        taskQuery.SetText(1, index);
        taskQuery.Read([&](const db::RowView& row) {
            ReportMinutesLines::WordProcRow w;
            w.quantity = row.Number(0);
            w.unit = row.Text(1);
            w.byTotal = row.Number(2) != 0;
            w.position = int32_t(row.Number(3));
            found = w;
            return true;
        });
        return found;
    };

    // The fields the report shows and those the consolidation reads, the key first: a line is
    // read once, by place, without the fields that no column and no step needs.
    std::vector<int> wanted{TaskIndex, LineNumber};
    for (int f = 2; f < MinuteFieldCount; ++f) {
        const bool read = ColumnOf(f) >= 1 || (f >= PricePerUnit && f <= TotalCost) || f == FreeField ||
                          f == LineSellingPrice || f == EncodingFreeNumField;
        if (read)
            wanted.push_back(f);
    }
    QString fields;
    for (size_t i = 0; i < wanted.size(); ++i)
        fields += (i ? QStringLiteral(", ") : QString()) + MinuteFieldCatalogue[size_t(wanted[i])].FieldName;
    db::Statement linesQuery(file, QStringLiteral("SELECT ") + fields +
                                       QStringLiteral(" FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 0 ORDER BY LineNumber"));

    // A task's lines repeat their task, units and makers: such a text is decoded once.
    std::vector<db::TextReuse> reuse(wanted.size());
    // Tasks of one quotation have about as many lines each: the next one's are read into room
    // made for the last one's.
    size_t linesBefore = 0;
    const auto readTask = [&](int32_t billRow, const QString& index) {
        ReportMinutesLines::TaskRows rows;
        rows.billRow = billRow;
        rows.index = index;
        rows.lines.reserve(linesBefore);
        linesQuery.SetText(1, index);
        linesQuery.Read([&](const db::RowView& row) {
            if (row.IsNull(LineNumber))
                return true;
            const double number = row.Number(LineNumber);
            if (number == 0) {
                rows.headerLine = true;
                return true;
            }
            if (number <= kEndOfTask)
                rows.n = int32_t(number);
            MinuteLine line;
            for (size_t i = 0; i < wanted.size(); ++i) {
                const int f = wanted[i];
                if (ReportMinutesLines::IsTextField(f)) {
                    line.null[size_t(f)] = row.IsNull(int(i));
                    line.SetText(f, reuse[i].Text(row, int(i)));
                } else {
                    line.null[size_t(f)] = !row.Number(int(i), line.number[size_t(f)]);
                }
            }
            rows.lines.push_back(std::move(line));
            return true;
        });
        if (!rows.headerLine)
            return rows;
        if (rows.lines.size() > size_t(rows.n))
            rows.lines.resize(size_t(rows.n));
        linesBefore = rows.lines.size();
        rows.wordProc = taskRow(index);
        return rows;
    };
    const int lastBillRow = walk.bill.LastUsedRow(1);
    // The bill row of the next task to report after row m, 0 when none is left.
    const auto nextTask = [&](int m) {
        for (++m; m <= lastBillRow; ++m) {
            const QString index = walk.bill.TextSRC(1, m, 10);
            if (index.size() == 16 &&
                (state_.TheMinutesToPrint.isEmpty() || index.startsWith(state_.TheMinutesToPrint)))
                return m;
        }
        return 0;
    };
    // Inside a task's transaction, once its rows are written and before its commit: the rows of
    // the task after the next one, which that transaction does not change, are read under the lock
    // it holds, while the next block is laid. A failure to read them here leaves them to be read,
    // and the failure told, when their block comes.
    const auto readAhead = [&readTask](int billRow, const QString& index, ReportMinutesLines::RowsAhead into) {
        if (billRow < 1)
            return;
        try {
            *into = readTask(billRow, index);
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "minutes report: a task read after the commit:" << e.what();
            into->reset();
        }
    };
    // The rows of bill row m from those read ahead, when a transaction read them for it.
    const auto take = [&walk, this](int m, const QString& index, ReportMinutesLines::TaskRows& rows) {
        const auto match = [&](int32_t row, const QString& task) { return row == m && task == index; };
        for (const Walk::Committing& c : walk.committing)
            if (!c.stale && match(c.aheadRow, c.aheadIndex)) {
                if (!SettleCommits(walk, c.job))
                    return false;
                break;
            }
        const auto found = std::find_if(walk.ready.begin(), walk.ready.end(),
                                        [&](const ReportMinutesLines::TaskRows& r) { return match(r.billRow, r.index); });
        if (found == walk.ready.end())
            return false;
        rows = std::move(*found);
        walk.ready.erase(found);
        return true;
    };
    // Transactions queued at once: enough for the commit thread to go from one to the next while
    // the main thread lays the block in between.
    constexpr size_t kQueuedCommits = 2;

    try {
        for (int m = nextTask(2); m > 0 && !walk.stopped; m = nextTask(m)) {
            const QString index = walk.bill.TextSRC(1, m, 10);
            // A branch whose last tasks have no build-up sheet ends here: its box comes before this
            // row's block, so that no branch is left open and no total is added to the next branch.
            if (const int level = Wendrix::GetIndexLevel(index); walk.openLevel > 0 && level < walk.openLevel)
                CloseBranches(walk, walk.openLevel, level);
            ReportMinutesLines::TaskRows rows;
            if (!take(m, index, rows)) {
                if (walk.stopped || !SettleCommits(walk))
                    break;
                rows = readTask(m, index);
            }
            if (!rows.headerLine)
                continue;
            TaskData task;
            task.index = index;
            task.n = rows.n;
            task.lines = std::move(rows.lines);

            // The first screens only while the window loads: the rest is built before any output.
            if (state_.TheReportGenIsLoaded) {
                state_.ShouldRepaginate = false;
            } else if (const int32_t limit = FirstDisplayTwips(); limit > 0) {
                for (; walk.measuredRow < walk.r; ++walk.measuredRow)
                    walk.measuredTwips += walk.report.Layout().RowHidden(walk.measuredRow, 1)
                                              ? 0
                                              : walk.report.Layout().RowHeight(walk.measuredRow, 1);
                if (walk.measuredTwips > limit) {
                    state_.ShouldRepaginate = true;
                    break;
                }
            }
            if (walk.r + task.n + kBlockMargin + 60 > sheet::kMaxRows) {
                if (!SettleCommits(walk))
                    break;
                ui::MsgBox(ReportPages::OverflowMessage(), ui::vbCritical, QString());
                walk.stopped = true;
                break;
            }

            // The block's cells and formulas, its label rows' included, are written before any of
            // them is read as a result: they are recalculated once, when the totals are laid, not
            // after every cell or copy.
            if (!rows.wordProc && !SettleCommits(walk))
                break;
            auto recalcHeld = walk.report.Calc().DeferRecalc();
            if (const std::optional<ReportMinutesLines::WordProcRow>& found = rows.wordProc) {
                task.quantity = found->quantity;
                task.unit = found->unit;
                task.byTotal = found->byTotal;
                task.billRow = found->position + 3;
                WriteLabelRows(walk, task.billRow);
            } else {
                ui::MsgBox(TreeErrorMessage(), ui::vbCritical, QString());
                task.billRow = m;
            }
            const QString levelIndex = walk.bill.TextSRC(1, task.billRow, 10);
            task.level = Wendrix::GetIndexLevel(levelIndex.size() == 16 ? levelIndex : index);
            task.s = walk.r;
            WriteLines(walk, task);
            if (state_.TypesShownAsColumns)
                EndTaskKindColumns(walk, task);
            WriteUserFormulas(walk, task);
            if (walk.stopped)
                break;
            if (task.n > 0)
                PassThroughReportGen::ApplyMinuteRowAttributes(state_, task.s, task.s + task.n - 1, 0);
            WriteTotals(walk, task);
            recalcHeld.Release();
            if (state_.TypesShownAsColumns) {
                // The oldest transaction ends before another one is queued.
                if (walk.committing.size() >= kQueuedCommits && !SettleCommits(walk, walk.committing.front().job))
                    break;
                const int after = nextTask(m);
                task.aheadRow = after > 0 ? nextTask(after) : 0;
                task.aheadIndex = task.aheadRow > 0 ? walk.bill.TextSRC(1, task.aheadRow, 10) : QString();
                task.ahead = std::make_shared<std::optional<ReportMinutesLines::TaskRows>>();
                WriteBack(walk, task,
                          [readAhead, row = task.aheadRow, target = task.aheadIndex, into = task.ahead] {
                              readAhead(row, target, into);
                          });
            }
            Accumulate(walk, task);
            StoreBranchLabels(walk, task.billRow, task.level);
            walk.openLevel = task.level;
            const QString nextIndex = walk.bill.TextSRC(1, task.billRow + 1, 10);
            CloseBranches(walk, task.level, nextIndex.size() == 16 ? Wendrix::GetIndexLevel(nextIndex) : 1);
            if (state_.ShowGrouped && !state_.TypesShownAsColumns && walk.groupHead > 0) {
                ConsolidateGroup(walk, task.s + task.n - 1);
                walk.groupHead = 0;
            }
        }
    } catch (...) {
        // A block laid while the last commit ran failed: when that commit failed too, the walk
        // stops at its task, as it would have before laying the block.
        if (SettleCommits(walk))
            throw;
    }
    SettleCommits(walk);
    // The end of the bill closes what is still open, down to the quotation's total.
    if (!walk.stopped && state_.TheMinutesToPrint.isEmpty() && !state_.ShouldRepaginate && walk.openLevel > 1)
        CloseBranches(walk, walk.openLevel, 1);
    FinalFrame(walk);
}

void ReportMinutes::WriteLabelRows(Walk& walk, int32_t billRow) {
    sheet::Workbook& report = walk.report;
    const sheet::Workbook& bill = walk.bill;
    const int D = std::max(state_.MinuteDescriptionColumn, 4);
    const int t = int(bill.NumberSRC(1, billRow, 12));
    if (t < 1)
        return;
    int first = t, last = t;
    // The bill does not change while the report is laid: its printable sheet is measured once.
    if (walk.billEditionRows < 0)
        walk.billEditionRows = bill.LastUsedRow(2);
    const int editionRows = walk.billEditionRows;
    const auto filled = [&](int row, int col) { return !bill.TextSRC(2, row, col).trimmed().isEmpty(); };
    if (state_.DisplayAllTheBordLines) {
        for (int row = t - 1; row >= 3; --row) {
            if (bill.TextSRC(2, row, 10).size() == 16)
                break;
            if (bill.TextSRC(2, row, 10) == QLatin1String("NODE") || filled(row, 1))
                first = row;
        }
        for (int row = t + 1; row <= editionRows; ++row)
            if (filled(row, 1) || filled(row, 10)) {
                last = row - 1;
                break;
            }
    } else {
        last = t + 1;
    }
    const int h = last - first + 1;
    const int32_t r = walk.r;
    int target = 0;
    for (int c = D - 1; c >= 4 && target == 0; --c)
        if (!report.Layout().ColHidden(c, 1) && report.Layout().ColWidthTwips(c, 1) > kTargetWidth)
            target = c;
    report.Ranges().CopyCells(1, sheet::Range{r, D, r + h - 1, D}, bill, 2, sheet::Range{first, 2, last, 2});
    for (int i = 0; i < h; ++i) {
        const int source = first + i;
        const QString number = bill.TextSRC(2, source, 1).trimmed();
        if (target == 0) {
            const QString label = bill.TextSRC(2, source, 2);
            if (state_.DisplayAllTheBordLines ? !number.isEmpty() : i == 0)
                report.SetTextSRC(1, r + i, D, (number + QStringLiteral(" - ") + label).left(kLabelLength));
        } else if (state_.DisplayAllTheBordLines || i == 0) {
            report.Ranges().CopyCells(1, sheet::Range::Cell(r + i, target), bill, 2, sheet::Range::Cell(source, 1));
            report.SetTextSRC(1, r + i, target, bill.TextSRC(2, source, 1));
        }
    }
    const sheet::Color zone = report.Formats().MakeColor(MinuteLayout::SheetColour(state_.MinuteExtendColorWork));
    report.Formats().FormatRange(1, sheet::Range{r - 1, 1, r + h - 1, std::max(state_.LastColumn, 1)}, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = zone;
        f.locked = true;
    });
    walk.r = r + h;
}

void ReportMinutes::WriteLines(Walk& walk, TaskData& task) {
    sheet::Workbook& report = walk.report;
    const bool kinds = state_.TypesShownAsColumns;
    const bool grouped = state_.ShowGrouped && !kinds;
    const auto num = [&](int32_t row, int field, double value) {
        if (const int c = ColumnOf(field); c >= 1)
            report.SetNumberSRC(1, row, c, value);
    };
    const auto text = [&](int32_t row, int field, const QString& value) {
        if (const int c = ColumnOf(field); c >= 1)
            report.SetTextSRC(1, row, c, value);
    };
    QString forcedZero = QStringLiteral(". 0");
    if (PassedSharedRoundedMinute == 0)
        forcedZero += DecimalSeparator + QStringLiteral("00");
    else if (PassedSharedRoundedMinute == 1)
        forcedZero += DecimalSeparator + QStringLiteral("0");
    task.headRow = 0;
    task.pending = false;
    for (size_t j = 0; j < task.lines.size(); ++j) {
        const MinuteLine& line = task.lines[j];
        const int32_t row = task.s + int32_t(j);
        const bool ownTotals = kinds ? FoldKindLine(walk, task, j) : true;
        report.SetTextSRC(1, row, 2, line.Text(TaskIndex));
        report.SetNumberSRC(1, row, 3, line.Num(LineNumber));
        num(row, LineNumber, line.Num(LineNumber));
        text(row, Description, line.Text(Description));
        text(row, Unit, line.Text(Unit));
        num(row, Quantity, line.Num(Quantity));
        num(row, PricePerUnit, line.Num(PricePerUnit));
        if (const int k = SmallNumber(line.Num(LocalDouble)); k > 0)
            text(row, LocalDouble, MinuteLayout::KindCellText(k, HandOver.CurrencyCodes[size_t(k)]));
        else
            num(row, LocalDouble, line.Num(LocalDouble));
        if (const int k = SmallNumber(line.Num(SupplyKind)); k > 0 && !kinds)
            text(row, SupplyKind, MinuteLayout::KindCellText(k, HandOver.SupplyKindNames[size_t(k)]));
        else
            num(row, SupplyKind, line.Num(SupplyKind));
        num(row, PriceOff, line.Num(PriceOff));
        num(row, CoeffOnPrice, line.Num(CoeffOnPrice) == 1 ? 0 : line.Num(CoeffOnPrice));
        num(row, TimePerUnit, line.Num(TimePerUnit));
        text(row, TimeUnit, line.Text(TimeUnit));
        if (const int k = SmallNumber(line.Num(TimeKind)); k > 0 && !kinds)
            text(row, TimeKind, MinuteLayout::KindCellText(k, HandOver.HourlyRateNames[size_t(k)]));
        else
            num(row, TimeKind, line.Num(TimeKind));
        num(row, CoeffOnTime, line.Num(CoeffOnTime) == 1 ? 0 : line.Num(CoeffOnTime));
        if (ownTotals)
            for (int f : {int(TotalSupply), int(TotalTime), int(TotalAmountForTime), int(TotalCost), int(LineSellingPrice)})
                num(row, f, line.Num(f));
        for (int f : {int(Supplier), int(Reference), int(Familly), int(UserDefinedField), int(DatabaseSource), int(FreeField)})
            text(row, f, line.Text(f));
        for (int f : {int(ArticleDate), int(AlterDate), int(KSPForSupply), int(KSPForTime), int(FreeDouble1)})
            num(row, f, line.Num(f));
        if (line.Num(FreeDouble2) == -1)
            text(row, FreeDouble2, forcedZero);
        else
            num(row, FreeDouble2, line.Num(FreeDouble2));
        if (!line.IsNull(FreeUSERTextField))
            text(row, FreeUSERTextField, line.Text(FreeUSERTextField));
        if (!line.Text(DataTextString).isEmpty())
            text(row, DataTextString, QStringLiteral("X"));
        if (UserNumFieldsShown && ownTotals)
            for (int f = FirstFreeMinuteField; f < MinuteFieldCount; ++f)
                if (!line.IsNull(f) && line.Num(f) != 0)
                    num(row, f, line.Num(f));
        if (grouped)
            GroupLine(walk, task, j);
    }
}

void ReportMinutes::WriteUserFormulas(Walk& walk, TaskData& task) {
    if (!UserFormulasShown || task.n < 1)
        return;
    sheet::Workbook& report = walk.report;
    const MinuteLayout::BookSheets sheets(report);
    const int sheetId = report.SheetId(1);
    const int32_t s = task.s;
    const int32_t end = s + task.n - 1;
    for (int c = 4; c <= state_.LastColumn; ++c) {
        const int d = MinuteColumnSources[size_t(c)];
        if (d <= DataTextString || d >= MinuteFieldCount)
            continue;
        QString formula = state_.ColumnDefinerWorkArray[size_t(d)].formula.trimmed();
        if (formula.isEmpty())
            continue;
        if (formula.startsWith(QLatin1Char('@'))) {
            formula = formula.mid(1).trimmed();
            task.userTotalColumns.push_back(c);
        }
        if (formula.startsWith(QLatin1Char('=')))
            formula = formula.mid(1);
        try {
            // Written for row 2 and moved by the engine to the task's first line, then copied
            // down with the engine's copy: relative references follow, absolute ones stay.
            const QString moved =
                sheet::formula::TranslateFormulaText(formula, {sheetId, 2, c}, {sheetId, s, c}, sheets);
            report.SetFormulaSRC(1, s, c, moved);
            if (end > s)
                report.Ranges().CopyCells(1, sheet::Range{s + 1, c, end, c}, report, 1, sheet::Range::Cell(s, c),
                                 sheet::CopyKind::Formulas);
        } catch (const basic::Error& e) {
            for (int32_t row = s; row <= end; ++row)
                report.SetValueSRC(1, row, c, sheet::CellValue::Error(sheet::ErrorValue::Name));
            // The last commit is waited for before anything is shown; when it failed, this block
            // is taken away with the rest and the walk stops.
            if (!FormulaFailureTold && !SettleCommits(walk))
                return;
            if (!FormulaFailureTold) {
                FormulaFailureTold = true;
                ui::MsgBox(FormulaFailedMessage(MinuteColumnFields[1][size_t(c)], e.Description()), ui::vbExclamation,
                           QString());
            }
        }
        report.Formats().FormatRange(1, sheet::Range{s, c, end, c}, [](sheet::CellFormat& f) { f.locked = true; });
    }
}

void ReportMinutes::WriteTotals(Walk& walk, TaskData& task) {
    sheet::Workbook& report = walk.report;
    const int D = std::max(state_.MinuteDescriptionColumn, 4);
    const int32_t s = task.s;
    const int32_t L = s + task.n;
    const QString q = PlainNumber(task.quantity);
    walk.totalColumns.clear();
    for (int f : {int(TotalSupply), int(TotalTime), int(TotalAmountForTime), int(TotalCost), int(LineSellingPrice)})
        if (const int c = ColumnOf(f); c >= 1)
            walk.totalColumns.push_back(c);
    const size_t standard = walk.totalColumns.size();
    for (int c : task.userTotalColumns)
        walk.totalColumns.push_back(c);
    report.SetTextSRC(1, L, D, task.byTotal ? T(QStringLiteral("Total du poste (ramené à l'unité) :"))
                                            : T(QStringLiteral("Total du poste :")));
    report.SetTextSRC(1, L + 1, D, T(QStringLiteral("Total du poste x Quantité au bordereau :")));
    for (size_t i = 0; i < walk.totalColumns.size(); ++i) {
        const int c = walk.totalColumns[i];
        const QString X = Wendrix::GetColumnLetters(c);
        const QString sum = QStringLiteral("SUM(") + X + QString::number(s) + QLatin1Char(':') + X +
                            QString::number(s + task.n - 1) + QLatin1Char(')');
        try {
            if (task.byTotal) {
                if (task.quantity != 0)
                    report.SetFormulaSRC(1, L, c, X + QString::number(L + 1) + QLatin1Char('/') + q);
                report.SetFormulaSRC(1, L + 1, c, sum);
            } else {
                report.SetFormulaSRC(1, L, c, sum);
                report.SetFormulaSRC(1, L + 1, c, X + QString::number(L) + QLatin1Char('*') + q);
            }
        } catch (const basic::Error& e) {
            if (i < standard)
                throw;
            qCDebug(lcReportgen) << "minutes report: a user total left out:" << e.what();
        }
    }
    report.Layout().SetRowHidden(L, L + 1, false, 1);
    const int last = std::max(state_.LastColumn, 1);
    const sheet::Color zone = report.Formats().MakeColor(MinuteLayout::SheetColour(state_.MinuteExtendColorWork));
    report.Formats().FormatRange(1, sheet::Range{L, 1, L + 1, last}, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = zone;
        f.locked = true;
        f.font.bold = true;
    });
    sheet::BorderChange line;
    line.left = line.right = line.top = 0;
    line.bottom = 1;
    report.Formats().SetRangeBorders(1, sheet::Range{L + 1, 1, L + 1, last}, line);
    if (D > 3)
        report.Formats().FormatRange(1, sheet::Range{L, D, L + 1, D}, [](sheet::CellFormat& f) { f.alignment.horizontal = 4; });
}
