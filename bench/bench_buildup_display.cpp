// The display states of the build-up lines and the painting of their attributes, against baselines
// in the same run.
// 1. The states of the whole quotation (2,000 tasks, 100,000 lines, runs of two to four foldable
//    lines in half the tasks, kinds shown as columns): against the raw SQLite reset, one SELECT of
//    the same fields in the same order, the same run rule and one prepared UPDATE in one
//    transaction, on a copy of the same working file.
// 2. The states of one task of 9,999 lines: against the same baseline on that task.
// 3. The detail of the print groups of that task hidden: against the sheet laid again on the task
//    alone.
// 4. The attributes of the task's 9,999 rows painted again: against one raw SELECT of the same
//    lines' attribute texts, written into the rows' attribute cells where they differ, as the
//    repaint of a command must read them, and a loop setting the same fonts and fills on the same
//    cells through the workbook engine.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/buildup/FoldRuns.h"
#include "quotewin/buildup/LineAttributes.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// The block quotation is built with a line total one above this, and the one-task benchmarks check
// against it: the last line number of the task must equal it, and so must the number of painted
// rows.
constexpr int kBlockLines = 9999;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
// The index of the task selected in the open quotation. The raw statements bind it as TaskIndex,
// so it has to change together with g_window and g_fileCopy, as OpenQuotationOf does.
QString g_task;
QByteArray g_fileCopy;
// Goes from false to true once and is not set back. From then on the large quotation is closed, so
// a benchmark that needs it must run before the first call of OpenOneLargeBlock.
bool g_blockOpen = false;

PosteBuildUp& BuildUp() {
    // Looked up through g_window at each call, because the window is replaced when the block
    // quotation takes the place of the large one. A reference kept across that change would
    // dangle.
    return g_window->BuildUp();
}

// Supply kinds 1 to 5 and labour kinds 1 to 5 laid as columns, or none.
void KindsAsColumns(bool shown) {
    QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
    for (int r = 0; r < 10; ++r) {
        // The supply kinds take r = 0 to 4 and get 1 to 5; the labour kinds take r = 5 to 9 and
        // get 101 to 105, for example 100 + 7 - 4 = 103 for the third one. Zero takes a kind out
        // of the columns.
        s.ColumnPlacement[0][size_t(r)] = shown ? int16_t(r < 5 ? r + 1 : 100 + r - 4) : 0;
        s.ColumnPlacement[1][size_t(r)] = shown ? 2 : 0;
    }
    ForMainOnly::RebindMinuteGrid(*g_window);
}

// Opens the built quotation, selects the task in the tree, shows the build-up and lays the kinds
// as columns, then copies the working file for the raw baselines. It succeeds only if the window
// reports both the columns and the wanted task as open, since the timings would otherwise be of
// another display.
bool OpenQuotationOf(const testsupport::QuotationContent& content, const QString& name, const QString& task) {
    g_window = benchsupport::OpenBuiltQuotation(*g_program, name, content);
    if (!g_window)
        return false;
    g_window->resize(1200, 700);
    g_task = task;
    // A negative position means the content does not hold the task, so there is no node to select.
    const int position = benchsupport::ScreenPositionOf(content, task);
    if (position < 0)
        return false;
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    KindsAsColumns(true);
    const QString working = QFile::decodeName(benchsupport::WorkingCopyFileName());
    const QString copy = working + QStringLiteral(".baseline");
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(copy);
    if (!QFile::copy(working, copy))
        return false;
    g_fileCopy = QFile::encodeName(copy);
    ui::TestScript::ClearLog();
    return g_window->State().ThereAreRowInColsShown && g_window->State().TaskCurrentlyOpen == task;
}

bool OpenLargeQuotation() {
    return OpenQuotationOf(testsupport::RealisticFoldedContent(benchsupport::MainRoadShape()),
                           QStringLiteral("Etats.DEV"), benchsupport::MainRoadTask());
}

