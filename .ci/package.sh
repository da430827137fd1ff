#!/usr/bin/env bash
# The packages: builds the Debian package and the Windows zip with CPack and checks what they
# hold, installs the Debian package with apt-get, runs the installed programs from the path on
# the sample, checks that man finds their pages, and removes the package again. The zip's
# converter runs under wine on the sample too. scripts/make-packages makes both, with the web page
# as one file inside (built first, unless TARNWICK_WEB_PAGE names one already built). Runs as root
# on a machine with no display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=build/packages
scripts/install-deps build package windows web

# The release as the README makes it, with the Windows zip.
echo "== scripts/make-packages"
TARNWICK_CMAKE_ARGS=-DTARNWICK_WERROR=ON scripts/make-packages --windows "$out" >&2
deb=$(realpath "$out"/tarnwick_*.deb)
zip=$(realpath "$out"/tarnwick-*-win64.zip)
web_page=$(realpath "${TARNWICK_WEB_PAGE:-build/web/tarnwick.html}")

# expect_listed LISTING NAME...: every name is a path in the listing, or ends one after a slash.
expect_listed() {
  local listing=$1 name
  for name in "${@:2}"; do
    awk -v n="$name" '
      { for (i = 1; i <= NF; i++) if ($i == n || substr($i, length($i) - length(n)) == "/" n) found = 1 }
      END { exit !found }' <<<"$listing" ||
      { echo "package lacks $name" >&2; exit 1; }
  done
}

echo "== Debian package"
version=$(dpkg-deb --field "$deb" Version)
dpkg-deb --info "$deb"
listing=$(dpkg-deb --contents "$deb")
echo "$listing"
expect_listed "$listing" ./usr/bin/tarnwick ./usr/bin/tarnwick-preview ./usr/bin/tarnwick-prepare \
  ./usr/share/man/man1/tarnwick.1.gz ./usr/share/man/man1/tarnwick-preview.1.gz \
  ./usr/share/man/man1/tarnwick-prepare.1.gz \
  ./usr/share/doc/tarnwick/README.md ./usr/share/doc/tarnwick/LICENSE \
  ./usr/share/doc/tarnwick/docs/prepare.md ./usr/share/doc/tarnwick/docs/photo.png \
  ./usr/share/doc/tarnwick/copyright ./usr/share/tarnwick/tarnwick.html

echo "== Windows zip"
listing=$(python3 -m zipfile -l "$zip")
echo "$listing"
expect_listed "$listing" bin/tarnwick.exe bin/tarnwick-preview.exe bin/tarnwick-prepare.exe README.md \
  LICENSE licences/zlib.txt licences/libpng.txt licences/libjpeg-turbo.txt licences/giflib.txt
# The page at the zip's top, beside README.md, where a user finds it at once.
grep -Eq '^tarnwick-[^/ ]*-win64/tarnwick\.html ' <<<"$listing" ||
  { echo "the zip lacks tarnwick.html at its top" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-package.XXXXXX")
installed=0
cleanup() {
  [ "$installed" = 0 ] || apt-get remove -y -qq tarnwick >/dev/null
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive

echo "== the installed programs"
# As the README installs it.
scripts/install-deps "$deb" >/dev/null
installed=1
[ "$(command -v tarnwick)" = /usr/bin/tarnwick ] || { echo "tarnwick is not on the path" >&2; exit 1; }
cd "$work"
cp "$root/examples/sample.bmp" .
tarnwick sample.bmp /F
tarnwick-preview sample.lgo screen.bmp
# The preview shows the screen in its own 16 colours, so converting it gives back the same logo.
tarnwick screen.bmp /F
cmp sample.lgo screen.lgo
[ "$(tarnwick-preview --version)" = "tarnwick-preview $version" ] ||
  { echo "tarnwick-preview --version does not say $version" >&2; exit 1; }
# The prepared picture of a picture already in the 16 colours is that picture.
tarnwick-prepare screen.bmp prepared.bmp --full
tarnwick prepared.bmp /F
cmp sample.lgo prepared.lgo
man -w tarnwick tarnwick-preview tarnwick-prepare
cmp /usr/share/tarnwick/tarnwick.html "$web_page"

echo "== removing the package"
apt-get remove -y -qq tarnwick >/dev/null
installed=0
hash -r
! command -v tarnwick >/dev/null || { echo "tarnwick is still on the path" >&2; exit 1; }

echo "== the zip's converter under wine"
mkdir windows
python3 -m zipfile -e "$zip" windows
cp sample.bmp windows/
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineboot -i >/dev/null 2>&1  # a new prefix talks a lot on its first start
(cd windows && wine tarnwick-*-win64/bin/tarnwick.exe sample.bmp /F >/dev/null)
cmp sample.lgo windows/sample.lgo
cmp windows/tarnwick-*-win64/tarnwick.html "$web_page"

echo "== packages passed: $(stat -c '%n %s bytes' "$deb" "$zip" | paste -sd ' ')"
