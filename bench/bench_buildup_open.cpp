// The opening of the build-up sheet, against baselines in the same run.
// 1. OpenQuotation with its binding on a quotation of 2,000 tasks and 100,000 build-up lines, the
//    window at a fixed height (the blocks of three window heights laid, the columns built again):
//    against a raw SQLite query of the build-up lines of the tasks laid and a plain loop writing
//    their values into the same cells of the sheet.
// 2. The binding of one block of 9,999 lines, its columns rebuilt and two formula columns present:
//    against a raw SQLite query of the same 9,999 rows and a plain loop writing the same cells,
//    the formulas included, recalculated once.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;
constexpr int kBlockLines = 9999;
// The window's fixed size, in pixels.
constexpr int kWindowWidth = 1200, kWindowHeight = 700;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_task;
QByteArray g_workingCopy;
bool g_blockOpen = false;

// What a binding laid, read back from the sheet: each bound column's field, each task's row of
// line 1 and its number of lines, and the formulas of the formula columns' line cells.
struct Laid {
    std::vector<std::pair<int, int>> columns; // column, field
    struct Task {
        QByteArray key;
        int firstRow = 0;
        int lines = 0;
    };
    std::vector<Task> tasks;
    struct Formula {
        int row, col;
        QString text;
    };
    std::vector<Formula> formulas;
    int rows = 0;
};
Laid g_laid;

PosteBuildUp& BuildUp() {
    return g_window->BuildUp();
}

Laid ReadLaid() {
    Laid laid;
    PosteBuildUp& b = BuildUp();
    const sheet::Workbook& book = b.Book();
    std::vector<int> formulaColumns;
    for (int c = 1; c <= b.TheLastBoundCol; ++c)
        if (const int field = b.GetTheStoredColInt(c); field >= 0 && field < int(MinuteFieldCatalogue.size()))
            laid.columns.emplace_back(c, field);
    std::map<QString, size_t> seen;
    const int last = book.LastDataRow(1);
    for (int r = 1; r <= last; ++r) {
        const QString key = book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn);
        if (key.isEmpty() || book.NumberSRC(1, r, PosteBuildUp::LineColumn) <= 0)
            continue;
        ++laid.rows;
        auto it = seen.find(key);
        if (it == seen.end()) {
            it = seen.emplace(key, laid.tasks.size()).first;
            laid.tasks.push_back({key.toUtf8(), r, 0});
        }
        ++laid.tasks[it->second].lines;
        for (const auto& [c, field] : laid.columns)
            if (const QString f = book.FormulaSRC(1, r, c); !f.isEmpty())
                laid.formulas.push_back({r, c, f});
    }
    return laid;
}

void OpenTheTask() {
    QString key = g_task;
    BuildUp().ODBCIsBinded = false;
    BuildUp().OpenQuotation(key, false);
}

bool OpenQuotationOf(const testsupport::QuotationContent& content, const QString& name, const QString& task) {
    g_window = benchsupport::OpenBuiltQuotation(*g_program, name, content);
    if (!g_window)
        return false;
    g_window->resize(kWindowWidth, kWindowHeight);
    g_task = task;
    const int position = benchsupport::ScreenPositionOf(content, task);
    if (position < 0)
        return false;
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_window->TheWhereAmIStringValue = QStringLiteral("M");
    g_workingCopy = benchsupport::WorkingCopyFileName();
    OpenTheTask();
    g_laid = ReadLaid();
    return !g_laid.tasks.empty() && g_laid.tasks.front().key == task.toUtf8();
}

bool OpenLargeQuotation() {
    testsupport::QuotationShape shape;
    shape.chapters = kChapters;
    shape.tasksPerChapter = kTasksPerChapter;
    shape.lines = kLines;
    return OpenQuotationOf(testsupport::RealisticContent(shape), QStringLiteral("Minutes.DEV"),
                           testsupport::RealisticTaskIndex(kChapters / 2, kTasksPerChapter / 2));
}

// The quotation of one task of 9,999 lines in place of the large one, two formula columns in its
// layout: one on the quantity and a rate, one summed in the total row.
bool OpenOneLargeBlock() {
    if (g_blockOpen)
        return true;
    g_window->State().NeedToSave = 0;
    g_window->MnuFileItem_Click(3);
    ui::DoEvents();
    g_window = nullptr;
    g_blockOpen = true;
    if (!OpenQuotationOf(testsupport::RealisticContent({1, 1, kBlockLines + 1}), QStringLiteral("Bloc.DEV"),
                         testsupport::RealisticTaskIndex(1, 1)))
        return false;
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    const int first = g_laid.tasks.front().firstRow;
    const QString q = Wendrix::GetColumnLetters(BuildUp().GetTheColFromField(4));
    slot.HourlyRatesInBase[20] = 40;
    slot.MinuteColumns[36].position = 90;
    slot.MinuteColumns[36].width = 900;
    slot.MinuteColumns[36].formula = QStringLiteral("=%1%2*MO20+%1$%2").arg(q).arg(first);
    slot.MinuteColumns[37].position = 91;
    slot.MinuteColumns[37].width = 900;
    slot.MinuteColumns[37].formula = QStringLiteral("@=%1%2+1").arg(q).arg(first);
    OpenTheTask();
    g_laid = ReadLaid();
    return BuildUp().TheMinuteHandlesFormulas && g_laid.tasks.size() == 1 && g_laid.tasks.front().lines == kBlockLines;
}