// Each benchmark on the single task calls this first. The first call closes the large quotation
// and opens the block; later calls return at once and leave the window as the benchmark before
// left it, so each caller sets the display it needs.
bool OpenOneLargeBlock() {
    if (g_blockOpen)
        return true;
    // Must come before the opening below, which overwrites g_window with the new window.
    benchsupport::CloseWithoutSaving(g_window);
    g_blockOpen = true;
    return OpenQuotationOf(testsupport::RealisticFoldedContent({1, 1, kBlockLines + 1}), QStringLiteral("Bloc.DEV"),
                           testsupport::RealisticTaskIndex(1, 1));
}

// How many lines the states fold.
int Folded(const char* where) {
    // Counts the lines in state 2. The text passed in is either empty or a further condition with
    // one placeholder, and the task is bound only in the second case, so that the number of values
    // matches the statement.
    const db::RecordsetPtr r = g_window->State().MinuteObjectDatabase->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE EncodingFreeNumField = 2") + QLatin1String(where),
        db::dbOpenSnapshot, where[0] ? QVariantList{g_task} : QVariantList{});
    const int n = r->Fields(0).Value().toInt();
    r->Close();
    return n;
}

void BM_StatesOfTheQuotation(benchmark::State& state) {
    for (auto _ : state)
        BuildUp().DefineIfRowsShouldBeShown(false);
    const int folded = Folded("");
    // At least one line in twenty must be folded, 5,000 out of 100,000, or the time would be that
    // of a pass with little to write. The count is made after the loop and is not timed.
    if (folded < benchsupport::MainRoadShape().lines / 20)
        state.SkipWithError("the lines did not fold");
    state.counters["folded"] = folded;
}

