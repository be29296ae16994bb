#!/usr/bin/env python3
"""Measures the advance widths of ZPL font 0 as the end-to-end renderer draws it, and prints the
width table of the ZPL models (section [ProportTables] of data/definitions/models/families/zpl.ini)
for characters 32-255 of code page 1252.

    measure_font0.py [--work DIR]

Each character c is drawn at a cell height of HEIGHT dots between two bars, once N times and once
2N times ("I" + c * N + "I"); the difference of the two ink spans is N advances, whatever the
character's own ink. Widths are given per 1000 units of cell height (the font record's Height),
rounded to whole units. The renderer lays text out with fractional advances, so at HEIGHT 100 and
N 20 a width is exact to about half a unit. It also prints the ink's extent above and below the
baseline over all characters, from which the font's descent is taken.

Needs node and the renderer (scripts/install-deps.sh) and python3-pil.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
HEIGHT = 100  # cell height in dots
N = 20  # copies of the character in the shorter row
UNITS = 1000  # table units per cell height
FIRST, LAST = 32, 255
PER_LABEL = 8  # characters per rendered label, two rows each
ROW = 200  # dots from one row's baseline to the next
BASELINE = 140  # the first row's baseline
# The band of a row read for its ink: from this far above its baseline to this far below.
REACH_UP, REACH_DOWN = 130, 60
WIDTH = 4400  # label width in dots (2N of the widest character and the bars)


def row_text(code, copies):
    return "I" + ("\\%02X" % code) * copies + "I"


def label(codes):
    rows = []
    for i, code in enumerate(codes):
        for j, copies in enumerate((N, 2 * N)):
            y = BASELINE + ROW * (2 * i + j)
            rows.append("^FT20,%d^A0N,%d,%d^FH\\^FD%s^FS" % (y, HEIGHT, HEIGHT,
                                                            row_text(code, copies)))
    length = BASELINE + ROW * 2 * len(codes)
    return "^XA^PW%d^LL%d^CI27\n%s\n^XZ\n" % (WIDTH, length, "\n".join(rows))


def ink(image, top, bottom):
    box = image.crop((0, top, image.width, bottom)).point(
        lambda v: 255 if v < 128 else 0).getbbox()
    return box


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="font0-")
    os.makedirs(work, exist_ok=True)
    codes = list(range(FIRST, LAST + 1))
    groups = [codes[i:i + PER_LABEL] for i in range(0, len(codes), PER_LABEL)]
    prn = os.path.join(work, "font0.prn")
    with open(prn, "w", encoding="latin-1") as out:
        for group in groups:
            out.write(label(group))
    subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), "8", prn,
                    os.path.join(work, "font0")], check=True, stdout=subprocess.DEVNULL)
    widths = {}
    above, below = 0, 0
    for n, group in enumerate(groups):
        image = Image.open(os.path.join(work, "font0-%d.png" % (n + 1))).convert("L")
        for i, code in enumerate(group):
            spans = []
            for j in (0, 1):
                baseline = BASELINE + ROW * (2 * i + j)
                box = ink(image, baseline - REACH_UP, baseline + REACH_DOWN)
                spans.append(box[2] - box[0])
                top = baseline - REACH_UP + box[1]
                bottom = baseline - REACH_UP + box[3]
                above = max(above, baseline - top)
                below = max(below, bottom - baseline)
            widths[code] = round((spans[1] - spans[0]) / N * UNITS / HEIGHT)
    print("; ink above the baseline at most %d, below it at most %d (of %d)" %
          (above * UNITS // HEIGHT, below * UNITS // HEIGHT, UNITS))
    for row in range(7):
        first = FIRST + 32 * row
        print("ProportTable1_%d=%s" % (row + 1, "".join("%04X" % widths[c]
                                                        for c in range(first, first + 32))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
