#!/usr/bin/env python3
"""Times `monotonic NAME` against other ways of checking that a file of integers rises.

Run through bench/run, which builds first; `--peers` adds numpy, pandas, DuckDB and polars,
which `tools/install-deps peers` installs. The contenders run in rounds, each once a round and
in a rotating order, so that a change in the load of a shared machine falls on all of them
alike; a figure is the median of a contender's wall-clock times, and a ratio compares two
medians of the same rounds. Peak memory is what /usr/bin/time -f %M reports for one more run:
a child of this script would count the interpreter's memory from before exec.
"""

import argparse
import json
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
FLOORS = BUILD / "bench" / "floors"
PEERS = ROOT / "bench" / "peers"
# Where tools/install-deps peers puts the npm packages, outside the source tree.
NODE_MODULES = BUILD / "peers" / "node_modules"
# The peers' libraries: Debian's Python modules, and the npm packages of bench/peers.
PYTHON_PEERS = ("numpy", "pandas")
NPM_PEERS = ("@duckdb/node-api", "nodejs-polars")
# The program as it was before it read large files on threads, which bench/run --threads builds
# from that commit to time beside it.
BEFORE = ROOT / "build" / "bench-before" / "build" / "monotonic"
# The working directory of every timed command; the series files are in its input/.
WORK = BUILD / "data"

AWK = ['awk', 'BEGIN { verdict = "Yes" } { for (i = 1; i <= NF; i++) {'
       ' if (n++ && $i + 0 <= last) { verdict = "No"; exit } last = $i + 0 } }'
       ' END { print verdict }']
PYTHON = ['/usr/bin/python3', '-c', 'import sys; v = [int(t) for t in open(sys.argv[1]).read().split()];'
          ' print("Yes" if all(a < b for a, b in zip(v, v[1:])) else "No")']

# Timed rounds for each size, after one that fills the caches. The largest size runs only the
# program, sort, cat and the peers: awk, the Python loop and the naive loop would take minutes a
# run and several gigabytes.
ROUNDS = {10**6: 15, 10**7: 7, 10**8: 3}
MIB = 1 << 20


def seriesName(count, layout, shape="increasing"):
    return f"{'up' if shape == 'increasing' else shape}-{count}-{layout}"


def seriesFile(count, layout, shape="increasing"):
    return WORK / "input" / f"{seriesName(count, layout, shape)}.txt"


def generate(count, layout, shape="increasing"):
    path = seriesFile(count, layout, shape)
    if path.exists():
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as out:
        subprocess.run([GENERATOR, str(count), shape, layout], stdout=out, check=True)


def threadsWord(count):
    return f"{count} thread" if count == 1 else f"{count} threads"


def threadsAvailable():
    """The cores this process may run on, which a `taskset` in front of bench/run narrows."""
    return len(os.sched_getaffinity(0))


def contenders(count, layout, everyone, peers, shape="increasing"):
    """The command lines to time, by name. GNU sort checks lines, so it gets the one-a-line
    file with the same values when the others read them blank-separated on one line, and so
    does DuckDB, whose CSV reader cannot take a line of values as a column; cat reads the file
    into nothing. awk is timed on lines alone: mawk, Debian's awk, took 80 s for one run over
    the 10^7 values on a single line of 110 MB, a cost of that one huge record rather than of
    checking a series."""
    name = seriesName(count, layout, shape)
    path = f"input/{name}.txt"
    linePath = f"input/{seriesName(count, 'line', shape)}.txt"
    commands = {
        "monotonic": [PROGRAM, name],
        "sort -c -n -u": ["sort", "-c", "-n", "-u", linePath],
        # Reading the file and nothing else: the floor under any way of checking it.
        "cat": ["cat", path],
    }
    if everyone:
        if layout == "line":
            commands["awk"] = AWK + [path]
        commands["python3"] = PYTHON + [path]
        commands["naive >> string"] = [NAIVE, name]
    if peers:
        python = ["/usr/bin/python3", PEERS / "python_peer.py"]
        commands["numpy loadtxt + diff"] = python + ["loadtxt", layout, path]
        commands["numpy fromfile + diff"] = python + ["fromfile", layout, path]
        commands["pandas read_csv + diff"] = python + ["pandas", layout, path]
        threadCounts = sorted({1, threadsAvailable()})
        for used in threadCounts:
            commands[f"DuckDB, {threadsWord(used)}"] = [
                "node", PEERS / "duckdb_peer.cjs", str(used), linePath]
        for used in threadCounts:
            commands[f"polars, {threadsWord(used)}"] = [
                "node", PEERS / "polars_peer.cjs", str(used), layout, path]
    return commands


