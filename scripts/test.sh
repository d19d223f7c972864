#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the Linux suite, built with warnings as errors (build/);
#   2. the Windows sets (x86_64 and i686), cross-built and run under Wine,
#      with the checks that compare the two platforms (build-win64/,
#      build-win32/);
#   3. the Debian packages: built, checked with lintian, installed, used and
#      purged (build-deb/, scripts/test-packages.sh);
#   4. the Linux suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-asan/);
#   5. every fuzzer for a fixed number of inputs from its kept corpus
#      (build-fuzz/, clang and libFuzzer).
# Any failure, sanitizer report or fuzzer finding fails the run.
#   ORVANE_QUICK=1         only step 1
#   ORVANE_SKIP_WINDOWS=1  no step 2 (nor its installation)
#   ORVANE_FUZZ_RUNS=N     inputs per fuzzer (default 20000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="$(nproc)"

step() { printf '\n=== %s\n' "$*"; }

step "Linux suite"
bash "$root/scripts/build.sh"
build="${ORVANE_BUILD_DIR:-$root/build}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" </dev/null
[ "${ORVANE_QUICK:-0}" = 1 ] && exit 0

if [ "${ORVANE_SKIP_WINDOWS:-0}" = 1 ]; then
    echo "Windows suite skipped (ORVANE_SKIP_WINDOWS=1)"
else
    step "Windows sets under Wine"
    bash "$root/scripts/build-windows.sh" -DORVANE_LINUX_BUILD_DIR="$build"
    for bits in 64 32; do
        echo "== Windows ${bits}-bit suite under Wine"
        ctest --test-dir "${ORVANE_WINDOWS_BUILD_PREFIX:-$root/build-win}$bits" \
            --output-on-failure -j "$jobs" </dev/null
    done
fi

step "Debian packages"
bash "$root/scripts/test-packages.sh"

step "Linux suite with AddressSanitizer and UndefinedBehaviorSanitizer"
asan="${ORVANE_ASAN_BUILD_DIR:-$root/build-asan}"
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON \
    -DORVANE_SANITIZE=ON -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan" -j "$jobs" >/dev/null
# Leaks count as failures; a sanitizer report stops the program with an error.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$asan" --output-on-failure -j "$jobs" </dev/null

step "fuzzers"
bash "$root/fuzz/run.sh" --runs "${ORVANE_FUZZ_RUNS:-20000}"
