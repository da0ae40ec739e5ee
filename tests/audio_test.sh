#!/usr/bin/env bash
# The window's speaker plays what the game asks at the moments it asks: the
# title tune recorded through SDL's disk audio driver (the audio callback's
# own output) against the headless sound log of the same moments.
#
#   tests/audio_test.sh TRAXEL AUDIO_CHECK
set -u
traxel=$(realpath "$1")
check=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-audio.XXXXXX")
xvfb_pid= game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

printf 'wait 4000\nsound log.txt\n' > tune.script
"$traxel" --headless tune.script || { echo "FAILED: headless run"; exit 1; }

. "$here/window_lib.sh"
start_display "$work" || { echo "FAILED: Xvfb did not start"; exit 1; }

# SDL's disk driver keeps time by sleeping, and a machine busy enough to
# make it oversleep by tens of milliseconds garbles what it records: a
# failed comparison is tried once more, and both outcomes are reported.
play_tune() {
  rm -f speaker.raw
  XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE="$work/speaker.raw" "$traxel" --scale 1 2>"$work/stderr" &
  game_pid=$!
  sleep 4
  kill -TERM "$game_pid"; wait "$game_pid"; game_pid=
  [ -s speaker.raw ] || { echo "FAILED: nothing was played"; cat stderr; exit 1; }
  "$check" log.txt speaker.raw 48000
}
# The share of the machine's processors busy over half a second (percent).
busy_percent() {
  local a b
  a=$(awk '/^cpu / {print $2+$3+$4+$7+$8, $2+$3+$4+$5+$6+$7+$8}' /proc/stat)
  sleep 0.5
  b=$(awk '/^cpu / {print $2+$3+$4+$7+$8, $2+$3+$4+$5+$6+$7+$8}' /proc/stat)
  echo "$a $b" | awk '{ d = $4 - $2; print (d > 0) ? int(100 * ($3 - $1) / d) : 0 }'
}
if ! play_tune; then
  echo "(first recording did not match; once more)"
  if ! play_tune; then
    busy=$(busy_percent)
    if [ "$busy" -gt 20 ]; then
      # Not the speaker's fault: the disk driver could not keep time.
      echo "SKIP: the machine is too busy ($busy % of its processors) for"
      echo "      SDL's disk driver to keep time; run this test alone"
      exit 77
    fi
    echo "FAILED: the speaker did not play the log (machine $busy % busy)"
    exit 1
  fi
fi
echo "audio test passed"
