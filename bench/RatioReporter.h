// The console report of a benchmark run that also keeps each benchmark's
// time per iteration (its one run, or the median of its repetitions), so
// main() can print how one benchmark compares with another.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (single || median) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of `measured` over that of `baseline`; nothing when either
    // did not run.
    std::optional<double> ratio(const std::string& measured, const std::string& baseline) const {
        const auto top = times_.find(measured);
        const auto bottom = times_.find(baseline);
        if (top == times_.end() || bottom == times_.end() || bottom->second <= 0) {
            return std::nullopt;
        }
        return top->second / bottom->second;
    }

private:
    std::map<std::string, double> times_;
};
