"""Checks the Domino checker itself on hand-written streams: a right stream parses, its headers read
as the field encoding's own examples say, and it draws its graphic dot for dot; each stream with a
known fault is refused.

  domino_harness_test.py        exits 0 when every case holds, 77 without PIL."""

import checker_harness
import sys

import domino_check

HEAD = 406


def header(counter=(0, 0, b"000000000", 0, 0), barcode1=(0, 0, b"D", b"000"),
           barcode2=(0, 0, b"D", b"000"), text=(0, 0), name=b""):
    """A header written field by field from the layout."""
    start, width, step, a, b = counter
    h = bytes([start, width]) + step + bytes([a & 0xFF, b])
    for s, length, kind, number in (barcode1, barcode2):
        h += bytes([s, length]) + kind + number
    h += bytes(text) + b"\0\0"
    if len(name) > 20:
        name = name[:20] + b"\n" + name[20:]
    return h + name + b"\n\r"


def text(x, y, head, message, rot=0, font=2):
    return b"\x1bT%d,%d,%d,%d,1,1,%d,%d\r" % (x, y, rot, font, len(head), len(message)) + \
        head + message


def label_stream(body, width=80, length=40, copies=1):
    return b"\x1bL%d,%d,0,0,3,5\r" % (width, length) + body + b"\x1bP%d\r" % copies


def expect(condition, what, failures):
    if not condition:
        failures.append(what)


def right_stream_cases(failures):
    # The encoding's examples: Batch {I:1,4,1,0,0}; a date text DD.OO.YY; {FX:Name,3}; a second
    # barcode 123, C, 5. The graphic's bytes hold CR and ESC; they go as hex digits.
    rows = [b"\x1b\x0d", b"\x80\x01"]
    body = (text(2, 3, header(counter=(7, 4, b"000000001", 0, 0)), b"Batch 0001")
            + text(2, 20, header(text=(1, 8)), b"EF.GH.IJ", rot=1, font=1)
            + text(40, 3, header(text=(1, 3), name=b"Name"), b"   ")
            + text(40, 20, header(barcode2=(1, 3, b"C", b"005")), b"123")
            + b"\x1bG10,30,2,2\r" + b"".join(rows).hex().encode())
    labels = domino_check.parse_labels(label_stream(body, copies=3), HEAD)
    expect(len(labels) == 1 and labels[0].copies == 3, "one label of 3 copies", failures)
    label = labels[0]
    fields = [t["header"] for t in label.texts]
    expect(fields[0] == {"counter": {"start": 7, "width": 4, "text": b"0001", "step": 1,
                                     "a": 0, "b": 0}}, "the counter: %s" % fields[0], failures)
    expect(fields[1] == {"text": {"start": 1, "length": 8, "text": b"EF.GH.IJ"}},
           "the date text: %s" % fields[1], failures)
    expect(fields[2] == {"fill": {"start": 1, "width": 3, "name": "Name"}},
           "the fill: %s" % fields[2], failures)
    expect(fields[3] == {"barcode2": {"start": 1, "length": 3, "text": b"123", "type": "C",
                                      "number": 5}}, "the second barcode: %s" % fields[3],
           failures)
    # Font 2: 16 dots high, 12 across; font 1 turned to read upwards from its reference point.
    expect(label.texts[0]["box"] == (2, 3, 2 + 10 * 12, 19), "the counter text's box %s"
           % (label.texts[0]["box"],), failures)
    expect(label.texts[1]["box"] == (2, 20 - 8 * 6, 9, 20), "the turned text's box %s"
           % (label.texts[1]["box"],), failures)
    image = domino_check.draw(label)
    drawn = {(x, y) for y in range(image.height) for x in range(image.width)
             if image.getpixel((x, y))}
    want = {(10 + b * 8 + bit, 30 + r) for r, row in enumerate(rows) for b, byte in enumerate(row)
            for bit in range(8) if byte & (0x80 >> bit)}
    expect(drawn == want, "the graphic draws %s more and %s fewer dots" % (
        sorted(drawn - want)[:6], sorted(want - drawn)[:6]), failures)
    # The options record: its five numbers are the label's options.
    options = domino_check.parse_labels(label_stream(b"\x1bM1,0,1,25,8300\r"), HEAD)[0].options
    expect(options == {"trigger": 1, "repeat": 0, "direction": 1, "delay": 25, "pitch": 8300},
           "the options: %s" % options, failures)
    # A fill name of 25 characters is split after 20 by an LF.
    long_name = label_stream(text(0, 0, header(text=(1, 2), name=b"A" * 25), b"  "))
    expect(domino_check.parse_labels(long_name, HEAD)[0].texts[0]["header"]["fill"]["name"]
           == "A" * 25, "a long fill name", failures)


