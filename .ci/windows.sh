#!/usr/bin/env bash
# The Windows build: cross-compiles the programs with mingw-w64, statically linked with the
# decoders' libraries built from Debian's sources (scripts/build-decoder-libs), and runs them
# under wine against the Linux build (tests/windows/compare.sh). Runs as root on a fresh machine
# with no display; installs what the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
windows_build=${TARNWICK_WINDOWS_BUILD:-build-mingw}

scripts/install-deps build windows

mkdir -p "$windows_build"
libs=$(cd "$windows_build" && pwd)/decoder-libs
start=$(date +%s)
JOBS=$jobs scripts/build-decoder-libs windows "$libs"
echo "(decoder libraries fetched and built in $(($(date +%s) - start)) s)"

echo "== Windows build with mingw-w64 in $windows_build"
cmake -S . -B "$windows_build" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DBUILD_TESTING=OFF -DTARNWICK_WERROR=ON -DTARNWICK_DECODER_PREFIX="$libs/prefix"
cmake --build "$windows_build" -j"$jobs"

echo "== Windows build under wine against the Linux build"
bash tests/windows/compare.sh "$windows_build"
