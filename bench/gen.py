#!/usr/bin/env python3
"""Writes a deterministic, realistic SubRip film for the benchmarks.

Usage: gen.py CUES OUTPUT [SEED]
  CUES    number of cues, e.g. 1000, 100000 or 1000000
  SEED    another film of the same length (the batch benchmark's episodes); default 4

The same arguments always give the same bytes: the text comes from a fixed word list and a
fixed seed, one or two text lines per cue, CR LF line ends as files made on Windows have them.
Cues follow each other in time; on very long files the spacing shrinks so that every time
still fits two hour digits. bench/run.sh converts the film into every other format with each
format's own writer.
"""

import random
import sys

WORDS = (
    "the a you I it to and that what is of in we me this he on my your for have do not "
    "know be just no was can get with are all here there right now well yeah okay come "
    "go she they him her think want about like one out up so if time good back look going "
    "really tell see let never something nothing always tonight tomorrow yesterday house "
    "door night morning water money people little long great father mother brother sister "
    "captain doctor listen please sorry thank maybe because where when why how who again"
).split()

def sentence(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(3, 8))]
    text = " ".join(words)
    text = text[0].upper() + text[1:]
    return text + rng.choice((".", ".", ".", "?", "!", "..."))


def cues(count, seed=4):
    rng = random.Random(seed)
    # About 3.2 s per cue, but never past 99:59:59.
    step = min(3200, (99 * 3600 * 1000) // max(count, 1))
    t = 1000
    for _ in range(count):
        start = t + rng.randint(0, step // 8)
        end = start + rng.randint(step // 3, step // 2 + step // 4)
        lines = [sentence(rng)]
        if rng.random() < 0.45:
            lines.append(sentence(rng))
        yield start, end, lines
        t += step


def srt_time(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def write(count, out, seed=4):
    parts = []
    for number, (start, end, lines) in enumerate(cues(count, seed), 1):
        parts.append("%d\r\n%s --> %s\r\n%s\r\n\r\n" %
                     (number, srt_time(start), srt_time(end), "\r\n".join(lines)))
        if len(parts) >= 4096:
            out.write("".join(parts))
            parts.clear()
    out.write("".join(parts))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    with open(sys.argv[2], "w", encoding="ascii", newline="") as out:
        write(int(sys.argv[1]), out, int(sys.argv[3]) if len(sys.argv) == 4 else 4)


if __name__ == "__main__":
    main()
