#!/usr/bin/env bash
# What `traxel --headless SCRIPT` refuses before anything runs, each with
# status 2 and a clear message on stderr: a script that cannot be read (a
# directory, a missing or unreadable file) and an output name taken by a
# directory; a name with control bytes is shown escaped. A script read from
# a pipe runs.
#   tests/headless_script_test.sh TRAXEL
set -u
traxel=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-script.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# name, expected status, text stderr must hold, traxel arguments...
expect() {
  local name=$1 want=$2 text=$3
  shift 3
  timeout 30 "$traxel" "$@" > /dev/null 2> stderr < /dev/null
  local status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL $name: exit status $status, expected $want"
    sed 's/^/  stderr: /' stderr
    failures=$((failures + 1))
  elif [ -n "$text" ] && ! grep -qF -- "$text" stderr; then
    echo "FAIL $name: stderr lacks \"$text\":"
    sed 's/^/  stderr: /' stderr
    failures=$((failures + 1))
  elif LC_ALL=C grep -q "$(printf '\033')" stderr; then
    echo "FAIL $name: a raw control byte on stderr"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

mkdir adir
expect directory 2 "cannot read the script adir: Is a directory" \
  --headless adir
expect missing 2 "cannot read the script none.script: No such file" \
  --headless none.script
printf 'wait 10\n' > locked.script
chmod 000 locked.script
if ! cat locked.script > /dev/null 2>&1; then  # root reads it anyway
  expect unreadable 2 "cannot read the script locked.script: Permission" \
    --headless locked.script
fi
expect escaped_name 2 'cannot read the script \x1B]0;x\x07: No such file' \
  --headless "$(printf '\033]0;x\007')"

mkdir st.txt
printf 'wait 10\nstate st.txt\n' > out.script
expect output_is_directory 2 \
  'out.script: line 2: "st.txt" is a directory' --headless out.script
[ -e st.txt ] && [ -d st.txt ] || {
  echo "FAIL output_is_directory: the directory was touched"
  failures=$((failures + 1))
}

expect from_a_pipe 0 "" --headless <(printf 'wait 10\nstate p.txt\n')
[ -f p.txt ] || {
  echo "FAIL from_a_pipe: the script did not run"
  failures=$((failures + 1))
}
[ "$failures" -eq 0 ]
