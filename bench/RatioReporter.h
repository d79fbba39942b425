// A console reporter that keeps each run's real time per iteration, so that
// a benchmark's main can print the ratio of ours to its peer after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0) perIteration_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "a / b = ratio" when both ran.
    void PrintRatio(const std::string& a, const std::string& b) const {
        const auto x = perIteration_.find(a), y = perIteration_.find(b);
        if (x == perIteration_.end() || y == perIteration_.end() || y->second <= 0) return;
        std::printf("%s / %s = %.2f\n", a.c_str(), b.c_str(), x->second / y->second);
    }

private:
    std::map<std::string, double> perIteration_;
};
