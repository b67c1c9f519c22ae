#!/usr/bin/env bash
# Installs what is needed, builds Kelmora and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer (warnings as errors) and runs the tests
# headless; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test sanitize
sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer"
# Debug, so that Q_ASSERT is checked too.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
    -DBUILD_TESTING=ON -DKELMORA_WERROR=ON >/dev/null
cmake --build build-asan -j 2
ASAN_OPTIONS=detect_leaks=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure
