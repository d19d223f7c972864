#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Linux suite, then
# the Windows sets (x86_64 and i686) cross-built and run under Wine, with the
# checks that compare the two platforms. ORVANE_SKIP_WINDOWS=1 skips the
# Windows part (and its installation) for a quick local run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${ORVANE_BUILD_DIR:-$root/build}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" </dev/null
if [ "${ORVANE_SKIP_WINDOWS:-0}" = 1 ]; then
    echo "Windows suite skipped (ORVANE_SKIP_WINDOWS=1)"
    exit 0
fi
bash "$root/scripts/build-windows.sh" -DORVANE_LINUX_BUILD_DIR="$build"
for bits in 64 32; do
    echo "== Windows ${bits}-bit suite under Wine"
    ctest --test-dir "${ORVANE_WINDOWS_BUILD_PREFIX:-$root/build-win}$bits" --output-on-failure \
        -j "$(nproc)" </dev/null
done
