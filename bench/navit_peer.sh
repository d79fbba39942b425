# shellcheck shell=bash
# Navit beside the program, shared by the peer benches (startup_peer.sh,
# drive_peer.sh); sourced after tests/e2e/lib.sh and e2e_begin, with $osm
# the Monaco extract. navit_setup starts a virtual X display of Navit's own
# ($navit_display), compiles the extract with Navit's maptool and writes
# $work/navit.xml: the installed configuration with only this map, a
# 640x480 window and its drawing profile on, changed further by the sed
# expressions given to it. navit_first_frame waits for Navit ($navit_pid)
# to draw its first map. Skips the bench (exit 77) where Navit is missing.

# work, osm and fail come from lib.sh and the caller; navit_display is
# read by the caller.
# shellcheck disable=SC2154,SC2034

if ! command -v navit >/dev/null || ! command -v maptool >/dev/null || [ ! -f /etc/navit/navit.xml ]; then
  echo "skipped: Navit is not installed (the Debian packages navit and maptool)"
  exit 77
fi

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
