#!/bin/sh
# Replays end to end, headless: a recorded game verifies with its score and
# table entry and ends on the same picture; a game changed by one keystroke
# is caught at the right place; changed bytes, cuts, another version and
# bad paths are handled; a verification writes nothing where it runs.
# usage: replay_test.sh TRAXEL REPLAY_EDIT SOAK SCENARIO_DIR
set -u
traxel=$1 edit=$2 soak=$3 scenarios=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-replay.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
# Playbacks make their private directories here; none may be left over.
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
fail() {
  echo "FAILED: $*"
  for f in "$work"/out "$work"/err; do [ -s "$f" ] && sed 's/^/  /' "$f"; done
  exit 1
}
# verify FILE: runs --verify in an empty directory; sets $status, $out.
verify() {
  rm -rf "$work/check" && mkdir "$work/check"
  (cd "$work/check" && TRAXEL_FINAL_SCREEN=${final:-} \
    exec "$traxel" --verify "$1") >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out" "$work/err")
  [ -z "$(ls -A "$work/check")" ] || fail "--verify wrote $(ls -A "$work/check")"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "--verify left $(ls -A "$TMPDIR")"
}
expect() {  # expect STATUS TEXT WHAT
  [ "$status" -eq "$1" ] || fail "$3: status $status, wanted $1"
  case $out in *"$2"*) ;; *) fail "$3: no \"$2\"" ;; esac
}

# ---- A game: sign-in, a cut, Esc, a wait past the first check, the way out
cat >"$work/game.script" <<'EOF'
wait 4000
key Enter
wait 1000
type Ann
key Enter
type 5
key Enter
type 6
key Enter
type n
key Enter
wait 12000
key Up
wait 100
key Right
wait 200
key Down
wait 300
key Esc
wait 25000
key Up
key Enter
wait 3000
key Space
wait 5000
EOF
mkdir "$work/play"
(cd "$work/play" && TRAXEL_FINAL_SCREEN="$work/recorded.png" \
  exec "$traxel" --headless ../game.script --record ../game.trx) \
  >"$work/out" 2>"$work/err" || fail "the recorded run ended with $?"
cp "$work/play/traxel.scr" "$work/table-after"

final="$work/verified.png" verify "$work/game.trx"
expect 0 "replay verified: score 70, level 1" "the recorded game"
expect 0 "table entry: Ann, score 70, level 1" "its table entry"
cmp -s "$work/recorded.png" "$work/verified.png" ||
  fail "the verified run ends on another picture than the recorded one"
cmp -s "$work/play/traxel.scr" "$work/table-after" ||
  fail "verifying touched the table where the game was recorded"

# One keystroke left out: the name. The first check already differs.
"$edit" "$work/game.trx" "$work/noname.trx" drop 2 || fail "replay_edit drop"
verify "$work/noname.trx"
expect 1 "replay not verified: it went another way after the start" \
  "a name one letter short"
# The menu's Enter left out: the check before it holds, the end does not.
"$edit" "$work/game.trx" "$work/info" info >"$work/info" || fail "info"
grep -q "^check after key 16 " "$work/info" || fail "no check after key 16"
"$edit" "$work/game.trx" "$work/noexit.trx" drop 17 || fail "replay_edit drop"
verify "$work/noexit.trx"
expect 1 "went another way after its check at" "the way out left out"
expect 1 "(keystroke 16): the final picture or state differs" \
  "the way out left out"
# The cut a moment late: the check after it differs.
"$edit" "$work/game.trx" "$work/late.trx" later 13 150000 || fail "later"
verify "$work/late.trx"
expect 1 "the machine differs at" "a cut 150 ms late"

# A script whose first keys come before its first wait: they enter the
# buffer at moment 0, and a playback must count them too.
for first in 'key Enter' 'type qv' 'key Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down'; do
  printf '%s\nwait 3000\nkey Esc\nwait 3000\n' "$first" >"$work/early.script"
  rm -rf "$work/early" && mkdir "$work/early"
  (cd "$work/early" && exec "$traxel" --headless ../early.script \
    --record ../early.trx) >"$work/out" 2>"$work/err" ||
    fail "the run starting with $first ended with $?"
  verify "$work/early.trx"
  expect 0 "replay verified: score 0, level 1" "keys at moment 0 ($first)"
done

