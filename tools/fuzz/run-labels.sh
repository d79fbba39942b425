#!/usr/bin/env bash
# Fuzzes the label file reader (labels.mdf) with libFuzzer and AddressSanitizer.
# Builds the program libraries it needs with clang into build-fuzz/, links the
# target, seeds the corpus with files made by the label file writer's test
# vectors, and runs for FUZZ_SECONDS (default 60).
# Exit status 0 when the run ended without a finding.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${TROVIKA_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTROVIKA_TESTS=OFF -DTROVIKA_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$dir" --target trovika_platform trovika_base trovika_mapdata -j "$(nproc)"
clang++ -std=c++20 -g -O1 -I. -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined tools/fuzz/labels_fuzz.cc \
    -Wl,--start-group "$dir/mapdata/libtrovika_mapdata.a" "$dir/base/libtrovika_base.a" \
    "$dir/platform/libtrovika_platform.a" -Wl,--end-group \
    $(pkg-config --libs sdl2) -lpthread -ldl -o "$dir/fuzz_labels"

corpus="$dir/corpus-labels"
mkdir -p "$corpus"
# Seed: two labels sharing a prefix and a group of both (see the writer test).
printf '\x35\x06\xbd\x00\x01\x00\x00\x00\x07\x00\x00\x00\x1f\x00\x00\x00\x02\x00\x00\x00'\
'\x00\x05Rue A\x04\x07\x01B\x02\x14\x00\x00\x00\x1b\x00\x00\x00' >"$corpus/seed-hand-made"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
"$dir/fuzz_labels" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$dir/"
