#!/usr/bin/env bash
# Start-up of the Windows build under Wine, beside the same two baselines as
# scripts/bench.sh (the same frame in plain Qt, and a bare window), all three
# built the same way: static, the same Qt for Windows and MinGW-w64, stripped.
# Wine is no measure of Windows itself; side by side, the ratios show whether
# Kelmora adds start-up of its own. Takes Qt for Windows as scripts/windows.sh
# does (KELMORA_QT_WINDOWS names an archive of it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/windows.sh >/dev/null
scripts/install-deps.sh bench

build=build-windows-bench
programs=$build/startup
results=$build/bench-results
KELMORA_WINDOWS_QT=${XDG_CACHE_HOME:-$HOME/.cache}/kelmora/qt-6.4.2-windows cmake --preset windows-bench >/dev/null
cmake --build --preset windows-bench >/dev/null
rm -rf "$programs" "$results"
mkdir -p "$programs" "$results"
for program in kelmora_firstpaint baseline_firstpaint baseline_sameframe_firstpaint; do
  x86_64-w64-mingw32-strip -o "$programs/$program.exe" "$build/$program.exe"
done

# A Wine of its own, as on a Japanese system, its server kept running between the runs.
if ! locale -a | grep -qx ja_JP.utf8; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
export LANG=ja_JP.UTF-8 WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wineboot --init >/dev/null 2>&1
wineserver --wait
source scripts/virtual-screen.sh
start_virtual_screen 1280x1024
openbox >/dev/null 2>&1 &
openbox=$!
trap 'kill $openbox $virtual_screen 2>/dev/null || true; wineserver --kill 2>/dev/null || true' EXIT
wineserver --persistent

echo "start-up under Wine, 21 runs each..." >&2
python3 bench/startup.py "$programs" 21 wine >"$results/startup.txt"
python3 bench/report.py --startup "$results/startup.txt"
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(wine --version);" \
  "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
