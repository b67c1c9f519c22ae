#!/usr/bin/env bash
# Installs what is needed, builds Kelmora and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j 2 --target kelmora
exec build/src/kelmora
