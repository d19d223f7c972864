#!/usr/bin/env bash
# The main job, end to end on this machine: installs what is missing, builds,
# prepares an installation folder from config/, starts the local receptor
# service on the address the settings template names (127.0.0.1:18080), sends
# a ZIP file holding one XML document, queries its acknowledgement, and shows
# the sealed event log. Everything it makes is under build/demo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The main job runs on Linux: the Windows cross tools are not needed here.
ORVANE_SKIP_WINDOWS=1 bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" >/dev/null
build="${ORVANE_BUILD_DIR:-$root/build}"
demo="$build/demo"

rm -rf "$demo"
mkdir -p "$demo/install" "$demo/receptor-data"
cp "$root/config/log4cplus.properties" "$root/config/application.properties" "$demo/install/"
# The outside modules live beside the controller in an installation.
cp "$build"/lib/lib*.so "$demo/install/"

ruc=20999999991 usuario=DEMOUSR1 clave=demo-clave-1 codigo=000000000001
printf '%s:%s:%s\n' "$ruc" "$usuario" "$clave" >"$demo/users.txt"

port=18080
"$build/bin/orvane-receptor" --port "$port" --data "$demo/receptor-data" \
    --users "$demo/users.txt" >"$demo/receptor.out" 2>"$demo/receptor.log" &
receptor=$!
trap 'kill "$receptor" 2>/dev/null; wait "$receptor" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    grep -q . "$demo/receptor.out" 2>/dev/null && break
    kill -0 "$receptor" 2>/dev/null || { cat "$demo/receptor.log" >&2; exit 1; }
    sleep 0.1
done

printf '<?xml version="1.0" encoding="UTF-8"?>\n<factura><numero>F001-0001</numero><total>118.00</total></factura>\n' \
    >"$demo/F001-0001.xml"
(cd "$demo" && zip -q F001-0001.zip F001-0001.xml)

orvane=("$build/bin/orvane" --install "$demo/install" --ruc "$ruc" --usuario "$usuario"
        --password "$clave" --codigo "$codigo")
echo "== send T-0001 F001-0001.zip"
"${orvane[@]}" send T-0001 "$demo/F001-0001.zip"
echo "== query T-0001"
"${orvane[@]}" query T-0001
echo "== response files in SourceIn"
ls -l "$demo/install/SourceIn"
echo "== sealed event log (last lines of visor_sucesos.log)"
tail -n 5 "$demo/install/visor_sucesos.log"
echo "== receptor service log"
cat "$demo/receptor.log"
