#!/usr/bin/env bash
# Random-key soak: many headless runs of random keystrokes, each checked for
# a clean exit, no sanitizer report, no hang and a well-formed high-score file.
#
#   tools/soak.sh [--hours H | --runs N] [--seed S] [--minutes M]
#                 [--traxel PATH] [--soak PATH] [--timeout SECONDS]
#
# --hours H    virtual hours of play to reach (default 0.5); --runs N instead
#              stops after N runs
# --seed S     first seed (default 1); run i uses seed S+i, so any failing run
#              is repeated alone with --seed <its seed> --runs 1
# --minutes M  virtual minutes one script lasts at most (default 10)
# --timeout T  wall seconds a run may take before it counts as a hang (300)
# --traxel / --soak  the binaries (default build-release-asan/{traxel,soak})
#
# The run directory is kept between runs, so the table grows as a player's
# would; every fourth run starts from a planted, often broken, table.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
hours=0.5 runs=0 seed=1 minutes=10 timeout=300
traxel=$here/build-release-asan/traxel
soak=$here/build-release-asan/soak
while [ $# -gt 0 ]; do
  case $1 in
    --hours) hours=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --traxel) traxel=$2; shift 2 ;;
    --soak) soak=$2; shift 2 ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
for bin in "$traxel" "$soak"; do
  [ -x "$bin" ] || { echo "soak: $bin is not built" >&2; exit 2; }
done
traxel=$(realpath "$traxel") soak=$(realpath "$soak")

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-soak.XXXXXX")
rundir=$work/run
mkdir -p "$rundir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

goal_ms=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600000 }')
virtual_ms=0 failures=0 i=0 started=$(date +%s) planted= saves=0

fail() {  # seed, why
  failures=$((failures + 1))
  local keep=$work/failed-$1
  mkdir -p "$keep"
  cp -r "$rundir/." "$keep/" 2>/dev/null
  cp "$work/script" "$work/stderr" "$keep/" 2>/dev/null
  echo "FAIL seed $1: $2 (kept in $keep;" \
       "repeat: tools/soak.sh --seed $1 --runs 1 --minutes $minutes)"
}

while :; do
  if [ "$runs" -gt 0 ]; then
    [ "$i" -ge "$runs" ] && break
  elif [ "$virtual_ms" -ge "$goal_ms" ]; then
    break
  fi
  s=$((seed + i))
  i=$((i + 1))
  # Lost tools or a vanished work directory end the soak rather than spin.
  if [ ! -d "$rundir" ] || ! "$soak" script "$s" "$minutes" > "$work/script" \
     || [ ! -s "$work/script" ]
  then
    echo "soak: cannot prepare run $s in $work" >&2
    exit 2
  fi
  # A planted table stays unchecked until the game has written the file.
  if [ $((s % 4)) -eq 0 ]; then
    "$soak" scorefile "$s" > "$rundir/traxel.scr"
    planted=$work/planted
    cp "$rundir/traxel.scr" "$planted"
  fi
  before=$(cksum "$rundir/traxel.scr" 2>/dev/null)
  (cd "$rundir" && timeout -k 5 "$timeout" "$traxel" --headless "$work/script" \
     > /dev/null 2> "$work/stderr")
  status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    fail "$s" "no end within $timeout s (hang)"
  elif [ "$status" -ne 0 ]; then
    fail "$s" "exit status $status: $(head -c 300 "$work/stderr")"
  elif grep -qE 'Sanitizer|runtime error|SUMMARY:' "$work/stderr"; then
    fail "$s" "sanitizer report: $(grep -m1 -E 'Sanitizer|runtime error' "$work/stderr")"
  elif grep -qvE 'the program ended before line [0-9]+ of the script ran' \
         "$work/stderr"; then
    fail "$s" "unexpected output: $(head -c 300 "$work/stderr")"
  fi
  if [ -e "$rundir/traxel.scr" ] &&
     ! { [ -n "$planted" ] && cmp -s "$planted" "$rundir/traxel.scr"; }; then
    planted=
    if ! why=$("$soak" check "$rundir/traxel.scr" 2>&1); then
      fail "$s" "high-score file broken: $why"
      rm -f "$rundir/traxel.scr"
    fi
  fi
  [ "$(cksum "$rundir/traxel.scr" 2>/dev/null)" = "$before" ] ||
    saves=$((saves + 1))
  leftover=$(find "$rundir" -mindepth 1 ! -name traxel.scr | head -3)
  [ -z "$leftover" ] || { fail "$s" "files left behind: $leftover"; \
                          find "$rundir" -mindepth 1 ! -name traxel.scr -delete; }
  line=$(grep -oE 'before line [0-9]+' "$work/stderr" | grep -oE '[0-9]+$')
  ran=$("$soak" vtime "$work/script" ${line:-}) || exit 2
  virtual_ms=$((virtual_ms + ran))
  if [ "$failures" -ge 20 ]; then
    echo "soak: stopping after $failures failures" >&2
    break
  fi
done

wall=$(( $(date +%s) - started ))
awk -v v="$virtual_ms" -v w="$wall" -v n="$i" -v f="$failures" -v s="$saves" \
  'BEGIN { printf "soak: %d runs (%d wrote the table), %.2f virtual hours" \
                  " in %d s wall, %d failed\n", n, s, v / 3600000, w, f }'
[ "$failures" -eq 0 ] && rm -rf "$work"
[ "$failures" -eq 0 ]
