#!/bin/sh
# What a replay's verdict may claim, end to end: only the entry the run
# saved, names escaped, every check reached, the test keys and the settings
# said, interruptions and incomplete recordings told apart; a genuine run
# verifies whoever plays it back and whatever other games saved meanwhile;
# --record never replaces a file the run needs; killed playbacks leave no
# directory for good; two recorders of one file: the one that ended last.
# usage: replay_verdict_test.sh TRAXEL REPLAY_EDIT
set -u
traxel=$1 edit=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-verdict.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"  # another user records in here below
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
fail() {
  echo "FAILED: $*"
  for f in "$work"/out "$work"/err; do [ -s "$f" ] && sed 's/^/  /' "$f"; done
  exit 1
}
# record NAME SCRIPT [DIR]: records SCRIPT in DIR (default a fresh
# $work/NAME) as $work/NAME.trx; sets $status.
record() {
  dir=${3:-$work/$1}
  mkdir -p "$dir"
  (cd "$dir" && exec "$traxel" --headless "$work/$2" --record "$work/$1.trx") \
    >"$work/out" 2>"$work/err"
  status=$?
}
# verify FILE: runs --verify in an empty directory; sets $status, $out.
verify() {
  rm -rf "$work/check" && mkdir "$work/check"
  (cd "$work/check" && exec "$traxel" --verify "$1") >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out" "$work/err")
}
expect() {  # expect STATUS TEXT WHAT
  [ "$status" -eq "$1" ] || fail "$3: status $status, wanted $1"
  case $out in *"$2"*) ;; *) fail "$3: no \"$2\"" ;; esac
}
lacks() {  # lacks TEXT WHAT
  case $out in *"$1"*) fail "$2: \"$1\" said" ;; esac
}
esc=$(printf '\033')
size() { if [ -f "$1" ]; then wc -c <"$1"; else echo 0; fi; }

# The sign-in as NAME with game speed 5, meanie speed 6, no mines.
signin() {
  printf 'wait 4000\nkey Enter\nwait 1000\ntype %s\nkey Enter\n' "$1"
  printf 'type 5\nkey Enter\ntype 6\nkey Enter\ntype n\nkey Enter\nwait 12000\n'
}
# The way out from play: Esc, the menu's Esc (quit, the table saved), the
# farewell's key.
quit='key Esc
wait 3000
key Esc
wait 5000
key Space
wait 5000'
{ signin Ann; printf 'key Up\nwait 100\nkey Right\nwait 200\nkey Down\n'
  printf 'wait 300\n%s\n' "$quit"; } >"$work/game.script"
{ signin Zed; printf '%s\n' "$quit"; } >"$work/zero.script"

# ---- The verdict names the run's own entry, and its settings ----
record game game.script
[ "$status" -eq 0 ] || fail "the recorded game ended with $status"
verify "$work/game.trx"
expect 0 "table entry: Ann, score 70, level 1" "a game with an entry"
expect 0 "settings: game speed 5, meanie speed 6, one meanie set, mines off" \
  "the settings of a score"

# A table found with an entry the file's form cannot keep exactly and a
# name of escape sequences: a run that scored 0 names no entry, and no
# escape byte reaches the terminal.
mkdir "$work/hostile"
{ printf '\033]0;owned\007\033[31mX\r\n9.99999000000001E+05\r\n40\r\n'
  for i in 2 3 4 5 6 7; do printf 'NoName\r\n0\r\n0\r\n'; done; } \
  >"$work/hostile/traxel.scr"
record hostile zero.script
verify "$work/hostile.trx"
expect 0 "replay verified: score 0, level 1" "a run that scored 0"
expect 0 "settings: game speed 5, meanie speed 6" "a run that scored 0"
lacks "table entry" "a run that scored 0"
lacks "$esc" "a run that scored 0"

# An F1 reset (the menu's table, then F1) is no entry either.
mkdir "$work/reset"
{ printf 'Bob\r\n 5.0000000000E+02\r\n3\r\n'
  for i in 2 3 4 5 6 7; do printf 'NoName\r\n 0.0000000000E+00\r\n0\r\n'; done
} >"$work/reset/traxel.scr"
{ signin Zed; printf 'key Esc\nwait 3000\nkey Down\nkey Enter\nwait 3000\n'
  printf 'key F1\nwait 3000\nkey Esc\nwait 5000\nkey Space\nwait 5000\n'; } \
  >"$work/reset.script"
record reset reset.script
grep -q Bob "$work/reset/traxel.scr" && fail "the F1 reset did not happen"
verify "$work/reset.trx"
expect 0 "replay verified: score 0" "a run that reset the table"
lacks "table entry" "a run that reset the table"

# No name or file name reaches the terminal raw.
cp "$work/game.trx" "$work/$esc]0;x.trx"
verify "$work/$esc]0;x.trx"
expect 0 "replay verified" "a replay whose name has an escape"
lacks "$esc" "a replay whose name has an escape"
verify "$work/$esc]0;missing.trx"
expect 2 "\\x1B]0;missing.trx" "a missing replay's name, escaped"

