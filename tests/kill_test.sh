#!/usr/bin/env bash
# Killed saves: the game saves its high-score table fifty times in one run
# (the F1 reset of the table screen) and is killed with SIGKILL at a random
# moment; the file must then hold the old table or the new one, whole.
#
#   tests/kill_test.sh TRAXEL [KILLS] [SEED]     (defaults: 200 kills, seed 1)
set -u
traxel=$(realpath "$1")
kills=${2:-200}
RANDOM=${3:-1}

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-kill.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The script: wait out the title tune, then fifty times the high-score review
# and F1, each of which writes the reset table; Esc leaves at the end.
{
  echo "wait 3000"
  for _ in $(seq 50); do
    echo "key Down Down Enter"; echo "wait 2000"
    echo "key F1"; echo "wait 2000"
  done
  echo "key Esc"
} > "$work/saves.script"

# The old table: seven entries the reset never writes.
for k in 7 6 5 4 3 2 1; do
  printf 'Old entry %d\r\n 1.0000000000E+0%d\r\n%d\r\n' "$k" "$k" "$k"
done > "$work/old.scr"

# One run without a kill gives the new table and the run's length.
mkdir "$work/ref"
cp "$work/old.scr" "$work/ref/traxel.scr"
start=$(date +%s%N)
(cd "$work/ref" && "$traxel" --headless "$work/saves.script") || {
  echo "FAIL: the uninterrupted run ended with status $?"; exit 1; }
length_us=$(( ($(date +%s%N) - start) / 1000 ))
cp "$work/ref/traxel.scr" "$work/new.scr"
if cmp -s "$work/new.scr" "$work/old.scr"; then
  echo "FAIL: the uninterrupted run never saved"; exit 1
fi
printf 'NoName\r\n 0.0000000000E+00\r\n0\r\n%.0s' 1 2 3 4 5 6 7 > "$work/reset.scr"
cmp -s "$work/new.scr" "$work/reset.scr" || {
  echo "FAIL: the saved table is not the reset table"; exit 1; }

old=0 new=0 temps=0 failures=0
for i in $(seq "$kills"); do
  dir=$work/k$i
  mkdir "$dir"
  cp "$work/old.scr" "$dir/traxel.scr"
  # Uniform over the run, a little past its end.
  delay_us=$(( (RANDOM * 32768 + RANDOM) % (length_us * 11 / 10 + 1) ))
  (cd "$dir" && exec "$traxel" --headless "$work/saves.script" \
     > /dev/null 2>&1) &
  pid=$!
  sleep "$(awk -v u="$delay_us" 'BEGIN { printf "%.6f", u / 1e6 }')"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if cmp -s "$dir/traxel.scr" "$work/old.scr"; then
    old=$((old + 1))
  elif cmp -s "$dir/traxel.scr" "$work/new.scr"; then
    new=$((new + 1))
  else
    failures=$((failures + 1))
    echo "FAIL kill $i after ${delay_us} us: the file is neither table:"
    od -c "$dir/traxel.scr" 2>&1 | head -5
  fi
  left=$(find "$dir" -name 'traxel.scr.tmp-*' | wc -l)
  temps=$((temps + left))
  if [ "$left" -gt 1 ]; then
    failures=$((failures + 1))
    echo "FAIL kill $i: $left temporary files from one run"
  fi
  rm -rf "$dir"
done

echo "kill test: $kills kills over a run of ${length_us} us: $old old table," \
     "$new new table, $failures broken; $temps killed mid-save left a" \
     "temporary file behind"
[ "$failures" -eq 0 ]
