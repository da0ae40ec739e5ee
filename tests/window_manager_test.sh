#!/usr/bin/env bash
# The real window under a window manager (Debian's openbox on an Xvfb of its
# own), where a frame with a title bar and a border stands around it: the
# window opens where the last run left it, start after start (its frame's
# place kept, not the window's, which would creep down and right by the
# frame's size every start); opened full screen it keeps the window it
# remembered; Alt-Enter there gives the whole screen and back.
#
#   tests/window_manager_test.sh TRAXEL
set -u
traxel=$(realpath "$1")
for tool in Xvfb xdotool xwininfo openbox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-wm.XXXXXX")
xvfb_pid= wm_pid= game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }
pass() { echo "ok   $1${2:+ ($2)}"; }

. "$(dirname "$0")/window_lib.sh"
start_display "$work" || { echo "Xvfb did not start"; exit 1; }
# openbox with its defaults, and nothing of the user's.
HOME="$work" XDG_CONFIG_HOME="$work/wm-config" openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
conf=$work/config/traxel/traxel.conf

start_game() {
  mkdir -p "$work/run" && cd "$work/run" || exit 1
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    SDL_AUDIODRIVER=dummy "$traxel" --mute "$@" >"$work/stdout" 2>>"$work/stderr" &
  game_pid=$!
  win=$(window_of "$game_pid") || { fail start "no window ($*)"; return 1; }
  sleep 2.5
}
end_game() {
  xdotool key --window "$win" Escape
  wait_end "$game_pid" 50 || { fail end "Esc did not end it"; kill -9 "$game_pid"; }
  game_pid=
}
# The window's own place on the screen, and its size: "X Y W H".
where() {
  xwininfo -id "$win" | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /^ *Width/ {w = $NF}
    /^ *Height/ {h = $NF} END {print x, y, w, h}'
}
kept() { grep -E '^(window_|fullscreen)' "$conf" | tr '\n' ' '; }

# ---- Start after start, the same place ----
places=() settings=()
for run in 1 2 3 4; do
  start_game --scale 1 || exit 1
  places+=("$(where)")
  end_game
  settings+=("$(kept)")
done
if [ "${places[0]}" = "${places[3]}" ] && [ "${settings[1]}" = "${settings[3]}" ]; then
  pass "four starts, one place" "${places[3]}; kept: ${settings[3]}"
else
  fail "four starts, one place" "window at ${places[*]}; kept: ${settings[*]}"
fi
# Moved by hand, it opens there next time.
start_game || exit 1
xdotool windowmove --sync "$win" 200 150; sleep 0.5
moved=$(where)
end_game
start_game || exit 1
again=$(where)
end_game
[ "$moved" = "$again" ] && pass "moved, it opens where it was left" "$again" ||
  fail "moved, it opens where it was left" "left at $moved, opened at $again"

# ---- Full screen ----
start_game || exit 1
before=$(where)
xdotool key --window "$win" alt+Return; sleep 1
full=$(where)
xdotool key --window "$win" alt+Return; sleep 1
back=$(where)
end_game
case $full in
  *" 1280 1024") pass "Alt-Enter gives the whole screen" "$full" ;;
  *) fail "Alt-Enter gives the whole screen" "$full" ;;
esac
[ "$back" = "$before" ] && pass "and back to the window" "$back" ||
  fail "and back to the window" "$before, then $back"
# Left in full screen and opened full: the window it remembered stays.
remembered=$(kept | sed 's/fullscreen = [a-z]* //')
start_game || exit 1
xdotool key --window "$win" alt+Return; sleep 1
end_game
start_game || exit 1       # opens full
end_game
now=$(kept)
case $now in
  "${remembered}fullscreen = yes ") pass "full screen keeps the window remembered" "$now" ;;
  *) fail "full screen keeps the window remembered" "before: $remembered; now: $now" ;;
esac
start_game || exit 1
xdotool key --window "$win" alt+Return; sleep 1
out_of_full=$(where)
end_game
[ "$out_of_full" = "$back" ] && pass "out of full screen, the window as remembered" "$out_of_full" ||
  fail "out of full screen, the window as remembered" "$back, then $out_of_full"

[ "$failures" -eq 0 ] && echo "window manager test passed" && exit 0
exit 1
