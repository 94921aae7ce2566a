// The options on the 2,000-task, 100,000-line quotation of the tests' builder, in its window:
// - the level fonts given to the whole bill (every description block its level's font, the memos
//   recorded, the row heights fitted), against the same work done plainly: a loop setting the
//   same fonts on the same ranges of the workbook engine, reading each block back into its memo
//   and writing the memos with one prepared raw SQLite UPDATE in one transaction, and fitting the
//   same rows. The loop without the memos is measured too, as the lower bound of the formatting
//   alone. Each iteration gives every level another font than the one before, so that every memo
//   really changes;
// - coefficient management turned on (the forced mode of every task cleared and the incidence
//   column reset), without the reindex, against a raw SQLite UPDATE of the same rows in one
//   transaction and a loop writing "NA()" into the same cells.
// Both pairs run in the same run; the ratios are printed at the end.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/options/OptionForm.h"
#include "quotewin/options/Police.h"
#include "quotefile/TaskTextForm.h"
#include "quotewin/shell/Poste.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace BillCells;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
int g_lastTaskRow = 0;
// Two sets of fonts that differ at every level, taken in turn by the iterations.
std::array<std::array<Police::LevelFont, Police::Levels>, 2> g_fonts{};

bool OpenQuotation() {
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Options.DEV"),
                                                testsupport::RealisticContent({25, 79, 100000}));
    if (!g_window)
        return false;
    g_window->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = g_window->BillWorkbook();
    for (int r = kFirstRow; !book.TextSRC(TaskSheet, r, kKey).trimmed().isEmpty(); ++r)
        g_lastTaskRow = r;
    for (int level = 0; level < Police::Levels; ++level) {
        g_fonts[0][size_t(level)] = {QStringLiteral("Arial"), double(8 + level), level % 2 == 0, level % 3 == 0, false, 0};
        g_fonts[1][size_t(level)] = {QStringLiteral("Times New Roman"), double(9 + level), level % 2 != 0, false, true, 0};
    }
    ui::TestScript::ClearLog();
    return g_lastTaskRow > 2000;
}

void BM_LevelFontsWholeBill(benchmark::State& state) {
    int failed = 0;
    size_t turn = 0;
    for (auto _ : state)
        failed += Police::FormatBill(*g_window, g_fonts[++turn % 2], kFirstRow, g_lastTaskRow);
    if (failed != 0 || !ui::TestScript::Messages().empty())
        state.SkipWithError("task rows were not formatted");
    g_window->State().NeedToSave = 0;
}

struct Block {
    int first, last;
    size_t level;
    QString key;
};

// The description blocks of the bill's tasks: each task's heading row down to the next heading.
std::vector<Block> FindBlocks() {
    std::vector<Block> blocks;
    sheet::Workbook& book = g_window->BillWorkbook();
    const int billLast = int(book.NumberSRC(EditionSheet, 1, 11));
    for (int r = kFirstRow; r <= g_lastTaskRow; ++r) {
        const int start = int(book.NumberSRC(TaskSheet, r, kHeadingRow));
        int end = start + 1;
        while (end <= billLast && book.TextSRC(EditionSheet, end, kKey).trimmed().isEmpty())
            ++end;
        const QString key = book.TextSRC(TaskSheet, r, kKey);
        blocks.push_back({start, end - 1, size_t(Police::FontLevelOfIndex(key)), key.trimmed()});
    }
    return blocks;
}

void SetFonts(sheet::Workbook& book, const Block& b, const Police::LevelFont& font) {
    book.Formats().FormatRange(EditionSheet, sheet::Range{b.first, kDesignation, b.last, kDesignation},
                     [&](sheet::CellFormat& c) {
                         c.font.name = font.name;
                         c.font.size20 = int16_t(std::lround(font.size * 20));
                         c.font.bold = font.bold;
                         c.font.italic = font.italic;
                         c.font.underline = font.underline;
                     });
}

void FitRows(sheet::Workbook& book) {
    book.Layout().SetRowHeightAuto(kFirstRow, kDesignation, int(book.NumberSRC(EditionSheet, 1, 11)), kDesignation, true,
                          EditionSheet);
}

