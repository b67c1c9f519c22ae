#!/usr/bin/env bash
# Installs what building, running and testing Kelmora needs on Debian 12.
# A quick no-op when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-noto-cjk
  clang libclang-rt-14-dev
  libbenchmark-dev
  python3
  xvfb xauth imagemagick x11-utils xdotool
  qt6-translations-l10n
  desktop-file-utils dpkg-dev file
  acl attr
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
