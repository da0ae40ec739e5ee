#!/bin/sh
# The real window under Xvfb. Without a display the game says "Graphics
# error". With one, the title screen comes up, F12 writes a
# screenshot of it, Esc reaches the game and ends it with status 0, and a
# second run ended from outside (SIGTERM, as a window close) also ends 0.
# usage: xvfb_test.sh TRAXEL PNG_CHECK       (exit 77: skipped)
set -u
traxel=$1
png_check=$2
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (apt-get install xvfb xdotool)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-xvfb.XXXXXX")
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  [ -f "$work/stderr" ] && sed 's/^/  traxel: /' "$work/stderr"
  exit 1
}

# A free display number: the first without a lock file.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
i=0
until [ -e "/tmp/.X11-unix/X$n" ]; do
  i=$((i + 1))
  [ $i -gt 50 ] && fail "Xvfb did not start"
  sleep 0.1
done
export DISPLAY=":$n" SDL_AUDIODRIVER=dummy
# The window's settings file of the test's own, neither read from nor
# written to the user's.
export XDG_CONFIG_HOME="$work/config"
# Every run in the window keeps its last replay in the data directory.
export XDG_DATA_HOME="$work/xdg"

. "$(dirname "$0")/window_lib.sh"  # wait_end

mkdir "$work/run" && cd "$work/run" || exit 1

# No display at all: the game's own "Graphics error", status 69, no files.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$traxel" 2>"$work/stderr")
status=$?
[ "$status" -eq 69 ] || fail "exit status $status without a display"
[ "$out" = "Graphics error" ] || fail "without a display it printed: $out"
[ -z "$(ls)" ] || fail "without a display it wrote: $(ls)"

"$traxel" --scale 1 2>"$work/stderr" &
game_pid=$!
timeout 10 xdotool search --sync --name '^TRAXEL$' >/dev/null ||
  fail "no window titled TRAXEL"
sleep 3  # the title screen fades in

xdotool key F12
i=0
until ls traxel-*.png >/dev/null 2>&1; do
  i=$((i + 1))
  [ $i -gt 30 ] && fail "F12 wrote no screenshot"
  sleep 0.1
done
shot=$(ls traxel-*.png | head -n 1)
case "$shot" in
  traxel-[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9].png) ;;
  *) fail "screenshot named $shot" ;;
esac
sleep 0.3  # written whole
# The picture as shown, at 4:3 (1280 x 960); the title screen covers most of
# it with colour.
"$png_check" "$shot" 1280 960 400000 || fail "the screenshot is not the title screen at 4:3"
# The save is confirmed in the title bar for a moment.
title=$(xdotool search --name '^TRAXEL' getwindowname 2>/dev/null | head -n 1)
case "$title" in
  "TRAXEL — saved $shot") ;;
  *) fail "title after F12: $title" ;;
esac

xdotool key Escape
wait_end "$game_pid" 100 || fail "Esc did not end the program"
game_pid=
[ "$status" -eq 0 ] || fail "exit status $status after Esc"

# Started from the desktop menu (--desktop): F12 writes into the desktop's
# pictures directory, not the hidden data directory, and the title names
# the whole path.
mkdir -p "$work/home/Bilder" "$work/conf"
printf 'XDG_PICTURES_DIR="$HOME/Bilder"\n' > "$work/conf/user-dirs.dirs"
HOME="$work/home" XDG_CONFIG_HOME="$work/conf" XDG_DATA_HOME="$work/data" \
  "$traxel" --desktop --scale 1 --mute 2>"$work/stderr" &
game_pid=$!
timeout 10 xdotool search --sync --name '^TRAXEL$' >/dev/null ||
  fail "no window for --desktop"
sleep 3
xdotool key F12
i=0
until ls "$work/home/Bilder"/traxel-*.png >/dev/null 2>&1; do
  i=$((i + 1))
  [ $i -gt 30 ] && fail "F12 from --desktop wrote nothing in the pictures directory"
  sleep 0.1
done
desk_shot=$(ls "$work/home/Bilder"/traxel-*.png | head -n 1)
title=$(xdotool search --name '^TRAXEL' getwindowname 2>/dev/null | head -n 1)
[ "$title" = "TRAXEL — saved $desk_shot" ] || fail "title after F12 from --desktop: $title"
! ls "$work/data/traxel"/traxel-*.png >/dev/null 2>&1 ||
  fail "F12 from --desktop wrote into the data directory"
xdotool key Escape
wait_end "$game_pid" 100 || fail "Esc did not end the --desktop run"
game_pid=

# Ended from outside while it runs: status 0 at once.
"$traxel" --scale 1 --mute 2>"$work/stderr" &
game_pid=$!
timeout 10 xdotool search --sync --name '^TRAXEL$' >/dev/null ||
  fail "no window on the second run"
kill -TERM "$game_pid"
wait_end "$game_pid" 30 || fail "SIGTERM did not end the program"
game_pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
echo "window test passed: $shot"
