#!/usr/bin/env bash
# The GPS information page during a drive on the demo device (its map
# compiled from the Monaco extract), in a real window on a virtual X
# display of its own: a car drive across the town is played by
# trovika_drive_nmea at FACTOR times real time into a pseudo-terminal that
# COM1: names. The start menu's "GPS" opens the page; the car sets off;
# the position's texts (longitude and latitude) must change again and
# again as the car moves. "PageNext" twice shows the trip counters, whose
# distance must then change (grow: the counters never go back while
# driving) at least twice, as the page rewrites them every fifth second.
# A SIGTERM ends the program, which must exit with 0. Screenshots go to
# SHOT_DIR/gpsinfo-<what>.png. Exits 77 (skipped) when Xvfb, xdotool,
# xwininfo, xwd or the Monaco extract (data/monaco.osm.pbf) is missing.
#
# Usage: tests/e2e/gps-info.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/gps-info.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
factor=5
gps_button="320 350"     # the start menu's "GPS"
next_button="576 468"    # the page's "PageNext"
position_box="256 57 420 153"  # the start of the longitude and latitude values
distance_box="256 163 420 211" # the start of the trip distance value
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
e2e_need_osm
e2e_begin
mode=gpsinfo
mkdir -p "$shots"
rm -f "$shots/$mode"-*.png

# The map-follow test's drive: some 75 s of fixes at five times real time
# once the car sets off.
drive_across_town "$factor"

# How many pixels of the box ($3..$6) differ between two shots.
changed_pixels() {
  python3 - "$here" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xwdlook import crop, read  # noqa: E402
box = tuple(map(int, sys.argv[4:8]))
a, b = (crop(read(p), *box) for p in sys.argv[2:4])
print(sum(1 for ra, rb in zip(a, b) for i in range(0, len(ra), 3)
          if max(abs(ra[i + k] - rb[i + k]) for k in range(3)) > 8))
PY
}
# Shoots every half second until the box ($1..$4) has changed $5 times
# from shot to shot (by 20 pixels or more), for up to $6 s; $7 names it.
await_changes() {
  local want=$5 until=$((SECONDS + $6)) count=0 pixels
  shot "$mode-current"
  cp "$work/shot.xwd" "$work/before.xwd"
  while [ $count -lt "$want" ]; do
    kill -0 "$program" 2>/dev/null || fail "the program ended while driving"
    [ $SECONDS -lt $until ] || fail "$7 changed $count times in $6 s, not $want"
    sleep 0.5
    shot "$mode-current"
    pixels=$(changed_pixels "$work/before.xwd" "$work/shot.xwd" "$1" "$2" "$3" "$4")
    if [ "$pixels" -ge 20 ]; then
      count=$((count + 1))
      cp "$shots/$mode-current.png" "$shots/$mode-$7-$count.png"
      echo "$mode: $7 changed ($pixels pixels)"
    fi
    cp "$work/shot.xwd" "$work/before.xwd"
  done
}

start_program "$root"
answer_until_menu click
shot "$mode-menu"
# shellcheck disable=SC2086
click_until $gps_button no "the start menu stayed after GPS"
sleep 1
shot "$mode-page"
kill -USR1 "$feeder"
# shellcheck disable=SC2086
await_changes $position_box 3 60 position
# shellcheck disable=SC2086
xdotool mousemove --window "$window" $next_button click 1
sleep 0.5
# shellcheck disable=SC2086
xdotool mousemove --window "$window" $next_button click 1
sleep 0.5
shot "$mode-trip"
# shellcheck disable=SC2086
await_changes $distance_box 2 40 distance
rm -f "$shots/$mode-current.png"
close_program
echo "passed: screenshots in $shots"
