#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need: the mingw-w64
# cross compilers (with widl), Debian's mingw zlib, 64-bit and 32-bit Wine,
# Wine's IDL files, and a deb-src entry so that scripts/windows-deps.sh can
# fetch Debian's source packages.
# Idempotent and quiet when everything is already there; needs root (or sudo)
# otherwise; never asks anything.
#
# The 32-bit Wine needs the i386 architecture. Adding it upgrades many amd64
# packages to the versions their i386 twins need, so this runs in the setup
# step, before anything is built.
set -euo pipefail

packages=(
    mingw-w64 mingw-w64-tools libz-mingw-w64-dev
    wine wine64 wine32:i386
    # Wine's bcrypt does AES through GnuTLS, loaded at run time.
    libgnutls30 libgnutls30:i386
    # apt-get source unpacks with dpkg-source.
    dpkg-dev
    # The standard IDL files (oaidl.idl, ocidl.idl) and stdole2.tlb that widl
    # needs for the automation server's type library.
    libwine-dev
    # The MSI: wixl writes it, msibuild (msitools) sets what wixl cannot.
    wixl msitools
)
srclist=/etc/apt/sources.list.d/orvane-deb-src.sources

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# deb-src stanzas mirroring every deb stanza of the deb822 lists (same URIs,
# suites, components and keyring), and deb-src lines for one-line lists.
write_deb_src() {
    local tmp
    tmp="$(mktemp)"
    {
        echo "# Source packages for the orvane Windows build (scripts/setup-windows.sh)."
        for list in /etc/apt/sources.list.d/*.sources; do
            [ -e "$list" ] && [ "$list" != "$srclist" ] || continue
            awk '
                function flush() { if (deb && text != "") printf "%s\n", text; text = ""; deb = 0 }
                /^[[:space:]]*$/ { flush(); next }
                /^#/ { next }
                /^Types:/ { deb = ($0 ~ /(^|[ :])deb( |$)/); text = text "Types: deb-src\n"; next }
                { text = text $0 "\n" }
                END { flush() }
            ' "$list"
        done
    } >"$tmp"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >>"$tmp.list"
        "${sudo_cmd[@]}" install -m 644 "$tmp.list" "${srclist%.sources}.list"
        rm -f "$tmp.list"
    fi
    "${sudo_cmd[@]}" install -m 644 "$tmp" "$srclist"
    rm -f "$tmp"
}

changed=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 architecture (for the 32-bit Wine)"
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    changed=1
fi
if [ ! -f "$srclist" ]; then
    write_deb_src
    changed=1
fi

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ] && [ $changed -eq 0 ]; then
    exit 0
fi

"${sudo_cmd[@]}" apt-get update -qq </dev/null
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
        "${missing[@]}" </dev/null >/dev/null
fi
