#!/usr/bin/env bash
# Builds the web page into build/web: index.html, style.css, app.js and its modules in page/, the
# worker core-worker.js and the core compiled to WebAssembly (tarnwick-core.js and
# tarnwick-core.wasm) for a web server; and all of it packed into one file, tarnwick.html, that
# also works opened from a disk. The PNG,
# JPEG and GIF decoders' libraries are built from Debian's source packages
# (scripts/build-decoder-libs). Needs Debian's emscripten and dpkg-dev.
# Extra arguments go to the CMake configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
# Debian's emscripten finds its JavaScript modules only through NODE_PATH when the node on PATH
# is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The decoders' libraries, built for WebAssembly from the same Debian sources as Linux's.
JOBS=$jobs "$root/scripts/build-decoder-libs" web "$root/build/web-build/decoder-libs"

emcmake cmake -S "$root" -B "$root/build/web-build" -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release -DTARNWICK_DECODER_PREFIX="$root/build/web-build/decoder-libs/prefix" "$@"
cmake --build "$root/build/web-build" --target tarnwick_web -j"$jobs"

out=$root/build/web
rm -rf "$out"
mkdir -p "$out"
cp "$root"/web/index.html "$root"/web/style.css "$root"/web/app.js "$root"/web/core-worker.js "$out"/
cp -r "$root"/web/page "$out"/
cp "$root"/web/manifest.webmanifest "$root"/web/icon.svg "$out"/
cp "$root"/build/web-build/src/web/tarnwick-core.js "$root"/build/web-build/src/web/tarnwick-core.wasm "$out"/
# The service worker keeps every file above for use offline, under a version made from them.
files=$(cd "$out" && find . -type f -printf '%P\n' | LC_ALL=C sort)
version=$(cd "$out" && cat $files | sha256sum | cut -c1-16)
list=$(printf "'%s', " $files)
sed -e "s|/\* FILES \*/|${list%, }|" -e "s|tarnwick-VERSION|tarnwick-$version|" \
  "$root"/web/service-worker.js > "$out"/service-worker.js
python3 "$root"/web/one_file.py "$out"
echo "web page in $out, and as one file in $out/tarnwick.html"
