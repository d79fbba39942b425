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
# Navit: its own drawing profile line (profile:navit:do_draw) marks the first
# map frame; the processor time (10 ms steps) and the peak memory are read
# from /proc as that line shows. Each side has one untimed start first.
#
# Usage: bench/startup_peer.sh [BUILD_DIR] [RUNS]
# Skipped (exit 77) with a message where Navit, its maptool, Xvfb or xdotool
# is missing. Builds nothing (scripts/build trovika4 trovika_demo_device).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
runs=${2:-5}
here=$top/tests/e2e
# shellcheck source=tests/e2e/lib.sh
. "$here/lib.sh"
# shellcheck source=tests/e2e/startup.sh
. "$here/startup.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
if ! command -v navit >/dev/null || ! command -v maptool >/dev/null || [ ! -f /etc/navit/navit.xml ]; then
  echo "skipped: Navit is not installed (the Debian packages navit and maptool)"
  exit 77
fi
osm=$top/data/monaco.osm.pbf
[ -f "$osm" ] || { echo "startup_peer: no data/monaco.osm.pbf in the repository" >&2; exit 1; }
e2e_begin
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
shots=$work/shots
mkdir -p "$shots"
root=$work/root
"$build/tools/trovika_demo_device" --osm "$osm" "$root" "$build/app/trovika4" >/dev/null ||
  fail "no demo device"

# Navit: its own display, map and home folder (where it keeps the last view).
navit_pid=""
navit_xvfb=""
e2e_cleanup_hook() {
  if [ -n "$navit_pid" ]; then kill "$navit_pid" 2>/dev/null || true; fi
  if [ -n "$navit_xvfb" ]; then kill "$navit_xvfb" 2>/dev/null || true; fi
}
Xvfb -displayfd 4 -screen 0 800x600x24 -nolisten tcp 4>"$work/navit-display" 2>"$work/navit-xvfb.log" &
navit_xvfb=$!
deadline=$((SECONDS + 30))
until [ -s "$work/navit-display" ]; do
  [ $SECONDS -lt $deadline ] || fail "Xvfb did not start for Navit"
  sleep 0.1
done
navit_display=":$(head -n 1 "$work/navit-display")"
mkdir -p "$work/navit-home"
(cd "$work" && maptool --protobuf -i "$osm" "$work/monaco.bin" >"$work/maptool.log" 2>&1) ||
  fail "maptool could not compile the extract: $(tail -n 3 "$work/maptool.log")"
# The installed configuration with only this map, the view on Monaco, a
# 640x480 window, no receiver to wait for, and the drawing profile on.
# shellcheck disable=SC2016 # Navit's own variable, kept for it to expand
sed -e 's|<debug name="global" dbg_level="error"/>|&<debug name="profile:navit:do_draw" dbg_level="debug"/>|' \
  -e 's|<graphics type="gtk_drawing_area"/>|<graphics type="gtk_drawing_area" w="640" h="480"/>|' \
  -e 's|center="[^"]*" zoom="[^"]*" tracking="1"|center="7.4195 43.7365" zoom="32" tracking="0"|' \
  -e 's|enabled="yes" active="1" source="gpsd://|enabled="no" active="1" source="gpsd://|' \
  -e 's|<xi:include href="$NAVIT_SHAREDIR/maps/\*.xml"/>|<map type="binfile" enabled="yes" data="'"$work"'/monaco.bin"/>|' \
  /etc/navit/navit.xml >"$work/navit.xml"
grep -q "$work/monaco.bin" "$work/navit.xml" || fail "the Navit configuration took no map"

# Starts Navit once and sets nwall, ncpu (ms) and npeak (KiB) at its first
# map frame.
navit_start() {
  local t0 now fields
  # Emptied first: the line looked for must be this start's, not the last
  # one's before the new process opens the file.
  : >"$work/navit.err"
  t0=$(date +%s%N)
  HOME=$work/navit-home DISPLAY=$navit_display navit -c "$work/navit.xml" >"$work/navit.err" 2>&1 &
  navit_pid=$!
  local until=$((SECONDS + 60))
  until grep -q "^debug:profile:navit:do_draw:draw" "$work/navit.err"; do
    kill -0 "$navit_pid" 2>/dev/null || fail "Navit ended before its first frame: $(cat "$work/navit.err")"
    [ $SECONDS -lt $until ] || fail "Navit drew no frame within 60 s"
    sleep 0.01
  done
  now=$(date +%s%N)
  read -r -a fields <<<"$(sed 's/.*) //' "/proc/$navit_pid/stat")"
  npeak=$(peak_kib "$navit_pid")
  nwall=$(((now - t0) / 1000000))
  # Fields 14 and 15 (user and system time), counted from the third, which
  # follows the command name.
  ncpu=$(((fields[11] + fields[12]) * 1000 / $(getconf CLK_TCK)))
  if DISPLAY=$navit_display xwd -root -silent >"$work/navit.xwd" 2>/dev/null; then
    python3 "$here/xwd2png.py" "$work/navit.xwd" "$shots/navit-$mode.png" || true
  fi
  kill "$navit_pid"
  wait "$navit_pid" 2>/dev/null || true
  navit_pid=""
}

untimed_first_start
mode=first
navit_start
export TROVIKA_STARTUP_TIMES=1
walls=() cpus=() peaks=() nwalls=() ncpus=() npeaks=()
for run in $(seq "$runs"); do
  mode=run$run
  timed_start
  shot "$mode-map" 2>/dev/null || true
  navit_start
  echo "run $run: ours ${net} ms (CPU ${netcpu} ms, peak $((peak / 1024)) MiB)," \
    "Navit ${nwall} ms (CPU ${ncpu} ms, peak $((npeak / 1024)) MiB)"
  walls+=("$net") cpus+=("$netcpu") peaks+=("$peak") nwalls+=("$nwall") ncpus+=("$ncpu") npeaks+=("$npeak")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
ratio() { python3 -c "print(f'{$1 / max($2, 1):.2f}')"; }
w=$(median "${walls[@]}") c=$(median "${cpus[@]}") p=$(median "${peaks[@]}")
nw=$(median "${nwalls[@]}") nc=$(median "${ncpus[@]}") np=$(median "${npeaks[@]}")
echo "median of $runs starts each, to the first map frame at 640x480:"
echo "  wall time       ours $w ms, Navit $nw ms, ours/peer $(ratio "$w" "$nw")"
echo "  processor time  ours $c ms, Navit $nc ms, ours/peer $(ratio "$c" "$nc")"
echo "  peak memory     ours $((p / 1024)) MiB, Navit $((np / 1024)) MiB, ours/peer $(ratio "$p" "$np")"
if [ -n "${STARTUP_PEER_SHOTS:-}" ]; then cp "$shots"/*.png "$STARTUP_PEER_SHOTS"/ 2>/dev/null || true; fi
