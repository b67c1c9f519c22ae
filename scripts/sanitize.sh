#!/usr/bin/env bash
# Installs what is needed, builds Kelmora and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer (warnings as errors) and runs the tests
# headless; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test sanitize
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ASAN_OPTIONS=detect_leaks=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --preset sanitize
