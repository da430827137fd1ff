#!/usr/bin/env bash
# Builds the web page into build/web: index.html, style.css, app.js, the worker core-worker.js and
# the core compiled to WebAssembly (tarnwick-core.js and tarnwick-core.wasm) for a web server;
# and all of it packed into one file, tarnwick.html, that also works opened from a disk. Needs
# Debian's emscripten.
# Extra arguments go to the CMake configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
# Debian's emscripten finds its JavaScript modules only through NODE_PATH when the node on PATH
# is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

emcmake cmake -S "$root" -B "$root/build/web-build" -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$root/build/web-build" --target tarnwick_web -j"$jobs"

out=$root/build/web
rm -rf "$out"
mkdir -p "$out"
cp "$root"/web/index.html "$root"/web/style.css "$root"/web/app.js "$root"/web/core-worker.js "$out"/
cp "$root"/build/web-build/src/web/tarnwick-core.js "$root"/build/web-build/src/web/tarnwick-core.wasm "$out"/
python3 "$root"/web/one_file.py "$out"
echo "web page in $out, and as one file in $out/tarnwick.html"
