#!/usr/bin/env bash
# The POI search in a real SDL2 window (640x480) on a virtual X display of
# its own, on a fresh demo device: from the start menu "Find", then "Points
# of interest", then OK searches the first kind of POI around the position
# the device starts at (Monaco). The result list must show rows (their icons
# and distances in the shot), a tap on the first row and "Navigate" must
# close the dialogs back to the map screen with a route to that POI (the
# boxes offering to simulate the route and telling that there is no GPS
# receiver are answered). Screenshots of
# every step go to SHOT_DIR/poi-NN-<what>.png. Exits 77 (skipped) when
# Xvfb, xdotool, xwininfo, xwd or the Monaco extract (data/monaco.osm.pbf)
# is missing.
#
# Usage: tests/e2e/poi-search.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/poi-search.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
map_button=3C5C81  # the map screen's "Menu" face at (24, 45), left of its caption
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
e2e_need_osm
e2e_begin
mkdir -p "$shots"
rm -f "$shots"/poi-*.png

e2e_demo_device --osm "$osm" "$work/root" "$build/app/trovika4" >/dev/null ||
  fail "no demo device"
mode=poi
start_program "$work/root"
answer_until_menu click

# Clicks (x, y) and waits until the shot differs from the one before, then
# a little longer for the screen to settle; keeps the shot as $3.
click_and_shoot() {
  local x=$1 y=$2 name=$3 until=$((SECONDS + 30 * slow)) before
  shot "$mode-before" && before=$(md5sum <"$work/shot.xwd")
  xdotool mousemove --window "$window" "$x" "$y" click 1
  while :; do
    sleep 0.3
    shot "$mode-current"
    [ "$(md5sum <"$work/shot.xwd")" != "$before" ] && break
    [ $SECONDS -lt $until ] || fail "nothing changed after $name"
  done
  sleep 1.5
  shot "$name"
}

click_and_shoot 160 134 poi-01-goto            # the start menu's "Find"
click_and_shoot 483 351 poi-02-search          # "Points of interest"
# OK: the search runs on its thread, then the list opens.
click_and_shoot 576 468 poi-03-searching
deadline=$((SECONDS + 30 * slow))
while :; do
  shot poi-04-results
  # The list's rows carry the detail button's face at their right edge.
  [ "$(look share "$work/shot.xwd" FFFFFF)" -lt 90 ] && ! is_menu && break
  [ $SECONDS -lt $deadline ] || fail "no result list"
  sleep 0.5
done
# The first row (its highlight may not change the picture), then "Navigate".
xdotool mousemove --window "$window" 200 80 click 1
sleep 1
shot poi-05-row
xdotool mousemove --window "$window" 374 458 click 1
# Without GPS the program asks whether to simulate: the first button.
deadline=$((SECONDS + 30 * slow))
while :; do
  sleep 0.5
  shot poi-06-after-navigate
  at=$(box_button)
  if [ -n "$at" ]; then
    cp "$shots/poi-06-after-navigate.png" "$shots/poi-06-simulate-box.png"
    answer_box "$at" click "the question whether to simulate stayed"
    continue
  fi
  [ "$(look pixel "$work/shot.xwd" 24 45)" = "$map_button" ] && break
  [ $SECONDS -lt $deadline ] || fail "the map screen did not come back"
done
answer_gps_box 10
sleep 2
shot poi-07-guidance
close_program
echo "poi search: done"