def verdictOf(label, report):
    """The verdict, Yes or No, that one contender's run gave, or None for cat, which gives none.
    `report` is the finished process, its output captured."""
    if label == "cat":
        return None
    if label == "sort -c -n -u":
        # Status 1 and a message for the first line out of order, 0 for none.
        if report.returncode not in (0, 1):
            sys.exit(f"sort failed with status {report.returncode}")
        return "Yes" if report.returncode == 0 else "No"
    if report.returncode != 0:
        sys.exit(f"{label} failed with status {report.returncode}: {report.stderr[-500:]!r}")
    if label in ("monotonic", "before", "naive >> string"):
        # The line after the one that says the file was loaded starts with the verdict.
        lines = report.stdout.split(b"\n")
        return lines[1].split(b",")[0].decode() if len(lines) > 1 else ""
    return report.stdout.decode().strip()


def checkAndMeasureMemory(commands, expected):
    """Runs each command once and refuses to time any whose verdict differs from the program's,
    and the program's if it is not the `expected` one, Yes or No. Returns the peak resident set
    size of each run, in bytes, as /usr/bin/time reports it: a child of this script would count
    the interpreter's memory from before exec."""
    memory, verdicts, outputs = {}, {}, {}
    for label, command in commands.items():
        with tempfile.NamedTemporaryFile(mode="r") as peak:
            report = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, *command],
                                    cwd=WORK, capture_output=True, stdin=subprocess.DEVNULL)
            memory[label] = int(peak.read().split()[-1]) * 1024
        verdicts[label] = verdictOf(label, report)
        outputs[label] = report.stdout
    ours = verdicts["monotonic"]
    if ours != expected:
        sys.exit(f"monotonic misjudged {' '.join(map(str, commands['monotonic']))}: "
                 f"{outputs['monotonic'][:200]!r}")
    for label, verdict in verdicts.items():
        if verdict is not None and verdict != ours:
            sys.exit(f"{label} answered {verdict!r} where monotonic answered {ours!r}: "
                     f"{' '.join(map(str, commands[label]))}")
    if "naive >> string" in outputs and outputs["naive >> string"] != outputs["monotonic"]:
        sys.exit("naive_token_loop and monotonic disagree")
    return memory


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


def awkVersion():
    """Which awk the tables time: the file behind `awk`, and the first line of its version."""
    path = os.path.realpath(shutil.which("awk"))
    report = subprocess.run([path, "-W", "version"], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL)
    lines = (report.stdout or report.stderr).splitlines()
    return f"{path} ({lines[0]})" if lines else path


def checkPeersInstalled():
    """The peers' libraries, or which of them are missing and how to install them."""
    missing = [f"Python's {module}" for module in PYTHON_PEERS
               if subprocess.run(["/usr/bin/python3", "-c", f"import {module}"],
                                 capture_output=True).returncode != 0]
    if shutil.which("node") is None:
        missing.append("node")
    missing += [f"{name} in {NODE_MODULES}" for name in NPM_PEERS
                if not (NODE_MODULES / name / "package.json").is_file()]
    if missing:
        sys.exit(f"bench/run: missing for --peers: {', '.join(missing)}; "
                 "run tools/install-deps peers first")
    # Where the peers' scripts find their npm packages.
    os.environ["NODE_PATH"] = str(NODE_MODULES)


def peerVersions():
    python = subprocess.run(
        ["/usr/bin/python3", "-c",
         "import numpy, pandas; print(f'numpy {numpy.__version__}, pandas {pandas.__version__}')"],
        capture_output=True, text=True, check=True).stdout.strip()
    node = subprocess.run(["node", "--version"], capture_output=True, text=True,
                          check=True).stdout.strip()
    packages = []
    for name in NPM_PEERS:
        with open(NODE_MODULES / name / "package.json") as manifest:
            packages.append(f"{name} {json.load(manifest)['version']}")
    return f"{python}, node {node}, {', '.join(packages)}"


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