// The raw pass: the reset, the lines read in index order, the rule, the states written.
void RawStates(benchmark::State& state, bool oneTask) {
    const char* where = oneTask ? " WHERE TaskIndex = ?1" : "";
    // The order by task and line is what lets the loop below gather a task's lines by watching for
    // a change of key. The fields are read by position further down, so a change in this list must
    // be carried over there.
    const std::string select = std::string("SELECT TaskIndex, LineNumber, Description, Unit, Supplier, Familly, "
                                           "Reference, Quantity, SupplyKind, TimeKind, PricePerUnit, LocalDouble, "
                                           "PriceOff, CoeffOnPrice, TimePerUnit, CoeffOnTime FROM Minute") +
                               where + " ORDER BY TaskIndex, LineNumber";
    const benchsupport::RawQuery read(g_fileCopy, select.c_str(), SQLITE_OPEN_READWRITE);
    if (!read.Error().empty()) {
        // Static, so that the text outlives this function and the query object.
        static std::string error;
        error = read.Error();
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3* db = read.Connection();
    sqlite3_stmt* s = read.Statement();
    sqlite3_stmt* reset = nullptr;
    sqlite3_stmt* update = nullptr;
    // The placeholder ?1 is in this statement only for a single task, which is why the binding in
    // the loop has the same condition.
    sqlite3_prepare_v2(db, (std::string("UPDATE Minute SET EncodingFreeNumField = 0") + where).c_str(), -1, &reset,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE Minute SET EncodingFreeNumField = ?1 WHERE TaskIndex = ?2 AND LineNumber = ?3", -1,
                       &update, nullptr);
    const QByteArray task = g_task.toUtf8();
    // Taken from the window, so that the baseline applies the rule to the same kinds as the
    // program's pass that ran before it.
    const FoldRuns::KindsInCols kinds = BuildUp().TheKindsInCols;
    // A NULL field comes back as a null pointer with length 0 and so becomes an empty string.
    const auto text = [&](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
    };
    int folded = 0;
    for (auto _ : state) {
        // Started again in each iteration, so that the counter reports one pass and not the sum of
        // them.
        folded = 0;
        // One transaction holds the reset and all the updates. Without it SQLite would commit each
        // UPDATE on its own, and the time would be mostly that of the commits.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (oneTask)
            sqlite3_bind_text(reset, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        // Every line in scope goes back to state 0 first, which is why the updates below can leave
        // out the lines whose state is 0.
        sqlite3_step(reset);
        sqlite3_reset(reset);
        if (oneTask)
            sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        QByteArray current;
        std::vector<FoldRuns::Line> lines;
        // Applies the run rule to the lines gathered for one task and stores the states other than
        // 0. It runs while the SELECT is still open, but the rows it changes have already been
        // read and neither the sort keys nor the selected fields are touched. The first row of the
        // result calls it with no lines, so nothing is written then.
        const auto write = [&] {
            const FoldRuns::Result r = FoldRuns::Detect(lines, kinds, false);
            for (size_t i = 0; i < lines.size(); ++i)
                if (r.states[i] != 0) {
                    // Only state 2 counts as folded, as in Folded; the other states are written
                    // but not counted.
                    folded += r.states[i] == 2;
                    sqlite3_bind_int(update, 1, r.states[i]);
                    // SQLite takes its own copy here, since the key buffer is replaced when the
                    // next task begins. The task text bound as static above stays alive for the
                    // whole function.
                    sqlite3_bind_text(update, 2, current.constData(), int(current.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int(update, 3, lines[i].number);
                    sqlite3_step(update);
                    sqlite3_reset(update);
                }
            lines.clear();
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QByteArray key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
            // The gathered lines are written before the key changes, because the update binds the
            // old key.
            if (key != current) {
                write();
                current = key;
            }
            FoldRuns::Line l;
            l.number = sqlite3_column_int(s, 1);
            // The five texts are fields 2 to 6 of the SELECT, from Description to Reference.
            for (int t = 0; t < 5; ++t)
                l.texts[size_t(t)] = text(2 + t);
            l.quantity = sqlite3_column_double(s, 7);
            l.supply = sqlite3_column_int(s, 8);
            l.labour = sqlite3_column_int(s, 9);
            // A coefficient of 0 or 1 counts as no value; 1.2 counts as one.
            const auto coefficient = [&](int c) {
                const double v = sqlite3_column_double(s, c);
                return v != 0 && v != 1;
            };
            // One value is enough: a line with all amounts at 0 and both coefficients at 1 carries
            // none, while the same line with a time of 0.5 does.
            l.carriesValues = sqlite3_column_double(s, 10) != 0 || sqlite3_column_double(s, 11) != 0 ||
                              sqlite3_column_double(s, 12) != 0 || coefficient(13) ||
                              sqlite3_column_double(s, 14) != 0 || coefficient(15);
            lines.push_back(std::move(l));
        }
        // No change of key follows the last task, so its lines are written here.
        write();
        // Puts the SELECT back to its start; SQLite refuses a new binding on a statement that has
        // been stepped and not reset.
        sqlite3_reset(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(reset);
    sqlite3_finalize(update);
    if (folded == 0)
        state.SkipWithError("the baseline folded nothing");
    state.counters["folded"] = folded;
}

void BM_BaselineRawStatesOfTheQuotation(benchmark::State& state) {
    RawStates(state, false);
}

void BM_StatesOfOneTaskOf9999Lines(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    // Set again here because the block may already be open with another display.
    KindsAsColumns(true);
    for (auto _ : state)
        BuildUp().DefineIfRowsShouldBeShown(true);
    const int folded = Folded(" AND TaskIndex = ?");
    // The limit is 499 lines for 9,999. The second test makes sure the pass has kept the task's
    // last line.
    if (folded < kBlockLines / 20 || BuildUp().LastLineOfTask != kBlockLines)
        state.SkipWithError("the lines did not fold, or some went");
    state.counters["folded"] = folded;
}

void BM_BaselineRawStatesOfOneTask(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    RawStates(state, true);
}

// The grouped display: the members of the print groups hidden.
bool GroupedDisplay() {
    // Prepares the same display for the grouped benchmark and for its baseline: the kinds are
    // taken out of the columns before the grouping is switched on, and the result is false if the
    // window still reports columns.
    if (!OpenOneLargeBlock())
        return false;
    if (g_window->State().ThereAreRowInColsShown)
        KindsAsColumns(false);
    BuildUp().TheRowsAreShownGrouped = true;
    return !g_window->State().ThereAreRowInColsShown;
}

int HiddenRows() {
    const sheet::Workbook& book = BuildUp().Book();
    int hidden = 0;
    // Rows are numbered from 1, and each row that is not visible adds one.
    for (int r = 1; r <= book.LastDataRow(1); ++r)
        hidden += !book.Layout().IsRowVisible(r);
    return hidden;
}

void BM_ShowTheRowsGroupedOn9999Lines(benchmark::State& state) {
    if (!GroupedDisplay()) {
        state.SkipWithError("the grouped display could not be set");
        return;
    }
    sheet::Workbook& book = BuildUp().Book();
    for (auto _ : state) {
        state.PauseTiming();
        // The active cell is put back to the same place outside the timing, so that each iteration
        // starts from the same position.
        book.SetActiveCell(5000, 5);
        state.ResumeTiming();
        BuildUp().Commands().ShowTheRowsGrouped();
    }
    // At least 2,499 of the 9,999 lines must be hidden for the time to mean anything.
    if (HiddenRows() < kBlockLines / 4)
        state.SkipWithError("the groups' members were not hidden");
    state.counters["hidden"] = HiddenRows();
}

void BM_BaselineReloadTheTask(benchmark::State& state) {
    if (!GroupedDisplay()) {
        state.SkipWithError("the grouped display could not be set");
        return;
    }
    for (auto _ : state)
        ForMainOnly::ReloadMinuteGrid(*g_window, 2, 5, false, 0, 0, g_task);
    state.counters["hidden"] = HiddenRows();
}

// The rows of the task's lines and what their attributes paint.
struct Painted {
    // Zero means that no row was found, as the sheet's rows start at 1. Each entry keeps both its
    // row and its line number, because the two need not be equal.
    int first = 0, last = 0;
    struct Row {
        int row, line;
        bool italic, bold, underline;
        sheet::Color fill;
    };
    std::vector<Row> rows;
};

Painted PaintedRows() {
    Painted p;
    PosteBuildUp& b = BuildUp();
    const sheet::Workbook& book = b.Book();
    // Only rows that carry the task's key and a line number above 0 are kept, so other rows of the
    // sheet are passed over. The font and fill are read from the description cell, the one the
    // baseline paints again.
    for (int r = 1; r <= book.LastDataRow(1); ++r)
        if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == g_task && book.NumberSRC(1, r, PosteBuildUp::LineColumn) > 0) {
            if (!p.first)
                p.first = r;
            p.last = r;
            const sheet::CellFormat& f = book.Formats().FormatSRC(1, r, b.ThePositionOfDescro);
            p.rows.push_back({r, int(book.NumberSRC(1, r, PosteBuildUp::LineColumn)), f.font.italic, f.font.bold,
                              f.font.underline, f.fill.foreground});
        }
    return p;
}

void BM_DisplayAttribsOn9999Rows(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    // Undoes the grouped display of the earlier benchmarks. KindsAsColumns rebinds the grid
    // itself, so the reload is needed only when the columns were already off.
    BuildUp().TheRowsAreShownGrouped = false;
    if (g_window->State().ThereAreRowInColsShown)
        KindsAsColumns(false);
    else
        ForMainOnly::ReloadMinuteGrid(*g_window, 2, 5, false, 0, 0, g_task);
    const Painted before = PaintedRows();
    for (auto _ : state) {
        // Fresh variables in each iteration, so that each call gets the same range whatever it
        // does with its arguments.
        int32_t first = before.first, last = before.last;
        BuildUp().DisplayAttribs(first, last, true);
    }
    const Painted after = PaintedRows();
    // All the lines must still have their row and the first row must not have moved, or the
    // baseline would paint other cells.
    if (after.rows.size() != size_t(kBlockLines) || after.first != before.first)
        state.SkipWithError("the rows were not painted");
    state.counters["rows"] = double(after.rows.size());
}

void BM_BaselineReadAndPaintTheSameCells(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    sheet::Workbook& book = BuildUp().Book();
    // Reads the formats as they stand in the sheet, so this has to run after
    // BM_DisplayAttribsOn9999Rows to set the values the program painted.
    const Painted p = PaintedRows();
    const int col = BuildUp().ThePositionOfDescro;
    const int attrCol = BuildUp().GetTheColFromField(int16_t(MinuteFields::FreeField));
    const benchsupport::RawQuery read(g_fileCopy,
                                      "SELECT LineNumber, FreeField FROM Minute WHERE TaskIndex = ?1 AND "
                                      "LineNumber >= ?2 AND LineNumber <= ?3 ORDER BY LineNumber");
    // The test for no rows also protects the front() and back() calls in the loop.
    if (benchsupport::SkippedFor(read, state) || p.rows.empty())
        return;
    // The program's own page cache, which holds the task's lines from one read to the next.
    sqlite3_exec(read.Connection(), "PRAGMA cache_size=-16000", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = read.Statement();
    const QByteArray task = g_task.toUtf8();
    // Adds up over all the iterations. A text written in one pass is found equal in the next, so
    // the later passes mainly compare.
    double written = 0;
    // One read transaction held over the runs, as the program holds its working copy.
    sqlite3_exec(read.Connection(), "BEGIN", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // The lines' attribute texts read again, as a repaint from a command reads them, and put into
        // the rows' attribute cells where they differ.
        sqlite3_bind_text(select, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        sqlite3_bind_int(select, 2, p.rows.front().line);
        sqlite3_bind_int(select, 3, p.rows.back().line);
        size_t at = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const int line = sqlite3_column_int(select, 0);
            while (at < p.rows.size() && p.rows[at].line < line)
                ++at;
            // The remaining selected lines have no row to go to.
            if (at == p.rows.size())
                break;
            if (p.rows[at].line != line)
                continue;
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                                                   sqlite3_column_bytes(select, 1));
            const int row = p.rows[at].row;
            if (book.TextSRC(1, row, attrCol) != text) {
                book.SetTextSRC(1, row, attrCol, text);
                ++written;
            }
        }
        // Needed after the early break as well as at the end of the result, before the next
        // iteration binds its values.
        sqlite3_reset(select);
        for (size_t i = 0; i < p.rows.size(); ++i) {
            const Painted::Row& r = p.rows[i];
            book.Formats().FormatRange(1, sheet::Range::Cell(r.row, col), [&](sheet::CellFormat& f) {
                f.font.italic = r.italic;
                f.font.bold = r.bold;
                f.font.underline = r.underline;
                f.fill.pattern = 1;
                f.fill.foreground = r.fill;
            });
        }
    }
    state.counters["rows"] = double(p.rows.size());
    sqlite3_exec(read.Connection(), "COMMIT", nullptr, nullptr, nullptr);
    state.counters["written"] = written;
}

// The benchmarks run in the order of registration, and the order matters: the first pair needs the
// large quotation, and the third benchmark replaces it with the block for good. Each baseline
// follows the program's pass whose display, kinds or formats it takes over.
BENCHMARK(BM_StatesOfTheQuotation)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawStatesOfTheQuotation)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatesOfOneTaskOf9999Lines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawStatesOfOneTask)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowTheRowsGroupedOn9999Lines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReloadTheTask)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayAttribsOn9999Rows)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadAndPaintTheSameCells)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Each pair names the program's benchmark first and its baseline second. The library adds the
    // fixed iteration count to the name, so a count changed in a registration must be changed here
    // too.
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenLargeQuotation(); },
        {{"BM_StatesOfTheQuotation/iterations:5", "BM_BaselineRawStatesOfTheQuotation/iterations:5"},
         {"BM_StatesOfOneTaskOf9999Lines/iterations:10", "BM_BaselineRawStatesOfOneTask/iterations:10"},
         {"BM_ShowTheRowsGroupedOn9999Lines/iterations:5", "BM_BaselineReloadTheTask/iterations:5"},
         {"BM_DisplayAttribsOn9999Rows/iterations:20", "BM_BaselineReadAndPaintTheSameCells/iterations:20"}},
        [] { g_window = nullptr; });
}
