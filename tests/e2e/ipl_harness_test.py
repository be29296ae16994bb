"""Checks the IPL checker itself on hand-written streams: a right stream, in control bytes and in
the printable names of the control bytes, parses and draws what the manual says the printer
prints; each stream with a known fault is refused naming it.

  ipl_harness_test.py        exits 0 when every case holds, 77 without PIL."""

import checker_harness
import sys

import ipl_check
import hostile_data

HEAD = 832


def stream(fields, print_body=b"\x1e1\x17", end=b"\x03"):
    """A job in control bytes: advanced and program mode, format 1 with the fields (each its own
    message), R, then format 1 selected and its data cleared, and a message of the print body."""
    body = b"\x02\x1bC\x03\x02\x1bP\x03\x02E1;F1\x03"
    body += b"".join(b"\x02" + f + b"\x03" for f in fields)
    return body + b"\x02R\x03\x02\x1bE1\x18\x03\x02" + print_body + end


def names(raw):
    """The same job with every control byte written as its printable name."""
    out = raw
    for name, byte in (("STX", 2), ("ETX", 3), ("ESC", 0x1B), ("CAN", 0x18), ("RS", 0x1E),
                       ("ETB", 0x17)):
        out = out.replace(bytes([byte]), b"<%s>" % name.encode())
    return out


def ink(image):
    return {(x, y) for y in range(image.height) for x in range(image.width)
            if image.getpixel((x, y))}


def expect(condition, what, failures):
    if not condition:
        failures.append(what)


# A direct graphic: origin x 40, y 20 (the first dot of each column at y 20, the next above it);
# column 40: 3 black dots then white; column 41: the manual's raw form, dots 0 and 2 (0x85);
# column 42: white 1, black 2; then column 42 repeated twice (43 and 44); end of bitmap.
GRAPHIC = (b"\x02\x1bg0\x21\xa8\x94" + b"\x25\x83\x22" + b"\x27\x85\x22" + b"\x26\x81\x82\x22"
           + b"\x24\x82" + b"(\x03")
GRAPHIC_DOTS = ({(40, 20), (40, 19), (40, 18), (41, 20), (41, 18)}
                | {(x, y) for x in (42, 43, 44) for y in (19, 18)})


def right_stream_cases(failures):
    fields = [b"L1;o2,2;f0;l10;w1", b"W2;o20,20;f0;l10;h10;w2",
              b"H3;o5,30;f0;c0;h2;w1;d3,A;B<C>", b"B4;o50,5;f0;c0,0;h20;w2;i1;d3,CODE39"]
    raw = stream(fields, b"\x1e3" + GRAPHIC[1:-1] + b"\x17")
    for form, data in (("control bytes", raw), ("printable names", names(raw))):
        try:
            labels = ipl_check.parse_labels(data, 203, HEAD)
        except ipl_check.IplError as fault:
            failures.append("%s: the right stream is refused: %s" % (form, fault))
            continue
        expect(len(labels) == 1, "%s: one label" % form, failures)
        label = labels[0]
        want = {(x, 2) for x in range(2, 12)}
        want |= {(x, y) for x in range(20, 30) for y in range(20, 30)
                 if x < 22 or x >= 28 or y < 22 or y >= 28}
        want |= GRAPHIC_DOTS
        drawn = ink(ipl_check.draw(label, 100, 60))
        expect(drawn == want, "%s: %s more and %s fewer dots than the manual says" % (
            form, sorted(drawn - want)[:6], sorted(want - drawn)[:6]), failures)
        # Fixed data is the message's last command: the semicolon and angle brackets in it are
        # data.
        expect([t["data"] for t in label.texts] == ["A;B<C>"], "%s: the H data %r" % (
            form, [t["data"] for t in label.texts]), failures)
        # The 7 x 9 font's 9-dot cell, twice as high (h2), once across: 6 characters.
        expect(label.texts and label.texts[0]["box"] == (5, 30, 5 + 6 * 9, 48),
               "%s: the H box from the font cell" % form, failures)
        expect([(b["type"], b["variant"], b["data"]) for b in label.barcodes]
               == [(0, 0, "CODE39")], "%s: the B selection and data" % form, failures)
        expect(label.copies == 3, "%s: RS 3 copies, not %s" % (form, label.copies), failures)

    # A number past 127 takes a high-order byte (bits 7-13) before its low-order byte: origin x
    # 0x41 0x84 is 132.
    dots = set()
    ipl_check.parse_direct_graphic(b"\x21\x41\x84\x94\x25\x81\x22(", 0, dots)
    expect(dots == {(132, 20)}, "two-byte origin x: dots %s, not at 132,20" % sorted(dots),
           failures)

    # Turned text boxes: the field turns counter-clockwise about its origin.
    cell = (9, 9)
    for direction, box in ((0, (100, 50, 118, 59)), (1, (100, 32, 109, 50)),
                           (2, (82, 41, 100, 50)), (3, (91, 50, 100, 68))):
        got = ipl_check._text_box(100, 50, direction, cell, 1, 1, 2)
        expect(got == box, "text box at direction %d: %s, not %s" % (direction, got, box),
               failures)


