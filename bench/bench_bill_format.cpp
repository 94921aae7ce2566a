// The bill's formatting on a quotation of 2,000 tasks in the real window (a bill of some 40,000
// rows): bold on the whole designation column, every task's memo written again, and the sharing
// and scenario columns laid out on the 2,000-row task sheet. Each against a baseline in the same
// run that does the same work the plainest fast way: the same font set on the same unlocked
// cells by one engine format call per block and the same memos recorded in one transaction; the
// engine's format copy of the same cells and the same lock writes.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
constexpr int kEdition = 2, kTaskSheet = 1, kDesignation = 2, kBlockColumn = 12, kKey = 10;

sheet::Workbook& Bill() {
    return g_window->Bill().Book();
}

// The unlocked runs of column B, each with the block it belongs to.
struct Block {
    int heading = 0;
    QString key;
    std::vector<sheet::Range> runs;
};
std::vector<Block> g_blocks;

void ReadBlocks() {
    sheet::Workbook& book = Bill();
    const int last = book.LastUsedRow(kEdition);
    Block* current = nullptr;
    int runStart = 0;
    const auto close = [&](int end) {
        if (runStart && current)
            current->runs.push_back(sheet::Range{runStart, kDesignation, end, kDesignation});
        runStart = 0;
    };
    for (int r = 3; r <= last; ++r) {
        const int task = int(book.NumberSRC(kEdition, r, kBlockColumn));
        const bool locked = book.Formats().LockedSRC(kEdition, r, kDesignation);
        if (task > 0) {
            close(r - 1);
            g_blocks.push_back({});
            current = &g_blocks.back();
            current->heading = locked ? 0 : r;
            current->key = book.TextSRC(kTaskSheet, task, kKey).trimmed();
        }
        if (locked)
            close(r - 1);
        else if (!runStart)
            runStart = r;
    }
    close(last);
}

void BM_BoldWholeColumnB(benchmark::State& state) {
    sheet::Workbook& book = Bill();
    bool bold = true;
    for (auto _ : state) {
        book.SetSheet(kEdition);
        book.Selections().SetSelection(1, kDesignation, sheet::kMaxRows, kDesignation, kEdition);
        book.SetActiveCell(3, kDesignation, kEdition);
        g_window->Bill().FormatCommands().AssignFonts(QStringLiteral("Arial"), 10, bold, false, false, false, 0, false,
                                                      false, 0);
        bold = !bold;
    }
    // The last pass set the opposite of `bold`.
    const int probe = g_blocks[5].runs.empty() ? 3 : g_blocks[5].runs.front().row1;
    if (book.Formats().FontSRC(kEdition, probe, kDesignation).bold == bold || !ui::TestScript::Messages().empty())
        state.SkipWithError("the designations were not made bold");
}

void BM_BaselineBold(benchmark::State& state) {
    sheet::Workbook& book = Bill();
    PosteBill& bill = g_window->Bill();
    bool bold = true;
    for (auto _ : state) {
        std::vector<BillTaskMemos::MemoToRecord> memos;
        for (const Block& b : g_blocks) {
            for (const sheet::Range& r : b.runs)
                book.Formats().FormatRange(kEdition, r, [&](sheet::CellFormat& f) { f.font.bold = bold; });
            if (b.heading && !b.runs.empty())
                memos.push_back({b.heading, b.key, false, true});
        }
        std::optional<BillArithmetic::Transaction> transaction;
        if (db::WorkspacePtr workspace = g_window->MyWorkspace())
            transaction.emplace(workspace);
        bill.Memos().X_RecInWPRMemos(memos);
        if (transaction)
            transaction->Commit();
        bold = !bold;
    }
}

void BM_ShareAndSimColumns(benchmark::State& state) {
    g_window->TheShareColsAreShown = true;
    g_window->TheSimColsAreShown = true;
    for (auto _ : state)
        g_window->Bill().ShareSimColumns().ShowShareAndSimColumns();
    if (Bill().MaxCol(kTaskSheet) != 46)
        state.SkipWithError("the columns were not laid out");
}

void BM_BaselineShareAndSimColumns(benchmark::State& state) {
    sheet::Workbook& book = Bill();
    const int last = book.LastUsedRow(kTaskSheet);
    ui::TreeView& tree = *g_window->Tree().CatalogTree;
    for (auto _ : state) {
        book.Ranges().CopyCells(kTaskSheet, sheet::Range{3, 41, last, 46}, book, kTaskSheet, sheet::Range{3, 4, last, 4},
                       sheet::CopyKind::Formats);
        for (int r = 3; r <= last; ++r) {
            const QString node = PosteTree::NodeKey(r - 3);
            const bool locked = !tree.Exists(node) || tree.Children(node) > 0;
            book.Formats().FormatRange(kTaskSheet, sheet::Range{r, 41, r, 41}, [&](sheet::CellFormat& f) { f.locked = locked; });
        }
    }
}

BENCHMARK(BM_BoldWholeColumnB)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineBold)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareAndSimColumns)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineShareAndSimColumns)->Iterations(10)->Unit(benchmark::kMillisecond);

bool Open() {
    g_program->Main().MDIForm_Load();
    const testsupport::QuotationContent content = benchsupport::FortyThousandRowBill(0);
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Formats.DEV"), content);
    if (!g_window)
        return false;
    g_window->MenuStrip(QStringLiteral("B"));
    ReadBlocks();
    std::fprintf(stderr, "bill of %d rows, %zu blocks\n", Bill().LastUsedRow(kEdition), g_blocks.size());
    const bool ok = g_blocks.size() > 1900 && ui::TestScript::Messages().empty();
    ui::TestScript::ClearLog();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, Open,
        {{"BM_BoldWholeColumnB/iterations:4", "BM_BaselineBold/iterations:4"},
         {"BM_ShareAndSimColumns/iterations:10", "BM_BaselineShareAndSimColumns/iterations:10"}},
        [] { g_window = nullptr; });
}
