#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer, UBSan) through
# the project's CMake build into build-fuzz/ and runs each in turn.
#
#   bash fuzz/run.sh [SECONDS] [TARGET...]    each target for SECONDS (default 60)
#   bash fuzz/run.sh --runs N [TARGET...]     each target for N inputs (as CI does)
#
# Targets: propertiesfile wsanswer receptor_request zipcheck textcipher sealcheck (all
# when none is named). Seeds come from fuzz/corpus/<target>/, which a run
# only reads; what a run learns stays in build-fuzz/corpus/<target>/, findings
# go to build-fuzz/artifacts/<target>/. The status is 1 when any fuzzer found
# something.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${ORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
limit=(-max_total_time=60)
if [ "${1:-}" = "--runs" ]; then
    limit=(-runs="$2")
    shift 2
elif [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    limit=(-max_total_time="$1")
    shift
fi
targets=("$@")
all=(propertiesfile wsanswer receptor_request zipcheck textcipher sealcheck)
if [ ${#targets[@]} -eq 0 ]; then
    targets=("${all[@]}")
fi
for target in "${targets[@]}"; do
    if [[ ! " ${all[*]} " =~ " $target " ]]; then
        echo "unknown target: $target (one of: ${all[*]})" >&2
        exit 2
    fi
done

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_BUILD_FUZZ=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(nproc)" --target "${targets[@]}" >/dev/null

status=0
for target in "${targets[@]}"; do
    mkdir -p "$out/corpus/$target" "$out/artifacts/$target"
    echo "== $target: ${limit[*]}"
    # libzip is not instrumented: the ZIP fuzzer gets its signatures from a
    # dictionary instead.
    dict=()
    if [ -f "$root/fuzz/$target.dict" ]; then
        dict=(-dict="$root/fuzz/$target.dict")
    fi
    # The first folder takes what the run learns; the kept corpus is only read.
    "$out/bin/$target" "$out/corpus/$target" "$root/fuzz/corpus/$target" "${dict[@]}" \
        "${limit[@]}" -rss_limit_mb=2048 -max_len=65536 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$target/" \
        2>"$out/$target.log" || { status=1; tail -n 40 "$out/$target.log" >&2; }
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$out/$target.log" || true
done
exit $status
