#!/usr/bin/env bash
# Builds Kelmora for 64-bit Windows on Debian 12 and writes
# dist/kelmora-windows-x64.zip: kelmora.exe (static, stripped), a README for
# Windows users and the licence texts.
#
# Qt for Windows (static, MinGW-w64) is built once from Debian's own qt6-base
# source into a cache folder outside the repository (35-45 minutes on 2 cores),
# or unpacked from an archive of that build when KELMORA_QT_WINDOWS names one.
set -euo pipefail
cd "$(dirname "$0")/.."

qt_version=6.4.2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kelmora
qt=$cache/qt-$qt_version-windows
build=build-windows
zip=dist/kelmora-windows-x64.zip
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

scripts/install-deps.sh windows

# Debian's qt6-base source, the version of the installed host tools, built by
# the recipe in ../shared/windows/README.md's terms: static, release, Qt's own
# copies of the image and font libraries, no OpenGL, D-Bus, ICU, SQL or network.
build_qt() {
  scripts/install-deps.sh qt-source
  local version
  version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
  if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base'; then
    echo "adding deb-src entries for Debian's sources" >&2
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        "${sudo[@]}" tee /etc/apt/sources.list.d/kelmora-deb-src.sources >/dev/null
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
        "${sudo[@]}" tee /etc/apt/sources.list.d/kelmora-deb-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update -qq
  fi
  local work=$cache/qt-build
  rm -rf "$work" "$qt.partial"
  mkdir -p "$work"
  (cd "$work" && apt-get source --download-only "qt6-base=$version" && dpkg-source -x qt6-base_*.dsc source)
  mkdir "$work/build"
  # Debian's source comes without src/3rdparty/wintab and iaccessible2, hence no tablet events.
  (cd "$work/build" && ../source/configure -prefix "$qt.partial" -static -release -xplatform win32-g++ \
    -qt-host-path /usr -nomake examples -nomake tests -no-feature-tabletevent -no-opengl -no-dbus -no-icu \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz \
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent -no-feature-xml \
    -- -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_TOOLCHAIN_FILE="$toolchain")
  cmake --build "$work/build" --parallel 2
  cmake --install "$work/build"
  rm -rf "$work"
}

# The cache holds one Qt, with a note of where it came from; another origin replaces it.
if [ -n "${KELMORA_QT_WINDOWS:-}" ]; then
  # An archive with a .sha256 file beside it must match it.
  if [ -f "$KELMORA_QT_WINDOWS.sha256" ]; then
    (cd "$(dirname "$KELMORA_QT_WINDOWS")" && sha256sum --check --quiet "$(basename "$KELMORA_QT_WINDOWS").sha256")
  fi
  origin="archive $(sha256sum "$KELMORA_QT_WINDOWS" | cut -d' ' -f1)"
else
  origin="built from Debian's qt6-base $(dpkg-query -W -f='${source:Version}' qt6-base-dev)"
fi
if [ "$(cat "$qt/origin" 2>/dev/null)" != "$origin" ]; then
  rm -rf "$qt"
  mkdir -p "$cache"
  if [ -n "${KELMORA_QT_WINDOWS:-}" ]; then
    echo "unpacking Qt for Windows from $KELMORA_QT_WINDOWS" >&2
    rm -rf "$qt.partial" && mkdir -p "$qt.partial"
    tar -xJf "$KELMORA_QT_WINDOWS" -C "$qt.partial" --strip-components=1 prefix
  else
    echo "building Qt $qt_version for Windows from Debian's source (35-45 minutes)" >&2
    build_qt
  fi
  echo "$origin" >"$qt.partial/origin"
  mv "$qt.partial" "$qt"
fi

KELMORA_WINDOWS_QT=$qt cmake --preset windows >/dev/null
cmake --build --preset windows --target kelmora

stage=$build/zip/kelmora-windows-x64
rm -rf "$build/zip" && mkdir -p "$stage/licenses"
x86_64-w64-mingw32-strip -o "$stage/kelmora.exe" "$build/kelmora.exe"

# kelmora.exe must run from a folder of its own: it may import nothing but
# what every 64-bit Windows 10 and 11 has.
system_dlls=(advapi32.dll authz.dll comdlg32.dll d3d11.dll d3d9.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll
  imm32.dll kernel32.dll msvcrt.dll netapi32.dll ole32.dll oleaut32.dll shcore.dll shell32.dll shlwapi.dll
  user32.dll userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll wtsapi32.dll
  api-ms-win-core-synch-l1-2-0.dll api-ms-win-core-winrt-l1-1-0.dll api-ms-win-core-winrt-string-l1-1-0.dll)
imports=$(x86_64-w64-mingw32-objdump -p "$stage/kelmora.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
for dll in $imports; do
  [[ " ${system_dlls[*]} " == *" $dll "* ]] ||
    { echo "kelmora.exe imports $dll, which is not a Windows system DLL" >&2; exit 1; }
done

# Text files with Windows line ends; the README with a byte-order mark, so that
# every editor reads its Japanese as UTF-8, and with the SHA-256 of the kelmora.exe
# beside it, so that a seller can check the one they run.
windows_text() { sed 's/\r*$/\r/' "$1" >"$2"; }
# As PowerShell's Get-FileHash prints it: upper case.
exe_sha256=$(sha256sum "$stage/kelmora.exe" | cut -d' ' -f1 | tr a-f A-F)
{ printf '\xef\xbb\xbf'; sed -e "s/@KELMORA_EXE_SHA256@/$exe_sha256/" -e 's/\r*$/\r/' windows/README.txt; } >"$stage/README.txt"

# Kelmora's own licence, then what kelmora.exe holds: Qt with its bundled
# FreeType, HarfBuzz, PCRE2, libpng and libjpeg (Debian's copyright file of the
# qt6-base source it is built from), zlib, and MinGW-w64's runtime and libstdc++.
licenses=$stage/licenses
if [ -f LICENSE ]; then
  windows_text LICENSE "$licenses/Kelmora-MIT.txt"
else
  echo "no LICENSE at the repository root: the zip goes without Kelmora's licence text" >&2
fi
windows_text windows/THIRD-PARTY.txt "$licenses/README.txt"
windows_text /usr/share/doc/libqt6core6/copyright "$licenses/Qt-and-bundled-libraries.txt"
windows_text /usr/share/doc/zlib1g/copyright "$licenses/zlib.txt"
windows_text /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licenses/MinGW-w64-runtime.txt"
windows_text /usr/share/doc/gcc-mingw-w64-base/copyright "$licenses/GCC-runtime-libstdc++.txt"
for l in LGPL-3 GPL-3 GPL-2; do
  windows_text /usr/share/common-licenses/$l "$licenses/$l.txt"
done

# The committed sources, so that anyone can relink kelmora.exe with another Qt.
mkdir -p "$stage/source"
git archive --format=tar.gz --prefix=kelmora/ -o "$stage/source/kelmora-source.tar.gz" HEAD

mkdir -p dist
rm -f "$zip"
(cd "$build/zip" && zip -qrX "$OLDPWD/$zip" kelmora-windows-x64)
echo "$zip: kelmora.exe $(stat -c %s "$stage/kelmora.exe") bytes, imports: $(echo $imports)"
