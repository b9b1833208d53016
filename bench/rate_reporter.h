#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

// Console output as usual, plus the rate (bytes or items per second) of every benchmark without
// arguments, so each program can print its ratios against the baseline of the same run.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.run_name.args.empty())
                continue;
            for (const char* counter : {"bytes_per_second", "items_per_second"}) {
                const auto it = run.counters.find(counter);
                if (it != run.counters.end())
                    _rates[run.run_name.function_name] = it->second.value;
            }
        }
    }

    // 0 when the benchmark did not run (filtered out or failed).
    double rate(const std::string& name) const {
        const auto it = _rates.find(name);
        return it == _rates.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> _rates;
};

// Runs the benchmarks picked on the command line, then the summary.
inline int runBenchmarks(int argc, char** argv,
                         const std::function<void(const RateReporter&)>& summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter);
    benchmark::Shutdown();
    return 0;
}
