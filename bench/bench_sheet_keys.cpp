// The keys and the wheel of the quotation window's sheets, against baselines in the same run.
// 1. A Down key and a Page Down inside a block of the build-up sheet of a quotation of 2,000 tasks
//    and 100,000 lines, through the window's key handler: against the sheet control's own move of
//    the active cell by the same rows and ShowActiveCell.
// 2. Down on the row before the last (the blocks laid again from the next task on) and Up on row 1
//    (the blocks laid again from 21 short tasks back): against a raw SQLite query of the lines of
//    the blocks laid and a plain loop writing them into the same cells.
// 3. One wheel notch in view M on a block of 9,999 lines and in view B on a bill of 65,536 rows:
//    against three moves of the control's own cursor.
// 4. The read-back of the column widths after a resize, on a layout of 96 fields and 40 kind
//    columns: against a loop reading the same 255 widths from the control.
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;
constexpr int kBlockLines = 9999;
constexpr int kShortTasks = 60;
constexpr int kWindowWidth = 1200, kWindowHeight = 700;
constexpr int kDown = 40, kUp = 38, kPageDown = 34, kPageUp = 33;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_workingCopy;
enum class Opened { None, Large, Short, Block };
Opened g_opened = Opened::None;

PosteBuildUp& BuildUp() {
    return g_window->BuildUp();
}
ui::SheetControl& Grid(int index) {
    return *qobject_cast<ui::SheetControl*>(g_window->F1Book1(index));
}
sheet::Workbook& Lines() {
    return BuildUp().Book();
}

// The build-up view laid from a task, as the program shows it on screen.
void LayFrom(const QString& task) {
    g_window->State().TaskCurrentlyOpen = task;
    BuildUp().BindToODBC();
    ui::DoEvents();
}

bool OpenQuotation(Opened which) {
    if (g_opened == which)
        return true;
    if (g_window) {
        g_window->State().NeedToSave = 0;
        g_window->MnuFileItem_Click(3);
        ui::DoEvents();
        g_window = nullptr;
    }
    testsupport::QuotationContent content;
    QString name, task;
    if (which == Opened::Large) {
        content = testsupport::RealisticContent({kChapters, kTasksPerChapter, kLines});
        name = QStringLiteral("Grand.DEV");
        task = testsupport::RealisticTaskIndex(kChapters / 2, kTasksPerChapter / 2);
    } else if (which == Opened::Short) {
        content = testsupport::RealisticContent({1, kShortTasks, 2 * kShortTasks});
        name = QStringLiteral("Courts.DEV");
        task = testsupport::RealisticTaskIndex(1, 40);
    } else {
        content = testsupport::RealisticContent({1, 1, kBlockLines + 1});
        name = QStringLiteral("Bloc.DEV");
        task = testsupport::RealisticTaskIndex(1, 1);
    }
    g_window = benchsupport::OpenBuiltQuotation(*g_program, name, content);
    if (!g_window)
        return false;
    g_opened = which;
    g_window->window()->resize(kWindowWidth, kWindowHeight);
    g_window->window()->show();
    g_window->resize(kWindowWidth, kWindowHeight);
    const int position = benchsupport::ScreenPositionOf(content, task);
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    g_workingCopy = benchsupport::WorkingCopyFileName();
    // Short tasks keep small blocks: the walk back over them goes its whole length.
    if (which == Opened::Short)
        g_window->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET PriceOff = 300 WHERE LineNumber = 0"));
    return g_window->State().TaskCurrentlyOpen == task;
}

// The first line of the first block laid, and the row a Page Down from it reaches.
int FirstLineRow() {
    const sheet::Workbook& book = Lines();
    for (int r = 1; r < book.LastUsedRow(); ++r)
        if (book.TryNumberSRC(1, r, PosteBuildUp::LineColumn).value_or(0) >= 1)
            return r;
    return 1;
}

void Key(int index, int code) {
    int key = code;
    g_window->F1Book1_KeyDown(index, key, 0);
}

void BM_DownAndUpInsideABlock(benchmark::State& state) {
    if (!OpenQuotation(Opened::Large)) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    const int row = FirstLineRow() + 2;
    Grid(2).SetActiveCell(row, 5);
    for (auto _ : state) {
        Key(2, kDown);
        Key(2, kUp);
    }
    if (Lines().Row() != row)
        state.SkipWithError("the cursor did not come back");
}

void BM_BaselineControlMovesInsideABlock(benchmark::State& state) {
    const int row = FirstLineRow() + 2;
    ui::SheetControl& grid = Grid(2);
    for (auto _ : state) {
        grid.SetActiveCell(row + 1, 5);
        grid.View().ShowActiveCell();
        grid.SetActiveCell(row, 5);
        grid.View().ShowActiveCell();
    }
}

