#!/usr/bin/env bash
# The README's own steps in a real 640x480 window on a virtual X display of
# its own, on the demo device exactly as scripts/run-demo lays it out (its
# map compiled from the Monaco extract, no GPS receiver; nothing is written
# into its settings): the start menu's "Find", then "Address"; the town,
# the street and the house number are typed with taps on the on-screen
# keyboard's keys ("LA CON", "BOULEVARD ALB", "5"), each accepted with OK,
# and "Navigate" asks whether to simulate the drive, since there is no
# receiver; "Simulate". Then the map screen must show the guidance towards
# that address: the manoeuvre box and the navigation panel appear, and the
# route line is drawn (a run of its colour at least 4 pixels long); the
# car moves (the map follows it) and arrives (the guidance ends, its
# manoeuvre box gone). Each step is checked on the screen (the keyboard's
# title bar, the frames' texts by their place) and shot into
# SHOT_DIR/address-NN-<what>.png. A SIGTERM then ends the program as
# closing its window does; it must exit with 0, the location history must
# hold the address, and the arrival must have been announced there. Exits 77
# (skipped) when Xvfb, xdotool, xwininfo, xwd or the Monaco extract
# (data/monaco.osm.pbf) is missing.
#
# Usage: tests/e2e/address-drive.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/address-drive.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
find_button="161 134"    # the start menu's "Find"
address_button="161 350" # the destination menu's "Address"
city_frame="320 182"     # the address entry's frames
street_frame="320 271"
number_frame="190 348"
navigate_button="208 458"
ok_button="558 458"      # OK of the address entry and of the keyboard
space_key="320 396"
keyboard_probe="590 410" # the keyboard's "Del", the address entry's background
box_face="160 100"       # inside the manoeuvre box during guidance
box_colour=4D739D
panel_face="540 440"     # the navigation panel's button during guidance
panel_colour=496C94
route_colour=0000FF      # the route line of the kit's map style
arrival_lon=7.42149 arrival_lat=43.73344  # 5b Boulevard Albert 1er
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
e2e_need_osm
e2e_begin
mode=address
mkdir -p "$shots"
rm -f "$shots/$mode"-*.png
root=$work/root
e2e_demo_device --osm "$osm" "$root" "$build/app/trovika4" >/dev/null ||
  fail "no demo device"

step=0
# Shoots the window as the next step's picture.
keep() {
  step=$((step + 1))
  shot "$mode-$(printf '%02d' $step)-$1"
}
# Shoots until the pixel at ($1, $2) is (or, with $4 = not, is not) within
# 24 of $3, for up to 30 s.
await() {
  local x=$1 y=$2 want=$3 how=$4 what=$5 until=$((SECONDS + 30 * slow)) at
  while shot "$mode-current"; do
    at=$(look pixel "$work/shot.xwd" "$x" "$y")
    if near "$at" "$want"; then [ "$how" = is ] && return 0; else [ "$how" = not ] && return 0; fi
    kill -0 "$program" 2>/dev/null || fail "the program ended: $what"
    [ $SECONDS -lt $until ] || fail "$what (at ($x, $y): $at)"
    sleep 0.2
  done
}
# The centre of a key of the letter panel: ten keys a row, A..J, K..T, and
# U..Z two keys in; 63 px apart from 30, rows 71 px apart from 182.
letter_key() {
  local index=$(($(printf '%d' "'$1") - 65)) row col
  row=$((index / 10))
  col=$((index % 10))
  [ $row -lt 2 ] || col=$((col + 2))
  echo "$((30 + col * 63)) $((182 + row * 71))"
}
# Opens the frame at ($1, $2), types $3 on the keys (digits on the number
# panel's first row), accepts with OK and waits for the keyboard to go.
enter() {
  local x=$1 y=$2 keys=$3 what=$4 i c background
  shot "$mode-current"
  # shellcheck disable=SC2086
  background=$(look pixel "$work/shot.xwd" $keyboard_probe)
  tap_still "$x" "$y"
  # shellcheck disable=SC2086
  await $keyboard_probe "$background" not "no keyboard for the $what"
  for ((i = 0; i < ${#keys}; i++)); do
    c=${keys:$i:1}
    # shellcheck disable=SC2046,SC2086
    case $c in
      " ") set -- $space_key ;;
      [0-9]) set -- $((30 + ((c + 9) % 10) * 63)) 182 ;;
      *) set -- $(letter_key "$c") ;;
    esac
    tap_still "$1" "$2"
  done
  keep "$what-typed"
  # shellcheck disable=SC2086
  tap_still $ok_button
  # shellcheck disable=SC2086
  await $keyboard_probe "$background" is "the keyboard stayed after OK ($what)"
}