# Streams the checker must refuse, with a word of the message it must give.
FAULTS = [
    (b"\x1bL80,40,0,0,3,5\r\x1bP1\r junk", "outside a record"),
    (label_stream(b"\x1bQ1\r"), "unknown record"),
    (label_stream(b"\x1bG0,0,1\r00"), "numbers"),
    (b"\x1bL80,40,0,0,9,5\r\x1bP1\r", "speed"),
    (b"\x1bL80,40,0,0,3,0\r\x1bP1\r", "density"),
    (b"\x1bL80,40,0,0,3,5\r", "ends inside a label"),
    (label_stream(b"\x1bM2,0,0,0,0\r"), "trigger"),
    (label_stream(b"\x1bM0,0,0,0,8301\r"), "pitch"),
    (b"\x1bM0,0,0,0,0\r", "outside a label"),
    (b"\x1bG0,0,1,1\r00", "outside a label"),
    (b"\x1bL80,40,0,0,3,5\r\x1bG0,0,1,4\r00", "bytes of rows"),
    (label_stream(b"\x1bG0,0,60,1\r" + b"00" * 60), "bytes across"),
    (label_stream(b"\x1bG0,0,1,1\r\x1b\x0d"), "not hex digits"),
    (label_stream(text(0, 0, header(), b"x", rot=4)), "rotation"),
    (label_stream(text(0, 0, header(), b"x", font=4)), "font"),
    (label_stream(text(0, 0, header()[:30], b"x")), "header length"),
    (label_stream(text(0, 0, header(counter=(2, 4, b"000000001", 0, 0)), b"0001")),
     "outside the message"),
    (label_stream(text(0, 0, header(counter=(1, 4, b"00000000x", 0, 0)), b"0001")), "digits"),
    (label_stream(text(0, 0, header(counter=(1, 4, b"000000000", 0, 0)), b"0001")), "step 0"),
    (label_stream(text(0, 0, header(barcode1=(0, 0, b"C", b"005")), b"x")),
     "without a place"),
    (label_stream(text(0, 0, header(text=(0, 3)), b"abc")), "without a start"),
    (label_stream(text(0, 0, header()[:-1] + b"\n", b"x")), "LF CR"),
    (label_stream(text(0, 0, header(text=(1, 2), name=b"N"), b"ab")), "area of spaces"),
    (label_stream(text(0, 0, header()[:27] + b"\x01\0\n\r", b"x")), "not zero"),
    # Data that would reach the coder as its own records: ESC and CR in a message.
    (label_stream(text(0, 0, header(), b"a\x1bP99\rb")), "control byte 0x1B"),
    (label_stream(text(0, 0, header(), b"a\rb")), "control byte 0x0D"),
]


def fault_cases(failures):
    for stream, word in FAULTS:
        try:
            domino_check.parse_labels(stream, HEAD)
            failures.append("not refused (%s): %r" % (word, stream[:60]))
        except domino_check.DominoError as fault:
            if word not in str(fault):
                failures.append("refused for %r, not %r" % (str(fault), word))


def main():
    return checker_harness.run("Domino", right_stream_cases, fault_cases)


if __name__ == "__main__":
    sys.exit(main())
