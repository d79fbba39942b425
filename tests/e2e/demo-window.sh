#!/usr/bin/env bash
# The program on a fresh demo device in a real SDL2 window (640x480) on a
# virtual X display of its own, run twice. Each run waits for the window,
# whose first screenshot must show the splash picture, then answers every
# message box of the start-up inside the window until the start menu, which
# the map screen opens first, shows: the first run clicks the box's button,
# found in the screenshot by the kit's button colour; the second, with
# Key_BackBack bound to Escape (27) in its settings, presses Escape. Then a
# click on the menu's "BackBack" must show the map screen (the box telling
# that the demo device has no GPS receiver is answered) with its "Menu"
# button and tool bar over the map, and a click on "Menu" must open the
# start menu again. Screenshots of every step go to SHOT_DIR/<run>-NN-<what>.png.
# A SIGTERM then ends the program as closing its window does; each run must
# exit with 0, and the settings must name the kit's skin and language. Exits
# 77 (skipped) when Xvfb, xdotool, xwininfo or xwd is missing.
#
# Usage: tests/e2e/demo-window.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-$build/e2e-shots}
here=$(cd "$(dirname "$0")" && pwd)
button_colour=4A6E96  # the kit's message-box buttons (image 659)
menu_title=2C4263     # the start menu's title bar at (320, 10)
menu_bottom=243651    # its bottom bar at (20, 468)
map_button=486B93     # the map screen's "Menu" face at (66, 45)
map_bar=45678D        # its tool bar's buttons at (66, 128)
veiled_button=283C52  # the "Menu" face under a message box's veil

for tool in Xvfb xdotool xwininfo xwd python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (scripts/install-deps installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/trovika-e2e-XXXXXX")
xvfb=""
program=""
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- the program's standard error:"
  cat "$work/stderr" 2>/dev/null || true
  exit 1
}

# Xvfb takes a free display itself and names it on descriptor 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
deadline=$((SECONDS + 30))
until [ -s "$work/display" ]; do
  [ $SECONDS -lt $deadline ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display")"
mkdir -p "$shots"
rm -f "$shots"/*.png

"$build/tools/trovika_demo_device" "$work/root" "$build/app/trovika4" || fail "no demo device"
settings="$work/root/SDMMC/Trovika/trovika.opt"

# The id of the viewable top-level window titled "Trovika"; empty when none.
main_window() {
  xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Trovika": .*/\1/p' |
    while read -r id; do
      if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
        echo "$id"
      fi
    done | head -n 1
}
# The window into $work/shot.xwd, kept as SHOT_DIR/$1.png.
shot() {
  xwd -id "$window" -silent >"$work/shot.xwd" &&
    python3 "$here/xwd2png.py" "$work/shot.xwd" "$shots/$1.png"
}
look() { python3 "$here/xwdlook.py" "$@"; }
# Whether the last shot shows the start menu: its title bar and bottom bar.
is_menu() {
  [ "$(look pixel "$work/shot.xwd" 320 10)" = "$menu_title" ] &&
    [ "$(look pixel "$work/shot.xwd" 20 468)" = "$menu_bottom" ]
}
# Clicks at (x, y), then waits until is_menu answers $3 (yes or no).
click_until() {
  local x=$1 y=$2 want=$3 what=$4 until=$((SECONDS + 30))
  xdotool mousemove --window "$window" "$x" "$y" click 1
  while shot "$mode-current"; do
    if is_menu; then [ "$want" = yes ] && return 0; else [ "$want" = no ] && return 0; fi
    [ $SECONDS -lt $until ] || fail "$mode: $what"
    sleep 0.2
  done
}

