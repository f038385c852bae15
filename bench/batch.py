#!/usr/bin/env python3
"""The batch form against its peers: a season of SubRip files converted to WebVTT.

Usage: batch.py TIRELOCMD DATA_DIR REPEATS [FILES [CUES [JOBS]]]
Called by bench/batch.sh, which builds the program first. Writes FILES SubRip files of CUES
cues each (gen.py's films, each with a seed of its own; kept in DATA_DIR/season for the next
run) and converts all of them to WebVTT in one run of each of:

  batch    TireloCmd --into OUT --jobs JOBS vt SEASON (one process, JOBS workers)
  loop     a shell loop calling TireloCmd SOURCE vt TARGET once per file
  xargs    the same calls through xargs -P JOBS

in turns, REPEATS times, each into an empty folder. Times are wall-clock medians. Peak memory
is the largest resident set as /usr/bin/time reports it: of the batch's one process, and of
the single-file call on the largest file. Before timing, every batch output is compared byte
for byte with the single-file output of the same file.
"""

import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen  # noqa: E402  (the benchmarks' film generator beside this file)


def make_season(folder, files, cues):
    os.makedirs(folder, exist_ok=True)
    names = []
    for i in range(1, files + 1):
        name = os.path.join(folder, "e%03d.srt" % i)
        if not os.path.exists(name):
            with open(name + ".part", "w", encoding="ascii", newline="") as out:
                gen.write(cues, out, seed=1000 + i)
            os.rename(name + ".part", name)
        names.append(name)
    return names


def timed(argv, report=None):
    """Runs argv (under /usr/bin/time when report is given); returns (seconds, peak bytes)."""
    if report:
        argv = ["/usr/bin/time", "-f", "%M", "-o", report] + argv
    start = time.perf_counter()
    proc = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (proc.returncode, " ".join(argv[:8]),
                                          proc.stderr.decode(errors="replace")[-2000:]))
    peak = 0
    if report:
        with open(report) as f:
            peak = int(f.read().split()[-1]) * 1024
    return seconds, peak


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    tirelo, data, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
    files = int(sys.argv[4]) if len(sys.argv) > 4 else 500
    cues = int(sys.argv[5]) if len(sys.argv) > 5 else 2000
    jobs = sys.argv[6] if len(sys.argv) > 6 else "2"
    season = os.path.join(data, "season-%d-%d" % (files, cues))
    sources = make_season(season, files, cues)
    report = os.path.join(data, "time.txt")
    out = os.path.join(data, "batch-out")

    def fresh(name):
        path = os.path.join(out, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    # The same files, the same calls: a target is the source's name with .vtt in the folder.
    # xargs hands each file name to sh as $1, with the program and the folder after it.
    loop = 'for f in "$1"/*.srt; do b=${f##*/}; "$2" "$f" vt "$3/${b%.srt}.vtt" || exit; done'
    each = 'b=${1##*/}; exec "$2" "$1" vt "$3/${b%.srt}.vtt"'
    xargs = ('printf "%s\\0" "$1"/*.srt | '
             'xargs -0 -P"$4" -I{} sh -c \'' + each + '\' _ {} "$2" "$3"')
    commands = {
        "batch": lambda t: [tirelo, "--into", t, "--jobs", jobs, "vt", season],
        "loop": lambda t: ["bash", "-c", 'mkdir -p "$3" && ' + loop, "_", season, tirelo, t],
        "xargs": lambda t: ["bash", "-c", 'mkdir -p "$3" && ' + xargs, "_", season, tirelo, t,
                            jobs],
    }

    # The outputs first: every batch output is its single-file output.
    reference, batch = fresh("check-loop"), fresh("check-batch")
    timed(commands["loop"](reference))
    timed(commands["batch"](batch))
    names = sorted(os.listdir(reference))
    if names != sorted(os.listdir(batch)) or len(names) != files:
        sys.exit("the batch wrote other files than the loop")
    _, mismatch, errors = filecmp.cmpfiles(reference, batch, names, shallow=False)
    if mismatch or errors:
        sys.exit("outputs differ: %s" % (mismatch + errors)[:5])

    times = {label: [] for label in commands}
    peak_batch = 0
    for _ in range(repeats):
        for label, command in commands.items():
            target = fresh(label)
            seconds, peak = timed(command(target), report if label == "batch" else None)
            times[label].append(seconds)
            if label == "batch":
                peak_batch = max(peak_batch, peak)
    largest = max(sources, key=os.path.getsize)
    single_peak = 0
    for _ in range(repeats):
        target = fresh("single") + ".vtt"
        single_peak = max(single_peak, timed([tirelo, largest, "vt", target], report)[1])

    mb = sum(os.path.getsize(s) for s in sources) / 1e6
    med = {label: statistics.median(t) for label, t in times.items()}
    print()
    print("Batch benchmark: %d SubRip files of %d cues (%.1f MB) -> WebVTT, %d runs each, "
          "medians; jobs %s" % (files, cues, mb, repeats, jobs))
    print("%-7s %9s %8s %10s" % ("how", "median s", "MB/s", "loop / x"))
    for label in commands:
        print("%-7s %9.3f %8.1f %10.2f" % (label, med[label], mb / med[label],
                                           med["loop"] / med[label]))
    print("batch vs xargs -P%s: %.2fx (above 1: the batch is faster)" %
          (jobs, med["xargs"] / med["batch"]))
    print("peak memory: batch %.1f MB, single-file call on the largest file %.1f MB (%.2fx)" %
          (peak_batch / 1e6, single_peak / 1e6, peak_batch / single_peak))
    shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
