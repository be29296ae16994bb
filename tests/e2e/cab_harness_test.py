#!/usr/bin/env python3
"""The cab checker on hand-written streams: it must accept what the manual allows and draw it
where the manual puts it, and refuse each faulty stream naming what is wrong.

Exit 0 when every case passes, 1 on a failure, 77 (skipped) without PIL."""
import checker_harness
import sys

import cab_check
from dp_harness_test import pcx

DPI, HEAD = 203, 832  # 8 dots a millimetre
LOGO_ROWS = ["##........", "#########.", "..........", ".........#"]
LOGO = pcx(10, LOGO_ROWS)
# A label 25 mm (200 dots) wide and 12.5 mm (100 dots) long, a 3 mm gap.
START = b"m m\nJ\nH 100,-2,D\nS l1;0,0,12.5,15.5,25\nC 2\n"


def good_stream():
    return (START +
            # A line 30 dots long and 4 thick from 5,12, the middle of its thickness: its top
            # left corner is 5,10.
            b"G 0.63,1.5,0;L:3.75,0.5\n"
            # A box 40 wide, 20 high, sides 2 thick, at 100,70.
            b"G 12.5,8.75,0;R:5,2.5,0.25,0.25\n"
            b"T 2.5,7.5,90,596,3.5;Hi; there\n"
            b"B 6.25,6.25,0,code39,5,0.25,2.5;ABC\n"
            b"d PCX;LOGO\n" + LOGO + b"\n"
            b"I 18.75,7.5,0;LOGO\nA 3\n")


def check_good(failures):
    labels = cab_check.parse_labels(good_stream(), DPI, HEAD)
    if len(labels) != 1:
        failures.append("%d labels, not 1" % len(labels))
        return
    label = labels[0]
    want = {"speed": 100, "heat": -2, "method": "D", "media": "gap", "offset": (0, 0),
            "gap": 24, "cut": 2}
    if label.settings != want or label.copies != 3 or (label.width, label.length) != (200, 100):
        failures.append("settings %s, %s copies, %s x %s" % (label.settings, label.copies,
                                                             label.width, label.length))
    image = cab_check.draw(label)
    ink = {(x, y) for y in range(image.height) for x in range(image.width)
           if image.getpixel((x, y))}
    line = {(x, y) for x in range(5, 35) for y in range(10, 14)}
    box = {(x, y) for x in range(100, 140) for y in range(70, 90)
           if x < 102 or x >= 138 or y < 72 or y >= 88}
    logo = set()
    for r, row in enumerate(LOGO_ROWS):
        logo |= {(150 + u, 60 + r) for u, c in enumerate(row) if c == "#"}
    if ink != line | box | logo:
        failures.append("drawn: extra %s, missing %s" % (sorted(ink - line - box - logo)[:6],
                                                         sorted((line | box | logo) - ink)[:6]))
    # Size 3.5 mm: 28 dots; 9 characters of 0.6 of that along. Turned 90 degrees clockwise it
    # reads downwards, its top facing right: the cell spans x 20 - 28 * 0.2 to 20 + 28 * 0.8
    # about its baseline and y 60 to 60 + 151.
    text = label.texts[0] if len(label.texts) == 1 else None
    if not text or text["data"] != "Hi; there" or text["rect"] != (14, 60, 42, 211):
        failures.append("text %r" % (label.texts,))
    if [(b["type"], b["narrow"], b["ratio"], b["height"], b["data"], b["x"], b["y"])
            for b in label.barcodes] != [("code39", 2, 2.5, 40, "ABC", 50, 50)]:
        failures.append("barcodes %r" % label.barcodes)


