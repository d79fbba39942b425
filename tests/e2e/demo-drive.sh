#!/usr/bin/env bash
# The whole demo drive as the README's run command starts it (scripts/demo-drive,
# what `scripts/run-demo --drive 10` runs after building, here at five times
# real time) in a real 640x480 SDL2 window on a virtual X display of its own,
# with SDL's disk audio driver writing what the speaker plays into a file.
# Everything is done as a user does it: the start-up's box is answered, the
# start menu's "Route" opens the route menu, "Route files" offers "Load route",
# whose file chooser lists "drive.trs" of the add-ins folder to load,
# OK calculates the route, the map screen's "Log"
# starts the track log. Meanwhile the car stands at the start; then it is
# told to set off (SIGUSR1 to the feeder), and the program's question
# whether to go on from the position is answered "Yes", which starts the
# guidance. Partway, the map is dragged (which stops following and shows
# the tool bar), "3D" is tapped and then "Follow": the rest of the drive is
# seen in the perspective view. The window is shot all along the drive; then
# - the map area is not blank and changes as the vehicle moves, in the flat
#   view and in the perspective one,
# - the perspective shots show the sky at the top and the buildings standing
#   (their walls in the shades the 3D map gives them), the flat ones neither,
# - the text of the manoeuvre box changes at least three times,
# - a tap on the navigation panel's time, once the guidance shows, changes
#   it from the time left to the arrival clock,
# - the speed-limit sign shows once the car is on a road with a limit, after
#   roads without one (the Monaco extract carries no "turn:lanes" for the
#   lane assistant to show),
# - the drive's detour (where, along the drive, the plan says it leaves the
#   route and rejoins it) makes the program recalculate the route: its
#   standard error names each recalculation with where it started,
# - arrival ends the guidance: the manoeuvre box and the navigation panel
#   go and stay away for the last shots, and the destination's prompt
#   ("end_0") is among the prompts played, and no guidance prompt is said
#   twice for one manoeuvre,
# - the audio file holds sound, as much as the prompts make that the
#   program says it played (its standard error names each with its length),
# - a SIGTERM to the drive (the run command) is passed on to the program,
#   which ends as closing the window does, with 0,
# - the settings file and a track log in the logs folder are written, and
#   the track log, converted to GPX (trovika_track_gpx), is well-formed and
#   holds the drive: enough points, every one near the drive's NMEA log.
# Screenshots of the start, mid-drive (flat), in 3D and at arrival go to
# SHOT_DIR/drive-NN-<what>.png. Exits 77 (skipped) when Xvfb, xdotool,
# xwininfo, xwd, xmllint or the Monaco extract (data/monaco.osm.pbf) is
# missing.
#
# Usage: tests/e2e/demo-drive.sh BUILD_DIR [SHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: tests/e2e/demo-drive.sh BUILD_DIR [SHOT_DIR]"
# shellcheck source=scripts/arguments.sh
. "$here/../../scripts/arguments.sh"
build_and_shots "$@"
repo=$(cd "$here/../.." && pwd)
# The drive is played at half the run command's pace: its fixes come in real
# time whatever the machine's load, and on two busy cores the switch to 3D
# alone takes seconds of it, which at ten times real time left the 3D view
# a drive already over.
factor=5
# The car stands at the start (for up to that many seconds after the program
# opened the port) until the route is loaded and the log started; then the
# feeder is told to set off (SIGUSR1).
park=600
box_button="139 263"    # the button of the start-up's box
body_at="560 285"       # the box's body beside it (the start menu's "Exit")
route_button="478 150"  # the start menu's "Route"
files_button="398 457"  # the route menu's "Route files"
load_row="296 152"      # the load/save choice's "Load route"
file_row="300 80"       # the file chooser's first file (drive)
ok_button="560 457"     # the route menu's OK, and the file chooser's
chooser_bar=F3F7FC      # the file chooser's scroll bar at (600, 80)
log_button="66 376"     # the map screen's "Log" (GPS track log)
yes_button="262 300"    # "Yes" of the question whether to go on
route_menu=22344E       # the route menu's title bar at (66, 45)
map_button=3C5C81       # the map screen's "Menu" face at (24, 45), left of its caption
bar_colour=3A587C       # the map screen's tool bar buttons' face (the view toggle at $view_face)
panel_text="150 100 330 145"  # the manoeuvre box's distance and unit
map_area="140 60 640 400"    # the map right of the tool bar
# The view: a drag on the map shows the tool bar, whose "3D" switches the
# view and "Follow" follows the car again.
map_drag="400 150 440 170"
view_button="66 263"
view_face="30 263"       # on the face of "3D", clear of its word
follow_button="66 173"
sky=90CAFF               # the perspective map's sky, partway down
sky_band="340 0 490 40"  # between the manoeuvre box and the battery
building=C8B8B0          # the buildings' colour in the map set's style
land=F2F0E8              # the land's
box_face="160 100"       # inside the manoeuvre box during guidance
box_colour=4D739D
panel_face="540 440"     # the navigation panel's button during guidance
panel_colour=496C94
time_field="390 425"     # the panel's time: a tap switches it to the arrival clock
time_unit="330 452 450 476"  # the panel's time unit ("min"; none beside a clock)
sign_ring="503 143"      # on the red ring of the speed-limit sign
sign_red=D02020
# shellcheck source=lib.sh
. "$here/lib.sh"

