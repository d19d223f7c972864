#!/usr/bin/env bash
# Cross-builds the Windows set for x86_64 into build-win64/ and for i686 into
# build-win32/ (warnings are errors): orvane_controller.dll with its import
# library, qemo_common.dll, qemo_winipcfg.dll, orvane.exe and the test
# programs, all in bin/ of each folder. The libraries they link come from
# scripts/windows-deps.sh (built once into ${ORVANE_WINDOWS_DEPS:-$HOME/.cache/orvane-windows}).
# Needs scripts/setup.sh first. Extra arguments go to every CMake configuration,
# e.g. -DORVANE_LINUX_BUILD_DIR=build for the cross-platform tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ORVANE_JOBS:-$(nproc)}"
# The toolchain files find the libraries through the same variable.
export ORVANE_WINDOWS_DEPS="${ORVANE_WINDOWS_DEPS:-${HOME:-/tmp}/.cache/orvane-windows}"
bash "$root/scripts/windows-deps.sh"
for arch in x86_64 i686; do
    bits=$([ "$arch" = x86_64 ] && echo 64 || echo 32)
    build="${ORVANE_WINDOWS_BUILD_PREFIX:-$root/build-win}$bits"
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
done
