// The benchmarks' main: opens the outermost failure frame like every entry
// point of the program, runs the benchmarks and prints, for every case run
// side by side ("<case>/kestrin/<args>" and "<case>/<peer>/<args>", the peer
// one of the names listed in PrintRatios), the ratio of their medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/failure_frames.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration) {
                times_[name].repetitions.push_back(run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "median") {
                times_[name].median = run.GetAdjustedRealTime();
            }
        }
    }

    void PrintRatios() const {
        std::printf("\nKestrin time / its peer's time, medians (below 1: Kestrin is faster)\n");
        for (const auto& [name, times] : times_) {
            const std::size_t slash = name.rfind("/kestrin");
            if (slash == std::string::npos) continue;
            const std::string base = name.substr(0, slash);
            const std::string rest = name.substr(slash + 8);  // arguments after the side's name
            for (const char* peer : {"/cairo", "/library", "/memcpy", "/memset", "/stdio", "/lib2geom", "/libtiff",
                                     "/clipper", "/freetype", "/posix", "/libvips", "/ghostscript", "/objtext",
                                     "/libwmf", "/xlib", "/redraw"}) {
                const auto other = times_.find(base + peer + rest);
                if (other == times_.end()) continue;
                const double mine = times.Median(), theirs = other->second.Median();
                if (mine < 0 || theirs <= 0) continue;
                std::printf("  %-28s %-9s %8.2f\n", (base + rest).c_str(), peer + 1, mine / theirs);
            }
        }
    }

private:
    struct Times {
        std::vector<double> repetitions;
        double median = -1;  // the median aggregate, when one was reported
        // The reported median, else the median of the repetitions (-1: none).
        double Median() const {
            if (median >= 0) return median;
            if (repetitions.empty()) return -1;
            std::vector<double> sorted = repetitions;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t n = sorted.size();
            return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        }
    };
    std::map<std::string, Times> times_;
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
