#!/usr/bin/env python3
"""Prints the benchmark table from what scripts/bench.sh measured.

Usage: report.py RESULTS_DIR DATA_DIR
       report.py --startup STARTUP_TXT
RESULTS_DIR holds inprocess.json (Google Benchmark), startup.txt
("program seconds max_rss_bytes cpu_seconds" per run) and peaks.txt ("case bytes" per
run); DATA_DIR holds the table files, for their sizes. With --startup, only
the start-up rows from that one file, and the CPU time beside them.
"""
import json
import os
import statistics
import sys

MIB = 1024 * 1024


def medians_by_benchmark(path):
    with open(path) as f:
        report = json.load(f)
    times = {}
    for run in report["benchmarks"]:
        if run.get("error_occurred"):
            sys.exit(f"benchmark {run['name']} failed: {run.get('error_message')}")
        if run.get("aggregate_name") == "median":
            # "load/b_spread64MiB/repeats:5/real_time" -> "load/b_spread64MiB"
            key = "/".join(run["run_name"].split("/")[:2])
            assert run["time_unit"] == "ms"
            times[key] = run["real_time"]
            if "window_wait_ms" in run:
                times[key + "#wait"] = run["window_wait_ms"]
    return times


def startup_medians(path):
    runs = {}
    for line in open(path):
        program, seconds, rss, cpu = line.split()
        runs.setdefault(program, []).append((float(seconds), int(rss), float(cpu)))
    return {program: (statistics.median(t for t, _, _ in r) * 1000, statistics.median(m for _, m, _ in r),
                      statistics.median(c for _, _, c in r) * 1000)
            for program, r in runs.items()}


def peak_medians(path):
    peaks = {}
    for line in open(path):
        case, peak = line.split()
        peaks.setdefault(case, []).append(int(peak))
    return {key: statistics.median(values) for key, values in peaks.items()}


def ms(value):
    return f"{value:.2f} ms" if value < 10 else f"{value:.1f} ms" if value < 100 else f"{value:.0f} ms"


def mib_or_kib(size):
    return f"{size / MIB:.1f} MiB" if size >= MIB else f"{size / 1024:.0f} KiB"


def verdict(misses):
    return "met" if not misses else "**MISSED** (" + ", ".join(misses) + ")"


def startup_rows(path, cpu=False):
    startup = startup_medians(path)
    rows = []
    # The target is against the same frame in plain Qt; the bare window stays beside it,
    # as the figure earlier tables gave.
    ours = startup["kelmora"]
    for baseline, label, limit in (("baseline_sameframe", "Start-up to the first painted frame, then quit", 1.05),
                                   ("baseline", "Start-up, beside a bare window", None)):
        base = startup[baseline]
        time_ratio, memory_ratio = ours[0] / base[0], ours[1] / base[1]
        misses = [what for what, ratio in (("time", time_ratio), ("memory", memory_ratio)) if limit and ratio > limit]
        rows.append([label, ms(ours[0]), ms(base[0]), f"{time_ratio:.2f}x",
                     f"time ≤ {limit}x, memory ≤ {limit}x" if limit else "—",
                     f"{ours[1] / MIB:.1f} vs {base[1] / MIB:.1f} MiB = {memory_ratio:.2f}x",
                     verdict(misses) if limit else "—"])
    # Steadier than the wall time where starting a process is most of it, as under Wine.
    if cpu:
        base = startup["baseline_sameframe"]
        rows.append(["Its CPU time, user and system", ms(ours[2]), ms(base[2]), f"{ours[2] / base[2]:.2f}x",
                     "—", "", "—"])
    return rows