def check_units(failures):
    """Millimetres land on the head's dots: 8 a millimetre at 203 dpi, dpi / 25.4 above; the
    values the driver writes for a dot (hundredths, truncated at 203, rounded above) turn back
    into that dot."""
    for dpi, dots in ((203, [1, 7, 831]), (300, [1, 1247]), (600, [1, 1343])):
        for d in dots:
            hundredths = d * 100 // 8 if dpi == 203 else int(d * 2540 / dpi + 0.5)
            text = "%d.%02d" % (hundredths // 100, hundredths % 100)
            got = cab_check._mm(text, 0, 999, "x", cab_check.dots_per_mm(dpi))
            if got != d:
                failures.append("%s mm at %d dpi is dot %d, not %d" % (text, dpi, got, d))


def lines(*extra):
    return START + b"".join(extra) + b"A 1\n"


# Faulty streams and a word the checker's error must name.
FAULTS = [
    ("unknown command", lines(b"Q 1,2\n"), "unknown command"),
    ("inch unit", b"m i\n" + lines(), "millimetre"),
    ("three decimals", lines(b"G 1.125,1,0;L:1,1\n"), "two decimals"),
    ("rotation not a right angle", lines(b"T 1,5,45,596,3;x\n"), "rotation"),
    ("a font not resident", lines(b"T 1,5,0,77,3;x\n"), "resident"),
    ("text without its ';'", lines(b"T 1,5,0,596,3\n"), "';'"),
    ("unknown barcode type", lines(b"B 1,1,0,code999,5,0.25;A\n"), "barcode type"),
    ("ratio past 3", lines(b"B 1,1,0,code39,5,0.25,3.5;A\n"), "ratio"),
    ("ratio missing", lines(b"B 1,1,0,code39,5,0.25;A\n"), "parameters"),
    ("heat past 10", START + b"H 100,12,T\nA 1\n", "heat"),
    ("method neither T nor D", START + b"H 100,0,X\nA 1\n", "method"),
    ("speed too fast", START + b"H 900\nA 1\n", "speed"),
    ("width past the head", START + b"S l1;0,0,10,13,110\nA 1\n", "width"),
    ("media type unknown", START + b"S x9;0,0,10,13,20\nA 1\n", "media type"),
    ("gap shorter than the label", START + b"S l1;0,0,10,9,20\nA 1\n", "shorter"),
    ("line past the label", lines(b"G 24,1,0;L:2,1\n"), "reaches past"),
    # Half of a line's thickness lies above its y: 8 dots thick at y 1 reaches 3 dots above.
    ("line's thickness above the label", lines(b"G 1,0.13,0;L:2,1\n"), "reaches past"),
    ("box with three sizes", lines(b"G 1,1,0;R:2,2,1\n"), "G R"),
    ("image never stored", lines(b"I 1,1,0;NONE\n"), "no image"),
    ("image dots past the label",
     START + b"d PCX;A\n" + LOGO + b"\nI 24.5,1,0;A\nA 1\n", "past the"),
    ("image without a line end", START + b"d PCX;A\n" + LOGO + b"I 1,1,0;A\nA 1\n",
     "line end"),
    ("image data cut short", START + b"d PCX;A\n" + LOGO[:-3], "ends inside"),
    # A run of three bytes in a row of two: the image's rows would slip.
    ("image run across a row end",
     START + b"d PCX;A\n" + LOGO[:128] + b"\xc3\xff" + b"\xff" * 6 + b"\nI 1,1,0;A\nA 1\n",
     "crosses"),
    ("A without the label size", b"m m\nJ\nA 1\n", "size"),
    ("a label without A", START + b"G 1,1,0;L:2,1\n", "without A"),
    ("fields outside a job", b"m m\nT 1,5,0,596,3;x\n", "outside a job"),
]


# Field data that ended its field: the rest of the data runs as the printer's commands.
INJECTED = [
    ("a line feed in a text", lines(b"T 1,5,0,596,3;Hi\nA 999\n"), "outside a job"),
    ("a carriage return in a text", lines(b"T 1,5,0,596,3;Hi\rA 999\n"), "carriage return"),
    ("an ESC in a barcode", lines(b"B 1,1,0,code128,5,0.25;A\x1b.B\n"), "ESC"),
    ("a bracket command in a text", lines(b"T 1,5,0,596,3;[DATE]\n"), "bracket"),
    ("a function character in a text", lines(b"T 1,5,0,596,3;A[U:FNC1]\n"), "bracket"),
    ("a Latin-1 byte for UTF-8", lines(b"T 1,5,0,596,3;caf\xe9\n"), "UTF-8"),
]


def check_notations(failures):
    """The bracket notations read back as what they print: a character by its number anywhere,
    Code 128's function characters in its fields (its code-set tokens print nothing)."""
    labels = cab_check.parse_labels(lines(
        "T 1,5,0,596,3;[U:$005B]U:$20AC] caf\u00e9 [U:$000D]\n".encode("utf-8"),
        b"B 1,1,0,code128,5,0.25;[U:CODEB]A[U:CODEA][U:FNC1][U:FNC4]B\n"), DPI, HEAD)
    texts = [t["data"] for t in labels[0].texts]
    barcodes = [b["data"] for b in labels[0].barcodes]
    checker_harness.expect(texts == ["[U:$20AC] caf\u00e9 \r"], "texts %r" % texts, failures)
    want = "A" + cab_check.FNC[1] + cab_check.FNC[4] + "B"
    checker_harness.expect(barcodes == [want], "barcodes %r" % barcodes, failures)


def fault_cases(failures):
    checker_harness.refusals(failures, lambda stream: cab_check.parse_labels(stream, DPI, HEAD),
                             cab_check.CabError, FAULTS + INJECTED)


def main():
    return checker_harness.run("cab", check_good, check_units, check_notations,
                               fault_cases)


if __name__ == "__main__":
    sys.exit(main())
