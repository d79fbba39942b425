#!/usr/bin/env bash
# Start-up beside a peer navigator: the program and Navit each start RUNS
# times (default 5), alternately, each in a 640x480 window on a virtual X
# display of its own, on the same Monaco extract (ours compiled onto a demo
# device by trovika_demo_device, Navit's by its maptool) and about the same
# view of Monaco. For each: the wall time and the processor time (user and
# system, all threads) from the launch to the first map frame, and the peak
# resident memory then; printed per run and as medians, with ours/peer.
#
# Ours: the milestones the program writes (TROVIKA_STARTUP_TIMES=1), less the
# time the welcome message and the start menu stood (tests/e2e/startup.sh).
# One line more, for information only, gives our wall time less the splash
# script's own play time, which the program notes beside its milestones.
# Navit: the line its drawing profile writes when its first draw has ended
# (profile:navit:do_draw:end) marks the first map frame; the processor time
# (10 ms steps) and the peak memory are read from /proc as that line shows.
# Each side has one untimed start first. At that moment each side's window
# is shot and must show a map (navit_peer.sh's shows_map: many colours,
# not one background), else the run fails: a clock stopped at an empty
# window would time nothing.
#
# Usage: bench/startup_peer.sh [BUILD_DIR] [RUNS]
# Skipped (exit 77) with a message where Navit, its maptool, Xvfb or xdotool
# is missing. Builds nothing (scripts/build trovika4 trovika_demo_device).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bench/startup_peer.sh [BUILD_DIR] [RUNS]"
# shellcheck source=bench/navit_peer.sh
. "$top/bench/navit_peer.sh"
peer_arguments 5 -- "$@"

# shellcheck disable=SC2119 # no tools beyond those of every peer bench
navit_need
osm=$top/data/monaco.osm.pbf
[ -f "$osm" ] || { echo "startup_peer: no data/monaco.osm.pbf in the repository" >&2; exit 1; }
e2e_begin
# Navit: its own display, map and home folder (where it keeps the last view),
# the view on Monaco and no receiver to wait for.
standing_setup

# Starts Navit once and sets nwall, ncpu (ms) and npeak (KiB) at its first
# map frame.
navit_start() {
  local t0 now
  # Emptied first: the line looked for must be this start's, not the last
  # one's before the new process opens the file.
  : >"$work/navit.err"
  t0=$(date +%s%N)
  HOME=$work/navit-home DISPLAY=$navit_display navit -c "$work/navit.xml" >"$work/navit.err" 2>&1 &
  navit_pid=$!
  navit_first_frame
  now=$(date +%s%N)
  ncpu=$(cpu_ms "$navit_pid")
  npeak=$(peak_kib "$navit_pid")
  nwall=$(((now - t0) / 1000000))
  DISPLAY=$navit_display xwd -root -silent >"$work/navit.xwd" 2>/dev/null ||
    fail "$mode: no screenshot of Navit"
  python3 "$here/xwd2png.py" "$work/navit.xwd" "$shots/navit-$mode.png" || true
  shows_map "$work/navit.xwd" 0 0 640 480 ||
    fail "$mode: Navit's window showed no map when its first draw ended ($map_look)"
  nlook=$map_look
  navit_end
}

# Our window at the map milestone, before the program closes.
timed_start_at_map() {
  shot "$mode-map" || fail "$mode: no screenshot of the program"
  shows_map "$work/shot.xwd" 0 0 640 480 ||
    fail "$mode: the program's window showed no map at its map milestone ($map_look)"
  olook=$map_look
}

untimed_first_start
mode=first
navit_start
export TROVIKA_STARTUP_TIMES=1
walls=() cpus=() peaks=() nwalls=() ncpus=() npeaks=() bares=()
for run in $(seq "$runs"); do
  mode=run$run
  timed_start
  cp "$work/stderr" "$work/ours-stderr"
  navit_start
  echo "run $run: ours ${net} ms (CPU ${netcpu} ms, main thread blocked ${netblocked} ms," \
    "queued ${netqueued} ms; peak $((peak / 1024)) MiB)," \
    "Navit ${nwall} ms (CPU ${ncpu} ms, peak $((npeak / 1024)) MiB)"
  echo "  screenshots at that moment: ours $olook; Navit $nlook"
  bares+=($((net - splash)))
  walls+=("$net") cpus+=("$netcpu") peaks+=("$peak") nwalls+=("$nwall") ncpus+=("$ncpu") npeaks+=("$npeak")
done
w=$(median "${walls[@]}") c=$(median "${cpus[@]}") p=$(median "${peaks[@]}")
nw=$(median "${nwalls[@]}") nc=$(median "${ncpus[@]}") np=$(median "${npeaks[@]}")
echo "median of $runs starts each, to the first map frame at 640x480:"
echo "  wall time       ours $w ms, Navit $nw ms, ours/peer $(ratio "$w" "$nw")"
b=$(median "${bares[@]}")
echo "  (wall time less the splash script's own play time, for information: ours $b ms," \
  "ours/peer $(ratio "$b" "$nw"))"
echo "  processor time  ours $c ms, Navit $nc ms, ours/peer $(ratio "$c" "$nc")"
echo "  peak memory     ours $((p / 1024)) MiB, Navit $((np / 1024)) MiB, ours/peer $(ratio "$p" "$np")"
# Where our memory goes, for information: the program's own figures at each
# milestone of its last start.
echo "  ours' resident memory by milestone, last start (anonymous + file + shared = MiB; peak so far):"
sed -n 's/^startup: memory by \(.*\): anonymous \([0-9]*\) KiB, file \([0-9]*\) KiB, shared \([0-9]*\) KiB, peak \([0-9]*\) KiB$/\2 \3 \4 \5 \1/p' \
  "$work/ours-stderr" | awk '{ what = $5; for (i = 6; i <= NF; ++i) what = what " " $i
    printf "    %-28s %5.1f + %5.1f + %4.1f = %5.1f; peak %5.1f\n", what, $1 / 1024, $2 / 1024, $3 / 1024,
      ($1 + $2 + $3) / 1024, $4 / 1024 }'
if [ -n "${STARTUP_PEER_SHOTS:-}" ]; then cp "$shots"/*.png "$STARTUP_PEER_SHOTS"/ 2>/dev/null || true; fi
