// A description block of 50 rows recorded from the bill into its task's memo and restored from it
// into the bill; against a baseline in the same run: a plain loop that reads the text and the
// font of the same 50 cells and writes them back.
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "platform/ui/controls/TreeView.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
int g_heading = 0;
constexpr int kRows = 50;

bool OpenQuotation() {
    testsupport::QuotationContent content = testsupport::RealisticContent({4, 10, 200});
    QStringList lines, labels;
    for (int k = 0; k < kRows; ++k) {
        lines << QStringLiteral("Ligne %1 de la description, fourniture et pose comprises").arg(k + 1);
        if (k > 0)
            labels << QStringLiteral("%1").arg(k);
    }
    for (testsupport::QuotationTask& t : content.tasks)
        if (t.index == testsupport::RealisticTaskIndex(2, 3))
            t.memo = testsupport::DescriptionMemo(lines, labels);
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Memo.DEV");
    testsupport::BuildQuotation(dev, content);
    g_program->Main().FileToOpen = dev;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    g_window->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = g_window->Bill().Book();
    int position = -1;
    for (int r = 3; r <= book.LastDataRow(1); ++r)
        if (book.TextSRC(1, r, 10) == testsupport::RealisticTaskIndex(2, 3)) {
            g_heading = int(book.NumberSRC(1, r, 13));
            position = r - 3;
        }
    // The tree follows the bill's cursor: the task whose description is typed is the one selected.
    if (position > 0)
        g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    ui::TestScript::ClearLog();
    return g_heading > 0 && book.TextSRC(2, g_heading + kRows - 1, 2).startsWith(QStringLiteral("Ligne 50"));
}

// The task's record is made current once, as the filling of the bill has it when it restores a
// block; the recording finds the task by its key itself and puts the cursor back.
bool PlaceOnTask(const QString& key) {
    const db::RecordsetPtr& tasks = g_window->State().WPRCloneRecordset;
    tasks->SetIndex(QStringLiteral("MasterIndex"));
    tasks->Seek(QStringLiteral("="), key);
    return !tasks->NoMatch();
}

void BM_RecordAndRestoreMemo(benchmark::State& state) {
    PosteBill& bill = g_window->Bill();
    const QString key = testsupport::RealisticTaskIndex(2, 3);
    bool ok = PlaceOnTask(key);
    for (auto _ : state) {
        int32_t row = g_heading + 10;
        QString task = key;
        ok = bill.Memos().X_RecInWPRMemo(row, task) && ok;
        int32_t from = g_heading;
        bill.Memos().RestoreRowFromMemo(from);
        ok = ok && from == g_heading + kRows;
    }
    if (!ok || !ui::TestScript::TakeFailures().isEmpty() || !ui::TestScript::Messages().empty())
        state.SkipWithError("the memo was not recorded or restored");
    g_window->State().NeedToSave = 0;
}

void BM_RecordOnly(benchmark::State& state) {
    PosteBill& bill = g_window->Bill();
    const QString key = testsupport::RealisticTaskIndex(2, 3);
    for (auto _ : state) {
        int32_t row = g_heading + 10;
        QString task = key;
        bill.Memos().X_RecInWPRMemo(row, task);
    }
}
void BM_RestoreOnly(benchmark::State& state) {
    PosteBill& bill = g_window->Bill();
    PlaceOnTask(testsupport::RealisticTaskIndex(2, 3));
    for (auto _ : state) {
        int32_t from = g_heading;
        bill.Memos().RestoreRowFromMemo(from);
    }
}
BENCHMARK(BM_RecordOnly)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreOnly)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The same 50 cells read (text and font) and written back (text and font) in a loop.
void BM_BaselineCellLoop(benchmark::State& state) {
    sheet::Workbook& book = g_window->Bill().Book();
    struct Cell {
        QString text;
        sheet::Font font;
        QString label;
    };
    std::vector<Cell> cells(kRows);
    for (auto _ : state) {
        for (int k = 0; k < kRows; ++k) {
            cells[size_t(k)].text = book.TextSRC(2, g_heading + k, 2);
            cells[size_t(k)].font = book.Formats().FontSRC(2, g_heading + k, 2);
            cells[size_t(k)].label = book.TextSRC(2, g_heading + k, 1);
        }
        for (int k = 0; k < kRows; ++k) {
            const Cell& c = cells[size_t(k)];
            book.SetTextSRC(2, g_heading + k, 2, c.text);
            book.Formats().FormatRange(2, sheet::Range{g_heading + k, 2, g_heading + k, 2}, [&](sheet::CellFormat& f) {
                f.font = c.font;
                f.locked = false;
            });
            book.SetTextSRC(2, g_heading + k, 1, c.label);
        }
    }
}

BENCHMARK(BM_RecordAndRestoreMemo)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCellLoop)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, OpenQuotation,
        {{"BM_RecordAndRestoreMemo/iterations:50", "BM_BaselineCellLoop/iterations:50"}});
}
