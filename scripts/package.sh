#!/usr/bin/env bash
# Installs what is needed, builds Kelmora in Release with Debian's hardening flags
# and makes its Debian package build-pkg/kelmora_VERSION_ARCH.deb, then checks the
# package's contents and runs lintian and the desktop and AppStream validators.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build package

# The compiler and linker flags a Debian package is built with, every hardening
# feature included; their -O2 stands in for Release's -O3.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset package \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset package

rm -f build-pkg/kelmora_*.deb
cpack --config build-pkg/CPackConfig.cmake -B build-pkg -G DEB
debs=(build-pkg/kelmora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one kelmora_*.deb, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

dpkg-deb -I "$deb"
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for p in libqt6widgets6 fonts-noto-cjk; do
  grep -qx "$p" <<<"$depends" || { echo "$deb does not depend on $p" >&2; exit 1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/kelmora" ] || { echo "$deb lacks usr/bin/kelmora" >&2; exit 1; }
for f in usr/share/applications/kelmora.desktop usr/share/metainfo/io.github.kelmora.kelmora.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/kelmora.svg usr/share/icons/hicolor/{16x16,48x48,256x256}/apps/kelmora.png \
         usr/share/man/man1/kelmora.1.gz usr/share/doc/kelmora/copyright usr/share/doc/kelmora/changelog.gz; do
  [ -s "$root/$f" ] || { echo "$deb lacks $f" >&2; exit 1; }
done

report=$(desktop-file-validate "$root/usr/share/applications/kelmora.desktop" 2>&1) || true
[ -z "$report" ] || { echo "desktop-file-validate: $report" >&2; exit 1; }
# --no-net: the check must not depend on the screenshot's host being reachable.
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/io.github.kelmora.kelmora.metainfo.xml"
# lintian tells errors and warnings apart from notes by its exit code only with --fail-on.
lintian --pedantic --fail-on error,warning "$deb"
echo "package OK: $deb"
