#!/usr/bin/env bash
# The end-to-end helpers when the program dies during a drive. The script
# runs itself a second time as an end-to-end script would: the Monaco drive
# fed into "COM1:", the program in its window, and the loop the drive
# scripts wait in (a screenshot a second until the car arrives), during
# which the program is killed with SIGKILL. That run must fail, not take the
# failed screenshot for the end of the drive: a FAIL line naming the signal,
# the end of the program's standard error (its start-up milestones), and
# its logs kept under the build folder. Exits 77 (skipped) as the other
# end-to-end tests do.
#
# Usage: tests/e2e/program-ended.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/program-ended.sh BUILD_DIR"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_need Xvfb xdotool xwininfo xwd python3
e2e_need_osm

if [ -n "${PROGRAM_ENDED_INNER:-}" ]; then
  mkdir -p "$shots"
  e2e_begin
  drive_across_town 1
  export TROVIKA_STARTUP_TIMES=1
  start_program "$root"
  mode=drive
  shots_taken=0
  deadline=$((SECONDS + 60 * slow))
  while shot "$mode-current"; do
    shots_taken=$((shots_taken + 1))
    # Killed between two screenshots of the drive.
    if [ $shots_taken -eq 2 ]; then kill -KILL "$program"; fi
    [ $SECONDS -lt $deadline ] || fail "the drive went on after the kill"
    sleep 1
  done
  # Where the helpers used to land: the drive taken for finished.
  echo "the drive ended"
  exit 0
fi

kept=$build/e2e-logs/program-ended-drive
rm -rf "$kept"
status=0
out=$(PROGRAM_ENDED_INNER=1 "$0" "$build" 2>&1) || status=$?
rm -f "$build/e2e-shots/drive-current.png"
echo "$out" | sed 's/^/  | /'
check() { echo "$out" | grep -q "$1" || { echo "FAIL: $2"; exit 1; }; }
[ "$status" -eq 1 ] || { echo "FAIL: the run ended with $status, not 1"; exit 1; }
check '^FAIL: drive: the program ended early' "no line that the program ended early"
check '^FAIL: the program was killed by signal SIGKILL (9)$' "no line naming the signal"
# The end of the program's standard error: its milestones in the window.
echo "$out" | sed -n "/^--- the end of the program's standard error:$/,/^---$/p" |
  grep -q '^startup: first frame on screen at' ||
  { echo "FAIL: the end of the program's standard error was not printed"; exit 1; }
check "^logs kept in $kept$" "no word of where the logs are kept"
grep -q '^startup: first frame on screen at' "$kept/stderr" ||
  { echo "FAIL: the program's standard error is not kept in $kept"; exit 1; }
echo "passed: a program killed mid-drive fails the run with its signal and its logs"