e2e_need Xvfb xdotool xwininfo xwd python3 xmllint
e2e_need_osm
e2e_begin
mode=drive
mkdir -p "$shots"
rm -f "$shots/$mode"-*.png
root=$work/root
folder=$root/SDMMC/Trovika
e2e_demo_device --osm "$osm" "$root" "$build/app/trovika4" >/dev/null ||
  fail "no demo device"

# The run command's drive, in a process group of its own so that the feeder
# goes with it; $program is the program itself once its window shows. The
# receiver's clock starts in late morning: after sunset at the fixes the
# program would change to the night colours, and the test looks for day's.
env -u TROVIKA_HEADLESS TROVIKA_ROOT="$root" TROVIKA_SCREEN=640x480 \
  TROVIKA_INSTANCE_NAME="trovika-e2e-$$" TROVIKA_DRIVE_PARK=$park TROVIKA_DRIVE_CLOCK=11:00 \
  TROVIKA_AUDIO=sdl SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
  setsid "$repo/scripts/demo-drive" "$build" "$root" $factor >"$work/stdout" 2>"$work/stderr" &
drive=$!
e2e_cleanup_hook() { kill -- -"$drive" 2>/dev/null || true; }
window=""
deadline=$((SECONDS + 90 * slow))
until [ -n "$window" ]; do
  kill -0 "$drive" 2>/dev/null || fail "the drive ended before the window showed"
  [ $SECONDS -lt $deadline ] || fail "no window within $((90 * slow)) s"
  sleep 0.2
  window=$(main_window)
done
program=$(pgrep -P "$drive" -x trovika4) || fail "no program under the drive"
started=$SECONDS

# Shoots until the pixel at ($1, $2) is $3 (or, with $4 = not, is not; near,
# is within 24 of it in each channel; far, is not), for up to 30 s.
await_pixel() {
  local x=$1 y=$2 want=$3 how=${4:-is} what=$5 until=$((SECONDS + 30 * slow)) at
  while xwd -id "$window" -silent >"$work/shot.xwd"; do
    at=$(fast_pixel "$work/shot.xwd" "$x" "$y")
    case $how in
      is) [ "$at" = "$want" ] && return 0 ;;
      not) [ "$at" != "$want" ] && return 0 ;;
      near) near "$at" "$want" && return 0 ;;
      far) near "$at" "$want" || return 0 ;;
    esac
    kill -0 "$program" 2>/dev/null || fail "the program ended: $what"
    [ $SECONDS -lt $until ] || fail "$what (at ($x, $y): $at)"
    sleep 0.1
  done
}
tap() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# The colour RRGGBB at ($2, $3) of the xwd file $1, without Python (whose
# start-up is too slow to keep up with the drive): every screenshot of the
# window shares the first one's header, read once; a 32-bit LSB-first
# ZPixmap is read here, anything else by xwdlook.py.
xwd_layout=""
fast_pixel() {
  if [ -z "$xwd_layout" ]; then
    # header size, byte order, bits per pixel, bytes per line, colours
    xwd_layout=$(od -An -tu1 -N80 "$1" | tr -s ' \n' ' ' | awk '{
      for (i = 0; i < 20; i++) f[i] = $(4 * i + 1) * 16777216 + $(4 * i + 2) * 65536 + $(4 * i + 3) * 256 + $(4 * i + 4)
      print f[0] + 12 * f[19], f[7], f[11], f[12] }')
  fi
  local start order bits line
  read -r start order bits line <<<"$xwd_layout"
  if [ "$order" != 0 ] || [ "$bits" != 32 ]; then
    look pixel "$1" "$2" "$3"
    return
  fi
  od -An -tx1 -j $((start + $3 * line + $2 * 4)) -N3 "$1" | awk '{ print toupper($3 $2 $1) }'
}

