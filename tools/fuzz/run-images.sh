#!/usr/bin/env bash
# Fuzzes the image decoders (PNG, JPEG, BMP: whole, pixel array, from memory
# and step-wise) and the byte-buffer line reader with libFuzzer,
# AddressSanitizer and UBSan, each target for the given time:
#
#   tools/fuzz/run-images.sh [seconds]      (default 60)
#
# Builds the libraries the targets need with clang into build-fuzz/ (outside
# the normal build) and writes the seed corpora with the image writers.
# Crashes and sanitizer reports stop a run with a non-zero status and leave
# the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
dir=${TROVIKA_BUILD_DIR:-build-fuzz}
export CC=clang CXX=clang++
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIKA_TESTS=OFF \
    -DTROVIKA_BENCH=OFF -DTROVIKA_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$dir" --target trovika_platform trovika_base trovika_graphics trovika_ui \
    trovika_writers -j "$(nproc)"

libs=("$dir/graphics/libtrovika_graphics.a" "$dir/ui/libtrovika_ui.a"
      "$dir/base/libtrovika_base.a" "$dir/platform/libtrovika_platform.a")
deps=(-lpng -ljpeg -lz -lpthread -ldl $(pkg-config --libs sdl2 2>/dev/null || true))
flags=(-std=c++20 -O1 -g -I. -fno-omit-frame-pointer)

clang++ "${flags[@]}" -fsanitize=address,undefined tools/fuzz/make_image_seeds.cc \
    -Wl,--start-group "$dir/tools/libtrovika_writers.a" "${libs[@]}" -Wl,--end-group \
    "${deps[@]}" -o "$dir/make_image_seeds"
targets=(png jpeg bmp bytebuffer)
for t in "${targets[@]}"; do
    clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        "tools/fuzz/${t}_fuzz.cc" -Wl,--start-group "${libs[@]}" -Wl,--end-group "${deps[@]}" \
        -o "$dir/fuzz_$t"
    mkdir -p "$dir/corpus-$t"
done
mkdir -p "$dir/artifacts"
"$dir/make_image_seeds" "$dir/corpus-png" "$dir/corpus-jpeg" "$dir/corpus-bmp" \
    "$dir/corpus-bytebuffer"

export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
status=0
for t in "${targets[@]}"; do
    echo "== $t: $seconds s"
    "$dir/fuzz_$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/artifacts/$t-" -print_final_stats=1 "$dir/corpus-$t" 2>&1 |
        tail -n 15 || status=1
done
exit $status
