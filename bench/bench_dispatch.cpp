// The main window's command dispatch, in the same run as its baselines:
// - a click on the build-up view's insertion tool of the real main window (toolbar event, gate,
//   table look-up, view code, undo point, routine) against a bare QAction connected straight to
//   the same routine;
// - the full design tool set built through the toolbar control and attached to a main window,
//   against a plain loop that creates as many actions, menus, combo boxes and toolbars with Qt,
//   with the same captions, check kinds, shortcuts, hidden tools and combo lists.
#include "bench/support/ProgramBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/Timing.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "mainwin/MainToolSet.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/TestRoot.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;

// A quotation window in slot 0 showing its build-up view, as the dispatcher finds it.
void PrepareWindow() {
    MDIZX& main = g_program->Main();
    g_window = new Poste;
    main.MdiArea()->addSubWindow(g_window);
    g_window->QuotationIDValue = 0;
    g_window->TheWhereAmIStringValue = QStringLiteral("M");
    g_window->show();
    QuotationSlot& slot = ForMainOnly::Slot(0);
    slot.QuotationWindows = g_window;
    slot.QuotationSlotInUse = true;
    CurrentQuotationSlot = 0;
}

// The routine the tool lands on tells the user there is no line to insert on, and the user
// answers it: each message is answered through the test script as a user answers it, prepared
// before each batch of clicks (out of the timing), and the script's record is emptied there, so
// that a click is the dispatcher and the routine's own work, not the script's keeping of a
// record that grows through the run or describing each message as an unanswered one.
constexpr int kBatch = 50;

void Answered() {
    ui::TestScript::ClearLog();
    for (int i = 0; i < kBatch; ++i)
        ui::TestScript::Answer(ui::vbOK);
}

QAction* InsertTool() {
    return g_program->Main().SSToolBarsMDIZX->Action(QStringLiteral("ID_Insérer_minutes_Button"));
}

void Clicks() {
    QAction* insert = InsertTool();
    for (int i = 0; i < kBatch; ++i)
        insert->trigger();
}

void Straight() {
    for (int i = 0; i < kBatch; ++i)
        g_window->BuildUp().Commands().MMnuEditItem_Click(70);
}

// A batch of answered messages, `work` timed; the time of one call of it. Every message was
// answered, none is left over, or the measure says so.
template <typename Work> void TimeBatches(benchmark::State& state, Work&& work) {
    bool answered = true;
    for (auto _ : state) {
        Answered();
        const double s = benchsupport::Seconds(work);
        answered = answered && ui::TestScript::Unused().isEmpty() && ui::TestScript::Log().size() == kBatch;
        state.SetIterationTime(s / kBatch);
    }
    ui::TestScript::ClearLog();
    if (!answered)
        state.SkipWithError("a message of the routine was not asked or not answered");
}

void BM_ClickThroughTheDispatcher(benchmark::State& state) {
    TimeBatches(state, Clicks);
    state.counters["journal"] = double(g_window->CommandJournal().size());
}

void BM_BaselineBareAction(benchmark::State& state) {
    QAction bare;
    QObject::connect(&bare, &QAction::triggered, [] { g_window->BuildUp().Commands().MMnuEditItem_Click(70); });
    TimeBatches(state, [&bare] {
        for (int i = 0; i < kBatch; ++i)
            bare.trigger();
    });
}

// The dispatcher's own share of a click: batches of clicks (the benchmark's time) and batches of
// the routine called straight (timed by a steady clock while the benchmark's timer is paused), in
// turn, each first as often as second, so that both are taken over the same stretches of the
// machine's time. Counters: dispatch_us, the click less its routine in µs; click_us and bare_us;
// ratio, the click over its routine.
void BM_DispatcherShareOfAClick(benchmark::State& state) {
    const auto straight = [] {
        Answered();
        return benchsupport::Seconds(Straight);
    };
    // Both once first, warm.
    Answered();
    Clicks();
    straight();
    double clicked = 0, bare = 0;
    bool bareFirst = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (bareFirst)
            bare += straight();
        Answered();
        state.ResumeTiming();
        clicked += benchsupport::Seconds(Clicks);
        state.PauseTiming();
        if (!bareFirst)
            bare += straight();
        bareFirst = !bareFirst;
        state.ResumeTiming();
    }
    ui::TestScript::ClearLog();
    if (!ui::TestScript::Unused().isEmpty())
        state.SkipWithError("a message of the routine was not asked");
    const double calls = double(state.iterations()) * kBatch;
    if (calls > 0) {
        state.counters["click_us"] = clicked / calls * 1e6;
        state.counters["bare_us"] = bare / calls * 1e6;
        state.counters["dispatch_us"] = (clicked - bare) / calls * 1e6;
        state.counters["ratio"] = bare > 0 ? clicked / bare : 0;
    }
}

