#!/usr/bin/env python3
"""The Direct Protocol checker on hand-written streams: it must accept what the guide allows and
draw it where the guide puts it, and refuse each faulty stream naming what is wrong.

Exit 0 when every case passes, 1 on a failure, 77 (skipped) without PIL."""
import checker_harness
import sys

import dp_check

DPI, HEAD = 203, 832


def pcx(width, rows, black_first=True):
    """A one-bit PCX image whose rows are given as strings of '#' (ink) and '.'; palette entry 0
    black, so a clear bit is ink; every byte is written as a one-byte run record or itself."""
    stride = (width + 7) // 8
    stride += stride % 2
    header = bytearray(128)
    header[0:4] = bytes([0x0A, 5, 1, 1])
    header[8:10] = (width - 1).to_bytes(2, "little")
    header[10:12] = (len(rows) - 1).to_bytes(2, "little")
    header[19:64] = b"\xff" * 45
    header[65] = 1
    header[66:68] = stride.to_bytes(2, "little")
    body = bytearray()
    for row in rows:
        bits = [0 if c == "#" else 1 for c in row] + [1] * (stride * 8 - len(row))
        for i in range(stride):
            value = int("".join(map(str, bits[i * 8:i * 8 + 8])), 2)
            body += bytes([0xC1, value]) if value >= 0xC0 else bytes([value])
    return bytes(header + body)


SETUP = (b'SETUP "MEDIA,MEDIA SIZE,LENGTH,100"\nSETUP "MEDIA,MEDIA SIZE,WIDTH,200"\n'
         b'SETUP "MEDIA,MEDIA TYPE,LABEL (w GAPS)"\nSETUP "MEDIA,PAPER TYPE,DIRECT THERMAL"\n'
         b'SETUP "MEDIA,CONTRAST,-4%"\nSETUP "PRINT DEFS,PRINT SPEED,100"\nCUT ON\nLTS& OFF\n')
LOGO = pcx(10, ["##........", "#########.", "..........", ".........#"])


def good_stream():
    return (SETUP +
            # A line 30 long and 4 thick with its top left corner 10 dots from the label's top.
            b"PRPOS 5,90\nDIR 1\nALIGN 7\nPRLINE 30,4\n"
            # A box 20 high, 40 wide, border 2, anchored at its bottom left (ALIGN 1).
            b"PP 100,10:AN 1:PX 20,40,2\n"
            b'PRPOS 20,60\nDIR 4\nALIGN 7\nFONT "Monospace 821 BT",10\nPRTXT "Hi: there"\n'
            b'PRPOS 50,50\nDIR 1\nBARTYPE "CODE39"\nBARRATIO 5,2\nBARMAG 1\nBARHEIGHT 40\n'
            b'BARFONT OFF\nPRBAR "ABC"\n'
            b'IMAGE LOAD "LOGO.1",%d,""\n' % len(LOGO) + LOGO +
            b'PRPOS 150,40\nDIR 1\nALIGN 7\nPRIMAGE "LOGO.1"\nPRINTFEED 3\n')


def check_good(failures):
    labels = dp_check.parse_labels(good_stream(), DPI, HEAD)
    if len(labels) != 1:
        failures.append("%d labels, not 1" % len(labels))
        return
    label = labels[0]
    want_settings = {"length": 100, "width": 200, "media": "LABEL (W GAPS)",
                     "paper": "DIRECT THERMAL", "contrast": -4, "speed": 100, "cut": True,
                     "lts": False}
    if label.settings != want_settings or label.copies != 3:
        failures.append("settings %s, %s copies" % (label.settings, label.copies))
    image = dp_check.draw(label)
    ink = {(x, y) for y in range(image.height) for x in range(image.width)
           if image.getpixel((x, y))}
    # The line: x 5-34, image rows 10-13 (printer y 86-89).
    line = {(x, y) for x in range(5, 35) for y in range(10, 14)}
    # The box: printer x 100-139, y 10-29: image rows 70-89, border 2.
    box = {(x, y) for x in range(100, 140) for y in range(70, 90)
           if x < 102 or x >= 138 or y < 72 or y >= 88}
    # The image: its top left at printer (150, 40), image row 60; rows top first.
    logo = set()
    for r, row in enumerate(["##........", "#########.", "..........", ".........#"]):
        logo |= {(150 + u, 60 + r) for u, c in enumerate(row) if c == "#"}
    if ink != line | box | logo:
        failures.append("drawn: %d dots extra %s, %d missing %s" % (
            len(ink - line - box - logo), sorted(ink - line - box - logo)[:6],
            len((line | box | logo) - ink), sorted((line | box | logo) - ink)[:6]))
    text = label.texts[0] if len(label.texts) == 1 else None
    # Size 10 at 203 dpi: 28.2 dots high, 9 characters of 0.6 of that along. Reading upwards,
    # its top faces left: anchored at the top, the text lies right of PRPOS and above it.
    if not text or text["data"] != "Hi: there" or text["dir"] != 4 or \
            text["rect"] != (20, 60, 48, 212):
        failures.append("text %r" % (label.texts,))
    bars = label.barcodes
    if [(b["type"], b["narrow"], b["wide"], b["height"], b["data"]) for b in bars] != \
            [("CODE39", 2, 5, 40, "ABC")]:
        failures.append("barcodes %r" % bars)


