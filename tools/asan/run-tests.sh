#!/usr/bin/env bash
# Builds test programs with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs the tests each one's filter picks under them:
#   tools/asan/run-tests.sh <test program>=<gtest filter> ...
# TROVIKA_BUILD_DIR overrides the build folder, TROVIKA_JOBS the build jobs.
# Exit status 0 when every test passed and no error was reported.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <test program>=<gtest filter> ..." >&2; exit 2; }
cd "$(dirname "$0")/../.."
dir=${TROVIKA_BUILD_DIR:-build-asan}
targets=()
for run in "$@"; do targets+=("${run%%=*}"); done
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTROVIKA_SANITIZE=address,undefined -DTROVIKA_BENCH=OFF >/dev/null
cmake --build "$dir" --target "${targets[@]}" -j "${TROVIKA_JOBS:-$(nproc)}"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
for run in "$@"; do
    TROVIKA_HEADLESS=1 "$dir/tests/${run%%=*}" --gtest_filter="${run#*=}"
done
