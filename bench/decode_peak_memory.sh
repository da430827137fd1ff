#!/usr/bin/env bash
# Peak memory of decoding large pictures row by row, as tarnwick-prepare does, for a 640 by 400
# screen. Usage: bench/decode_peak_memory.sh BUILD_DIR (configured with -DTARNWICK_BENCH=ON).
set -euo pipefail
build=${1:?usage: decode_peak_memory.sh BUILD_DIR}
probe=$(find "$build" -name decode_peak_memory -type f -perm -u+x | head -n 1)
[ -n "$probe" ] || { echo "no decode_peak_memory in $build (configure with -DTARNWICK_BENCH=ON)"; exit 1; }
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
/usr/bin/python3 "$(dirname "$0")/make_large_pictures.py" "$pictures"
printf '%-40s %-12s %10s %8s  %s\n' picture delivered "peak KiB" seconds result
for picture in "$pictures"/*; do
  report=$(mktemp)
  set +e
  result=$(/usr/bin/time -v -o "$report" "$probe" "$picture" 640 400 2>&1)
  set -e
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$report")
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report")
  size=$(echo "$result" | awk 'NF == 3 { print $1 "x" $2 }')
  printf '%-40s %-12s %10s %8s  %s\n' "$(basename "$picture")" "${size:--}" "$peak" "$seconds" \
    "$( [ -n "$size" ] && echo decoded || echo "$result")"
  rm -f "$report"
done
