#!/usr/bin/env bash
# Installs what is needed, builds Kelmora with its tests (warnings as errors)
# and runs them headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKELMORA_WERROR=ON >/dev/null
cmake --build build-test -j 2
ctest --test-dir build-test --output-on-failure
