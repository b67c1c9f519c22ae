#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks in Release (build-bench) and
# prints one table: each figure beside its baseline, both measured in this run.
# Times are medians of repeated runs; what the baselines are is in README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build bench

build=build-bench
results=$build/bench-results
data=$build/bench-data
mkdir -p "$results" "$data"
rm -f "$results"/*

# Runs a step with its output in a log, shown only when the step fails.
quietly() {
    local log=$1
    shift
    "$@" >"$results/$log" 2>&1 || { cat "$results/$log" >&2; exit 1; }
}

echo "building ($build, Release)..." >&2
quietly build.log cmake --preset bench
quietly build.log cmake --build --preset bench

export QT_QPA_PLATFORM=offscreen

echo "loading, saving, showing, storing and repainting (a minute or two)..." >&2
quietly inprocess.log "$build/bench/kelmora_bench" --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/inprocess.json" --benchmark_out_format=json "$data"

echo "start-up, 21 runs each..." >&2
python3 bench/startup.py "$build/bench" 21 >"$results/startup.txt"

echo "peak memory of each load, in a fresh process per run..." >&2
for _ in 1 2 3; do
    for case in a_typical b_spread64MiB c_line64MiB; do
        echo "$case $("$build/bench/kelmora_loadpeak" "$data/$case.txt" 2>/dev/null)"
    done
done >"$results/peaks.txt"

python3 bench/report.py "$results" "$data"
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')," \
    "$(awk '/^MemTotal:/ {printf "%.1f", $2 / 1048576}' /proc/meminfo) GiB RAM; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
