# shellcheck shell=bash
# One timed start of the program on a demo device, shared by
# scripts/startup-time and bench/startup_peer.sh; sourced after lib.sh,
# with $root the device (started once before, so that the first start's
# boxes are answered) and TROVIKA_STARTUP_TIMES=1 exported. The program
# writes its milestones, counted from the process's start, with the
# processor time used by then; the welcome message waits for its OK and the
# start menu holds the map until "BackBack" closes it, both clicked here as
# soon as they show, and the time they stood is taken off.

# work, program, window and root come from lib.sh and the caller; the
# figures timed_start sets are read by the caller.
# shellcheck disable=SC2154,SC2034
# The wall time of the milestone line "startup: $1 at N ms (CPU C ms)" on
# standard error; cpu: its processor time.
milestone() { sed -n "s/^startup: $1 at \([0-9-]*\) ms (CPU [0-9-]* ms)$/\1/p" "$work/stderr" | head -n 1; }
cpu() { sed -n "s/^startup: $1 at [0-9-]* ms (CPU \([0-9-]*\) ms)$/\1/p" "$work/stderr" | head -n 1; }
# Where the main thread's time had gone by milestone $1, in ms: $2 is "ran",
# "queued" (ready, waiting for a processor) or "blocked" (sleeping, or
# waiting for the X server, the disk or a lock).
thread_ms() {
  sed -n "s/^startup: main thread by $1: ran \([0-9-]*\) ms, queued \([0-9-]*\) ms, blocked \([0-9-]*\) ms$/\1 \2 \3/p" \
    "$work/stderr" | head -n 1 | awk -v kind="$2" '{ print kind == "ran" ? $1 : kind == "queued" ? $2 : $3 }'
}
# That time ($1 a kind as above) from the launch to the map, less the
# message's and the menu's standing, as net is; "?" where the system does
# not say.
thread_net_ms() {
  local map answered shown opened closed
  map=$(thread_ms "map on screen" "$1") answered=$(thread_ms "start message answered" "$1")
  shown=$(thread_ms "start message on screen" "$1") opened=$(thread_ms "start menu on screen" "$1")
  closed=$(thread_ms "start menu closed" "$1")
  if [ -z "$map" ] || [ -z "$answered" ] || [ -z "$shown" ] || [ -z "$opened" ] || [ -z "$closed" ]; then
    echo "?"
    return
  fi
  echo $((map - (answered - shown) - (closed - opened)))
}
# The length of time the figure line "startup: $1: N ms" gives.
figure() { sed -n "s/^startup: $1: \([0-9]*\) ms$/\1/p" "$work/stderr" | head -n 1; }
# Waits up to 60 s (times $slow) for that line.
await() {
  local until=$((SECONDS + 60 * slow))
  until [ -n "$(milestone "$1")" ]; do
    kill -0 "$program" 2>/dev/null || fail "$mode: the program ended before \"$1\""
    [ $SECONDS -lt $until ] || fail "$mode: no \"$1\" within $((60 * slow)) s"
    sleep 0.01
  done
}
# The peak resident memory of process $1 so far, in KiB.
peak_kib() { sed -n "s/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p" "/proc/$1/status"; }
# How many heaps of their own process $1's threads allocate from: the
# allocator's per-thread heaps are 64 MiB of address space each, aligned to
# their size, read-write at their start and reserved behind.
thread_heaps() {
  python3 - "/proc/$1/maps" <<'PY'
import sys
spans = []
for line in open(sys.argv[1]):
    fields = line.split()
    start, end = (int(x, 16) for x in fields[0].split("-"))
    spans.append((start, end, fields[1], len(fields) > 5))
heap = 64 << 20
print(sum(1 for (s, e, p, named), (s2, e2, p2, named2) in zip(spans, spans[1:])
          if s % heap == 0 and not named and not named2 and p == "rw-p" and p2 == "---p"
          and e == s2 and e2 - s == heap))
PY
}
# The share (percent) of the code of process $1's own executable that is
# in its memory, from its smaps.
code_resident_percent() {
  awk -v exe="$(readlink "/proc/$1/exe")" '
    $1 ~ /^[0-9a-f]+-[0-9a-f]+$/ { code = ($2 ~ /x/ && $6 == exe) }
    code && $1 == "Size:" { size += $2 }
    code && $1 == "Rss:" { rss += $2 }
    END { print size ? int(100 * rss / size) : 100 }' "/proc/$1/smaps"
}

# Run by timed_start once the map is on the screen, before the program is
# closed (a caller redefines it, e.g. to take a screenshot).
timed_start_at_map() { :; }

# Starts the program once and sets: first (first frame on screen), message
# (the welcome message on screen), menu
# (the start menu on screen, less the message's time), after (the map after
# the menu closed), net and netcpu (launch to the first map frame, less the
# message and the menu, in wall and processor time, ms), peak (the peak
# resident memory when the map showed, KiB), netblocked and netqueued (the
# main thread's time over the same stretch blocked, and ready but waiting
# for a processor, ms) and splash (the splash script's
# own play time as the program notes it, ms; 0 when none played).
timed_start() {
  start_program "$root"
  await "start message on screen"
  # Clicked until the program takes the answer: a click before the box
  # can take it goes nowhere. Only a box's button is clicked, never a face
  # of the same colour elsewhere.
  local until=$((SECONDS + 60)) at
  until [ -n "$(milestone "start message answered")" ]; do
    [ $SECONDS -lt $until ] || fail "$mode: the start message stayed"
    shot "$mode-message"
    at=$(box_button)
    if [ -n "$at" ]; then xdotool mousemove --window "$window" "${at% *}" "${at#* }" click 1; fi
    sleep 0.2
  done
  await "start menu on screen"
  until=$((SECONDS + 60))
  until shot "$mode-menu" && is_menu; do
    [ $SECONDS -lt $until ] || fail "$mode: no start menu to click"
    sleep 0.05
  done
  click_until 240 468 no "the start menu stayed after BackBack"
  await "map on screen"
  peak=$(peak_kib "$program")
  timed_start_at_map
  close_program
  first=$(milestone "first frame on screen")
  local answered shown closed map
  message=$(milestone "start message on screen")
  answered=$(milestone "start message answered")
  shown=$(milestone "start menu on screen")
  closed=$(milestone "start menu closed")
  map=$(milestone "map on screen")
  menu=$((shown - (answered - message)))
  after=$((map - closed))
  net=$((map - (answered - message) - (closed - shown)))
  splash=$(figure "splash script")
  splash=${splash:-0}
  # So is the processor time the program used while they stood.
  netcpu=$(($(cpu "map on screen") - ($(cpu "start message answered") - $(cpu "start message on screen")) -
    ($(cpu "start menu closed") - $(cpu "start menu on screen"))))
  netblocked=$(thread_net_ms blocked)
  netqueued=$(thread_net_ms queued)
}

# The first start on a fresh device makes the add-ins folder and says so;
# it answers its boxes and is not timed.
untimed_first_start() {
  mode=first
  start_program "$root"
  answer_until_menu click
  click_until 240 468 no "the start menu stayed after BackBack"
  close_program
}
