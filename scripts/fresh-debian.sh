#!/usr/bin/env bash
# Proves the README's commands where nothing was installed by hand: makes a
# minimal Debian 12 from the package sources this machine's apt uses, puts a
# clean clone of the current commit into it and runs there, timing each step:
#   test      the README's test command, as root
#   run       the README's run command until the window shows on a virtual
#             screen (a screenshot is kept)
#   no-sudo   install-deps.sh as a user without sudo: its advice, run as root,
#             must install what was missing
#   sudo      install-deps.sh as a user with sudo
#   windows   the Windows command with the Qt archive KELMORA_QT_WINDOWS names,
#             and the tests under Wine (skipped without the archive: building
#             Qt for Windows takes about an hour)
# Logs and the screenshot go to $KELMORA_LOG_DIR (build-fresh/ by default).
# Needs root. Everything it mounts and makes is gone on every way out.
set -euo pipefail
cd "$(dirname "$0")/.."

path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
clone=/opt/kelmora

# Inside a mount namespace of its own (see the end): its mounts vanish with it,
# and none of them can show on the host.
inside() {
  root=$1
  mount --bind "$root" "$root"
  mount --make-private "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  mount -t tmpfs tmpfs "$root/dev/shm"
  # Wine and Xvfb need a writable /tmp.
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  trap end_processes EXIT

  step test as_root "cd $clone && ./scripts/test.sh"
  step run-tools as_root "apt-get install -y -qq --no-install-recommends xvfb xauth xdotool imagemagick"
  step run run_window
  cp "$root/tmp/window.png" "$logs/window.png"

  # A package of the build list, removed so that each user has something to install.
  local removed=qt6-translations-l10n
  as_root "useradd -m seller && useradd -m admin" >"$logs/users.log" 2>&1
  step no-sudo no_sudo "$removed"
  as_root "apt-get install -y -qq sudo && echo 'admin ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/admin &&
           echo '127.0.1.1 $(hostname)' >>/etc/hosts" >>"$logs/users.log" 2>&1
  step sudo with_sudo "$removed"

  if [ -n "${KELMORA_QT_WINDOWS:-}" ]; then
    mkdir -p "$root/opt/qt-windows"
    cp "$KELMORA_QT_WINDOWS" "$root/opt/qt-windows/"
    [ ! -f "$KELMORA_QT_WINDOWS.sha256" ] || cp "$KELMORA_QT_WINDOWS.sha256" "$root/opt/qt-windows/"
    step windows as_root "cd $clone &&
      KELMORA_QT_WINDOWS=/opt/qt-windows/$(basename "$KELMORA_QT_WINDOWS") ./scripts/windows-test.sh"
  else
    echo "windows: skipped (KELMORA_QT_WINDOWS names no Qt archive)"
  fi
}

as_root() { chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=$path bash -c "$1"; }
as_user() { chroot --userspec="$1:$1" "$root" /usr/bin/env -i HOME="/home/$1" LANG=C.UTF-8 PATH=$path bash -c "$2"; }

# The program is ended by its id once its window shows, after a screenshot.
run_window() {
  cat >"$root/tmp/run-window.sh" <<SCRIPT
set -eu
cd $clone
source scripts/virtual-screen.sh
start_virtual_screen 1280x1024
./scripts/run.sh &
program=\$!
shown=false
for _ in \$(seq 900); do
  if xdotool search --onlyvisible --name '^Kelmora\$'; then shown=true; break; fi
  kill -0 \$program 2>/dev/null || break
  sleep 1
done
if \$shown; then sleep 3; import -window root /tmp/window.png; fi
kill \$program \$virtual_screen 2>/dev/null || true
\$shown
SCRIPT
  as_root "bash /tmp/run-window.sh"
}

# Without sudo the script must fail and name a command that, run as root,
# installs what is missing. (Steps run inside "if": chain what must hold.)
no_sudo() {
  local advice
  as_root "apt-get remove -y -qq $1" || return 1
  if advice=$(as_user seller "$clone/scripts/install-deps.sh build" 2>&1); then
    echo "install-deps.sh succeeded without root" >&2
    return 1
  fi
  echo "$advice"
  as_root "$(sed -n 's/^  \(apt-get .*\)$/\1/p' <<<"$advice")" &&
    as_user seller "$clone/scripts/install-deps.sh build" &&
    as_root "dpkg-query -W $1"
}

with_sudo() {
  as_root "apt-get remove -y -qq $1" &&
    as_user admin "$clone/scripts/install-deps.sh build" &&
    as_root "dpkg-query -W $1"
}

# Runs a step with its output in its own log; on failure shows the log's end.
step() {
  local name=$1 start=$SECONDS
  shift
  if "$@" >"$logs/$name.log" 2>&1; then
    # apt keeps what it downloads: the total so far.
    echo "$name: $((SECONDS - start)) s (packages downloaded so far: $(du -sm "$root/var/cache/apt/archives" | cut -f1) MB)"
  else
    echo "$name: FAILED after $((SECONDS - start)) s; the end of $logs/$name.log:"
    tail -n 60 "$logs/$name.log"
    return 1
  fi
}

# Every process whose root is the new system: a server a step left running would
# keep the namespace, and so its mounts, alive.
end_processes() {
  local signal pid
  for signal in TERM KILL; do
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" != "$root" ] || kill -"$signal" "$pid" 2>/dev/null || true
    done
    sleep 1
  done
}

logs=$(realpath -m "${KELMORA_LOG_DIR:-build-fresh}")
if [ "${1:-}" = --inside ]; then
  inside "$2"
  exit
fi

[ "$(id -u)" -eq 0 ] || { echo "fresh-debian.sh: making a Debian system needs root" >&2; exit 1; }
scripts/install-deps.sh fresh
rm -rf "$logs"
mkdir -p "$logs"
root=$(mktemp -d /var/tmp/kelmora-fresh.XXXXXX)
# Only files of the new system go: its mounts live in another namespace.
trap 'rm -rf --one-file-system "$root"' EXIT

start=$SECONDS
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
# This machine's way of reaching its mirror goes along (a mirror of a fixed date
# needs the date checks off).
options=()
while read -r option; do
  options+=(--aptopt="$option")
done < <(apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date) ' || true)
step debian mmdebstrap --variant=minbase "${options[@]}" bookworm "$root" "$sources"
# No package starts a service: a running one would keep the mounts busy.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
git clone -q --no-hardlinks . "$root$clone"
git -C "$root$clone" checkout -q "$(git rev-parse HEAD)"
echo "a clean clone of $(git rev-parse --short HEAD) in $clone"

unshare --mount --propagation private "$0" --inside "$root"
echo "fresh Debian 12: all steps passed in $((SECONDS - start)) s; logs in $logs"
