#!/usr/bin/env bash
# Builds the benchmarks in a folder of their own (build-bench/, an optimised
# build; the main build folder is never touched) and runs orvane_bench (the
# digest of a 256 MiB file against sha1sum and its block copy against cp,
# with their ratios), then bench/perf.py (sends, the command-line host,
# memory and the seal against curl, sha1sum and cat; see its opening). The files go to ORVANE_BENCH_DIR (the system's temporary
# folder when unset); extra arguments go to Google Benchmark (e.g.
# --benchmark_filter=Digest).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ORVANE_BUILD_JOBS:-$(nproc)}" >/dev/null
"$build/bin/orvane_bench" "$@"
# The component against plain references, every figure interleaved.
/usr/bin/python3 "$root/bench/perf.py" "$build"
