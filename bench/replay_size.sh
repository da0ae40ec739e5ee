#!/bin/sh
# How large replays get: bytes per minute of play at the title (no keys),
# in play at a player's pace (an arrow key every 0.2 to 0.8 s; once the
# lives are gone the game-over menu reads them), with a key held down (the
# keyboard's repeat, 30 keys a second), and for a whole game ended through
# the menu and the farewell; each recorded headless and verified.
#
#   bench/replay_size.sh [TRAXEL] [MINUTES]    (default build/traxel, 30)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
traxel=$(realpath "${1:-$here/build/traxel}")
minutes=${2:-30}
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-replay-size.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

signin='wait 4000
key Enter
wait 1000
type qv
key Enter
type 5
key Enter
type 6
key Enter
type n
key Enter
wait 12000'
# keys GAP_MIN GAP_MAX MS: arrow keys at random gaps (ms) for MS of play
# (after the last life the game-over menu reads them).
keys() {
  awk -v lo="$1" -v hi="$2" -v total="$3" 'BEGIN {
    srand(7); split("Up Down Left Right", k, " ")
    for (t = 0; t < total; t += gap) {
      gap = lo + int(rand() * (hi - lo + 1))
      print "key " k[1 + int(rand() * 4)]
      print "wait " gap
    }
  }'
}

# measure NAME: records NAME.script, verifies it, prints its figures per
# minute of the run's own length.
measure() {
  mkdir "$1" && (cd "$1" && "$traxel" --headless ../"$1".script \
    --record ../"$1".trx) >/dev/null 2>&1
  "$traxel" --verify "$1".trx >"$1".out
  bytes=$(wc -c <"$1".trx)
  awk -v name="$1" -v b="$bytes" '
    /^replay verified/ { verdict = $0 }
    /^played:/ { secs = $2; keys = $4 }
    END {
      if (verdict == "") verdict = "NOT VERIFIED"
      m = secs / 60
      printf "%-6s %6.1f min %6d keys %8d bytes %8.0f bytes/min %7.1f KB/h  %s\n",
             name, m, keys, b, b / m, b / m * 60 / 1000, verdict
    }' "$1".out
}

mins=$minutes
{ echo "wait $((mins * 60000))"; } >title.script
measure title
{ echo "$signin"; keys 200 800 $((mins * 60000)); } >play.script
measure play
# Held: one arrow a second at random, repeated 30 times within it.
{ echo "$signin"; keys 1000 1000 $((mins * 60000)) |
  awk '/^key/ { for (i = 0; i < 30; i++) print $0 "\nwait 33"; next }
       /^wait/ { next } { print }'; } >held.script
measure held
# A whole game: played at the player's pace until the lives are gone (the
# menu's Esc ends it), then the way out through the farewell.
{ echo "$signin"; keys 200 800 600000
  echo "key Esc"; echo "wait 3000"; echo "key Up"; echo "key Enter"
  echo "wait 3000"; echo "key Space"; echo "wait 4000"; } >game.script
measure game
