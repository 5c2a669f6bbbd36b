#!/usr/bin/env python3
"""Times `monotonic NAME` against other ways of checking that a file of integers rises.

Run through bench/run, which installs the tools and builds first. Every figure is a median of
whole-process wall-clock times taken by hyperfine, and every ratio compares two medians taken in
the same run, so a busy machine slows both sides of a ratio alike.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "bench"
PROGRAM = BUILD / "driver" / "monotonic"
NAIVE = BUILD / "bench" / "naive_token_loop"
GENERATOR = BUILD / "tools" / "generate_series"
# The working directory of every timed command; the series files are in its input/.
WORK = BUILD / "data"

AWK = ('awk \'BEGIN { verdict = "Yes" } { for (i = 1; i <= NF; i++) {'
       ' if (n++ && $i + 0 <= last) { verdict = "No"; exit } last = $i + 0 } }'
       ' END { print verdict }\'')
PYTHON = ('/usr/bin/python3 -c \'import sys; v = [int(t) for t in open(sys.argv[1]).read().split()];'
          ' print("Yes" if all(a < b for a, b in zip(v, v[1:])) else "No")\'')

# How often each size is timed; the largest runs only the program and sort, since the
# interpreters would take minutes a run and several gigabytes.
RUNS = {10**6: 15, 10**7: 5, 10**8: 3}
MIB = 1 << 20


def seriesName(count, layout):
    return f"up-{count}-{layout}"


def seriesFile(count, layout):
    return WORK / "input" / f"{seriesName(count, layout)}.txt"


def generate(count, layout):
    path = seriesFile(count, layout)
    if path.exists():
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as out:
        subprocess.run([GENERATOR, str(count), "increasing", layout], stdout=out, check=True)


def contenders(count, layout, everyone):
    """The commands to time, by name. GNU sort checks lines, so it gets the one-a-line file
    with the same values when the others read the values blank-separated on one line."""
    name = seriesName(count, layout)
    path = f"input/{name}.txt"
    commands = {
        "monotonic": f"{PROGRAM} {name}",
        "sort -c -n -u": f"sort -c -n -u input/{seriesName(count, 'line')}.txt",
    }
    if everyone:
        commands["awk"] = f"{AWK} {path}"
        commands["python3"] = f"{PYTHON} {path}"
        commands["naive >> string"] = f"{NAIVE} {name}"
    return commands


def checkAgreement(count, layout, everyone):
    """Refuses to time anything that gets the answer wrong."""
    name = seriesName(count, layout)
    ours = subprocess.run([PROGRAM, name], cwd=WORK, capture_output=True, check=True).stdout
    if not ours.startswith(f'"input/{name}.txt" loaded.\nYes,'.encode()):
        sys.exit(f"monotonic misjudged {name}: {ours[:200]!r}")
    if everyone:
        naive = subprocess.run([NAIVE, name], cwd=WORK, capture_output=True, check=True).stdout
        if naive != ours:
            sys.exit(f"naive_token_loop and monotonic disagree on {name}")


def timeCommands(commands, runs, shell=False):
    """Median seconds of each command, timed side by side by hyperfine."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        arguments = ["hyperfine", "--warmup", "1", "--runs", str(runs), "--style", "basic",
                     "--export-json", export.name]
        if not shell:
            arguments.append("-N")
        for label, command in commands.items():
            arguments += ["--command-name", label, command]
        subprocess.run(arguments, cwd=WORK, check=True, stdout=subprocess.DEVNULL)
        results = json.load(open(export.name))["results"]
    return {result["command"]: result["median"] for result in results}


def peakMemory(command):
    """Peak resident set size of one run, in bytes."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, "sh", "-c",
                        f"exec {command}"], cwd=WORK, check=True, stdout=subprocess.DEVNULL)
        return int(report.read().split()[-1]) * 1024


def formatSeconds(seconds):
    if seconds < 1:
        return f"{seconds * 1000:.1f} ms"
    return f"{seconds:.2f} s"


def power(count):
    return f"10^{len(str(count)) - 1}"


def printTable(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()


def benchFiles(counts):
    labels = list(contenders(10**6, "line", True))
    timeRows, memoryRows, medians = [], [], {}
    for count in counts:
        everyone = count < 10**8
        for layout in ("line", "blank"):
            generate(count, "line")
            generate(count, layout)
            checkAgreement(count, layout, everyone)
            commands = contenders(count, layout, everyone)
            print(f"timing {power(count)} {layout}: {', '.join(commands)}", file=sys.stderr)
            times = timeCommands(commands, RUNS[count])
            memory = {label: peakMemory(command) for label, command in commands.items()}
            ours = times["monotonic"]
            medians[count, layout] = ours
            timeRows.append([power(count), layout, formatSeconds(ours)] + [
                f"{formatSeconds(times[label])} ({times[label] / ours:.1f}x)"
                if label in times else "-" for label in labels[1:]])
            limit = 4 * count + 16 * MIB
            memoryRows.append(
                [power(count), layout,
                 f"{memory['monotonic'] / MIB:.0f} MiB ({memory['monotonic'] / count:.2f} B/value)",
                 f"{limit / MIB:.0f} MiB"] +
                [f"{memory[label] / MIB:.0f} MiB" if label in memory else "-"
                 for label in labels[1:]])
    print("Median whole-process time; in brackets, how many times longer than monotonic:\n")
    printTable(["values", "layout"] + labels, timeRows)
    print("Peak memory (maximum resident set size):\n")
    printTable(["values", "layout", "monotonic", "allowed"] + labels[1:], memoryRows)
    if 10**8 in counts:
        for layout in ("line", "blank"):
            ratio = medians[10**8, layout] / medians[10**7, layout]
            print(f"10^8 against 10^7 values, {layout}: {ratio:.2f}x the time")
        print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--huge", action="store_true", help="also time 10^8 values (2.2 GB)")
    options = parser.parse_args()
    os.environ["LC_ALL"] = "C"
    cpu = next(line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
               if line.startswith("model name"))
    print(f"Machine: {cpu}, {os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.2f}\n")
    benchFiles([10**6, 10**7] + ([10**8] if options.huge else []))


if __name__ == "__main__":
    main()
