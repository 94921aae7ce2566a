// The bill's commands on a quotation of 2,000 tasks in the real window: a branch of 200 tasks made
// an option and restored, every option removed, 100 rows inserted and deleted in the middle of
// the bill, a paste of 50 designations into column B and one of 1,000 x 10 cells into the free
// columns. Each against a baseline in the same run that does the same work the plainest fast way:
// the engine's own row moves and copies on the same bill (each baseline leaves it as it found it),
// the records by one prepared UPDATE in one transaction on a copy of the file, the reindex alone.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "core/PasteSpecial.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_quotationCopy;
testsupport::QuotationContent g_content;
constexpr int kBranch = 200;
constexpr int kEdition = 2, kTaskSheet = 1;
// The middle task whose description block takes the inserted rows, and its heading row.
int g_middleRow = 0, g_middleHeading = 0;

sheet::Workbook& Bill() {
    return g_window->Bill().Book();
}

bool Failed(benchmark::State& state, size_t expected = 0) {
    if (ui::TestScript::Messages().size() <= expected && ui::TestScript::TakeFailures().isEmpty())
        return false;
    static std::string text;
    text = ui::TestScript::Messages().empty() ? std::string("an unexpected dialog")
                                              : ui::TestScript::Messages().back().text.toStdString();
    state.SkipWithError(text.c_str());
    return true;
}

void SelectTask(int position) {
    PosteTree& tree = g_window->Tree();
    tree.CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    tree.ReadInformation(false);
}

void SelectBill(int row1, int col1, int row2, int col2) {
    Bill().SetSheet(kEdition);
    Bill().Selections().SetSelection(row1, col1, row2, col2, kEdition);
    Bill().SetActiveCell(row1, col1, kEdition);
}

// ---- the option switch of the first chapter, there and back

void BM_OptionBranch(benchmark::State& state) {
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        SelectTask(1);
        g_window->Bill().CellCommands().ToggleTaskOption(true);
        SelectTask(1);
        g_window->Bill().CellCommands().ToggleTaskOption(false);
        if (Failed(state))
            break;
    }
    g_window->State().NeedToSave = 0;
}

// Rows first..last moved to stand before row `at`, as the engine moves them.
int MoveRows(sheet::Workbook& book, int first, int last, int at) {
    const int size = last - first + 1;
    book.SetMaxRow(std::min(sheet::kMaxRows, book.MaxRow(kEdition) + size), kEdition);
    book.Ranges().InsertCells(kEdition, sheet::Range::Rows(at, at + size - 1), sheet::Shift::Down);
    const int from = first >= at ? first + size : first;
    book.Ranges().MoveCells(kEdition, sheet::Range::Rows(from, from + size - 1), at - from, 0);
    book.Ranges().DeleteCells(kEdition, sheet::Range::Rows(from, from + size - 1), sheet::Shift::Up);
    return first >= at ? at : at - size;
}

