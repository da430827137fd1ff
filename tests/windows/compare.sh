#!/usr/bin/env bash
# Runs the Linux build and the Windows build of the programs side by side on the same inputs, the
# Windows one under wine, and checks that they agree: the console text (CR LF line ends and the
# system's own error descriptions after ": " aside), the exit statuses and every byte of every file
# each run leaves behind. A few runs also go through cmd.exe, which shows the full status that
# Windows keeps; wine itself hands on only its low eight bits.
#
#   tests/windows/compare.sh [WINDOWS_BUILD_DIR]
#
# WINDOWS_BUILD_DIR (default build-mingw) holds tarnwick.exe and, once they exist,
# tarnwick-preview.exe and tarnwick-prepare.exe. The Linux build is configured and built here, in
# build-win-linux or $TARNWICK_LINUX_BUILD. Needs wine and Debian's python3-pil (for the JPEG and
# GIF inputs); no display. Set TARNWICK_KEEP_WORK=1 to keep the work directory. Exits nonzero on
# any mismatch.

# Setups and expectations are single-quoted on purpose: they run later, in each case's directory.
# shellcheck disable=SC1003,SC2016,SC2059
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$(cd "${1:-$root/build-mingw}" 2>/dev/null && pwd) || {
  echo "no Windows build directory: ${1:-$root/build-mingw}" >&2
  exit 2
}
linux_build=${TARNWICK_LINUX_BUILD:-$root/build-win-linux}

wine=$(command -v wine || command -v wine64) || {
  echo "wine is not installed" >&2
  exit 2
}
[ -x "$win_build/tarnwick.exe" ] || {
  echo "no $win_build/tarnwick.exe: build the Windows programs first" >&2
  exit 2
}

# Names made by the cases are UTF-8; under this locale wine's code page still holds the
# non-ASCII name used below.
export LC_ALL=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-windows.XXXXXX")

# wine: a prefix of our own, no display, no prompts for add-ons, no debug chatter on stderr.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=${HOME:-$work}
unset DISPLAY WAYLAND_DISPLAY

