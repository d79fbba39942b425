#!/usr/bin/env bash
# Fuzzes the GPS byte path (sentence splitter and the source manager's data
# path) with libFuzzer, AddressSanitizer and UBSan.
#
#   tools/fuzz/run-bytepath.sh [seconds]      (default 60)
#
# Builds the libraries the target needs with clang into build-fuzz/ (outside
# the normal build), writes a seed corpus with the sentence writer and the
# test sentences, and runs the target for the given time. Crashes, sanitizer
# reports and broken promises stop the run with a non-zero status and leave
# the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
dir=${TROVIKA_BUILD_DIR:-build-fuzz}
export CC=clang CXX=clang++
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIKA_TESTS=OFF \
    -DTROVIKA_BENCH=OFF -DTROVIKA_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$dir" --target trovika_platform trovika_base trovika_mapdata trovika_gps \
    trovika_writers -j "$(nproc)"

libs=("$dir/platform/libtrovika_platform.a" "$dir/base/libtrovika_base.a"
      "$dir/mapdata/libtrovika_mapdata.a" "$dir/gps/libtrovika_gps.a"
      "$dir/tools/libtrovika_writers.a")
deps=(-lpthread -ldl $(pkg-config --libs sdl2 2>/dev/null || true))
flags=(-std=c++20 -O1 -g -I. -fno-omit-frame-pointer)

clang++ "${flags[@]}" -fsanitize=address,undefined tools/fuzz/make_nmea_seeds.cc \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group "${deps[@]}" -o "$dir/make_nmea_seeds"
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    tools/fuzz/byte_path_fuzz.cc \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group "${deps[@]}" -o "$dir/fuzz_bytepath"

corpus="$dir/corpus-bytepath"
mkdir -p "$corpus" "$dir/artifacts"
"$dir/make_nmea_seeds" "$corpus"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
"$dir/fuzz_bytepath" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$corpus"
