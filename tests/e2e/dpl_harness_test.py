"""Checks the DPL checker itself on hand-written streams: a right stream parses and draws what the
manual says the printer prints; each stream with a known fault is refused.

  dpl_harness_test.py        exits 0 when every case holds, 77 without PIL."""

import checker_harness
import sys

import dpl_check
import hostile_data

HEAD = 832
STX = b"\x02"


def label_stream(body, system=b""):
    return (STX + b"n\r" + STX + b"c0000\r" + STX + b"e\r" + system + STX + b"L\rD11\rH10\rPG\r"
            + b"C0000\rR0000\r" + body + b"Q0002\rE\r")


def image(name, rows):
    """An image in the 7-bit ASCII format from rows of '#' (black) and '.', one byte across,
    bottom row first."""
    out = STX + b"IDF" + name + b"\r"
    for row in rows:
        out += b"8001%02X\r" % int("".join("1" if c == "#" else "0" for c in row.ljust(8, ".")), 2)
    return out + b"FFFF\r"


def ink(picture):
    """The inked dots as (x, y) with y counted up from the label's bottom, as DPL rows are."""
    return {(x, picture.height - 1 - y) for y in range(picture.height)
            for x in range(picture.width) if picture.getpixel((x, y))}


def expect(condition, what, failures):
    if not condition:
        failures.append(what)


def right_stream_cases(failures):
    # At 203 dpi a hundredth is 2.03 dots, rounded to the nearest dot: column 17 is dot 35, row 50
    # dot 102. A line, a box, an image and an XOR area over the line and the image.
    rows = ["###.....", "#.#.....", "#......."]  # bottom row first
    body = (b"1X1100000500017L005001\r"          # line at 35,102: 10 x 2 dots
            + b"1X1100000100000B010010001001\r"  # box at 0,20: 20 x 20, borders 2
            + b"1Y1100000000100PLD0001\r"        # image at 203,0
            + b"A1\r1X1100000000100L001001\rA2\r"  # XOR 2 x 2 at 203,0
            + b"121100000020010PELLA\r"          # font 2 at 20,4
            + b"1A3102000500020CODE39\r"           # Code 39: wide 3, narrow 1, 0.20 in high
            + b"1f2200500010010590123412345\r"  # EAN-13 without readable line
            + b"1W1D2200000870032QA,HELLO QR\r\r"   # QR, ECC Q, automatic input
            + b"1W1c44000008700322000000000DM\r"     # Data Matrix ECC 200
            + b"1z0000000870032F3000000PDF 417\r")   # PDF417, security 3
    stream = image(b"PLD0001", rows) + label_stream(body)
    labels = dpl_check.parse_labels(stream, 203, HEAD, 300)
    expect(len(labels) == 1 and labels[0].quantity == 2, "one label of quantity 2", failures)
    label = labels[0]
    drawn = ink(dpl_check.draw(label))
    want = {(x, y) for x in range(35, 45) for y in range(102, 104)}
    want |= {(x, y) for x in range(0, 20) for y in range(20, 40)
             if x < 2 or x >= 18 or y < 22 or y >= 38}
    want |= {(203 + i, r) for r, row in enumerate(rows) for i, c in enumerate(row) if c == "#"}
    want ^= {(x, y) for x in range(203, 205) for y in range(0, 2)}
    expect(drawn == want, "the right stream draws %s more and %s fewer dots than the manual says"
           % (sorted(drawn - want)[:6], sorted(want - drawn)[:6]), failures)
    texts = label.texts
    # Font 2 at 203 dpi: 18 dots high, 10 + 2 across per character.
    expect([t["data"] for t in texts] == ["PELLA"] and texts[0]["box"] == (20, 4, 80, 22),
           "the text and its box: %r" % texts, failures)
    expect([(b["letter"], b["data"], b.get("wide"), b.get("narrow"), b["readable"])
            for b in label.barcodes] == [("A", "CODE39", 3, 1, True),
                                         ("f", "590123412345", 2, 2, False),
                                         ("W1D", "HELLO QR", None, None, False),
                                         ("W1c", "DM", None, None, False),
                                         ("z", "PDF 417", None, None, False)],
           "the barcodes: %r" % label.barcodes, failures)
    expect(label.barcodes[2]["ecc"] == "Q" and label.barcodes[2]["module"] == 4
           and label.barcodes[4]["security"] == 3, "the 2D fields: %r" % label.barcodes[2:],
           failures)
    expect(label.settings["heat"] == 10 and label.settings["speed"] == 4.0
           and label.settings["sensor"] == "gap", "the settings %r" % label.settings, failures)
    # The alternate control codes, and a continuous length that sets the label's length.
    alt = label_stream(b"121100000200010ALT\r").replace(STX, b"~").replace(b"~c0000", b"~c0100")
    labels = dpl_check.parse_labels(alt, 203, HEAD, None, alternate=True)
    expect(len(labels) == 1 and labels[0].length == 203, "alternate codes, 1 inch continuous",
           failures)


