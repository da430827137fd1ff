#!/usr/bin/env bash
# The Windows build: cross-compiles the programs with mingw-w64, statically linked, and runs them
# under wine against the Linux build (tests/windows/compare.sh). Runs as root on a fresh machine
# with no display; installs what the machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
windows_build=${TARNWICK_WINDOWS_BUILD:-build-mingw}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Either threads variant of the cross compiler will do; wine64 runs the programs and wine brings
# the wine command.
need=()
for pkg in cmake wine64 wine; do
  installed "$pkg" || need+=("$pkg")
done
command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || installed g++-mingw-w64-x86-64-posix ||
  need+=(g++-mingw-w64-x86-64-posix)
if [ "${#need[@]}" -gt 0 ]; then
  echo "== installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

echo "== Windows build with mingw-w64 in $windows_build"
cmake -S . -B "$windows_build" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DBUILD_TESTING=OFF -DTARNWICK_WERROR=ON
cmake --build "$windows_build" -j"$jobs"

echo "== Windows build under wine against the Linux build"
bash tests/windows/compare.sh "$windows_build"
