#!/bin/sh
# Replays in the real window under Xvfb: a game played with xdotool (sign-in,
# cuts, a life lost, Esc, the table, the way out with its save, the window
# closed on the farewell screen) is recorded, also as last.trx; it verifies
# headless, and played back in the window it ends on the same picture. A
# run ended by a lost display verifies too; Esc stops a playback.
# TRAXEL_FINAL_SCREEN and TRAXEL_FINAL_STATE make each run write the picture
# as shown and the game state at its end.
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
  for f in "$work"/*.out "$work"/*.err "$work"/xvfb.log; do
    [ -s "$f" ] && sed "s|^|  $(basename "$f"): |" "$f"
  done
  exit 1
}

. "$(dirname "$0")/window_lib.sh"
start_display "$work" || fail "Xvfb did not start"
export SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"
mkdir "$TMPDIR" "$work/run" "$work/watch" "$work/check"

key() { xdotool key --delay 60 "$@"; }

# ---- Played and recorded ----
# The table found holds seven scores below zero, so the way out saves an
# entry however the cuts went.
for k in 1 2 3 4 5 6 7; do
  printf 'Old%s\r\n-1.0000000000E+00\r\n1\r\n' "$k"
done >"$work/run/traxel.scr"
# start NAME DIR ARGS...: runs the game in DIR, its output in NAME.out and
# NAME.err, and focuses its window ($win).
# Now and then, on a busy machine, the X server refuses the connection and
# the game takes its "Graphics error" path before any replay is involved:
# that start is tried once more, and said so.
start() {
  name=$1 dir=$2
  shift 2
  for attempt in 1 2; do
    (cd "$dir" && exec "$traxel" --scale 1 --mute "$@") \
      >"$work/$name.out" 2>"$work/$name.err" &
    game_pid=$!
    win=$(window_of "$game_pid") && break
    wait_end "$game_pid" 50 || fail "no window for the $name run"
    game_pid=
    grep -q "^Graphics error$" "$work/$name.out" && [ $attempt -eq 1 ] ||
      fail "no window for the $name run"
    echo "note: the display refused the $name run's window; tried again"
  done
  xdotool windowfocus --sync "$win" 2>/dev/null
}
TRAXEL_FINAL_SCREEN="$work/live.png" TRAXEL_FINAL_STATE="$work/live.state" \
  start live "$work/run" \
  --record "$work/live.trx"
unset TRAXEL_FINAL_SCREEN TRAXEL_FINAL_STATE  # a function's prefix may stay
sleep 3                               # the title fades in
key Return; sleep 1                   # "Start": the sign-in
xdotool type --delay 60 qv; key Return
key 5 Return 6 Return n Return
sleep 12                              # the speed calibration, then play
key Up; sleep 0.1; key Down; sleep 4  # reversing onto the trail: a life
key Up; sleep 0.1; key Right; sleep 0.25; key Down; sleep 1.5   # cuts
key Left; sleep 0.1; key Up; sleep 0.3; key Right; sleep 1.5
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
grep -q "^PlayerName=qv$" "$work/live.state" || fail "no game of qv was played"
lives=$(sed -n 's/^Lives=//p' "$work/live.state")
[ "${lives:-6}" -lt 6 ] || fail "no life was lost in the recorded game"
cmp -s "$work/live.trx" "$work/xdg/traxel/last.trx" ||
  fail "last.trx is not the same replay as --record wrote"

# ---- Verified headless ----
(cd "$work/check" && TRAXEL_FINAL_SCREEN="$work/verified.png" \
  TRAXEL_FINAL_STATE="$work/verified.state" \
  exec "$traxel" --verify "$work/live.trx") >"$work/verify.out" 2>&1 ||
  fail "--verify said no"
grep -q "^replay verified: score [0-9]*, level [0-9]*$" "$work/verify.out" ||
  fail "--verify printed no verdict"
grep -q "^table entry: qv, score " "$work/verify.out" ||
  fail "--verify names no table entry of qv"
cmp -s "$work/live.png" "$work/verified.png" ||
  fail "the verified run ends on another picture"
cmp -s "$work/live.state" "$work/verified.state" ||
  fail "the verified run ends in another state"

# ---- Played back in the window ----
TRAXEL_FINAL_SCREEN="$work/watched.png" \
  TRAXEL_FINAL_STATE="$work/watched.state" start watch "$work/watch" \
  --replay "$work/live.trx"
unset TRAXEL_FINAL_SCREEN TRAXEL_FINAL_STATE
# A playback says so in its title.
watch_title=$(xdotool getwindowname "$win" 2>/dev/null)
[ "$watch_title" = "TRAXEL — replay" ] ||
  fail "the playback's title is \"$watch_title\", not \"TRAXEL — replay\""
sleep 6
key Up Up Return                      # the player's keys do not reach it
wait_end "$game_pid" 900 || fail "the playback did not end"
game_pid=
[ "$status" -eq 0 ] || fail "the playback ended with status $status"
grep -q "^replay played to its end, as recorded" "$work/watch.out" ||
  fail "the playback did not say it ended as recorded"
cmp -s "$work/live.png" "$work/watched.png" ||
  fail "the playback in the window ends on another picture"
cmp -s "$work/live.state" "$work/watched.state" ||
  fail "the playback in the window ends in another state"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the playback left $(ls -A "$TMPDIR")"
[ -z "$(ls -A "$work/watch")" ] || fail "the playback wrote $(ls -A "$work/watch")"

# ---- The display lost (the window destroyed by another client) ----
# The program ends at once from inside the window system's call; the
# replay still gets its end and verifies.
start lost "$work/run" --record "$work/lost.trx"
sleep 3
key Down Up Down
sleep 0.5
xdotool windowclose "$win" 2>/dev/null
wait_end "$game_pid" 50 || fail "the lost display did not end the game"
game_pid=
[ "$status" -eq 0 ] || fail "the lost display ended it with status $status"
(cd "$work/check" && exec "$traxel" --verify "$work/lost.trx") \
  >"$work/lostverify.out" 2>&1 || fail "the replay of a lost display fails"
grep -q "^replay verified: " "$work/lostverify.out" ||
  fail "the replay of a lost display did not verify"

# ---- Esc stops a playback ----
start stop "$work/watch" --replay "$work/live.trx"
sleep 2
key Escape
wait_end "$game_pid" 50 || fail "Esc did not stop the playback"
game_pid=
[ "$status" -eq 0 ] || fail "the stopped playback ended with status $status"
grep -q "^replay stopped at " "$work/stop.out" || fail "no word of the stop"
echo "replay window test passed ($lives lives left): $(tr "\n" " " <"$work/verify.out")"
