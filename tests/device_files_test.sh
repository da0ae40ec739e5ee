#!/bin/sh
# Special files where the program writes, as root in a private mount
# namespace (nothing outside it can be touched): --record /dev/null records
# nothing and says so, leaving the null device as it is; --verify with
# TMPDIR on a full disk says why with the system's true reason and a status
# of its own (6), not that of a refused replay; --replay does the same.
# usage: device_files_test.sh TRAXEL
set -u
traxel=$1

if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "SKIPPED: needs root and a private mount namespace (unshare -m)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-special.XXXXXX")
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  [ -s "$work/err" ] && sed 's/^/  /' "$work/err"
  exit 1
}
printf 'wait 1500\n' >"$work/run.script"

# ---- --record /dev/null, in a /dev of its own ----
unshare -m sh -c '
  mount --make-rprivate / && mount -t tmpfs -o mode=755 traxel-dev /dev &&
  mknod -m 666 /dev/null c 1 3 || exit 99
  cd "$1" && "$2" --headless run.script --record /dev/null 2>err
  status=$?
  stat -c "%F %t,%T" /dev/null >dev-after
  ls -A /dev >dev-listing
  exit $status' sh "$work" "$traxel"
status=$?
[ "$status" -ne 99 ] || fail "no private /dev could be made"
[ "$status" -eq 0 ] || fail "--record /dev/null ended with status $status"
grep -q "/dev/null is the null device: the replay is discarded" "$work/err" ||
  fail "--record /dev/null did not say the replay is discarded"
[ "$(cat "$work/dev-after")" = "character special file 1,3" ] ||
  fail "/dev/null is now: $(cat "$work/dev-after")"
[ "$(cat "$work/dev-listing")" = "null" ] ||
  fail "/dev holds: $(cat "$work/dev-listing")"

# ---- --verify with TMPDIR on a full disk ----
mkdir "$work/rec" "$work/full"
printf 'Ann\r\n 7.0E+01\r\n1\r\n' >"$work/rec/traxel.scr"
(cd "$work/rec" && "$traxel" --headless ../run.script --record ../run.trx) \
  2>"$work/err" || fail "the recording ended with $?"
unshare -m sh -c '
  mount --make-rprivate / && mount -t tmpfs -o size=64k traxel-full "$1" ||
    exit 99
  dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null
  cd "$2" && TMPDIR="$1" "$3" --verify run.trx 2>err
  verified=$?
  TMPDIR="$1" "$3" --replay run.trx 2>replay-err
  echo $? >replay-status
  exit $verified' \
  sh "$work/full" "$work" "$traxel"
status=$?
[ "$status" -ne 99 ] || fail "no small tmpfs could be mounted"
[ "$status" -eq 6 ] || fail "--verify on a full TMPDIR: status $status, not 6"
grep -q "not checked: .*No space left on device" "$work/err" ||
  fail "--verify on a full TMPDIR did not give the true reason"
if grep -q "Success" "$work/err"; then fail "a failure told as Success"; fi
# --replay alike, before it looks for a display.
[ "$(cat "$work/replay-status")" = 6 ] ||
  fail "--replay on a full TMPDIR: status $(cat "$work/replay-status"), not 6"
grep -q "not played back: .*No space left on device" "$work/replay-err" ||
  fail "--replay on a full TMPDIR: $(cat "$work/replay-err")"
echo "special files: --record /dev/null, --verify and --replay on a full disk as stated"
