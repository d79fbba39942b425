#!/usr/bin/env bash
# The program on the demo device in a real window on a virtual X display of
# its own. On the map screen "Log" asks for a GPS receiver the demo device
# does not have, in a message box over the map; while the box stands, a
# remote-control client asks "close_app". The program must end at once
# with 0, the box and the map screen under it alike, its settings saved,
# and the client's connection closed without a reply. Screenshots go to
# SHOT_DIR/close_app-<what>.png. Exits 77 (skipped) when Xvfb, xdotool,
# xwininfo or xwd is missing.
#
# Usage: tests/e2e/close-app.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/close-app.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
log_button="66 411"  # the map screen's "Log", bottom left (640x480)
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3
e2e_begin
mode=close_app
mkdir -p "$shots"
rm -f "$shots/$mode"-*.png

root=$work/root
e2e_demo_device "$root" "$build/app/trovika4" >/dev/null || fail "no demo device"
settings=$root/SDMMC/Trovika/trovika.opt
choose_remote_port
start_program "$root"
answer_until_menu click
click_until 240 468 no "the start menu stayed after BackBack"
# A box about the receiver may come a few seconds after the map.
answer_gps_box 10
shot "$mode-map"
rm -f "$settings"

tap_still $log_button
until=$((SECONDS + 30 * slow))
while shot "$mode-current"; do
  [ -n "$(box_button)" ] && break
  [ $SECONDS -lt $until ] || fail "no box after the tap on Log"
  sleep 0.2
done
still
shot "$mode-box"

# One request; "closed" when the program closed the connection without a
# reply, as close_app does.
reply=$(python3 - "$remote_port" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=30)
s.sendall(b"close_app:;")
data = s.recv(4096)
print("closed" if not data else data.decode(errors="replace"))
PY
) || fail "no remote control on port $remote_port"
[ "$reply" = closed ] || fail "close_app was answered: $reply"

until=$((SECONDS + 30 * slow))
while kill -0 "$program" 2>/dev/null; do
  if [ $SECONDS -ge $until ]; then
    shot "$mode-left" || true
    fail "the program still runs 30 s after close_app (see $mode-left.png)"
  fi
  sleep 0.2
done
status=0
wait "$program" || status=$?
program=""
[ "$status" -eq 0 ] || fail "exit code $status"
[ -s "$settings" ] || fail "the settings were not saved"
rm -f "$shots/$mode-current.png"
echo "passed: screenshots in $shots"
