#!/usr/bin/env bash
# The web page: built with Debian's emscripten, then tested in Debian's headless Chromium against
# the native programs' files, both as served and as the one file tarnwick.html opened from
# file://. Runs as root; installs only what this machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps build web
# axe-core, which the page's tests run inside the page, comes from npm as web/package-lock.json
# pins it; Debian's npm only where the machine has none (its node may come with its own).
command -v npm >/dev/null 2>&1 || scripts/install-deps npm
(cd web && npm ci --no-audit --no-fund)

echo "== web page build"
JOBS=$jobs bash web/build.sh

echo "== the programs the page is compared with"
cmake -S . -B build/web-native -DBUILD_TESTING=OFF
cmake --build build/web-native -j"$jobs" --target tarnwick tarnwick-prepare tarnwick-preview

echo "== the page in headless Chromium, served and from file://"
/usr/bin/python3 web/test_page.py --programs build/web-native --page build/web
