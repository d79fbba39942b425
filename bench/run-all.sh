#!/usr/bin/env bash
# Runs every benchmark program of a build (BUILD_DIR/bench/bench_*), one
# after another, and prints one table: the bench, how it ended and its
# ratios to its peer. A ratio is every "ours / peer = r" line a program
# prints after its table, every counter whose name holds "ratio" (given as
# benchmark:counter=value) and every other line a program prints beside its
# table (such as "Drawer2D is 1.2x Cairo's speed"). How it ended: "ok",
# "error" when a benchmark skipped itself with an error (two answers that
# should agree did not, a fixture failed), or "failed rc=N" when the program
# ended with another status than 0 (a crash, an abort).
#
# The three route-calculation benches (bench_osm_routes,
# bench_routino_routes, bench_route_calculation), the compile of an extract
# out of order (bench_osm_compile_reread) and the shell benches that put the
# whole program beside a peer (startup_peer.sh, drive_peer.sh, idle_peer.sh)
# take minutes and are left out unless --all is given. Names after the build
# folder choose the benches to run (bench_ may be left off; a shell bench by
# its name without .sh); a shell bench that skips itself (exit 77, its peer
# missing) is "skipped".
#
# Each program's whole output goes to OUT_DIR/<bench>.txt (default
# BUILD_DIR/bench-runs). TROVIKA_BENCH_CPUS (a taskset list such as 0,1)
# pins every run to those cores; TROVIKA_BENCH_LOCK names a file that each
# run holds with flock while it runs, so that timed runs of several people
# do not overlap. Builds nothing (scripts/build bench_...).
#
# Usage: bench/run-all.sh [BUILD_DIR] [--all] [BENCH...]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bench/run-all.sh [BUILD_DIR] [--all] [BENCH...]"
# shellcheck source=scripts/arguments.sh
. "$top/scripts/arguments.sh"
for a in "$@"; do [ "$a" = --all ] || refuse_options "$a"; done
build=$top/build
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build=$(cd "$1" && pwd)
  shift
fi
all=0
chosen=()
shells=" startup_peer drive_peer idle_peer "
for a in "$@"; do
  case $a in
    --all) all=1 ;;
    bench_*) chosen+=("$a") ;;
    *) if [[ $shells == *" ${a%.sh} "* ]]; then chosen+=("${a%.sh}"); else chosen+=("bench_$a"); fi ;;
  esac
done
out=${OUT_DIR:-$build/bench-runs}
mkdir -p "$out"
slow=" bench_osm_routes bench_routino_routes bench_route_calculation bench_osm_compile_reread "

if [ ${#chosen[@]} -eq 0 ]; then
  for p in "$build"/bench/bench_*; do
    [ -x "$p" ] || continue
    n=$(basename "$p")
    if [ $all -eq 0 ] && [[ $slow == *" $n "* ]]; then continue; fi
    chosen+=("$n")
  done
  if [ $all -eq 1 ]; then
    for n in $shells; do chosen+=("$n"); done
  fi
fi
if [ ${#chosen[@]} -eq 0 ]; then
  echo "no benchmark programs in $build/bench (scripts/build bench_...)" >&2
  exit 1
fi

run() {
  local cmd=("$@")
  if [ -n "${TROVIKA_BENCH_CPUS:-}" ]; then cmd=(taskset -c "$TROVIKA_BENCH_CPUS" "${cmd[@]}"); fi
  if [ -n "${TROVIKA_BENCH_LOCK:-}" ]; then cmd=(flock "$TROVIKA_BENCH_LOCK" "${cmd[@]}"); fi
  "${cmd[@]}"
}

# A table row of the console reporter: name, time, CPU time, iterations.
row='^[^ ]+ +[0-9.e+-]+ +[mun]?s +[0-9.e+-]+ +[mun]?s +[0-9]+'
bad=0
printf '%-32s %-12s %s\n' bench status ratios
for n in "${chosen[@]}"; do
  p=$build/bench/$n
  log=$out/$n.txt
  if [[ $shells == *" $n "* ]]; then
    run "$top/bench/$n.sh" "$build" >"$log" 2>&1
    rc=$?
    if [ $rc -eq 77 ]; then
      printf '%-32s %-12s %s\n' "$n" skipped "$(grep -m 1 '^skipped' "$log")"
      continue
    fi
  elif [ ! -x "$p" ]; then
    printf '%-32s %-12s %s\n' "$n" missing "-"
    bad=1
    continue
  else
    run "$p" --benchmark_color=false >"$log" 2>&1
    rc=$?
  fi
  # A program with a reporter of its own colours its table all the same.
  sed -i 's/\x1b\[[0-9;]*m//g' "$log"
  status=ok
  if [ "$rc" -ne 0 ]; then
    status="failed rc=$rc"
  elif grep -q 'ERROR OCCURRED' "$log"; then
    status=error
  fi
  [ "$status" = ok ] || bad=1
  # Ratio counters from the table rows, then every line beside the table.
  ratios=$(
    if [[ $shells == *" $n "* ]]; then
      grep "ours/peer" "$log"
      exit
    fi
    grep -E "$row" "$log" | awk '{
      for (i = 2; i <= NF; ++i) if ($i ~ /ratio[A-Za-z_]*=/) print $1 ":" $i }'
    grep -vE "$row" "$log" |
      grep -vE '^(Running |Run on|CPU Caches|  L[0-9]|Load Average|\*\*\*|-+$|Benchmark +Time|[0-9]{4}-[0-9]{2}-[0-9]{2}T)' |
      grep -vE '^[^ ]+_cv +[0-9.]+ %' |
      grep -vE '^ *$'
  )
  if [ -z "$ratios" ]; then ratios="-"; fi
  first=1
  while IFS= read -r r; do
    if [ $first -eq 1 ]; then
      printf '%-32s %-12s %s\n' "$n" "$status" "$r"
      first=0
    else
      printf '%-32s %-12s %s\n' "" "" "$r"
    fi
  done <<<"$ratios"
done
exit $bad