void BM_PageDownAndUpInsideABlock(benchmark::State& state) {
    const int row = FirstLineRow();
    Grid(2).SetActiveCell(row, 5);
    int reached = 0;
    for (auto _ : state) {
        Key(2, kPageDown);
        reached = Lines().Row();
        Key(2, kPageUp);
    }
    state.counters["rows"] = reached - row;
}

void BM_BaselineControlPagesInsideABlock(benchmark::State& state) {
    const int row = FirstLineRow();
    ui::SheetControl& grid = Grid(2);
    grid.SetActiveCell(row, 5);
    int key = kPageDown;
    g_window->F1Book1_KeyDown(2, key, 0);
    const int reached = Lines().Row();
    for (auto _ : state) {
        grid.SetActiveCell(reached, 5);
        grid.View().ShowActiveCell();
        grid.SetActiveCell(row, 5);
        grid.View().ShowActiveCell();
    }
}

benchsupport::Laid g_crossedLaid;

void BM_DownCrossingTheBottom(benchmark::State& state) {
    const QString start = testsupport::RealisticTaskIndex(kChapters / 2, kTasksPerChapter / 2);
    for (auto _ : state) {
        state.PauseTiming();
        LayFrom(start);
        Grid(2).SetActiveCell(BuildUp().Cursor().LastMinuteRow() - 1, 5);
        const QString before = Lines().TextSRC(1, Lines().Row() - 1, PosteBuildUp::TaskKeyColumn);
        state.ResumeTiming();
        Key(2, kDown);
        state.PauseTiming();
        const bool crossed = Lines().TextSRC(1, Lines().Row(), PosteBuildUp::TaskKeyColumn) !=
                             before;
        state.ResumeTiming();
        if (!crossed) {
            state.SkipWithError("the blocks were not laid again");
            break;
        }
    }
    g_crossedLaid = benchsupport::ReadLaid(BuildUp());
    state.counters["rows"] = g_crossedLaid.rows;
}

void BM_BaselineQueryAndWriteAfterTheBottom(benchmark::State& state) {
    benchsupport::QueryAndWrite(state, BuildUp(), g_crossedLaid, g_workingCopy);
}

void BM_UpCrossingTheTop(benchmark::State& state) {
    if (!OpenQuotation(Opened::Short)) {
        state.SkipWithError("the quotation of short tasks did not open");
        return;
    }
    const QString start = testsupport::RealisticTaskIndex(1, 40);
    for (auto _ : state) {
        state.PauseTiming();
        LayFrom(start);
        Grid(2).SetActiveCell(1, 5);
        state.ResumeTiming();
        Key(2, kUp);
        if (Lines().Row() <= 1) {
            state.SkipWithError("the blocks before were not laid");
            break;
        }
    }
    g_crossedLaid = benchsupport::ReadLaid(BuildUp());
    state.counters["rows"] = g_crossedLaid.rows;
    state.counters["tasks"] = double(g_crossedLaid.tasks.size());
}

void BM_BaselineQueryAndWriteAfterTheTop(benchmark::State& state) {
    benchsupport::QueryAndWrite(state, BuildUp(), g_crossedLaid, g_workingCopy);
}

void BM_WheelNotchOnABlockOf9999Lines(benchmark::State& state) {
    if (!OpenQuotation(Opened::Block)) {
        state.SkipWithError("the quotation of one large block did not open");
        return;
    }
    const int row = FirstLineRow() + 5000;
    Grid(2).SetActiveCell(row, 5);
    for (auto _ : state) {
        g_window->MWheel1_WheelScrolled(-1);
        g_window->MWheel1_WheelScrolled(1);
    }
    if (Lines().Row() != row)
        state.SkipWithError("the cursor did not come back");
}

void BM_BaselineThreeControlMovesTwice(benchmark::State& state) {
    ui::SheetControl& grid = Grid(2);
    const int row = grid.Row();
    // The moves drawn, as a notch draws them.
    for (auto _ : state) {
        for (int i = 1; i <= 3; ++i)
            grid.SetActiveCell(row + i, 5);
        grid.View().ShowActiveCell();
        ui::DoEvents();
        for (int i = 2; i >= 0; --i)
            grid.SetActiveCell(row + i, 5);
        grid.View().ShowActiveCell();
        ui::DoEvents();
    }
}

void BM_WheelNotchOnTheBill(benchmark::State& state) {
    g_window->MenuStrip(QStringLiteral("B"));
    ui::DoEvents();
    sheet::Workbook& bill = *g_window->State().BillBook;
    bill.SetMaxRow(65536, BillCells::EditionSheet);
    Grid(0).SetActiveCell(10, 2);
    for (auto _ : state) {
        g_window->MWheel1_WheelScrolled(-1);
        g_window->MWheel1_WheelScrolled(1);
    }
    state.counters["rows"] = bill.MaxRow(BillCells::EditionSheet);
}

