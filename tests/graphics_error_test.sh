#!/bin/sh
# Runs the real program where no window can be opened: it must print exactly
# "Graphics error", end with status 69 (a failed start, not a game played)
# and leave its directory untouched; so must a --replay.
# Usage: graphics_error_test.sh TRAXEL_BINARY
set -u
case $1 in
  /*) binary=$1 ;;
  *) binary=$(pwd)/$1 ;;
esac
top=$(mktemp -d) || exit 1
trap 'rm -rf "$top"' EXIT
# The run's directory, and beside it a settings directory of the test's own
# (the sound libraries may make theirs in it).
dir=$top/run
mkdir "$dir" "$top/config" && cd "$dir" || exit 1

# No X server, no Wayland compositor, and the X11 driver asked for, so the
# window cannot be had whatever the machine offers.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 \
      XDG_CONFIG_HOME="$top/config" "$binary" 2>stderr.txt)
status=$?
rm -f stderr.txt

fail=0
if [ "$status" -ne 69 ]; then
  echo "exit status $status, expected 69"; fail=1
fi
if [ "$out" != "Graphics error" ]; then
  echo "standard output was: $out"; fail=1
fi
if [ -n "$(ls -A)" ]; then
  echo "files left behind:"; ls -A; fail=1
fi

# A playback wants the window too: the same line and status, no verdict.
printf 'wait 100\n' > "$top/short.script"
(cd "$top" && "$binary" --headless short.script --record short.trx) ||
  { echo "no replay to play back"; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 \
      XDG_CONFIG_HOME="$top/config" TMPDIR="$top" \
      "$binary" --replay "$top/short.trx" 2>/dev/null)
status=$?
if [ "$status" -ne 69 ] || [ "$out" != "Graphics error" ]; then
  echo "--replay: status $status, output: $out"; fail=1
fi
if [ -n "$(ls -A)" ]; then
  echo "files left behind by --replay:"; ls -A; fail=1
fi
exit $fail
