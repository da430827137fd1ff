#!/usr/bin/env bash
# CPU time and peak memory of tarnwick-prepare (/usr/bin/time -v) on the pictures whose work or
# memory does not follow their size (bench/make_hostile_pictures.py), each read from the file
# and through a pipe, to a 16-colour BMP: the status and the message show what was refused.
# Usage: bench/hostile_inputs.sh TARNWICK_PREPARE [PICTURE_DIR]
# The pictures are made once in PICTURE_DIR (default build-hostile-pictures) and kept.
set -euo pipefail
prepare=$(realpath "${1:?usage: hostile_inputs.sh TARNWICK_PREPARE [PICTURE_DIR]}")
root=$(cd "$(dirname "$0")/.." && pwd)
pictures=${2:-$root/build-hostile-pictures}
if [ ! -f "$pictures/png-3500x3500.png" ]; then
  /usr/bin/python3 "$root/bench/make_hostile_pictures.py" "$pictures"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-42s %-5s %8s %9s %6s  %s\n' picture read "CPU s" "peak MiB" status message
for picture in "$pictures"/*; do
  for way in file pipe; do
    set +e
    if [ "$way" = file ]; then
      /usr/bin/time -v -o "$work/report" "$prepare" "$picture" "$work/out.bmp" >/dev/null 2>"$work/err"
    else
      # A redirection would be the file itself; cat makes a pipe.
      cat "$picture" | /usr/bin/time -v -o "$work/report" "$prepare" - "$work/out.bmp" >/dev/null \
        2>"$work/err"
    fi
    set -e
    status=$(sed -n 's/.*Exit status: //p' "$work/report")
    user=$(sed -n 's/.*User time (seconds): //p' "$work/report")
    system=$(sed -n 's/.*System time (seconds): //p' "$work/report")
    peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/report")
    printf '%-42s %-5s %8.2f %9.1f %6s  %s\n' "$(basename "$picture")" "$way" \
      "$(echo "$user + $system" | bc)" "$(echo "scale=1; $peak / 1024" | bc)" "$status" \
      "$(head -c 110 "$work/err")"
    rm -f "$work/out.bmp"
  done
done
