#!/usr/bin/env bash
# Cross-builds the libraries that the Windows build links statically, from
# Debian's source packages (log4cplus, libzip, pugixml, curl) and from the
# GoogleTest sources that libgtest-dev installs, for x86_64 and i686, into a
# cache folder outside the source tree:
#   ${ORVANE_WINDOWS_DEPS:-$HOME/.cache/orvane-windows}/{src,x86_64,i686}
# A library is built only when its stamp in the architecture's folder is
# missing, so a second run does nothing. Needs scripts/setup-windows.sh first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="${ORVANE_WINDOWS_DEPS:-${HOME:-/tmp}/.cache/orvane-windows}"
jobs="${ORVANE_JOBS:-2}"
src="$deps/src"
mkdir -p "$src"

# The unpacked source folder of a Debian source package, fetched when missing.
# Debian's patches are applied by dpkg-source as it unpacks.
source_folder() {
    local package="$1" folder
    folder="$(find "$src" -maxdepth 1 -type d -name "$package-[0-9]*" | sort | tail -n 1)"
    if [ -z "$folder" ]; then
        (cd "$src" && apt-get source -qq -o APT::Sandbox::User=root "$package" </dev/null >/dev/null)
        folder="$(find "$src" -maxdepth 1 -type d -name "$package-[0-9]*" | sort | tail -n 1)"
    fi
    [ -n "$folder" ] || { echo "windows-deps: no source folder for $package" >&2; exit 1; }
    echo "$folder"
}

# build ARCH NAME SOURCE [CMAKE OPTIONS...]: configures, builds and installs
# one library into the architecture's prefix, unless its stamp is there.
build() {
    local arch="$1" name="$2" source="$3"
    shift 3
    local prefix="$deps/$arch"
    local stamp="$prefix/.built-$name-$(basename "$source")"
    [ -f "$stamp" ] && return 0
    echo "windows-deps: building $(basename "$source") for $arch"
    local work="$deps/build/$arch/$name"
    rm -rf "$work"
    mkdir -p "$work"
    cmake -S "$source" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -Wno-dev "$@" >"$work.log" 2>&1 ||
        { cat "$work.log" >&2; exit 1; }
    { cmake --build "$work" -j "$jobs" && cmake --install "$work"; } >>"$work.log" 2>&1 ||
        { tail -n 50 "$work.log" >&2; exit 1; }
    rm -rf "$work"
    touch "$stamp"
}

log4cplus="$(source_folder log4cplus)"
libzip="$(source_folder libzip)"
pugixml="$(source_folder pugixml)"
curl="$(source_folder curl)"
googletest=/usr/src/googletest

for arch in x86_64 i686; do
    sysroot="/usr/$arch-w64-mingw32"
    # Narrow characters (tstring is std::string, as in Debian's Linux build)
    # and no thread pool: a pool thread keeps a host process from exiting.
    build "$arch" log4cplus "$log4cplus" \
        -DUNICODE=OFF -DLOG4CPLUS_BUILD_TESTING=OFF -DWITH_UNIT_TESTS=OFF \
        -DLOG4CPLUS_BUILD_LOGGINGSERVER=OFF -DLOG4CPLUS_ENABLE_THREAD_POOL=OFF
    # Debian's mingw zlib, linked statically; no other compression methods.
    build "$arch" libzip "$libzip" \
        -DZLIB_INCLUDE_DIR="$sysroot/include" -DZLIB_LIBRARY="$sysroot/lib/libz.a" \
        -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    build "$arch" pugixml "$pugixml" -DPUGIXML_BUILD_TESTS=OFF
    build "$arch" googletest "$googletest" -DBUILD_GMOCK=OFF
    # HTTP and HTTPS only, over Windows' own TLS (Schannel), which checks
    # certificates against the system's store; no default CA file (a path of
    # the build machine would be compiled in), no compression, IDN, PSL or SSH.
    build "$arch" curl "$curl" \
        -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
        -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DUSE_NGHTTP2=OFF -DENABLE_UNICODE=OFF -DENABLE_UNIX_SOCKETS=OFF -DBUILD_CURL_EXE=OFF \
        -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_HSTS=ON \
        -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_NETRC=ON
done
