#!/usr/bin/env python3
"""Times TireloCmd side by side with cp and ffmpeg on the generated files and prints a table.

Usage: measure.py TIRELOCMD FORMATS DATA_DIR REPEATS SIZE...
Called by bench/run.sh, which builds the program and generates DATA_DIR first. FORMATS is the
program that prints the format table (key, name, extension, frames flag), so that every
format of the table is measured.

Every command runs REPEATS times, in turns (TireloCmd, cp, ffmpeg, TireloCmd, ...), so that a
machine that gets busier or quieter affects all of them alike. Times are wall-clock medians;
peak memory is the largest resident set of the process as /usr/bin/time reports it.
"""

import os
import shutil
import statistics
import subprocess
import sys
import time

OFFSET = "2.5"
FRAME_RATE = "25"
# The writers of ffmpeg's that stand beside ours, by our key: SubRip, and TTML (Debian's ffmpeg
# writes TTML but reads none, so a TTML input has no ffmpeg beside it).
FFMPEG_WRITERS = {"sr": "srt", "tt": "ttml"}


def read_formats(program):
    """The format table: [(key, input file suffix, name, ffmpeg input options, frames)]."""
    rows = []
    for line in subprocess.run([program], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        key, name, extension, frames = line.split("\t")[:4]
        frames = frames == "1"
        rows.append((key, "%s.%s" % (key, extension), name,
                     ["-subfps", FRAME_RATE] if frames else [], frames))
    return rows


def run(argv, report):
    """Runs argv once under /usr/bin/time; returns (seconds, peak resident bytes)."""
    # Through /usr/bin/time, because a child's own maxrss would include the memory of the
    # Python process it was forked from.
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (proc.returncode, " ".join(argv),
                                          proc.stderr.decode(errors="replace")))
    with open(report) as f:
        return seconds, int(f.read().split()[-1]) * 1024


def tirelo_args(in_frames, out_frames):
    numbers = []
    if in_frames:
        numbers.append(FRAME_RATE)
    if out_frames:
        numbers.append(FRAME_RATE)
    return numbers + [OFFSET]


def measure(commands, repeats, report):
    """commands: {label: argv}. Returns {label: (median seconds, peak bytes)}."""
    times = {label: [] for label in commands}
    peaks = {label: 0 for label in commands}
    for _ in range(repeats):
        for label, argv in commands.items():
            seconds, peak = run(argv, report)
            times[label].append(seconds)
            peaks[label] = max(peaks[label], peak)
    return {label: (statistics.median(times[label]), peaks[label]) for label in commands}


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    tirelo, data, repeats = sys.argv[1], sys.argv[3], int(sys.argv[4])
    formats = read_formats(sys.argv[2])
    sizes = [int(s) for s in sys.argv[5:]]
    out = os.path.join(data, "out")
    os.makedirs(out, exist_ok=True)
    ffmpeg = shutil.which("ffmpeg")

    rows = []
    per_pair = {}  # (size, in, out) -> seconds
    for size in sizes:
        for inp, suffix, _, ff_opts, in_frames in formats:
            src = os.path.join(data, "%d.%s" % (size, suffix))
            mb = os.path.getsize(src) / 1e6
            commands = {"cp": ["cp", src, os.path.join(out, "copy")]}
            for key, _, _, _, out_frames in formats:
                commands["tirelo " + key] = [tirelo, src, key, os.path.join(out, "t." + key)] + \
                    tirelo_args(in_frames, out_frames)
            for key, extension in FFMPEG_WRITERS.items() if ffmpeg else ():
                argv = [ffmpeg, "-nostdin", "-loglevel", "error", "-y"] + ff_opts + \
                    ["-i", src, os.path.join(out, "ff." + extension)]
                # Only where ffmpeg reads the input: tried once before the timed runs.
                if subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    commands["ffmpeg " + key] = argv
            results = measure(commands, repeats, os.path.join(data, "time.txt"))
            cp_time = results["cp"][0]
            for label, (seconds, peak) in results.items():
                tool, key = (label.split() + [""])[:2]
                per_pair[(size, inp, key, tool)] = seconds
                # Beside ffmpeg writing the same format, else ffmpeg writing SubRip.
                ff = results.get("ffmpeg " + key, results.get("ffmpeg sr"))
                rows.append((size, inp, key, tool, mb, seconds, peak, cp_time,
                             ff[0] if ff else None))
            for name in os.listdir(out):
                os.remove(os.path.join(out, name))

    print()
    print("Velmora benchmark: %d runs per command, medians; input %s + offset %s s" %
          (repeats, ", ".join("%s" % f[2] for f in formats), OFFSET))
    print("x cp = time / time of cp on the same file; ffmpeg/x = ffmpeg's time / this time "
          "(ffmpeg writing the same format where it has a writer, else SubRip); "
          "peak = largest resident set")
    header = "%9s  %-4s %-4s %-7s %8s %9s %8s %9s %7s %6s %9s" % (
        "cues", "in", "out", "tool", "MB in", "median s", "MB/s", "peak MB", "peak/in",
        "x cp", "ffmpeg/x")
    print(header)
    print("-" * len(header))
    for size, inp, key, tool, mb, seconds, peak, cp_time, ff_time in rows:
        print("%9d  %-4s %-4s %-7s %8.1f %9.4f %8.1f %9.1f %7.2f %6.1f %9s" % (
            size, inp, key or "-", tool, mb, seconds, mb / seconds, peak / 1e6, peak / 1e6 / mb,
            seconds / cp_time, "%.1f" % (ff_time / seconds) if ff_time else "-"))

    if len(sizes) > 1:
        small, large = sizes[0], sizes[-1]
        print()
        print("Scaling of TireloCmd from %d to %d cues (time ratio; %d would be linear):" %
              (small, large, large // small))
        for inp, _, _, _, _ in formats:
            cells = []
            for key, _, _, _, _ in formats:
                a = per_pair.get((small, inp, key, "tirelo"))
                b = per_pair.get((large, inp, key, "tirelo"))
                cells.append("%s->%s %7.0f" % (inp, key, b / a) if a and b else "")
            print("  " + "   ".join(cells))


if __name__ == "__main__":
    main()