def checkDipSaysNo(peers):
    """Before anything is timed, every contender must also answer No, as the program does, on a
    series with one pair out of order, so that none counts that says Yes to anything."""
    for layout in ("line", "blank"):
        generate(10**6, "line", "dip")
        generate(10**6, layout, "dip")
        checkAndMeasureMemory(contenders(10**6, layout, True, peers, "dip"), "No")


def tableCell(seconds, ours):
    return f"{formatSeconds(seconds)} ({seconds / ours:.1f}x)"


def benchFiles(counts, peers):
    """Times every contender on each size and layout, and prints the tables."""
    columns, times, memories = [], {}, {}
    for count in counts:
        everyone = count < 10**8
        for layout in ("line", "blank"):
            generate(count, "line")
            generate(count, layout)
            commands = contenders(count, layout, everyone, peers)
            memories[count, layout] = checkAndMeasureMemory(commands, "Yes")
            print(f"timing {power(count)} {layout}: {', '.join(commands)}", file=sys.stderr)
            times[count, layout] = measure(commands, ROUNDS[count])
            columns.append((count, layout))
    labels = list(contenders(10**6, "line", True, peers))
    header = ["tool"] + [f"{power(count)} {layout}" for count, layout in columns]
    timeRows = [["monotonic"] + [formatSeconds(times[column]["monotonic"]) for column in columns]]
    for label in labels[1:]:
        timeRows.append([label] + [
            tableCell(times[column][label], times[column]["monotonic"])
            if label in times[column] else "-" for column in columns])
    print("Median whole-process time; in brackets, how many times longer than monotonic:\n")
    printTable(header, timeRows)
    readers = "sort and DuckDB read" if peers else "sort reads"
    print(f"In the blank columns {readers} the one-a-line file of the same values.\n")

    memoryRows = [["monotonic"] + [
        f"{memories[count, layout]['monotonic'] / MIB:.0f} MiB "
        f"({memories[count, layout]['monotonic'] / count:.2f} B/value)"
        for count, layout in columns],
        ["(allowed)"] + [f"{(4 * count + 16 * MIB) / MIB:.0f} MiB" for count, _ in columns]]
    for label in labels[1:]:
        memoryRows.append([label] + [
            f"{memories[column][label] / MIB:.0f} MiB" if label in memories[column] else "-"
            for column in columns])
    print("Peak memory (maximum resident set size):\n")
    printTable(header, memoryRows)
    if 10**8 in counts:
        for layout in ("line", "blank"):
            ratio = times[10**8, layout]["monotonic"] / times[10**7, layout]["monotonic"]
            print(f"10^8 against 10^7 values, {layout}: {ratio:.2f}x the time")
        print()


# The parts of the program's time that bench/floors times alone, in the order it prints them,
# and how it times each.
FLOOR_PARTS = {
    "scanner": "the token scanner over a 512 KiB piece of the file, read again and again from "
               "memory into a series whose pages are already touched",
    "first touch": "one store a page into a fresh reservation as large as the program's",
    "copy": "the file read through a file buffer in the scanner's 128 KiB blocks",
    "free": "the touched series freed",
    "increase test": "the increase test over a rising series of as many values in memory",
}


# What bench/floors prints of the threaded read, in its order.
THREADED_PARTS = ("threaded count", "threaded read", "floor, huge pages", "floor, 4 KiB pages")


def timeFloors(count, layout):
    """Seconds of each part of one bench/floors round on the file of `count` values."""
    report = subprocess.run([FLOORS, seriesFile(count, layout), str(count), "1"], cwd=WORK,
                            capture_output=True, text=True, check=True).stdout
    return {part: float(milliseconds) / 1000
            for part, milliseconds in (line.rsplit(" ", 1) for line in report.splitlines())}


