#!/usr/bin/env bash
# Builds and runs orvane_bench: the digest of a 256 MiB file against sha1sum
# and its block copy against cp, with their ratios. The files go to
# ORVANE_BENCH_DIR (the system's temporary folder when unset); extra arguments
# go to Google Benchmark (e.g. --benchmark_filter=Digest).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${ORVANE_BUILD_JOBS:-1}" --target orvane_bench
"$build/bin/orvane_bench" "$@"
