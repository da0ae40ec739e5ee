#!/bin/sh
# The Debian package: built from a copy of the sources with
# `dpkg-buildpackage -us -uc -b`, checked by lintian (no errors) and its
# metainfo by appstreamcli, unpacked into a scratch root with `dpkg -x`,
# and the installed `traxel --version` run from there.
# usage: debian_package_test.sh SOURCE_DIR       (exit 77: skipped)
set -u
source_dir=$(cd "$1" && pwd)
for tool in dpkg-buildpackage dh lintian appstreamcli; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (apt-get install dpkg-dev debhelper lintian appstream)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/traxel-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
# The package is built in a copy: dpkg-buildpackage writes beside the
# source tree, and the checkout's own build folders stay out of it.
src=$work/traxel-$version
mkdir "$src"
(cd "$source_dir" && tar --exclude='./.git' --exclude='./build*' -cf - .) |
  (cd "$src" && tar -xf -) || fail "copying the sources"

echo "== dpkg-buildpackage -us -uc -b"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" \
      dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
  tail -30 "$work/build.log"
  fail "dpkg-buildpackage"
fi
deb=$(ls "$work"/traxel_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"
ls -l "$deb" | awk '{print $5, $NF}'

echo "== lintian"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
cat "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors (status $lintian_status)"

echo "== contents"
root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x"
for f in usr/games/traxel usr/share/man/man6/traxel.6.gz \
         usr/share/applications/traxel.desktop \
         usr/share/metainfo/org.traxel.traxel.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/traxel.png \
         usr/share/icons/hicolor/256x256/apps/traxel.png \
         usr/share/doc/traxel/copyright usr/share/doc/traxel/NOTICE; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
  echo "/$f"
done

echo "== appstreamcli validate"
appstreamcli validate --no-net \
  "$root/usr/share/metainfo/org.traxel.traxel.metainfo.xml" ||
  fail "appstreamcli validate"

echo "== the installed traxel --version"
out=$("$root/usr/games/traxel" --version) || fail "traxel --version failed"
echo "$out"
[ "$out" = "traxel $version" ] || fail "traxel --version printed: $out"
echo "debian package test passed"
