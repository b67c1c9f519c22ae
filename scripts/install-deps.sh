#!/usr/bin/env bash
# Installs the Debian 12 packages for the given purposes (build by default):
#   build     building and running Kelmora
#   test      running its tests
#   sanitize  building with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz      building and running the libFuzzer target
#   bench     the benchmarks
#   peers     the programs bench-peers.sh compares Kelmora with
#   package   making and checking the Debian package
#   icons     rendering the icons from the drawing
#   windows   cross-building kelmora.exe and testing it under Wine
#   qt-source building Qt for Windows from Debian's source
#   fresh     making a fresh Debian 12 system to prove the README's commands in
#   screenreader  hearing the program as a blind user does: Orca on the accessibility bus
# A quick no-op when everything is already there.
set -euo pipefail

declare -A groups=(
  [build]="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
           fonts-noto-cjk qt6-translations-l10n"
  # The tests that need a desktop: a virtual screen, a window manager, a screen reader's bus.
  [test]="acl attr python3
          xvfb openbox at-spi2-core dbus-daemon dbus-bin"
  [sanitize]="clang libclang-rt-14-dev"
  [fuzz]="clang libclang-rt-14-dev"
  [bench]="libbenchmark-dev python3"
  [peers]="libreoffice-calc-nogui visidata"
  [package]="dpkg-dev file gzip desktop-file-utils appstream lintian"
  [icons]="librsvg2-bin imagemagick"
  # The cross compilers, the Linux Qt's host tools (moc, rcc) and its Japanese translations,
  # the packages whose copyright files hold the licence texts of what kelmora.exe contains,
  # and what windows-test.sh runs the program with: Wine on a virtual screen.
  [windows]="cmake ninja-build ccache g++ git g++-mingw-w64-x86-64-posix mingw-w64-tools
             qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
             libfreetype6 libharfbuzz0b libpcre2-16-0 zlib1g libpng16-16 libjpeg62-turbo xz-utils zip
             wine wine64 xvfb xauth openbox xdotool imagemagick fonts-noto-cjk locales"
  [qt-source]="dpkg-dev"
  [fresh]="mmdebstrap git"
  # Orca speaks through speech-dispatcher; pyatspi also lets a script listen to the bus.
  [screenreader]="orca speech-dispatcher speech-dispatcher-espeak-ng python3-pyatspi
                  at-spi2-core dbus-x11 xvfb xdotool"
)

packages=()
for group in "${@:-build}"; do
  [ -v "groups[$group]" ] || { echo "install-deps.sh: unknown purpose '$group' (known: ${!groups[*]})" >&2; exit 2; }
  # A list may run over several lines: read up to the end, not the first line break.
  read -r -d '' -a listed <<<"${groups[$group]}" || true
  packages+=("${listed[@]}")
done

# The listed packages that are not installed.
not_installed() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t missing < <(not_installed | sort -u)
[ ${#missing[@]} -eq 0 ] && exit 0

# What to run as root where this script cannot get there itself. No su: root's
# password is locked on many desktops.
advise() {
  cat >&2 <<MESSAGE
These Debian packages are missing: ${missing[*]}
Installing them needs root. Run this as root (with sudo, pkexec or a root shell, whichever
this system has), then run this command again:

  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}
MESSAGE
  exit 1
}

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || advise
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq || advise
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"

mapfile -t missing < <(not_installed | sort -u)
if [ ${#missing[@]} -ne 0 ]; then
  echo "install-deps.sh: still not installed after apt-get: ${missing[*]}" >&2
  exit 1
fi