// The control's own moves, and after each three the one update of the bill that a key up runs, drawn.
void BM_BaselineThreeBillMovesTwice(benchmark::State& state) {
    ui::SheetControl& grid = Grid(0);
    const int row = grid.Row();
    const auto update = [] {
        g_window->SelChangeFromCode = true;
        g_window->SheetSelectionChanged(0);
        g_window->SelChangeFromCode = false;
    };
    for (auto _ : state) {
        for (int i = 1; i <= 3; ++i)
            grid.SetActiveCell(row + i, 2);
        grid.View().ShowActiveCell();
        update();
        ui::DoEvents();
        for (int i = 2; i >= 0; --i)
            grid.SetActiveCell(row + i, 2);
        grid.View().ShowActiveCell();
        update();
        ui::DoEvents();
    }
}

// Every field shown, and ten supply kinds of four columns each.
bool LayAllColumns() {
    g_window->MenuStrip(QStringLiteral("M"));
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    for (int j = 0; j < 96; ++j) {
        slot.MinuteColumns[size_t(j)].position = int16_t(j + 1);
        slot.MinuteColumns[size_t(j)].width = 600 + j;
        slot.MinuteColumns[size_t(j)].formula.clear();
    }
    for (size_t r = 0; r < 10; ++r) {
        slot.ColumnPlacement[0][r] = int16_t(r + 1);
        slot.ColumnPlacement[1][r] = 2;
        for (size_t o = 0; o < 4; ++o)
            slot.RowColumnWidths[o][r] = 700;
    }
    BuildUp().ODBCIsBinded = false;
    BuildUp().BindToODBC();
    int kinds = 0;
    for (int c = 1; c <= 255; ++c)
        if (BuildUp().GetTheStoredColInt(c) >= PosteBuildUp::KindColumnCode)
            ++kinds;
    return kinds == 40;
}

void BM_WidthReadBack(benchmark::State& state) {
    if (!LayAllColumns()) {
        state.SkipWithError("the layout of 96 fields and 40 kind columns was not laid");
        return;
    }
    sheet::Workbook& book = Lines();
    // The unit's column dragged one way and back.
    const int unit = BuildUp().GetTheColFromField(3);
    int width = 3000;
    for (auto _ : state) {
        state.PauseTiming();
        book.Layout().SetColWidthTwips(unit, unit, width);
        width = width == 3000 ? 3100 : 3000;
        state.ResumeTiming();
        BuildUp().Cursor().ReadBackColumnWidths();
    }
    state.counters["columns"] = BuildUp().TheLastBoundCol;
}

void BM_BaselineReadTheWidths(benchmark::State& state) {
    const ui::SheetControl& grid = Grid(2);
    const sheet::Workbook& book = grid.Book();
    long long sum = 0;
    for (auto _ : state) {
        for (int c = 1; c <= 255; ++c)
            sum += book.Layout().ColHidden(c) ? 0 : book.Layout().ColWidthTwips(c);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_DownAndUpInsideABlock)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineControlMovesInsideABlock)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDownAndUpInsideABlock)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineControlPagesInsideABlock)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownCrossingTheBottom)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryAndWriteAfterTheBottom)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidthReadBack)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadTheWidths)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpCrossingTheTop)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryAndWriteAfterTheTop)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelNotchOnABlockOf9999Lines)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineThreeControlMovesTwice)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelNotchOnTheBill)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineThreeBillMovesTwice)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenQuotation(Opened::Large); },
        {{"BM_DownAndUpInsideABlock/iterations:200", "BM_BaselineControlMovesInsideABlock/iterations:200"},
         {"BM_PageDownAndUpInsideABlock/iterations:100", "BM_BaselineControlPagesInsideABlock/iterations:100"},
         {"BM_DownCrossingTheBottom/iterations:10", "BM_BaselineQueryAndWriteAfterTheBottom/iterations:10"},
         {"BM_UpCrossingTheTop/iterations:10", "BM_BaselineQueryAndWriteAfterTheTop/iterations:10"},
         {"BM_WheelNotchOnABlockOf9999Lines/iterations:50", "BM_BaselineThreeControlMovesTwice/iterations:50"},
         {"BM_WheelNotchOnTheBill/iterations:50", "BM_BaselineThreeBillMovesTwice/iterations:50"},
         {"BM_WidthReadBack/iterations:50", "BM_BaselineReadTheWidths/iterations:50"}},
        [] { g_window = nullptr; });
}
