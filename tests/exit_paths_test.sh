#!/usr/bin/env bash
# Every way out of the program ends with status 0, promptly, with the
# terminal as it was and the high-score file whole: title Escape, title item
# 4, the farewell, the end of level 40, a file-size limit that fails every
# save, SIGTERM, SIGINT and SIGHUP headless;
# then under Xvfb with the real window: the window closed, SIGTERM, SIGINT,
# Escape at the title, a played game left by closing, SIGTERM and the
# display lost (its score kept), and the "Graphics error" path with no
# display at all.
#
#   tests/exit_paths_test.sh TRAXEL SOAK
set -u
traxel=$(realpath "$1")
soak=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-exit.XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0 passed=0
set -m  # background runs get their own process group and a live SIGINT

fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }
pass() { echo "ok   $1${2:+ ($2)}"; passed=$((passed + 1)); }

# The table must be the 21-line form and no temporary file may be left.
files_whole() {  # dir -> prints the fault, if any
  if [ -e "$1/traxel.scr" ] && ! "$soak" check "$1/traxel.scr" 2>&1; then
    return 1
  fi
  local left
  left=$(find "$1" -name 'traxel.scr.tmp-*')
  [ -z "$left" ] || { echo "temporary file left: $left"; return 1; }
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# ---- Headless: a script whose last key should end the program ----
# A sentinel `state` line follows the key: it must never run.
. "$(dirname "$0")/game_scripts.sh"

headless_path() {  # name, script text
  local dir=$work/$1
  mkdir -p "$dir"
  { printf '%s' "$2"; printf 'wait 10000\nstate sentinel.txt\n'; } \
    > "$dir/run.script"
  (cd "$dir" && timeout 60 "$traxel" --headless run.script \
     > /dev/null 2> stderr)
  local status=$? why
  if [ "$status" -ne 0 ]; then
    fail "$1" "exit status $status"
  elif [ -e "$dir/sentinel.txt" ]; then
    fail "$1" "the program did not end there"
  elif ! why=$(files_whole "$dir"); then
    fail "$1" "$why"
  else
    pass "$1"
  fi
}

headless_path headless.title_escape $'wait 3000\nkey Esc\n'
headless_path headless.title_item4 $'wait 3000\nkey Up Enter\n'
headless_path headless.farewell \
  "$(sign_in Ann)"$'\nkey Esc\nwait 1500\nkey Up Enter\nwait 3000\nkey Enter\n'
headless_path headless.after_level_40 "$(level40)"$'\n'
grep -q '^Level=40$' "$work/headless.after_level_40/ending.txt" 2>/dev/null ||
  fail headless.after_level_40 "the run never reached the end of level 40"

# ---- A file-size limit below the table's size ----
# Every save fails part-way (the table is over 200 bytes): the run still
# ends with status 0, an old table stays as it was and nothing else is left;
# with no table at all none is made (the default table cannot be written).
fsize_path() {  # name, old table bytes or ""
  local dir=$work/$1 why
  mkdir -p "$dir"
  printf 'wait 3000\nkey Down Down Enter\nwait 2000\nkey F1\nwait 2000\n' \
    > "$dir/run.script"
  printf 'key Esc\nwait 10000\nstate sentinel.txt\n' >> "$dir/run.script"
  [ -n "$2" ] && printf '%s' "$2" > "$dir/traxel.scr"
  (cd "$dir" && prlimit --fsize=100 timeout 60 "$traxel" --headless \
     run.script > /dev/null 2> stderr)
  local status=$?
  local left
  left=$(cd "$dir" && ls | grep -v '^run.script$\|^stderr$\|^traxel.scr$')
  if [ "$status" -ne 0 ]; then
    fail "$1" "exit status $status"
  elif [ -e "$dir/sentinel.txt" ]; then
    fail "$1" "the program did not end at the title's Escape"
  elif [ -n "$2" ] && [ "$(cat "$dir/traxel.scr")" != "$2" ]; then
    fail "$1" "the old table changed"
  elif [ -z "$2" ] && [ -e "$dir/traxel.scr" ]; then
    fail "$1" "a table was made"
  elif [ -n "$left" ]; then
    fail "$1" "left behind: $left"
  else
    pass "$1"
  fi
}
if command -v prlimit > /dev/null; then
  fsize_path headless.fsize_old_table \
    "$(printf 'Old\r\n 1.0000000000E+03\r\n5\r')"
  fsize_path headless.fsize_no_table ""
fi

# ---- Signals: a process that would run for a long while ----
# The stty settings of a terminal before and after, around one signalled
# run in a pseudo-terminal.
signal_path() {  # name, signal, dir, command...
  local name=$1 sig=$2 dir=$3
  shift 3
  cd "$dir" || return
  "$@" > stdout 2> stderr &
  local pid=$!
  cd - > /dev/null || return
  sleep "${SIGNAL_AFTER:-1}"
  local t0
  t0=$(now_ms)
  kill "-$sig" "$pid"
  # A watchdog ends a run that does not end by itself within 5 s.
  (sleep 5; kill -KILL "$pid" 2> /dev/null) &
  local watchdog=$!
  wait "$pid"
  local status=$? ms=$(( $(now_ms) - t0 )) why
  kill "$watchdog" 2> /dev/null
  wait "$watchdog" 2> /dev/null
  if [ "$status" -eq 137 ]; then
    fail "$name" "still running 5 s after SIG$sig"
  elif [ "$status" -ne 0 ]; then
    fail "$name" "exit status $status after SIG$sig"
  elif ! why=$(files_whole "$dir"); then
    fail "$name" "$why"
  else
    pass "$name" "ended $ms ms after the signal"
  fi
}

mkdir -p "$work/long"
printf 'wait 100000000\n' > "$work/long/run.script"
for sig in TERM INT HUP; do
  signal_path "headless.sig$sig" "$sig" "$work/long" \
    "$traxel" --headless run.script
done

# The terminal: nothing the program does may leave it changed.
if command -v script > /dev/null; then
  cat > "$work/tty.sh" <<EOF
cd "$work/long"
stty -g > before
set -m
"$traxel" --headless run.script > /dev/null 2>&1 &
sleep 0.5
kill -INT \$!
wait \$!
echo "status \$?" > status
stty -g > after
EOF
  script -qec "bash $work/tty.sh" /dev/null > /dev/null 2>&1
  if ! grep -q '^status 0$' "$work/long/status" 2>/dev/null; then
    fail terminal "run in a terminal: $(cat "$work/long/status" 2>&1)"
  elif ! cmp -s "$work/long/before" "$work/long/after"; then
    fail terminal "stty settings changed"
  else
    pass terminal "stty settings unchanged"
  fi
fi

# ---- The real window under Xvfb ----
if ! command -v Xvfb > /dev/null || ! command -v xdotool > /dev/null; then
  echo "skip the window paths: Xvfb or xdotool missing"
else
  . "$(dirname "$0")/window_lib.sh"
  start_display "$work"
  export SDL_AUDIODRIVER=dummy
  # A settings file of the test's own, not the user's.
  export XDG_CONFIG_HOME="$work/config"
  # Every run in the window keeps its last replay in the data directory.
  export XDG_DATA_HOME="$work/xdg"

  for sig in TERM INT; do
    dir=$work/sdl-$sig
    mkdir -p "$dir"
    SIGNAL_AFTER=3 signal_path "window.sig$sig" "$sig" "$dir" "$traxel"
  done

  # Escape at the title: the fade-out and its 2-second pause, then status 0.
  dir=$work/sdl-esc
  mkdir -p "$dir"
  (cd "$dir" && exec "$traxel") > /dev/null 2>&1 &
  pid=$!
  if win=$(window_of "$pid"); then
    sleep 2.5  # the title tune
    xdotool key --window "$win" Escape
    t0=$(now_ms)
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid"; wait "$pid"; fail window.escape "no end after Escape"
    else
      wait "$pid"; status=$?
      if [ "$status" -eq 0 ] && why=$(files_whole "$dir"); then
        pass window.escape "ended $(( $(now_ms) - t0 )) ms after the key"
      else
        fail window.escape "status $status ${why:-}"
      fi
    fi
  else
    kill -KILL "$pid"; wait "$pid"; fail window.escape "no window appeared"
  fi

  # The window closed as a window manager closes it: WM_DELETE_WINDOW.
  if command -v python3 > /dev/null; then
    dir=$work/sdl-close
    mkdir -p "$dir"
    (cd "$dir" && exec "$traxel") > /dev/null 2>&1 &
    pid=$!
    if win=$(window_of "$pid"); then
      sleep 2
      close_window "$win"
      t0=$(now_ms)
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"; wait "$pid"; fail window.close "still running"
      else
        wait "$pid"; status=$?
        if [ "$status" -eq 0 ] && why=$(files_whole "$dir"); then
          pass window.close "ended $(( $(now_ms) - t0 )) ms after the close"
        else
          fail window.close "status $status ${why:-}"
        fi
      fi
    else
      kill -KILL "$pid"; wait "$pid"; fail window.close "no window appeared"
    fi
  fi

  # A game played in the window, then left from outside the game: the
  # window closed on the table view, SIGTERM in play, the display lost (the
  # window destroyed by another client). Each keeps the best score: the
  # table found holds seven scores below zero, so any score is entered.
  if command -v python3 > /dev/null; then
    for how in close term lost; do
      dir=$work/sdl-played-$how
      mkdir -p "$dir"
      for k in 1 2 3 4 5 6 7; do
        printf 'Old%s\r\n-1.0000000000E+00\r\n1\r\n' "$k"
      done > "$dir/traxel.scr"
      (cd "$dir" && exec "$traxel" --scale 1 --mute) > /dev/null 2>&1 &
      pid=$!
      if ! win=$(window_of "$pid"); then
        kill -KILL "$pid"; wait "$pid"; fail "window.played_$how" "no window"
        continue
      fi
      xdotool windowfocus --sync "$win" 2> /dev/null
      k() { xdotool key --delay 60 "$@"; }
      sleep 3; k Return; sleep 1
      xdotool type --delay 60 qv; k Return
      k 3 Return 6 Return n Return
      sleep 12                           # the calibration, then play
      k alt+minus; sleep 0.3
      k Left; sleep 0.15; k Up; sleep 2  # a cut
      case $how in
        close) k Escape; sleep 2.5; k Down Return; sleep 3; close_window "$win" ;;
        term) kill -TERM "$pid" ;;
        lost) xdotool windowclose "$win" 2> /dev/null ;;
      esac
      if ! wait_end "$pid" 50; then
        kill -KILL "$pid"; wait "$pid"; fail "window.played_$how" "still running"
      elif [ "$status" -ne 0 ]; then
        fail "window.played_$how" "status $status"
      elif [ "$(tr -d '\r' < "$dir/traxel.scr" | grep -c '^qv$')" -ne 1 ]; then
        fail "window.played_$how" "no entry of qv: $(tr -d '\r' < "$dir/traxel.scr" | head -3 | tr '\n' ' ')"
      elif ! why=$(files_whole "$dir"); then
        fail "window.played_$how" "$why"
      else
        pass "window.played_$how" "$(tr -d '\r' < "$dir/traxel.scr" | sed -n 2p | tr -d ' ')"
      fi
    done
  fi

  # No display at all: "Graphics error" on stdout, status 69, no file made.
  dir=$work/nodisplay
  mkdir -p "$dir"
  out=$(cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 \
        timeout 20 "$traxel" 2> /dev/null)
  status=$?
  if [ "$status" -eq 69 ] && [ "$out" = "Graphics error" ] &&
     [ -z "$(ls -A "$dir")" ]; then
    pass graphics_error
  else
    fail graphics_error "status $status, output \"$out\", files: $(ls -A "$dir")"
  fi
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
