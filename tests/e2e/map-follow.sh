#!/usr/bin/env bash
# The program on the demo device (its map compiled from the Monaco extract)
# in a real window on a virtual X display of its own, fed NMEA through a
# pseudo-terminal: a short car drive across the map is planned and played
# by trovika_drive_nmea at FACTOR times real time into a pty that COM1:
# (TROVIKA_COM1) names. Once the start menu's "BackBack" shows the map and
# "Pos" has switched following on, the map picture (the window less its
# controls) must change again and again as fixes arrive: the followed map
# scrolls. A SIGTERM then ends the program as closing its window does; it
# must exit with 0. Screenshots go to SHOT_DIR/follow-<what>.png. Exits 77
# (skipped) when Xvfb, xdotool, xwininfo, xwd or the Monaco extract
# (data/monaco.osm.pbf) is missing.
#
# Usage: tests/e2e/map-follow.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/map-follow.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
factor=5
pos_button="66 172"   # "Pos" in the map screen's tool bar
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
e2e_need_osm
e2e_begin
mode=follow
mkdir -p "$shots"
rm -f "$shots/$mode"-*.png

# Some 75 s of fixes at five times real time once the car sets off.
drive_across_town "$factor"

start_program "$root"
answer_until_menu click
shot "$mode-menu"
click_until 240 468 no "the start menu stayed after BackBack"
answer_gps_box 4
shot "$mode-map"

# "Pos" switches following on. Then the picture of the map (right of the
# tool bar, below the speed signs) is compared with the one before it, shot
# by shot: a followed map scrolls with the fixes, so most of it changes.
xdotool mousemove --window "$window" $pos_button click 1
kill -USR1 "$feeder"
shot "$mode-pos"
cp "$work/shot.xwd" "$work/before.xwd"
moves=0
deadline=$((SECONDS + 90 * slow))
while [ $moves -lt 3 ]; do
  kill -0 "$program" 2>/dev/null || fail "the program ended while driving"
  [ $SECONDS -lt $deadline ] || fail "the map moved $moves times in $((90 * slow)) s, not 3"
  sleep 0.5
  shot "$mode-current"
  # A box that came late (the receiver not heard from yet) veils the map and
  # took the click: answer it and switch following on again.
  if near "$(look pixel "$work/shot.xwd" 24 45)" "$veiled_button"; then
    answer_gps_box 1
    xdotool mousemove --window "$window" $pos_button click 1
    shot "$mode-current"
    cp "$work/shot.xwd" "$work/before.xwd"
    continue
  fi
  changed=$(look differ "$work/before.xwd" "$work/shot.xwd" 140 190 640 470)
  if [ "$changed" -ge 20 ]; then
    moves=$((moves + 1))
    cp "$shots/$mode-current.png" "$shots/$mode-moved-$moves.png"
    echo "$mode: the map moved ($changed % of it changed)"
  fi
  cp "$work/shot.xwd" "$work/before.xwd"
done
rm -f "$shots/$mode-current.png"
close_program
echo "passed: screenshots in $shots"