# Streams with a known fault and what the refusal must name.
FAULTS = [
    (b"E1;F1", "outside a message"),
    (stream([b"H1;o5,5;f0;c0;h1;w1;d3,X"]).replace(b"\x02\x1bC\x03", b""), "advanced mode"),
    (stream([b"H1;o5,5;f4;c0;h1;w1;d3,X"]), "f field direction"),
    (stream([b"H1;o5,5;f0;c9;h1;w1;d3,X"]), "c font"),
    (stream([b"B1;o5,5;f0;c2,7;h9;w1;d3,12"]), "variant"),
    (stream([b"B1;o5,5;f0;c77;h9;w1;d3,12"]), "bar code selection"),
    (stream([b"H1;o5,5;d5,X"]), "data source"),
    (stream([b"H1;o5,5;d3,X", b"H1;o9,9;d3,Y"]), "used twice"),
    (stream([b"H1;o5,5;q7;d3,X"]), "'q7'"),
    (stream([b"H200;o5,5;d3,X"]), "field number"),
    (stream([b"L1;o5,5;l0;w1"]), "L l"),
    (stream([b"H1;o5,5;d3,X"], b"\x1e0\x17"), "RS quantity"),
    (stream([b"H1;o5,5;d3,X"], b"\x1bE2\x17"), "never saved"),
    (stream([b"H1;o5,5;d3,X"], b"\x1bX\x17"), "ESC b'X'"),
    (stream([b"H1;o5,5;d3,X"], b"\x1bg0\x21\x80\x80\x25\x83\x22\x17"), "0x17"),
    (stream([b"H1;o5,5;d3,X"], b"\x1bg0\x25\x83\x22(\x17"), "before the origin"),
    (stream([b"H1;o5,5;d3,X"], b"\x1bg0\x21\x80\x80\x24\x82(\x17"), "repeat"),
    (stream([b"H1;o5,5;d3,X"], b"\x1bg0\x21\x80\x80\x25\x83(\x17"), "end of line"),
    (stream([b"H1;o5,5;d3,X"], b"\x1bg0\x21\x80\x80\x25\x83\x22("), "never printed"),
    (stream([b"H1;o5,5;d3,X"], b"\x1bg0\x21\x80\x80\x25\x7f\xff\x81\x22(\x17"),
     "longer than 8191"),
    (stream([b"H1;o5,5;d3,X"], b"\x17", b""), "no ETX"),
    (b"\x02\x1bC\x03\x02\x1bP\x03\x02E1;F1\x03", "ends in program mode"),
]


def fault_cases(failures):
    for data, needle in FAULTS:
        for form, raw in (("bytes", data), ("names", names(data))):
            try:
                ipl_check.parse_labels(raw, 203, HEAD)
            except ipl_check.IplError as fault:
                if needle not in str(fault):
                    failures.append("%s %r: refused as %r, not for %r" % (form, raw[-40:],
                                                                          str(fault), needle))
                continue
            failures.append("%s %r: accepted, but it holds a fault (%s)" % (form, raw[-40:],
                                                                            needle))


# Data whose ETX ended its message and whose STX began a field of its own is refused, and so is
# data naming ETX (<ETX>), which the printer reads as the byte; ; is data in fixed data.
injection_cases = hostile_data.injection_case(
    lambda stream: ipl_check.parse_labels(stream, 203, HEAD), ipl_check.IplError,
    (stream([b"H1;o5,5;f0;c0;h1;w1;d3,ok;R;>"]), "ok;R;>"),
    (stream([b"H1;o5,5;f0;c0;h1;w1;d3,ok<ETX><STX>H2;o5,40;f0;c0;h1;w1;d3,x"]),
     "ok<ETX><STX>H2;o5,40;f0;c0;h1;w1;d3,x"))

def main():
    return checker_harness.run("IPL", right_stream_cases, fault_cases, injection_cases)


if __name__ == "__main__":
    sys.exit(main())
