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
# A quick no-op when everything is already there.
set -euo pipefail

declare -A groups=(
  [build]="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
           fonts-noto-cjk qt6-translations-l10n"
  [test]="acl attr python3"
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
)

packages=()
for group in "${@:-build}"; do
  [ -v "groups[$group]" ] || { echo "install-deps.sh: unknown purpose '$group' (known: ${!groups[*]})" >&2; exit 2; }
  read -ra listed <<<"${groups[$group]}"
  packages+=("${listed[@]}")
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  cat >&2 <<MESSAGE
These Debian packages are missing: ${missing[*]}
Installing them needs root, and sudo is not installed. Either install them as root:

  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'

or install sudo once (su -c 'apt-get install -y sudo && adduser $(id -un) sudo', then log in
again), and run this command again.
MESSAGE
  exit 1
fi
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" "${install[@]}"
