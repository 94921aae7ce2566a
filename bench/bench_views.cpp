// The view switch between the bill of quantities and the build-up sheet of one task, on a
// quotation of 2,000 tasks and 100,000 build-up lines, against a baseline in the same run: a raw
// SQLite query of the opened task's build-up lines, a plain loop writing them into the build-up
// sheet through the workbook's setters, and the page change of the window's panels done directly;
// and a second baseline that also does the switch's other steps the plainest fast way (the task's
// record read, the line cursors opened again, the total row written, the totals compared with the
// task's own for the close into the bill); and the switch's limit, every step it must take done
// the plainest fast way (BM_LimitSwitchStepsDoneRaw).
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Collation.h"
#include "core/Wendrix.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_workingCopy;
// The task whose build-up sheet the switch opens, in the middle of the quotation.
QString g_task;

bool OpenLargeQuotation() {
    testsupport::QuotationShape shape;
    shape.chapters = kChapters;
    shape.tasksPerChapter = kTasksPerChapter;
    shape.lines = kLines;
    const testsupport::QuotationContent content = testsupport::RealisticContent(shape);
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Vues.DEV"), content);
    if (!g_window)
        return false;
    g_task = testsupport::RealisticTaskIndex(kChapters / 2, kTasksPerChapter / 2);
    const int position = benchsupport::ScreenPositionOf(content, g_task);
    if (position < 0)
        return false;
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    // The task priced once as the program prices it, as in any file it wrote: the builder leaves
    // every task to be calculated again, and each close of such a sheet marks it so once more.
    g_window->MenuStrip(QStringLiteral("M"));
    g_window->BuildUp().MinuteRecalcTask(true);
    g_window->MenuStrip(QStringLiteral("B"));
    if (g_window->BuildUp().MinuteInErrorCalc)
        return false;
    g_workingCopy = benchsupport::WorkingCopyFileName();
    return true;
}

// B to M and back: the build-up sheet of the task opened, laid and closed again.
void BM_SwitchBillAndBuildUp(benchmark::State& state) {
    g_window->MenuStrip(QStringLiteral("B"));
    int lines = 0;
    for (auto _ : state) {
        g_window->MenuStrip(QStringLiteral("M"));
        lines = g_window->State().BuildUpBook->LastDataRow();
        g_window->MenuStrip(QStringLiteral("B"));
    }
    if (g_window->State().TaskCurrentlyOpen.isEmpty() && lines == 0)
        state.SkipWithError("the build-up sheet did not open");
    state.counters["lines"] = lines;
}

// The task's lines of a statement run again, written cell by cell into the build-up sheet; the
// five totals of the lines added into `totals` when given. Returns how many lines.
int WriteLines(sqlite3_stmt* s, const QByteArray& task, sheet::Workbook& book, double* totals = nullptr) {
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
    int lines = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++lines;
        for (int f = 0; f < 11; ++f) {
            if (f == 1 || f == 3 || f == 4)
                book.SetTextSRC(0, lines, f + 1,
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, f))));
            else
                book.SetNumberSRC(0, lines, f + 1, sqlite3_column_double(s, f));
        }
        if (totals)
            for (int t = 0; t < 5; ++t)
                totals[t] += sqlite3_column_double(s, 6 + t);
    }
    return lines;
}

// The lines of a task as the build-up sheet shows them.
constexpr const char* kLinesOfTheTask =
    "SELECT IndexForWholeMinute, TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, "
    "TotalSupply, TimePerUnit, TotalTime, TotalCost FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 "
    "ORDER BY LineNumber";

// The build-up panel and its sheet shown, then hidden again and the bill shown, by hand.
void ShowTheLinesThenTheBill(QWidget* bill, QWidget* sheetOfLines) {
    g_window->SSPanel2->setVisible(true);
    sheetOfLines->setVisible(true);
    sheetOfLines->setVisible(false);
    g_window->SSPanel2->setVisible(false);
    bill->setVisible(true);
}

// The same lines straight from SQLite, written cell by cell into the build-up sheet, and the
// panels of the two views shown and hidden by hand.
void BM_BaselineQueryWriteAndPageChange(benchmark::State& state) {
    sheet::Workbook& book = *g_window->State().BuildUpBook;
    QWidget* bill = g_window->F1Book1(0);
    QWidget* sheetOfLines = g_window->F1Book1(2);
    const QByteArray task = g_task.toUtf8();
    int lines = 0;
    // The connection and its statement held open outside the timed loop, as the window holds its own.
    const benchsupport::RawQuery query(g_workingCopy, kLinesOfTheTask);
    if (benchsupport::SkippedFor(query, state))
        return;
    for (auto _ : state) {
        // Into M: the bill hidden, the lines laid, the build-up panel shown; then back to B.
        bill->setVisible(false);
        lines = WriteLines(query.Statement(), task, book);
        ShowTheLinesThenTheBill(bill, sheetOfLines);
    }
    state.counters["lines"] = lines;
}

