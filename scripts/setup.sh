#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Idempotent and
# quiet when everything is already there; needs root (or sudo) otherwise.
# The Windows cross build and Wine come from setup-windows.sh, called last
# unless ORVANE_SKIP_WINDOWS=1.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

packages=(
    cmake g++ make pkg-config clang libclang-rt-14-dev
    liblog4cplus-dev libzip-dev zlib1g-dev libssl-dev openssl
    libgtest-dev libgmock-dev libbenchmark-dev
    libcpp-httplib-dev libpugixml-dev libdeflate-dev libcurl4-openssl-dev
    python3 python3-zeep zip tinyproxy-bin lintian dpkg-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
install_windows() {
    if [ "${ORVANE_SKIP_WINDOWS:-0}" != 1 ]; then
        bash "$here/setup-windows.sh"
    fi
}
if [ ${#missing[@]} -eq 0 ]; then
    install_windows
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq </dev/null
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
install_windows
