#!/bin/sh
# The font generator's width check on doctored copies of a Hershey font:
# a glyph with equal bounds and ink is repaired from its ink with a note, one
# with neither width nor ink or with strokes past its bounds fails the build,
# and a failed run leaves the old output in place.
# Usage: hershey_gen_test.sh HERSHEY_GEN FONT.jhf   (FONT: rowmans, one record
# a line: line 1 is the space, line 34 the A, which spans -9..9 with its ink
# at -8..8)
set -u
gen=$1
font=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail=0

# run NAME: the generator on $dir/NAME.jhf for every font name.
run() {
  f=$dir/$1.jhf
  "$gen" "$dir/$1.cpp" triplex="$f" sansserif="$f" gothic="$f" small="$f" \
    2>"$dir/$1.err"
}
# doctor NAME LINE SED: a copy of the font with one record changed.
doctor() {
  sed "$2s/$3/" "$font" >"$dir/$1.jhf"
}
expect_err() {
  if ! grep -qF "$2" "$dir/$1.err"; then
    echo "$1: stderr lacks '$2':"; cat "$dir/$1.err"; fail=1
  fi
}

doctor untouched 1 'x/x'
if ! run untouched || [ -s "$dir/untouched.err" ]; then
  echo "untouched: failed or spoke:"; cat "$dir/untouched.err"; fail=1
fi

doctor degenerate 34 '^\(........\)I\[/\1RR'
if run degenerate; then
  expect_err degenerate "line 34: glyph 'A' (code 65) has no width; given -10..10 from its ink"
  grep -q '{-10, 10, .*// 65$' "$dir/degenerate.cpp" ||
    { echo "degenerate: the table does not hold A as -10..10"; fail=1; }
else
  echo "degenerate: a repairable glyph failed the build"; fail=1
fi

cp "$dir/untouched.cpp" "$dir/empty.cpp"
doctor empty 1 '^  699  1JZ/  699  1RR'
if run empty; then
  echo "empty: a glyph with neither width nor ink passed"; fail=1
fi
expect_err empty "line 1: glyph (code 32) has neither width nor ink"
cmp -s "$dir/untouched.cpp" "$dir/empty.cpp" ||
  { echo "empty: the old output was not kept"; fail=1; }

doctor narrow 34 '^\(........\)I\[/\1OU'
if run narrow; then
  echo "narrow: strokes past the bounds passed"; fail=1
fi
expect_err narrow "line 34: glyph 'A' (code 65) draws outside its bounds (ink -8..8, bounds -3..3)"
exit $fail
