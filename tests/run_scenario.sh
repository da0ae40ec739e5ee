#!/bin/sh
# Runs one headless scenario in a fresh directory and checks its NAME.expect.
# usage: run_scenario.sh TRAXEL SCENARIO_CHECK DIR/NAME.script
set -u
traxel=$1
check=$2
script=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
dir=$(dirname "$script")
name=$(basename "$script" .script)

run=$(mktemp -d "${TMPDIR:-/tmp}/traxel-$name.XXXXXX")
errors=$(mktemp "${TMPDIR:-/tmp}/traxel-$name-stderr.XXXXXX")
if [ -d "$dir/$name.files" ]; then
  cp -R "$dir/$name.files/." "$run/"
fi

# A headless run ends on its own when the script is used up; the limit only
# stops a program that never reaches a wait or a read.
(cd "$run" && exec timeout 120 "$traxel" --headless "$script") 2>"$errors"
status=$?

"$check" "$dir/$name.expect" "$run" "$status" "$errors" "$dir"
result=$?
if [ "$result" -ne 0 ]; then
  echo "scenario $name: exit status $status; files kept in $run" >&2
  sed 's/^/  stderr: /' "$errors" >&2
else
  rm -rf "$run"
fi
rm -f "$errors"
exit "$result"
