#!/usr/bin/env bash
# Builds test programs with clang's ThreadSanitizer into build-tsan/ and
# runs the tests each one's filter picks under it; a data race or a lock
# taken in two orders fails the run:
#   tools/tsan/run-tests.sh <test program>=<gtest filter> ...
#   e.g. tools/tsan/run-tests.sh test_gps='ReadThread*:Manager*' test_platform='Serial*' 
# TROVIKA_BUILD_DIR overrides the build folder, TROVIKA_JOBS the build jobs.
# Exit status 0 when every test passed and no error was reported.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <test program>=<gtest filter> ..." >&2; exit 2; }
cd "$(dirname "$0")/../.."
dir=${TROVIKA_BUILD_DIR:-build-tsan}
export CC=clang CXX=clang++
targets=()
for run in "$@"; do targets+=("${run%%=*}"); done
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTROVIKA_SANITIZE=thread -DTROVIKA_BENCH=OFF >/dev/null
cmake --build "$dir" --target "${targets[@]}" -j "${TROVIKA_JOBS:-$(nproc)}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
for run in "$@"; do
    TROVIKA_HEADLESS=1 "$dir/tests/${run%%=*}" --gtest_filter="${run#*=}"
done
