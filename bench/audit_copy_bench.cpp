// Speed of the file digest and the block copy against the system's own tools,
// measured in one run on the same 256 MiB file:
//   DigestFile      against sha1sum   (goal: at least sha1sum's throughput)
//   CopyFileBlocks  against cp        (goal: at most 1.2 times cp's time)
// and, for reference, the digest engine on data in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fileaudit.h"
#include "fileutil.h"
#include "sha1.h"
#include "summary_reporter.h"

namespace {

// 256 << 20 = 268,435,456 bytes, the size of the source file and the byte count behind every file
// throughput figure.
constexpr size_t kFileSize = size_t{256} << 20;
constexpr double kMiB = 1024.0 * 1024.0;

std::string g_folder;
std::string g_source;

// Single quotes make the shell take spaces in the temporary folder's path as part of one word.
std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// False for a nonzero exit status and also when the shell itself cannot run.
bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Collects the command's whole standard output; the result is empty when popen fails.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[256];
        size_t n;
        while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
            out.append(chunk, n);
        }
        pclose(pipe);
    }
    return out;
}

bool MakeSourceFile() {
    std::ofstream out(g_source, std::ios::binary | std::ios::trunc);
    // A fixed seed gives the same file contents on every run. Each pass writes one MiB (131,072
    // words), so the loop writes 256 blocks.
    std::mt19937_64 generator(20120809);
    std::vector<uint64_t> block((size_t{1} << 20) / sizeof(uint64_t));
    for (size_t written = 0; written < kFileSize; written += block.size() * sizeof(uint64_t)) {
        for (uint64_t& word : block) {
            word = generator();
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * sizeof(uint64_t)));
    }
    // The stream state is false if opening or any write failed.
    return static_cast<bool>(out);
}

