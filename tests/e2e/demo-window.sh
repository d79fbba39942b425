#!/usr/bin/env bash
# The program on a fresh demo device in a real SDL2 window (640x480) on a
# virtual X display of its own, run twice. Each run waits for the window,
# whose first screenshot must show the splash picture, then answers every
# message box of the start-up inside the window until the main view (a
# white screen) shows: the first run clicks the box's button, found in the
# screenshot by the kit's button colour; the second, with Key_BackBack bound
# to Escape (27) in its settings, presses Escape. Screenshots of every step
# go to SHOT_DIR/<run>-NN-<what>.png. A SIGTERM then ends the main view as
# closing its window does; each run must exit with 0, and the settings must
# name the kit's skin and language. Exits 77 (skipped) when Xvfb, xdotool,
# xwininfo or xwd is missing.
#
# Usage: tests/e2e/demo-window.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-$build/e2e-shots}
here=$(cd "$(dirname "$0")" && pwd)
button_colour=4A6E96  # the kit's message-box buttons (image 659)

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
    [ $SECONDS -lt $deadline ] || fail "$mode: no main view within 120 s ($count boxes answered)"
    shot "$mode-current"
    if [ "$(look share "$work/shot.xwd" FFFFFF)" -ge 90 ]; then
      break  # the main view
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
  rm -f "$shots/$mode-current.png"
  shot "$mode-$(printf '%02d' $((count + 1)))-main_view"
  [ "$count" -ge 1 ] || fail "$mode: no message box before the main view"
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
