#!/usr/bin/env bash
# Installs what is needed, builds the table-file fuzzers and runs them for the
# given number of seconds in all (30 by default), half each: the line reader
# against a model of the reading rules, then load-save-load through the
# table file. Fails when one finds a crash; the input that caused it is left in
# build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build fuzz
seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build-fuzz/corpus-lines build-fuzz/corpus
build-fuzz/fuzz/fuzz_lines -max_total_time=$((seconds / 2)) -artifact_prefix=build-fuzz/ build-fuzz/corpus-lines
build-fuzz/fuzz/fuzz_load -max_total_time=$((seconds - seconds / 2)) -dict=fuzz/table.dict \
    -artifact_prefix=build-fuzz/ build-fuzz/corpus
