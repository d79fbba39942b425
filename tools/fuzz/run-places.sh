#!/usr/bin/env bash
# Fuzzes the readers of the user's places with libFuzzer, AddressSanitizer
# and UBSan: the favourites file "fav", the older "fav.fdf" and the location
# history text "lochist.txt".
#
#   tools/fuzz/run-places.sh [seconds]      (default 60 per target)
#
# Builds the libraries the targets need with clang into build-fuzz/ (outside
# the normal build), writes seed corpora with the writers and runs each
# target for the given time. Crashes, sanitizer reports and a lost file stop
# the run with a non-zero status and leave the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
dir=${TROVIKA_BUILD_DIR:-build-fuzz}
export CC=clang CXX=clang++
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIKA_TESTS=OFF \
    -DTROVIKA_BENCH=OFF -DTROVIKA_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
modules=(platform base mapdata graphics maprender search writers)
targets=()
for m in "${modules[@]}"; do targets+=("trovika_$m"); done
cmake --build "$dir" --target "${targets[@]}" -j "$(nproc)"

libs=()
for m in "${modules[@]}"; do
    folder=$m
    [[ $m == writers ]] && folder=tools
    libs+=("$dir/$folder/libtrovika_$m.a")
done
deps=(-lpthread -ldl $(pkg-config --libs sdl2 2>/dev/null || true))
flags=(-std=c++20 -O1 -g -I. -fno-omit-frame-pointer)

clang++ "${flags[@]}" -fsanitize=address,undefined tools/fuzz/SeedPlaces.cc \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group "${deps[@]}" -o "$dir/seed-places"
for target in Favourites LegacyFavourites LocationHistory; do
    clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        "tools/fuzz/${target}Fuzz.cc" -Wl,--start-group "${libs[@]}" -Wl,--end-group \
        "${deps[@]}" -o "$dir/fuzz_${target}"
done

mkdir -p "$dir/corpus-fav" "$dir/corpus-fdf" "$dir/corpus-lochist" "$dir/artifacts"
"$dir/seed-places" "$dir/corpus-fav" "$dir/corpus-fdf" "$dir/corpus-lochist"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
status=0
for run in "Favourites corpus-fav" "LegacyFavourites corpus-fdf" "LocationHistory corpus-lochist"; do
    set -- $run
    echo "== $1: $seconds s"
    "$dir/fuzz_$1" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/artifacts/$1-" -print_final_stats=1 "$dir/$2" 2>&1 |
        tail -n 14 || status=1
done
exit $status
