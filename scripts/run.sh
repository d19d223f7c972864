#!/usr/bin/env bash
# The main job, end to end on this machine: installs what is missing, builds,
# starts the local receptor service, makes an installation folder with
# `orvane init`, checks it with `orvane check`, sends a ZIP file holding one
# XML document with `orvane send`, queries it with `orvane query`, and shows
# the sealed event log. The password travels in a file only its owner can
# read, never on a command line. Everything it makes is under build/demo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The main job runs on Linux: the Windows cross tools are not needed here.
ORVANE_SKIP_WINDOWS=1 bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" >/dev/null
build="${ORVANE_BUILD_DIR:-$root/build}"
demo="$build/demo"
orvane="$build/bin/orvane"

rm -rf "$demo"
mkdir -p "$demo/receptor-data"

ruc=20999999991 usuario=DEMOUSR1 codigo=000000000001
# The demo user's password, for the service's user list and for orvane.
(umask 077 && printf 'demo-clave-1\n' >"$demo/clave")
printf '%s:%s:%s\n' "$ruc" "$usuario" "$(cat "$demo/clave")" >"$demo/users.txt"

# A free port of the system's choosing, so that the job runs beside another
# receptor (the settings template names 127.0.0.1:18080).
"$build/bin/orvane-receptor" --port 0 --data "$demo/receptor-data" \
    --users "$demo/users.txt" >"$demo/receptor.out" 2>"$demo/receptor.log" &
receptor=$!
trap 'kill "$receptor" 2>/dev/null; wait "$receptor" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    grep -q . "$demo/receptor.out" 2>/dev/null && break
    kill -0 "$receptor" 2>/dev/null || { cat "$demo/receptor.log" >&2; exit 1; }
    sleep 0.1
done
url="http://127.0.0.1:$(head -n 1 "$demo/receptor.out")/ol-ad-tobrisa-ws/ReceptorService.htm"

printf '<?xml version="1.0" encoding="UTF-8"?>\n<factura><numero>F001-0001</numero><total>118.00</total></factura>\n' \
    >"$demo/F001-0001.xml"
(cd "$demo" && zip -q F001-0001.zip F001-0001.xml)

echo "== orvane init"
"$orvane" init "$demo/install" --url "$url"
echo "== orvane check"
"$orvane" check "$demo/install"

export ORVANE_INSTALL="$demo/install" ORVANE_RUC="$ruc" ORVANE_USUARIO="$usuario" \
    ORVANE_CODIGO="$codigo"
echo "== orvane send T-0001 F001-0001.zip"
"$orvane" send T-0001 "$demo/F001-0001.zip" --password-file "$demo/clave"
echo "== orvane query T-0001"
"$orvane" query T-0001 --password-file "$demo/clave"
echo "== response files in SourceIn"
ls -l "$demo/install/SourceIn"
echo "== sealed event log (last lines of visor_sucesos.log)"
tail -n 5 "$demo/install/visor_sucesos.log"
echo "== receptor service log"
cat "$demo/receptor.log"
