#!/usr/bin/env python3
"""Writes a deterministic, realistic subtitle file for the benchmarks.

Usage: gen.py FORMAT CUES OUTPUT
  FORMAT  srt (SubRip), sub-sv (SubViewer with an [INFORMATION] header),
          sub-md (MicroDVD at 25 frames per second) or smi (SAMI)
  CUES    number of cues, e.g. 1000, 100000 or 1000000

The same arguments always give the same bytes: the text comes from a fixed word list and a
fixed seed, one or two text lines per cue, CR LF line ends as files made on Windows have them.
Cues follow each other in time; on very long files the spacing shrinks so that every time
still fits two hour digits.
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

SV_HEADER = (
    "[INFORMATION]\r\n[TITLE]Benchmark\r\n[AUTHOR]Velmora\r\n[SOURCE]\r\n[PRG]\r\n"
    "[FILEPATH]\r\n[DELAY]0\r\n[CD TRACK]0\r\n[COMMENT]\r\n[END INFORMATION]\r\n"
    "[SUBTITLE]\r\n[COLF]&HFFFFFF,[STYLE]bd,[SIZE]18,[FONT]Arial\r\n"
)

SAMI_HEADER = (
    "<SAMI>\r\n<HEAD>\r\n<TITLE>Benchmark</TITLE>\r\n<STYLE TYPE=\"text/css\"><!--\r\n"
    "P {margin-left: 15pt; margin-right: 15pt; font-size: 12pt;\r\n"
    "text-align: center; font-family: arial, tahoma, sans-serif;\r\n"
    "color: white; background-color: black;}\r\n"
    ".ENCC {Name: English; lang: en-US; SAMIType: CC;}\r\n"
    "-->\r\n</STYLE>\r\n</HEAD>\r\n<BODY>\r\n"
)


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


def sv_time(ms):
    return "%02d:%02d:%02d.%02d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60,
                                    ms % 1000 // 10)


def write(fmt, count, out):
    parts = []
    if fmt == "sub-sv":
        parts.append(SV_HEADER)
    elif fmt == "smi":
        parts.append(SAMI_HEADER)
    for number, (start, end, lines) in enumerate(cues(count), 1):
        if fmt == "srt":
            parts.append("%d\r\n%s --> %s\r\n%s\r\n\r\n" %
                         (number, srt_time(start), srt_time(end), "\r\n".join(lines)))
        elif fmt == "sub-sv":
            parts.append("%s,%s\r\n%s\r\n\r\n" % (sv_time(start), sv_time(end), "[br]".join(lines)))
        elif fmt == "sub-md":
            parts.append("{%d}{%d}%s\r\n" % (start * 25 // 1000, end * 25 // 1000, "|".join(lines)))
        elif fmt == "smi":
            parts.append("<SYNC Start=%d><P>%s\r\n<SYNC Start=%d><P><br>\r\n" %
                         (start, "<br>".join(lines), end))
        if len(parts) >= 4096:
            out.write("".join(parts))
            parts.clear()
    if fmt == "smi":
        parts.append("</BODY>\r\n</SAMI>\r\n")
    out.write("".join(parts))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("srt", "sub-sv", "sub-md", "smi"):
        sys.exit(__doc__)
    with open(sys.argv[3], "w", encoding="ascii", newline="") as out:
        write(sys.argv[1], int(sys.argv[2]), out)


if __name__ == "__main__":
    main()
