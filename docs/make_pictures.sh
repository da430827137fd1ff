#!/usr/bin/env bash
# Makes the README's before-and-after pictures from a photo that ships with scikit-image
# (python3-skimage): the photo, each pixel mapped to its nearest of the 16 boot colours (what
# the converter alone does with a photo's colours), and tarnwick-prepare's result.
#   docs/make_pictures.sh [BUILD_DIR]   (default build/release; needs convert-im6.q16)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
prepare=$build/tarnwick-prepare
[ -x "$prepare" ] || { echo "no $prepare: build first" >&2; exit 1; }
im=$(command -v convert-im6.q16) || { echo "convert-im6.q16 is needed (imagemagick)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$(/usr/bin/python3 -c 'import os, skimage; print(os.path.join(os.path.dirname(skimage.__file__), "data"))')
"$im" "$data/chelsea.png" -strip "$work/photo.png"
"$prepare" "$work/photo.png" "$work/nearest.bmp" --dither none >/dev/null
"$prepare" "$work/photo.png" "$work/prepared.bmp" >/dev/null
# PNG keeps the 16 colours exactly and is small enough for a README.
"$im" "$work/photo.png" -strip "$root/docs/photo.png"
"$im" "$work/nearest.bmp" -strip PNG8:"$root/docs/photo-nearest.png"
"$im" "$work/prepared.bmp" -strip PNG8:"$root/docs/photo-prepared.png"
ls -l "$root"/docs/photo*.png