# The map screen's controls in the last shot: the "Menu" button's face at
# the top left and the tool bar's buttons below it, over a map that is not
# the menu's white.
map_probes() {
  local at
  at=$(look pixel "$work/shot.xwd" 66 45)
  [ "$at" = "$map_button" ] || fail "$mode: no Menu button on the map ($at)"
  at=$(look pixel "$work/shot.xwd" 66 128)
  [ "$at" = "$map_bar" ] || fail "$mode: no tool bar on the map ($at)"
  [ "$(look share "$work/shot.xwd" FFFFFF)" -lt 50 ] || fail "$mode: the map screen is blank"
}
# The map screen tells once, 3 s after it opens, that the demo device has no
# GPS receiver: waits up to 10 s for that box and answers it.
answer_gps_box() {
  local at until=$((SECONDS + 10))
  while shot "$mode-current"; do
    at=""
    if [ "$(look pixel "$work/shot.xwd" 66 45)" = "$veiled_button" ]; then
      at=$(look button "$work/shot.xwd" "$button_colour" 100)
    fi
    if [ -n "$at" ]; then
      cp "$shots/$mode-current.png" "$shots/$mode-gps_box.png"
      xdotool mousemove --window "$window" ${at% *} ${at#* } click 1
      local gone=$((SECONDS + 30))
      while shot "$mode-current" && [ "$(look pixel "$work/shot.xwd" 66 45)" = "$veiled_button" ]; do
        [ $SECONDS -lt $gone ] || fail "$mode: the GPS box stayed after its answer"
        sleep 0.2
      done
      return 0
    fi
    [ $SECONDS -lt $until ] || return 0
    sleep 0.2
  done
}

# One run: "click" answers each box with its button, "escape" with Escape.
run() {
  local mode=$1 count=0
  env -u TROVIKA_HEADLESS TROVIKA_ROOT="$work/root" TROVIKA_SCREEN=640x480 \
    TROVIKA_INSTANCE_NAME="trovika-e2e-$$" "$work/root/SDMMC/Trovika/trovika4" \
    >"$work/stdout" 2>"$work/stderr" &
  program=$!
  window=""
  local deadline=$((SECONDS + 60))
  until [ -n "$window" ]; do
    kill -0 "$program" 2>/dev/null || fail "the program ended before its window showed"
    [ $SECONDS -lt $deadline ] || fail "no window within 60 s"
    sleep 0.1
    window=$(main_window)
  done
  # The first picture painted is the splash: its road (grey 505050 in the
  # first picture, 707070 in the still one; 2D2D2D or 3F3F3F when a box's
  # veil already lies over it) covers a good part of it. Before the first
  # paint the window is black.
  local road=0
  while shot "$mode-00-splash" && [ "$(look share "$work/shot.xwd" 000000)" -ge 99 ]; do
    [ $SECONDS -lt $deadline ] || fail "$mode: the window stayed black"
    sleep 0.1
  done
  for grey in 505050 707070 2D2D2D 3F3F3F; do
    road=$((road + $(look share "$work/shot.xwd" $grey)))
  done
  [ "$road" -ge 5 ] || fail "$mode: the first picture is not the splash"

  deadline=$((SECONDS + 120))
  while :; do
    kill -0 "$program" 2>/dev/null || fail "$mode: the program ended during the start-up"
    [ $SECONDS -lt $deadline ] || fail "$mode: no start menu within 120 s ($count boxes answered)"
    shot "$mode-current"
    if is_menu; then
      break  # the map screen opens the start menu first
    fi
    local at
    at=$(look button "$work/shot.xwd" "$button_colour" 100)
    if [ -z "$at" ]; then
      sleep 0.2
      continue
    fi
    count=$((count + 1))
    cp "$shots/$mode-current.png" "$shots/$mode-$(printf '%02d' "$count")-box.png"
    echo "$mode: box $count, button at $at"
    if [ "$mode" = click ]; then
      xdotool mousemove --window "$window" ${at% *} ${at#* } click 1
    else
      xdotool windowfocus --sync "$window" key Escape
    fi
    # Wait until that box is gone, so that no answer reaches the next screen.
    local gone=$((SECONDS + 30))
    while shot "$mode-current" && [ "$(look button "$work/shot.xwd" "$button_colour" 100)" = "$at" ]; do
      [ $SECONDS -lt $gone ] || fail "$mode: box $count stayed after its answer"
      sleep 0.2
    done
  done
  shot "$mode-$(printf '%02d' $((count + 1)))-menu"
  [ "$count" -ge 1 ] || fail "$mode: no message box before the start menu"
  # "BackBack" (the second quarter of the bottom bar) shows the map screen.
  click_until 240 468 no "the start menu stayed after BackBack"
  answer_gps_box
  shot "$mode-$(printf '%02d' $((count + 2)))-map"
  map_probes
  # The map screen's "Menu" (top left) opens the start menu again.
  click_until 66 45 yes "Menu did not open the start menu"
  shot "$mode-$(printf '%02d' $((count + 3)))-menu_again"
  click_until 240 468 no "the start menu stayed after BackBack"
  rm -f "$shots/$mode-current.png"
  kill -TERM "$program"
  local status=0
  wait "$program" || status=$?
  program=""
  [ "$status" -eq 0 ] || fail "$mode: exit code $status"
  echo "$mode: $count boxes answered"
}

run click
grep -aq "^UISkin=Trovika.pak" "$settings" || fail "UISkin is not Trovika.pak"
grep -aq "^UILanguage=en_GB" "$settings" || fail "UILanguage is not en_GB"
# Escape (27) as the one-back key: it ends the top dialog with Back.
sed -i 's/^\[KeyBindings\]\r$/[KeyBindings]\r\nKey_BackBack=27\r/' "$settings"
grep -aq "^Key_BackBack=27" "$settings" || fail "cannot bind Escape in the settings"
run escape
echo "passed: screenshots in $shots"
