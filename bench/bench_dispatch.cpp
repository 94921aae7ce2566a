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
#include <algorithm>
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

// The routine the tool lands on shows a message here (no line to insert on), which the test
// script records: most of a click is that routine. The dispatcher's own share is the click less
// the routine called straight, both timed in turns after the loop (dispatch_us, µs a click).
void BM_ClickThroughTheDispatcher(benchmark::State& state) {
    QAction* insert = g_program->Main().SSToolBarsMDIZX->Action(QStringLiteral("ID_Insérer_minutes_Button"));
    for (auto _ : state)
        insert->trigger();
    state.counters["journal"] = double(g_window->CommandJournal().size());
    constexpr int kTurns = 5, kCalls = 2000;
    double click = 1e9, bare = 1e9;
    for (int t = 0; t < kTurns; ++t) {
        click = std::min(click, benchsupport::Seconds([&] {
            for (int i = 0; i < kCalls; ++i)
                insert->trigger();
        }));
        bare = std::min(bare, benchsupport::Seconds([] {
            for (int i = 0; i < kCalls; ++i)
                g_window->BuildUp().Commands().MMnuEditItem_Click(70);
        }));
    }
    state.counters["dispatch_us"] = (click - bare) / kCalls * 1e6;
}

void BM_BaselineBareAction(benchmark::State& state) {
    QAction bare;
    QObject::connect(&bare, &QAction::triggered, [] { g_window->BuildUp().Commands().MMnuEditItem_Click(70); });
    for (auto _ : state)
        bare.trigger();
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

BENCHMARK(BM_ClickThroughTheDispatcher)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineBareAction)->Unit(benchmark::kMicrosecond);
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
    reporter.PrintRatio("BM_ClickThroughTheDispatcher", "BM_BaselineBareAction");
    reporter.PrintRatio("BM_BuildTheDesignToolSet", "BM_BaselinePlainQt");
    benchmark::Shutdown();
    g_window = nullptr;
    g_program.reset();
    return 0;
}