def benchBreakdown(counts):
    """Where the program's time goes: each part timed alone by bench/floors, and the start and
    end of the process, timed on a file of one value, in the same interleaved rounds as the
    program's whole time on the file."""
    generate(1, "line")
    columns = [(count, layout) for count in counts if count >= 10**7
               for layout in ("line", "blank")]
    parts, medians = {}, {}
    for count, layout in columns:
        print(f"timing the parts of the program's time on {power(count)} {layout}",
              file=sys.stderr)
        commands = {"start and exit": [PROGRAM, seriesName(1, "line")],
                    "whole": [PROGRAM, seriesName(count, layout)]}
        steps = list(commands) + ["floors"]
        samples = {label: [] for label in commands}
        for round in range(ROUNDS[count] + 1):
            shift = round % len(steps)
            for step in steps[shift:] + steps[:shift]:
                timed = (timeFloors(count, layout) if step == "floors" else
                         {step: runOnce(commands[step], None)})
                if round > 0:
                    for part, seconds in timed.items():
                        samples.setdefault(part, []).append(seconds)
        medians[count, layout] = median(samples.pop("whole"))
        parts[count, layout] = {part: median(values) for part, values in samples.items()}

    def share(seconds, column):
        return f"{formatSeconds(seconds)} ({100 * seconds / medians[column]:.0f} %)"

    how = dict(FLOOR_PARTS, **{"start and exit": "`monotonic` on a file of one value"})
    rows = [[part] + [share(parts[column][part], column) for column in columns] + [how[part]]
            for part in how]
    rows.append(["sum of the parts"] +
                [share(sum(parts[column].values()), column) for column in columns] + [""])
    rows.append(["monotonic, whole"] + [share(medians[column], column) for column in columns] +
                ["`monotonic NAME` on the file"])
    print("Where the time of monotonic goes: each part timed alone, in the same interleaved "
          "rounds as the whole, each figure a median; in brackets, its share of the whole:\n")
    printTable(["part"] + [f"{power(count)} {layout}" for count, layout in columns] +
               ["timed as"], rows)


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


def cpuCounts():
    """The CPU counts that --threads times the program on: 1, 2, 4, 8 and all of this run's."""
    available = threadsAvailable()
    return sorted({count for count in (1, 2, 4, 8) if count < available} | {available})


def pinned(cpus, command):
    """`command` on the first `cpus` CPUs that this run may use."""
    allowed = sorted(os.sched_getaffinity(0))[:cpus]
    return ["taskset", "-c", ",".join(map(str, allowed)), *command]


def benchThreads(counts):
    """The program on 1, 2, 4, 8 and all CPUs against itself before it read on threads, in the
    same rounds, each figure a median; then bench/floors on the threaded parts alone."""
    columns = [(count, layout) for count in counts for layout in ("line", "blank")]
    cpus = cpuCounts()
    times, memories = {}, {}
    for count, layout in columns:
        generate(count, layout)
        name = seriesName(count, layout)
        memories[count, layout] = checkAndMeasureMemory(
            {"monotonic": [PROGRAM, name], "before": [BEFORE, name]}, "Yes")
        commands = {}
        for used in cpus:
            commands[f"now, {used}"] = pinned(used, [PROGRAM, name])
            commands[f"before, {used}"] = pinned(used, [BEFORE, name])
        print(f"timing {power(count)} {layout} on {', '.join(map(str, cpus))} CPUs, now and "
              "before", file=sys.stderr)
        times[count, layout] = measure(commands, ROUNDS[count])
    header = ["CPUs"] + [f"{power(count)} {layout}" for count, layout in columns]
    rows = []
    for used in cpus:
        rows.append([str(used)] + [
            f"{formatSeconds(times[column][f'now, {used}'])} / "
            f"{formatSeconds(times[column][f'before, {used}'])} = "
            f"{times[column][f'now, {used}'] / times[column][f'before, {used}']:.2f}"
            for column in columns])
    print("Whole-process time on the first N CPUs (taskset), now / before reading on threads "
          "(the program built from 560acfe), in the same rounds:\n")
    printTable(header, rows)
    memoryRow = []
    for column in columns:
        now = memories[column]["monotonic"]
        before = memories[column]["before"]
        memoryRow.append(f"{now / MIB:.1f} / {before / MIB:.1f} MiB (+{(now - before) / MIB:.2f})")
    print(f"Peak memory on {cpus[-1]} CPUs, now / before:\n")
    printTable(["CPUs"] + header[1:], [[str(cpus[-1])] + memoryRow])
    rows = []
    for count, layout in columns:
        print(f"timing the threaded parts on {power(count)} {layout}", file=sys.stderr)
        for used in cpus:
            report = subprocess.run(
                pinned(used, [FLOORS, seriesFile(count, layout), str(count), "3", str(used)]),
                cwd=WORK, capture_output=True, text=True, check=True).stdout
            parts = dict(line.rsplit(" ", 1) for line in report.splitlines())
            rows.append([f"{power(count)} {layout}", str(used)] +
                        [f"{float(parts[part]):.1f} ms" for part in THREADED_PARTS])
    print("The threaded parts alone (bench/floors, median of 3): the count pass, the whole "
          "threaded read with its first touch and the free, and the floor of such a read (its "
          "threads pread their shares and store 4 bytes a value into fresh memory) with huge "
          "pages and with 4 KiB pages:\n")
    printTable(["file", "CPUs", "count pass", "threaded read", "floor, huge pages",
                "floor, 4 KiB pages"], rows)


