#!/usr/bin/env bash
# Runs every headless scenario and a dozen random-key soak scripts, each
# ending with a screen, pixels, state and sound dump, and keeps every file
# they leave in OUT, so two builds can be compared file by file:
#
#   tools/outputs_snapshot.sh TRAXEL SOAK OUT
#   diff -r OUT-before OUT-after && echo identical
#
# Each run gets a fresh directory (with the scenario's planted files) and the
# same start; stderr and the exit status are kept beside the outputs.
set -u
[ $# -eq 3 ] || { sed -n '2,8p' "$0" >&2; exit 2; }
traxel=$(realpath "$1") soak=$(realpath "$2") out=$3
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out"

run() {  # NAME SCRIPT [FILES-DIR]
  local dir=$out/$1
  mkdir -p "$dir"
  [ -n "${3:-}" ] && [ -d "$3" ] && cp -R "$3/." "$dir/"
  (cd "$dir" && timeout 300 "$traxel" --headless "$2" >stdout 2>stderr
   echo $? >status)
}

for script in "$here"/tests/scenarios/*.script; do
  name=$(basename "$script" .script)
  run "scenario-$name" "$script" "$here/tests/scenarios/$name.files"
done

for seed in $(seq 1 12); do
  s=$out/soak-$seed.script
  # Dumps every 40 lines and at the end show where the run took the
  # machine, also in runs the game itself ends early.
  "$soak" script "$seed" 10 | awk '
    { print }
    NR > 1 && NR % 40 == 0 { n++; printf "pixels p%03d.pgm\nstate s%03d.state\n", n, n }
    END { print "screen end.png"; print "state end.state"; print "sound end.sound" }' >"$s"
  # Every fourth run starts from a planted table, as the soak does.
  if [ $((seed % 4)) -eq 0 ]; then
    mkdir -p "$out/soak-$seed"
    "$soak" scorefile "$seed" >"$out/soak-$seed/traxel.scr"
  fi
  run "soak-$seed" "$s"
  rm -f "$s"
done
find "$out" -type f | wc -l | sed 's/^/files: /'
