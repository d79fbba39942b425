# shellcheck shell=bash
# Navit beside the program, shared by the peer benches (startup_peer.sh,
# drive_peer.sh, idle_peer.sh); sourced first thing after `set -euo
# pipefail` with $top the repository and $usage the bench's usage line. It
# brings in scripts/arguments.sh, tests/e2e/lib.sh and tests/e2e/startup.sh
# and starts nothing itself. peer_arguments checks the bench's arguments;
# navit_need skips the bench (exit 77) where Navit is missing. After
# e2e_begin, with $osm the Monaco extract: navit_setup starts a virtual X
# display of Navit's own ($navit_display), compiles the extract with
# Navit's maptool and writes $work/navit.xml: the installed configuration
# with only this map, a 640x480 window and its drawing profile on, changed
# further by the sed expressions given to it; standing_setup lays out what
# the benches whose map stands still share. navit_first_frame waits for
# Navit ($navit_pid) to draw its first map.

# work, osm and fail come from lib.sh and the caller; navit_display, build,
# runs, third, shots and root are read by the caller.
# shellcheck disable=SC2154,SC2034

here=$top/tests/e2e
# shellcheck source=scripts/arguments.sh
. "$top/scripts/arguments.sh"
# shellcheck source=tests/e2e/lib.sh
. "$here/lib.sh"
# shellcheck source=tests/e2e/startup.sh
. "$here/startup.sh"