def sizeCpuCounts():
    """The CPU counts that --sizes times the program on: 1, 2, 3, 4 and all of this run's."""
    available = threadsAvailable()
    return sorted({count for count in (1, 2, 3, 4) if count < available} | {available})


def describeSize(count):
    size = seriesFile(count, "line").stat().st_size
    return f"{count:.0e} ({size / 1e6:.1f} MB)".replace("e+0", "e")


def quotaCgroup(cpus):
    """A cpu cgroup of version 1 with a quota of `cpus` CPUs, or None where this run may not make
    one (it takes root and a cpu hierarchy at /sys/fs/cgroup/cpu)."""
    path = Path("/sys/fs/cgroup/cpu") / f"monotonic-bench-{os.getpid()}"
    try:
        path.mkdir()
        (path / "cpu.cfs_period_us").write_text("100000\n")
        (path / "cpu.cfs_quota_us").write_text(f"{cpus * 100000}\n")
    except OSError as error:
        print(f"no quota column: {error}", file=sys.stderr)
        try:
            path.rmdir()
        except OSError:
            pass
        return None
    return path


def inCgroup(cgroup, command):
    """`command` as the only task of `cgroup`, on every CPU of this run."""
    return ["sh", "-c", f'echo $$ > {cgroup}/tasks && exec "$@"', "sh", *command]


def benchSizes():
    """The program on 1, 2, 3, 4 and all CPUs on files around the size where threads start, and
    on all CPUs under a CPU quota of 2, each against one CPU in the same rounds: where more CPUs
    took longer, the rule that picks the threads reads that file on fewer."""
    counts = [4 * 10**5, 10**6, 4 * 10**6, 10**7, 2 * 10**7, 3 * 10**7]
    cpus = sizeCpuCounts()
    quota = quotaCgroup(2)
    columns = [str(used) for used in cpus] + (["quota 2"] if quota else [])
    times = {}
    try:
        for count in counts:
            generate(count, "line")
            name = seriesName(count, "line")
            checkAndMeasureMemory({"monotonic": [PROGRAM, name]}, "Yes")
            commands = {str(used): pinned(used, [PROGRAM, name]) for used in cpus}
            if quota:
                commands["quota 2"] = inCgroup(quota, [PROGRAM, name])
            print(f"timing {describeSize(count)} on {', '.join(columns)} CPUs", file=sys.stderr)
            times[count] = measure(commands, 61 if count < 10**7 else 21)
    finally:
        if quota:
            quota.rmdir()
    print("Whole-process time of files one value a line on the first N CPUs (taskset), and on all "
          "under a CPU quota of 2 (cgroup v1, 200000 of each 100000 us), each with its ratio to "
          "one CPU in the same rounds:\n")
    rows = []
    for count in counts:
        one = times[count]["1"]
        rows.append([describeSize(count)] + [
            f"{formatSeconds(times[count][column])} = {times[count][column] / one:.2f}"
            for column in columns])
    printTable(["values (size)"] + [
        "1 CPU" if column == "1" else column if column.startswith("quota") else f"{column} CPUs"
        for column in columns], rows)


