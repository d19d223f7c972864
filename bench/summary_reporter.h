// A Google Benchmark reporter that prints as the console reporter does and
// keeps each benchmark's seconds per iteration for a program's summary: the
// median where the benchmark was repeated.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that saved figures stay plain text.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || run.iterations <= 0 ||
                (run.run_type == Run::RT_Aggregate && !median)) {
                continue;
            }
            const std::string name = run.run_name.args.empty()
                                         ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
            if (median || medians_.count(name) == 0) {
                seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            }
            if (median) {
                medians_.insert(name);
            }
        }
    }
    // By function name, with the arguments where there are any ("BM_X/32").
    std::map<std::string, double> seconds;

  private:
    std::set<std::string> medians_;
};
