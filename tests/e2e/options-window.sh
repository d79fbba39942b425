#!/usr/bin/env bash
# The map chooser and two preference pages in a real SDL2 window (640x480)
# on a virtual X display of its own, on the demo device with the Monaco map
# set and a copy of it named "Zweite". The chooser must show before the
# start-up's message boxes: a click on its map button turns it to the
# second set and OK loads it (the settings then name "Zweite" as the last
# used set and the last country is forgotten). From the start menu:
# Options, Map, the label size twice (normal to largest), the next page,
# the day style set once (DAY to NIGHT), then back to the map: the map
# screen must show the night colours. Then Options, the next page, Screen,
# Background, the landscape picture and OK, back to the start menu: its
# background must be the picture's sky. Screenshots of every step go to
# SHOT_DIR/options-NN-<what>.png. Exits 77 (skipped) when Xvfb, xdotool,
# xwininfo or xwd is missing, or without the Monaco extract.
#
# Usage: tests/e2e/options-window.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/options-window.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
map_button=3C5C81     # the map screen's "Menu" face at (24, 45), left of its caption
chooser_map=41628A    # the chooser's map button face at (100, 170)
chooser_ok=3A597D     # its OK button at (600, 456)
night_ground=282830   # the night style's background
picture_sky=79AFEB    # the harbour picture's sky half-way down
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
e2e_need_osm
e2e_begin
mode=options
mkdir -p "$shots"
rm -f "$shots/$mode"-*.png
root=$work/root
folder=$root/SDMMC/Trovika
e2e_demo_device --osm "$osm" "$root" "$build/app/trovika4" >/dev/null ||
  fail "no demo device"
cp -r "$folder/Demo" "$folder/Zweite"
settings=$folder/trovika.opt
step=0
snap() {
  step=$((step + 1))
  shot "$mode-step$(printf '%02d' $step)-$1"
}
# Clicks at (x, y) and waits until the pixel at ($3, $4) is near colour $5.
click_then() {
  local x=$1 y=$2 px=$3 py=$4 want=$5 what=$6 until=$((SECONDS + 30 * slow))
  xdotool mousemove --window "$window" "$x" "$y" click 1
  while shot "$mode-current"; do
    near "$(look pixel "$work/shot.xwd" "$px" "$py")" "$want" && return 0
    kill -0 "$program" 2>/dev/null || fail "the program ended: $what"
    [ $SECONDS -lt $until ] || fail "$what (at ($px, $py): $(look pixel "$work/shot.xwd" "$px" "$py"))"
    sleep 0.2
  done
}
# Clicks at (x, y), then gives the screen a moment to follow.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep "${3:-0.8}"
}

start_program "$root"
deadline=$((SECONDS + 60 * slow))
while :; do
  [ $SECONDS -lt $deadline ] || fail "no map chooser within $((60 * slow)) s"
  kill -0 "$program" 2>/dev/null || fail "the program ended before the chooser"
  if shot "$mode-current" && [ "$(look pixel "$work/shot.xwd" 100 170)" = "$chooser_map" ] &&
    [ "$(look pixel "$work/shot.xwd" 600 456)" = "$chooser_ok" ]; then
    break
  fi
  sleep 0.2
done
snap chooser
click 320 215
snap chooser_second
xdotool mousemove --window "$window" 560 456 click 1
answer_until_menu click
snap menu

# Options, Map: the label size twice, the next page, the day style once.
click 110 337 1.5
snap options
click 474 355 1.5
snap map_page
click 162 355
click 162 355
snap map_page_labels
click 560 456 1.5
click 320 115
snap map_page_styles
# Back to the map (BackBack) ends the page, the menu and the start menu.
# The map screen's "Menu" shows plain, or veiled by the box telling that
# there is no GPS receiver when that came first.
xdotool mousemove --window "$window" 240 456 click 1
until=$((SECONDS + 30 * slow))
while shot "$mode-current"; do
  at=$(look pixel "$work/shot.xwd" 24 45)
  { [ "$at" = "$map_button" ] || near "$at" "$veiled_button"; } && break
  kill -0 "$program" 2>/dev/null || fail "the program ended on the way to the map"
  [ $SECONDS -lt $until ] || fail "the map screen did not show (at (24, 45): $at)"
  sleep 0.2
done
# The box may come only after a while on a busy machine and veil the map
# as the picture is taken: it is answered whenever it shows.
answer_gps_box 15
until=$((SECONDS + 10 * slow))
while :; do
  snap map_night
  share=$(look share "$work/shot.xwd" "$night_ground")
  [ "$share" -ge 10 ] && break
  [ $SECONDS -lt $until ] || fail "the map screen does not show the night style ($share % night ground)"
  answer_gps_box 1
  sleep 0.5
done

# The start menu again; Options, the next page, Screen, Background.
click 66 45 1.5
snap menu_again
click 110 337 1.5
click 560 456 1.5
snap options_preferences
click 162 115 1.5
snap screen_page
click 474 115 2
snap picker
# The landscape picture (the second cell, after the skin's own), OK.
click 188 117
snap picker_harbour
click 560 456 2
snap screen_page_after
# Back from the page and from the menu: the start menu over the picture.
click 80 456 1.5
click_then 80 456 4 240 "$picture_sky" "the start menu does not show the picture"
is_menu || fail "the start menu did not show after the options"
snap menu_picture
[ -f "$folder/backgroundH.png" ] && [ -f "$folder/backgroundV.png" ] ||
  fail "the background pictures were not written"
close_program
tr -d '\r' <"$settings" | grep -q "^MapLastUsed=Zweite$" || fail "MapLastUsed is not Zweite"
tr -d '\r' <"$settings" | grep -q "^CountryIdx=-1$" || fail "CountryIdx is not -1"
tr -d '\r' <"$settings" | grep -q "^MapLabelSize=9$" || fail "MapLabelSize is not 9"
tr -d '\r' <"$settings" | grep -q "^MapDayGeoset=night.sty$" || fail "MapDayGeoset is not night.sty"
echo "passed: screenshots in $shots"
