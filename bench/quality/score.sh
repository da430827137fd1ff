#!/bin/sh
# Scores the colour reduction with the shared picture-quality harness.
#   bench/quality/score.sh [METHOD] [score.py options...]
# Builds the standalone reduce_tool first; METHOD is "best" (the default) or "none". With
# --work DIR the pictures stay in DIR, and bench/quality/mean_ssim.py DIR compares the mean
# lightness SSIM with the baseline's. reduce_tool writes a PPM under the .bmp name score.py
# gives; Pillow reads it by its content.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=$root/build/quality/reduce_tool
"$root/bench/quality/build.sh" "$tool"
method=${1:-best}
[ $# -gt 0 ] && shift
im=$(command -v convert-im6.q16 || command -v magick || command -v convert)
exec /usr/bin/python3 "$root/../shared/picture-quality/score.py" \
  --cmd "$im {in} -type TrueColor ppm:- | $tool $method > {out}" "$@"
