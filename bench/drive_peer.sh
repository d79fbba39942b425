#!/usr/bin/env bash
# A whole guided drive beside a peer navigator: the program and Navit each
# drive RUNS times (default 3), alternately, each in a 640x480 window on a
# virtual X display of its own, on the same Monaco extract (ours compiled
# onto a demo device by trovika_demo_device, Navit's by its maptool), along
# the same drive across the town, from the same NMEA log played at FACTOR
# times real time (default 5) by trovika_drive_nmea into a pseudo-terminal
# of each side's own, with a route to the same destination being guided.
# For each: the peak resident memory (VmHWM) at the end of the drive, and
# the processor time (user and system, all threads, 10 ms steps) from when
# the car sets off to the end of the drive; printed per run and as medians,
# with ours/peer.
#
# Ours starts as a user starts it (its welcome message and start menu
# answered), takes the destination and starts the guidance over its remote
# control; Navit reads the pseudo-terminal as its vehicle's file source and
# takes the destination over its D-Bus binding, on a session bus of its own.
# Each side's car stands at the start until its route is asked for, then
# sets off. DRIVE_PEER_KEEP names a folder that receives each side's last
# /proc smaps_rollup and smaps at the end of the drive, its standard error
# and a screenshot of the drive's end.
#
# Usage: bench/drive_peer.sh [BUILD_DIR] [RUNS] [FACTOR]
# Skipped (exit 77) with a message where Navit, its maptool, Xvfb, xdotool
# or D-Bus's daemon is missing. Builds nothing (scripts/build trovika4
# trovika_demo_device trovika_drive_nmea).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bench/drive_peer.sh [BUILD_DIR] [RUNS] [FACTOR]"
# shellcheck source=bench/navit_peer.sh
. "$top/bench/navit_peer.sh"
peer_arguments 3 FACTOR 5 -- "$@"
factor=$third

navit_need dbus-daemon dbus-send
e2e_need_osm
e2e_begin
shots=$work/shots
keep=${DRIVE_PEER_KEEP:-}
mkdir -p "$shots"
if [ -n "$keep" ]; then mkdir -p "$keep"; fi
dest_lon=7.4350 dest_lat=43.7500  # where drive_across_town's drive ends

# The demo device and the drive; the feeder it starts is not used: each
# drive below has a feeder of its own.
drive_across_town "$factor"
kill "$feeder" 2>/dev/null || true
exec 3<&-
unset TROVIKA_COM1
feeder=""

bus_pid=""
e2e_cleanup_hook() {
  navit_stop
  if [ -n "$feeder" ]; then kill "$feeder" 2>/dev/null || true; fi
  if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
}
# A session bus for Navit's binding alone; ours is told there is none.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog) ||
  fail "no D-Bus daemon"
bus_address=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS=disabled:

# Navit follows its vehicle, which reads the pseudo-terminal named in place
# of @PTY@, from where the drive starts; its D-Bus binding is on.
navit_setup 's|center="[^"]*" zoom="[^"]*" tracking="1"|center="7.4160 43.7310" zoom="32" tracking="1"|' \
  's|\(enabled="yes" active="1" source="\)gpsd://[^"]*"|\1file:@PTY@"|' \
  's|\(libbinding_dbus.so" active="\)no"|\1yes"|'
grep -q 'source="file:@PTY@"' "$work/navit.xml" || fail "the Navit configuration took no vehicle source"

# A fresh feeder of the drive, its car standing at the start: sets feeder
# and pty.
feed() {
  exec 3< <(exec "$build/tools/trovika_drive_nmea" feed "$work/drive.nmea" "$factor" 600)
  feeder=$!
  read -r pty <&3 || fail "the feeder named no pseudo-terminal"
}
# Sets the car off, waits until the feeder has played the whole drive and
# 3 s more (the arrival), then sets cpu (ms since setting off) and peak
# (KiB) of process $1 and keeps what it holds as $2-smaps*. Halfway through
# the drive (about 190 s of it at real time) the command $3 is run with a
# screenshot's name.
drive_to_end() {
  local pid=$1 side=$2 snap=$3 before until=$((SECONDS + 3000 / factor + 120))
  local halfway=$((SECONDS + 190 / factor))
  before=$(cpu_ms "$pid")
  kill -USR1 "$feeder"
  while kill -0 "$feeder" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "$side ended while driving"
    [ $SECONDS -lt $until ] || fail "$side: the drive did not end in time"
    if [ -n "$halfway" ] && [ $SECONDS -ge "$halfway" ]; then
      "$snap" "$mode-$side-halfway"
      halfway=""
    fi
    sleep 0.5
  done
  feeder=""
  sleep 3
  "$snap" "$mode-$side-end"
  cpu=$(($(cpu_ms "$pid") - before))
  peak=$(peak_kib "$pid")
  if [ -n "$keep" ]; then
    cp "/proc/$pid/smaps_rollup" "$keep/$side-smaps_rollup.txt"
    cp "/proc/$pid/smaps" "$keep/$side-smaps.txt"
  fi
}