# ---- A check never reached proves nothing ----
# Sixteen keystrokes at one moment: the buffer takes 15, so the playback
# stops before the 16th (whose check it is) enters.
"$edit" "$work/game.trx" "$work/crowd.trx" crowd 16 || fail "replay_edit crowd"
verify "$work/crowd.trx"
expect 1 "(keystroke 16) was never reached" "a check never reached"
lacks "replay verified" "a check never reached"

# ---- Empty names are no file ----
for option in --verify --replay; do
  "$traxel" "$option" "" >"$work/out" 2>"$work/err"
  status=$? out=$(cat "$work/err")
  expect 2 "$option needs a file" "$option \"\""
done

# ---- The test keys ----
{ signin qv; printf 'key Alt-Equals\nwait 500\nkey Alt-0\nwait 500\n'
  printf 'key Alt-Equals\nwait 500\n%s\n' "$quit"; } >"$work/test.script"
record testkeys test.script
verify "$work/testkeys.trx"
expect 3 "not a clean run: the test keys were used: Alt-= (next level) 2 times, Alt-0 (a life) 1 time" \
  "a run with the test keys"
# The same keys under another name do nothing, and the run is clean.
sed 's/^type qv$/type qw/' "$work/test.script" >"$work/clean.script"
record clean clean.script
verify "$work/clean.trx"
expect 0 "replay verified" "the test keys under another name"
lacks "not a clean run" "the test keys under another name"

# ---- Files --record must not replace ----
mkdir -p "$work/own/config/traxel"
cp "$traxel" "$work/own/traxel"
printf 'volume = 40\n' >"$work/own/config/traxel/traxel.conf"
cp "$work/hostile/traxel.scr" "$work/own/traxel.scr"
: >"$work/own/traxel.scr.lock"
cp "$work/zero.script" "$work/own/s"
for target in traxel.scr traxel.scr.lock s config/traxel/traxel.conf traxel; do
  cp -R "$work/own" "$work/own.before"
  (cd "$work/own" && XDG_CONFIG_HOME="$work/own/config" exec ./traxel \
    --headless s --record "$target") >"$work/out" 2>"$work/err"
  status=$? out=$(cat "$work/err")
  expect 2 "cannot record to $work/own/$target: it is" "--record $target"
  diff -r "$work/own.before" "$work/own" >/dev/null ||
    fail "--record $target changed the directory"
  rm -rf "$work/own.before"
done

# ---- A genuine run verifies whoever plays it back ----
# Recorded by a user whose table cannot be saved, verified by root, whose
# saves no file mode stops.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  mkdir "$work/locked"
  cp "$work/hostile/traxel.scr" "$work/locked/traxel.scr"
  chmod 755 "$work/locked"
  chmod 644 "$work/locked/traxel.scr"
  touch "$work/locked.trx" && chmod 666 "$work/locked.trx"
  chmod 777 "$work"
  (cd "$work/locked" && exec setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$traxel" --headless "$work/game.script" --record "$work/locked.trx") \
    >"$work/out" 2>"$work/err"
  chmod 755 "$work"
  cmp -s "$work/hostile/traxel.scr" "$work/locked/traxel.scr" ||
    fail "the other user's run saved the table it may not write"
  verify "$work/locked.trx"
  expect 0 "replay verified: score 70" "a run whose save failed, as root"
  lacks "table entry" "a run whose save failed"
else
  echo "skipped: a run recorded by another user (needs root and setpriv)"
fi

# ---- Another game saves the shared table meanwhile ----
# A long run; once it is under way another game's table takes the file's
# place (as its save renames it there). The run's own save merges with it.
{ signin Ann
  awk 'BEGIN { srand(5); split("Up Down Left Right", k, " ")
    for (i = 0; i < 60000; i++) print "key " k[1 + int(rand() * 4)] "\nwait 90" }'
  printf '%s\nkey Esc\nwait 3000\n' "$quit"; } >"$work/long.script"
mkdir "$work/shared"
(cd "$work/shared" && exec "$traxel" --headless ../long.script \
  --record ../shared.trx) >/dev/null 2>&1 &
pid=$!
i=0
while [ "$(size "$work/shared.trx")" -lt 4000 ]; do
  i=$((i + 1))
  [ $i -gt 300 ] && fail "the long run recorded nothing in 30 s"
  sleep 0.1
done
{ printf 'Other\r\n 9.0000000000E+01\r\n2\r\n'
  for i in 2 3 4 5 6 7; do printf 'NoName\r\n 0.0000000000E+00\r\n0\r\n'; done
} >"$work/shared/other.tmp" && mv "$work/shared/other.tmp" "$work/shared/traxel.scr"
wait "$pid"
grep -q Other "$work/shared/traxel.scr" || fail "the other game's entry is lost"
verify "$work/shared.trx"
expect 0 "replay verified" "a run while another game saved"

