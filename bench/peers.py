#!/usr/bin/env python3
"""Runs the same table files through a whole Kelmora session and through the
programs a seller might open them with instead, checks each program's output
cell by cell against the input, and prints one table and what each changed.

Usage: peers.py KELMORA_SESSION DATA_DIR WORK_DIR
Each program reads the file and writes it back in the same format, in a fresh
process per run: the median of RUNS runs, in an order rotated every round so
that all meet the same load; one unmeasured run of each first fills the page
cache (and LibreOffice's profile). Times are wall time from spawn to exit,
memory the peak resident size of the process and the children it waited for.
Each program's last output is then read back and compared with the input.
"""
import os
import statistics
import sys
import time

RUNS = 5
FILES = (("typical.txt", "99 typical rows, 9 KiB"),
         ("spread8MiB.txt", "8 MiB over 693 cells"),
         ("spread64MiB.txt", "64 MiB over 693 cells"))
COLUMNS = ("商品名", "落札価格", "落札者ID", "落札者メールアドレス", "連絡", "振込", "発送")
MIB = 1024 * 1024
# LibreOffice's CSV filter options: comma, double quote, character set 60
# (Shift_JIS as Windows writes it; "SJIS" by name is not understood and
# garbles every character); reading from line 1 with default column types.
LO_FILTER = "Text - txt - csv (StarCalc)"
LO_READ, LO_WRITE = "44,34,60,1", "44,34,60"


def kelmora(session, source, work):
    out = os.path.join(work, "kelmora.txt")
    return [session, source, out], out


def libreoffice(_, source, work):
    outdir = os.path.join(work, "libreoffice")
    stem = os.path.splitext(os.path.basename(source))[0]
    # One profile for all files, made by the first run.
    profile = os.path.join(os.path.dirname(os.path.abspath(work)), "libreoffice-profile")
    return (["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
             f"--infilter={LO_FILTER}:{LO_READ}", "--convert-to", f"csv:{LO_FILTER}:{LO_WRITE}",
             "--outdir", outdir, source],
            os.path.join(outdir, stem + ".csv"))


def visidata(_, source, work):
    out = os.path.join(work, "visidata.csv")
    # No header row, the file's code page, and leading spaces kept.
    return (["vd", "--batch", "--filetype=csv", "--header=0", "--encoding=cp932", "--csv-skipinitialspace=False",
             source, "--output", out],
            out)


TOOLS = (("Kelmora", kelmora), ("LibreOffice", libreoffice), ("VisiData", visidata))


def run(argv, out):
    if os.path.exists(out):
        os.remove(out)
    quiet = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0 or not os.path.exists(out):
        sys.exit(f"{' '.join(argv)} failed (status {status}) or wrote no {out}")
    return seconds, usage.ru_maxrss * 1024


def table(data):
    """The cells as Kelmora reads them: a line per row, the seventh field
    taking everything after the sixth comma."""
    lines = data.split(b"\r\n" if b"\r\n" in data else b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [line.split(b",", 6) + [b""] * (6 - line.count(b",")) for line in lines]


def shown(cell):
    text = cell.decode("cp932", "replace")
    return repr(text if len(text) <= 24 else text[:24] + "…")


def changes(source, output):
    """What a program changed, in words; empty when it wrote the same bytes."""
    if source == output:
        return []
    found = []
    if b"\r\n" not in output:
        found.append("LF line ends")
    before, after = table(source), table(output)
    if len(before) != len(after):
        found.append(f"{len(after)} rows instead of {len(before)}")
    for col, name in enumerate(COLUMNS):
        differ = [(b[col], a[col]) for b, a in zip(before, after) if b[col] != a[col]]
        if not differ:
            continue
        examples = []
        for old, new in differ[:3]:
            if old.decode("cp932", "replace") == new.decode("cp932", "replace"):
                examples.append(f"{shown(old)} bytes {old[:2].hex(' ').upper()}… → {new[:2].hex(' ').upper()}…")
            else:
                examples.append(f"{shown(old)} → {shown(new)}")
        found.append(f"{name}: {len(differ)} cell{'s' if len(differ) > 1 else ''}, e.g. " + "; ".join(examples))
    return found


def main():
    session, data, work = sys.argv[1], sys.argv[2], sys.argv[3]
    # All runs before any file is read in here: a child starts with this
    # process's peak resident size as its own.
    figures, commands = {}, {}
    for name, label in FILES:
        source = os.path.join(data, name)
        folder = os.path.join(work, os.path.splitext(name)[0])
        os.makedirs(folder, exist_ok=True)
        commands[label] = {tool: make(session, source, folder) for tool, make in TOOLS}
        for argv, out in commands[label].values():
            run(argv, out)
        runs = {tool: [] for tool in commands[label]}
        order = list(runs)
        for round_ in range(RUNS):
            for tool in order[round_ % len(order):] + order[:round_ % len(order)]:
                runs[tool].append(run(*commands[label][tool]))
        for tool, measured in runs.items():
            figures[(tool, label)] = (statistics.median(t for t, _ in measured) * 1000,
                                      statistics.median(m for _, m in measured),
                                      min(t for t, _ in measured) * 1000, max(t for t, _ in measured) * 1000)
        print(f"measured {label}", file=sys.stderr)
    changed = {}
    for name, label in FILES:
        with open(os.path.join(data, name), "rb") as f:
            original = f.read()
        for tool, (_, out) in commands[label].items():
            with open(out, "rb") as f:
                changed[(tool, label)] = changes(original, f.read())

    tools = [tool for tool, _ in TOOLS]
    print("| file | " + " | ".join(f"{t} (load, first paint, save)" if t == "Kelmora" else t for t in tools) + " |")
    print("|---|" + "---|" * len(tools))
    for _, label in FILES:
        ours = figures[("Kelmora", label)]
        cells = []
        for tool in tools:
            ms, rss, _, _ = figures[(tool, label)]
            ratio = "" if tool == "Kelmora" else f" ({ms / ours[0]:.1f}x)"
            cells.append(f"{ms:,.0f} ms{ratio}, {rss / MIB:.0f} MiB")
        print(f"| {label} | " + " | ".join(cells) + " |")
    print()
    print("Spread of the runs (min-max ms): " + "; ".join(
        f"{tool} {label.split(',')[0]} {figures[(tool, label)][2]:,.0f}-{figures[(tool, label)][3]:,.0f}"
        for _, label in FILES for tool in tools))
    print()
    print("What each wrote back:")
    for tool in tools:
        for _, label in FILES:
            found = changed[(tool, label)]
            print(f"- {tool}, {label}: " + ("byte-identical" if not found else ""))
            for change in found:
                print(f"  - {change}")


if __name__ == "__main__":
    main()