start_program "$root"
answer_until_menu click
keep menu
# The start menu's bottom bar is empty where the destination menu has Back.
empty_place="30 450"
# shellcheck disable=SC2086
before=$(look pixel "$work/shot.xwd" $empty_place)
# shellcheck disable=SC2086
tap_still $find_button
# shellcheck disable=SC2086
await $empty_place "$before" not "Find did not open the destination menu"
keep find
# shellcheck disable=SC2086
tap_still $address_button
# The address entry's grey country frame lies where the menu shows its blue
# "Favourites" button (the gap between the menu's buttons has the town
# frame's blue).
region_place="600 95"
# shellcheck disable=SC2086
await $region_place "$(look pixel "$work/shot.xwd" $region_place)" not "no address entry"
keep address
# shellcheck disable=SC2086
enter $city_frame "LA CON" town
keep town
# shellcheck disable=SC2086
enter $street_frame "BOULEVARD ALB" street
keep street
# shellcheck disable=SC2086
enter $number_frame "5" number
keep number
# shellcheck disable=SC2086
tap_still $navigate_button
# There is no GPS receiver: the program asks whether to simulate the drive;
# its first button, "Simulate".
deadline=$((SECONDS + 30 * slow))
at=""
while [ -z "$at" ]; do
  [ $SECONDS -lt $deadline ] || fail "no question whether to simulate"
  sleep 0.2
  shot "$mode-current"
  at=$(box_button)
done
keep simulate
answer_box "$at" click "the question whether to simulate stayed after Simulate"
# shellcheck disable=SC2086
await $box_face $box_colour is "no manoeuvre box: the guidance did not start"
# shellcheck disable=SC2086
await $panel_face $panel_colour is "no navigation panel during the guidance"
sleep 1
keep guidance
[ -n "$(look button "$work/shot.xwd" $route_colour 4)" ] || fail "no route line on the map"
# The car moves: the map follows it, so the map between the manoeuvre box
# and the panel changes.
cp "$work/shot.xwd" "$work/before.xwd"
changed_after "the car did not move" 20 150 620 400
keep moving
# It arrives: the simulated drive ends at the destination, and the
# guidance with it (at 50 km/h, a few minutes of real time).
deadline=$((SECONDS + 600 * slow))
while shot "$mode-current"; do
  # shellcheck disable=SC2086
  near "$(look pixel "$work/shot.xwd" $box_face)" $box_colour || break
  kill -0 "$program" 2>/dev/null || fail "the program ended during the drive"
  [ $SECONDS -lt $deadline ] || fail "the car did not arrive within $((600 * slow)) s"
  sleep 1
done
keep arrived
rm -f "$shots/$mode-current.png"
close_program
grep -aq "Boulevard Albert 1er" "$root/SDMMC/Trovika/lochist.txt" ||
  fail "the location history does not hold the address"
# The arrival was announced at the address (within about 150 m): the
# program tells on standard error what it says. A device without the demo
# voice (espeak-ng or oggenc missing) says nothing.
if compgen -G "$root/SDMMC/Trovika/komunikaty/*/*/end_0.*" >/dev/null; then
  read -r x y < <(sed -n 's/^voice: announced end_0 for the manoeuvre at \([0-9.]*\),\([0-9.]*\)$/\1 \2/p' \
    "$work/stderr" | tail -n 1)
  [ -n "${x:-}" ] || fail "no arrival was announced"
  awk -v x="$x" -v y="$y" -v ax="$arrival_lon" -v ay="$arrival_lat" 'BEGIN {
    dx = (x - ax) * 80000; dy = (y - ay) * 111000; exit !(dx * dx + dy * dy < 150 * 150) }' ||
    fail "the car arrived at $x, $y, not at the address"
else
  echo "the device has no voice: the arrival's prompt is not checked"
fi
echo "passed: screenshots in $shots"
