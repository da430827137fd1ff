#!/usr/bin/env bash
# Times whole-process conversions of a 640x480 8-bit picture by tarnwick against
#   - an empty C program, the cost of starting any process at all on this machine;
#   - a floor: bench/floor.c, a C program that reads the whole picture and writes an output file
#     of the size of tarnwick's logo, and nothing else (dynamically linked against the C library
#     only, as a C tool would be);
#   - ImageMagick mapping the picture onto the 16 logo colours without dithering;
#   - the netpbm pipeline doing the same (bmptopnm | pnmremap -nofs | ppmtobmp, through sh);
# each when installed, and counts tarnwick's instructions with valgrind's callgrind.
#
# tarnwick is built twice in build-compare/: as the default release build, which links the C++
# runtime in statically and is the build the goals are checked against, and with
# -DTARNWICK_STATIC_RUNTIME=OFF, whose dynamically linked C++
# runtime alone costs about 1.6 million instructions of symbol lookups at start-up. Both must
# write the same logo.
#
# The timing is bench/paired_runs.c: rounds in which every command runs once, in an order that
# rotates, so load from elsewhere on the machine lands on all of them alike. The table shows the
# median wall time of each and the median over rounds of its time divided by tarnwick's. (So
# hyperfine, which runs each command's series apart, is not needed.) On a machine shared with
# other work, process start-up swings with the load; read the ratios, not the milliseconds.
#
# Usage: bench/compare.sh [--install] [--rounds N]
#   --install  apt-get install what is missing of imagemagick, netpbm and valgrind first
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-compare
rounds=40
install=0
while [ $# -gt 0 ]; do
  case "$1" in
    --install) install=1 ;;
    --rounds) rounds=$2; shift ;;
    *) echo "usage: $0 [--install] [--rounds N]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$install" = 1 ]; then
  "$root/scripts/install-deps" compare
fi

echo "== building"
cmake -S "$root" -B "$build/shared" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTARNWICK_STATIC_RUNTIME=OFF >/dev/null
cmake --build "$build/shared" --target tarnwick -j2 >/dev/null
cmake -S "$root" -B "$build/static" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DTARNWICK_STATIC_RUNTIME=ON >/dev/null
cmake --build "$build/static" --target tarnwick -j2 >/dev/null
cc -O2 -o "$build/floor" "$root/bench/floor.c"
printf 'int main(void) { return 0; }\n' >"$build/empty.c"
cc -O2 -o "$build/empty" "$build/empty.c"
cc -O2 -std=c11 -o "$build/paired_runs" "$root/bench/paired_runs.c"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir shared static
python3 "$root/bench/make_picture.py" picture picture.bmp
python3 "$root/bench/make_picture.py" palette palette.bmp palette.ppm
cp picture.bmp shared/ && cp picture.bmp static/
"$build/shared/tarnwick" shared/picture.bmp >/dev/null
"$build/static/tarnwick" static/picture.bmp >/dev/null
cmp shared/picture.lgo static/picture.lgo
logo_size=$(wc -c <static/picture.lgo)

names=("floor" "tarnwick" "tarnwick, shared runtime" "empty process")
commands=("$build/floor" picture.bmp floor.out "$logo_size"
  -- "$build/static/tarnwick" static/picture.bmp
  -- "$build/shared/tarnwick" shared/picture.bmp
  -- "$build/empty")

magick=""
if command -v magick >/dev/null 2>&1; then
  magick=magick
elif [ -x /usr/bin/convert ] && /usr/bin/convert -version 2>/dev/null | grep -q ImageMagick; then
  magick=/usr/bin/convert
fi
if [ -n "$magick" ]; then
  names+=("ImageMagick")
  commands+=(-- "$magick" picture.bmp +dither -remap palette.bmp magick.bmp)
else
  echo "(ImageMagick not installed: skipped)"
fi
if command -v bmptopnm >/dev/null 2>&1 && command -v pnmremap >/dev/null 2>&1; then
  names+=("netpbm")
  commands+=(-- sh -c
    "bmptopnm picture.bmp | pnmremap -nofs -mapfile=palette.ppm | ppmtobmp >netpbm.bmp")
else
  echo "(netpbm not installed: skipped)"
fi

echo "== timing: $rounds rounds of ${#names[@]} commands"
"$build/paired_runs" "$rounds" 3 "${commands[@]}" >times.tsv

instructions() {
  if ! command -v valgrind >/dev/null 2>&1; then
    echo "-"
    return
  fi
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$@" >/dev/null 2>&1
  sed -n 's/^summary: *//p' callgrind.out
}
echo "== counting instructions (callgrind)"
count_floor=$(instructions "$build/floor" picture.bmp floor.out "$logo_size")
count_static=$(instructions "$build/static/tarnwick" static/picture.bmp)
count_shared=$(instructions "$build/shared/tarnwick" shared/picture.bmp)

python3 - times.tsv "$count_floor" "$count_static" "$count_shared" "${names[@]}" <<'PY'
import statistics
import sys

counts = sys.argv[2:5]
names = sys.argv[5:]
with open(sys.argv[1]) as times:
    rows = [[int(v) for v in line.split()] for line in times if line.strip()]
ours = names.index("tarnwick")
print()
print(f"{'program':<30} {'median ms':>10} {'x tarnwick':>11} {'instructions':>13}")
for i, name in enumerate(names):
    median_ms = statistics.median(r[i] for r in rows) / 1e6
    ratio = statistics.median(r[i] / r[ours] for r in rows)
    count = counts[i] if i < len(counts) else ""
    print(f"{name:<30} {median_ms:>10.2f} {ratio:>11.2f} {count:>13}")
print(f"({len(rows)} rounds; 'x tarnwick' is the median over rounds of time / tarnwick's time)")

def paired(i):
    return statistics.median(r[i] / r[ours] for r in rows)

print()
print("goals for tarnwick:")

def goal(text, value, met):
    print(f"  {text:<42} {value:>12}   {'met' if met else 'NOT met'}")

slower = 1 / paired(names.index("floor"))
goal("at most 1.5 x the floor's time", f"{slower:.2f} x", slower <= 1.5)
if "netpbm" in names:
    r = paired(names.index("netpbm"))
    goal("at least 8 x faster than netpbm", f"{r:.1f} x", r >= 8)
if "ImageMagick" in names:
    r = paired(names.index("ImageMagick"))
    goal("at least 100 x faster than ImageMagick", f"{r:.1f} x", r >= 100)
    ceiling = statistics.median(
        row[names.index("ImageMagick")] / row[names.index("empty process")] for row in rows)
    print(f"  (no process here can be more than {ceiling:.0f} x faster than ImageMagick:"
          " that is ImageMagick's time over an empty program's)")
if counts[1] != "-":
    n = int(counts[1])
    goal("under 4 million instructions", f"{n:,}", n < 4_000_000)
PY