# The start-up's box (the welcome of the demo device) is answered with its
# button until the start menu shows.
boxes=0
deadline=$((SECONDS + 120 * slow))
while :; do
  kill -0 "$program" 2>/dev/null || fail "the program ended during the start-up"
  [ $SECONDS -lt $deadline ] || fail "no start menu within $((120 * slow)) s ($boxes boxes answered)"
  xwd -id "$window" -silent >"$work/shot.xwd" || fail "no screenshot"
  if [ "$(fast_pixel "$work/shot.xwd" 320 10)" = "$menu_title" ] &&
    [ "$(fast_pixel "$work/shot.xwd" 20 468)" = "$menu_bottom" ]; then
    break
  fi
  # A box that is still opening (its picture grows from the middle) may not
  # take the tap yet: it is tapped again if it stays. A slow program (under
  # a sanitizer, on a loaded machine) may take seconds to take the box down,
  # and a second tap would reach the start menu behind it ("Options" lies
  # under the box's button), so the tap is repeated only after 10 s. The
  # start menu grows into place: while it does, its buttons lie under the
  # box's place, so a box is told by its dark body beside the button too.
  # shellcheck disable=SC2086
  at=$(fast_pixel "$work/shot.xwd" $box_button)
  # shellcheck disable=SC2086
  if near "$at" "$button_colour" && near "$(fast_pixel "$work/shot.xwd" $body_at)" "$box_body"; then
    # A frame of the start menu growing over the map can show the same two
    # colours there: a box is one that stands still, the same a moment later.
    # shellcheck disable=SC2086
    body=$(fast_pixel "$work/shot.xwd" $body_at)
    sleep 0.3
    xwd -id "$window" -silent >"$work/shot.xwd" || fail "no screenshot"
    # shellcheck disable=SC2086
    if [ "$(fast_pixel "$work/shot.xwd" $box_button)" != "$at" ] ||
      [ "$(fast_pixel "$work/shot.xwd" $body_at)" != "$body" ]; then
      continue
    fi
    boxes=$((boxes + 1))
    python3 "$here/xwd2png.py" "$work/shot.xwd" "$shots/$mode-$(printf '%02d' $boxes)-box.png"
    # shellcheck disable=SC2086
    tap $box_button
    gone=$((SECONDS + 10))
    # shellcheck disable=SC2086
    while [ $SECONDS -lt $gone ] && xwd -id "$window" -silent >"$work/shot.xwd" &&
      [ "$(fast_pixel "$work/shot.xwd" $box_button)" = "$at" ]; do
      sleep 0.2
    done
    continue
  fi
  sleep 0.2
done
shot "$mode-$(printf '%02d' $((boxes + 1)))-menu"
# shellcheck disable=SC2086
tap_still $route_button
await_pixel 66 45 $route_menu is "no route menu after Route"
shot "$mode-$(printf '%02d' $((boxes + 2)))-route_menu"
# shellcheck disable=SC2086
tap_still $files_button
await_pixel 300 45 $route_menu not "no load/save choice after Route files"
shot "$mode-$(printf '%02d' $((boxes + 3)))-route_file"
# shellcheck disable=SC2086
tap_still $load_row
await_pixel 600 80 $chooser_bar near "no file chooser after Load route"
# shellcheck disable=SC2086
tap_still $file_row
# shellcheck disable=SC2086
tap_still $ok_button
await_pixel 600 80 $chooser_bar far "the file chooser stayed after its OK"
# shellcheck disable=SC2086
tap_still $ok_button
await_pixel 24 45 $map_button is "no map after the route menu's OK"
# "Log" starts the track log; a tap while the map screen is still busy
# may go unheard, so it is tapped again after 5 s without a log.
logs=$folder/LOGS
taps=0
until compgen -G "$logs/*.glog" >/dev/null; do
  if [ $((taps % 25)) -eq 0 ]; then
    if [ $taps -ge 100 ]; then
      shot "$mode-failed"
      fail "Log started no track log in $logs"
    fi
    # shellcheck disable=SC2086
    tap $log_button
  fi
  taps=$((taps + 1))
  sleep 0.2
