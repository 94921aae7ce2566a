#pragma once
// The console reporter of every benchmark, keeping each run's time per iteration so that the
// ratios against the baselines measured in the same run can be printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred)
                perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;

    // "ratio ours / base = r" for two benchmarks of the run; nothing when either did not run.
    void PrintRatio(const std::string& ours, const std::string& base, int decimals = 2) const {
        const auto a = perIteration.find(ours);
        const auto b = perIteration.find(base);
        if (a == perIteration.end() || b == perIteration.end() || b->second <= 0)
            return;
        std::printf("ratio %s / %s = %.*f\n", ours.c_str(), base.c_str(), decimals, a->second / b->second);
    }
};

} // namespace benchsupport
