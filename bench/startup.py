#!/usr/bin/env python3
"""Times the start-up programs: each run from process start to exit after the
first painted frame, with the child's peak resident memory.

Usage: startup.py BENCH_DIR RUNS [LAUNCHER...]
LAUNCHER (such as wine) starts each program, which may be a .exe.
Prints "program seconds max_rss_bytes cpu_seconds" per run, the CPU time
being the process's own, user and system. The programs (Kelmora, the
same frame in plain Qt, a bare window) take turns, so that all meet the same
load on a shared machine; one unmeasured run of each first brings the
libraries and fonts into the page cache.
"""
import os
import sys
import time

PROGRAMS = ("kelmora", "baseline_sameframe", "baseline")


def run(command):
    quiet = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    start = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed with status {status}")
    return seconds, usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime


def main():
    directory, runs, launcher = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    commands = {}
    for program in PROGRAMS:
        path = os.path.join(directory, program + "_firstpaint")
        commands[program] = launcher + [path if os.path.exists(path) else path + ".exe"]
    for command in commands.values():
        run(command)
    for _ in range(runs):
        for program, command in commands.items():
            print(program, *run(command))


if __name__ == "__main__":
    main()
