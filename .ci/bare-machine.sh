#!/usr/bin/env bash
# Proves the README's Quick start and Packages commands on a bare system without touching this
# machine: makes a minimal Debian 12 root with debootstrap (git and ca-certificates added, nothing
# else), clones the repository's committed HEAD inside it and runs both Quick start commands and
# then the release's commands (scripts/make-packages, the page included) and the Debian package's
# installation there as root with chroot, exactly as the README writes
# them, timing each step. Needs root and a Debian mirror; takes a quarter of an hour or so and
# about 1 GB in /var/tmp, removed afterwards.
#   .ci/bare-machine.sh [MIRROR]    (default: the Debian mirror this machine's apt uses)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
[ "$(id -u)" -eq 0 ] || { echo "bare-machine: needs root for debootstrap and chroot" >&2; exit 1; }

# The first http(s) source in this machine's apt configuration that serves a release itself (a
# suite without a dash, not -updates or -security), in either of apt's two formats.
machine_mirror() {
  local file found
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    case $file in
      *.sources) found=$(awk 'BEGIN { RS = ""; FS = "\n" }
        { types = uris = suites = ""; enabled = 1
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^#/ || index($i, ":") == 0) continue
            key = tolower(substr($i, 1, index($i, ":") - 1)); value = substr($i, index($i, ":") + 1)
            if (key == "types") types = value
            else if (key == "uris") uris = value
            else if (key == "suites") suites = value
            else if (key == "enabled" && value ~ /no/) enabled = 0
          }
          if (!enabled || (" " types " ") !~ /[ \t]deb[ \t]/) next
          n = split(suites, s, /[ \t]+/); release = 0
          for (i = 1; i <= n; i++) if (s[i] != "" && s[i] !~ /-/) release = 1
          if (!release) next
          n = split(uris, u, /[ \t]+/)
          for (i = 1; i <= n; i++) if (u[i] ~ /^https?:\/\//) { print u[i]; exit }
        }' "$file") ;;
      *) found=$(sed 's/\[[^]]*\]//' "$file" |
        awk '$1 == "deb" && $2 ~ /^https?:\/\// && $3 !~ /-/ { print $2; exit }') ;;
    esac
    [ -z "$found" ] || { echo "$found"; return 0; }
  done
  return 1
}
if [ "$#" -gt 0 ]; then
  mirror=$1
elif grep -qxE 'ID="?debian"?' /etc/os-release 2>/dev/null && mirror=$(machine_mirror) && [ -n "$mirror" ]; then
  :
else
  echo "bare-machine: this machine's apt uses no Debian mirror; give one: .ci/bare-machine.sh MIRROR" >&2
  exit 1
fi
scripts/install-deps bare

quick_start() {
  sed -n "s/^    \(scripts\/install-deps $1 .*\)\$/\1/p" README.md | head -n 1
}
build_command=$(quick_start build)
test_command=$(quick_start test)
[ -n "$build_command" ] && [ -n "$test_command" ] || { echo "README has no Quick start" >&2; exit 1; }
# The release's commands: the Install section's block up to the one that installs the package.
package_command=$(sed -n '/^## Install/,/^## /s/^    //p' README.md | sed '/\.deb$/q' |
  awk '{ printf "%s%s", (NR > 1 ? " && " : ""), $0 }')
[[ "$package_command" == "scripts/make-packages"*"scripts/install-deps "*".deb" ]] ||
  { echo "README has no package commands" >&2; exit 1; }

root=$(mktemp -d /var/tmp/tarnwick-bare.XXXXXX)
# mktemp makes it private, but it becomes "/" for every user of the system inside.
chmod 755 "$root"
log="$root.log"
mounts=()
cleanup() {
  local status=$? i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"
  done
  # Never remove anything while a mount of this machine's /dev or /proc is still inside.
  if grep -q " $root" /proc/mounts; then
    echo "bare-machine: $root still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  [ "$status" -ne 0 ] || rm -f "$log"
}
trap cleanup EXIT
mount_into() {  # mount_into TARGET MOUNT-ARGUMENTS...
  mkdir -p "$root$1"
  mount "${@:2}" "$root$1"
  mounts+=("$root$1")
}

elapsed() { echo $(($(date +%s) - $1)); }
times=()
step() {  # step NAME COMMAND...: runs it, logs it, keeps its time
  local name=$1 start
  start=$(date +%s)
  echo "== $name"
  if ! "${@:2}"; then
    echo "bare-machine: $name failed after $(elapsed "$start") s (log: $log)" >&2
    exit 1
  fi
  times+=("$(printf '%-24s %5d s' "$name" "$(elapsed "$start")")")
}

debootstrap_root() {
  debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$mirror" \
    >"$log" 2>&1 || { tail -n 20 "$log" >&2; return 1; }
}
# What the chroot shares with this machine: kernel interfaces, devices and name resolution.
enter_root() {
  mount_into /proc -t proc proc
  mount_into /sys -t sysfs sysfs
  mount_into /dev --bind /dev
  mount_into /dev/pts --bind /dev/pts
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$1" 2>&1 | tee -a "$log"
  return "${PIPESTATUS[0]}"
}
clone() {
  git clone -q --bare "$repo" "$root/srv/tarnwick.git"
  in_root "git clone -q /srv/tarnwick.git /root/tarnwick"
}

echo "bare-machine: Debian 12 minbase in $root from $mirror"
step "debootstrap" debootstrap_root
enter_root
step "clone" clone
echo "$build_command"
step "Quick start: build" in_root "cd /root/tarnwick && $build_command"
in_root "test -s /root/tarnwick/examples/sample.lgo" ||
  { echo "bare-machine: no examples/sample.lgo" >&2; exit 1; }
echo "$test_command"
step "Quick start: test" in_root "cd /root/tarnwick && $test_command"
echo "$package_command"
step "Packages: Debian" in_root "cd /root/tarnwick && $package_command"
in_root "tarnwick-preview --version && man -w tarnwick tarnwick-preview tarnwick-prepare &&
  test -s /usr/share/tarnwick/tarnwick.html" ||
  { echo "bare-machine: the installed package does not work" >&2; exit 1; }

echo "== passed; root grew to $(du -sh --one-file-system "$root" | cut -f1), $(chroot "$root" dpkg-query -W | wc -l) packages"
printf '%s\n' "${times[@]}"
