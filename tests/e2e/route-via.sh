#!/usr/bin/env bash
# The program on the demo device (its map compiled from the Monaco extract)
# in a real window on a virtual X display of its own: in the route menu the
# destination, the start and then a via point through the list's add slot
# are picked on the map (a tap shows the selection marker, a tap on the
# marker takes the point), the via point through the location actions'
# "Via point". The route list must show the via row, and after OK the map
# screen must draw a route line (that the line passes the point is checked
# precisely by tests/app/RouteMenuStartupTest). Screenshots go to
# SHOT_DIR/via-<what>.png.
# Exits 77 (skipped) when Xvfb, xdotool, xwininfo, xwd or the Monaco extract
# is missing.
#
# Usage: tests/e2e/route-via.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/route-via.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
# Positions in the 640x480 window, from the kit's layouts.
route_button="478 150"   # the start menu's "Route"
from_row="60 90"         # the route list's start
to_row="200 395"         # the route list's destination
add_slot="47 148"        # the add slot under the start
page_next="576 468"      # the place menu's "PageNext"
from_map="160 148"       # "Pick on the map" on the second page
from_map_start="160 337" # the same for the start, whose page differs
via_button="160 247"     # the location actions' "Via point"
ok_button="558 457"      # the route menu's OK
via_mark="407 156"       # the first via row's mark
via_blue=4080D0
# Map points of the pick map, which opens where the map screen was left.
dest_point="470 330"
start_point="560 150"
via_point="300 200"
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
e2e_need_osm
e2e_begin
mode=via
mkdir -p "$shots"
rm -f "$shots/$mode"-*.png

root=$work/root
e2e_demo_device --osm "$osm" "$root" "$build/app/trovika4" >/dev/null ||
  fail "no demo device"
start_program "$root"
answer_until_menu click

# Picks the point on the map the place menu's button $2 opens: a tap shows
# the marker, a second one on it, after the double-click time and well
# within the marker's few seconds, takes the point.
pick() {
  local what=$1 button=$2 point=$3
  step "$what: no second page" "$page_next" 0 0 640 480
  step "$what: no map" "$button" 0 0 640 480
  sleep 2
  click "$point"
  sleep 0.5
  shot "$mode-current"
  cp "$work/shot.xwd" "$work/before.xwd"
  click "$point"
  changed_after "$what: the tap on the marker took nothing" 0 0 640 480
}

step "no route menu" "$route_button" 0 0 640 480
sleep 1
shot "$mode-menu"
step "no destination menu" "$to_row" 0 0 640 480
pick destination "$from_map" "$dest_point"
sleep 1
step "no start menu" "$from_row" 0 0 640 480
pick start "$from_map_start" "$start_point"
sleep 1
step "no via menu" "$add_slot" 0 0 640 480
pick via "$from_map" "$via_point"
sleep 1
shot "$mode-actions"
step "the location actions stayed" "$via_button" 0 0 640 480
sleep 1
shot "$mode-points"
# The via row under the start shows the via point's blue mark.
at=$(look pixel "$work/shot.xwd" ${via_mark% *} ${via_mark#* })
near "$at" "$via_blue" || fail "no via point in the route list (at the mark: $at)"
step "the route menu stayed" "$ok_button" 0 0 640 480
# The demo device has no GPS receiver: the program asks whether to simulate
# the drive; its first button, "Simulate", shows the route and drives it.
deadline=$((SECONDS + 30 * slow))
at=""
while [ -z "$at" ]; do
  [ $SECONDS -lt $deadline ] || fail "no question whether to simulate"
  sleep 0.2
  shot "$mode-current"
  at=$(box_button)
done
answer_box "$at" click "the question whether to simulate stayed after Simulate"
sleep 5
shot "$mode-route"
python3 - "$here" "$work/shot.xwd" <<'PY' || fail "no route line on the map"
import sys
sys.path.insert(0, sys.argv[1])
import xwdlook
_, _, rgb = xwdlook.read(sys.argv[2])
# The route's pure blue, veiled by the box or not.
line = sum(1 for r, g, b in zip(rgb[0::3], rgb[1::3], rgb[2::3]) if r < 32 and g < 32 and b >= 128)
sys.exit(0 if line >= 500 else 1)
PY
rm -f "$shots/$mode-current.png"
close_program
echo "passed: screenshots in $shots"
