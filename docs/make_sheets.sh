#!/usr/bin/env bash
# Makes the README's before-and-after sheets for logos, lettering, grounds, a sky and a photo: a
# crop of the picture, of tarnwick-prepare's result from two builds (before and after a change to
# the colours) and of ImageMagick's best 16-colour remap, each enlarged 3 times.
#   docs/make_sheets.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [SHEET...]   (needs convert-im6.q16,
#   montage-im6.q16, the shared picture-quality graphics beside the repository and python3-skimage's
#   photos). Names such as colours-dialog make only those sheets; none, all of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=$1/tarnwick-prepare
after=$2/tarnwick-prepare
shift 2
only=" $* "
im=$(command -v convert-im6.q16) || { echo "convert-im6.q16 is needed (imagemagick)" >&2; exit 1; }
montage=$(command -v montage-im6.q16)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'P3 16 1 255\n0 0 0 0 0 128 0 128 0 0 128 128 128 0 0 128 0 128 128 128 0 128 128 128
204 204 204 0 0 255 0 255 0 0 255 255 255 0 0 255 0 255 255 255 0 255 255 255\n' > "$work/palette.ppm"
"$im" "$work/palette.ppm" -colorspace RGB "$work/palette.miff"

# sheet NAME PICTURE CROP [FORMAT]: PNG8 unless told (a smooth picture needs PNG24)
sheet() {
  local name=$1 picture=$2 crop=$3 format=${4:-PNG8}
  [[ $only == "  " || $only == *" $name "* ]] || return 0
  "$before" "$picture" "$work/before.bmp" >/dev/null
  "$after" "$picture" "$work/after.bmp" >/dev/null
  "$im" "$picture" -colorspace RGB -dither FloydSteinberg -remap "$work/palette.miff" \
    -colorspace sRGB "$work/magick.png"
  # The crops go to the work folder, never beside a picture that is not ours.
  "$im" "$picture" "$work/picture.png"
  local panel
  for panel in "$work/picture.png" "$work/before.bmp" "$work/after.bmp" "$work/magick.png"; do
    "$im" "$panel" -crop "$crop" +repage -filter point -resize 300% "$panel.crop.png"
  done
  "$montage" -font "$font" -pointsize 13 \
    -label 'picture' "$work/picture.png.crop.png" -label 'before' "$work/before.bmp.crop.png" \
    -label 'after' "$work/after.bmp.crop.png" -label 'ImageMagick' "$work/magick.png.crop.png" \
    -tile 4x1 -geometry +3+3 "$work/sheet.png"
  "$im" "$work/sheet.png" -strip "$format:$root/docs/$name.png"
}

# ImageMagick's own logo, fitted as tarnwick-prepare fits it and drawn in the 16 VGA colours, as
# a paint program of the time would have it.
printf 'P3 16 1 255\n0 0 0 0 0 170 0 170 0 0 170 170 170 0 0 170 0 170 170 85 0 170 170 170
85 85 85 85 85 255 85 255 85 85 255 255 255 85 85 255 85 255 255 255 85 255 255 255\n' > "$work/vga.ppm"
"$im" logo: -resize 640x400 +dither -remap "$work/vga.ppm" "$work/logo.png"
sheet colours-logo "$work/logo.png" 110x90+215+150

# A dialog: a band of boot colour 3 over black lettering on a warm grey.
"$im" -size 320x90 'xc:rgb(212,208,200)' -fill 'rgb(0,128,128)' -draw 'rectangle 0,0 319,17' \
  -fill black -font "$font" -pointsize 15 -annotate +8+42 'Starting the system' \
  -annotate +8+70 'Please wait' "$work/dialog.png"
sheet colours-lettering "$work/dialog.png" 110x60+4+8
# A logo in flat colours that no 16-colour palette holds, anti-aliased, with an outline and
# lettering.
"$im" -size 1280x800 xc:white -fill 'rgb(34,139,34)' -draw 'circle 300,300 300,80' \
  -fill 'rgb(255,140,0)' -draw 'rectangle 600,100 1000,400' \
  -fill 'rgb(90,140,220)' -draw 'polygon 700,700 1200,450 1200,780' \
  -fill 'rgb(120,40,140)' -font "$font" -pointsize 90 -annotate +80+700 'Warp Logo' \
  -stroke black -strokewidth 3 -fill none -draw 'circle 300,300 300,80' -resize 50% \
  "$work/flat.png"
sheet colours-flat "$work/flat.png" 110x70+200+100
# Gentle ramps, a level every two or three pixels: green and grey through the middle level.
"$im" \( -size 30x640 gradient:'rgb(0,255,0)-rgb(0,0,0)' -rotate 90 \) \
  \( -size 30x640 gradient:'rgb(255,255,255)-rgb(0,0,0)' -rotate 90 \) -append \
  -depth 8 "$work/ramps.png"
sheet colours-ramps "$work/ramps.png" 110x60+270+0 PNG24
# Graphics of the shared quality set: small lettering on a light mint ground, a dialog, the dark
# warm ground beside a portrait-like oval, a dusk sky with clouds.
graphics=$root/../shared/picture-quality/graphics
sheet colours-tinted "$graphics/c_lettering.png" 110x60+0+205
sheet colours-dialog "$graphics/d_dialog.png" 110x60+30+45
sheet colours-dark-ground "$graphics/g_skin_radial.png" 110x60+100+240 PNG24
sheet colours-sky "$graphics/h_dusk_sky.png" 110x60+250+120 PNG24
# A photo, fitted as tarnwick-prepare fits it.
data=$(/usr/bin/python3 -c 'import os, skimage; print(os.path.join(os.path.dirname(skimage.__file__), "data"))')
"$im" "$data/chelsea.png" -resize '640x400>' -strip "$work/photo.png"
sheet colours-photo "$work/photo.png" 110x60+170+100 PNG24
ls -l "$root"/docs/colours-*.png
