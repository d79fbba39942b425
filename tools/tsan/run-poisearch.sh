#!/usr/bin/env bash
# Builds the map data tests with ThreadSanitizer into build-tsan/ and runs the
# POI searches (one of them on a worker thread while the layers change under
# their locks) under it. Exit status 0 when no race was reported.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${TROVIKA_BUILD_DIR:-build-tsan}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIKA_SANITIZE=thread >/dev/null
cmake --build "$dir" --target test_mapdata -j "$(nproc)"
# Address-space randomisation above what TSan maps breaks it on newer kernels.
run=("$dir/tests/test_mapdata" --gtest_filter='PoiSearch*' --gtest_repeat="${REPEAT:-20}")
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
if command -v setarch >/dev/null; then
    TROVIKA_HEADLESS=1 setarch "$(uname -m)" -R "${run[@]}"
else
    TROVIKA_HEADLESS=1 "${run[@]}"
fi