# ---- Interrupted, not false ----
# A run at the title made to end a week later: its verification runs for a
# minute, and a SIGTERM stops it.
printf 'wait 4000\n' >"$work/title.script"
record title title.script
"$edit" "$work/title.trx" "$work/week.trx" end 604800000000 || fail "end"
(cd "$work/check" && exec "$traxel" --verify "$work/week.trx") \
  >"$work/out" 2>"$work/err" &
pid=$!
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$? out=$(cat "$work/out" "$work/err")
expect 4 "the verification was interrupted at" "a verification stopped by SIGTERM"
lacks "went another way" "a verification stopped by SIGTERM"

# ---- The work a replay can buy ----
# Game speed 0, two meanie sets, mines: the costliest play there is. A few
# hundred bytes claiming 29 days are refused once their budget is spent,
# some three hours in, not at their end.
printf 'wait 4000\nkey Enter\nwait 1000\ntype Ann\nkey Enter\ntype 0\nkey Enter
type 6\nkey Enter\ntype y\nkey Enter\nwait 12000\nkey Alt-D\nwait 1000\n' \
  >"$work/fast.script"
record fast fast.script
"$edit" "$work/fast.trx" "$work/month.trx" end 2505600000000 || fail "end"
verify "$work/month.trx"
expect 2 "refused: it asks for more play than a replay of" "29 days bought"
case $out in *"stopped at "[0-9][0-9][0-9][0-9][0-9].*) ;;
  *) fail "29 days bought: not stopped within 100 000 s" ;; esac

# ---- A recording that cannot be written to its end ----
# Past a file size of 2 KB (the disk full, as far as the writer can tell).
(ulimit -f 2 && cd "$work/shared" && exec "$traxel" --headless ../long.script \
  --record ../full.trx) >"$work/out" 2>"$work/err"
status=$? out=$(cat "$work/err")
expect 5 "full.trx: the replay is incomplete from keystroke" "a full disk"
expect 5 "the replay is incomplete: it holds" "a full disk, at the end"
said=$(sed -n 's/.*it holds \([0-9]*\) of.*/\1/p' "$work/err")
"$edit" "$work/full.trx" - info >"$work/full.info" || fail "info of full.trx"
[ "$(sed -n '1s/^keys \([0-9]*\).*/\1/p' "$work/full.info")" = "$said" ] ||
  fail "a full disk: the file does not hold the $said keystrokes said"

# ---- Stale private directories ----
# One of a killed playback (its lock free) goes; one whose run lives stays.
mkdir "$TMPDIR/traxel-replay-dead" "$TMPDIR/traxel-replay-live"
for d in dead live; do
  : >"$TMPDIR/traxel-replay-$d/.lock"
  : >"$TMPDIR/traxel-replay-$d/traxel.scr"
done
chmod 500 "$TMPDIR/traxel-replay-dead"
flock "$TMPDIR/traxel-replay-live/.lock" sleep 30 &
holder=$!
sleep 0.2
verify "$work/game.trx"
expect 0 "replay verified" "a verification beside stale directories"
[ -e "$TMPDIR/traxel-replay-dead" ] && fail "a killed playback's directory stays"
[ -e "$TMPDIR/traxel-replay-live/traxel.scr" ] ||
  fail "a live playback's directory was cleared"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

# ---- Two recorders of one file ----
# The long run and a short one record to the same FILE; the short one ends
# first, so the long one, ending last, has it, and says it took it back.
mkdir -p "$work/two-a" "$work/two-b"
(cd "$work/two-a" && exec "$traxel" --headless ../long.script \
  --record ../two.trx) >"$work/out" 2>"$work/err" &
pid=$!
i=0
while [ "$(size "$work/two.trx")" -lt 2000 ]; do
  i=$((i + 1))
  [ $i -gt 300 ] && fail "the long run recorded nothing in 30 s"
  sleep 0.1
done
(cd "$work/two-b" && exec "$traxel" --headless ../game.script \
  --record ../two.trx) >/dev/null 2>&1 || fail "the short recorder"
wait "$pid"
status=$? out=$(cat "$work/err")
expect 0 "another run replaced this run's replay meanwhile; written again" \
  "the recorder that ended last"
verify "$work/two.trx"
expect 0 "replay verified" "the replay of the run that ended last"
"$edit" "$work/two.trx" - info >"$work/two.info" || fail "info"
[ "$(sed -n '1s/^keys \([0-9]*\).*/\1/p' "$work/two.info")" -gt 60000 ] ||
  fail "the file holds the short run, not the one that ended last"
rm -rf "$TMPDIR"/traxel-replay-live
[ -z "$(ls -A "$TMPDIR")" ] || fail "playbacks left $(ls -A "$TMPDIR")"
echo "replay verdict test passed"