cleanup() {
  wineserver -k >/dev/null 2>&1
  if [ "${TARNWICK_KEEP_WORK:-0}" = 1 ]; then
    echo "work directory kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

echo "== preparing wine in $WINEPREFIX (in the background) and the Linux build in $linux_build"
# One server for all runs instead of one per run.
mkdir -p "$WINEPREFIX"
wineserver -p
timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 </dev/null &
wineboot_pid=$!
if ! { cmake -S "$root" -B "$linux_build" -DBUILD_TESTING=OFF >"$work/linux-build.log" 2>&1 &&
  cmake --build "$linux_build" -j"$(nproc 2>/dev/null || echo 2)" >>"$work/linux-build.log" 2>&1; }; then
  cat "$work/linux-build.log"
  echo "the Linux build failed" >&2
  exit 2
fi
if ! wait "$wineboot_pid"; then
  cat "$work/wineboot.log"
  echo "wine could not set up its prefix" >&2
  exit 2
fi

# The programs to compare: name, Linux binary, Windows binary. The preview joins once both
# builds have it.
declare -A linux_bin=([tarnwick]=$linux_build/tarnwick)
declare -A windows_bin=([tarnwick]=$win_build/tarnwick.exe)
if [ -x "$linux_build/tarnwick-preview" ] || [ -x "$win_build/tarnwick-preview.exe" ]; then
  linux_bin[tarnwick-preview]=$linux_build/tarnwick-preview
  windows_bin[tarnwick-preview]=$win_build/tarnwick-preview.exe
fi
if [ -x "$linux_build/tarnwick-prepare" ] || [ -x "$win_build/tarnwick-prepare.exe" ]; then
  linux_bin[tarnwick-prepare]=$linux_build/tarnwick-prepare
  windows_bin[tarnwick-prepare]=$win_build/tarnwick-prepare.exe
fi

# ---------------------------------------------------------------------------------------------
# Inputs, made here from the bundled sample and from a few bytes.

in=$work/inputs
mkdir -p "$in"

# Little-endian fields as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { printf '%s%s' "$(le16 $(($1 & 65535)))" "$(le16 $((($1 >> 16) & 65535)))"; }
# Overwrites bytes of a file in place: patch FILE OFFSET ESCAPES.
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
zeros() { head -c "$1" /dev/zero; }

cp "$root/examples/sample.bmp" "$in/sample.bmp"

# 640 by 2, 1 bit per pixel, black and dark blue: each row byte becomes a byte of plane 0 of the
# logo, so the first row puts the bytes 0D 0A and 1A in the logo as literal data and, through
# runs of 13 and 26 zero bytes, as repeat counts. They are also in the input, which must be read
# in binary to arrive intact.
{
  printf 'BM%b%b%b' "$(le32 $((62 + 160)))" "$(le32 0)" "$(le32 62)"
  printf '%b' "$(le32 40)$(le32 640)$(le32 2)$(le16 1)$(le16 1)$(le32 0)$(le32 160)"
  printf '%b' "$(le32 0)$(le32 0)$(le32 2)$(le32 0)"
  printf '\x00\x00\x00\x00\x80\x00\x00\x00'
  zeros 80 # bottom row
  printf '\x0d\x0a\x1a\x0d\x0a'
  zeros 13
  printf '\xff'
  zeros 26
  printf '\xff\x1a\x0a\x0d'
  zeros 31
} >"$in/control.bmp"

# 3 by 2, 4 bits per pixel, 12-byte core header with 3-byte palette entries; rows padded.
{
  printf 'BM%b%b%b' "$(le32 $((26 + 48 + 8)))" "$(le32 0)" "$(le32 $((26 + 48)))"
  printf '%b' "$(le32 12)$(le16 3)$(le16 2)$(le16 1)$(le16 4)"
  printf '\x00\x00\x00\x80\x00\x00\x00\x80\x00\x80\x80\x00\x00\x00\x80\x80\x00\x80'
  printf '\x00\x80\x80\x80\x80\x80\xcc\xcc\xcc\xff\x00\x00\x00\xff\x00\xff\xff\x00'
  printf '\x00\x00\xff\xff\x00\xff\x00\xff\xff\xff\xff\xff'
  printf '\x12\x30\x00\x00\xf9\xa0\x00\x00'
} >"$in/core.bmp"

# Damaged and unsupported bitmaps.
: >"$in/empty.bmp"
head -c 10 "$in/sample.bmp" >"$in/short.bmp"
head -c 100 "$in/sample.bmp" >"$in/cut-palette.bmp"
head -c $(($(wc -c <"$in/sample.bmp") - 1000)) "$in/sample.bmp" >"$in/cut-pixels.bmp"
variant() { # variant NAME OFFSET ESCAPES: the sample with some bytes changed
  cp "$in/sample.bmp" "$in/$1.bmp"
  patch "$in/$1.bmp" "$2" "$3"
}
variant not-bm 0 'XY'
variant planes2 26 "$(le16 2)"
variant bpp24 28 "$(le16 24)"
variant rle8 30 "$(le32 1)"
variant width0 18 "$(le32 0)"
variant wide 18 "$(le32 641)"
variant huge 18 "$(le32 2147483647)$(le32 2147483647)"
variant far-data 10 "$(le32 4294967280)"

# Logos and dumps for the preview, made by the Linux converter.
(
  cd "$in" &&
    "${linux_bin[tarnwick]}" sample >/dev/null &&
    "${linux_bin[tarnwick]}" sample /M >/dev/null &&
    "${linux_bin[tarnwick]}" control /HL /VT >/dev/null &&
    mkdir dumps && cp control.bmp dumps/ && cd dumps && "${linux_bin[tarnwick]}" control /M >/dev/null
) || {
  echo "the Linux converter could not make the preview's inputs" >&2
  exit 2
}
head -c 40 "$in/sample.lgo" >"$in/cut.lgo"
cp "$in/sample.lgo" "$in/bad-copy.lgo"
patch "$in/bad-copy.lgo" 32 '\x05'
sed 's/\r$//' "$in/sample.vr0" >"$in/lf-only.vr0"

# Pictures of the other formats, for tarnwick-prepare: PNG written here (interlaced and 16-bit
# ones too), JPEG and GIF through Debian's Pillow. Smooth gradients with fine detail, so that a
# decoder rounding one step differently shows in the prepared picture.
/usr/bin/python3 - "$in" <<'PY' || {
import struct, sys, zlib
from PIL import Image

out = sys.argv[1]

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]

def png(name, width, height, colour_type, depth, pixel, interlaced=False, extra=b""):
    """pixel(x, y) gives the samples of one pixel; filter 0 on every row."""
    fmt = ">%dH" if depth == 16 else "%dB"
    def row(xs, y):
        samples = [s for x in xs for s in pixel(x, y)]
        return b"\0" + struct.pack(fmt % len(samples), *samples)
    if interlaced:
        data = b"".join(row(range(x0, width, dx), y) for x0, y0, dx, dy in ADAM7
                        if x0 < width for y in range(y0, height, dy))
    else:
        data = b"".join(row(range(width), y) for y in range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlaced))
    with open("%s/%s" % (out, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(data, 9)) +
                chunk(b"IEND", b""))

