// The view switch between the bill of quantities and the build-up sheet of one task, on a
// quotation of 2,000 tasks and 100,000 build-up lines, against a baseline in the same run: a raw
// SQLite query of the opened task's build-up lines, a plain loop writing them into the build-up
// sheet through the workbook's setters, and the page change of the window's panels done directly;
// and a second baseline that also does the switch's other steps the plainest fast way (the task's
// record read, the line cursors opened again, the total row written, the totals compared with the
// task's own for the close into the bill).
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>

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

BENCHMARK(BM_SwitchBillAndBuildUp)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryWriteAndPageChange)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineOpenLayAndCloseTheTask)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenLargeQuotation(); },
        {{"BM_SwitchBillAndBuildUp/iterations:20", "BM_BaselineQueryWriteAndPageChange/iterations:20"},
         {"BM_SwitchBillAndBuildUp/iterations:20", "BM_BaselineOpenLayAndCloseTheTask/iterations:20"}},
        [] { g_window = nullptr; });
}
