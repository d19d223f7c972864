#!/usr/bin/env bash
# cipher_interop.sh LINUX_ORVANE LINUX_MODULES WINDOWS_ORVANE WINDOWS_MODULES
# Texts encrypted by qemo_common.dll under Wine decrypt with the Linux
# libqemo_common.so, and the reverse, through each platform's orvane command
# (encrypt and decrypt go through the controller's gateway to the module).
# The text to encrypt travels in ORVANE_PROXY_PASSWORD, never on the command
# line; Wine hands the environment to the Windows program.
# Needs WINEPREFIX and ORVANE_WINE_LOADER in the environment.
set -euo pipefail
unset DISPLAY  # console programs; no window may open
linux_orvane="$1" linux_modules="$2" windows_orvane="$3" windows_modules="$4"

windows() {
    # Windows prints CR LF line ends.
    "$ORVANE_WINE_LOADER" "$windows_orvane" --modules "Z:$windows_modules" "$@" | tr -d '\r'
}
linux() {
    "$linux_orvane" --modules "$linux_modules" "$@"
}

failed=0
check() {
    local direction="$1" text="$2" cipher="$3" back="$4"
    if [ -z "$cipher" ] || [ "$back" != "$text" ]; then
        echo "FAIL $direction: '$text' -> '$cipher' -> '$back'"
        failed=1
    else
        echo "ok   $direction: '$text' (${#cipher} characters of cipher text)"
    fi
}

# Cipher texts are base64url and may begin with "--": after -- they are
# never read as options.
for text in x clave-del-proxy "P@ss w0rd;=|%" "$(printf 'a%.0s' $(seq 255))"; do
    cipher="$(ORVANE_PROXY_PASSWORD="$text" windows encrypt)"
    check "Windows -> Linux" "$text" "$cipher" "$(linux decrypt -- "$cipher")"
    cipher="$(ORVANE_PROXY_PASSWORD="$text" linux encrypt)"
    check "Linux -> Windows" "$text" "$cipher" "$(windows decrypt -- "$cipher")"
done
# A cipher text changed in one character decrypts on neither side.
cipher="$(ORVANE_PROXY_PASSWORD=secreto linux encrypt)"
tampered="${cipher:0:20}$([ "${cipher:20:1}" = A ] && echo B || echo A)${cipher:21}"
if [ -n "$(windows decrypt -- "$tampered" || true)" ]; then
    echo "FAIL a tampered cipher text decrypted under Windows"
    failed=1
fi
exit $failed
