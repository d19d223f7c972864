// The price of the heap memory tracker: a tracked allocation and release
// (OrvaneTrackedAllocate, OrvaneTrackedRelease: what every controller string
// and container pays) against plain new and delete, for a small and a large
// block, and against the work the tracker is built to do besides its
// list and guards: one heap request for the whole block and a zero fill of
// it on allocation and on release. Figures only, no goals: the price is the
// tracker's design.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "heapmemtracker.h"
#include "orvane_memory.h"
#include "summary_reporter.h"

namespace {

void BM_Tracked(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = OrvaneTrackedAllocate(size);
        benchmark::DoNotOptimize(block);
        OrvaneTrackedRelease(block);
    }
}

void BM_NewDelete(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = ::operator new(size);
        benchmark::DoNotOptimize(block);
        ::operator delete(block);
    }
}

// The tracker's own work without its list and guards: the whole block
// from the heap, filled with zeros when handed out and when given back.
void BM_NewDeleteZeroFilledTwice(benchmark::State& state) {
    const size_t block = orvane::HeapMemTracker::BlockSize(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        void* p = ::operator new(block);
        std::memset(p, 0, block);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        std::memset(p, 0, block);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        ::operator delete(p);
    }
}

constexpr int kSmall = 32;
constexpr int kLarge = 64 * 1024;

// The machine may be shared: every benchmark runs five times, and the
// summary compares medians.
void Repeated(benchmark::internal::Benchmark* b) {
    b->Arg(kSmall)->Arg(kLarge)->Repetitions(5)->UseRealTime();
}
BENCHMARK(BM_Tracked)->Apply(Repeated);
BENCHMARK(BM_NewDelete)->Apply(Repeated);
BENCHMARK(BM_NewDeleteZeroFilledTwice)->Apply(Repeated);

void PrintSummary(const std::map<std::string, double>& seconds) {
    std::printf("\n");
    for (int size : {kSmall, kLarge}) {
        const std::string arg = "/" + std::to_string(size);
        if (seconds.count("BM_Tracked" + arg) == 0 || seconds.count("BM_NewDelete" + arg) == 0 ||
            seconds.count("BM_NewDeleteZeroFilledTwice" + arg) == 0) {
            continue;
        }
        const double tracked = seconds.at("BM_Tracked" + arg) * 1e9;
        const double plain = seconds.at("BM_NewDelete" + arg) * 1e9;
        const double filled = seconds.at("BM_NewDeleteZeroFilledTwice" + arg) * 1e9;
        std::printf(
            "tracked allocation and release of %d bytes vs new and delete: %.4g ns, %.4g ns, "
            "%.2fx (no goal)\n",
            size, tracked, plain, tracked / plain);
        std::printf(
            "tracked allocation and release of %d bytes vs new and delete of its %u-byte block "
            "zero-filled twice: %.4g ns, %.4g ns, %.2fx (no goal)\n",
            size, orvane::HeapMemTracker::BlockSize(static_cast<size_t>(size)), tracked, filled,
            tracked / filled);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter.seconds);
    benchmark::Shutdown();
    return 0;
}