// The switch's own steps the plainest fast way on connections held open: the task's record read,
// the two line cursors opened again on the task's line 0, the lines written into the sheet with
// their total row, the totals compared with those the task holds (the close into the bill writes
// only what differs), and the panels shown and hidden.
void BM_BaselineOpenLayAndCloseTheTask(benchmark::State& state) {
    sheet::Workbook& book = *g_window->State().BuildUpBook;
    QWidget* bill = g_window->F1Book1(0);
    QWidget* sheetOfLines = g_window->F1Book1(2);
    const QByteArray task = g_task.toUtf8();
    const benchsupport::RawQuery query(g_workingCopy, kLinesOfTheTask);
    const benchsupport::RawQuery record(g_workingCopy, "SELECT * FROM WordProc WHERE WPRIndex = ?");
    if (benchsupport::SkippedFor(query, state) || benchsupport::SkippedFor(record, state))
        return;
    const char* cursor = "SELECT * FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 0 ORDER BY TaskIndex, LineNumber";
    int lines = 0;
    double stored = 0;
    for (auto _ : state) {
        sqlite3_stmt* r = record.Statement();
        sqlite3_reset(r);
        sqlite3_bind_text(r, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        if (sqlite3_step(r) == SQLITE_ROW)
            for (int c = 0, n = sqlite3_column_count(r); c < n; ++c)
                if (std::string_view(sqlite3_column_name(r, c)) == "WPRPRDataFromMinute")
                    stored = sqlite3_column_double(r, c);
        for (int k = 0; k < 2; ++k) {
            sqlite3_stmt* c = nullptr;
            sqlite3_prepare_v2(query.Connection(), cursor, -1, &c, nullptr);
            sqlite3_bind_text(c, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            sqlite3_step(c);
            sqlite3_finalize(c);
        }
        bill->setVisible(false);
        double totals[5] = {};
        lines = WriteLines(query.Statement(), task, book, totals);
        for (int t = 0; t < 5; ++t)
            book.SetNumberSRC(0, lines + 1, 7 + t, totals[t]);
        benchmark::DoNotOptimize(totals[4] != stored);
        ShowTheLinesThenTheBill(bill, sheetOfLines);
    }
    state.counters["lines"] = lines;
}

// What the switch must do and the baselines above leave out, found once on the real window: the
// tools whose state differs between the two views, the fields the sheet shows and where, and the
// rows of the task's block.
struct SwitchWork {
    struct ToolState {
        QAction* action;
        bool visible[2]; // in B, in M
        bool enabled[2];
    };
    std::vector<ToolState> tools;
    benchsupport::Laid laid;
    std::vector<bool> formulaColumn;
    std::vector<int> totalCols;
    int lastCol = 0, descCol = 0, unitCol = 0, qtyCol = 0, fitCol = 0;
    int firstRow = 0, firstLine = 0, totalRow = 0, billRow = 0;
    QString caption0, caption1;
    // The columns as the layout builds them: the headings of columns 4 to 255 and the formats of
    // the laid ones, from column 4.
    std::vector<QString> headings;
    std::vector<sheet::CellFormat> columnFormats;
};

std::vector<std::pair<QAction*, std::pair<bool, bool>>> ToolStates() {
    std::vector<std::pair<QAction*, std::pair<bool, bool>>> states;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAction* a : top->findChildren<QAction*>())
            states.push_back({a, {a->isVisible(), a->isEnabled()}});
    return states;
}

bool FindSwitchWork(SwitchWork& w) {
    g_window->MenuStrip(QStringLiteral("M"));
    const auto inM = ToolStates();
    PosteBuildUp& buildUp = g_window->BuildUp();
    w.lastCol = std::max(buildUp.TheLastBoundCol, 1);
    const auto col = [&](int field) { return int(buildUp.GetTheColFromField(int16_t(field))); };
    w.descCol = col(BuildUpFields::Description);
    w.unitCol = col(BuildUpFields::Unit);
    w.qtyCol = col(BuildUpFields::Quantity);
    w.fitCol = w.descCol > 0 ? w.descCol : PosteBuildUp::TaskKeyColumn;
    w.laid = benchsupport::ReadLaid(buildUp);
    w.formulaColumn = benchsupport::FormulaColumns(buildUp, w.laid);
    for (BuildUpFields::Field f : BuildUpFields::Totals)
        if (const int c = col(f); c > 0)
            w.totalCols.push_back(c);
    for (const benchsupport::Laid::Task& t : w.laid.tasks)
        if (t.key == g_task.toUtf8()) {
            w.firstLine = t.firstRow;
            w.totalRow = t.firstRow + t.lines;
        }
    w.firstRow = 2;
    {
        sheet::Workbook& book = *g_window->State().BuildUpBook;
        for (int c = 4; c <= 255; ++c)
            w.headings.push_back(book.Display().ColHeadingText(c));
        for (int c = 4; c <= w.lastCol; ++c)
            w.columnFormats.push_back(book.Styles().At(book.SheetAt(1).ColAt(c).style));
    }
    w.caption0 = g_window->Info[0]->text();
    w.caption1 = g_window->Info[1]->text();
    const sheet::Workbook& bill = *g_window->State().BillBook;
    const int position = PosteTree::KeyPosition(g_window->Tree().CatalogTree->SelectedItem());
    w.billRow = int(bill.NumberSRC(1, position + 3, 12));
    g_window->MenuStrip(QStringLiteral("B"));
    const auto inB = ToolStates();
    for (size_t i = 0; i < inM.size() && i < inB.size(); ++i)
        if (inM[i].first == inB[i].first && inM[i].second != inB[i].second)
            w.tools.push_back({inB[i].first,
                               {inB[i].second.first, inM[i].second.first},
                               {inB[i].second.second, inM[i].second.second}});
    return w.firstLine > 0 && w.descCol > 0 && w.qtyCol > 0 && w.billRow >= 1 && !w.totalCols.empty();
}

// The tools of view `m` (0 B, 1 M) put back as the switch leaves them.
void ShowToolsOf(const SwitchWork& w, int m) {
    for (const SwitchWork::ToolState& t : w.tools) {
        t.action->setVisible(t.visible[m]);
        t.action->setEnabled(t.enabled[m]);
    }
}

// The limit of the switch: every step the switch must take, each the plainest fast way, on
// connections opened outside the timed loop (a copy of the working file, written as the switch
// writes its own): the tools that differ between the views switched and back; the task's record
// read on each view entered; the sheet closed into the task twice (the close of the sheet left,
// the close that opening a task starts with), each comparing the totals with the record and
// writing the header line unless it holds that mark and those figures already, and the opening
// marking it open; the two line cursors
// opened again; the task's block laid into the real sheet: the columns given their widths, the
// bill's row above the lines, every shown field of the 50 lines, the total row with its sums and
// the bill row's formulas, the borders, zone colour and total row's format, the row heights
// fitted and one recalculation; the panels, captions and labels of the views; the tree on the
// task and the bill's cursor back.
void BM_LimitSwitchStepsDoneRaw(benchmark::State& state) {
    SwitchWork w;
    if (!FindSwitchWork(w)) {
        state.SkipWithError("the switch's work was not found");
        return;
    }
    const QString copyName = QFile::decodeName(g_workingCopy) + QStringLiteral(".limit");
    QFile::remove(copyName);
    if (!QFile::copy(QFile::decodeName(g_workingCopy), copyName)) {
        state.SkipWithError("the working file could not be copied");
        return;
    }
    const QByteArray copy = QFile::encodeName(copyName);
    sheet::Workbook& book = *g_window->State().BuildUpBook;
    sheet::Workbook& bill = *g_window->State().BillBook;
    QWidget* billGrid = g_window->F1Book1(0);
    QWidget* sheetOfLines = g_window->F1Book1(2);
    const QByteArray task = g_task.toUtf8();
    const QString node = g_window->Tree().CatalogTree->SelectedItem();
    // The strip of the views shows the view entered, as a choice of no one's: no click for it.
    ui::TabStrip& strip = *g_window->TabStrip1[1];
    const QSignalBlocker quietStrip(&strip);
    int lines = 0;
    {
        // One connection, as the window's own reads and writes its lines, opened as the program
        // opens its files (one thread, no locking of the connection per call).
        const benchsupport::RawQuery header(
            copy,
            "UPDATE Minute SET Familly = ?2, TotalSupply = ?3, TotalTime = ?4, TotalAmountForTime = ?5, TotalCost = ?6 "
            "WHERE TaskIndex = ?1 AND LineNumber = 0",
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        sqlite3* db = header.Connection();
        sqlite3_stmt* linesStatement = nullptr;
        sqlite3_stmt* recordStatement = nullptr;
        // A line cursor opened again runs the statement the window's connection keeps prepared
        // for it: prepared here once, as the connection's cache of statements prepares it once.
        sqlite3_stmt* cursorStatement = nullptr;
        sqlite3_prepare_v2(db, benchsupport::LaidColumnsQuery(w.laid).constData(), -1, &linesStatement, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM WordProc WHERE WPRIndex = ?", -1, &recordStatement, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT * FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 0 ORDER BY TaskIndex, LineNumber",
                           -1, &cursorStatement, nullptr);
        const auto finalize = qScopeGuard([&] {
            sqlite3_finalize(linesStatement);
            sqlite3_finalize(recordStatement);
            sqlite3_finalize(cursorStatement);
        });
        if (benchsupport::SkippedFor(header, state) || !linesStatement || !recordStatement || !cursorStatement) {
            if (header.Error().empty())
                state.SkipWithError("the statements could not be prepared");
            QFile::remove(copyName);
            return;
        }
        // The stored total's column, found once as a program knows its fields.
        int storedColumn = -1;
        for (int c = 0, n = sqlite3_column_count(recordStatement); c < n; ++c)
            if (std::string_view(sqlite3_column_name(recordStatement, c)) == "WPRPRDataFromMinute")
                storedColumn = c;
        double stored = 0;
        double totals[5] = {};
        const auto readRecord = [&] {
            sqlite3_stmt* r = recordStatement;
            sqlite3_bind_text(r, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            if (sqlite3_step(r) == SQLITE_ROW && storedColumn >= 0)
                stored = sqlite3_column_double(r, storedColumn);
            sqlite3_reset(r);
        };
        // What the header line holds since the last write, as the switch's close compares it: a
        // close that finds the same mark and figures writes nothing.
        char heldMark = 0;
        double heldTotals[4] = {};
        const auto writeHeader = [&](const char* mark) {
            if (heldMark == mark[0] && std::equal(std::begin(heldTotals), std::end(heldTotals), totals))
                return;
            heldMark = mark[0];
            std::copy(totals, totals + 4, heldTotals);
            sqlite3_stmt* h = header.Statement();
            sqlite3_reset(h);
            sqlite3_bind_text(h, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            sqlite3_bind_text(h, 2, mark, 1, SQLITE_STATIC);
            for (int t = 0; t < 4; ++t)
                sqlite3_bind_double(h, 3 + t, totals[t]);
            sqlite3_step(h);
            sqlite3_reset(h);
        };
        const auto close = [&] {
            benchmark::DoNotOptimize(totals[3] != stored);
            writeHeader("+");
        };
        // The writes gather in one transaction, as the window's connection gathers its own and
        // commits them together later: the switch commits less than once a round trip.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("the copy could not be written");
            QFile::remove(copyName);
            return;
        }
        for (auto _ : state) {
            // Into M.
            ShowToolsOf(w, 1);
            readRecord();
            close();
            for (int k = 0; k < 2; ++k) {
                sqlite3_bind_text(cursorStatement, 1, task.constData(), int(task.size()), SQLITE_STATIC);
                sqlite3_step(cursorStatement);
                sqlite3_reset(cursorStatement);
            }
            writeHeader("-");
            billGrid->setVisible(false);
            g_window->Info[0]->SetCaption(w.caption0);
            g_window->Info[1]->SetCaption(w.caption1);
            for (QWidget* label : {static_cast<QWidget*>(g_window->MLabel1), static_cast<QWidget*>(g_window->ShowTotal[6])})
                label->setVisible(true);
            // Laid without painting or recalculating each cell, then recalculated once.
            book.SetRepaint(false);
            book.Calc().SetAutoRecalc(false);
            // The columns the entry builds again: widths, headings, and each laid column's format
            // where it differs from the layout's.
            for (int c = 1; c <= w.lastCol; ++c)
                book.Layout().SetColWidth(c, c, book.Layout().ColWidth(c, 1), 1);
            book.Display().SetColHeadingTexts(4, w.headings, 1);
            for (int c = 4; c <= w.lastCol; ++c)
                if (const sheet::CellFormat& format = w.columnFormats[size_t(c - 4)];
                    !(book.Styles().At(book.SheetAt(1).ColAt(c).style) == format))
                    book.Formats().FormatRange(1, sheet::Range::Cols(c, c), [&](sheet::CellFormat& f) { f = format; });
            // The bill's row above the lines.
            book.SetTextSRC(1, w.firstRow, w.descCol, bill.TextSRC(2, w.billRow, 1) + QStringLiteral(" - ") + bill.TextSRC(2, w.billRow, 2));
            if (w.unitCol > 0)
                book.SetTextSRC(1, w.firstRow, w.unitCol, bill.TextSRC(2, w.billRow, 3));
            if (w.qtyCol > 0)
                book.SetNumberSRC(1, w.firstRow, w.qtyCol, bill.NumberSRC(2, w.billRow, 4));
            // The lines, every shown field.
            sqlite3_stmt* s = linesStatement;
            sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            std::fill(std::begin(totals), std::end(totals), 0.0);
            lines = benchsupport::WriteQueriedRows(book, s, w.laid, w.formulaColumn, w.firstLine);
            for (const benchsupport::Laid::Formula& f : w.laid.formulas)
                book.SetFormulaSRC(1, f.row, f.col, f.text);
            sqlite3_reset(s);
            if (lines == 0) {
                static std::string error;
                error = sqlite3_errmsg(db);
                state.SkipWithError(error.c_str());
                break;
            }
            // The total row, the bill row's formulas, the formats, the heights, the results.
            book.SetTextSRC(1, w.totalRow, w.descCol, QStringLiteral("Total du poste :"));
            for (int c : w.totalCols) {
                const QString letters = Wendrix::GetColumnLetters(c);
                book.SetFormulaSRC(1, w.totalRow, c,
                                   QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(w.firstLine).arg(w.totalRow - 1));
                book.SetFormulaSRC(1, w.firstRow, c,
                                   letters + QString::number(w.totalRow) + QLatin1Char('*') +
                                       Wendrix::GetColumnLetters(w.qtyCol) + QString::number(w.firstRow));
            }
            book.Formats().FormatRange(1, sheet::Range{1, 1, w.totalRow, w.lastCol}, [](sheet::CellFormat& f) {
                f.borders[sheet::kLeft].style = 1;
                f.borders[sheet::kRight].style = 1;
            });
            for (const sheet::Range& zone : {sheet::Range{w.firstRow - 1, 1, w.firstLine - 1, w.lastCol},
                                             sheet::Range{w.totalRow, 1, w.totalRow, w.lastCol}})
                book.Formats().FormatRange(1, zone, [](sheet::CellFormat& f) {
                    f.fill.pattern = 1;
                    f.locked = true;
                });
            book.Layout().SetRowHeightAuto(w.firstRow, w.fitCol, w.totalRow, w.fitCol, true, 1);
            book.Calc().Recalc();
            book.Calc().SetAutoRecalc(true);
            book.SetRepaint(true);
            for (int t = 0; t < 4; ++t)
                totals[t] = book.NumberSRC(1, w.totalRow, w.totalCols[size_t(std::min<int>(t, int(w.totalCols.size()) - 1))]);
            sheetOfLines->setVisible(true);
            g_window->SSPanel2->setVisible(true);
            strip.SetSelectedItem(4);
            // Back to B.
            close();
            ShowToolsOf(w, 0);
            sheetOfLines->setVisible(false);
            g_window->SSPanel2->setVisible(false);
            billGrid->setVisible(true);
            readRecord();
            g_window->Tree().CatalogTree->SetSelectedItem(node);
            bill.SetActiveCell(w.billRow, bill.Col(2), 2);
            strip.SetSelectedItem(3);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    QFile::remove(copyName);
    state.counters["lines"] = lines;
    state.counters["fields"] = double(w.laid.columns.size());
    state.counters["tools"] = double(w.tools.size());
}

BENCHMARK(BM_SwitchBillAndBuildUp)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryWriteAndPageChange)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineOpenLayAndCloseTheTask)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitSwitchStepsDoneRaw)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenLargeQuotation(); },
        {{"BM_SwitchBillAndBuildUp/iterations:20", "BM_BaselineQueryWriteAndPageChange/iterations:20"},
         {"BM_SwitchBillAndBuildUp/iterations:20", "BM_BaselineOpenLayAndCloseTheTask/iterations:20"},
         {"BM_SwitchBillAndBuildUp/iterations:20", "BM_LimitSwitchStepsDoneRaw/iterations:20"}},
        [] { g_window = nullptr; });
}
