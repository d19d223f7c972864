#!/usr/bin/env bash
# check_exports.sh OBJDUMP DLL EXPECTED: the DLL's export table holds exactly
# the names of EXPECTED, either a linker version script (the entry points of
# its "global:" part) or a list of names, one a line.
set -euo pipefail
objdump="$1" dll="$2" expected="$3"
actual="$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)"
if [[ "$expected" == *.map ]]; then
    wanted="$(sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z_0-9]*\);$/\1/p' "$expected" | sort)"
else
    wanted="$(sort "$expected")"
fi
if [ "$actual" != "$wanted" ]; then
    echo "$(basename "$dll") exports differ from $(basename "$expected"):"
    diff <(echo "$wanted") <(echo "$actual") || true
    exit 1
fi
echo "$(basename "$dll"): $(echo "$actual" | wc -l) exports, as expected"