def benchCounts():
    """The formatted reader on all CPUs against one CPU, in the same rounds, on a count of 2, of
    10^6 and of all the values before the same 1.8 x 10^7 values one a line (198 MB): the
    threads count and convert only the chunks that the count needs. The formatted file is read
    through the dialogue, each count's file in a working directory of its own."""
    tail = 18 * 10**6
    generate(tail, "line")
    answers = WORK / "formatted-answers.txt"
    answers.write_text("1\n1\n2\n")
    rows = []
    for count in (2, 10**6, tail):
        directory = WORK / f"formatted-{count}"
        formatted = directory / "input" / "formatted.txt"
        if not formatted.exists():
            formatted.parent.mkdir(parents=True, exist_ok=True)
            with open(formatted, "wb") as out, open(seriesFile(tail, "line"), "rb") as values:
                out.write(f"{count}\n".encode())
                shutil.copyfileobj(values, out)
        run = ["sh", "-c", f'cd "{directory}" && exec "{PROGRAM}"']
        report = subprocess.run(run, input=answers.read_bytes(), capture_output=True, check=True)
        if b"Yes, the entire series" not in report.stdout:
            sys.exit(f"monotonic misjudged {formatted}: {report.stdout[-300:]!r}")
        commands = {"all": run, "1": pinned(1, run)}
        print(f"timing the count {count} on all CPUs and on one", file=sys.stderr)
        times = measure(commands, 21, answers)
        label = "all" if count == tail else power(count) if count >= 10 else str(count)
        rows.append([label, formatSeconds(times["1"]),
                     formatSeconds(times["all"]), f"{times['all'] / times['1']:.2f}"])
    print("Whole-process time of the formatted file of 1.8 x 10^7 values one a line (198 MB) "
          "after its count, read through the dialogue, on one CPU (taskset) and on all, in the "
          "same rounds:\n")
    printTable(["count", "1 CPU", f"{threadsAvailable()} CPUs", "all / 1"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--huge", action="store_true", help="also time 10^8 values (2.2 GB)")
    parser.add_argument("--threads", action="store_true",
                        help="time only the program on 1, 2, 4, 8 and all CPUs, against itself "
                             "before it read on threads, at 10^7 and 10^8 values")
    parser.add_argument("--sizes", action="store_true",
                        help="time only the program on 1, 2, 3, 4 and all CPUs on files from "
                             "4.4 MB to 3 x 10^7 values, and under a CPU quota of 2, each against "
                             "one CPU")
    parser.add_argument("--counts", action="store_true",
                        help="time only the formatted reader on one CPU and on all, after counts "
                             "of 2, 10^6 and all of the 1.8 x 10^7 values that follow")
    parser.add_argument("--peers", action="store_true",
                        help="also time numpy, pandas, DuckDB and polars "
                             "(tools/install-deps peers installs them)")
    options = parser.parse_args()
    if options.peers:
        checkPeersInstalled()
    started = time.monotonic()
    os.environ["LC_ALL"] = "C"
    cpuinfo = open("/proc/cpuinfo").read().splitlines()
    cpu = next(line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name"))
    flags = next(line.split(":", 1)[1].split() for line in cpuinfo if line.startswith("flags"))
    vectors = ", ".join(f"{name} {'yes' if flag in flags else 'no'}"
                        for name, flag in (("AVX2", "avx2"), ("AVX-512", "avx512f")))
    date = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    print(f"{date}: bench/run {' '.join(sys.argv[1:])}")
    print(f"Machine: {cpu} ({vectors}), {os.cpu_count()} CPUs, {threadsAvailable()} of them for "
          f"this run, load average {os.getloadavg()[0]:.2f}")
    print(f"awk: {awkVersion()}")
    if options.peers:
        print(f"peers: {peerVersions()}")
    print()
    if options.counts:
        benchCounts()
        minutes = (time.monotonic() - started) / 60
        print(f"the measurements took {minutes:.1f} minutes", file=sys.stderr)
        return
    if options.sizes:
        benchSizes()
        minutes = (time.monotonic() - started) / 60
        print(f"the measurements took {minutes:.1f} minutes", file=sys.stderr)
        return
    if options.threads:
        benchThreads([10**7, 10**8])
        minutes = (time.monotonic() - started) / 60
        print(f"the measurements took {minutes:.1f} minutes", file=sys.stderr)
        return
    counts = [10**6, 10**7] + ([10**8] if options.huge else [])
    checkDipSaysNo(options.peers)
    benchFiles(counts, options.peers)
    benchBreakdown(counts)
    benchKeyboard(10**6)
    minutes = (time.monotonic() - started) / 60
    print(f"the measurements took {minutes:.1f} minutes", file=sys.stderr)


if __name__ == "__main__":
    main()
