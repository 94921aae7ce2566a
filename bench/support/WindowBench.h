#pragma once
// The frame of a benchmark of the program's windows: a fresh installation, the program under a
// fixed clock, what the benchmarks measure opened once, the benchmarks, their ratios against their
// baselines, and the program closed again.
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/ProgramBench.h"
#include "bench/support/RatioReporter.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/ui/TestScript.h"
#include "tests/support/ProgramUnderTest.h"

namespace benchsupport {

// One ratio to print: the benchmark measured over its baseline, by their full run names.
using Ratio = std::pair<std::string, std::string>;

// `open` creates what the benchmarks use after the program started (false, or an error, ends the
// run with status 4 and the reason on stderr); `close` runs before the program ends.
inline int RunWindowBenchmarks(int& argc, char** argv,
                               std::unique_ptr<testsupport::ProgramUnderTest>& program,
                               const std::function<bool()>& open, const std::vector<Ratio>& ratios,
                               const std::function<void()>& close = {}) {
    ProgramBench setup(argc, argv);
    if (!setup.Ready())
        return 3;
    {
        basic::ScopedTestClock clock(QDateTime(QDate(2026, 2, 3), QTime(10, 30, 0)));
        try {
            program = std::make_unique<testsupport::ProgramUnderTest>();
            if (!open()) {
                std::fprintf(stderr, "setup failed: what the benchmarks measure did not open\n");
                return 4;
            }
        } catch (const basic::Error& e) {
            std::fprintf(stderr, "setup failed: %s\n", e.what());
            return 4;
        }
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (const Ratio& ratio : ratios)
            reporter.PrintRatio(ratio.first, ratio.second);
        benchmark::Shutdown();
        if (close)
            close();
        program.reset();
    }
    ui::TestScript::Uninstall();
    return 0;
}

} // namespace benchsupport