void BM_BaselineOptionBranch(benchmark::State& state) {
    benchsupport::RawQuery raw(g_quotationCopy, "UPDATE WordProc SET WPRIsAnOption = ? WHERE WPRIndex = ?",
                               SQLITE_OPEN_READWRITE);
    if (!raw.Error().empty()) {
        state.SkipWithError(raw.Error().c_str());
        return;
    }
    sheet::Workbook& book = Bill();
    const int first = int(book.NumberSRC(kTaskSheet, 4, 13));
    const int last = int(book.NumberSRC(kTaskSheet, 4, 12)) + 1;
    const int optionsAt = int(book.NumberSRC(kEdition, 1, 13)) + g_window->FreeBottomLines + 4;
    std::vector<std::string> keys;
    for (const testsupport::QuotationTask& t : g_content.tasks)
        if (t.index.startsWith(testsupport::RealisticTaskIndex(1, 0).left(4)))
            keys.push_back(t.index.toStdString());
    const auto write = [&](int headFlag, int flag) {
        sqlite3_exec(raw.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        for (size_t k = 0; k < keys.size(); ++k) {
            sqlite3_stmt* s = raw.Statement();
            sqlite3_bind_int(s, 1, k == 0 ? headFlag : flag);
            sqlite3_bind_text(s, 2, keys[k].c_str(), int(keys[k].size()), SQLITE_STATIC);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_exec(raw.Connection(), "COMMIT", nullptr, nullptr, nullptr);
    };
    for (auto _ : state) {
        const int moved = MoveRows(book, first, last, optionsAt);
        write(1, 3);
        MoveRows(book, moved, moved + last - first, first);
        write(0, 0);
    }
}

// ---- every option removed

constexpr int kOptionHeads = 100;

void MakeOptionHeads() {
    // The leaves of chapters 2 to 6, twenty in each, marked as option heads in the records.
    db::Database& d = *g_window->State().WPRObject;
    for (int chapter = 2; chapter <= 6; ++chapter)
        for (int task = 1; task <= kOptionHeads / 5; ++task)
            d.Execute(QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 1 WHERE WPRIndex = ?"),
                      {testsupport::RealisticTaskIndex(chapter, task)});
}

void BM_KillOptions(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MakeOptionHeads();
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbYes);
        state.ResumeTiming();
        g_window->Bill().CellCommands().KillOptions();
        if (Failed(state, 1))
            break;
    }
    g_window->State().NeedToSave = 0;
}

void BM_BaselineReindex(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MakeOptionHeads();
        ui::TestScript::ClearLog();
        state.ResumeTiming();
        g_window->ReindexCurrentFile(true);
        if (Failed(state))
            break;
    }
    g_window->State().NeedToSave = 0;
}

// ---- 100 rows in the middle of the bill

constexpr int kRows = 100;

void BM_InsertDeleteRows(benchmark::State& state) {
    const int from = g_middleHeading + 1;
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        SelectBill(from, 1, from + kRows - 1, sheet::kMaxCols);
        g_window->Bill().CellCommands().InsertMnu_Click();
        SelectBill(from, 1, from + kRows - 1, sheet::kMaxCols);
        g_window->Bill().CellCommands().KillMnu_Click();
        if (Failed(state))
            break;
    }
    g_window->State().NeedToSave = 0;
}

void BM_BaselineInsertDeleteRows(benchmark::State& state) {
    sheet::Workbook& book = Bill();
    const int from = g_middleHeading + 1;
    for (auto _ : state) {
        book.SetMaxRow(book.MaxRow(kEdition) + kRows, kEdition);
        book.Ranges().InsertCells(kEdition, sheet::Range::Rows(from, from + kRows - 1), sheet::Shift::Down);
        book.Ranges().DeleteCells(kEdition, sheet::Range::Rows(from, from + kRows - 1), sheet::Shift::Up);
        book.SetMaxRow(book.MaxRow(kEdition) - kRows, kEdition);
    }
}

// ---- pastes

constexpr int kDesignations = 50;
constexpr int kFreeRows = 1000, kFreeCols = 10;
// The block copied into the free columns, and where it is pasted.
constexpr int kFreeFrom = 10, kFreeCol = 27, kFreeTo = 40;

void BM_PasteDesignations(benchmark::State& state) {
    const int s = g_middleHeading + 1;
    SelectBill(s, kFreeTo + kFreeCols, s + kDesignations - 1, kFreeTo + kFreeCols);
    g_window->Bill().CellCommands().CopyMnu_Click();
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        SelectBill(s, 2, s, 2);
        g_window->Bill().CellCommands().PasteMnu_Click();
        if (Failed(state))
            break;
    }
    g_window->State().NeedToSave = 0;
}

void BM_BaselineDesignations(benchmark::State& state) {
    sheet::Workbook& book = Bill();
    const int s = g_middleHeading + 1;
    for (auto _ : state)
        book.Ranges().CopyCells(kEdition, sheet::Range{s, 2, s + kDesignations - 1, 2}, book, kEdition,
                       sheet::Range{s, kFreeTo + kFreeCols, s + kDesignations - 1, kFreeTo + kFreeCols});
}