# peer_arguments RUNS_DEFAULT [NAME DEFAULT] -- ARGUMENT...: the bench's
# arguments, [BUILD_DIR] [RUNS] and, where NAME is given, [NAME]. Sets
# build (absolute; $top/build unless given), runs (RUNS_DEFAULT unless
# given) and third (DEFAULT unless given), each of the last two a whole
# number of at least 1; refuses anything else (exit 2) before the bench
# starts anything.
peer_arguments() {
  local runs_default=$1 name="" default="" most=2
  shift
  if [ "$1" != -- ]; then
    name=$1 default=$2 most=3
    shift 2
  fi
  shift
  refuse_options "$@"
  local arguments=("$@")
  [ $# -le $most ] || refuse "too many arguments from '${arguments[most]}'"
  build=$(build_folder "${1:-$top/build}")
  runs=${2:-$runs_default}
  whole_number RUNS "$runs" 1
  if [ -n "$name" ]; then
    third=${3:-$default}
    whole_number "$name" "$third" 1
  fi
}

# navit_need [TOOL...]: skips the bench (exit 77) unless the tools every
# peer bench runs, the TOOLs named and Navit with its maptool are at hand.
navit_need() {
  e2e_need Xvfb xdotool xwininfo xwd python3 "$@"
  if ! command -v navit >/dev/null || ! command -v maptool >/dev/null || [ ! -f /etc/navit/navit.xml ]; then
    echo "skipped: Navit is not installed (the Debian packages navit and maptool)"
    exit 77
  fi
}

navit_pid=""
navit_xvfb=""
navit_stop() {
  if [ -n "$navit_pid" ]; then kill "$navit_pid" 2>/dev/null || true; fi
  if [ -n "$navit_xvfb" ]; then kill "$navit_xvfb" 2>/dev/null || true; fi
}
e2e_cleanup_hook() { navit_stop; }

# navit_setup [SED_EXPRESSION...]
navit_setup() {
  Xvfb -displayfd 4 -screen 0 800x600x24 -nolisten tcp 4>"$work/navit-display" 2>"$work/navit-xvfb.log" &
  navit_xvfb=$!
  local deadline=$((SECONDS + 30)) expression extra=()
  until [ -s "$work/navit-display" ]; do
    [ $SECONDS -lt $deadline ] || fail "Xvfb did not start for Navit"
    sleep 0.1
  done
  navit_display=":$(head -n 1 "$work/navit-display")"
  mkdir -p "$work/navit-home"
  (cd "$work" && maptool --protobuf -i "$osm" "$work/monaco.bin" >"$work/maptool.log" 2>&1) ||
    fail "maptool could not compile the extract: $(tail -n 3 "$work/maptool.log")"
  for expression in "$@"; do extra+=(-e "$expression"); done
  # shellcheck disable=SC2016 # Navit's own variable, kept for it to expand
  sed -e 's|<debug name="global" dbg_level="error"/>|&<debug name="profile:navit:do_draw" dbg_level="debug"/>|' \
    -e 's|<graphics type="gtk_drawing_area"/>|<graphics type="gtk_drawing_area" w="640" h="480"/>|' \
    -e 's|<xi:include href="$NAVIT_SHAREDIR/maps/\*.xml"/>|<map type="binfile" enabled="yes" data="'"$work"'/monaco.bin"/>|' \
    "${extra[@]}" /etc/navit/navit.xml >"$work/navit.xml"
  grep -q "$work/monaco.bin" "$work/navit.xml" || fail "the Navit configuration took no map"
}

# The layout of the benches whose map stands still: the demo device at
# $root as scripts/run-demo lays it out without a receiver, screenshots'
# folder $shots, and Navit (navit_setup) with the view on the same part of
# Monaco and its GPS source off. Ours is told there is no session bus.
standing_setup() {
  export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
  shots=$work/shots
  mkdir -p "$shots"
  root=$work/root
  "$build/tools/trovika_demo_device" --osm "$osm" "$root" "$build/app/trovika4" >/dev/null ||
    fail "no demo device"
  navit_setup 's|center="[^"]*" zoom="[^"]*" tracking="1"|center="7.4195 43.7365" zoom="32" tracking="0"|' \
    's|enabled="yes" active="1" source="gpsd://|enabled="no" active="1" source="gpsd://|'
}

# Navit's display into $shots/$1.png, where it can be shot.
navit_shot() {
  if DISPLAY=$navit_display xwd -root -silent >"$work/navit.xwd" 2>/dev/null; then
    python3 "$here/xwd2png.py" "$work/navit.xwd" "$shots/$1.png" || true
  fi
}

# Ends Navit ($navit_pid) and forgets it.
navit_end() {
  kill "$navit_pid"
  wait "$navit_pid" 2>/dev/null || true
  navit_pid=""
}

# Waits up to 60 s for Navit's first map frame: the line its drawing
# profile writes when the draw has ended (do_draw:end; the do_draw:draw line
# before it is written as the draw begins, while the window is still
# empty), on $work/navit.err, which the caller empties before the start.
navit_first_frame() {
  local until=$((SECONDS + 60))
  until grep -q "^debug:profile:navit:do_draw:end" "$work/navit.err"; do
    kill -0 "$navit_pid" 2>/dev/null || fail "Navit ended before its first frame: $(cat "$work/navit.err")"
    [ $SECONDS -lt $until ] || fail "Navit drew no frame within 60 s"
    sleep 0.01
  done
}

# The processor time (user and system, all threads) process $1 has used, ms
# (10 ms steps).
cpu_ms() {
  local fields
  read -r -a fields <<<"$(sed 's/.*) //' "/proc/$1/stat")"
  # Fields 14 and 15, counted from the third, which follows the command name.
  echo $(((fields[11] + fields[12]) * 1000 / $(getconf CLK_TCK)))
}
# Whether the screenshot $1 shows a drawn map in the box from ($2, $3) up
# to ($4, $5): at least 64 colours, and at least a fifth of its pixels
# other than its most common colour (an empty window has one or two colours
# and next to nothing else). Sets map_look to "N colours, P % drawn".
shows_map() {
  local colours drawn
  read -r colours drawn < <(python3 "$top/tests/e2e/xwdlook.py" colours "$@")
  map_look="$colours colours, $drawn % drawn"
  [ "$colours" -ge 64 ] && [ "$drawn" -ge 20 ]
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
ratio() { python3 -c "print(f'{$1 / max($2, 1):.2f}')"; }
