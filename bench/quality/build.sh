#!/bin/sh
# Builds the scoring tool on its own, without configuring the whole project.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build/quality/reduce_tool}
mkdir -p "$(dirname "$out")"
${CXX:-g++} -std=c++17 -O2 -Wall -Wextra -Wpedantic -I"$root/src" -o "$out" \
  "$root/bench/quality/reduce_tool.cc" "$root/src/prepare/colour_reduction.cc" \
  "$root"/src/prepare/reduce/*.cc "$root/src/prepare/srgb.cc" \
  "$root/src/bitmap/reference_palette.cc"
