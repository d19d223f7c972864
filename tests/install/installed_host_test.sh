#!/usr/bin/env bash
# cmake --install of the build into a folder of its own, then, outside the
# source tree, a host program built against it with find_package(orvane)
# (and a compile with pkg-config), run against the installed receptor on an
# installation made by the installed command-line host.
#
#   installed_host_test.sh BUILD_DIR SOURCE_DIR [HOST_FLAGS]
# HOST_FLAGS: compiler and linker flags of the host (the sanitizers of a
# sanitized build).
set -euo pipefail
build="$1" source="$2" flags="${3:-}"
work="$(mktemp -d)"
receptor=""
cleanup() {
    [ -n "$receptor" ] && kill "$receptor" 2>/dev/null && wait "$receptor" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir="$(cd "$prefix" && ls -d lib*/ | head -1)"
libdir="${libdir%/}"
test -x "$prefix/bin/orvane" && test -x "$prefix/bin/orvane-receptor"
test -f "$prefix/include/orvane/transaction.h"
test -f "$prefix/share/orvane/log4cplus.properties"
ls "$prefix/$libdir/orvane/libqemo_common.so" "$prefix/$libdir/orvane/liborvane_ws_receptor.so" >/dev/null

# The host program, built outside the source tree.
cmake -S "$source/tests/install/host" -B "$work/host" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/host" >/dev/null
# pkg-config knows the same.
PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --exists orvane
# shellcheck disable=SC2086 # the flags are words
g++ -std=c++17 $flags "$source/tests/install/host/main.cpp" -o "$work/host-pc" \
    $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs orvane) \
    -Wl,-rpath,"$prefix/$libdir"

# The installed receptor, and an installation made by the installed host.
printf '20999999991:DEMOUSR1:demo-clave-1\n' >"$work/users.txt"
"$prefix/bin/orvane-receptor" --port 0 --data "$work/data" --users "$work/users.txt" \
    >"$work/port" 2>"$work/receptor.log" &
receptor=$!
for _ in $(seq 100); do grep -q . "$work/port" 2>/dev/null && break; sleep 0.05; done
url="http://127.0.0.1:$(head -1 "$work/port")/ol-ad-tobrisa-ws/ReceptorService.htm"
"$prefix/bin/orvane" init "$work/inst" --url "$url" >/dev/null
printf '<?xml version="1.0"?><factura><total>1</total></factura>' >"$work/F001.xml"
(cd "$work" && zip -q F001.zip F001.xml)

if [ -n "$flags" ]; then
    # AddressSanitizer intercepts dlopen, so the loader sees libasan as the
    # caller and never reads the controller's run path ($ORIGIN/orvane): name
    # the module folder to the loader instead.
    export LD_LIBRARY_PATH="$prefix/$libdir/orvane${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi
"$work/host/orvane_host" "$work/inst" "$work/F001.zip"
"$work/host-pc" "$work/inst" "$work/F001.zip" >/dev/null
echo "installed host: PASS"
