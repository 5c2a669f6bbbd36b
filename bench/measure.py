#!/usr/bin/env python3
"""Times `monotonic NAME` against other ways of checking that a file of integers rises.

Run through bench/run, which builds first. The contenders run in rounds, each once a round and
in a rotating order, so that a change in the load of a shared machine falls on all of them
alike; a figure is the median of a contender's wall-clock times, and a ratio compares two
medians of the same rounds. Peak memory is what /usr/bin/time -f %M reports for one more run:
a child of this script would count the interpreter's memory from before exec.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from statistics import median

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "bench"
PROGRAM = BUILD / "monotonic"
NAIVE = BUILD / "bench" / "naive_token_loop"
GENERATOR = BUILD / "tools" / "generate_series"
# The working directory of every timed command; the series files are in its input/.
WORK = BUILD / "data"

AWK = ['awk', 'BEGIN { verdict = "Yes" } { for (i = 1; i <= NF; i++) {'
       ' if (n++ && $i + 0 <= last) { verdict = "No"; exit } last = $i + 0 } }'
       ' END { print verdict }']
PYTHON = ['/usr/bin/python3', '-c', 'import sys; v = [int(t) for t in open(sys.argv[1]).read().split()];'
          ' print("Yes" if all(a < b for a, b in zip(v, v[1:])) else "No")']

# Timed rounds for each size, after one that fills the caches. The largest size runs only the
# program, sort and cat: the others would take minutes a run and several gigabytes.
ROUNDS = {10**6: 15, 10**7: 7, 10**8: 3}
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
    """The command lines to time, by name. GNU sort checks lines, so it gets the one-a-line
    file with the same values when the others read them blank-separated on one line; cat reads
    the file into nothing. awk is timed on lines alone: mawk, Debian's awk, took 80 s for one run
    over the 10^7 values on a single line of 110 MB, a cost of that one huge record rather than
    of checking a series."""
    name = seriesName(count, layout)
    path = f"input/{name}.txt"
    commands = {
        "monotonic": [PROGRAM, name],
        "sort -c -n -u": ["sort", "-c", "-n", "-u", f"input/{seriesName(count, 'line')}.txt"],
        # Reading the file and nothing else: the floor under any way of checking it.
        "cat": ["cat", path],
    }
    if everyone:
        if layout == "line":
            commands["awk"] = AWK + [path]
        commands["python3"] = PYTHON + [path]
        commands["naive >> string"] = [NAIVE, name]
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


def runOnce(command, inputPath):
    """Wall-clock seconds of one run of `command`, whose standard input is the file at
    `inputPath`, piped through cat, or nothing."""
    start = time.perf_counter()
    feeder = None
    stdin = subprocess.DEVNULL
    if inputPath is not None:
        feeder = subprocess.Popen(["cat", inputPath], stdout=subprocess.PIPE)
        stdin = feeder.stdout
    child = subprocess.Popen(command, cwd=WORK, stdin=stdin, stdout=subprocess.DEVNULL)
    if feeder is not None:
        feeder.stdout.close()
    child.wait()
    if feeder is not None:
        feeder.wait()
    elapsed = time.perf_counter() - start
    if child.returncode != 0:
        sys.exit(f"{command} failed with status {child.returncode}")
    return elapsed


def measure(commands, rounds, inputPath=None):
    """Median seconds of each command over `rounds` interleaved rounds."""
    times = {label: [] for label in commands}
    labels = list(commands)
    for round in range(rounds + 1):
        shift = round % len(labels)
        for label in labels[shift:] + labels[:shift]:
            elapsed = runOnce(commands[label], inputPath)
            if round > 0:
                times[label].append(elapsed)
    return {label: median(values) for label, values in times.items()}


def peakMemory(command):
    """Peak resident set size of one run, in bytes."""
    with tempfile.NamedTemporaryFile(mode="r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command], cwd=WORK,
                       stdout=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1]) * 1024


def awkVersion():
    """Which awk the tables time: the file behind `awk`, and the first line of its version."""
    path = os.path.realpath(shutil.which("awk"))
    report = subprocess.run([path, "-W", "version"], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL)
    lines = (report.stdout or report.stderr).splitlines()
    return f"{path} ({lines[0]})" if lines else path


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
            times = measure(commands, ROUNDS[count])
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


def benchKeyboard(count):
    """Keyboard entry of `count` values fed through a pipe: every prompt is written, and
    flushed only where the input would block."""
    generate(count, "line")
    answers = WORK / f"keyboard-{count}.txt"
    with open(answers, "wb") as out:
        out.write(f"2\n{count}\n".encode())
        out.write(seriesFile(count, "line").read_bytes())
        out.write(b"2\n")
    with open(answers, "rb") as keys:
        output = subprocess.run([PROGRAM], stdin=keys, capture_output=True, check=True).stdout
    if b"Yes, the entire series" not in output:
        sys.exit(f"the keyboard entry misjudged the series: {output[-300:]!r}")
    print(f"timing keyboard entry of {power(count)} values", file=sys.stderr)
    times = measure({"monotonic": [PROGRAM]}, ROUNDS[count], answers)
    print(f"Keyboard entry of {power(count)} values through a pipe "
          f"({len(output) / MIB:.0f} MiB of output):\n")
    printTable(["monotonic"], [[formatSeconds(times["monotonic"])]])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--huge", action="store_true", help="also time 10^8 values (2.2 GB)")
    options = parser.parse_args()
    started = time.monotonic()
    os.environ["LC_ALL"] = "C"
    cpu = next(line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
               if line.startswith("model name"))
    print(f"Machine: {cpu}, {os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.2f}")
    print(f"awk: {awkVersion()}\n")
    benchFiles([10**6, 10**7] + ([10**8] if options.huge else []))
    benchKeyboard(10**6)
    minutes = (time.monotonic() - started) / 60
    print(f"the measurements took {minutes:.1f} minutes", file=sys.stderr)


if __name__ == "__main__":
    main()
