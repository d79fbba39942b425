#!/usr/bin/env bash
# An idle map screen beside a peer navigator: the program and Navit each
# show the map of Monaco in a 640x480 window on a virtual X display of its
# own, with no GPS receiver, and are left alone for SECONDS (default 20);
# RUNS times each (default 3), alternately. Nothing on either screen
# changes, so whatever processor time either uses over that span is the
# cost of its idle loop. For each: the processor time (user and system,
# all threads, to the microsecond from the scheduler's own figures) and how
# many times its threads went to sleep (voluntary context switches, all
# threads: each is a wake-up); printed per run and as medians, with
# ours/peer.
#
# Ours starts on the demo device as scripts/run-demo lays it out without a
# receiver (no GPS port named), its welcome message and start menu
# answered; Navit with the view on the same part of Monaco and its GPS
# source off. Each side is measured from 3 s after its map showed, so that
# the map's drawing and whatever the start-up finishes after it is left
# out.
#
# Usage: bench/idle_peer.sh [BUILD_DIR] [RUNS] [SECONDS]
# Skipped (exit 77) with a message where Navit, its maptool, Xvfb or
# xdotool is missing. Builds nothing (scripts/build trovika4
# trovika_demo_device).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bench/idle_peer.sh [BUILD_DIR] [RUNS] [SECONDS]"
# shellcheck source=bench/navit_peer.sh
. "$top/bench/navit_peer.sh"
peer_arguments 3 SECONDS 20 -- "$@"
span=$third

# shellcheck disable=SC2119 # no tools beyond those of every peer bench
navit_need
e2e_need_osm
e2e_begin
standing_setup

# The processor time all threads of process $1 have run, in microseconds,
# from the scheduler's own count (nanoseconds), and their voluntary context
# switches: "us switches". A thread that ended since is left out of both;
# neither side starts or ends one while idle.
idle_figures() {
  local task us=0 switches=0 ns n
  for task in /proc/"$1"/task/*; do
    read -r ns _ <"$task/schedstat" || continue
    n=$(sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "$task/status" 2>/dev/null) || continue
    us=$((us + ns / 1000))
    switches=$((switches + ${n:-0}))
  done
  echo "$us $switches"
}

# Measures process $1 (named $2) over the span: sets us and wakes.
measure_idle() {
  local before after
  sleep 3
  kill -0 "$1" 2>/dev/null || fail "$2 ended before the span"
  before=$(idle_figures "$1")
  sleep "$span"
  kill -0 "$1" 2>/dev/null || fail "$2 ended during the span"
  after=$(idle_figures "$1")
  us=$((${after% *} - ${before% *}))
  wakes=$((${after#* } - ${before#* }))
}

ours_idle() {
  start_program "$root"
  answer_until_menu click
  click_until 240 468 no "the start menu stayed after BackBack"
  await "map on screen"
  still
  measure_idle "$program" ours
  shot "$mode-ours" 2>/dev/null || true
  close_program
  ous=$us owakes=$wakes
}

navit_idle() {
  : >"$work/navit.err"
  HOME=$work/navit-home DISPLAY=$navit_display navit -c "$work/navit.xml" >"$work/navit.err" 2>&1 &
  navit_pid=$!
  navit_first_frame
  measure_idle "$navit_pid" Navit
  navit_shot "$mode-navit"
  navit_end
  nus=$us nwakes=$wakes
}

ms() { python3 -c "print(f'{$1 / 1000:.1f}')"; }

# The first start on the fresh device answers its boxes and is not counted.
untimed_first_start
export TROVIKA_STARTUP_TIMES=1
cpus=() wakes_o=() ncpus=() wakes_n=()
for run in $(seq "$runs"); do
  mode=run$run
  ours_idle
  navit_idle
  echo "run $run: ours CPU $(ms "$ous") ms, $owakes wake-ups; Navit CPU $(ms "$nus") ms, $nwakes wake-ups"
  cpus+=("$ous") wakes_o+=("$owakes") ncpus+=("$nus") wakes_n+=("$nwakes")
done
c=$(median "${cpus[@]}") nc=$(median "${ncpus[@]}")
w=$(median "${wakes_o[@]}") nw=$(median "${wakes_n[@]}")
echo "median of $runs idle spans of $span s each on the map screen, 640x480, no GPS:"
echo "  processor time  ours $(ms "$c") ms, Navit $(ms "$nc") ms, ours/peer $(ratio "$c" "$nc")"
echo "  wake-ups        ours $w, Navit $nw"
if [ -n "${IDLE_PEER_SHOTS:-}" ]; then cp "$shots"/*.png "$IDLE_PEER_SHOTS"/ 2>/dev/null || true; fi