void BM_OpenQuotationWithBinding(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BuildUp().CloseTheTask(false, false, false);
        state.ResumeTiming();
        OpenTheTask();
    }
    state.counters["tasks"] = double(ReadLaid().tasks.size());
    state.counters["rows"] = BuildUp().Book().LastDataRow(1);
}

void BM_BindOneBlockOf9999Lines(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    for (auto _ : state) {
        BuildUp().ODBCIsBinded = false;
        BuildUp().BindToODBC();
    }
    const Laid laid = ReadLaid();
    if (laid.formulas.size() != g_laid.formulas.size() || laid.rows != kBlockLines)
        state.SkipWithError("the block was not laid with its formulas");
    state.counters["rows"] = laid.rows;
}

// The raw query of each laid task's lines and a plain loop writing their values into the same
// cells, then the formula columns' cells and one recalculation.
void QueryAndWrite(benchmark::State& state) {
    sheet::Workbook& book = BuildUp().Book();
    std::vector<bool> formulaColumn(size_t(BuildUp().TheLastBoundCol + 1), false);
    for (const Laid::Formula& f : g_laid.formulas)
        formulaColumn[size_t(f.col)] = true;
    QByteArray sql = "SELECT ";
    for (size_t i = 0; i < g_laid.columns.size(); ++i)
        sql += (i ? ", " : "") + MinuteFieldCatalogue[size_t(g_laid.columns[i].second)].FieldName.toUtf8();
    sql += " FROM Minute WHERE TaskIndex = ?1 AND LineNumber > 0 ORDER BY LineNumber";
    int rows = 0;
    // The connection and its statement held open outside the timed loop, as the window holds its own.
    const benchsupport::RawQuery query(g_workingCopy, sql.constData());
    if (benchsupport::SkippedFor(query, state))
        return;
    for (auto _ : state) {
        sqlite3_stmt* s = query.Statement();
        book.SetAutoRecalc(false);
        rows = 0;
        for (const Laid::Task& task : g_laid.tasks) {
            sqlite3_bind_text(s, 1, task.key.constData(), int(task.key.size()), SQLITE_STATIC);
            int row = task.firstRow;
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (size_t i = 0; i < g_laid.columns.size(); ++i) {
                    const int c = g_laid.columns[i].first;
                    if (formulaColumn[size_t(c)])
                        continue;
                    switch (sqlite3_column_type(s, int(i))) {
                    case SQLITE_NULL:
                        break;
                    case SQLITE_TEXT:
                        book.SetTextSRC(
                            1, row, c,
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, int(i))),
                                              sqlite3_column_bytes(s, int(i))));
                        break;
                    default:
                        book.SetNumberSRC(1, row, c, sqlite3_column_double(s, int(i)));
                    }
                }
                ++row;
                ++rows;
            }
            sqlite3_reset(s);
        }
        for (const Laid::Formula& f : g_laid.formulas)
            book.SetFormulaSRC(1, f.row, f.col, f.text);
        book.SetAutoRecalc(true);
        book.Recalc();
    }
    if (rows != g_laid.rows)
        state.SkipWithError("the baseline did not read the rows laid");
    state.counters["rows"] = rows;
}

void BM_BaselineQueryAndWriteOfTheLaidTasks(benchmark::State& state) {
    QueryAndWrite(state);
}

void BM_BaselineQueryAndWriteOfTheBlock(benchmark::State& state) {
    if (!OpenOneLargeBlock()) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    QueryAndWrite(state);
}

BENCHMARK(BM_OpenQuotationWithBinding)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryAndWriteOfTheLaidTasks)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindOneBlockOf9999Lines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryAndWriteOfTheBlock)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenLargeQuotation(); },
        {{"BM_OpenQuotationWithBinding/iterations:20", "BM_BaselineQueryAndWriteOfTheLaidTasks/iterations:20"},
         {"BM_BindOneBlockOf9999Lines/iterations:5", "BM_BaselineQueryAndWriteOfTheBlock/iterations:5"}},
        [] { g_window = nullptr; });
}
