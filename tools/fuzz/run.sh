#!/usr/bin/env bash
# Fuzzes the readers with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
#
#   tools/fuzz/run.sh [seconds-per-target] [fuzz_target ...]
#
# Builds every fuzz target of tools/fuzz (or the ones named) with clang into a
# folder outside the source tree ($TROVIKA_FUZZ_DIR, default a folder of this
# checkout's own under ${TMPDIR:-/tmp}), starts each corpus from the target's
# seeds, and runs the targets side by side, at most $TROVIKA_JOBS (default:
# all cores) at a time, each for the given time (default 60 s). Exits 0 only
# when no target reported a crash, leak, timeout, out-of-memory or
# undefined behaviour; the input of each finding is kept in the folder's
# artifacts/ and can be replayed by any build's fuzz_<name> program.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true
jobs=${TROVIKA_JOBS:-$(nproc)}
dir=${TROVIKA_FUZZ_DIR:-${TMPDIR:-/tmp}/trovika-fuzz-build-$(pwd | md5sum | cut -c1-8)}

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
  [ -n "${source_of[$t]:-}" ] || { echo "no fuzz target $t" >&2; exit 2; }
done

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTROVIKA_TESTS=OFF -DTROVIKA_BENCH=OFF -DTROVIKA_FUZZ=ON \
  -DTROVIKA_SANITIZE=address,undefined >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
mkdir -p "$dir/artifacts" "$dir/logs"

run_one() {
  local t=$1 max corpus
  max=$(sed -n 's|^// fuzz-max-len: *\([0-9]*\).*|\1|p' "${source_of[$t]}" | head -1)
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  TROVIKA_FUZZ_SEEDS="$corpus" "$dir/tools/fuzz/$t"
  "$dir/tools/fuzz/$t" "$corpus" -max_total_time="$seconds" -max_len="${max:-65536}" \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/$t-" \
    -print_final_stats=1 >"$dir/logs/$t.log" 2>&1
}

failed=()
pids=()
names=()
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/${names[$i]}.log")
    echo "${names[$i]}: clean (${runs:-?} runs)"
  else
    failed+=("${names[$i]}")
    echo "${names[$i]}: FINDING, see $dir/logs/${names[$i]}.log"
    grep -m3 -E 'ERROR:|runtime error:|SUMMARY:' "$dir/logs/${names[$i]}.log" | sed 's/^/    /' || true
  fi
done
if ((${#failed[@]})); then
  echo "${#failed[@]} of ${#targets[@]} targets reported findings: ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} targets ran clean for ${seconds} s each"
