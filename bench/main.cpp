// The benchmarks' main: opens the outermost failure frame like every entry
// point of the program, runs the benchmarks and prints, for every case run
// both ways ("<case>/kestrin" and "<case>/cairo"), the ratio of the times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/failure_frames.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            const std::size_t suffix = name.find("/real_time");
            if (suffix != std::string::npos) name.erase(suffix);
            times_[name] = run.GetAdjustedRealTime();
        }
    }

    void PrintRatios() const {
        std::printf("\nKestrin time / cairo time (below 1: Kestrin is faster)\n");
        for (const auto& [name, time] : times_) {
            const std::size_t slash = name.rfind("/kestrin");
            if (slash == std::string::npos) continue;
            const std::string base = name.substr(0, slash);
            const auto cairo = times_.find(base + "/cairo");
            if (cairo == times_.end() || cairo->second <= 0) continue;
            std::printf("  %-16s %6.2f\n", base.c_str(), time / cairo->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int result = 0;
    RGuarded(
        [&] {
            RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            reporter.PrintRatios();
        },
        [&](RFailureFrame& frame) {
            std::fprintf(stderr, "uncaught failure %d (message 0x%08x)\n", frame.error,
                         static_cast<unsigned>(frame.message));
            result = 1;
        });
    benchmark::Shutdown();
    return result;
}