def check_xor(failures):
    """XORMODE ON reverses what lies under a line: a 10 x 4 line across a 4 x 10 one leaves their
    crossing white; after XORMODE OFF a line is black again over ink."""
    stream = (SETUP + b"PP 10,10:AN 1:PL 4,10\nXORMODE ON\nPP 7,13:PL 10,4\nXORMODE OFF\n"
              b"PP 10,30:PL 4,4\nPP 10,30:PL 4,4\nPRINTFEED\n")
    image = dp_check.draw(dp_check.parse_labels(stream, DPI, HEAD)[0])
    ink = {(x, y) for y in range(image.height) for x in range(image.width)
           if image.getpixel((x, y))}
    vertical = {(x, 100 - 1 - y) for x in range(10, 14) for y in range(10, 20)}
    across = {(x, 100 - 1 - y) for x in range(7, 17) for y in range(13, 17)}
    square = {(x, 100 - 1 - y) for x in range(10, 14) for y in range(30, 34)}
    if ink != (vertical ^ across) | square:
        failures.append("XOR mode: extra %s, missing %s" % (
            sorted(ink - ((vertical ^ across) | square))[:4],
            sorted(((vertical ^ across) | square) - ink)[:4]))


def check_runs(failures):
    """Run records: a run of 63 and one of 2 fill a row of 65 ink bytes, a run of one its pad."""
    header = pcx(520, ["#" * 520])[:128]
    try:
        rows = dp_check.decode_pcx(header + b"\xff\x00\xc2\x00\xc1\xff", "runs")[2]
    except dp_check.DpError as fault:
        rows = str(fault)
    if rows != [b"\x00" * 65 + b"\xff"]:
        failures.append("PCX runs decode as %r" % rows)


def lines(*extra):
    return SETUP + b"".join(extra) + b"PRINTFEED\n"


