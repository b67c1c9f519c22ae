#!/usr/bin/env bash
# Installs what is needed, builds Kelmora with its tests (warnings as errors)
# and runs them headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
cmake --preset test >/dev/null
cmake --build --preset test
ctest --preset test
