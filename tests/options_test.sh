#!/bin/sh
# The real program's command line and settings file: a bad option gets one
# line saying what is missing or allowed, then the usage, status 2; a damaged
# settings file is passed over with one line; headless runs never read it.
# Usage: options_test.sh TRAXEL_BINARY
set -u
case $1 in
  /*) traxel=$1 ;;
  *) traxel=$(pwd)/$1 ;;
esac
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail=0
# No window to be had and silent audio, so a run ends at "Graphics error"
# and stderr holds only what the program itself says.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    XDG_CONFIG_HOME="$dir/config" "$traxel" "$@" >"$dir/out" 2>"$dir/err"
}

# ARGS | the first line of stderr
while IFS='|' read -r args want; do
  # shellcheck disable=SC2086  # the arguments split as written
  run $args
  status=$?
  got=$(head -n 1 "$dir/err")
  if [ "$status" -ne 2 ] || [ "$got" != "$want" ]; then
    echo "traxel $args: status $status, stderr: $got"
    echo "  expected status 2 and: $want"; fail=1
  fi
  if ! sed -n 2p "$dir/err" | grep -q '^usage: traxel'; then
    echo "traxel $args: no usage after the message"; fail=1
  fi
done <<'CASES'
--scale|traxel: --scale needs a number: --scale N, N a whole number from 1 to 16
--scale 0|traxel: --scale 0: N must be a whole number from 1 to 16
--scale 99|traxel: --scale 99: N must be a whole number from 1 to 16
--volume|traxel: --volume needs a number: --volume N, N a whole number from 0 to 100
--volume 101|traxel: --volume 101: N must be a whole number from 0 to 100
--headless|traxel: --headless needs a script: --headless SCRIPT
--frobnicate|traxel: unknown option --frobnicate
CASES

run --help
# The places are this system's: the XDG directories on Linux.
for option in --volume --no-focus-pause --raw-screenshots traxel.conf \
  '$XDG_DATA_HOME/traxel' '$XDG_CONFIG_HOME/traxel/traxel.conf'; do
  grep -qF -- "$option" "$dir/out" || { echo "--help lacks $option"; fail=1; }
done

mkdir -p "$dir/config/traxel"
printf 'volume = 5\nmute = perhaps\n' >"$dir/config/traxel/traxel.conf"
run --volume 30 --no-focus-pause --raw-screenshots
status=$?
want="traxel: $dir/config/traxel/traxel.conf: line 2: mute must be yes or no; ignored, the rest is read"
if [ "$status" -ne 69 ] || [ "$(cat "$dir/out")" != "Graphics error" ] ||
   [ "$(cat "$dir/err")" != "$want" ]; then
  echo "damaged settings file: status $status, stdout $(cat "$dir/out"),"
  echo "  stderr: $(cat "$dir/err")"; fail=1
fi

printf 'wait 10\n' >"$dir/run.script"
(cd "$dir" && run --headless run.script)
if [ -s "$dir/err" ]; then
  echo "a headless run spoke of the settings file: $(cat "$dir/err")"; fail=1
fi
exit $fail
