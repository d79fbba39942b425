#!/usr/bin/env bash
# The program on the demo device (its map compiled from the Monaco extract)
# in a real window on a virtual X display of its own: a point of the map is
# picked (a tap shows the selection marker, a tap on the marker opens the
# point's pop-up), its "Add" menu keeps it as a favourite under a name typed
# on the keyboard, and the destination menu's favourites list it. After the
# program has ended with 0, its favourites file must hold the name. With
# TROVIKA_E2E_HOLD set (seconds) both presses on the map are held that
# long, as a user who presses and waits does: the map takes a held press
# as a tap, so the same steps follow. Screenshots go to SHOT_DIR/fav-<what>.png
# (favhold-<what>.png for held presses). Exits 77 (skipped) when Xvfb,
# xdotool, xwininfo, xwd or the Monaco extract is missing.
#
# Usage: tests/e2e/add-favourite.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/add-favourite.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
# Positions in the 640x480 window, from the kit's layouts.
map_point="420 260"      # a point of the map right of the tool bar
add_button="508 419"     # the pop-up's "Add"
first_choice="308 116"   # the first row of the choice list
keyboard_ok="560 468"    # the keyboard's OK
menu_button="66 45"      # the map screen's "Menu"
goto_button="161 134"    # the start menu's destination menu
favourites="483 134"     # the destination menu's favourites
name=QUAYSIDE
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
e2e_need_osm
e2e_begin
hold=${TROVIKA_E2E_HOLD:-}
mode=fav${hold:+hold}
mkdir -p "$shots"
rm -f "$shots/$mode"-*.png

root=$work/root
e2e_demo_device --osm "$osm" "$root" "$build/app/trovika4" >/dev/null ||
  fail "no demo device"
start_program "$root"
answer_until_menu click
click_until 240 468 no "the start menu stayed after BackBack"
# The no-GPS box comes a few seconds after the map, later on a busy machine.
answer_gps_box 15
shot "$mode-map"

# A press on the map: a tap, or held for $hold seconds.
press_map() {
  if [ -z "$hold" ]; then
    click "$map_point"
    return
  fi
  xdotool mousemove --window "$window" $map_point mousedown 1
  sleep "$hold"
  xdotool mouseup 1
}
# The marker lasts MapPointerDelay (5 s) from the first release: the second
# press follows at once, after the double-click time, with only a raw frame
# between them (making a PNG takes seconds on a busy machine).
press_map
sleep 0.5
xwd -id "$window" -silent >"$work/before.xwd"
press_map
changed_after "no pop-up after the press on the marker" 0 0 640 480
python3 "$here/xwd2png.py" "$work/before.xwd" "$shots/$mode-marker.png"
shot "$mode-popup"
step "no add menu" "$add_button" 96 38 544 440
shot "$mode-add-menu"
step "no keyboard" "$first_choice" 0 0 640 480
shot "$mode-keyboard"
xdotool key --window "$window" ctrl+a BackSpace 2>/dev/null || true
for ((i = 0; i < 12; i++)); do xdotool key --window "$window" BackSpace; done
xdotool type --window "$window" --delay 80 "$name"
sleep 0.5
shot "$mode-typed"
step "the keyboard stayed" "$keyboard_ok" 0 0 640 480
shot "$mode-added"
step "no start menu" "$menu_button" 0 0 640 480
step "no destination menu" "$goto_button" 0 0 640 480
step "no favourites" "$favourites" 0 0 640 480
shot "$mode-favourites"
rm -f "$shots/$mode-current.png"
close_program
python3 - "$root/SDMMC/Trovika/fav" "$name" <<'PY' || fail "$name is not in the favourites file"
import sys
data = open(sys.argv[1], "rb").read()
name = sys.argv[2]
sys.exit(0 if name.encode() in data or name.encode("utf-16-le") in data else 1)
PY
echo "passed: screenshots in $shots"