# Our drive: sets ocpu and opeak.
ours_drive() {
  feed
  choose_remote_port
  TROVIKA_COM1=$pty start_program "$root"
  answer_until_menu click
  click_until 240 468 no "the start menu stayed after BackBack"
  answer_gps_box 4
  python3 - "$remote_port" "$dest_lon" "$dest_lat" <<'PY' || fail "ours: the remote control took no destination"
import socket
import sys

port, lon, lat = sys.argv[1:]
for request in ("set_destination:float,%s;float,%s;" % (lon, lat), "start_navigation:int,0;"):
    with socket.create_connection(("127.0.0.1", int(port)), timeout=30) as s:
        s.sendall(request.encode())
        reply = s.recv(4096).decode()
    if reply != "result:int,0;":
        sys.exit("%s answered %r" % (request, reply))
PY
  local until=$((SECONDS + 60 * slow))
  until grep -q "^route: calculated" "$work/stderr"; do
    [ $SECONDS -lt $until ] || fail "ours: no route calculated"
    sleep 0.1
  done
  drive_to_end "$program" ours shot
  if [ -n "$keep" ]; then cp "$work/stderr" "$keep/ours-stderr.txt"; fi
  close_program
  ocpu=$cpu opeak=$peak
}

# Navit's drive: sets ncpu and npeak.
navit_drive() {
  feed
  sed "s|@PTY@|$pty|" "$work/navit.xml" >"$work/navit-drive.xml"
  # A fresh home each time: Navit keeps the last destination there.
  rm -rf "$work/navit-home"
  mkdir -p "$work/navit-home"
  : >"$work/navit.err"
  HOME=$work/navit-home DISPLAY=$navit_display DBUS_SESSION_BUS_ADDRESS=$bus_address \
    navit -c "$work/navit-drive.xml" >"$work/navit.err" 2>&1 &
  navit_pid=$!
  navit_first_frame
  local until=$((SECONDS + 60))
  until DBUS_SESSION_BUS_ADDRESS=$bus_address dbus-send --print-reply --session \
    --dest=org.navit_project.navit /org/navit_project/navit/default_navit \
    org.navit_project.navit.navit.set_destination string:"geo: $dest_lon $dest_lat" string:"Drive" >/dev/null 2>&1; do
    kill -0 "$navit_pid" 2>/dev/null || fail "Navit ended before it took the destination"
    [ $SECONDS -lt $until ] || fail "Navit took no destination over D-Bus: $(tail -n 5 "$work/navit.err")"
    sleep 0.2
  done
  sleep 2
  drive_to_end "$navit_pid" navit navit_shot
  if [ -n "$keep" ]; then cp "$work/navit.err" "$keep/navit-stderr.txt"; fi
  navit_end
  ncpu=$cpu npeak=$peak
}

mib() { python3 -c "print(f'{$1 / 1024:.1f}')"; }

# The first start on the fresh device answers its boxes and is not counted.
untimed_first_start
cpus=() peaks=() ncpus=() npeaks=()
for run in $(seq "$runs"); do
  mode=run$run
  ours_drive
  navit_drive
  echo "run $run: ours CPU ${ocpu} ms, peak $(mib "$opeak") MiB;" \
    "Navit CPU ${ncpu} ms, peak $(mib "$npeak") MiB"
  cpus+=("$ocpu") peaks+=("$opeak") ncpus+=("$ncpu") npeaks+=("$npeak")
done
c=$(median "${cpus[@]}") p=$(median "${peaks[@]}")
nc=$(median "${ncpus[@]}") np=$(median "${npeaks[@]}")
echo "median of $runs guided drives each at ${factor}x real time, 640x480:"
echo "  processor time over the drive  ours $c ms, Navit $nc ms, ours/peer $(ratio "$c" "$nc")"
echo "  peak memory at its end         ours $(mib "$p") MiB, Navit $(mib "$np") MiB, ours/peer $(ratio "$p" "$np")"
if [ -n "$keep" ]; then cp "$shots"/*.png "$keep"/ 2>/dev/null || true; fi
