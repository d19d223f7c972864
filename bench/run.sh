#!/usr/bin/env bash
# Builds the benchmarks in a folder of their own (build-bench/, an optimised
# build; the main build folder is never touched) and prints every figure:
# orvane_bench (the digest of a 256 MiB file against sha1sum, its block copy
# against cp), orvane_heap_bench (a tracked allocation and release against new
# and delete), bench/perf.py (sends, the command-line host, memory, the seal
# and its check against libcurl, curl, sha1sum and cat) and the local
# receptor's figures (bench/receptor_bench.sh). Files go to ORVANE_BENCH_DIR
# (the system's temporary folder when unset); extra arguments go to Google
# Benchmark (e.g. --benchmark_filter=Digest).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ORVANE_BUILD_JOBS:-$(nproc)}" >/dev/null
# The controller once more without its heap memory tracker, for the price of
# the tracker in a send (built for the benchmarks only).
untracked="$build/untracked"
cmake -S "$root" -B "$untracked" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF \
    -DORVANE_BUILD_BENCH=OFF -DORVANE_HEAP_TRACKER=OFF >/dev/null
cmake --build "$untracked" --target orvane_controller -j "${ORVANE_BUILD_JOBS:-$(nproc)}" >/dev/null
"$build/bin/orvane_bench" "$@"
"$build/bin/orvane_heap_bench"
/usr/bin/python3 "$root/bench/perf.py" "$build" --untracked "$untracked/lib"
"$build/bin/orvane_receptor_bench" --receptor "$build/bin/orvane-receptor"
