#!/usr/bin/env bash
# tarnwick-prepare against ImageMagick on one whole job: a 4000x3000 JPEG photo to a finished
# 16-colour BMP of at most 640x400, ImageMagick doing the same in linear light:
#   convert-im6.q16 IN -resize 640x400 -colorspace RGB -dither FloydSteinberg \
#     -remap PALETTE -colorspace sRGB BMP3:OUT
# (PALETTE: the 16 colours taken into linear light, as the quality score's baseline does). Then
# the peak resident memory of tarnwick-prepare (/usr/bin/time -v) on large pictures of every
# format: the JPEG, an 11500x8600 PNG (just under the 100 million pixel limit), an 8000x6000
# GIF and an 8000x6000 24-bit BMP.
#
# The timing is bench/paired_runs.c: rounds in which both commands run once, in rotating order;
# the table shows each one's median wall time and the median over rounds of ImageMagick's time
# divided by ours.
#
# Usage: bench/prepare_compare.sh [--rounds N]
# The pictures (bench/make_big_pictures.py; python3-pil, python3-numpy, python3-skimage) are made
# once in build-prepare-bench/pictures and kept.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-prepare-bench
rounds=10
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: $0 [--rounds N]" >&2; exit 1 ;;
  esac
done
im=$(command -v convert-im6.q16 || true)
[ -n "$im" ] || { echo "ImageMagick's convert-im6.q16 is needed (Debian: imagemagick)" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target tarnwick-prepare >/dev/null
cc -O2 -std=c11 -o "$build/paired_runs" "$root/bench/paired_runs.c"
prepare=$build/tarnwick-prepare

pictures=$build/pictures
if [ ! -f "$pictures/big.gif" ]; then
  /usr/bin/python3 "$root/bench/make_big_pictures.py" "$pictures"
fi
work=$build/work
mkdir -p "$work"
cd "$work"
printf 'P6 16 1 255\n' >palette.ppm
# The 16 colours in the order of the quality score; the order does not matter to -remap.
printf '\0\0\0\0\0\200\0\200\0\0\200\200\200\0\0\200\0\200\200\200\0\200\200\200\314\314\314\0\0\377\0\377\0\0\377\377\377\0\0\377\0\377\377\377\0\377\377\377' >>palette.ppm
"$im" palette.ppm -colorspace RGB palette-linear.miff

echo "== ${rounds} rounds: photo.jpg (4000x3000) to a 16-colour BMP"
"$build/paired_runs" "$rounds" 1 \
  "$prepare" "$pictures/photo.jpg" ours.bmp -- \
  "$im" "$pictures/photo.jpg" -resize 640x400 -colorspace RGB -dither FloydSteinberg \
  -remap palette-linear.miff -colorspace sRGB BMP3:imagemagick.bmp >times.tsv
/usr/bin/python3 - times.tsv <<'PY'
import statistics, sys
rows = [[int(v) for v in line.split()] for line in open(sys.argv[1]) if line.strip()]
ours = statistics.median(r[0] for r in rows) / 1e6
theirs = statistics.median(r[1] for r in rows) / 1e6
ratio = statistics.median(r[1] / r[0] for r in rows)
print(f"tarnwick-prepare  {ours:9.1f} ms")
print(f"ImageMagick       {theirs:9.1f} ms")
print(f"ImageMagick / tarnwick-prepare, median over rounds: {ratio:.1f}")
PY

echo "== peak resident memory of tarnwick-prepare"
for picture in photo.jpg huge.png big.gif big.bmp; do
  peak=$(/usr/bin/time -v "$prepare" "$pictures/$picture" out.bmp 2>&1 >/dev/null |
         sed -n 's/.*Maximum resident set size (kbytes): //p')
  size=$("$im" -ping "$pictures/$picture" -format "%wx%h" info: 2>/dev/null || echo "?")
  printf '%-10s %-12s %6d KiB (%.1f MiB)\n' "$picture" "$size" "$peak" "$(echo "$peak / 1024" | bc -l)"
done
