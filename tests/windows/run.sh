#!/bin/sh
# The Windows build under Wine, on an Xvfb of its own, in a Wine prefix of
# its own (build-windows/wine, made on the first run):
#   - the unit tests built for Windows;
#   - every headless scenario run by traxel.exe and by the Linux build, their
#     outputs compared byte for byte (one table), the Windows run's checked
#     against the scenario's expectations too;
#   - replays across systems: recorded on Linux and verified by traxel.exe,
#     recorded by traxel.exe and verified on Linux;
#   - --help naming the Windows places; the game's icon in traxel.exe;
#   - the window from the unpacked zip: its icon, the title's red panels,
#     the menu arrow moved by a key, F12's screenshot beside the program,
#     closing the window ending with status 0, the table whole.
# usage: tests/windows/run.sh CHECKOUT BUILD_WINDOWS   (./windows --test)
set -u
checkout=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
exe=$out/build/traxel.exe
linux_build=$checkout/build
scenarios=$checkout/tests/scenarios

wine=$(command -v wine64 || true)
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
  echo "FAILED: wine64 is not installed (apt-get install wine64)"
  exit 1
fi
wineserver=$(dirname "$wine")/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)
export WINEPREFIX="$out/wine" WINEDEBUG=-all
# No Mono or Gecko wanted (and none to download): their installers stay off.
export WINEDLLOVERRIDES="mscoree,mshtml="
# SDL2.dll for the test programs too.
export WINEPATH="$out/sdl2/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-windows.XXXXXX")
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  "$wineserver" -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
passed=0 failed=0 skipped=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
skip() { skipped=$((skipped + 1)); echo "skipped: $*"; }
elapsed() { echo $(($(date +%s) - $1)); }

# ---- The Linux build the outputs are compared with ----
linux_built() {
  if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S "$checkout" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release \
      -DTRAXEL_TESTS=ON -DTRAXEL_BENCH=OFF || return 1
  fi
  cmake --build "$linux_build" -j"$(nproc)" --target traxel scenario_check \
    png_check window_grab
}
if ! linux_built >"$work/linux-build.log" 2>&1; then
  tail -30 "$work/linux-build.log"
  echo "FAILED: the Linux build to compare with"
  exit 1
fi
traxel=$linux_build/traxel
scenario_check=$linux_build/tests/scenario_check
png_check=$linux_build/tests/png_check
window_grab=$linux_build/tests/window_grab

# ---- A display and the Wine prefix ----
. "$checkout/tests/window_lib.sh"  # start_display, close_window, wait_end
start_display "$work" || { echo "FAILED: Xvfb did not start"; exit 1; }
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  t=$(date +%s)
  "$wine" wineboot --init >"$work/wineboot.log" 2>&1
  "$wineserver" -w
  echo "(the Wine prefix made in $(elapsed "$t") s)"
fi
# The prefix's server stays up for the whole run (until cleanup): a program
# started while a server that timed out is going away would fail to start.
"$wineserver" -p
# Runs a Windows program.
win() { "$wine" "$@"; }

# ---- Unit tests ----
echo "== unit tests under Wine"
for f in $(sed -n '/^set(posix_only_tests/,/)/p' "$checkout/tests/CMakeLists.txt" |
           grep -o 'unit/[a-z_/]*\.cpp'); do
  [ -f "$checkout/tests/$f" ] || continue
  skip "$f: not built for Windows: its fixtures are POSIX itself (fork and" \
    "wait, FIFOs, symbolic links, file modes, rlimits, flock)"
