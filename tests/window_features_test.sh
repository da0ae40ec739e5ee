#!/usr/bin/env bash
# The real window under a bare Xvfb (no window manager): the picture laid out
# at 4:3 after every Alt-Enter, Pause and the focus pause (title and a
# dimmed picture, video memory untouched), a window given an absurd size by
# another client, the window remembered between runs, and the display lost
# under a running game (the window killed by another client, the X server
# killed): each ends with status 0 at once. And after the frames that
# change little by little, each of the three ways of presenting shows the
# picture scaled afresh.
#
#   tests/window_features_test.sh TRAXEL WINDOW_GRAB PNG_CHECK PRESENT_SPY
set -u
traxel=$(realpath "$1")
grab=$(realpath "$2")
png_check=$(realpath "$3")
spy=$(realpath "$4")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-winfeat.XXXXXX")
xvfb_pid= game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }
pass() { echo "ok   $1${2:+ ($2)}"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

. "$(dirname "$0")/window_lib.sh"
start_xvfb() { start_display "$work" "$@" || { echo "Xvfb did not start"; exit 1; }; }
stop_xvfb() { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=; }

# Starts the game in $work/run, with the environment in game_env as well;
# sets $game_pid and $win.
game_env=()
start_game() {
  mkdir -p "$work/run" && cd "$work/run" || exit 1
  local try
  for try in 1 2; do
    env "${game_env[@]}" XDG_CONFIG_HOME="$work/config" \
      XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy "$traxel" "$@" \
      >"$work/stdout" 2>>"$work/stderr" &
    game_pid=$!
    # This game's own window (a search by name alone can catch the window
    # of the run before while the server is still taking it down).
    win=$(window_of "$game_pid")
    [ -n "$win" ] && break
    # An X server started a moment ago sometimes refuses the first client:
    # the game then says "Graphics error", as it must. Once more, said so.
    if [ "$try" -eq 1 ] && grep -q "^Graphics error$" "$work/stdout"; then
      echo "(the X server refused the game's first connection; once more)"
      continue
    fi
    fail start "no window ($*): game $(kill -0 "$game_pid" 2>/dev/null && echo alive || echo gone), said: $(cat "$work/stdout") $(tail -n 2 "$work/stderr")"
    return 1
  done
  sleep 2.5  # the title screen fades in
}
# Waits up to $2 ms for $1 to end; sets $status and $took (ms).
wait_end_ms() {
  local t0; t0=$(now_ms)
  while kill -0 "$1" 2>/dev/null; do
    took=$(( $(now_ms) - t0 ))
    [ "$took" -gt "$2" ] && return 1
    sleep 0.02
  done
  took=$(( $(now_ms) - t0 ))
  wait "$1"; status=$?
  return 0
}
end_game() {
  xdotool key --window "$win" Escape
  wait_end_ms "$game_pid" 5000 || { fail end "Esc did not end it"; kill -9 "$game_pid"; }
  game_pid=
}
title() { xdotool getwindowname "$win" 2>/dev/null; }
# The letterbox the picture must fill in a window of $1 x $2.
letterbox() {
  local w=$(( $1 < $2 * 4 / 3 ? $1 : $2 * 4 / 3 )); local h=$(( w * 3 / 4 ))
  echo "$1 $2 $(( ($1 - w) / 2 )) $(( ($2 - h) / 2 )) $w $h"
}
# The window's picture is laid out for its size: "W H X Y W H" agrees
# with the letterbox within two pixels.
check_layout() {  # case name
  local got want
  got=$("$grab" "$win") || { fail "$1" "cannot read the window"; return; }
  got=$(echo "$got" | cut -d' ' -f1-7)
  want=$(letterbox $(echo "$got" | cut -d' ' -f1,2))
  set -- "$1" $got $want
  local name=$1; shift
  local i ok=1
  for i in 1 2 3 4 5 6; do
    local a=${!i} j=$((i + 7)); local b=${!j}
    [ $(( a > b ? a - b : b - a )) -le 2 ] || ok=0
  done
  if [ $ok -eq 1 ]; then pass "$name" "window $1x$2, picture $5x$6 at $3,$4"
  else fail "$name" "window and picture: ${*:1:6}; letterbox: ${*:8:6}"; fi
}
brightness() { "$grab" "$win" | cut -d' ' -f7; }
# White pixels in the middle third of the window (a dimmed picture has none).
white_middle() { "$grab" "$win" | cut -d' ' -f8; }

start_xvfb

# ---- Alt-Enter and back, and a resize by hand ----
start_game --scale 1 || exit 1
# Reading a window back needs all of it on the screen.
xdotool windowmove --sync "$win" 0 0
check_layout "layout at 640x480"
xdotool key --window "$win" alt+Return; sleep 1
check_layout "layout after Alt-Enter (full screen)"
xdotool key --window "$win" alt+Return; sleep 1
check_layout "layout after Alt-Enter again (window)"
xdotool windowmove "$win" 0 0; xdotool windowsize "$win" 1000 500; sleep 1
check_layout "layout after a resize to 1000x500"

# ---- Pause: title, dimmed picture, the next key swallowed ----
bright=$(brightness)
xdotool key --window "$win" Pause; sleep 0.5
[ "$(title)" = "TRAXEL — paused" ] && pass "Pause: title" || fail "Pause: title" "$(title)"
dim=$(brightness)
[ "$dim" -lt $(( bright * 6 / 10 )) ] && pass "Pause: dimmed" "$bright -> $dim" ||
  fail "Pause: dimmed" "$bright -> $dim"
# The word "paused" over the dimmed picture, for full screen has no title.
label=$(white_middle)
[ "$label" -gt 300 ] && pass "Pause: \"paused\" on the picture" "$label white pixels" ||
  fail "Pause: \"paused\" on the picture" "$label white pixels in the middle"
# Escape ends the pause and is swallowed: the game goes on.
xdotool key --window "$win" Escape; sleep 0.5
kill -0 "$game_pid" 2>/dev/null && pass "Pause: the key that ends it is swallowed" ||
  fail "Pause: the key that ends it is swallowed" "the program ended"
[ "$(title)" = "TRAXEL" ] && [ "$(brightness)" -ge $(( bright * 9 / 10 )) ] &&
  pass "Pause: over" || fail "Pause: over" "title $(title), brightness $(brightness)"

# ---- The focus pause ----
"$grab" --unfocus; sleep 0.5
[ "$(title)" = "TRAXEL — paused" ] && pass "focus lost: paused" || fail "focus lost: paused" "$(title)"
label=$(white_middle)
[ "$label" -gt 300 ] && pass "focus lost: \"paused\" on the picture" "$label white pixels" ||
  fail "focus lost: \"paused\" on the picture" "$label white pixels in the middle"
xdotool windowfocus --sync "$win" 2>/dev/null; xdotool key --window "$win" space; sleep 0.5
[ "$(title)" = "TRAXEL" ] && pass "focus back and a key: running" ||
  fail "focus back and a key: running" "$(title)"

# ---- An absurd size from another client ----
xdotool windowsize "$win" 32767 32767; sleep 1.5
if kill -0 "$game_pid" 2>/dev/null; then
  rss=$(awk '/VmHWM/ {print $2}' "/proc/$game_pid/status")
  size=$(xdotool getwindowgeometry "$win" | awk '/Geometry/ {print $2}')
  [ "$rss" -lt 400000 ] && pass "32767x32767 window" "peak $((rss / 1024)) MiB, window now $size" ||
    fail "32767x32767 window" "peak memory $rss kB"
else
  fail "32767x32767 window" "the program died"; game_pid=
fi
[ -n "$game_pid" ] && end_game

# ---- A quiet start without a sound device ----
# Whatever audio system SDL finds (on a machine without a sound card, ALSA
# says eight lines of its troubles): at most one line, the game's own.
mkdir -p "$work/quiet" && cd "$work/quiet" || exit 1
env -u SDL_AUDIODRIVER XDG_CONFIG_HOME="$work/config" "$traxel" --scale 1 \
  2>"$work/quiet/stderr" &
game_pid=$!
win=$(window_of "$game_pid")
sleep 1
said=$(grep -c . "$work/quiet/stderr")
if [ "$said" -le 1 ] && ! grep -qv '^traxel: ' "$work/quiet/stderr"; then
  pass "quiet start" "$(head -n 1 "$work/quiet/stderr")"
else
  fail "quiet start" "$said lines: $(head -n 3 "$work/quiet/stderr")"
fi
[ -n "$win" ] && end_game

# ---- The window remembered ----
start_game || exit 1
xdotool windowsize "$win" 800 600; xdotool windowmove "$win" 100 70; sleep 0.5
end_game
start_game || exit 1
geom=$(xdotool getwindowgeometry "$win" | awk '/Geometry/ {print $2}')
[ "$geom" = "800x600" ] && pass "window size remembered" || fail "window size remembered" "$geom"
end_game
# Full screen asked of a display without a window manager, which nothing
# there can give: the window opens as the one before, and left with
# Alt-Enter is remembered at the size it really has.
start_game --fullscreen || exit 1
geom=$(xdotool getwindowgeometry "$win" | awk '/Geometry/ {print $2}')
xdotool key --window "$win" alt+Return; sleep 0.5
end_game
start_game || exit 1
again=$(xdotool getwindowgeometry "$win" | awk '/Geometry/ {print $2}')
[ "$geom" = "800x600" ] && [ "$again" = "800x600" ] &&
  pass "full screen without a window manager" ||
  fail "full screen without a window manager" "opened $geom, then $again"
end_game
# Alt-Enter there does nothing, and so full screen is not what is kept.
start_game || exit 1
xdotool key --window "$win" alt+Return; sleep 0.5
end_game
kept=$(sed -n 's/^fullscreen = //p' "$work/config/traxel/traxel.conf")
[ "$kept" = no ] && pass "Alt-Enter that nothing gave is not kept" ||
  fail "Alt-Enter that nothing gave is not kept" "fullscreen = $kept"

# ---- Every present path shows the frame as scaled afresh ----
# From frame to frame the window redoes only what changed. After the title
# faded in and flickered, Alt-Enter there and back, a resize, and the
# sign-in form drawn over it all (where then nothing moves), what the
# window shows must be the whole frame as that path shows it: scaled anew
# by the program (the F12 screenshot, which is that, at 1280 x 960), or by
# SDL's software renderer, nearest, read back at each frame pixel's middle
# (the bare frame, F12 with --raw-screenshots). A preloaded spy tells which
# path the program took; it must be the row's and no other.
#   row: name | the path | Xvfb's arguments | the game's environment |
#        F12's option | how the window is compared with the screenshot
# Under the sanitizers their runtime must come first.
asan=$(ldd "$traxel" | awk '/libasan/ {print $3}')
preload=${asan:+$asan:}$spy
present_rows=(
  "memory shared with the X server|canvas||||--same"
  "SDL's window surface (no MIT-SHM)|surface|-extension MIT-SHM|||--same"
  "SDL's renderer, a texture|texture||SDL_RENDER_DRIVER=software|--raw-screenshots|--sampled"
)
for row in "${present_rows[@]}"; do
  IFS='|' read -r name path xvfb_args game_env options compare <<<"$row"
  stop_xvfb
  # shellcheck disable=SC2086  # the arguments split as words on purpose
  start_xvfb $xvfb_args
  rm -f "$work/spy.log"
  # shellcheck disable=SC2206
  game_env=($game_env PRESENT_SPY_LOG="$work/spy.log" LD_PRELOAD="$preload")
  # shellcheck disable=SC2086
  start_game $options || { game_env=(); continue; }
  game_env=()
  xdotool windowmove --sync "$win" 0 0
  xdotool key --window "$win" alt+Return; sleep 1
  xdotool key --window "$win" alt+Return; sleep 1
  xdotool windowmove --sync "$win" 0 0
  xdotool windowsize --sync "$win" 1280 960; sleep 2
  xdotool key --window "$win" Return; sleep 2
  rm -f traxel-*.png
  xdotool key --window "$win" F12
  for _ in $(seq 30); do ls traxel-*.png >/dev/null 2>&1 && break; sleep 0.1; done
  shot=$(ls traxel-*.png 2>/dev/null | head -n 1)
  took=$(sort -u "$work/spy.log" 2>/dev/null | paste -sd, -)
  if [ "$took" != "$path" ]; then
    fail "$name" "presented through '${took:-nothing}', not $path"
  elif [ -z "$shot" ]; then
    fail "$name" "F12 wrote no screenshot"
  elif ! "$grab" "$win" "$work/window.png" >/dev/null; then
    fail "$name" "cannot read the window"
  elif same=$("$png_check" "$compare" "$work/window.png" "$shot"); then
    pass "$name" "$same"
  else
    fail "$name" "$same"
  fi
  # The sign-in form keeps Escape for itself: closed as a window is.
  if ! close_window "$win"; then
    fail "$name: end" "the close request did not reach the display"
    kill -9 "$game_pid"
  elif ! wait_end_ms "$game_pid" 5000; then
    fail "$name: end" "closing did not end it"
    kill -9 "$game_pid"
  fi
  game_pid=
done
stop_xvfb
start_xvfb

# ---- The display lost under a running game ----
# Each way three times: the game must end with status 0 within 2 s.
worst=0 runs=0
lose_display() {  # case name, then the command that takes the display away
  local name=$1; shift
  start_game --mute || exit 1
  "$@"
  if wait_end_ms "$game_pid" 2000; then
    [ "$status" -eq 0 ] || fail "$name" "status $status"
  else
    fail "$name" "still running after 2 s"; kill -9 "$game_pid"
  fi
  game_pid=; runs=$((runs + 1)); [ "$took" -gt "$worst" ] && worst=$took
}
# The ways, as commands run once the game is up (so "$win" is its window).
kill_window() { xdotool windowkill "$win"; }
destroy_window() { "$grab" --destroy "$win"; }
kill_server() { stop_xvfb; start_xvfb; }
for i in 1 2 3; do
  lose_display "window killed ($i)" kill_window
  lose_display "window destroyed ($i)" destroy_window
  lose_display "X server killed ($i)" kill_server
done
pass "display lost" "$runs runs, worst exit $worst ms"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"; cat "$work/stderr"; exit 1
fi
echo "window features test passed"
