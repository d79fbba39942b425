#!/usr/bin/env bash
# Builds one test program with ThreadSanitizer into build-tsan/ and runs the
# tests its filter picks, repeated, under it:
#   tools/tsan/run-tests.sh <test program> <gtest filter> <default repeat count>
# REPEAT overrides the repeat count, TROVIKA_BUILD_DIR the build folder.
# Exit status 0 when no race was reported.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 <test program> <gtest filter> <repeat count>" >&2; exit 2; }
target=$1 filter=$2 repeat=${REPEAT:-$3}
cd "$(dirname "$0")/../.."
dir=${TROVIKA_BUILD_DIR:-build-tsan}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVIKA_SANITIZE=thread >/dev/null
cmake --build "$dir" --target "$target" -j "$(nproc)"
run=("$dir/tests/$target" --gtest_filter="$filter" --gtest_repeat="$repeat")
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Address-space randomisation above what TSan maps breaks it on newer kernels.
if command -v setarch >/dev/null; then
    TROVIKA_HEADLESS=1 setarch "$(uname -m)" -R "${run[@]}"
else
    TROVIKA_HEADLESS=1 "${run[@]}"
fi
