#pragma once
// Wall-clock timing shared by the benchmarks that report a ratio to a baseline of their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace benchsupport {

template <typename F> double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The best of `times` runs, for baselines taken once.
template <typename F> double Best(int times, F&& f) {
    double best = 1e9;
    for (int i = 0; i < times; ++i)
        best = std::min(best, Seconds(f));
    return best;
}

// Runs `body` (timed) after `setup` (not timed), reports the time per run in "ms" and its ratio
// to `baseline` in "x_baseline", and returns the time per run in seconds.
template <typename Setup, typename Body>
double Measure(benchmark::State& state, double baseline, Setup&& setup, Body&& body) {
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        total += Seconds(body);
    }
    const double per = total / double(state.iterations());
    state.counters["ms"] = per * 1000;
    state.counters["x_baseline"] = per / baseline;
    return per;
}

// The two sums, in milliseconds by the steady clock, of two sides run in turn.
struct InTurnSums {
    double with = 0;
    double without = 0;
};

// Two sides run in turn within each round of a case, each first as often as second, so that both
// are measured over the same stretches of the machine's time: `with` timed by the case, `without`
// while its timer is paused, each just after its `ready` (never timed).
template <typename ReadyWith, typename With, typename ReadyWithout, typename Without>
InTurnSums RunInTurn(benchmark::State& state, ReadyWith readyWith, With with, ReadyWithout readyWithout,
                     Without without) {
    const auto ms = [](auto& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    InTurnSums sums;
    bool withFirst = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!withFirst) {
            readyWithout();
            sums.without += ms(without);
        }
        readyWith();
        state.ResumeTiming();
        sums.with += ms(with);
        state.PauseTiming();
        if (withFirst) {
            readyWithout();
            sums.without += ms(without);
        }
        withFirst = !withFirst;
        state.ResumeTiming();
    }
    return sums;
}

} // namespace benchsupport
