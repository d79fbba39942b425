#!/usr/bin/env bash
# Fuzzes the map containers with libFuzzer, AddressSanitizer and UBSan: block
# decoding of object containers and tree searches over arbitrary images.
#
#   tools/fuzz/run-containers.sh [seconds]      (default 60)
#
# Builds the libraries the target needs with clang into build-fuzz/ (outside
# the normal build), writes a seed corpus with the container writers and runs
# the target for the given time. Crashes and sanitizer reports stop the run
# with a non-zero status and leave the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
dir=${TROVIKA_BUILD_DIR:-build-fuzz}
export CC=clang CXX=clang++
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIKA_TESTS=OFF \
    -DTROVIKA_BENCH=OFF -DTROVIKA_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$dir" --target trovika_platform trovika_base trovika_mapdata trovika_writers \
    -j "$(nproc)"

libs=("$dir/platform/libtrovika_platform.a" "$dir/base/libtrovika_base.a"
      "$dir/mapdata/libtrovika_mapdata.a" "$dir/tools/libtrovika_writers.a")
deps=(-lpthread -ldl $(pkg-config --libs sdl2 2>/dev/null || true))
flags=(-std=c++20 -O1 -g -I. -fno-omit-frame-pointer)

clang++ "${flags[@]}" -fsanitize=address,undefined tools/fuzz/make_container_seeds.cc \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group "${deps[@]}" -o "$dir/make_container_seeds"
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined tools/fuzz/fuzz_containers.cc \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group "${deps[@]}" -o "$dir/fuzz_containers"

corpus="$dir/corpus-containers"
mkdir -p "$corpus" "$dir/artifacts"
"$dir/make_container_seeds" "$corpus"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
"$dir/fuzz_containers" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$corpus"
