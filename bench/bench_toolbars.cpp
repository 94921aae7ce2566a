// A full refresh of the main window's tool states, as the tool-state engine runs it after every
// change of context: every tool of the main set gets its visible and enabled flags by id, with the
// repaint switched off around the whole refresh, the control shown on a main window. Baseline:
// the same flags set directly on the same actions, found once, in the same run.
//
// The tool-state engine's rebuild of the views B and M, against a plain loop that sets the same
// visible and enabled flags directly on the same tools' actions, found once, without any rule.
#include "bench/support/RatioReporter.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/MainToolSet.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

struct Fixture {
    QMainWindow window;
    ui::ToolBarsControl bars;
    QStringList ids;
    Fixture() {
        MainToolSet::Build(bars);
        // The pricing-mode combo as the start-up fills it.
        bars.Tools(QStringLiteral("ID_Mode"))
            .SetList({QStringLiteral("Environnement seul"), QStringLiteral("Environnement + Coefficients"),
                      QStringLiteral("Coefficients seuls")});
        bars.Attach(window);
        window.show();
        for (const auto& tool : bars.AllTools())
            ids << tool->ID();
    }
};

Fixture* fixture = nullptr;

// Context `view` decides the flags of tool i: about a third of the tools differ between views.
bool VisibleIn(int view, int i) {
    return (i % 3 != 0) || view == 0;
}
bool EnabledIn(int view, int i) {
    return (i % 5 != 0) || view == 1;
}

void Refresh(ui::ToolBarsControl& bars, const QStringList& ids, int view) {
    ui::RepaintSuspension quiet(bars);
    for (int i = 0; i < int(ids.size()); ++i) {
        bars.SetVisible(ids[i], VisibleIn(view, i));
        bars.SetEnabled(ids[i], EnabledIn(view, i));
    }
}

void BM_RefreshUnchangedContext(benchmark::State& state) {
    Refresh(fixture->bars, fixture->ids, 0);
    for (auto _ : state)
        Refresh(fixture->bars, fixture->ids, 0);
    state.counters["tools"] = double(fixture->ids.size());
}

void BM_RefreshAlternatingContexts(benchmark::State& state) {
    int view = 0;
    for (auto _ : state) {
        view = 1 - view;
        Refresh(fixture->bars, fixture->ids, view);
    }
    state.counters["tools"] = double(fixture->ids.size());
}

void BM_BaselineActions(benchmark::State& state) {
    std::vector<QAction*> actions;
    for (const QString& id : fixture->ids)
        actions.push_back(fixture->bars.Action(id));
    const int n = int(actions.size());
    int view = 0;
    for (auto _ : state) {
        view = 1 - view;
        for (int i = 0; i < n; ++i) {
            if (QAction* a = actions[size_t(i)]) {
                a->setVisible(VisibleIn(view, i));
                a->setEnabled(EnabledIn(view, i));
            }
        }
    }
    state.counters["tools"] = double(n);
}

// What the engine's rebuild of a view leaves on the actions of the tools it names.
struct Flags {
    QAction* action;
    bool visible;
    bool enabled;
};
std::vector<Flags> FlagsAfter(char view) {
    GestionSSMenu::ToolContext context;
    context.view = QLatin1Char(view);
    GestionSSMenu::UpdateMenusForContext(fixture->bars, context, false);
    std::vector<Flags> flags;
    for (const QString& id : GestionSSMenu::NamedToolIds())
        if (QAction* action = fixture->bars.Action(id))
            flags.push_back({action, action->isVisible(), action->isEnabled()});
    return flags;
}

// The plain loop: the flags set on the actions themselves.
void ApplyFlags(const std::vector<Flags>& flags) {
    for (const Flags& f : flags) {
        f.action->setVisible(f.visible);
        f.action->setEnabled(f.enabled);
    }
}

void BM_EngineRebuildBThenM(benchmark::State& state) {
    GestionSSMenu::ToolContext context;
    for (auto _ : state) {
        context.view = u'B';
        GestionSSMenu::UpdateMenusForContext(fixture->bars, context, false);
        context.view = u'M';
        GestionSSMenu::UpdateMenusForContext(fixture->bars, context, false);
    }
}

void BM_BaselinePlainFlagsBThenM(benchmark::State& state) {
    const std::vector<Flags> bill = FlagsAfter('B');
    const std::vector<Flags> minute = FlagsAfter('M');
    for (auto _ : state) {
        ApplyFlags(bill);
        ApplyFlags(minute);
    }
    state.counters["tools"] = double(bill.size());
}

// The rebuild for M alone, from the states that B left (B untimed).
void BM_EngineRebuildM(benchmark::State& state) {
    GestionSSMenu::ToolContext context;
    for (auto _ : state) {
        state.PauseTiming();
        context.view = u'B';
        GestionSSMenu::UpdateMenusForContext(fixture->bars, context, false);
        state.ResumeTiming();
        context.view = u'M';
        GestionSSMenu::UpdateMenusForContext(fixture->bars, context, false);
    }
}

void BM_BaselinePlainFlagsM(benchmark::State& state) {
    const std::vector<Flags> bill = FlagsAfter('B');
    const std::vector<Flags> minute = FlagsAfter('M');
    for (auto _ : state) {
        state.PauseTiming();
        ApplyFlags(bill);
        state.ResumeTiming();
        ApplyFlags(minute);
    }
}

BENCHMARK(BM_EngineRebuildM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselinePlainFlagsM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineRebuildBThenM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselinePlainFlagsBThenM)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshUnchangedContext)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshAlternatingContexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineActions)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* base) {
        const auto a = reporter.perIteration.find(ours);
        const auto b = reporter.perIteration.find(base);
        if (a == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second <= 0)
            return;
        std::printf("ratio %s / %s = %.3f\n", ours, base, a->second / b->second);
    };
    ratio("BM_RefreshUnchangedContext", "BM_BaselineActions");
    ratio("BM_RefreshAlternatingContexts", "BM_BaselineActions");
    ratio("BM_EngineRebuildBThenM", "BM_BaselinePlainFlagsBThenM");
    ratio("BM_EngineRebuildM", "BM_BaselinePlainFlagsM");
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