done
shot "$mode-$(printf '%02d' $((boxes + 4)))-start"
echo "$mode: route and log set up $((SECONDS - started)) s after the window showed"

# The drive: once the car has set off, the program asks whether to go on
# from where it is; "Yes" starts the guidance. The window is shot into
# numbered xwd files until the feeder has played the whole log (the drive
# lasts duration / factor seconds) and a little after.
# The view is switched once the car is back on the route after its detour
# (or halfway without one): while the map is not followed and the first 3D
# frames are drawn, fixes may pass unseen by guidance, which would leave
# the detour to chance. When that is, in seconds after setting off, comes
# from the drive's fixes (one a second, played at $factor times real time).
view_at=$(python3 - "$work/stdout" "$root/drive.nmea" $factor <<'EOF'
import math
import re
import sys

plan = re.search(r"off the route from \d+ m to (\d+) m", open(sys.argv[1]).read())
lines = [line.split(",") for line in open(sys.argv[2]) if line.split(",")[0].endswith("RMC")]
at = len(lines) // 2
if plan:
    driven, last = 0.0, None
    for i, f in enumerate(lines):
        if f[2] != "A":
            continue
        fix = (int(f[3][:2]) + float(f[3][2:]) / 60, int(f[5][:3]) + float(f[5][3:]) / 60)
        if last:
            driven += 111320 * math.hypot(fix[0] - last[0],
                                          (fix[1] - last[1]) * math.cos(math.radians(fix[0])))
        last = fix
        if driven > int(plan.group(1)) + 50:
            at = i
            break
print(math.ceil(at / float(sys.argv[3])) + 1)
EOF
) || fail "no time to switch the view"
feeder=$(pgrep -P "$drive" -f "drive_nmea feed") || fail "no feeder under the drive"
kill -USR1 "$feeder"
set_off=$SECONDS
n=0
flat_shots=""
clock_tapped=""
answered=no
ended=""
deadline=$((SECONDS + 120 * slow))
while :; do
  kill -0 "$program" 2>/dev/null || fail "the program ended while driving"
  [ $SECONDS -lt $deadline ] || fail "the drive did not end in time"
  xwd -id "$window" -silent >"$work/shot.xwd" || fail "no screenshot"
  # A box veils the map: the question (its buttons' faces are the kit's).
  if near "$(fast_pixel "$work/shot.xwd" 24 45)" "$veiled_button"; then
    [ $answered = no ] || fail "a second box while driving"
    python3 "$here/xwd2png.py" "$work/shot.xwd" "$shots/$mode-go_on.png"
    # shellcheck disable=SC2086
    tap $yes_button
    answered=yes
    await_pixel 24 45 "$veiled_button" far "the question stayed after Yes"
    continue
  fi
  if [ $answered = yes ]; then
    n=$((n + 1))
    cp "$work/shot.xwd" "$work/drive-$(printf '%03d' $n).xwd"
    # Once the guidance shows, the driver taps the panel's time to see when
    # the car will arrive instead of how long it takes.
    # shellcheck disable=SC2086
    if [ -z "$clock_tapped" ] && near "$(fast_pixel "$work/shot.xwd" $panel_face)" $panel_colour &&
      near "$(fast_pixel "$work/shot.xwd" $box_face)" $box_colour; then
      tap $time_field
      clock_tapped=$n
    fi
    # A program slower than the feeder still sees the detour when the time
    # has come: the view waits for its recalculation a few seconds more,
    # and for four shots of the flat map, which a slow start of the
    # guidance leaves to take.
    if [ -z "$flat_shots" ] && [ $n -ge 4 ] && [ $((SECONDS - set_off)) -ge "$view_at" ] &&
      { grep -q '^route: recalculated' "$work/stderr" ||
        [ $((SECONDS - set_off)) -ge $((view_at + 8)) ]; }; then
      flat_shots=$n
      # shellcheck disable=SC2086
      set -- $map_drag
      xdotool mousemove --window "$window" "$1" "$2" mousedown 1 \
        mousemove --window "$window" $((($1 + $3) / 2)) $((($2 + $4) / 2)) \
        mousemove --window "$window" "$3" "$4" mouseup 1
      # shellcheck disable=SC2086
      await_pixel $view_face "$bar_colour" near "no tool bar after dragging the map"
      # shellcheck disable=SC2086
      tap $view_button
      await_pixel 420 20 "$sky" near "no sky after 3D"
      # shellcheck disable=SC2086
      tap $follow_button
      # Following hides the tool bar again while guidance runs; once the car
      # has arrived (a machine too busy to keep up starts guidance late),
      # the map screen keeps it. A busy program may not have taken the tap
      # yet: it is tapped again every 5 s while the tool bar stays.
      until=$((SECONDS + 30 * slow)) again=$((SECONDS + 5))
      while xwd -id "$window" -silent >"$work/shot.xwd"; do
        # shellcheck disable=SC2086
        near "$(fast_pixel "$work/shot.xwd" $view_face)" "$bar_colour" || break
        # shellcheck disable=SC2086
        near "$(fast_pixel "$work/shot.xwd" $box_face)" "$box_colour" || break
        [ $SECONDS -lt $until ] || fail "the tool bar stayed after Follow"
        if [ $SECONDS -ge $again ]; then
          # shellcheck disable=SC2086
          tap $follow_button
          again=$((SECONDS + 5))
        fi
        sleep 0.1
      done
    fi
  fi
  if [ -z "$ended" ] && ! kill -0 "$feeder" 2>/dev/null; then
    ended=$SECONDS
  fi
  if [ -n "$ended" ] && [ $((SECONDS - ended)) -ge 3 ]; then break; fi