# Faulty streams and a word the checker's error must name.
FAULTS = [
    ("unknown command", lines(b"PRSHAPE 1,2\n"), "unknown command"),
    ("DIR outside 1-4", lines(b"DIR 5\n"), "DIR"),
    ("ALIGN outside 1-9", lines(b"ALIGN 0\n"), "ALIGN"),
    ("a font not resident", lines(b'FONT "Comic Sans",10\nPRTXT "x"\n'), "resident"),
    ("text without quotes", lines(b"PRTXT hello\n"), "PRTXT"),
    ("unknown bar code type", lines(b'BARTYPE "CODE999"\n'), "BARTYPE"),
    ("ratio small above large", lines(b"BARRATIO 1,3\n"), "BARRATIO"),
    ("contrast not a step of 2", lines(b'SETUP "MEDIA,CONTRAST,+3%"\n'), "contrast"),
    ("contrast past 10%", lines(b'SETUP "MEDIA,CONTRAST,+12%"\n'), "contrast"),
    ("width past the head", lines(b'SETUP "MEDIA,MEDIA SIZE,WIDTH,900"\n'), "label width"),
    ("unknown setup", lines(b'SETUP "MEDIA,MEDIA SIZE,XSTART,3"\n'), "unknown setting"),
    ("speed too fast", lines(b'SETUP "PRINT DEFS,PRINT SPEED,900"\n'), "print speed"),
    ("line past the label", lines(b"PRPOS 190,50\nPRLINE 30,4\n"), "reaches past"),
    ("box with two parameters", lines(b"PRBOX 20,40\n"), "PRBOX"),
    ("image never loaded", lines(b'PRIMAGE "NONE.1"\n'), "no image"),
    ("image shorter than announced",
     SETUP + b'IMAGE LOAD "A.1",%d,""\n' % (len(LOGO) + 5) + LOGO, "bytes follow"),
    ("image longer than its PCX rows",
     SETUP + b'IMAGE LOAD "A.1",%d,""\n' % (len(LOGO) + 2) + LOGO + b"\x01\x01" +
     b"PRINTFEED\n", "after the PCX"),
    ("a PCX run across a row end",
     SETUP + b'IMAGE LOAD "A.1",130,""\n' + pcx(10, ["#" * 10] * 2)[:128] + b"\xc4\x00" +
     b"PRINTFEED\n", "crosses the end"),
    ("image load not ending its line",
     SETUP + b'IMAGE LOAD "A.1",%d,"":DIR 1\n' % len(LOGO) + LOGO + b"PRINTFEED\n",
     "end its line"),
    ("image dots past the label",
     SETUP + b'IMAGE LOAD "A.1",%d,""\n' % len(LOGO) + LOGO +
     b'PRPOS 195,50\nALIGN 7\nPRIMAGE "A.1"\nPRINTFEED\n', "past the"),
    ("image not PCX",
     SETUP + b'IMAGE LOAD "A.1",130,""\n' + b"\x00" * 130 + b"PRINTFEED\n", "PCX"),
    ("printfeed without the label size", b'PRPOS 1,1\nPRINTFEED\n', "width and length"),
    ("fields after the last printfeed", SETUP + b"PRLINE 10,2\n", "never printed"),
]


# Field data that ended its string or its line: the rest runs as the printer's commands.
INJECTED = [
    ("a quote ending a text", lines(b'PRTXT "a":KILL:"b"\n'), "unknown command"),
    ("a quote ending a bar code's data", lines(b'PRBAR "a"RUN"b"\n'), "after a string"),
    ("a line feed in a text", lines(b'PRTXT "a\nRUN"\n'), "string expression"),
    ("a carriage return in a text", lines(b'PRTXT "a\rRUN"\n'), "carriage return"),
    ("a control byte in a string", lines(b'PRTXT "a\x1bb"\n'), "control byte"),
    ("CHR$ of no character", lines(b'PRTXT "a"+CHR$(0)\n'), "CHR$(0)"),
]


def check_expressions(failures):
    """Strings joined with CHR$ read back as the characters they print; in Code 128 data the
    bytes 128 to 131 are the function characters."""
    labels = dp_check.parse_labels(lines(
        b'FONT "OCR-A BT",10\nPRTXT ""+CHR$(34)+"a:b"; CHR$(13) ;"c"\n'
        b'BARTYPE "CODE128"\nPRBAR "A"+CHR$(128)+"B\x83"+CHR$(34)\n'
        b'BARTYPE "QRCODE"\nPRBAR "Q"+CHR$(128)\n'), DPI, HEAD)
    texts = [t["data"] for t in labels[0].texts]
    barcodes = [b["data"] for b in labels[0].barcodes]
    checker_harness.expect(texts == ['"a:b\rc'], "texts %r" % texts, failures)
    want = ["A" + dp_check.FNC[1] + "B" + dp_check.FNC[4] + '"', "Q\x80"]
    checker_harness.expect(barcodes == want, "barcodes %r" % barcodes, failures)


def fault_cases(failures):
    for name, stream, word in FAULTS + INJECTED:
        try:
            dp_check.parse_labels(stream, DPI, HEAD)
            failures.append("%s: accepted" % name)
        except dp_check.DpError as fault:
            if word.lower() not in str(fault).lower():
                failures.append("%s: the error %r does not name %r" % (name, str(fault), word))


def main():
    return checker_harness.run("Direct Protocol", check_good, check_xor, check_runs,
                               check_expressions, fault_cases)


if __name__ == "__main__":
    sys.exit(main())
