#!/usr/bin/env bash
# Compares Kelmora with the programs a seller might open the table file with
# instead (LibreOffice Calc, VisiData): the same three files through each
# program's whole process, timed and checked cell by cell. Not run by CI: it
# installs LibreOffice. What is measured and how is in bench/peers.py.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build bench peers

build=build-bench
results=$build/peers
mkdir -p "$results/data"

echo "building ($build, Release)..." >&2
cmake --preset bench >"$results/build.log" 2>&1 &&
    cmake --build --preset bench --target kelmora_session kelmora_peerfiles >>"$results/build.log" 2>&1 ||
    { cat "$results/build.log" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
"$build/bench/kelmora_peerfiles" "$results/data"
echo "running each program 6 times on each file (a few minutes)..." >&2
python3 bench/peers.py "$build/bench/kelmora_session" "$results/data" "$results/work"
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')," \
    "$(awk '/^MemTotal:/ {printf "%.1f", $2 / 1048576}' /proc/meminfo) GiB RAM; LibreOffice" \
    "$(dpkg-query -W -f='${Version}' libreoffice-calc-nogui), VisiData $(dpkg-query -W -f='${Version}' visidata);" \
    "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
