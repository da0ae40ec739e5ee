#!/usr/bin/env bash
# The install: `cmake --install` into a scratch DESTDIR lays out the binary,
# the manual page, the desktop entry and the icons; the installed binary's
# --desktop option keeps the table in $XDG_DATA_HOME/traxel (default
# ~/.local/share/traxel), and without it the current directory serves.
#
#   tests/install_test.sh BUILD_DIR SOAK
set -u
build=$(realpath "$1")
soak=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0 passed=0
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }
pass() { echo "ok   $1"; passed=$((passed + 1)); }

# ---- The files laid out ----
# As after ./play, which builds the game alone: the icons the install lays
# out come with it.
rm -rf "$build/icons"
if ! cmake --build "$build" --target traxel > "$work/build.log" 2>&1; then
  fail build "$(tail -3 "$work/build.log")"
fi
root=$work/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1; then
  fail install "$(tail -3 "$work/install.log")"
  echo "$passed passed, $failures failed"
  exit 1
fi
[ -x "$root/usr/bin/traxel" ] && pass binary || fail binary "no usr/bin/traxel"

man=$root/usr/share/man/man6/traxel.6
if [ ! -f "$man" ]; then
  fail manual "no usr/share/man/man6/traxel.6"
elif command -v groff > /dev/null &&
     warnings=$(groff -man -ww -z "$man" 2>&1) && [ -n "$warnings" ]; then
  fail manual "groff warns: $warnings"
else
  # Every option the program knows is in the manual, and no other.
  # (names may hold hyphens: --no-focus-pause, written \-\-no\-focus\-pause)
  help=$("$root/usr/bin/traxel" --help | grep -oE '^  --[a-z-]+' | tr -d ' ' | sort)
  listed=$(grep -oE '^\.BI? \\-\\-[a-z]+(\\-[a-z]+)*' "$man" |
    sed 's/^[^ ]* //; s/\\//g' | sort)
  if [ "$help" = "$listed" ]; then
    pass manual
  else
    fail manual "options in --help: $(echo $help); in the manual: $(echo $listed)"
  fi
fi

desktop=$root/usr/share/applications/traxel.desktop
if [ ! -f "$desktop" ]; then
  fail desktop_entry "no usr/share/applications/traxel.desktop"
elif ! grep -qx 'Exec=traxel --desktop' "$desktop" ||
     ! grep -qx 'Icon=traxel' "$desktop"; then
  fail desktop_entry "Exec or Icon line wrong"
elif command -v desktop-file-validate > /dev/null &&
     ! out=$(desktop-file-validate "$desktop" 2>&1); then
  fail desktop_entry "$out"
else
  pass desktop_entry
fi

# Each icon a PNG of its directory's size: the IHDR width and height.
icons_ok=1
for size in 16 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x$size/apps/traxel.png
  header=$(od -An -tx1 -j12 -N12 "$png" 2>/dev/null | tr -d ' \n')
  want=$(printf '49484452%08x%08x' "$size" "$size")
  if [ "$header" != "$want" ]; then
    fail "icon.$size" "missing or not a ${size}x$size PNG"
    icons_ok=0
  fi
done
[ "$icons_ok" -eq 1 ] && pass icons

# ---- Where the installed game keeps its table ----
# A run that leaves at the title menu: the table is made at start-up.
printf 'wait 3000\nkey Esc\n' > "$work/leave.script"
run() {  # dir, env..., -- args...
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && env -u XDG_DATA_HOME "$@" > "$work/out" 2> "$work/err")
}
traxel=$root/usr/bin/traxel
check_table() {  # name, where the table must be, where it must not be
  if [ ! -f "$2/traxel.scr" ]; then
    fail "$1" "no table in $2"
  elif [ -e "$3/traxel.scr" ]; then
    fail "$1" "a table in $3 as well"
  elif [ -s "$work/err" ]; then
    fail "$1" "stderr: $(head -c 200 "$work/err")"
  elif ! why=$("$soak" check "$2/traxel.scr" 2>&1); then
    fail "$1" "$why"
  else
    pass "$1"
  fi
}

home=$work/home
run "$work/cwd1" HOME="$home" "$traxel" --desktop --headless ../leave.script
check_table desktop.default_home "$home/.local/share/traxel" "$work/cwd1"
mode=$(stat -c %a "$home/.local/share/traxel" 2>/dev/null)
[ "$mode" = 700 ] && pass desktop.private_directory ||
  fail desktop.private_directory "mode $mode, not 700"

run "$work/cwd2" HOME="$home" XDG_DATA_HOME="$work/xdg" \
  "$traxel" --desktop --headless "$work/leave.script"
check_table desktop.xdg_data_home "$work/xdg/traxel" "$work/cwd2"

# A relative XDG_DATA_HOME is invalid: the default under HOME serves.
rm -rf "$home"
run "$work/cwd3" HOME="$home" XDG_DATA_HOME=relative \
  "$traxel" --desktop --headless "$work/leave.script"
check_table desktop.relative_xdg_ignored "$home/.local/share/traxel" \
  "$work/cwd3/relative/traxel"

# A directory that cannot be made (HOME is a plain file): the current
# directory, without a word.
touch "$work/not-a-directory"
run "$work/cwd4" HOME="$work/not-a-directory" \
  "$traxel" --desktop --headless "$work/leave.script"
check_table desktop.fallback_to_cwd "$work/cwd4" "$work/not-a-directory"

# From a shell, without --desktop: the current directory, as always.
rm -rf "$home"
run "$work/cwd5" HOME="$home" "$traxel" --headless "$work/leave.script"
check_table shell.current_directory "$work/cwd5" "$home/.local/share/traxel"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
