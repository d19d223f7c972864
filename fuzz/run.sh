#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer, UBSan) into
# build-fuzz/ and runs each in turn for SECONDS (default 60).
#
#   bash fuzz/run.sh [SECONDS] [TARGET...]
#
# Targets: propertiesfile wsanswer receptor_request zipcheck textcipher (all
# when none is named). Seeds come from fuzz/corpus/<target>/; what a run
# learns stays in build-fuzz/corpus/<target>/, findings go to
# build-fuzz/artifacts/<target>/. Not part of the test suite.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-fuzz
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(propertiesfile wsanswer receptor_request zipcheck textcipher)
fi

CXX=${CXX:-clang++}
flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -Wall -Wextra -Werror)

sources_of() {
    case $1 in
        propertiesfile)
            echo fuzz/propertiesfile_fuzz.cpp controller/propertiesfile.cpp \
                 controller/textfile.cpp controller/platform/posix/platform_posix.cpp \
                 controller/platform/wildcard.cpp controller/platform/codepage.cpp ;;
        wsanswer)
            echo fuzz/wsanswer_fuzz.cpp modules/orvane_ws_receptor/soapmessages.cpp \
                 modules/orvane_ws_receptor/textcodec.cpp controller/platform/codepage.cpp ;;
        receptor_request)
            echo fuzz/receptor_request_fuzz.cpp receptor/soap.cpp receptor/mime.cpp \
                 receptor/codec.cpp receptor/codes.cpp ;;
        zipcheck)
            echo fuzz/zipcheck_fuzz.cpp modules/qemo_common/zipcheck.cpp \
                 modules/qemo_common/platform_posix.cpp ;;
        textcipher)
            echo fuzz/textcipher_fuzz.cpp modules/qemo_common/entrypoints.cpp \
                 modules/qemo_common/textcipher.cpp modules/qemo_common/base64url.cpp \
                 modules/qemo_common/zipcheck.cpp modules/qemo_common/platform_posix.cpp ;;
        *) echo "unknown target: $1" >&2; return 1 ;;
    esac
}

libraries_of() {
    case $1 in
        propertiesfile) echo -ldl ;;
        wsanswer) pkg-config --cflags --libs pugixml libcrypto ;;
        receptor_request) pkg-config --cflags --libs pugixml libcrypto cpp-httplib ;;
        zipcheck | textcipher) pkg-config --cflags --libs libzip libcrypto ;;
    esac
}

mkdir -p "$out"
cd "$root"
for target in "${targets[@]}"; do
    sources_of "$target" >/dev/null
done
for target in "${targets[@]}"; do
    # shellcheck disable=SC2046
    "$CXX" "${flags[@]}" -Iinclude -Icontroller -Imodules/orvane_ws_receptor \
        -Imodules/qemo_common -Ireceptor $(sources_of "$target") \
        $(libraries_of "$target") -o "$out/$target"
done
# One at a time; a finding stops that fuzzer, not the others.
status=0
for target in "${targets[@]}"; do
    mkdir -p "$out/corpus/$target" "$out/artifacts/$target"
    echo "== $target: $seconds s"
    # libzip is not instrumented: the ZIP fuzzer gets its signatures from a
    # dictionary instead.
    dict=()
    if [ -f "fuzz/$target.dict" ]; then
        dict=(-dict="fuzz/$target.dict")
    fi
    "$out/$target" "$out/corpus/$target" "fuzz/corpus/$target" "${dict[@]}" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$target/" || status=1
done
exit $status
