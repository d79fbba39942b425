#!/usr/bin/env bash
# Fuzzes the readers with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
#
#   tools/fuzz/run.sh [seconds-per-target] [fuzz_target ...]
#
# Builds every fuzz target of tools/fuzz (or the ones named) with clang into a
# folder of its own ($TROVIKA_FUZZ_DIR, default build-fuzz in this checkout),
# starts each corpus from the target's seeds, and runs the targets side by
# side, at most $TROVIKA_JOBS (default: all cores) at a time, each for the
# given time (default 60 s; 0 only builds), with at most
# $TROVIKA_FUZZ_RSS_MB (default 1024) MB of memory each. The corpora, logs
# and findings stay in that folder. Prints a table (target, seconds run,
# executions, result) and exits 0 only when no target reported a crash, leak,
# timeout, out-of-memory or undefined behaviour; the input of each finding is
# kept in the folder's artifacts/ and can be replayed by any build's
# fuzz_<name> program.
set -euo pipefail
usage="usage: tools/fuzz/run.sh [seconds-per-target] [fuzz_target ...]"
# shellcheck source=scripts/arguments.sh
. "$(dirname "$0")/../../scripts/arguments.sh"
refuse_options "$@"
[ $# -eq 0 ] || whole_number seconds-per-target "$1" 0
# A folder named relative to where the runner was started.
dir=${TROVIKA_FUZZ_DIR:-}
[ -z "$dir" ] || dir=$(realpath -m "$dir")
cd "$(dirname "$0")/../.."
dir=${dir:-$(pwd)/build-fuzz}
seconds=${1:-60}
shift || true
jobs=${TROVIKA_JOBS:-$(nproc)}
rss_mb=${TROVIKA_FUZZ_RSS_MB:-1024}

# Each target's source: tools/fuzz/PackArchiveFuzz.cc -> fuzz_pack_archive.
declare -A source_of
for src in tools/fuzz/*Fuzz.cc; do
  name=$(basename "$src" Fuzz.cc | sed -E 's/([a-z0-9])([A-Z])/\1_\2/g' | tr 'A-Z' 'a-z')
  source_of[fuzz_$name]=$src
done
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(printf '%s\n' "${!source_of[@]}" | sort)
fi
for t in "${targets[@]}"; do
  [ -n "${source_of[$t]:-}" ] || refuse "no fuzz target $t"
done

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTROVIKA_TESTS=OFF -DTROVIKA_BENCH=OFF -DTROVIKA_FUZZ=ON \
  -DTROVIKA_SANITIZE=address,undefined >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

((seconds > 0)) || exit 0

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
mkdir -p "$dir/artifacts" "$dir/logs"

# Runs one target and writes "seconds executions result" to logs/<t>.result.
run_one() {
  local t=$1 max corpus log started status=0 result runs
  max=$(sed -n 's|^// fuzz-max-len: *\([0-9]*\).*|\1|p' "${source_of[$t]}" | head -1)
  corpus="$dir/corpus/$t"
  log="$dir/logs/$t.log"
  mkdir -p "$corpus"
  TROVIKA_FUZZ_SEEDS="$corpus" "$dir/tools/fuzz/$t"
  started=$(date +%s)
  "$dir/tools/fuzz/$t" "$corpus" -max_total_time="$seconds" -max_len="${max:-65536}" \
    -timeout=10 -rss_limit_mb="$rss_mb" -artifact_prefix="$dir/artifacts/$t-" \
    -print_final_stats=1 >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if ((status == 0)); then
    result=clean
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then
    result=leak
  elif grep -q 'ERROR: libFuzzer: timeout' "$log"; then
    result=hang
  elif grep -qE 'ERROR: libFuzzer: (out-of-memory|malloc)' "$log"; then
    result=out-of-memory
  elif grep -q 'runtime error:' "$log"; then
    result=undefined-behaviour
  elif grep -q 'ERROR: AddressSanitizer' "$log"; then
    result=address-error
  else
    result=crash
  fi
  echo "$(($(date +%s) - started)) ${runs:-?} $result" >"$dir/logs/$t.result"
}

for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  rm -f "$dir/logs/$t.result"
  run_one "$t" &
done
wait

failed=()
printf '%-34s %8s %12s  %s\n' target seconds executions result
for t in "${targets[@]}"; do
  read -r took runs result <"$dir/logs/$t.result" || { took=? runs=? result=not-run; }
  printf '%-34s %8s %12s  %s\n' "$t" "$took" "$runs" "$result"
  if [ "$result" != clean ]; then
    failed+=("$t")
    grep -m3 -E 'ERROR:|runtime error:|SUMMARY:' "$dir/logs/$t.log" | sed 's/^/    /' || true
  fi
done
if ((${#failed[@]})); then
  echo "${#failed[@]} of ${#targets[@]} targets reported findings (logs in $dir/logs): ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} targets ran clean for ${seconds} s each"