# Code 128 records as the manual reads them: (data, text encoded, start subset, FNC1 first).
CODE128 = [
    (b"BABC-123", "ABC-123", "B", False),
    (b"ABC-123", "BC-123", "A", False),        # a first A chooses subset A and is no data
    (b"abc", "abc", "B", False),               # no subset letter: subset B
    (b"C&G0112345678901231", "0112345678901231", "C", True),
    (b"C12345", "12345", "C", False),          # an odd last digit goes in subset B
    (b"B12&D3456&EXY", "123456XY", "B", False),
    (b"AX`a{~\x7f", "X\x00\x01\x1b\x1e\x1f", "A", False),  # subset A's control characters
    (b"B&Ca1", "\x011", "B", False),           # SHIFT: one character of subset A
    (b"B01&G10", "01\x1d10", "B", False),       # a later FNC1 separates fields
]


def code128_cases(failures):
    for data, text, subset, gs1 in CODE128:
        labels = dpl_check.parse_labels(label_stream(b"1e2200500010010" + data + b"\r"), 203,
                                        HEAD, 300)
        got = [(b["text"], b["subset"], b["gs1"]) for b in labels[0].barcodes]
        expect(got == [(text, subset, gs1)], "Code 128 %r reads %r, not %r" % (
            data, got, [(text, subset, gs1)]), failures)


def maxicode_and_switch_cases(failures):
    """A MaxiCode record with its byte count, a 2-digit add-on and the software switches."""
    maxi = b"#2123456789\x1d840\x1d001\x1dMSG"
    body = (b"1U0000000500050%04d" % len(maxi) + maxi + b"\r"
            + b"1M2200500010100" + b"12\r")
    stream = label_stream(body, system=STX + b"V5\r")
    label = dpl_check.parse_labels(stream, 203, HEAD, 300)[0]
    got = [(b["letter"], b.get("mode"), b.get("postal"), b.get("country"), b.get("service"),
            b["data"]) for b in label.barcodes]
    expect(got == [("U", 2, "123456789", "840", "001", "MSG"), ("M", None, None, None, None, "12")],
           "MaxiCode and add-on: %r" % got, failures)
    expect(label.settings["cutter"] and label.settings["present"],
           "STX V5 is the cutter and the present sensor: %r" % label.settings, failures)


