#!/usr/bin/env bash
# The program on a fresh demo device in a real SDL2 window (640x480) on a
# virtual X display of its own. Waits for the window and for every message
# box of the start-up, takes a screenshot of each (SHOT_DIR/NN-title.png),
# answers each box with the Return key until the start-up's last one (the
# welcome message), then ends the main view with a SIGTERM as closing its
# window does, and checks the exit code 0 and that the settings name the
# kit's skin and language. Exits 77 (skipped) when Xvfb, xdotool,
# xwininfo or xwd is missing.
#
# Usage: tests/e2e/demo-window.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-$build/e2e-shots}
here=$(cd "$(dirname "$0")" && pwd)
expected_last="Welcome"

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
env -u TROVIKA_HEADLESS TROVIKA_ROOT="$work/root" TROVIKA_SCREEN=640x480 \
  TROVIKA_INSTANCE_NAME="trovika-e2e-$$" "$work/root/SDMMC/Trovika/trovika4" \
  >"$work/stdout" 2>"$work/stderr" &
program=$!

# "id title" of every viewable top-level window.
windows() {
  xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "\(.*\)": .*/\1 \2/p' |
    while read -r id title; do
      if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
        echo "$id $title"
      fi
    done
}
shot() {
  xwd -root -silent >"$work/shot.xwd" && python3 "$here/xwd2png.py" "$work/shot.xwd" "$shots/$1.png"
}

# The main window first.
deadline=$((SECONDS + 60))
until windows | grep -q " Trovika$"; do
  kill -0 "$program" 2>/dev/null || fail "the program ended before its window showed"
  [ $SECONDS -lt $deadline ] || fail "no window within 60 s"
  sleep 0.2
done
shot "00-window"

# Then every box, answered in turn, until the program ends.
count=0
last=""
deadline=$((SECONDS + 120))
while kill -0 "$program" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the program neither ended nor showed a box (last box: $last)"
  box=$(windows | grep -v " Trovika$" | head -n 1 || true)
  if [ -z "$box" ]; then
    sleep 0.2
    continue
  fi
  id=${box%% *}
  last=${box#* }
  count=$((count + 1))
  echo "box $count: $last"
  case "$last" in *"startup error"*) fail "start-up error box: $last" ;; esac
  shot "$(printf '%02d' "$count")-${last// /_}"
  xdotool windowfocus --sync "$id" key Return
  until ! xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; do
    [ $SECONDS -lt $deadline ] || fail "box \"$last\" stayed after Return"
    sleep 0.1
  done
  if [ "$last" = "$expected_last" ]; then
    shot "$(printf '%02d' $((count + 1)))-main_view"
    kill -TERM "$program"
  fi
done

status=0
wait "$program" || status=$?
program=""
[ "$status" -eq 0 ] || fail "exit code $status"
[ "$last" = "$expected_last" ] || fail "the last box is \"$last\", not \"$expected_last\""
settings="$work/root/SDMMC/Trovika/trovika.opt"
grep -aq "^UISkin=Trovika.pak" "$settings" || fail "UISkin is not Trovika.pak"
grep -aq "^UILanguage=en_GB" "$settings" || fail "UILanguage is not en_GB"
echo "passed: $count boxes answered; screenshots in $shots"
