#!/usr/bin/env bash
# The Debian packages as users install them: builds them (cpack, into
# build-deb/), checks them with lintian (an error fails the run; warnings are
# printed), installs them with apt-get from the files, with their
# dependencies from the archive, makes an installation with the installed
# `orvane init`, sends and queries against the installed receptor service,
# checks the sealed log, and purges the packages again. Needs root (or sudo).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_DEB_BUILD_DIR:-$root/build-deb}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
packages=(liborvane-controller1 liborvane-dev orvane orvane-receptor)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DORVANE_WERROR=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
debs=("$build"/*.deb)
echo "== packages: ${debs[*]##*/}"

echo "== lintian"
lintian --fail-on error --suppress-tags-from-file "$root/packaging/lintian-accepted" "${debs[@]}"

work="$(mktemp -d)"
receptor=""
cleanup() {
    [ -n "$receptor" ] && kill "$receptor" 2>/dev/null && wait "$receptor" 2>/dev/null || true
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" \
        </dev/null >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== install"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" \
    </dev/null >/dev/null
dpkg-query -W "${packages[@]}"

echo "== use from the installed files alone"
printf '20999999991:DEMOUSR1:demo-clave-1\n' >"$work/users.txt"
/usr/bin/orvane-receptor --port 0 --data "$work/data" --users "$work/users.txt" \
    >"$work/port" 2>"$work/receptor.log" &
receptor=$!
for _ in $(seq 100); do grep -q . "$work/port" 2>/dev/null && break; sleep 0.05; done
url="http://127.0.0.1:$(head -1 "$work/port")/ol-ad-tobrisa-ws/ReceptorService.htm"
/usr/bin/orvane init "$work/inst" --url "$url" >/dev/null
/usr/bin/orvane check "$work/inst" >/dev/null
printf '<?xml version="1.0"?><factura><total>1</total></factura>' >"$work/F001.xml"
(cd "$work" && zip -q F001.zip F001.xml)
printf 'demo-clave-1\n' >"$work/clave"
export ORVANE_RUC=20999999991 ORVANE_USUARIO=DEMOUSR1 ORVANE_CODIGO=000000000001
/usr/bin/orvane send T-DEB "$work/F001.zip" --install "$work/inst" --password-file "$work/clave" >/dev/null
/usr/bin/orvane query T-DEB --install "$work/inst" --password-file "$work/clave" >/dev/null
/usr/bin/orvane verify-log --install "$work/inst" >/dev/null
pkg-config --exists orvane
echo "== purge"
cleanup
trap - EXIT
if dpkg-query -W "${packages[@]}" 2>/dev/null | grep -q .; then
    echo "packages left after the purge" >&2
    exit 1
fi
echo "packages: PASS"