// The digest text as sha1sum writes it: 40 lower-case digits, no spaces.
std::string Plain(std::string_view digest) {
    // Drops spaces and lowers letters, so a digest such as "AB CD" becomes "abcd" before it is
    // compared with sha1sum's text.
    std::string plain;
    for (char c : digest) {
        if (c != ' ') {
            plain.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return plain;
}

void BM_DigestFile(benchmark::State& state) {
    orvane::FileAudit proc;
    orvane::String digest;
    for (auto _ : state) {
        if (proc.DigestFile(g_source, digest) != 0) {
            state.SkipWithError("DigestFile failed");
            break;
        }
    }
    // Iterations times 256 MiB lets the library report bytes per second. Four iterations, for
    // example, count 1 GiB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Sha1sum(benchmark::State& state) {
    // The output is discarded, but each iteration still pays for starting a shell and sha1sum.
    const std::string command = "sha1sum " + Quote(g_source) + " >/dev/null";
    for (auto _ : state) {
        if (!Run(command)) {
            state.SkipWithError("sha1sum failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// Each copy starts from no target and no dirty pages left by the one before.
void PrepareCopy(benchmark::State& state, const std::string& target) {
    // The removal and the flush stay outside the measured time.
    state.PauseTiming();
    std::remove(target.c_str());
    // Writes out the pages the previous copy left dirty, so each copy does not also pay for the
    // one before.
    sync();
    state.ResumeTiming();
}

void BM_CopyFileBlocks(benchmark::State& state) {
    const std::string target = g_folder + "/copy-ours";
    orvane::FileOps ops;
    for (auto _ : state) {
        PrepareCopy(state, target);
        if (ops.CopyFileBlocks(g_source, target, 1024, 1) != 0) {
            state.SkipWithError("CopyFileBlocks failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
    // The last copy is removed so that the two copy benchmarks never share a target.
    std::remove(target.c_str());
}

void BM_Cp(benchmark::State& state) {
    const std::string target = g_folder + "/copy-cp";
    const std::string command = "cp " + Quote(g_source) + " " + Quote(target);
    for (auto _ : state) {
        PrepareCopy(state, target);
        if (!Run(command)) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
    std::remove(target.c_str());
}

// The engine alone, on 16 MiB in memory: 0 the CPU's SHA instructions (where
// present), 1 the portable block function.
void BM_Sha1Engine(benchmark::State& state) {
    // Argument 0 selects the fastest engine, and anything else selects the portable one.
    const orvane::Sha1::Engine engine =
        state.range(0) == 0 ? orvane::Sha1::Engine::Fastest : orvane::Sha1::Engine::Portable;
    // The bytes all hold one value; only their count matters to the speed.
    std::vector<unsigned char> data(size_t{16} << 20, 0x5A);
    uint32_t words[5];
    for (auto _ : state) {
        // A new Sha1 for each iteration makes every pass hash the 16 MiB from a fresh state.
        orvane::Sha1 sha(engine);
        sha.Input(data.data(), data.size());
        // Keeps the result alive, so the hashing cannot be optimized away.
        benchmark::DoNotOptimize(sha.Result(words));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.SetLabel(engine == orvane::Sha1::Engine::Portable ? "portable"
                   : orvane::Sha1::CpuHasShaInstructions()  ? "SHA instructions"
                                                            : "portable (no SHA instructions)");
}

// The machine may be shared: each file benchmark runs five times and the
// summary compares medians.
void FileBenchmark(benchmark::internal::Benchmark* b) {
    // A fixed four iterations means each repetition reads the file four times. Real time is used
    // because the work of sha1sum and cp runs in child processes and the I/O waits would be
    // missing from this process's CPU time.
    b->Iterations(4)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DigestFile)->Apply(FileBenchmark);
BENCHMARK(BM_Sha1sum)->Apply(FileBenchmark);
BENCHMARK(BM_CopyFileBlocks)->Apply(FileBenchmark);
BENCHMARK(BM_Cp)->Apply(FileBenchmark);
BENCHMARK(BM_Sha1Engine)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintSummary(const std::map<std::string, double>& seconds) {
    // MiB per second from a median time in seconds. For example, 0.5 s gives 256 / 0.5 = 512
    // MiB/s.
    auto rate = [&](const char* name) { return kFileSize / kMiB / seconds.at(name); };
    std::printf("\nOn a %zu MiB file (medians):\n", kFileSize >> 20);
    // A pair is printed only when both of its benchmarks ran; a benchmark filter can leave one
    // out.
    if (seconds.count("BM_DigestFile") && seconds.count("BM_Sha1sum")) {
        std::printf("  DigestFile      %8.1f MiB/s\n", rate("BM_DigestFile"));
        std::printf("  sha1sum         %8.1f MiB/s\n", rate("BM_Sha1sum"));
        std::printf("  DigestFile / sha1sum throughput: %.2fx (goal >= 1.00x)\n",
                    rate("BM_DigestFile") / rate("BM_Sha1sum"));
    }
    if (seconds.count("BM_CopyFileBlocks") && seconds.count("BM_Cp")) {
        std::printf("  CopyFileBlocks  %8.1f MiB/s  %8.1f ms\n", rate("BM_CopyFileBlocks"),
                    seconds.at("BM_CopyFileBlocks") * 1000.0);
        std::printf("  cp              %8.1f MiB/s  %8.1f ms\n", rate("BM_Cp"),
                    seconds.at("BM_Cp") * 1000.0);
        // A ratio of times, not of rates: 1.10 means CopyFileBlocks took 10% longer than cp.
        std::printf("  CopyFileBlocks / cp time: %.2fx (goal <= 1.20x)\n",
                    seconds.at("BM_CopyFileBlocks") / seconds.at("BM_Cp"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // An unset or empty ORVANE_BENCH_DIR falls back to the system's temporary folder.
    const char* base = std::getenv("ORVANE_BENCH_DIR");
    std::string pattern =
        (base != nullptr && *base != '\0' ? std::filesystem::path(base)
                                          : std::filesystem::temp_directory_path()) /
        "orvane-bench-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX inside the string itself, so pattern then names the
    // folder it created.
    if (mkdtemp(&pattern[0]) == nullptr) {
        std::fprintf(stderr, "cannot make a folder for the files: %s\n", pattern.c_str());
        return 1;
    }
    g_folder = pattern;
    g_source = g_folder + "/source.bin";
    int code = 1;
    if (MakeSourceFile()) {
        // Both sides must agree before their speeds mean anything.
        orvane::String digest;
        // The return value is not checked. A failed digest leaves a text that differs from
        // sha1sum's, and that gives exit status 1.
        orvane::FileAudit().DigestFile(g_source, digest);
        // sha1sum prints the 40 hex digits first, then the file name, so only that prefix is kept.
        const std::string theirs = Output("sha1sum " + Quote(g_source)).substr(0, 40);
        std::printf("digest %s, sha1sum %s: %s\n", Plain(digest).c_str(), theirs.c_str(),
                    Plain(digest) == theirs ? "same" : "DIFFERENT");
        // One copy each first, so that neither side pays for a cold start.
        orvane::FileOps().CopyFileBlocks(g_source, g_folder + "/warm", 1024, 1);
        Run("cp " + Quote(g_source) + " " + Quote(g_folder + "/warm"));
        std::remove((g_folder + "/warm").c_str());
        sync();
        SummaryReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintSummary(reporter.seconds);
        // The exit status depends only on whether the two digests agree, not on the speed goals.
        code = Plain(digest) == theirs ? 0 : 1;
    } else {
        std::fprintf(stderr, "cannot write %s\n", g_source.c_str());
    }
    std::error_code ignored;
    // The error_code overload reports failure through `ignored` instead of throwing, so cleanup
    // never ends the program.
    std::filesystem::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return code;
}