done
for t in "$out"/build/tests/*_tests.exe; do
  [ -f "$t" ] || continue
  name=$(basename "$t" .exe)
  start=$(date +%s)
  (cd "$work" && win "$t") >"$work/$name.log" 2>&1
  status=$?
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$work/$name.log")
  ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$work/$name.log")
  sk=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$work/$name.log")
  echo "$name: ${ran:-0} run, ${ok:-0} passed, ${sk:-0} skipped, status $status ($(elapsed "$start") s)"
  # Each skip with its reason (the line GoogleTest prints before it).
  awk '/^\[ *SKIPPED *\] [A-Za-z]/ { print "  skipped " $4 ": " last } { last = $0 }' \
    "$work/$name.log" | sed 's/: .*Skipped$/: (no reason)/'
  if [ "$status" -eq 0 ] && [ -n "$ok" ]; then
    pass "$name"
  else
    grep -E '^\[  FAILED  \]|Failure|error' "$work/$name.log" | head -20 | sed 's/^/  /'
    fail "$name (status $status)"
  fi
done

# ---- --help names the Windows places ----
echo "== --help"
(cd "$work" && win "$exe" --help) >"$work/help-windows.txt" 2>"$work/help.err"
status=$?
"$linux_build/traxel" --help >"$work/help-linux.txt"
options() { grep -oE '^  --[a-z-]+' "$1" | tr -d ' '; }
if [ "$status" -ne 0 ]; then
  fail "--help: status $status: $(head -3 "$work/help.err")"
elif grep -q 'XDG\|~/' "$work/help-windows.txt"; then
  fail "--help names Linux places: $(grep 'XDG\|~/' "$work/help-windows.txt")"
elif ! grep -qF '%APPDATA%\traxel\traxel.conf' "$work/help-windows.txt" ||
     ! grep -qF 'beside traxel.exe' "$work/help-windows.txt" ||
     [ "$(grep -cF '%APPDATA%\traxel' "$work/help-windows.txt")" -lt 3 ]; then
  fail "--help does not name the application data folder for the table," \
    "last.trx and the settings, or the table beside traxel.exe"
elif [ "$(options "$work/help-windows.txt")" != "$(options "$work/help-linux.txt")" ]; then
  fail "--help lists other options than on Linux"
else
  pass "--help names the application data folder (%APPDATA%) and the folder" \
    "of traxel.exe, the same options as on Linux"
fi

# ---- Every scenario, Linux and Windows, byte for byte ----
echo "== scenarios: traxel (Linux) and traxel.exe (Wine), outputs compared"
printf '%-30s %6s %7s  %s\n' scenario files status "Windows = Linux"
for script in "$scenarios"/*.script; do
  name=$(basename "$script" .script)
  for side in linux windows; do
    dir=$work/scenario/$side/$name
    mkdir -p "$dir"
    [ -d "$scenarios/$name.files" ] && cp -R "$scenarios/$name.files/." "$dir/"
  done
  (cd "$work/scenario/linux/$name" &&
    exec timeout 120 "$traxel" --headless "$script") \
    >"$work/scenario/linux/$name.out" 2>"$work/scenario/linux/$name.err"
  linux_status=$?
  (cd "$work/scenario/windows/$name" &&
    exec timeout 300 "$wine" "$exe" --headless "$script") \
    >"$work/scenario/windows/$name.out" 2>"$work/scenario/windows/$name.err"
  windows_status=$?
  files=$(find "$work/scenario/linux/$name" -type f | wc -l)
  verdict=identical
  if ! diff -r "$work/scenario/linux/$name" "$work/scenario/windows/$name" \
      >"$work/$name.diff" 2>&1; then
    verdict="DIFFERENT: $(head -c 200 "$work/$name.diff")"
  elif ! cmp -s "$work/scenario/linux/$name.out" "$work/scenario/windows/$name.out"; then
    verdict="DIFFERENT standard output"
  elif [ "$linux_status" -ne "$windows_status" ]; then
    verdict="DIFFERENT status: $linux_status on Linux"
  fi
  printf '%-30s %6s %7s  %s\n' "$name" "$files" "$windows_status" "$verdict"
  if [ "$verdict" = identical ]; then
    pass "scenario $name identical"
  else
    fail "scenario $name: $verdict"
  fi
  # The Windows run holds what the scenario expects of it.
  if "$scenario_check" "$scenarios/$name.expect" "$work/scenario/windows/$name" \
      "$windows_status" "$work/scenario/windows/$name.err" "$scenarios" \
      >"$work/$name.check" 2>&1; then
    pass "scenario $name as expected on Windows"
  else
    sed 's/^/  /' "$work/$name.check" "$work/scenario/windows/$name.err" | head -20
    fail "scenario $name: not as expected on Windows"
  fi
done

# ---- Replays across systems ----
echo "== replays across systems"
game=$scenarios/front_whole_run.script
mkdir -p "$work/replay/linux" "$work/replay/windows" "$work/replay/check"
(cd "$work/replay/linux" && "$traxel" --headless "$game" --record game.trx) \
  >/dev/null 2>&1
(cd "$work/replay/windows" && win "$exe" --headless "$game" --record game.trx) \
  >/dev/null 2>&1
# verify_with SIDE REPLAY: --verify in an empty directory; $status, $said.
verify_with() {
  rm -rf "$work/replay/check" && mkdir "$work/replay/check"
  if [ "$1" = linux ]; then
    said=$(cd "$work/replay/check" && "$traxel" --verify "$2" 2>&1)
  else
    said=$(cd "$work/replay/check" && win "$exe" --verify "$2" 2>&1)
  fi
  status=$?
}
for pair in "linux windows" "windows linux"; do
  set -- $pair
  verify_with "$2" "$work/replay/$1/game.trx"
  echo "recorded on $1, verified on $2: status $status: $said"
  case "$status:$said" in
    "0:replay verified: "*) pass "a replay recorded on $1 verifies on $2" ;;
    *) fail "a replay recorded on $1 does not verify on $2" ;;
  esac
done
if cmp -s "$work/replay/linux/game.trx" "$work/replay/windows/game.trx"; then
  pass "the two recordings of one script are byte for byte the same"
else
  fail "the two recordings of one script differ"
fi

# ---- A user name beyond ASCII ----
# A prefix of a user "Jörg Ünal" (Wine names the profile after $USER): with
# --desktop the table goes into that user's application data folder.
echo "== a user named J\303\266rg \303\234nal"
user_name=$(printf 'J\303\266rg \303\234nal')
mkdir -p "$work/user"
printf 'wait 3000\n' >"$work/user/short.script"
(cd "$work/user" && WINEPREFIX="$work/user-prefix" USER="$user_name" \
  "$wine" "$exe" --desktop --headless short.script) >"$work/user.out" 2>&1
status=$?
table="$work/user-prefix/drive_c/users/$user_name/AppData/Roaming/traxel/traxel.scr"
if [ "$status" -eq 0 ] && [ -f "$table" ] && [ ! -e "$work/user/traxel.scr" ]; then
  pass "a user named $user_name: the table in their application data folder"
else
  sed 's/^/  /' "$work/user.out" | head -5
  fail "a user named $user_name: status $status, no table in $table"
fi
WINEPREFIX="$work/user-prefix" "$wineserver" -k >/dev/null 2>&1

# ---- Ctrl-C ----
# Ctrl-C typed at the console a game runs in ends it as a signal does on
# Linux: at once, status 0, the run's best score saved. Wine turns the ^C
# of a terminal into the console's event, so the run gets a pseudo-terminal
# of its own (script(1)); it is typed once the game has scored. The ^C is a
# SIGINT to the terminal's whole foreground group, the shell script(1)
# starts included: that shell (sh, whatever the caller's SHELL) catches it,
# so it lives to write the game's status and keeps the terminal open while
# the game saves and ends.
echo "== Ctrl-C"
. "$checkout/tests/game_scripts.sh"
mkdir -p "$work/ctrlc"
{
  sign_in qv
  printf 'key Alt-Minus\nwait 200\n'
  printf 'key Left\nwait 150\nkey Up\nwait 2000\n'
  printf 'key Right\nwait 102\nkey Down\nwait 2000\n'
  printf 'state scored.txt\n'
  for _ in $(seq 30); do printf 'wait 86400000\n'; done
  printf 'state sentinel.txt\n'
} >"$work/ctrlc/run.script"
(
  for _ in $(seq 600); do
    [ -f "$work/ctrlc/scored.txt" ] && break
    sleep 0.1
  done
  sleep 0.5
  printf '\003'
  # Held open until the game has gone, so script(1) keeps its terminal.
  for _ in $(seq 600); do
    [ -f "$work/ctrlc/ended" ] && break
    sleep 0.1
  done
) | (cd "$work/ctrlc" && SHELL=/bin/sh timeout 120 script -qec \
  "trap : INT; \"$wine\" \"$exe\" --headless run.script 2>stderr; echo \$? >status; touch ended" \
  /dev/null) >/dev/null 2>&1
status=$(cat "$work/ctrlc/status" 2>/dev/null || echo none)
entry=$(tr -d '\r' <"$work/ctrlc/traxel.scr" 2>/dev/null |
  awk '$0 == "qv" { getline s; getline l; print s+0, l; exit }')
if [ "$status" = 0 ] && [ -f "$work/ctrlc/scored.txt" ] &&
   [ ! -f "$work/ctrlc/sentinel.txt" ] && [ "$entry" = "330 1" ]; then
  pass "Ctrl-C ends the game with status 0 and the best score saved"
else
  sed 's/^/  /' "$work/ctrlc/stderr" 2>/dev/null | head -5
  fail "Ctrl-C: status $status, entry '${entry:-none}'," \
    "$([ -f "$work/ctrlc/sentinel.txt" ] && echo "ran to its end" || echo "ended early")"
fi

# ---- The window, from the unpacked zip ----
# The game's window, once it shows (up to N tenths of a second, default 300:
# Wine starts slowly).
wine_window() {
  for _ in $(seq "${1:-300}"); do
    id=$(xdotool search --onlyvisible --name '^TRAXEL$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# ---- The icon in traxel.exe ----
echo "== the icon"
zipped=$work/zipped
mkdir -p "$zipped"
zip=$(ls "$out"/traxel-*-windows-x64.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] && python3 -m zipfile -e "$zip" "$zipped" >/dev/null 2>&1
packed=$(find "$zipped" -name traxel.exe | head -n 1)
# Every picture of the icon file (PNG images, sizes 16 to 256) is in the
# resource section of the packed, stripped program byte for byte.
icon_check=$(python3 - "$out/build/generated/traxel.ico" "${packed:-none}" <<'PY'
import struct, sys
ico = open(sys.argv[1], "rb").read()
exe = open(sys.argv[2], "rb").read()
count = struct.unpack_from("<3H", ico)[2]
sizes = []
for i in range(count):
    w, h, _, _, _, _, n, at = struct.unpack_from("<4B2H2I", ico, 6 + 16 * i)
    image = ico[at:at + n]
    if image[:8] != b"\x89PNG\r\n\x1a\n" or image not in exe:
        print("image %d (%d x %d) not in traxel.exe as a PNG" % (i, w or 256, h or 256))
        sys.exit(1)
    sizes.append(str(w or 256))
print(" ".join(sizes))
PY
)
if [ -z "$packed" ]; then
  fail "no traxel.exe in the zip"
elif ! x86_64-w64-mingw32-objdump -h "$packed" | grep -q ' \.rsrc '; then
  fail "traxel.exe has no resource section"
elif [ "$icon_check" != "16 32 48 64 128 256" ]; then
  fail "the icon in traxel.exe: ${icon_check:-no icon file}"
else
  pass "traxel.exe holds the game's icon (.rsrc; PNG images $icon_check)"
fi

echo "== the window under Wine on Xvfb"
# The user's application data folder in the prefix (%APPDATA%).
appdata=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d \
  -path '*/AppData/Roaming' | head -n 1)