done
[ $answered = yes ] || fail "the program never asked whether to go on from the position"
[ -n "$flat_shots" ] || fail "the drive ended before the view was switched"
if [ "$flat_shots" -lt 4 ] || [ $n -lt $((flat_shots + 4)) ]; then
  fail "only $flat_shots shots of the drive in 2D and $((n - flat_shots)) in 3D"
fi
drive_shot() { echo "$work/drive-$(printf '%03d' "$1").xwd"; }
flat=() perspective=()
for ((i = 1; i <= n; i++)); do
  if [ $i -le $flat_shots ]; then flat+=("$(drive_shot $i)"); else perspective+=("$(drive_shot $i)"); fi
done
python3 "$here/xwd2png.py" "$(drive_shot $((flat_shots / 2)))" \
  "$shots/$mode-$(printf '%02d' $((boxes + 5)))-mid_drive.png"
python3 "$here/xwd2png.py" "$(drive_shot $(((flat_shots + n) / 2)))" \
  "$shots/$mode-$(printf '%02d' $((boxes + 6)))-3d.png"
python3 "$here/xwd2png.py" "$(drive_shot $n)" \
  "$shots/$mode-$(printf '%02d' $((boxes + 7)))-arrival.png"
rm -f "$shots/$mode-current.png"

# The map area: never blank, and changing from shot to shot while driving.
for i in 1 $((n / 2)) $n; do
  this=$work/drive-$(printf '%03d' "$i").xwd
  [ "$(look share "$this" FFFFFF)" -lt 50 ] || fail "the map was blank in shot $i of $n"
done
# shellcheck disable=SC2086
moves=$(look changes $map_area 5 "${flat[@]}")
[ "$moves" -ge 3 ] || fail "the flat map changed only $moves times in ${#flat[@]} shots"
# shellcheck disable=SC2086
moves3d=$(look changes $map_area 5 "${perspective[@]}")
[ "$moves3d" -ge 3 ] || fail "the 3D map changed only $moves3d times in ${#perspective[@]} shots"
# The perspective view: its sky fills the top between the manoeuvre box and
# the battery (a blue paling towards the horizon), and the buildings stand
# up, their walls in the style's colour shaded by the way they face (0.7 to
# 1 of it) and laid at alpha 190 over the land, 3 % of the map area on
# average (less where the view looks over the sea). The flat view shows
# neither: it fills the buildings' outlines in the plain colour. Of the map
# area, every other pixel of every other row is counted.
# shellcheck disable=SC2086
python3 - "$here" "$building" "$land" "$sky_band" "$map_area" \
  "$(drive_shot 1)" "$(drive_shot $flat_shots)" -- "$(drive_shot $((flat_shots + 1)))" \
  "$(drive_shot $(((flat_shots + n) / 2)))" "$(drive_shot $n)" <<'EOF' || fail "the 3D view"
import sys

sys.path.insert(0, sys.argv[1])
from xwdlook import crop, read  # noqa: E402