void BM_BuildTheDesignToolSet(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        ui::ToolBarsControl bars;
        MainToolSet::Build(bars);
        bars.Attach(window);
        benchmark::DoNotOptimize(bars.ToolCount());
    }
}

// What the design holds, read once: the plain loop creates the same widgets from it.
struct Shape {
    struct Item {
        bool menu = false;
        bool combo = false;
        bool check = false;
        bool visible = true;
        QString shortcut;
        QString text;
        QStringList list;         // a combo's values
        std::vector<int> entries; // tool indexes, -1 a separator
    };
    std::vector<Item> tools;
    std::vector<std::vector<int>> bars; // [0] the menu bar
};
Shape g_shape;

void ReadShape() {
    ui::ToolRegistry reg;
    MainToolSet::Build(reg);
    QHash<const ui::Tool*, int> index;
    for (const auto& t : reg.AllTools())
        index.insert(t.get(), int(index.size()));
    const auto entriesOf = [&](const std::vector<ui::ToolEntry>& entries) {
        std::vector<int> out;
        for (const ui::ToolEntry& e : entries)
            out.push_back(e.IsSeparator() ? -1 : index.value(e.tool));
        return out;
    };
    for (const auto& t : reg.AllTools())
        g_shape.tools.push_back({t->IsMenu(), t->IsCombo(), t->IsCheck(), t->Visible(), t->Shortcut(),
                                 t->Name(), t->List(), entriesOf(t->Entries())});
    for (const auto& b : reg.AllBands())
        g_shape.bars.push_back(entriesOf(b->Entries()));
}

void BM_BaselinePlainQt(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        QObject owner;
        std::vector<QAction*> actions(g_shape.tools.size());
        std::vector<QMenu*> menus(g_shape.tools.size(), nullptr);
        for (size_t i = 0; i < g_shape.tools.size(); ++i) {
            const Shape::Item& t = g_shape.tools[i];
            if (t.menu) {
                menus[i] = new QMenu(t.text, &window);
                actions[i] = menus[i]->menuAction();
            } else {
                actions[i] = new QAction(t.text, &owner);
                actions[i]->setCheckable(t.check);
                actions[i]->setShortcut(QKeySequence(t.shortcut));
                window.addAction(actions[i]);
            }
            actions[i]->setVisible(t.visible);
        }
        for (size_t i = 0; i < g_shape.tools.size(); ++i)
            if (menus[i])
                for (int e : g_shape.tools[i].entries) {
                    if (e < 0)
                        menus[i]->addSeparator();
                    else
                        menus[i]->addAction(actions[size_t(e)]);
                }
        for (size_t b = 0; b < g_shape.bars.size(); ++b) {
            if (b == 0) {
                for (int e : g_shape.bars[b])
                    if (e >= 0)
                        window.menuBar()->addAction(actions[size_t(e)]);
                continue;
            }
            auto* bar = new QToolBar(&window);
            window.addToolBar(bar);
            for (int e : g_shape.bars[b]) {
                if (e < 0)
                    bar->addSeparator();
                else if (g_shape.tools[size_t(e)].combo) {
                    auto* combo = new QComboBox(bar);
                    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
                    combo->addItems(g_shape.tools[size_t(e)].list);
                    bar->addWidget(combo);
                } else
                    bar->addAction(actions[size_t(e)]);
            }
        }
        benchmark::DoNotOptimize(actions.data());
    }
}

BENCHMARK(BM_ClickThroughTheDispatcher)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineBareAction)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DispatcherShareOfAClick)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildTheDesignToolSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselinePlainQt)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchsupport::ProgramBench setup(argc, argv);
    if (!setup.Ready())
        return 3;
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    PrepareWindow();
    ReadShape();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ClickThroughTheDispatcher/iterations:400/manual_time",
                        "BM_BaselineBareAction/iterations:400/manual_time");
    reporter.PrintRatio("BM_BuildTheDesignToolSet", "BM_BaselinePlainQt");
    benchmark::Shutdown();
    g_window = nullptr;
    g_program.reset();
    return 0;
}
