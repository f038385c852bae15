#!/usr/bin/env python3
"""Measures the peak memory of every pair of formats per byte of the input, and the rows' factors.

Usage: peaks.py TIRELOCMD FORMATS PEAK DATA_DIR [MEGABYTES]
Called by bench/run.sh. FORMATS prints the format table (key, name, extension, frames flag, the
reading's and the writing's peak factor); PEAK (velmora_peak) runs one conversion and prints the
most memory it held beside what the program had before loading. Every input is about MEGABYTES
(default 20) in three shapes, each written by every format's own writer from a SubRip file:

  film   many cues of one or two short lines (gen.py)
  line   one cue of a single giant line
  lines  one cue of many short lines

Each pair runs in both readings, in one pass (the console) and in two steps (the window). A
pair's factor is its largest peak less what every run needs, over the file's size, less the
file itself; a format's reading factor is its smallest over the outputs, a writer's the most
any input needs beyond that. The rows must state at least these: the memory test checks them.
"""

import os
import random
import subprocess
import sys

# What every run needs besides its file, as the converter's guard counts it (PeakMemoryOfRun).
EVERY_RUN = 16 << 20
WORDS = "the a you I it to and that what is of in we me this he on my your".split()


def words(rng, size):
    out, n = [], 0
    while n < size:
        w = rng.choice(WORDS)
        out.append(w)
        n += len(w) + 1
    return " ".join(out)


def write_shapes(data, megabytes, here):
    size = megabytes * 1000000
    rng = random.Random(7)
    shapes = {}
    film = os.path.join(data, "peak-film.srt")
    if not os.path.exists(film):
        # About 84 bytes a cue in gen.py's films.
        subprocess.run([sys.executable, os.path.join(here, "gen.py"), str(size // 84), film],
                       check=True)
    shapes["film"] = film
    line = os.path.join(data, "peak-line.srt")
    if not os.path.exists(line):
        with open(line, "w", newline="") as f:
            f.write("1\r\n00:00:01,000 --> 00:00:05,000\r\n%s\r\n\r\n" % words(rng, size))
    shapes["line"] = line
    lines = os.path.join(data, "peak-lines.srt")
    if not os.path.exists(lines):
        with open(lines, "w", newline="") as f:
            f.write("1\r\n00:00:01,000 --> 00:00:05,000\r\n")
            n = 0
            while n < size:
                text = words(rng, 40)
                f.write(text + "\r\n")
                n += len(text) + 2
            f.write("\r\n")
    shapes["lines"] = lines
    return shapes


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    tirelo, formats_program, peak, data = sys.argv[1:5]
    megabytes = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(data, exist_ok=True)
    formats = []
    for row in subprocess.run([formats_program], check=True, capture_output=True,
                              text=True).stdout.splitlines():
        key, name, extension, frames, reads, writes = row.split("\t")
        formats.append((key, name, extension, frames == "1", float(reads), float(writes)))
    shapes = write_shapes(data, megabytes, here)
    inputs = {}  # (shape, key) -> file
    for shape, srt in shapes.items():
        for key, _, extension, frames, _, _ in formats:
            path = os.path.join(data, "peak-%s.%s.%s" % (shape, key, extension))
            if not os.path.exists(path):
                subprocess.run([tirelo, srt, key, path] + (["25"] if frames else []), check=True,
                               stdout=subprocess.DEVNULL)
            inputs[(shape, key)] = path
    out = os.path.join(data, "peak-out")
    factor = {}  # (in, out) -> (largest factor, where)
    for (shape, inp), path in inputs.items():
        size = os.path.getsize(path)
        for key, _, _, _, _, _ in formats:
            for options in ([], ["--repair"], ["--window"], ["--repair", "--window"]):
                proc = subprocess.run([peak] + options + [path, key, out], capture_output=True,
                                      text=True)
                if proc.returncode != 0:
                    sys.exit("failed: %s %s %s\n%s" % (options, path, key, proc.stderr))
                value = (int(proc.stdout) - EVERY_RUN) / size - 1
                where = "%s %s" % (shape, " ".join(o[2:] for o in options) or "console")
                if value > factor.get((inp, key), (-1, ""))[0]:
                    factor[(inp, key)] = (value, where)
    if os.path.exists(out):
        os.remove(out)

    keys = [f[0] for f in formats]
    print("Peak memory beside the loaded file per input byte, %d MB inputs; the largest over "
          "shapes (film, line, lines), readings and console/window:" % megabytes)
    print("in\\out " + " ".join("%6s" % k for k in keys))
    for inp in keys:
        print("%-6s " % inp + " ".join("%6.2f" % factor[(inp, k)][0] for k in keys))
    reads = {i: min(factor[(i, k)][0] for k in keys) for i in keys}
    writes = {k: max(0.0, max(factor[(i, k)][0] - reads[i] for i in keys)) for k in keys}
    print()
    print("%-6s %8s %8s %8s %8s  %s" % ("format", "reads", "row", "writes", "row", "worst"))
    understated = False
    for key, _, _, _, row_reads, row_writes in formats:
        worst = max(keys, key=lambda k: factor[(key, k)][0] - row_reads - writes_row(formats, k))
        over = factor[(key, worst)][0] - row_reads - writes_row(formats, worst)
        flag = ""
        if over > 0:
            flag = "  UNDERSTATED by %.2f (%s -> %s, %s)" % (over, key, worst,
                                                          factor[(key, worst)][1])
            understated = True
        print("%-6s %8.2f %8.2f %8.2f %8.2f %s" % (key, reads[key], row_reads, writes[key],
                                                    row_writes, flag))
    return 1 if understated else 0


def writes_row(formats, key):
    return next(f[5] for f in formats if f[0] == key)


if __name__ == "__main__":
    sys.exit(main())
