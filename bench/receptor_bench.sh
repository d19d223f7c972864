#!/usr/bin/env bash
# Builds orvane-receptor and orvane_receptor_bench in the optimised benchmark
# folder (build-bench/) and prints the service's figures under load: the
# kept-alive/new-connection ratio, sends per second from 4 libcurl clients and
# the peak memory of one send as a multiple of its ZIP size. Arguments go to
# the program: --baseline BIN interleaves another build of orvane-receptor
# (e.g. one built from an earlier commit) as the reference, --rounds N sets
# the number of A B rounds (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ORVANE_BUILD_JOBS:-$(nproc)}" --target orvane-receptor orvane_receptor_bench >/dev/null
"$build/bin/orvane_receptor_bench" --receptor "$build/bin/orvane-receptor" "$@"
