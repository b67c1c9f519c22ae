#!/usr/bin/env bash
# Installs what is needed, builds Kelmora in Release and makes its Debian package
# build-pkg/kelmora_VERSION_ARCH.deb, then checks the package's contents.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-pkg

rm -f build-pkg/kelmora_*.deb
cpack --config build-pkg/CPackConfig.cmake -B build-pkg -G DEB
debs=(build-pkg/kelmora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one kelmora_*.deb, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

stage=build-pkg/stage
rm -rf "$stage"
DESTDIR="$stage" cmake --install build-pkg --prefix /usr >/dev/null
report=$(desktop-file-validate "$stage/usr/share/applications/kelmora.desktop" 2>&1) || true
[ -z "$report" ] || { echo "desktop-file-validate: $report" >&2; exit 1; }

dpkg-deb -I "$deb"
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for p in libqt6widgets6 fonts-noto-cjk; do
  grep -qx "$p" <<<"$depends" || { echo "$deb does not depend on $p" >&2; exit 1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/kelmora" ] || { echo "$deb lacks usr/bin/kelmora" >&2; exit 1; }
for f in usr/share/applications/kelmora.desktop usr/share/icons/hicolor/scalable/apps/kelmora.svg; do
  [ -s "$root/$f" ] || { echo "$deb lacks $f" >&2; exit 1; }
done
echo "package OK: $deb"
