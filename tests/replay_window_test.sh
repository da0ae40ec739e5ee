#!/bin/sh
# Replays in the real window under Xvfb: a game played with xdotool (sign-in,
# cuts, a life lost, Esc, the table, the way out with its save, the window
# closed on the farewell screen) is recorded, also as last.trx; it verifies
# headless, and played back in the window it ends on the same picture.
# TRAXEL_FINAL_SCREEN makes each run write the picture as shown at its end.
# usage: replay_window_test.sh TRAXEL PNG_CHECK     (exit 77: skipped)
set -u
traxel=$1 png_check=$2
for tool in Xvfb xdotool python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-replay-window.XXXXXX")
xvfb_pid= game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${KEEP:-}" ] && cp "$work"/*.png "$work"/*.trx "$KEEP"/ 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && sed "s|^|  $(basename "$f"): |" "$f"
  done
  exit 1
}

# A display of our own; Xvfb picks a free number, so tests may run side by side.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
i=0
until [ -s "$work/display" ]; do
  i=$((i + 1))
  [ $i -gt 50 ] && fail "Xvfb did not start"
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/xdg"
export TMPDIR="$work/tmp"
mkdir "$TMPDIR" "$work/run" "$work/watch" "$work/check"

# Waits up to $2 tenths of a second for process $1 to end; sets $status.
wait_end() {
  i=0
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt "$2" ] && return 1
    sleep 0.1
  done
  wait "$1"
  status=$?
  return 0
}
window_of() {
  timeout 10 xdotool search --sync --onlyvisible --pid "$1" --name '^TRAXEL$' \
    2>/dev/null | head -n 1
}
# Closes window $1 as a window manager does: WM_DELETE_WINDOW.
close_window() {
  python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                         ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_char * 96)]
d = x.XOpenDisplay(None)
ev = ClientMessage()
ev.type = 33  # ClientMessage
ev.window = int(sys.argv[1])
ev.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.format = 32
ev.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, ev.window, 0, 0, ctypes.byref(ev))
x.XFlush(d)
EOF
}
key() { xdotool key --delay 60 "$@"; }

# ---- Played and recorded ----
# The table found holds seven scores below zero, so the way out saves an
# entry however the cuts went.
for k in 1 2 3 4 5 6 7; do
  printf 'Old%s\r\n-1.0000000000E+00\r\n1\r\n' "$k"
done >"$work/run/traxel.scr"
(cd "$work/run" && TRAXEL_FINAL_SCREEN="$work/live.png" \
  exec "$traxel" --scale 1 --mute --record "$work/live.trx") \
  >"$work/live.out" 2>"$work/live.err" &
game_pid=$!
win=$(window_of "$game_pid")
[ -n "$win" ] || fail "no window titled TRAXEL"
xdotool windowfocus --sync "$win" 2>/dev/null
sleep 3                               # the title fades in
key Return; sleep 1                   # "Start": the sign-in
xdotool type --delay 60 qv; key Return
key 5 Return 6 Return n Return
sleep 12                              # the speed calibration, then play
key Up; sleep 0.1; key Right; sleep 0.25; key Down; sleep 1.5   # cuts
key Left; sleep 0.1; key Up; sleep 0.3; key Right; sleep 1.5
key Up; sleep 0.03; key Down; sleep 4  # reversing onto the trail: a life
key Escape; sleep 2.5                 # the game-over menu
key Down Return; sleep 3              # "scores": the table
key space; sleep 2                    # back to the menu
key Up Return; sleep 3                # the way out: saved, the farewell
close_window "$win"
wait_end "$game_pid" 50 || fail "closing the window did not end the game"
game_pid=
[ "$status" -eq 0 ] || fail "the recorded run ended with status $status"
[ -s "$work/live.png" ] || fail "the recorded run wrote no final picture"
"$png_check" "$work/live.png" 640 350 20000 ||
  fail "the recorded run did not end on the farewell screen"
cmp -s "$work/live.trx" "$work/xdg/traxel/last.trx" ||
  fail "last.trx is not the same replay as --record wrote"

# ---- Verified headless ----
(cd "$work/check" && TRAXEL_FINAL_SCREEN="$work/verified.png" \
  exec "$traxel" --verify "$work/live.trx") >"$work/verify.out" 2>&1 ||
  fail "--verify said no"
grep -q "^replay verified: score [0-9]*, level [0-9]*$" "$work/verify.out" ||
  fail "--verify printed no verdict"
grep -q "^table entry: qv, score " "$work/verify.out" ||
  fail "--verify names no table entry of qv"
cmp -s "$work/live.png" "$work/verified.png" ||
  fail "the verified run ends on another picture"

# ---- Played back in the window ----
(cd "$work/watch" && TRAXEL_FINAL_SCREEN="$work/watched.png" \
  exec "$traxel" --scale 1 --mute --replay "$work/live.trx") \
  >"$work/watch.out" 2>"$work/watch.err" &
game_pid=$!
win=$(window_of "$game_pid")
[ -n "$win" ] || fail "no window for the playback"
xdotool windowfocus --sync "$win" 2>/dev/null
sleep 6
key Up Up Return                      # the player's keys do not reach it
wait_end "$game_pid" 900 || fail "the playback did not end"
game_pid=
[ "$status" -eq 0 ] || fail "the playback ended with status $status"
grep -q "^replay played to its end, as recorded" "$work/watch.out" ||
  fail "the playback did not say it ended as recorded"
cmp -s "$work/live.png" "$work/watched.png" ||
  fail "the playback in the window ends on another picture"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the playback left $(ls -A "$TMPDIR")"
[ -z "$(ls -A "$work/watch")" ] || fail "the playback wrote $(ls -A "$work/watch")"

# ---- Esc stops a playback ----
(cd "$work/watch" && exec "$traxel" --scale 1 --mute --replay "$work/live.trx") \
  >"$work/stop.out" 2>"$work/stop.err" &
game_pid=$!
win=$(window_of "$game_pid")
[ -n "$win" ] || fail "no window for the second playback"
xdotool windowfocus --sync "$win" 2>/dev/null
sleep 2
key Escape
wait_end "$game_pid" 50 || fail "Esc did not stop the playback"
game_pid=
[ "$status" -eq 0 ] || fail "the stopped playback ended with status $status"
grep -q "^replay stopped at " "$work/stop.out" || fail "no word of the stop"
echo "replay window test passed: $(tr "\n" " " <"$work/verify.out")"
