#!/bin/sh
# Builds the page with Debian's emscripten into its own directory and runs
# one of the browser tests on it (exit 77: skipped, something is not
# installed).
# usage: run.sh TEST SOURCE_DIR PAGE_BUILD_DIR TRAXEL [MORE...]
#   TEST is one of the tests beside this script (browser_test.py,
#   touch_test.py, offline_test.py, replay_test.py, gamepad_test.py,
#   leave_test.py, tables_test.py), MORE its own arguments
set -eu
test=$1
src=$2
out=$3
traxel=$4
shift 4

# Debian's emscripten finds its JavaScript modules through NODE_PATH when
# the node on PATH is not Debian's own.
NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
export NODE_PATH

python=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import selenium' >/dev/null 2>&1; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "SKIPPED: no python3 with selenium (apt-get install python3-selenium)"
  exit 77
fi

if ! grep -q 'Emscripten.cmake' "$out/CMakeCache.txt" 2>/dev/null; then
  rm -f "$out/CMakeCache.txt"
  emcmake cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$out" -j4 >"$out.log" 2>&1 || {
  cat "$out.log"
  echo "FAILED: the page did not build"
  exit 1
}
exec "$python" "$src/tests/web/$test" "$out/page" "$traxel" "$@"
