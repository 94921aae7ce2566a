// The options on the 2,000-task, 100,000-line quotation of the tests' builder, in its window:
// - the level fonts given to the whole bill (every description block its level's font, the memos
//   recorded, the row heights fitted), against a plain loop setting the same fonts on the same
//   ranges of the workbook engine and fitting the same rows;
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
std::array<Police::LevelFont, Police::Levels> g_fonts{};

bool OpenQuotation() {
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Options.DEV"),
                                                testsupport::RealisticContent({25, 79, 100000}));
    if (!g_window)
        return false;
    g_window->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = g_window->BillWorkbook();
    for (int r = kFirstRow; !book.TextSRC(TaskSheet, r, kKey).trimmed().isEmpty(); ++r)
        g_lastTaskRow = r;
    for (int level = 0; level < Police::Levels; ++level)
        g_fonts[size_t(level)] = {QStringLiteral("Arial"), 8 + level, level % 2 == 0, level % 3 == 0, false, 0};
    ui::TestScript::ClearLog();
    return g_lastTaskRow > 2000;
}

void BM_LevelFontsWholeBill(benchmark::State& state) {
    int failed = 0;
    for (auto _ : state)
        failed += Police::FormatBill(*g_window, g_fonts, kFirstRow, g_lastTaskRow);
    if (failed != 0 || !ui::TestScript::Messages().empty())
        state.SkipWithError("task rows were not formatted");
    g_window->State().NeedToSave = 0;
}

// The same blocks and fonts, found once, set by a plain loop; the same rows fitted.
void BM_BaselineFontLoop(benchmark::State& state) {
    sheet::Workbook& book = g_window->BillWorkbook();
    struct Block {
        int first, last;
        const Police::LevelFont* font;
    };
    std::vector<Block> blocks;
    const int billLast = int(book.NumberSRC(EditionSheet, 1, 11));
    for (int r = kFirstRow; r <= g_lastTaskRow; ++r) {
        const int start = int(book.NumberSRC(TaskSheet, r, kHeadingRow));
        int end = start + 1;
        while (end <= billLast && book.TextSRC(EditionSheet, end, kKey).trimmed().isEmpty())
            ++end;
        blocks.push_back({start, end - 1,
                          &g_fonts[size_t(Police::FontLevelOfIndex(book.TextSRC(TaskSheet, r, kKey)))]});
    }
    for (auto _ : state) {
        for (const Block& b : blocks)
            book.FormatRange(EditionSheet, sheet::Range{b.first, kDesignation, b.last, kDesignation},
                             [&](sheet::CellFormat& c) {
                                 c.font.name = b.font->name;
                                 c.font.size20 = int16_t(std::lround(b.font->size * 20));
                                 c.font.bold = b.font->bold;
                                 c.font.italic = b.font->italic;
                                 c.font.underline = b.font->underline;
                             });
        book.SetRowHeightAuto(kFirstRow, kDesignation, billLast, kDesignation, true, EditionSheet);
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
    if (!update.Error().empty()) {
        static std::string error;
        error = update.Error();
        state.SkipWithError(error.c_str());
        return;
    }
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
BENCHMARK(BM_BaselineFontLoop)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoefficientManagementOn)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawUpdate)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, OpenQuotation,
        {{"BM_LevelFontsWholeBill/iterations:3", "BM_BaselineFontLoop/iterations:3"},
         {"BM_CoefficientManagementOn/iterations:5", "BM_BaselineRawUpdate/iterations:5"}});
}
