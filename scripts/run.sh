#!/usr/bin/env bash
# Installs what is needed, builds Kelmora and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release
exec build/src/kelmora