# Streams a printer would refuse or print wrongly: (what, stream); each must be refused.
FAULTY = [
    ("an unknown system command", STX + b"Z\r"),
    ("a record before STX L", b"121100000200010X\r"),
    ("a record cut after its rotation", label_stream(b"1\r")),
    ("no E", STX + b"L\r121100000200010X\r"),
    ("an unknown label command", label_stream(b"J12\r")),
    ("heat above 30", label_stream(b"H31\r")),
    ("a row of three digits", label_stream(b"121100000200010X\r".replace(b"0002", b"002"))),
    ("a font record with eee", label_stream(b"121100100200010X\r")),
    ("a width multiplier of 0", label_stream(b"120100000200010X\r")),
    ("a column past the head", label_stream(b"121100000209999X\r")),
    ("a line of width 0", label_stream(b"1X1100000000000L000001\r")),
    ("a box without side borders", label_stream(b"1X1100000000000B010010001\r")),
    ("UPC-A with its check digit", label_stream(b"1B2200500010010036000291452\r")),
    ("EAN-8 of letters", label_stream(b"1G22005000100100ABCDEFG\r")),
    ("POSTNET with a readable line", label_stream(b"1P22005000100101234\r")),
    ("a bar height of 0", label_stream(b"1A3100000100010CODE\r")),
    ("a wide bar narrower than the narrow bar", label_stream(b"1A1302000500020CODE39\r")),
    ("an unloaded image", label_stream(b"1Y1100000000100NONE\r")),
    ("an image row whose count disagrees", STX + b"IDFX\r8002FF\rFFFF\r"),
    ("an image without FFFF", STX + b"IDFX\r8001FF\r"),
    ("an image repeat record before any row", STX + b"IDFX\r0000FF02\rFFFF\r"),
    ("a QR record without data", label_stream(b"1W1d2200000870032\r\r")),
    ("a turned line", label_stream(b"2X1100000000000L005001\r")),
    ("an image in binary PCX", STX + b"IDpX\r"),
    ("a speed the printer lacks", label_stream(b"PZ\r")),
    ("gap media without a sensed length", STX + b"L\rE\r"),
    ("a QR record ended by one CR", label_stream(b"1W1D2200000870032QA,QR\r")),
    ("QR modules of unequal sides", label_stream(b"1W1D2300000870032QA,QR\r\r")),
    ("a QR error correction of X", label_stream(b"1W1D2200000870032XA,QR\r\r")),
    ("Data Matrix of ECC 300", label_stream(b"1W1c44000008700323000000000DM\r")),
    ("PDF417 with a module size", label_stream(b"1z2200000870032F3000000PDF\r")),
    ("PDF417 of 95 rows", label_stream(b"1z0000000870032F3009500PDF\r")),
    ("Code 128 with a function letter past G", label_stream(b"1e2200500010010B&H1\r")),
    ("Code 128 ending in &", label_stream(b"1e2200500010010B12&\r")),
    ("Code 128 subset C of letters", label_stream(b"1e2200500010010CAB\r")),
    ("Code 128 SHIFT in subset C", label_stream(b"1e2200500010010C&C12\r")),
    ("Code 128 of a subset letter only", label_stream(b"1e2200500010010B\r")),
    ("a 2-digit add-on of three digits", label_stream(b"1M2200500010010123\r")),
    ("a MaxiCode byte count that disagrees",
     label_stream(b"1U00000005000500020#212345\x1d840\x1d001\x1dMSG\r")),
    ("MaxiCode mode 4", label_stream(b"1U00000005000500019#412345\x1d840\x1d001\x1dMSG\r")),
    ("MaxiCode mode 2 of a 6-digit postal code",
     label_stream(b"1U00000005000500020#2123456\x1d840\x1d001\x1dMSG\r")),
    ("MaxiCode mode 3 of a 7-character postal code",
     label_stream(b"1U00000005000500021#31234567\x1d276\x1d001\x1dMSG\r")),
    ("MaxiCode with a bar width",
     label_stream(b"1U10000005000500019#212345\x1d840\x1d001\x1dMSG\r")),
    ("STX V with bit 1, which assigns no option", label_stream(b"", system=STX + b"V2\r")),
]


def faulty_stream_cases(failures):
    for what, stream in FAULTY:
        try:
            dpl_check.parse_labels(stream, 203, HEAD, 300 if b"L\rE" not in stream else None)
        except dpl_check.DplError:
            continue
        failures.append("not refused: " + what)


def grid_tolerance_cases(failures):
    """The runner's comparison of shapes allows for the hundredths grid, but a line one grid step
    off must still fail (at 203 dpi a step is two dots, as close as a rounded edge may land)."""
    from PIL import Image, ImageDraw
    import dpl_e2e
    for dpi in (300, 406, 600):
        step = round(dpi / 100)
        page, shifted = Image.new("1", (100, 100), 0), Image.new("1", (100, 100), 0)
        ImageDraw.Draw(page).rectangle([10, 40, 80, 41], fill=1)
        ImageDraw.Draw(shifted).rectangle([10, 40 + step, 80, 41 + step], fill=1)
        missing = dpl_e2e._within(page, shifted, dpl_e2e.grid_tolerance(dpi))
        expect(missing.getbbox(), "at %d dpi a line %d dots off passes" % (dpi, step), failures)


# Data whose CR ended its record, then ended the format (E) and began another (STX L), is
# refused; the alternate control characters are data in a format of standard codes.
injection_cases = hostile_data.injection_case(
    lambda stream: dpl_check.parse_labels(stream, 203, HEAD, 400), dpl_check.DplError,
    (label_stream(b"121100000020010ok^~\r").replace(b"Q0002", b"Q0001"), "ok^~"),
    (label_stream(b"121100000020010ok\rE\r\x02L\r121100000020010x\r").replace(b"Q0002",
                                                                             b"Q0001"),
     "ok\rE\r\x02L\r121100000020010x"))

def main():
    return checker_harness.run("DPL", right_stream_cases, code128_cases, injection_cases,
                               maxicode_and_switch_cases, faulty_stream_cases,
                               grid_tolerance_cases)


if __name__ == "__main__":
    sys.exit(main())