building, land = (bytes.fromhex(sys.argv[i]) for i in (2, 3))
sky_band, map_area = (tuple(map(int, sys.argv[i].split())) for i in (4, 5))
shots = sys.argv[6:]
flat, perspective = shots[:shots.index("--")], shots[shots.index("--") + 1:]
alpha = 190 / 255
walls = {tuple(round(alpha * f / 100 * b + (1 - alpha) * l) for b, l in zip(building, land))
         for f in range(70, 101)}


def shares(path):
    image = read(path)
    band = b"".join(crop(image, *sky_band))
    sky = sum(1 for r, g, b in zip(band[0::3], band[1::3], band[2::3])
              if 0x70 <= r <= 0xA0 and 0xB0 <= g <= 0xE0 and b >= 0xF0)
    seen = lit = 0
    for row in crop(image, *map_area)[::2]:
        for i in range(0, len(row), 6):
            seen += 1
            lit += any(all(abs(p - w) <= 2 for p, w in zip(row[i:i + 3], wall)) for wall in walls)
    return 100 * sky // max(len(band) // 3, 1), 100 * lit / max(seen, 1)


looks = {name: [shares(p) for p in paths] for name, paths in (("flat", flat), ("3D", perspective))}
for name, found in looks.items():
    print("drive: %s shots: sky %s %%, building walls %s %%" % (
        name, " ".join("%d" % s for s, _ in found), " ".join("%.1f" % w for _, w in found)))
if any(s >= 10 or w >= 1 for s, w in looks["flat"]):
    sys.exit("sky or standing buildings in the flat view")
if any(s < 90 for s, _ in looks["3D"]):
    sys.exit("no sky at the top of the 3D view")
if sum(w for _, w in looks["3D"]) < 3 * len(looks["3D"]):
    sys.exit("too few building walls in the 3D view")
EOF
# The arrival clock: the shot before the tap on the panel's time shows the
# time left with its unit, the last flat shot of the guidance the clock,
# with no unit beside it (white text on the panel's blue).
[ -n "$clock_tapped" ] && [ "$clock_tapped" -lt "$flat_shots" ] ||
  fail "the guidance showed too late to tap the panel's time"
# shellcheck disable=SC2086
python3 - "$here" "$time_unit" "$(drive_shot $clock_tapped)" "$(drive_shot $flat_shots)" <<'EOF' ||
import sys

sys.path.insert(0, sys.argv[1])
from xwdlook import crop, read  # noqa: E402

box = tuple(map(int, sys.argv[2].split()))


def white(path):
    rows = crop(read(path), *box)
    return sum(1 for row in rows for i in range(0, len(row), 3) if min(row[i:i + 3]) >= 0xE0)


before, after = white(sys.argv[3]), white(sys.argv[4])
print("drive: white pixels of the time unit: %d before the tap, %d after" % (before, after))
if before < 10 or after > 0:
    sys.exit(1)
EOF
  fail "the panel's time did not change to the arrival clock"
# The manoeuvre box's text: the number of times it changed.
# shellcheck disable=SC2086
changes=$(look changes $panel_text 0 "$work"/drive-*.xwd)
[ "$changes" -ge 3 ] || fail "the manoeuvre box's text changed $changes times, not 3"
echo "$mode: $n shots, the map moved in $moves flat and $moves3d in 3D," \
  "the manoeuvre text changed $changes times"

# The speed-limit sign: hidden on the roads without a limit the drive
# starts on, shown once it reaches one with a limit.
signs=""
for ((i = 1; i <= n; i++)); do
  # shellcheck disable=SC2086
  if [ "$(fast_pixel "$(drive_shot $i)" $sign_ring)" = $sign_red ]; then signs+=S; else signs+=-; fi
done
echo "$mode: the speed-limit sign by shot: $signs"
[[ $signs == -*S* ]] || fail "the speed-limit sign did not come on along the drive ($signs)"

# Arrival ends the guidance: the manoeuvre box and the navigation panel
# show once the route is calculated from where the car is (a shot or two
# after "Yes"), and from some shot on they are gone for good, for the last
# three shots at least.
guided=""
for ((i = 1; i <= n; i++)); do
  # shellcheck disable=SC2086
  if near "$(fast_pixel "$(drive_shot $i)" $box_face)" $box_colour &&
    near "$(fast_pixel "$(drive_shot $i)" $panel_face)" $panel_colour; then
    guided+=G
  else
    guided+=-
  fi
done
echo "$mode: guidance by shot: $guided"
[[ $guided =~ ^-*G+---+$ ]] || fail "the guidance did not end once at arrival ($guided)"

