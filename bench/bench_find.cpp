// "Rechercher" over the environment's free sheet filled to 65,536 rows by 10 columns of texts and
// numbers, the only match in the last row, in the real window of a quotation of 2,000 tasks and
// 100,000 build-up lines; against a baseline in the same run: a plain loop over the same cells in
// the same order, reading each cell and comparing it the same way (the same work without the
// dialog). The stop is measured too: the time from "&Stopper" pressed to the search's end.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/FindDlg.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

constexpr int kSheet = 20;
constexpr int kRows = 65536;
constexpr int kCols = 10;
const QString kText = QStringLiteral("cible");
constexpr double kNumber = 4242.42;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;

ui::SheetControl& Grid() {
    return *qobject_cast<ui::SheetControl*>(g_window->F1Book1(1));
}
sheet::Workbook& Book() {
    return Grid().Book();
}

bool Open() {
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Recherche.DEV");
    testsupport::BuildQuotation(dev, testsupport::RealisticPricedContent({25, 79, 100000}));
    g_window = g_program->OpenFile(dev);
    if (!g_window)
        return false;
    g_window->MenuStrip(QStringLiteral("E"));
    g_window->SecondEnvirWord = int16_t(g_window->SecondEnvirWord | 32);
    g_window->Environment().FillTheSheetBar();
    Grid().SetActiveSheet(kSheet);
    sheet::Workbook& book = Book();
    if (book.Sheet() != kSheet)
        return false;
    // Odd columns texts, even columns numbers; the last row holds the two cells searched for.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            if (c % 2)
                book.SetTextSRC(kSheet, r, c, QStringLiteral("ligne %1 colonne %2").arg(r).arg(c));
            else
                book.SetNumberSRC(kSheet, r, c, r * 10.0 + c + 0.25);
        }
    book.SetTextSRC(kSheet, kRows, kCols - 1, kText);
    book.SetNumberSRC(kSheet, kRows, kCols, kNumber);
    return true;
}

// The cell each search must end on.
int TargetCol(bool numbers) {
    return numbers ? kCols : kCols - 1;
}

void Search(benchmark::State& state, int mode, bool numbers) {
    for (auto _ : state) {
        Grid().SetActiveCell(1, 1);
        FindDlg dialog(*g_window);
        dialog.FindText->SetText(numbers ? QStringLiteral("4242.42") : kText);
        FindDlg::FindDialogText = dialog.FindText->Text();
        dialog.SearchCombo->SetListIndex(mode);
        dialog.LookCombo->SetListIndex(numbers ? FindDlg::Numbers : FindDlg::Texts);
        dialog.FindNext();
        if (Book().Row() != kRows || Book().Col() != TargetCol(numbers)) {
            state.SkipWithError("the search did not end on the only match");
            return;
        }
    }
    state.counters["cells"] = double(kRows) * kCols;
}

void BM_FindTextByColumns(benchmark::State& state) {
    Search(state, FindDlg::ByColumns, false);
}
void BM_FindTextByRows(benchmark::State& state) {
    Search(state, FindDlg::ByRows, false);
}
void BM_FindNumberByColumns(benchmark::State& state) {
    Search(state, FindDlg::ByColumns, true);
}
void BM_FindNumberByRows(benchmark::State& state) {
    Search(state, FindDlg::ByRows, true);
}

// The same cells in the same order from the cell after A1, each read and compared as the dialog
// compares it.
void Baseline(benchmark::State& state, bool byColumns, bool numbers) {
    const sheet::Workbook& book = Book();
    const double target = std::floor((kNumber + 0.001) * 100);
    for (auto _ : state) {
        int foundRow = 0, foundCol = 0;
        const auto test = [&](int r, int c) {
            const sheet::CellValue v = book.ValueSRC(kSheet, r, c);
            const bool match =
                numbers ? v.kind == sheet::CellKind::Number && std::floor((v.number + 0.001) * 100) == target
                        : v.kind == sheet::CellKind::Text && v.text.contains(kText, Qt::CaseInsensitive);
            if (match) {
                foundRow = r;
                foundCol = c;
            }
            return match;
        };
        bool done = false;
        if (byColumns) {
            for (int c = 1; c <= kCols && !done; ++c)
                for (int r = c == 1 ? 2 : 1; r <= kRows && !done; ++r)
                    done = test(r, c);
        } else {
            for (int r = 1; r <= kRows && !done; ++r)
                for (int c = r == 1 ? 2 : 1; c <= kCols && !done; ++c)
                    done = test(r, c);
        }
        benchmark::DoNotOptimize(foundRow);
        if (foundRow != kRows || foundCol != TargetCol(numbers)) {
            state.SkipWithError("the baseline did not end on the only match");
            return;
        }
    }
}

void BM_BaselineTextByColumns(benchmark::State& state) {
    Baseline(state, true, false);
}
void BM_BaselineTextByRows(benchmark::State& state) {
    Baseline(state, false, false);
}
void BM_BaselineNumberByColumns(benchmark::State& state) {
    Baseline(state, true, true);
}
void BM_BaselineNumberByRows(benchmark::State& state) {
    Baseline(state, false, true);
}

// "&Stopper" pressed 30 ms into a search that would find nothing: the time from the press to the
// search's end, by the mode's rhythm of letting events run.
void Stop(benchmark::State& state, int mode) {
    double worst = 0;
    for (auto _ : state) {
        Grid().SetActiveCell(1, 1);
        FindDlg dialog(*g_window);
        dialog.FindText->SetText(QStringLiteral("absent de la feuille"));
        FindDlg::FindDialogText = dialog.FindText->Text();
        dialog.SearchCombo->SetListIndex(mode);
        QElapsedTimer sincePress;
        QTimer::singleShot(30, &dialog, [&] {
            sincePress.start();
            dialog.Command1->Press();
        });
        dialog.FindNext();
        // A stopped search closes the dialog; one that ran to its end would have kept it open.
        if (!sincePress.isValid() || dialog.result() != QDialog::Accepted) {
            state.SkipWithError("the search ended before the stop");
            return;
        }
        const double ms = double(sincePress.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms_after_stop"] = worst;
}

void BM_StopByColumns(benchmark::State& state) {
    Stop(state, FindDlg::ByColumns);
}
void BM_StopByRows(benchmark::State& state) {
    Stop(state, FindDlg::ByRows);
}

BENCHMARK(BM_FindTextByColumns)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineTextByColumns)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextByRows)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineTextByRows)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNumberByColumns)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineNumberByColumns)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNumberByRows)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineNumberByRows)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopByColumns)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopByRows)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_FindTextByColumns/iterations:5", "BM_BaselineTextByColumns/iterations:5"},
         {"BM_FindTextByRows/iterations:5", "BM_BaselineTextByRows/iterations:5"},
         {"BM_FindNumberByColumns/iterations:5", "BM_BaselineNumberByColumns/iterations:5"},
         {"BM_FindNumberByRows/iterations:5", "BM_BaselineNumberByRows/iterations:5"}},
        [] { g_window = nullptr; });
}