def print_table(rows):
    header = ["Figure", "Kelmora", "Baseline", "Ratio", "Target", "Peak memory", "Result"]
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join(" --- " for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


def main():
    if sys.argv[1] == "--startup":
        print_table(startup_rows(sys.argv[2], cpu=True))
        return
    results, data = sys.argv[1], sys.argv[2]
    times = medians_by_benchmark(os.path.join(results, "inprocess.json"))
    peaks = peak_medians(os.path.join(results, "peaks.txt"))

    rows = startup_rows(os.path.join(results, "startup.txt"))

    cases = [("a_typical", "(a) typical rows"), ("b_spread64MiB", "(b) 64 MiB over 693 cells"),
             ("c_line64MiB", "(c) one 64 MiB line with LF")]
    for case, label in cases:
        size = os.path.getsize(os.path.join(data, case + ".txt"))
        timed = case != "a_typical"
        ratio = times["load/" + case] / times["load_baseline/" + case]
        peak = peaks[case]
        # The targets are for the large files: a few KiB load moves the resident
        # memory by whole pages and allocator blocks, below what it can resolve.
        misses = (["time"] if ratio > 2 else []) + (["memory"] if peak > 3 * size else []) if timed else []
        rows.append([f"DoLoad {label}, {size / 1024:.0f} KiB" if size < MIB else f"DoLoad {label}",
                     ms(times["load/" + case]), ms(times["load_baseline/" + case]), f"{ratio:.2f}x",
                     "time ≤ 2x, peak ≤ 3x file" if timed else "—",
                     f"{mib_or_kib(peak)} = {peak / size:.2f}x file", verdict(misses) if timed else "—"])
    for case, label in cases:
        timed = case != "a_typical"
        ratio = times["save/" + case] / times["save_baseline/" + case]
        rows.append([f"DoSave {label}", ms(times["save/" + case]), ms(times["save_baseline/" + case]),
                     f"{ratio:.2f}x", "time ≤ 2x" if timed else "—", "",
                     verdict(["time"] if timed and ratio > 2 else []) if timed else "—"])
    for name, label, baseline in (("select/cell32MiB", "Select a 32 MiB cell: Edit shows it", "select_baseline/decode32MiB"),
                                  ("store/cell32MiB", "Store it back from Edit (encode)", "store_baseline/encode32MiB"),
                                  ("repaint/cell64MiB", "Repaint the window, 64 MiB cell in view", "repaint_baseline/empty")):
        ratio = times[name] / times[baseline]
        rows.append([label, ms(times[name]), ms(times[baseline]), f"{ratio:.2f}x", "time ≤ 2x", "",
                     verdict(["time"] if ratio > 2 else [])])

    # Copy and paste run on the window's thread: they end before a progress window would be due.
    for name, label in (("copy/spread8MiB", "Copy every cell, 8 MiB over 693 cells"),
                        ("paste/spread8MiB", "Paste them back over an empty table")):
        baseline = name.replace("/", "_baseline/")
        rows.append([label, ms(times[name]), ms(times[baseline]), f"{times[name] / times[baseline]:.2f}x",
                     "time < 500 ms", "", verdict(["time"] if times[name] >= 500 else [])])

    # A find runs on the file work's thread: the window's thread waits only for what is around it.
    for case, label in cases[1:]:
        wait = times[f"find/{case}#wait"]
        rows.append([f"F3 finding nothing in {label}: the window's longest wait", ms(wait),
                     f"{ms(times['find_baseline/' + case])} (search on its thread)",
                     f"{wait / times['find_baseline/' + case]:.2f}x", "wait ≤ 100 ms", "",
                     verdict(["wait"] if wait > 100 else [])])

    # A frame with long cells in view beside the same frame with typical rows.
    for name, label in (("firstpaint", "First paint after loading"), ("pagescroll", "Page scroll, in view:")):
        base = times[name + "/a_typical"]
        rows.append([f"{label} (a)", ms(base), "", "", "", "", ""])
        for case, what in cases[1:]:
            ratio = times[f"{name}/{case}"] / base
            misses = (["ratio"] if ratio > 1.5 else []) + (["50 ms"] if times[f"{name}/{case}"] >= 50 else [])
            rows.append([f"{label} {what}", ms(times[f"{name}/{case}"]), f"{ms(base)} (a)", f"{ratio:.2f}x",
                         "≤ 1.5x (a), < 50 ms", "", verdict(misses)])

    print_table(rows)


if __name__ == "__main__":
    main()