# The speaker has said all once no prompt was told for 3 s: what the mixer
# has rendered reaches the audio file within a second.
told=$(grep -c "^voice: played" "$work/stderr" || true)
quiet=$SECONDS
deadline=$((SECONDS + 30))
while [ $((SECONDS - quiet)) -lt 3 ] && [ $SECONDS -lt $deadline ]; do
  sleep 0.5
  now=$(grep -c "^voice: played" "$work/stderr" || true)
  if [ "$now" != "$told" ]; then
    told=$now
    quiet=$SECONDS
  fi
done

# The detour recalculates: one recalculation at least started where the
# drive was off the route (the plan names that stretch by the distance
# driven; the program names where each calculation started, placed here by
# the nearest fix of the drive; a recalculation may come up to 100 m after
# the rejoining, as the car moves on while the program notices). Others do
# not count: after the tunnel the first fix lies far along the route. The
# guidance starts from where the car is once the program has seen it drive
# for 20 positions: on a machine too busy to keep up with the drive's pace
# that is past where the drive leaves the planned roads (the plan
# tells; a street beside the route, not yet off it, may come first), and
# from there the program may well plan the drive's own way round: that is
# told and not held against the program.
python3 - "$work/stdout" "$work/stderr" "$root/drive.nmea" <<'EOF' || fail "the detour did not recalculate"
import math
import re
import sys

plan_text = open(sys.argv[1]).read()
plan = re.search(r"off the route from (\d+) m to (\d+) m", plan_text)
roads = re.search(r"off the planned roads from (\d+) m", plan_text)
told = re.findall(r"^route: (re)?calculated (?:(\d+) m off the route at|from) ([-0-9.]+),([-0-9.]+)$",
                  open(sys.argv[2]).read(), re.M)


def metres(a, b):
    dy = (a[1] - b[1]) * 111320
    dx = (a[0] - b[0]) * 111320 * math.cos(math.radians(a[1]))
    return math.hypot(dx, dy)


fixes = []  # (lon, lat), metres driven
for line in open(sys.argv[3]):
    f = line.split(",")
    if f[0].endswith("RMC") and f[2] == "A":
        fix = (int(f[5][:3]) + float(f[5][3:]) / 60, int(f[3][:2]) + float(f[3][2:]) / 60)
        fixes.append((fix, fixes[-1][1] + metres(fixes[-1][0], fix) if fixes else 0.0))
started = None
found = []  # metres driven, metres off the route, metres from that fix
# The program tells its calculations in the order it drove: each is placed
# at the first fix after the previous one's that lies where it started (the
# detour comes back near stretches driven before and after it), else at the
# nearest fix after it.
first = 0
for again, off, lon, lat in told:
    where = (float(lon), float(lat))
    later = range(first, len(fixes))
    at = next((i for i in later if metres(fixes[i][0], where) <= 30),
              min(later, key=lambda i: metres(fixes[i][0], where), default=len(fixes) - 1))
    first = at
    fix, driven = fixes[at]
    if again:
        found.append((round(driven), int(off), round(metres(fix, where))))
    else:
        started = round(driven)
print("drive: guidance from %s m driven, recalculated at %s (m driven, m off the route,"
      " m from the drive)" % (started, found))
if not plan:
    sys.exit("the drive plans no detour")
leave, rejoin = int(plan.group(1)), int(plan.group(2))
diverge = int(roads.group(1)) if roads else leave
if started is None:
    sys.exit("no calculation told")
if started >= diverge:
    print("drive: the guidance started past where the drive leaves the planned roads (%d m),"
          " from where the program may plan the drive's own way: its recalculation is not"
          " checked" % diverge)
# A calculation is placed at the first fix within 30 m of where it was told,
# so one told just past the point of leaving may be placed up to 30 m before.
elif not any(leave - 30 <= driven <= rejoin + 100 and near <= 50 for driven, _, near in found):
    sys.exit("no recalculation between %d m and %d m driven" % (leave, rejoin))
EOF
grep -q '^voice: played .*[\/]end_0\.[a-z]* [0-9]* ms$' "$work/stderr" ||
  fail "the destination's prompt was not played"
prompts=$(sed -n 's#^voice: played .*[\/]\([^\/]*\)\.[a-z]* [0-9]* ms$#\1#p' "$work/stderr" | tr '\n' ' ')
echo "$mode: prompts played: $prompts"
# Each announcement once: the program tells which manoeuvre (by its
# junction) each guidance prompt is for, and no prompt is said twice for
# one manoeuvre, recalculations included.
python3 - "$work/stderr" <<'EOF' || fail "a prompt was repeated"
import re
import sys