void BM_PasteFreeArea(benchmark::State& state) {
    SelectBill(kFreeFrom, kFreeCol, kFreeFrom + kFreeRows - 1, kFreeCol + kFreeCols - 1);
    g_window->Bill().CellCommands().CopyMnu_Click();
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        ui::TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) { d.Command1->Press(); });
        SelectBill(kFreeFrom, kFreeTo, kFreeFrom, kFreeTo);
        g_window->Bill().CellCommands().PasteMnu_Click();
        if (Failed(state))
            break;
    }
    g_window->State().NeedToSave = 0;
}

void BM_BaselineFreeArea(benchmark::State& state) {
    sheet::Workbook& book = Bill();
    for (auto _ : state)
        book.Ranges().CopyCells(kEdition, sheet::Range{kFreeFrom, kFreeTo, kFreeFrom + kFreeRows - 1, kFreeTo + kFreeCols - 1},
                       book, kEdition,
                       sheet::Range{kFreeFrom, kFreeCol, kFreeFrom + kFreeRows - 1, kFreeCol + kFreeCols - 1});
}

// In this order: the pastes and the rows work on the bill as it opened; the reindex of the
// baseline leaves its option heads for the removal of every option to take away.
BENCHMARK(BM_PasteDesignations)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineDesignations)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteFreeArea)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFreeArea)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertDeleteRows)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineInsertDeleteRows)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptionBranch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineOptionBranch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReindex)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KillOptions)->Iterations(3)->Unit(benchmark::kMillisecond);

bool Open() {
    g_program->Main().MDIForm_Load();
    // Ten chapters of 199 tasks: 2,000 tasks, the first chapter a branch of 200, with descriptions
    // of nineteen rows: a bill of some 40,000 rows.
    static_assert(kBranch - 1 == 199);
    g_content = benchsupport::FortyThousandRowBill(20000);
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Commandes.DEV"), g_content);
    if (!g_window)
        return false;
    g_window->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = Bill();
    // The free columns' block and the designations to copy.
    for (int r = 0; r < kFreeRows; ++r)
        for (int c = 0; c < kFreeCols; ++c)
            book.SetNumberSRC(kEdition, kFreeFrom + r, kFreeCol + c, r * kFreeCols + c);
    // A task in the middle of the bill, with room for the designations under its heading.
    g_middleRow = 3 + 5 * kBranch + 10;
    g_middleHeading = int(book.NumberSRC(kTaskSheet, g_middleRow, 13));
    SelectTask(g_middleRow - 3);
    SelectBill(g_middleHeading + 1, 1, g_middleHeading + kDesignations + 1, sheet::kMaxCols);
    g_window->Bill().CellCommands().InsertMnu_Click();
    for (int k = 0; k < kDesignations; ++k)
        book.SetTextSRC(kEdition, g_middleHeading + 1 + k, kFreeTo + kFreeCols,
                        QStringLiteral("Désignation %1, fourniture et pose").arg(k + 1));
    g_window->State().NeedToSave = 0;
    const QString working = fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths);
    const QString copy = working + QStringLiteral(".baseline");
    QFile::remove(copy);
    if (!QFile::copy(working, copy))
        return false;
    g_quotationCopy = QFile::encodeName(copy);
    std::fprintf(stderr, "bill of %d rows, %d tasks\n", book.NumberSRC(kEdition, 1, 11) > 0
                                                            ? int(book.NumberSRC(kEdition, 1, 11))
                                                            : 0,
                 int(g_content.tasks.size()));
    const bool ok = g_middleHeading > 3 && ui::TestScript::Messages().empty();
    ui::TestScript::ClearLog();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, Open,
        {{"BM_OptionBranch/iterations:3", "BM_BaselineOptionBranch/iterations:3"},
         {"BM_KillOptions/iterations:3", "BM_BaselineReindex/iterations:3"},
         {"BM_InsertDeleteRows/iterations:5", "BM_BaselineInsertDeleteRows/iterations:5"},
         {"BM_PasteDesignations/iterations:10", "BM_BaselineDesignations/iterations:10"},
         {"BM_PasteFreeArea/iterations:5", "BM_BaselineFreeArea/iterations:5"}},
        [] { g_window = nullptr; });
}
