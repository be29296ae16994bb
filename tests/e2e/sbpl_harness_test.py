"""Checks the SBPL checker itself on hand-written streams: a right stream parses and draws what
the programming reference says the printer prints, and the comparison with a page passes it; each
stream with a known fault is refused or caught.

  sbpl_harness_test.py        exits 0 when every case holds, 77 without PIL."""

import checker_harness
import os
import sys

import sbpl_check
import hostile_data
import zpl_check

HEAD = 832
E = b"\x1b"


def setup(width=80, length=40):
    return (E + b"A" + E + b"A1V%05dH%04d" % (length, width) + E + b"IG1" + E + b"Z"
            + E + b"A" + E + b"#E3" + E + b"Z" + E + b"A" + E + b"CS4" + E + b"Z")


def label_stream(body, width=80, length=40, copies=b"1"):
    return (setup(width, length) + E + b"A" + E + b"A3H+0000V+0000" + body + E + b"Q" + copies
            + E + b"Z")


def gh(x, y, rows):
    """ESC GH of rows given as strings of '#' (black) and '.', one byte across, padded to a
    block of eight rows."""
    rows = rows + ["."] * (-len(rows) % 8)
    data = b"".join(b"%02X" % int("".join("1" if c == "#" else "0" for c in row.ljust(8, ".")), 2)
                    for row in rows)
    return E + b"H%04d" % x + E + b"V%04d" % y + E + b"GH001%03d" % (len(rows) // 8) + data


def ink(image):
    return {(x, y) for y in range(image.height) for x in range(image.width)
            if image.getpixel((x, y))}


def expect(condition, what, failures):
    if not condition:
        failures.append(what)


def right_stream_cases(failures):
    # A line, a box, a graphic and a reverse area over part of them, drawn in command order from
    # the base reference point (2, 1). The graphic in binary form holds the bytes 1B 5A (ESC Z)
    # and 1B 23 23, which must not end the stream or split the command.
    binary = bytes([0x1B, 0x5A, 0x1B, 0x23, 0x23, 0x00, 0x00, 0x81])
    body = (E + b"A3H+0002V+0001" + E + b"H0000" + E + b"V0001" + E + b"FW01H0010"
            + E + b"H0020" + E + b"V0020" + E + b"FW0201V0010H0008"
            + gh(40, 10, ["###.#.#.", "#..###.."]) + E + b"H0050" + E + b"V0000" + E + b"GB001001"
            + binary + E + b"H0000" + E + b"V0000" + E + b"(0005,0003"
            + E + b"H0005" + E + b"V0030" + E + b"%0" + E + b"L0102" + E + b"P02" + E + b"PR"
            + E + b"XMAB C" + E + b"H0010" + E + b"V0005" + E + b"%1" + E + b"B103100*12*"
            + E + b"%0" + E + b"2D30,M,04,1,0" + E + b"DN0005,Q\x1bZ R")
    labels = sbpl_check.parse_labels(label_stream(body, copies=b"000002"), 203, HEAD)
    expect(len(labels) == 1, "one label", failures)
    label = labels[0]
    drawn = ink(sbpl_check.draw(label))
    want = {(x, 2) for x in range(2, 12)}
    want |= {(x, y) for x in range(22, 30) for y in range(21, 31)
             if y < 23 or y >= 29 or x < 23 or x >= 29}
    want |= {(42 + i, 11 + r) for r, row in enumerate(["###.#.#.", "#..###.."])
             for i, c in enumerate(row) if c == "#"}
    want |= {(52 + bit, 1 + row) for row, byte in enumerate(binary) for bit in range(8)
             if byte & (0x80 >> bit)}
    want ^= {(x, y) for x in range(2, 7) for y in range(1, 4)}
    expect(drawn == want, "the right stream draws %s more and %s fewer dots than the reference "
           "says" % (sorted(drawn - want)[:6], sorted(want - drawn)[:6]), failures)
    expect([t["data"] for t in label.texts] == ["AB C"], "the text data", failures)
    # Font XM: a 24 x 24 matrix, two dots between characters, twice as high.
    expect(label.texts and label.texts[0]["box"] == (7, 31, 7 + 4 * 26, 31 + 48),
           "the text box from the font matrix: %s" % (label.texts[0]["box"],), failures)
    expect([(b["type"], b["data"]) for b in label.barcodes] == [("1", "*12*"), ("QR", "Q\x1bZ R")],
           "the barcode data: %s" % [(b["type"], b["data"]) for b in label.barcodes], failures)
    expect(label.barcodes and label.barcodes[0]["rot"] == 1, "the barcode's rotation", failures)
    expect(label.copies == 2 and label.settings.get("darkness") == 3
           and label.settings.get("speed") == 4 and label.settings.get("sensor") == "gap",
           "the quantity and settings: %s, %s" % (label.copies, label.settings), failures)
    expect((label.width, label.length) == (80, 40), "the media size", failures)

    # Turned text boxes: SBPL turns counter-clockwise about the position.
    cell = (20, 24)
    for rot, box in ((0, (100, 50, 144, 74)), (1, (100, 6, 124, 50)), (2, (56, 26, 100, 50)),
                     (3, (76, 50, 100, 94))):
        got = sbpl_check._text_box(100, 50, rot, cell, 1, 1, 2, 2)
        expect(got == box, "text box at rotation %d: %s, not %s" % (rot, got, box), failures)

    # The print mode in a stream of its own holds for the labels after it; the cut count belongs
    # to its label; an EAN-13 with its add-on (ESC B, symbol F) beside it.
    body = (E + b"H0010" + E + b"V0010" + E + b"B302050590123412345" + E + b"H0220" + E
            + b"V0010" + E + b"BF0205012345" + E + b"~A0003")
    stream = (setup(400, 100) + E + b"A" + E + b"PM7" + E + b"Z" + E + b"A" + body + E + b"Q6"
              + E + b"Z" + E + b"A" + E + b"H1" + E + b"V1" + E + b"FW01H0010" + E + b"Q1" + E
              + b"Z")
    try:
        first, second = sbpl_check.parse_labels(stream, 203, HEAD)
        expect((first.cut, second.cut) == (3, None), "the cut counts %s and %s, not 3 and none"
               % (first.cut, second.cut), failures)
        expect(second.settings.get("print mode") == "dispense", "the print mode: %s"
               % second.settings, failures)
        expect([(b["type"], b["data"]) for b in first.barcodes]
               == [("3", "590123412345"), ("F", "12345")],
               "EAN-13 and its add-on: %s" % first.barcodes, failures)
    except (sbpl_check.SbplError, ValueError) as fault:
        failures.append("a cut, a print mode and an add-on refused: %s" % fault)

    # A graphic stored in its own stream (hexadecimal rows under number 7) and recalled twice by
    # the label after it: drawn where each recall stands.
    store = E + b"A" + E + b"CC1" + E + b"GIH001001007" + b"80" * 8 + E + b"Z"
    body = (E + b"CC1" + E + b"H0003" + E + b"V0002" + E + b"GR007" + E + b"H0010" + E
            + b"V0000" + E + b"GR007")
    try:
        label, = sbpl_check.parse_labels(store + label_stream(body), 203, HEAD)
        drawn = ink(sbpl_check.draw(label))
        want = {(3, y) for y in range(2, 10)} | {(10, y) for y in range(8)}
        expect(drawn == want and label.recalled == [7, 7], "the recalled graphic draws %s, "
               "recalls %s" % (sorted(drawn ^ want)[:6], label.recalled), failures)
    except sbpl_check.SbplError as fault:
        failures.append("a stored graphic refused: %s" % fault)

    # The 12 dots/mm OCR-B matrix, the 8-digit media size and a STX/ETX frame.
    stream = (b"\x02" + E + b"A" + E + b"A100400080" + E + b"Z\x03\x02" + E + b"A" + E + b"H1"
              + E + b"V1" + E + b"OB12" + E + b"Q1" + E + b"Z\x03")
    try:
        label = sbpl_check.parse_labels(stream, 305, 1248)[0]
        expect(label.texts[0]["box"] == (1, 1, 65, 37) and label.length == 40,
               "OB at 305 dpi: %s" % (label.texts[0]["box"],), failures)
    except sbpl_check.SbplError as fault:
        failures.append("a framed stream refused: %s" % fault)


# Label bodies with a known fault and what the refusal must name.
FAULTS = [
    (E + b"^XA", "unknown command"),
    (E + b"H0010" + E + b"V0010" + E + b"XQTEXT", "unknown command"),
    (E + b"XMNO PLACE", "without a position"),
    (E + b"H1" + E + b"V1" + E + b"L1301" + E + b"XMX", "enlargement across: 13"),
    (E + b"H1" + E + b"V1" + E + b"%4", "rotation: 4"),
    (E + b"H1" + E + b"V1" + E + b"XBX", "malformed"),
    (E + b"H1" + E + b"V1" + E + b"B313100123456789012", "narrow bar: 13"),
    (E + b"H1" + E + b"V1" + E + b"B3021000123", "12 digits"),
    (E + b"H1" + E + b"V1" + E + b"BJ02100123", "bar code symbol 'J'"),
    (E + b"H1" + E + b"V1" + E + b"B20210012A4", "digits only"),
    (E + b"H1" + E + b"V1" + E + b"B402100123456", "7 digits"),
    (E + b"H1" + E + b"V1" + E + b"B002100A123", "start and stop with A-D"),
    (E + b"H1" + E + b"V1" + E + b"B102100ABC", "start and stop with '*'"),
    (E + b"H1" + E + b"V1" + E + b"BG02100ABC", "start code"),
    (E + b"H1" + E + b"V1" + E + b"FW00H0100", "line width: 0"),
    (E + b"H1" + E + b"V1" + E + b"GH001001FF", "without its ESC Z"),
    (E + b"H1" + E + b"V1" + E + b"GH001001FFFFFFFFFFFFFFZZ", "hexadecimal data"),
    (E + b"H1" + E + b"V1" + E + b"%1" + E + b"FW02H0010", "only the normal direction"),
    (E + b"H1" + E + b"V1" + E + b"2D30,X,04,1,0" + E + b"DN0001,A", "malformed"),
    (E + b"H1" + E + b"V1" + E + b"BK0303400000003ABC", "module pitch: 3"),
    (E + b"H1" + E + b"V1" + E + b"BX01200505000000001" + E + b"DC", "0 data characters"),
    (E + b"#E3", "must be alone"),
    (E + b"H1" + E + b"V1" + E + b"BF02050123456", "2 or 5 digits"),
    (E + b"H1" + E + b"V1" + E + b"BF020501234", "2 or 5 digits"),
    (E + b"H1" + E + b"V1" + E + b"BF02050123", "2 or 5 digits"),
    (E + b"H1" + E + b"V1" + E + b"BF0405012", "narrow bar of 01-03"),
    (E + b"~A00A1", "where a command"),
    (E + b"CC1" + E + b"H1" + E + b"V1" + E + b"GR001", "not stored"),
    (E + b"H1" + E + b"V1" + E + b"GR001", "no memory area"),
    (E + b"CC1" + E + b"GIH001001001" + b"00" * 8, "alone in its data stream"),
    (E + b"H1" + E + b"V1" + E + b"BF020501A", "Bookland add-on takes digits only"),
    (E + b"PM7", "ESC PM must be alone"),
    (E + b"CC3" + E + b"H1" + E + b"V1" + E + b"GR001", "memory area: 3"),
    (E + b"CC1" + E + b"H1" + E + b"V1" + E + b"GR000", "graphic number: 0"),
]


def fault_cases(failures):
    for body, words in FAULTS:
        try:
            sbpl_check.parse_labels(label_stream(body), 203, HEAD)
            failures.append("not refused: %r" % body)
        except sbpl_check.SbplError as fault:
            expect(words in str(fault), "%r refused for %r, not %r" % (body, fault, words),
                   failures)
    for stream, words in (
            (E + b"A" + E + b"A1V00040H0900" + E + b"Z", "label width H: 900"),
            (E + b"A" + E + b"H1" + E + b"V1" + E + b"FW01H0010" + E + b"Q1" + E + b"Z",
             "before any media size"),
            (setup() + E + b"A" + E + b"H1" + E + b"V1" + E + b"FW01H0010" + E + b"Z",
             "no quantity"),
            (setup() + E + b"A" + gh(1, 1, ["#..#"]) + E + b"Z", "no quantity"),
            (E + b"A" + E + b"CC1" + E + b"GIH001001001" + b"80" * 8 + E + b"Z" + setup() + E
             + b"A" + E + b"CC1" + E + b"H1" + E + b"V1" + E + b"GR001" + E + b"Z", "no quantity"),
            (setup() + E + b"A" + E + b"Q0" + E + b"Z", "quantity: 0"),
            (setup() + E + b"A" + E + b"Q1", "without its ESC Z"),
            (setup() + b"Q1", "outside a data stream"),
            (E + b"A" + E + b"#E6" + E + b"Z", "darkness: 6"),
            (E + b"A" + E + b"CS4" + E + b"#E2" + E + b"Z", "must be alone"),
            (E + b"A" + E + b"PM5" + E + b"Z", "print mode 5 is reserved"),
            (E + b"A" + E + b"CC1" + E + b"GIH001001000" + b"00" * 8 + E + b"Z",
             "graphic number: 0"),
            (E + b"A" + E + b"CC1" + E + b"GIH001001001" + b"00" * 8 + E + b"CC1" + E
             + b"GIH001001002" + b"00" * 8 + E + b"Z", "alone in its data stream"),
            (E + b"A" + E + b"PM1" + E + b"CS4" + E + b"Z", "must be alone"),
            (setup() + E + b"A" + E + b"H1" + E + b"V1" + E + b"FW01H0010" + E + b"Q1" + E
             + b"~A0002" + E + b"Z", "after the quantity"),
            (E + b"A" + E + b"A1V00040H0080" + E + b"Q1" + E + b"Z", "set-up command")):
        try:
            sbpl_check.parse_labels(stream, 203, HEAD)
            failures.append("not refused: %r" % stream)
        except sbpl_check.SbplError as fault:
            expect(words in str(fault), "%r refused for %r, not %r" % (stream, fault, words),
                   failures)


def comparison_cases(failures, work):
    """The page comparison passes a graphic printed in place and catches one printed a row low."""
    from PIL import Image
    page = Image.new("L", (40, 24), 255)
    for x, y in ((3, 4), (4, 4), (10, 12), (30, 20)):
        page.putpixel((x, y), 0)
    page_png = os.path.join(work, "page.png")
    page.save(page_png)

    def printed(dy):
        hexrows = b""
        for y in range(24):
            row = "".join("#" if 0 <= y - dy < 24 and page.getpixel((x, y - dy)) == 0 else "."
                          for x in range(40))
            hexrows += b"".join(b"%02X" % int("".join("1" if c == "#" else "0"
                                                       for c in row[k:k + 8]), 2)
                                for k in range(0, 40, 8))
        body = E + b"H0000" + E + b"V0000" + E + b"GH005003" + hexrows
        label = sbpl_check.parse_labels(label_stream(body, 40, 24), 203, HEAD)[0]
        png = os.path.join(work, "label-%d.png" % dy)
        sbpl_check.draw(label).convert("L").point(lambda v: 0 if v else 255).save(png)
        return {"png": png, "width": label.width, "height": label.length}

    diff = os.path.join(work, "diff.png")
    expect(zpl_check.compare(page_png, printed(0), 0, diff) == [], "a right graphic", failures)
    expect(zpl_check.compare(page_png, printed(1), 0, diff) != [], "a graphic a row low",
           failures)


# Data whose ESC ended the item, gave a quantity and began another data stream is refused; the
# alternate codes are data on a printer of standard codes.
TEXT_AT = E + b"H0010" + E + b"V0010" + E + b"XM"
injection_cases = hostile_data.injection_case(
    lambda stream: sbpl_check.parse_labels(stream, 203, HEAD), sbpl_check.SbplError,
    (label_stream(TEXT_AT + b"ok^{}"), "ok^{}"),
    (label_stream(TEXT_AT + b"ok" + E + b"Q999" + E + b"Z" + E + b"A" + TEXT_AT + b"x"),
     ("ok" + "\x1bQ999\x1bZ\x1bA" + TEXT_AT.decode() + "x")))

def main():
    return checker_harness.run("SBPL", right_stream_cases, fault_cases, injection_cases,
                               checker_harness.needs_folder(comparison_cases))


if __name__ == "__main__":
    sys.exit(main())
