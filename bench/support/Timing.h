#pragma once
// Wall-clock timing shared by the benchmarks that report a ratio to a baseline of their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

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

// Sides of one comparison measured in turn in each iteration (which goes first changes at each),
// each after an untimed setup of its own: all meet the same state of the machine, which moves
// the figures of separate cases by a half between runs minutes apart. Each side does its untimed
// setup and gives the time of its timed part. The counters give each side's time a round
// (`<name>_ms`) and the first side's against each other (`ratio` for two sides, else
// `ratio_<name>`).
using Clock = std::chrono::steady_clock;
struct Side {
    std::string name;
    std::function<Clock::duration()> run;
};
inline void InTurn(benchmark::State& state, const std::vector<Side>& sides) {
    std::vector<Clock::duration> total(sides.size(), Clock::duration{});
    size_t first = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < sides.size(); ++i) {
            const size_t at = (first + i) % sides.size();
            total[at] += sides[at].run();
        }
        first = (first + 1) % sides.size();
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    for (size_t i = 0; i < sides.size(); ++i)
        state.counters[sides[i].name + "_ms"] = std::chrono::duration<double, std::milli>(total[i]).count() / n;
    for (size_t i = 1; i < sides.size(); ++i)
        state.counters[sides.size() == 2 ? std::string("ratio") : "ratio_" + sides[i].name] =
            total[i].count() > 0 ? double(total[0].count()) / double(total[i].count()) : 0.0;
}
// The time of `body`.
template <typename Body> Clock::duration Took(Body&& body) {
    const Clock::time_point t0 = Clock::now();
    body();
    return Clock::now() - t0;
}

} // namespace benchsupport
