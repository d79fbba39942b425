#!/usr/bin/env bash
# Builds the map-data, tools and application tests with AddressSanitizer (and
# UndefinedBehaviorSanitizer) into build-asan/ and runs the tests of the map
# manager, the opening of map sets, the address database and the complete
# test map set under it: a second map set opened by the same manager must
# replace the first without a leak, and the start-up's map steps must free
# what they made.
# Exit status 0 when every test passed and no error was reported.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${TROVIKA_BUILD_DIR:-build-asan}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTROVIKA_SANITIZE=address,undefined -DTROVIKA_BENCH=OFF >/dev/null
cmake --build "$dir" --target test_mapdata test_tools test_app -j "${TROVIKA_JOBS:-$(nproc)}"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
TROVIKA_HEADLESS=1 "$dir/tests/test_mapdata" \
    --gtest_filter='MapManager*:OpenMapSet*:GeocoderAddressDatabase*:MapFolderSet*'
TROVIKA_HEADLESS=1 "$dir/tests/test_tools" --gtest_filter='CompleteMapSet*'
TROVIKA_HEADLESS=1 "$dir/tests/test_app" --gtest_filter='MapStartup*'
