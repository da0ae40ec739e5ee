#!/bin/sh
# Builds the page with Debian's emscripten into its own directory and runs
# the browser test on it (exit 77: skipped, something is not installed).
# usage: run.sh SOURCE_DIR PAGE_BUILD_DIR TRAXEL [AUDIO_CHECK]
set -eu
src=$1
out=$2
traxel=$3
audio_check=${4:-}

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
# shellcheck disable=SC2086  # no audio check: no argument
exec "$python" "$src/tests/web/browser_test.py" "$out" "$traxel" $audio_check