def rgb(x, y, width, height):
    return ((x * 255 // width + (x * y) % 7) % 256, (y * 255 // height + x % 5) % 256, (x + 2 * y) % 256)

w, h = 300, 200
png("rgb.png", w, h, 2, 8, lambda x, y: rgb(x, y, w, h))
png("interlaced.png", w, h, 2, 8, lambda x, y: rgb(x, y, w, h), interlaced=True)
png("rgba16.png", w, h, 6, 16, lambda x, y: tuple(min(65535, c * 257 + x % 3) for c in rgb(x, y, w, h)) + (y * 65535 // h,))
png("grey-alpha.png", w, h, 4, 8, lambda x, y: (x * 255 // w, 255 if (x // 20 + y // 20) % 2 else 60))
png("grey16-interlaced.png", w, h, 0, 16, lambda x, y: (x * 65535 // w ^ y * 7,), interlaced=True)
palette = bytes(c for i in range(256) for c in (i, 255 - i, i * 3 % 256))
png("palette-trns.png", w, h, 3, 8, lambda x, y: ((x + y) % 256,),
    extra=chunk(b"PLTE", palette) + chunk(b"tRNS", bytes(i if i % 3 else 0 for i in range(256))))
# Headers that claim more than the program takes; refused before any pixel is read.
with open(out + "/huge.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 8, 2, 0, 0, 0)) +
            chunk(b"IEND", b""))
with open(out + "/rgb.png", "rb") as f:
    data = f.read()
with open(out + "/cut.png", "wb") as f:
    f.write(data[:len(data) // 2])

picture = Image.new("RGB", (w, h))
picture.putdata([rgb(x, y, w, h) for y in range(h) for x in range(w)])
picture.save(out + "/baseline.jpg", quality=92)
picture.save(out + "/progressive.jpg", quality=85, progressive=True)
picture.convert("L").save(out + "/grey.jpg")
picture.convert("CMYK").save(out + "/cmyk.jpg")
for orientation in (3, 6, 8):
    exif = Image.Exif()
    exif[0x0112] = orientation
    picture.save("%s/exif%d.jpg" % (out, orientation), quality=90, exif=exif.tobytes())
# Larger than the screen by more than an eighth: the JPEG library shrinks it while decoding.
big = picture.resize((1900, 1300), Image.BICUBIC)
exif = Image.Exif()
exif[0x0112] = 6
big.save(out + "/big-exif6-progressive.jpg", quality=88, progressive=True, exif=exif.tobytes())
big.save(out + "/big.jpg", quality=88, subsampling=0)
with open(out + "/baseline.jpg", "rb") as f:
    data = f.read()
with open(out + "/cut.jpg", "wb") as f:
    f.write(data[:len(data) * 2 // 3])

indexed = picture.convert("P", palette=Image.ADAPTIVE, colors=200)
indexed.save(out + "/transparent.gif", transparency=3)
indexed.save(out + "/interlaced.gif", interlace=True)
with open(out + "/transparent.gif", "rb") as f:
    data = f.read()
with open(out + "/cut.gif", "wb") as f:
    f.write(data[:len(data) // 2])
PY
  echo "could not make the PNG, JPEG and GIF inputs (they need Debian's python3-pil)" >&2
  exit 2
}

# ---------------------------------------------------------------------------------------------
# Running and comparing.

passed=0
failed=0
failures=()

# System error descriptions as the Linux build prints them; the Windows wording differs.
perl -e 'for (0 .. 255) { $! = $_; my $d = "$!"; print "$d\n" unless $d =~ /^Unknown error/ }' \
  >"$work/descriptions"

# Console text with CR LF made LF and, on lines where the Linux text ends in a system error
# description after ": ", that description (on both sides) replaced by a mark.
normalise_pair() { # normalise_pair LINUX WINDOWS LINUX_OUT WINDOWS_OUT
  perl -e '
    my ($descriptions, $lin, $win, $lout, $wout) = @ARGV;
    open my $d, "<", $descriptions or die; chomp(my @d = <$d>); my %known = map { $_ => 1 } @d;
    sub lines { open my $f, "<:raw", $_[0] or die; local $/; my $t = <$f> // "";
                $t =~ s/\r\n/\n/g if $_[1]; return split /(?<=\n)/, $t }
    my @l = lines($lin, 0); my @w = lines($win, 1);
    for my $i (0 .. $#l) {
      next unless $l[$i] =~ /^(.*): (.+?)(\n?)$/ && $known{$2};
      my ($prefix, $end) = ($1, $3);
      $l[$i] = "$prefix: <system error>$end";
      $w[$i] = "$prefix: <system error>$end" if $i <= $#w && index($w[$i], "$prefix: ") == 0;
    }
    open my $lo, ">:raw", $lout or die; print $lo @l;
    open my $wo, ">:raw", $wout or die; print $wo @w;
  ' "$work/descriptions" "$@"
}

file_tree() { (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort); }

# Problems with a plane dump's line ends; nothing when it is right.
dump_problems() {
  perl -e '
    open my $f, "<:raw", $ARGV[0] or die; local $/; my $t = <$f>;
    my $lf = () = $t =~ /\n/g; my $crlf = () = $t =~ /\r\n/g; my $cr = () = $t =~ /\r/g;
    print "$lf line feeds, $crlf of them after a carriage return, $cr carriage returns\n"
      unless $lf == $crlf && $cr == $crlf && $lf == 2400;
    print "does not end in one 1A byte after CR LF\n" unless $t =~ /\r\n\x1a\z/;
  ' "$1"
}

# Runs one program on one side: run_side SIDE CASE_DIR PROGRAM SETUP ARGS...
run_side() {
  local side=$1 dir=$2 program=$3 setup=$4
  shift 4
  mkdir -p "$dir/$side"
  (cd "$dir/$side" && eval "$setup") || echo "$side setup failed" >>"$dir/problems"
  (cd "$dir/$side" && find . -type f -exec md5sum {} + | LC_ALL=C sort) >"$dir/$side.before"
  local -a command
  if [ "$side" = linux ]; then
    command=("${linux_bin[$program]}")
  else
    command=("$wine" "${windows_bin[$program]}")
  fi
  (cd "$dir/$side" && timeout 60 "${command[@]}" "$@" </dev/null >"$dir/$side.out" 2>"$dir/$side.err")
  echo $? >"$dir/$side.status"
}

# The full status that Windows keeps, through cmd.exe: full_status CASE_DIR PROGRAM SETUP ARGS...
# The arguments must be plain words (cmd.exe reads them once more).
full_status() {
  local dir=$1 program=$2 setup=$3
  shift 3
  mkdir -p "$dir/cmd"
  (cd "$dir/cmd" && eval "$setup" && cp "${windows_bin[$program]}" "$work/run.exe")
  (cd "$dir/cmd" && timeout 60 "$wine" cmd /v:on /c "Z:${work//\//\\}\\run.exe $* >nul 2>nul & echo !ERRORLEVEL!" \
    </dev/null 2>/dev/null | tr -d '\r\n')
}

# check NAME [--program P] [--setup SNIPPET] [--status FULL] [--expect SNIPPET] -- ARGS...
# SETUP runs in each side's fresh directory before the run ($in names the inputs); EXPECT runs
# in the Windows side's directory after it and prints what is wrong. --status names the full
# status: the Linux run must end with its low eight bits, and cmd.exe must show it whole.
case_number=0
check() {
  local name=$1 program=tarnwick setup=: status='' expect=''
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --program) program=$2 && shift 2 ;;
      --setup) setup=$2 && shift 2 ;;
      --status) status=$2 && shift 2 ;;
      --expect) expect=$2 && shift 2 ;;
      --) shift && break ;;
      *) echo "bad case line: $name: $1" >&2 && exit 2 ;;
    esac
  done
  [ -n "${linux_bin[$program]:-}" ] || return 0
  case_number=$((case_number + 1))
  local dir=$work/cases/$case_number
  mkdir -p "$dir"
  : >"$dir/problems"
  if [ ! -x "${linux_bin[$program]}" ] || [ ! -x "${windows_bin[$program]}" ]; then
    echo "$program is not built on both sides" >>"$dir/problems"
  else
    run_side linux "$dir" "$program" "$setup" "$@"
    run_side windows "$dir" "$program" "$setup" "$@"
    compare_sides "$dir" "$status" "$expect"
    if [ -n "$status" ]; then
      local full
      full=$(full_status "$dir" "$program" "$setup" "$@")
      [ "$full" = "$status" ] || echo "Windows status through cmd.exe $full, not $status" >>"$dir/problems"
    fi
  fi
  if [ -s "$dir/problems" ]; then
    failed=$((failed + 1))
    failures+=("$program: $name")
    echo "FAIL $program: $name  (${*:-no arguments})"
    sed 's/^/       /' "$dir/problems"
  else
    passed=$((passed + 1))
    echo "ok   $program: $name"
  fi
}

compare_sides() {
  local dir=$1 status=$2 expect=$3 problems=$1/problems
  local ls ws
  ls=$(cat "$dir/linux.status")
  ws=$(cat "$dir/windows.status")
  [ "$ls" != 124 ] && [ "$ws" != 124 ] || echo "a run did not end within 60 s" >>"$problems"
  [ "$ls" = "$ws" ] || echo "exit status: Linux $ls, Windows $ws" >>"$problems"
  if [ -n "$status" ] && [ "$ls" != $((status & 255)) ]; then
    echo "Linux exit status $ls, not $status's low byte $((status & 255))" >>"$problems"
  fi
  for stream in out err; do
    normalise_pair "$dir/linux.$stream" "$dir/windows.$stream" "$dir/linux.$stream.n" \
      "$dir/windows.$stream.n"
    if grep -q $'\r' "$dir/linux.$stream"; then
      echo "Linux standard $stream holds a carriage return" >>"$problems"
    fi
    if ! cmp -s "$dir/linux.$stream.n" "$dir/windows.$stream.n"; then
      echo "standard $stream differs (- Linux, + Windows):" >>"$problems"
      diff -u "$dir/linux.$stream.n" "$dir/windows.$stream.n" | tail -n +3 | head -20 |
        sed 's/^/  /' >>"$problems"
    fi
  done
  if [ "$(file_tree "$dir/linux")" != "$(file_tree "$dir/windows")" ]; then
    echo "files left behind differ (- Linux, + Windows):" >>"$problems"
    diff -u <(file_tree "$dir/linux") <(file_tree "$dir/windows") | tail -n +3 | sed 's/^/  /' >>"$problems"
  fi
  local file
  while IFS= read -r file; do
    if [ -f "$dir/windows/$file" ] && ! cmp -s "$dir/linux/$file" "$dir/windows/$file"; then
      echo "$file differs: $(cmp "$dir/linux/$file" "$dir/windows/$file" 2>&1 | sed 's/.* differ: //;s/^cmp: //' | head -1);" \
        "$(wc -c <"$dir/linux/$file") bytes on Linux, $(wc -c <"$dir/windows/$file") on Windows" >>"$problems"
    fi
    case $file in
      *.vr[0-3])
        local side
        for side in linux windows; do
          # Only what the run wrote: inputs and old files left alone need not be good dumps.
          if [ -f "$dir/$side/$file" ] &&
            ! (cd "$dir/$side" && md5sum "./$file") | grep -qxFf "$dir/$side.before"; then
            dump_problems "$dir/$side/$file" | sed "s|^|$side $file: |" >>"$problems"
          fi
        done
        ;;
    esac
  done < <(cd "$dir/linux" && find . -type f -printf '%P\n')
  if [ -n "$expect" ]; then
    (cd "$dir/windows" && eval "$expect") >>"$problems" 2>&1
  fi
}

# Complains about each FILE that still holds the old content (starting with a J) or is missing.
replaced() {
  local f
  for f; do
    if [ ! -f "$f" ]; then
      echo "$f: missing"
    elif [ "$(head -c 1 "$f")" = J ]; then
      echo "$f: old content kept"
    fi
  done
}

# Complains about each FILE that is missing or no longer holds the old content.
kept() {
  local f
  for f; do
    if [ ! -f "$f" ]; then
      echo "$f: missing"
    elif [ "$(head -c 1 "$f")" != J ]; then
      echo "$f: old content replaced"
    fi
  done
}

# Complains unless FILE holds the byte: has_byte FILE HEX
has_byte() {
  perl -e 'open my $f, "<:raw", $ARGV[0] or exit 1; local $/; exit(index(<$f>, chr hex $ARGV[1]) < 0)' \
    "$1" "$2" || echo "$1 holds no byte $2"
}

cp_sample='cp "$in/sample.bmp" .'
junk='head -c 300000 /dev/zero | tr "\0" J'

echo "== cases"
check "usage" --status 0 --
check "/M with /F" --setup "$cp_sample" --status 2001 -- sample /M /F
check "/f with -m" --setup "$cp_sample" -- sample -f -m /B3
check "missing picture" --status 2 -- nosuch
check "only the bare name exists" --setup 'cp "$in/sample.bmp" plain' -- plain
check "name too long" --status 2002 -- "$(printf 'n%.0s' {1..251})"
check "longest name" -- "$(printf 'n%.0s' {1..250})"

check "boot logo" --setup "$cp_sample" --status 0 -- sample
check "boot logo, .bmp given, /B15 /HL /VT" --setup "$cp_sample" -- sample.bmp /B15 /HL /VT
check "full screen, /B4 -hr -vb" --setup "$cp_sample" -- sample /F /B4 -hr -vb
check "dumps" --setup "$cp_sample" -- sample /M
check "dumps, -m /B9 /HR /VT" --setup "$cp_sample" -- sample.bmp -m /B9 /HR /VT
check "ignored arguments" --setup "$cp_sample" -- sample other.bmp / - /X /Fxyz /b257 /hX /v
check "picture in a directory" --setup 'mkdir in && cp "$in/sample.bmp" in/' -- in/sample.bmp /VB
check "dumps into a directory" --setup 'mkdir in && cp "$in/sample.bmp" in/' -- in/sample /M
check "non-ASCII name" --setup 'cp "$in/sample.bmp" é.bmp' -- é /HR
check "control bytes in picture and logo" --setup 'cp "$in/control.bmp" .' \
  --expect 'for b in 0a 0d 1a; do has_byte control.lgo $b; done' -- control /HL /VT
check "control bytes in dumps" --setup 'cp "$in/control.bmp" .' -- control /M /HL /VT
check "core header, 4 bits" --setup 'cp "$in/core.bmp" .' -- core /B7 /F

# How the command line reaches the program: blanks, tabs, quotes and backslashes inside
# arguments, and wildcards, which must not be expanded.
check "blank inside an argument" --setup "$cp_sample" -- sample "/B 3"
check "tab inside an argument" --setup "$cp_sample" -- sample $'/B\t12'
check "blank after a backslash" --setup "$cp_sample" -- sample 'x\ /B8'
check "quote inside an argument" --setup "$cp_sample" -- sample '/B"5' 'x" /B9'
check "backslash before a quote" --setup "$cp_sample" -- sample '/B\"6' '/HR\\"'
check "trailing backslashes" --setup "$cp_sample" -- sample '/B7\\' '/VT\'
check "empty argument" --setup "$cp_sample" -- sample '' /B2
check "wildcard as the name" --setup "$cp_sample" -- 'sam*'
check "wildcard in an option" --setup "$cp_sample" -- sample '/B*' '/V?'

# Pictures that cannot be used.
bad() { # bad NAME FULL_STATUS
  check "bitmap $1" --setup "cp \"\$in/$1.bmp\" ." --status "$2" -- "$1"
}
bad empty -1
bad short -1
bad cut-palette -1
bad cut-pixels -1
bad not-bm 1002
bad width0 1003
bad planes2 1004
bad bpp24 1005
bad rle8 1006
bad wide 1007
bad huge 1007
bad far-data -1

# Outputs that already exist. No output of either program starts with a J.
check "existing logo is replaced" --setup "$cp_sample && $junk >sample.lgo" --expect "replaced sample.lgo" -- sample
check "existing dumps are replaced" \
  --setup "$cp_sample && for n in 0 1 2 3; do $junk >sample.vr\$n; done" \
  --expect "replaced sample.vr0 sample.vr1 sample.vr2 sample.vr3" -- sample /M
check "existing small logo is replaced" --setup "$cp_sample && echo J >sample.lgo" \
  --expect "replaced sample.lgo" -- sample /B1
# A read-only file is not replaced, as a plain write would not replace it; root (and wine run by
# root) may write any file.
if [ "$(id -u)" = 0 ]; then
  read_only_status=0 read_only_expect=replaced
else
  read_only_status=3 read_only_expect=kept
fi
check "read-only logo" --setup "$cp_sample && $junk >sample.lgo && chmod 444 sample.lgo" \
  --status "$read_only_status" --expect "$read_only_expect sample.lgo" -- sample
check "read-only dump among old ones" \
  --setup "$cp_sample && for n in 0 1 2 3; do $junk >sample.vr\$n; done && chmod 444 sample.vr2" \
  --status "$read_only_status" --expect "$read_only_expect sample.vr2" -- sample /M
check "logo name held by a directory" --setup "$cp_sample && mkdir sample.lgo" --status 3 -- sample
check "dump name held by a directory" --setup "$cp_sample && mkdir sample.vr2" -- sample /M
check "one dump held by a directory, others exist" \
  --setup "$cp_sample && echo J >sample.vr0 && mkdir sample.vr3" -- sample /M

# The preview, once it is built.
cp_logo='cp "$in/sample.lgo" .'
cp_dumps='cp "$in"/sample.vr? .'
check "usage" --program tarnwick-preview --
check "-h" --program tarnwick-preview -- -h
check "--help" --program tarnwick-preview -- --help
check "logo" --program tarnwick-preview --setup "$cp_logo" -- sample.lgo
check "logo to a named picture" --program tarnwick-preview --setup "$cp_logo" -- sample.lgo out.bmp
check "control bytes in the logo" --program tarnwick-preview --setup 'cp "$in/control.lgo" .' \
  -- control.lgo
check "dumps" --program tarnwick-preview --setup "$cp_dumps" -- sample.vr2
check "control bytes in the dumps" --program tarnwick-preview --setup 'cp "$in"/dumps/control.vr? .' \
  -- control.vr0
check "logo in a directory" --program tarnwick-preview --setup 'mkdir in && cp "$in/sample.lgo" in/' \
  -- in/sample.lgo
check "existing picture is replaced" --program tarnwick-preview \
  --setup "$cp_logo && $junk >sample-preview.bmp" --expect "replaced sample-preview.bmp" \
  -- sample.lgo
check "missing logo" --program tarnwick-preview -- nosuch.lgo
check "logo cut short" --program tarnwick-preview --setup 'cp "$in/cut.lgo" .' -- cut.lgo
check "copy from before the plane's start" --program tarnwick-preview \
  --setup 'cp "$in/bad-copy.lgo" .' -- bad-copy.lgo
check "dump with LF line ends" --program tarnwick-preview \
  --setup "$cp_dumps && cp \"\$in/lf-only.vr0\" sample.vr0" -- sample.vr0
check "one dump missing" --program tarnwick-preview --setup "$cp_dumps && rm sample.vr1" -- sample.vr0
check "output is the input" --program tarnwick-preview --setup "$cp_logo" \
  --expect "has_byte sample.lgo 00" -- sample.lgo sample.lgo
check "output is the input, written another way" --program tarnwick-preview --setup "$cp_logo" \
  -- sample.lgo ./sample.lgo
check "output is a sibling dump" --program tarnwick-preview --setup "$cp_dumps" -- sample.vr0 sample.vr2
check "read-only picture" --program tarnwick-preview \
  --setup "$cp_logo && $junk >out.bmp && chmod 444 out.bmp" --expect "$read_only_expect out.bmp" \
  -- sample.lgo out.bmp
check "picture name held by a directory" --program tarnwick-preview \
  --setup "$cp_logo && mkdir sample-preview.bmp" -- sample.lgo

# tarnwick-prepare on BMP.
cp_sample_bmp='cp "$in/sample.bmp" .'
check "usage" --program tarnwick-prepare -- --help
check "sample picture" --program tarnwick-prepare --setup "$cp_sample_bmp" -- sample.bmp
check "sample picture, nearest colours, full screen" --program tarnwick-prepare \
  --setup "$cp_sample_bmp" -- sample.bmp near.bmp --dither none --full --enlarge --background 9
check "16-colour picture" --program tarnwick-prepare --setup 'cp "$in/core.bmp" .' -- core.bmp
check "picture to boot logo" --program tarnwick-prepare --setup "$cp_sample_bmp" \
  -- sample.bmp OS2LOGO --background 1 --horizontal l --vertical B
check "picture to dumps" --program tarnwick-prepare --setup "$cp_sample_bmp" -- sample.bmp s.VR2
check "tarnwick's option" --program tarnwick-prepare --setup "$cp_sample_bmp" -- sample.bmp /F
check "output is the input" --program tarnwick-prepare --setup "$cp_sample_bmp" \
  -- sample.bmp ./sample.bmp
check "missing picture" --program tarnwick-prepare -- nosuch.bmp
check "picture cut short" --program tarnwick-prepare --setup 'cp "$in/cut-pixels.bmp" .' \
  -- cut-pixels.bmp
check "prepared name held by a directory" --program tarnwick-prepare \
  --setup "$cp_sample_bmp && mkdir sample-prepared.bmp" -- sample.bmp

# tarnwick-prepare on the other formats, decoded by the same libraries built from the same sources.
for picture in rgb.png interlaced.png rgba16.png grey-alpha.png grey16-interlaced.png \
  palette-trns.png baseline.jpg progressive.jpg grey.jpg cmyk.jpg exif3.jpg exif6.jpg exif8.jpg \
  big.jpg big-exif6-progressive.jpg transparent.gif interlaced.gif; do
  check "$picture" --program tarnwick-prepare --setup "cp \"\$in/$picture\" ." -- "$picture"
done
check "PNG with transparency, full screen, enlarged, background 9" --program tarnwick-prepare \
  --setup 'cp "$in/rgba16.png" .' -- rgba16.png out.bmp --full --enlarge --background 9
check "JPEG turned, nearest colours, full screen" --program tarnwick-prepare \
  --setup 'cp "$in/big-exif6-progressive.jpg" .' -- big-exif6-progressive.jpg --dither none --full
check "GIF with transparency, background 4" --program tarnwick-prepare \
  --setup 'cp "$in/transparent.gif" .' -- transparent.gif --background 4 --enlarge
for picture in huge.png cut.png cut.jpg cut.gif; do
  check "$picture" --program tarnwick-prepare --setup "cp \"\$in/$picture\" ." -- "$picture"
done

[ -n "${linux_bin[tarnwick-preview]:-}" ] || echo "(tarnwick-preview is not built yet: its cases were skipped)"

echo "== summary"
if [ "$failed" -gt 0 ]; then
  echo "Linux and Windows builds differ in:"
  printf '  %s\n' "${failures[@]}"
fi
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