# ---- Another version, damage, cuts ----
"$edit" "$work/game.trx" "$work/old.trx" version 0.9 || fail "version"
verify "$work/old.trx"
expect 2 "recorded by traxel 0.9" "a replay of another version"

size=$(wc -c <"$work/game.trx")
for pos in 0 12 40 $((size / 2)) $((size - 1)); do
  cp "$work/game.trx" "$work/bad.trx"
  printf '\377' | dd of="$work/bad.trx" bs=1 seek="$pos" conv=notrunc \
    2>/dev/null
  verify "$work/bad.trx"
  [ "$status" -eq 2 ] || fail "byte $pos changed: status $status"
done
head -c $((size - 3)) "$work/game.trx" >"$work/cut.trx"
verify "$work/cut.trx"
expect 0 "replay verified as far as it goes" "a replay cut in its end"
expect 0 "it ends inside a record at byte" "a replay cut in its end"
head -c 120 "$work/game.trx" >"$work/short.trx"
verify "$work/short.trx"
expect 1 "before its first check" "a replay cut before its check"
head -c 20 "$work/game.trx" >"$work/header.trx"
verify "$work/header.trx"
expect 2 "cut short inside its header" "a replay cut in its header"

# Killed while it records (SIGKILL, the way a lost display or a crash ends
# it: nothing more is written): the file reads as cut short and verifies
# as far as its last check.
{ sed -n '1,11p' "$work/game.script"
  awk 'BEGIN { srand(3); split("Up Down Left Right", k, " ")
    for (i = 0; i < 400000; i++) print "key " k[1 + int(rand() * 4)] "\nwait 90" }'
} >"$work/long.script"
mkdir "$work/long"
(cd "$work/long" && exec "$traxel" --headless ../long.script \
  --record ../killed.trx) >/dev/null 2>&1 &
pid=$!
i=0
while [ "$(wc -c <"$work/killed.trx" 2>/dev/null || echo 0)" -lt 20000 ]; do
  i=$((i + 1))
  [ $i -gt 300 ] && fail "the long run recorded nothing in 30 s"
  sleep 0.1
done
kill -KILL "$pid"
wait "$pid" 2>/dev/null
verify "$work/killed.trx"
expect 0 "replay verified as far as it goes" "a recording killed mid-run"

# ---- Paths: nothing but a regular file is read, FILE alone is written ----
verify "$work"
expect 2 "not a file" "a directory as the replay"
verify "$work/missing.trx"
expect 2 "No such file" "a missing replay"
echo "keep me" >"$work/target"
ln -s "$work/target" "$work/link.trx"
(cd "$work/play" && exec "$traxel" --headless ../game.script \
  --record ../link.trx) >/dev/null 2>&1 || fail "recording over a link"
[ "$(cat "$work/target")" = "keep me" ] || fail "the recording followed a link"
[ -f "$work/link.trx" ] && [ ! -L "$work/link.trx" ] ||
  fail "the link was not replaced by the recording"
mkdir "$work/adir"
"$traxel" --headless "$work/game.script" --record "$work/adir" \
  >"$work/out" 2>"$work/err"
status=$? out=$(cat "$work/err")
expect 2 "cannot record to $work/adir" "recording onto a directory"
"$traxel" --record "$work/x.trx" --verify "$work/game.trx" \
  >"$work/out" 2>"$work/err"
status=$? out=$(cat "$work/err")
expect 2 "one at a time" "--record with --verify"

# ---- Random play, planted tables: every run verifies ----
mkdir "$work/soak"
for seed in 1 2 3 4 5 6; do
  "$soak" script "$seed" 10 >"$work/soak.script"
  rm -f "$work/soak/traxel.scr"
  [ $((seed % 2)) -eq 0 ] && "$soak" scorefile "$seed" >"$work/soak/traxel.scr"
  (cd "$work/soak" && exec "$traxel" --headless ../soak.script \
    --record ../soak.trx) >/dev/null 2>&1
  verify "$work/soak.trx"
  # Random names are sometimes the test keys' name: not a clean run then.
  case $out in
    *"not a clean run: the test keys were used"*)
      expect 3 "replay verified" "random play with the test keys, seed $seed" ;;
    *) expect 0 "replay verified" "random play, seed $seed" ;;
  esac
done
echo "replay test passed"