// The formatting alone: the same blocks and fonts set by a plain loop, the same rows fitted, no
// memo written. A lower bound, lighter than the work measured.
void BM_BaselineFontLoop_NoMemos(benchmark::State& state) {
    sheet::Workbook& book = g_window->BillWorkbook();
    const std::vector<Block> blocks = FindBlocks(); // found once, outside the loop
    size_t turn = 0;
    for (auto _ : state) {
        const auto& fonts = g_fonts[++turn % 2];
        for (const Block& b : blocks)
            SetFonts(book, b, fonts[b.level]);
        FitRows(book);
    }
}

// The same work done plainly: the blocks found, the fonts set, each block read back into the memo form the bill
// stores, the memos written by one prepared UPDATE in one transaction, the rows fitted.
void BM_BaselineFontLoopAndRawMemos(benchmark::State& state) {
    benchsupport::RawQuery update(benchsupport::WorkingCopyFileName(),
                                  "UPDATE WordProc SET WPRDataMemo = ?1 WHERE WPRIndex = ?2", SQLITE_OPEN_READWRITE);
    if (benchsupport::SkippedFor(update, state))
        return;
    sheet::Workbook& book = g_window->BillWorkbook();
    size_t turn = 0;
    std::vector<TaskTextForm::Line> lines;
    std::vector<QString> labels;
    for (auto _ : state) {
        const auto& fonts = g_fonts[++turn % 2];
        sqlite3_exec(update.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        for (const Block& b : FindBlocks()) {
            SetFonts(book, b, fonts[b.level]);
            lines.clear();
            labels.clear();
            for (int r = b.first; r <= b.last; ++r) {
                lines.push_back(BillTaskMemos::MemoLineOfRow(book, r));
                if (r > b.first)
                    labels.push_back(book.TextSRC(EditionSheet, r, kLabel));
            }
            const QByteArray memo = TaskTextForm::ToStored(TaskTextForm::EncodeMemo(lines, labels)).toUtf8();
            const QByteArray key = b.key.toUtf8();
            sqlite3_bind_text(update.Statement(), 1, memo.constData(), int(memo.size()), SQLITE_STATIC);
            sqlite3_bind_text(update.Statement(), 2, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_step(update.Statement());
            sqlite3_reset(update.Statement());
        }
        sqlite3_exec(update.Connection(), "COMMIT", nullptr, nullptr, nullptr);
        FitRows(book);
    }
}

void BM_CoefficientManagementOn(benchmark::State& state) {
    for (auto _ : state) {
        OptionForm::ClearForcedModes(*g_window);
        OptionForm::ResetIncidenceColumn(*g_window);
    }
    if (!ui::TestScript::Messages().empty())
        state.SkipWithError("the forced modes were not cleared");
    g_window->State().NeedToSave = 0;
}

// One UPDATE of the task table in one transaction, then "NA()" written into the same cells.
void BM_BaselineRawUpdate(benchmark::State& state) {
    benchsupport::RawQuery update(benchsupport::WorkingCopyFileName(), "UPDATE WordProc SET WPRForcedMode = ?1",
                                  SQLITE_OPEN_READWRITE);
    if (benchsupport::SkippedFor(update, state))
        return;
    sheet::Workbook& book = g_window->BillWorkbook();
    const int last = book.LastUsedRow(TaskSheet);
    for (auto _ : state) {
        sqlite3_exec(update.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int(update.Statement(), 1, 0);
        sqlite3_step(update.Statement());
        sqlite3_reset(update.Statement());
        sqlite3_exec(update.Connection(), "COMMIT", nullptr, nullptr, nullptr);
        for (int row = kFirstRow; row <= last; ++row)
            book.SetFormulaSRC(TaskSheet, row, kCoeff, QStringLiteral("NA()"));
    }
}

BENCHMARK(BM_LevelFontsWholeBill)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFontLoopAndRawMemos)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFontLoop_NoMemos)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoefficientManagementOn)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawUpdate)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, OpenQuotation,
        {{"BM_LevelFontsWholeBill/iterations:3", "BM_BaselineFontLoopAndRawMemos/iterations:3"},
         {"BM_LevelFontsWholeBill/iterations:3", "BM_BaselineFontLoop_NoMemos/iterations:3"},
         {"BM_CoefficientManagementOn/iterations:5", "BM_BaselineRawUpdate/iterations:5"}});
}
