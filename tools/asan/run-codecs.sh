#!/usr/bin/env bash
# Builds the map-data tests with AddressSanitizer (and UndefinedBehaviorSanitizer)
# into build-asan/ and runs the tests of the binary codecs under it: container
# headers, bit reader and codes, byte varints, CRC-16, id sets and name
# indexes, and their writers. The readers' damaged-input cases must never
# read outside their buffers.
# Exit status 0 when every test passed and no error was reported.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${TROVIKA_BUILD_DIR:-build-asan}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTROVIKA_SANITIZE=address,undefined -DTROVIKA_BENCH=OFF >/dev/null
cmake --build "$dir" --target test_mapdata test_tools -j "$(nproc)"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
filter='ContainerHeader*:BitReader*:BitWriter*:CodeTable*:ByteVarint*:Crc16*:IdSet*:NameIndex*'
TROVIKA_HEADLESS=1 "$dir/tests/test_mapdata" --gtest_filter="$filter"
TROVIKA_HEADLESS=1 "$dir/tests/test_tools" --gtest_filter='ContainerHeaderWriter*:NameIndexWriter*:IdSetWriter*'
