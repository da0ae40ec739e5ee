#!/usr/bin/env bash
# A score is never lost: every way out of a run that played a game enters
# and saves the run's best score as "Get me out of here!" does, and a run
# that never played writes nothing. Headless, each way out recorded as a
# replay that must verify with the same entry.
#
#   tests/score_kept_test.sh TRAXEL
set -u
traxel=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-kept.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0 passed=0
set -m  # background runs get their own process group and a live SIGINT
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }
pass() { echo "ok   $1"; passed=$((passed + 1)); }

. "$(dirname "$0")/game_scripts.sh"
# Signed in as "qv" with the meanies stopped by the test key, two cuts on
# level 1 make a best score of 330.
scored() {
  sign_in qv
  printf 'key Alt-Minus\nwait 200\n'
  printf 'key Left\nwait 150\nkey Up\nwait 2000\n'
  printf 'key Right\nwait 102\nkey Down\nwait 2000\n'
}
# The table as the start-up writes it when there is none.
default_table() {
  for _ in 1 2 3 4 5 6 7; do printf 'NoName\r\n 0.0000000000E+00\r\n0\r\n'; done
}

# How many entries of "qv" the table holds, and the first one's score and
# level ("SCORE LEVEL").
entries() { tr -d '\r' < "$1" | grep -c '^qv$'; }
first_entry() {
  tr -d '\r' < "$1" | awk '$0 == "qv" { getline s; getline l; print s+0, l; exit }'
}

# name, script, expected "SCORE LEVEL" or "none"; the run must end where
# the way out is taken (a state line 10 s after it never runs).
way_out() {
  local name=$1 script=$2 want=$3 dir=$work/$1
  mkdir -p "$dir"
  # Past the farewell's fade and pause.
  { printf '%s' "$script"; printf 'wait 10000\nstate sentinel.txt\n'; } \
    > "$dir/run.script"
  (cd "$dir" && timeout 60 "$traxel" --headless run.script --record run.trx \
     > /dev/null 2> stderr)
  check "$name" $? "$want"
}

# A long run signalled once it has scored.
signalled() {
  local name=$1 sig=$2 want=$3 dir=$work/$1
  mkdir -p "$dir"
  { scored; printf 'state scored.txt\nwait 100000000\nstate sentinel.txt\n'; } \
    > "$dir/run.script"
  (cd "$dir" && exec "$traxel" --headless run.script --record run.trx \
     > /dev/null 2> stderr) &
  local pid=$!
  (sleep 30; kill -KILL "$pid" 2> /dev/null) &
  local watchdog=$!
  for _ in $(seq 200); do [ -e "$dir/scored.txt" ] && break; sleep 0.05; done
  sleep 0.2
  kill "-$sig" "$pid"
  wait "$pid"
  local status=$?
  kill "$watchdog" 2> /dev/null
  wait "$watchdog" 2> /dev/null
  check "$name" "$status" "$want"
}

check() {  # name, status, want
  local name=$1 status=$2 want=$3 dir=$work/$1 got verdict
  if [ "$status" -ne 0 ]; then
    fail "$name" "exit status $status: $(cat "$dir/stderr")"; return
  fi
  if [ -e "$dir/sentinel.txt" ]; then
    fail "$name" "the run went on after its way out"; return
  fi
  if [ "$want" = ending ]; then
    # The best score the run reached, as its state says at the ending.
    if ! grep -q '^Level=40$' "$dir/ending.txt" 2>/dev/null; then
      fail "$name" "the run never reached the end of level 40"; return
    fi
    want=$(awk -F= '$1 == "HighScore" { s = $2 }
                    $1 == "HighScoreLevel" { l = $2 } END { print s, l }' \
           "$dir/ending.txt")
  fi
  if [ "$want" = none ]; then
    if [ "$(cat "$dir/traxel.scr")" != "$(default_table)" ]; then
      fail "$name" "the table changed: $(tr -d '\r' < "$dir/traxel.scr" | head -3)"
      return
    fi
  else
    got="$(entries "$dir/traxel.scr") $(first_entry "$dir/traxel.scr")"
    if [ "$got" != "1 $want" ]; then
      fail "$name" "entries, score, level: $got; wanted 1 $want"; return
    fi
  fi
  verdict=$(cd "$dir" && "$traxel" --verify run.trx 2>&1)
  if ! grep -q '^replay verified' <<< "$verdict"; then
    fail "$name" "its replay: $verdict"; return
  fi
  if [ "$want" != none ] &&
     ! grep -qx "table entry: qv, score ${want% *}, level ${want#* }" <<< "$verdict"; then
    fail "$name" "its replay names no entry: $verdict"; return
  fi
  pass "$name"
}

way_out close_in_play "$(scored)"$'\nclose\n' "330 1"
way_out close_after_high_scores \
  "$(scored)"$'\nkey Esc\nwait 1500\nkey Down Enter\nwait 2000\nkey Space\nwait 1500\nclose\n' \
  "330 1"
way_out close_after_new_game \
  "$(scored)"$'\nkey Esc\nwait 1500\nkey Enter\nwait 2000\nclose\n' "330 1"
way_out close_in_speed_options \
  "$(scored)"$'\nkey Esc\nwait 1500\nkey Up Up Enter\nwait 500\nclose\n' "330 1"
# The game's own way out, and the window closed on its farewell screen: one
# entry either way.
way_out get_me_out \
  "$(scored)"$'\nkey Esc\nwait 1500\nkey Up Enter\nwait 3000\nkey Enter\n' \
  "330 1"
way_out close_on_farewell \
  "$(scored)"$'\nkey Esc\nwait 1500\nkey Up Enter\nwait 3000\nclose\n' "330 1"
# Never played: nothing but the table start-up makes.
way_out close_at_title $'wait 3000\nclose\n' none
way_out close_in_demo $'wait 3000\nkey Down Enter\nwait 8000\nclose\n' none
way_out close_at_sign_in $'wait 3000\nkey Enter\nwait 500\ntype qv\nclose\n' none
# The end of a script is not a player's way out.
dir=$work/script_ends
mkdir -p "$dir"
scored > "$dir/run.script"
(cd "$dir" && timeout 60 "$traxel" --headless run.script --record run.trx \
   > /dev/null 2> stderr)
check script_ends $? none
for sig in TERM INT HUP; do signalled "sig$sig" "$sig" "330 1"; done

# Finishing level 40: the farewell, and the best score in the table.
way_out level40 "$(level40)"$'\n' ending
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