zip=$(ls "$out"/traxel-*-windows-x64.zip 2>/dev/null | head -n 1)
app=$work/app
mkdir -p "$app"
if [ -z "$zip" ] || ! python3 -m zipfile -e "$zip" "$app" >/dev/null 2>&1; then
  fail "no zip to unpack in $out"
else
  folder=$(find "$app" -name traxel.exe -printf '%h\n' | head -n 1)
  # A table of the player's own beside the program, to be left whole.
  cp "$scenarios/front_default.scr" "$folder/traxel.scr"
  cp "$folder/traxel.scr" "$work/table.before"
  (cd "$folder" && exec "$wine" ./traxel.exe --scale 1 --mute) \
    >"$work/window.out" 2>"$work/window.err" &
  game_pid=$!
  win_id=$(wine_window)
  if [ -z "$win_id" ]; then
    fail "no window titled TRAXEL"
  else
    pass "the window opened"
    sleep 5  # the title fades in
    # The window's icon is the game's own: its 32 x 32 picture (as Wine
    # hands it to X) holds as many blue, red and white pixels as the desktop
    # icon of the Linux build, and nothing else.
    xprop -id "$win_id" -notype 32c _NET_WM_ICON >"$work/icon.txt" 2>&1
    icon=$(python3 - "$work/icon.txt" <<'PY'
import sys
text = open(sys.argv[1]).read().partition("=")[2]
values = [int(v) for v in text.replace(",", " ").split()]
while len(values) >= 2:
    w, h = values[0], values[1]
    pixels, values = values[2:2 + w * h], values[2 + w * h:]
    if (w, h) == (32, 32) and len(pixels) == w * h:
        colours = [0xFF0000AA, 0xFFAA0000, 0xFFFFFFFF]  # blue, red, white
        counts = [pixels.count(c) for c in colours]
        print(" ".join(str(n) for n in counts + [len(pixels) - sum(counts)]))
        break
PY
)
    desktop=
    for rgb in "0 0 170" "170 0 0" "255 255 255"; do
      desktop="$desktop $("$png_check" --count "$linux_build/icons/traxel-32.png" $rgb 0 0 32 32)"
    done
    echo "icon 32 x 32, pixels blue red white other: window ${icon:-none};" \
      "desktop icon$desktop 0"
    if [ -n "$icon" ] && [ "$icon" = "${desktop# } 0" ]; then
      pass "the window shows the game's own icon"
    else
      fail "the window's icon is not the game's ($(head -c 200 "$work/icon.txt"))"
    fi
    # Where the picture lies in the window, and its title screen.
    box=$("$window_grab" "$win_id" "$work/title.png")
    cp "$work/title.png" "$out/window-under-wine.png"
    set -- $box
    bx=$3 by=$4 bw=$5 bh=$6
    red=$("$png_check" --count "$work/title.png" 170 0 0 "$bx" "$by" "$bw" "$bh")
    echo "picture at $bx,$by ${bw}x$bh in a $1x$2 window; $red red pixels"
    # The title's two red panels cover some half of the picture.
    if [ "${red:-0}" -gt $((bw * bh * 2 / 5)) ]; then
      pass "the title's red panels read back from the window"
    else
      fail "the window does not show the title's red panels ($red red pixels)"
    fi
    # The arrow (yellow) stands at the first menu item; Down moves it to the
    # second. Rows of the 640 x 350 picture, scaled to the window's.
    arrow() {  # arrow PNG FIRST_ROW LAST_ROW: yellow pixels in the arrow's column
      "$png_check" --count "$1" 255 255 85 $((bx + bw * 150 / 640)) \
        $((by + bh * $2 / 350)) $((bw * 45 / 640)) $((bh * ($3 - $2) / 350))
    }
    first=$(arrow "$work/title.png" 205 224)
    # Keys as typed (XTEST) into the focused window.
    xdotool windowfocus --sync "$win_id" 2>/dev/null || xdotool windowfocus "$win_id"
    xdotool key Down
    sleep 1
    "$window_grab" "$win_id" "$work/down.png" >/dev/null
    second=$(arrow "$work/down.png" 225 244)
    left=$(arrow "$work/down.png" 205 224)
    echo "arrow pixels: item 1 before $first, after $left; item 2 after $second"
    if [ "${first:-0}" -gt 50 ] && [ "${left:-1}" -eq 0 ] && [ "${second:-0}" -gt 50 ]; then
      pass "a key reaches the game: Down moves the menu arrow"
    else
      fail "Down did not move the menu arrow"
    fi
    xdotool key F12
    shot=
    for _ in $(seq 50); do
      shot=$(ls "$folder"/traxel-*.png 2>/dev/null | head -n 1)
      [ -n "$shot" ] && break
      sleep 0.1
    done
    sleep 0.5
    if [ -n "$shot" ] && "$png_check" "$shot" 1280 960 400000 >/dev/null; then
      pass "F12 wrote $(basename "$shot") beside the program"
      cp "$shot" "$out/window-screenshot.png"
    else
      fail "F12 wrote no screenshot of the title at 4:3 beside the program"
    fi
    # Wine's own process stands for the program until it ends.
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended before its window closed"
    close_window "$win_id"
    if wait_end "$game_pid" 150; then
      game_pid=
      if [ -n "$(wine_window 5)" ]; then
        fail "the window is still there after the program ended"
      elif [ "$status" -eq 0 ]; then
        pass "closing the window ends the program with status 0"
      else
        fail "closing the window: exit status $status"
      fi
    else
      fail "closing the window did not end the program"
    fi
    if cmp -s "$folder/traxel.scr" "$work/table.before"; then
      pass "the table is whole"
    else
      fail "the table changed or was lost"
    fi
    # The settings and the last replay are in the application data folder,
    # in the files' own formats: the replay of this window run verifies on
    # Linux.
    keys=$(sed -n 's/^\([a-z_]*\) = .*/\1/p' "$appdata/traxel/traxel.conf" 2>/dev/null | tr '\n' ' ')
    if [ "$keys" = "window_width window_height window_x window_y fullscreen mute volume " ]; then
      pass "the settings kept in the application data folder, as on Linux"
    else
      fail "the settings file holds: $keys"
    fi
    rm -rf "$work/verify" && mkdir "$work/verify"
    said=$(cd "$work/verify" && "$traxel" --verify "$appdata/traxel/last.trx" 2>&1)
    status=$?
    echo "the window's last replay, verified on Linux: status $status: $said"
    case "$status:$said" in
      "0:replay verified: "*) pass "the window's last replay verifies on Linux" ;;
      *) fail "the window's last replay does not verify on Linux" ;;
    esac
    leftover=$(ls -A "$folder" | grep -v -e '^traxel' -e '^SDL2.dll$' \
      -e '^README.txt$' -e '^NOTICE.txt$' -e '^LICENSE-SDL2.txt$')
    [ -z "$leftover" ] || fail "the window left $leftover beside the program"
  fi
  # Started from another folder, the game keeps its table in the user's
  # application data folder, never where it was started.
  rm -f "$appdata/traxel/traxel.scr"
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && exec "$wine" "$folder/traxel.exe" --scale 1 --mute) \
    >/dev/null 2>"$work/window.err" &
  game_pid=$!
  win_id=$(wine_window)
  [ -n "$win_id" ] && sleep 2 && close_window "$win_id"
  wait_end "$game_pid" 150 && game_pid=
  if [ -n "$win_id" ] && [ -z "$(ls -A "$work/elsewhere")" ] &&
     [ -f "$appdata/traxel/traxel.scr" ]; then
    pass "started elsewhere, the table is in the application data folder"
  else
    fail "started elsewhere: $(ls -A "$work/elsewhere") left there; in the" \
      "application data folder: $(ls "$appdata/traxel" 2>/dev/null)"
  fi
fi
[ -s "$work/window.err" ] && sed 's/^/  traxel.exe: /' "$work/window.err" | head -10

echo "windows: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