told = re.findall(r"^voice: announced (\S+) for the manoeuvre at (\S+)$",
                  open(sys.argv[1]).read(), re.M)
again = sorted({"%s at %s" % t for t in told if told.count(t) > 1})
if not told:
    sys.exit("no announcement told")
if again:
    sys.exit("said twice for one manoeuvre: " + ", ".join(again))
print("drive: %d announcements, each once" % len(told))
EOF

# SIGTERM to the run command's drive itself, as a user's kill of run-demo
# --drive: it passes the signal on, so the program ends as closing its window
# does, never left running without its parent, and the run command passes
# the program's exit code on.
kill -TERM "$drive"
status=0
wait "$drive" || status=$?
[ $status -eq 0 ] || fail "exit code $status"
! kill -0 "$program" 2>/dev/null || fail "the program outlived the run command"
program=""

# The sound: the prompts the program says it played, against the file.
python3 - "$work/stderr" "$work/audio.raw" <<'EOF' || fail "the sound does not match the prompts"
import re
import sys

played = [int(m.group(1)) for m in re.finditer(r"^voice: played .* (\d+) ms$",
                                                open(sys.argv[1]).read(), re.M)]
raw = open(sys.argv[2], "rb").read()
# 8-bit unsigned mono at 22050 Hz; 128 is silence. Sound is counted from
# the first loud sample of a stretch to its last, stretches parted by more
# than a quarter of a second of silence (the pauses inside a prompt are
# shorter). Prompts that overlap are mixed (the start-up's welcome and the
# fix found; at ten times real time the guidance's prompts follow each other
# closely), so down to 35 % of the prompts' sum is allowed, never more.
gap = 22050 // 4
loud = 0
start = last = None
for i, b in enumerate(raw):
    if abs(b - 128) > 2:
        if last is not None and i - last > gap:
            loud += last - start + 1
            start = None
        if start is None:
            start = i
        last = i
if start is not None:
    loud += last - start + 1
loud = loud * 1000 // 22050
said = sum(played)
print("drive: %d prompts of %d ms, %d ms of sound in %d ms of audio"
      % (len(played), said, loud, len(raw) * 1000 // 22050))
if not played:
    sys.exit("no prompt played")
if loud < said * 0.35 or loud > said + 500:
    sys.exit("%d ms of sound for %d ms of prompts" % (loud, said))
EOF

# The settings and the track log, which holds the drive.
[ -s "$folder/trovika.opt" ] || fail "no settings file"
found=("$logs"/*.glog)
log=${found[0]}
"$build/tools/trovika_track_gpx" "$log" "$work/drive.gpx" || fail "the track log does not convert"
xmllint --noout "$work/drive.gpx" || fail "the GPX is not well-formed"
python3 - "$work/drive.gpx" "$root/drive.nmea" <<'EOF' || fail "the track log does not hold the drive"
import math
import re
import sys

gpx = open(sys.argv[1]).read()
points = [(float(a), float(b)) for a, b in
          re.findall(r'<trkpt lat="([-0-9.]+)" lon="([-0-9.]+)"', gpx)]
drive = []
for line in open(sys.argv[2]):
    f = line.split(",")
    if f[0].endswith("RMC") and f[2] == "A":
        lat = int(f[3][:2]) + float(f[3][2:]) / 60
        lon = int(f[5][:3]) + float(f[5][3:]) / 60
        drive.append((lat, lon))


def metres(a, b):
    dy = (a[0] - b[0]) * 111320
    dx = (a[1] - b[1]) * 111320 * math.cos(math.radians(a[0]))
    return math.hypot(dx, dy)


far = [p for p in points if min(metres(p, d) for d in drive) > 30]
print("drive: %d track points, %d far from the drive's %d fixes" % (len(points), len(far), len(drive)))
if len(points) < 10:
    sys.exit("too few track points")
if far:
    sys.exit("points off the drive: %s" % far[:3])
# The log ran from before the car set off to after it arrived.
for what, point, fix in (("first", points[0], drive[0]), ("last", points[-1], drive[-1])):
    if metres(point, fix) > 50:
        sys.exit("the %s point lies %d m from the drive's %s fix" % (what, metres(point, fix), what))
EOF
echo "passed: screenshots in $shots"
