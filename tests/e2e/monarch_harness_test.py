"""Checks the MPCL checker itself on hand-written streams: a right stream parses and draws what the
manuals say the printer prints; each stream with a known fault is refused.

  monarch_harness_test.py    exits 0 when every case holds, 77 without PIL."""

import sys

import checker_harness
import monarch_check
from checker_harness import expect

CONTROL = b'{I,C,200,0,5,60,0|}\r\n'
# A graphic: a bitmap row in hexadecimal at row 0, its duplicate one row up, and a run-length row
# (2 black, 3 white, 1 black) at row 2, column 1.
GRAPHIC = (b'{G,7,A,R,G,0,0,0,"PG7"|\r\nB,0,0,H,"F0"|\r\nD,0,1,1|\r\n'
           b'B,2,1,R,"BcA"|\r\n}\r\n')
FIELDS = (b'C,10,20,0,1,1,2,B,L,0,1,"A~034B~126",0|\r\n'
          b'B,3,13,V,40,30,7,2,50,1,L,0|\r\nR,1,"5901234123457"|\r\n'
          b'L,S,5,10,5,30,2,""|\r\nL,S,50,60,70,60,3,""|\r\n'
          b'Q,80,100,90,120,2,""|\r\nG,7,100,200,0,0|\r\n'
          b'X,999,24,0|\r\nR,1,"3074257BF7194E4000001A85"|\r\n')


def stream(fields=FIELDS, batch=b'{B,1,N,2|\r\nE,1,0,1,1,1,1|\r\n}\r\n', graphic=GRAPHIC,
           header=b'{F,1,A,R,G,300,400,"PELLA"|\r\n'):
    return graphic + CONTROL + header + fields + b'}\r\n' + batch


def right_stream_cases(failures):
    labels = monarch_check.parse_labels(stream(), 203)
    expect(len(labels) == 1 and labels[0].quantity == 2, "one label of quantity 2", failures)
    label = labels[0]
    expect(label.settings == {"contrast": 200, "print_adj": 0, "margin_adj": 5, "speed": 60,
                              "feed": 1, "cut": 1, "cut_mult": 1},
           "settings %r" % label.settings, failures)
    text = label.texts[0]
    # Rotation 1 turns the field about its lower left corner to read upwards: 4 cells of 18 dots
    # twice as wide along y, 21 dots high towards the left.
    expect((text["data"], text["rot"], text["box"]) == ('A"B~', 1, (-1, 10, 20, 154)),
           "text field %r" % text, failures)
    barcode = label.barcodes[0]
    expect((barcode["type"], barcode["data"], barcode["x"], barcode["y"]) ==
           ("EAN13", "5901234123457", 30, 40), "bar code field %r" % barcode, failures)
    expect(label.rfid == ["3074257BF7194E4000001A85"], "RFID data %r" % label.rfid, failures)
    want = {(x, 5 + y) for x in range(10, 30) for y in range(2)}            # horizontal line
    want |= {(60 + x, y) for x in range(3) for y in range(50, 70)}         # vertical line
    box = {(x, y) for x in range(100, 120) for y in range(80, 90)}
    want |= box - {(x, y) for x in range(102, 118) for y in range(82, 88)}  # border of 2
    want |= {(200 + x, 100 + y) for x in range(4) for y in (0, 1)}          # hex row, duplicate
    want |= {(201 + x, 102) for x in (0, 1, 5)}                             # run-length row
    drawn = checker_harness.ink_from_bottom(monarch_check.draw(label))
    expect(drawn == want, "drawn dots differ: missing %s, extra %s" % (
        sorted(want - drawn)[:6], sorted(drawn - want)[:6]), failures)


# Faulty streams: (what, stream, a word the refusal must name, so that each row is refused by
# its own check and not by another fault the stream happens to carry).
FAULTY = [
    ("a field without its vertical bar", stream(fields=b'L,S,5,10,5,30,2,""\r\n'),
     "vertical bar"),
    ("an unknown field", stream(fields=b'Z,1,2|\r\n'), "unknown field"),
    ("an unknown packet", b'{Z,1|}\r\n', "unknown packet"),
    ("an empty packet", b'{}\r\n' + stream(), "empty packet"),
    ("bytes between packets", b'junk' + stream(), "outside a packet"),
    ("a packet without its closing brace", b'{F,1,A,R,G,300,400,"P"|\r\n', "closing brace"),
    ("a packet inside a packet", b'{F,1,A,R,G,300,400,"P"|{B,1,N,1|}}\r\n', "inside the packet"),
    ("a grave accent outside a string", stream(fields=b'`note`L,S,5,10,5,30,2,""|\r\n'),
     "outside a string"),
    ("text that is not a quoted string", stream(fields=b'C,10,20,0,1,1,1,B,L,0,0,A,0|\r\n'),
     "quoted string"),
    ("a text field short of a parameter", stream(fields=b'C,10,20,0,1,1,1,B,L,0,"A",0|\r\n'),
     "parameters"),
    ("a tilde code of two digits", stream(fields=b'C,10,20,0,1,1,1,B,L,0,0,"~94",0|\r\n'),
     "three digits"),
    ("a tilde code above 255", stream(fields=b'C,10,20,0,1,1,1,B,L,0,0,"~300",0|\r\n'),
     "three digits"),
    ("a configuration packet other than print control", b'{I,A,0,0,0|}\r\n' + stream(),
     "configuration packet"),
    ("contrast out of range", stream().replace(b"I,C,200", b"I,C,700"), "contrast"),
    ("a speed that is no speed code", stream().replace(b",60,0|}", b",50,0|}"), "speed code"),
    ("a printhead width", stream().replace(b",60,0|}", b",60,1|}"), "printhead width"),
    ("a text font the printer lacks", stream(fields=b'C,10,20,0,9,1,1,B,L,0,0,"A",0|\r\n'),
     "text font"),
    ("a magnification of 8", stream(fields=b'C,10,20,0,1,8,1,B,L,0,0,"A",0|\r\n'),
     "magnification"),
    ("a row past the head's range", stream(fields=b'L,S,3300,10,3300,30,2,""|\r\n'), "row"),
    ("a line 100 dots thick", stream(fields=b'L,S,5,10,5,30,100,""|\r\n'), "thickness"),
    ("a dashed line", stream(fields=b'L,S,5,10,5,30,2,"A"|\r\n'), "pattern"),
    ("a diagonal line", stream(fields=b'L,S,5,10,9,30,2,""|\r\n'), "neither"),
    ("a box turned inside out", stream(fields=b'Q,80,100,70,120,2,""|\r\n'), "not above"),
    ("a box with a pattern", stream(fields=b'Q,80,100,90,120,2,"A"|\r\n'), "pattern"),
    ("a line past the format", stream(fields=b'L,S,5,10,5,500,2,""|\r\n'), "reaches past"),
    ("a bar code without its data", stream(fields=b'B,3,13,V,40,30,7,2,50,1,L,0|\r\n'),
     "without its data"),
    ("a bar code font the checker does not know",
     stream(fields=b'B,3,9,V,40,30,9,2,50,8,L,0|\r\nR,1,"A"|\r\n'), "bar code font"),
    ("bar code data longer than its field",
     stream(fields=b'B,3,2,V,40,30,8,2,50,8,L,0|\r\nR,1,"ABC"|\r\n'), "fixed data of 3"),
    ("text on a Code 128", stream(fields=b'B,3,9,V,40,30,8,2,50,1,L,0|\r\nR,1,"ABC"|\r\n'),
     "only UPC and EAN"),
    ("a field number used twice",
     stream(fields=b'B,3,9,V,40,30,8,2,50,8,L,0|\r\nR,1,"A"|\r\n'
                   b'B,3,9,V,60,30,8,2,50,8,L,0|\r\nR,1,"B"|\r\n'), "used twice"),
    ("an option other than fixed data",
     stream(fields=b'B,3,9,V,40,30,8,2,50,8,L,0|\r\nR,4,3,1,3,1,1|\r\n'), "option 4"),
    ("fixed data without a field before it", stream(fields=b'R,1,"A"|\r\n'),
     "without a bar code"),
    ("fixed data given twice",
     stream(fields=b'B,3,9,V,40,30,8,2,50,8,L,0|\r\nR,1,"A"|\r\nR,1,"B"|\r\n'),
     "without a bar code"),
    ("RFID data short of a 96-bit EPC",
     stream(fields=b'X,999,24,0|\r\nR,1,"3074257BF7194E40"|\r\n'), "96-bit EPC"),
    ("RFID data that is not hexadecimal",
     stream(fields=b'X,999,24,0|\r\nR,1,"3074257BF7194E4000001A8G"|\r\n'), "96-bit EPC"),
    ("an RFID field without its data", stream(fields=b'X,999,24,0|\r\n'), "96-bit EPC"),
    ("RFID data in ASCII", stream(fields=b'X,999,12,1|\r\nR,1,"ABCDEFGHIJKL"|\r\n'),
     "data type"),
    ("a graphic numbered 0",
     stream(graphic=b'{G,0,A,R,G,0,0,0,"PG0"|B,0,0,H,"F0"|}'), "graphic number"),
    ("a graphic field of graphic 0", stream(fields=b'G,0,100,200,0,0|\r\n'), "graphic number"),
    ("a graphic never defined", stream(graphic=b""), "not defined"),
    ("a graphic turned", stream(fields=b'G,7,100,200,0,1|\r\n'), "graphic rotation"),
    ("a graphic dot past the format", stream(fields=b'G,7,100,398,0,0|\r\n'), "past the"),
    ("a duplicate before any bitmap", stream(graphic=b'{G,7,A,R,G,0,0,0,"P"|D,0,1,1|}'),
     "before any bitmap"),
    ("a bitmap row that is not hexadecimal",
     stream(graphic=b'{G,7,A,R,G,0,0,0,"P"|B,0,0,H,"0G"|}'), "not hexadecimal"),
    ("a run-length row with a digit",
     stream(graphic=b'{G,7,A,R,G,0,0,0,"P"|B,0,0,R,"A2"|}'), "run-length"),
    ("a bitmap row below the graphic",
     stream(graphic=b'{G,7,A,R,G,0,0,0,"P"|B,0,0,H,"F0"|N,1,1,H,"F0"|}'), "below"),
    ("a line field in a graphic packet",
     stream(graphic=b'{G,7,A,R,G,0,0,0,"P"|L,S,5,10,5,30,2,""|}'), "unknown field"),
    ("a graphic name of nine characters",
     stream(graphic=b'{G,7,A,R,G,0,0,0,"PELLA1234"|B,0,0,H,"F0"|}'), "more than 8"),
    ("a format in English units", stream(header=b'{F,1,A,R,E,300,400,"PELLA"|\r\n'), "units"),
    ("a format wider than the head", stream(header=b'{F,1,A,R,G,300,900,"PELLA"|\r\n'),
     "format width"),
    ("a batch of an undefined format", stream(batch=b'{B,2,N,1|}\r\n'), "not defined"),
    ("a quantity of 1000", stream(batch=b'{B,1,N,1000|}\r\n'), "quantity"),
    ("batch data for a field", stream(batch=b'{B,1,N,1|3,"AB"|}\r\n'), "batch data"),
    ("a batch control field of three parameters", stream(batch=b'{B,1,N,1|E,0,0,1|}\r\n'),
     "4 to 9"),
    ("a cut mode of 3", stream(batch=b'{B,1,N,1|E,0,0,1,1,3,1|}\r\n'), "cut mode"),
    ("a format never printed", stream(batch=b""), "never printed"),
]


# Data that ended its string, its field or its packet: the packet's own characters act where
# they stand, quoted or not.
INJECTED = [
    ("a bar in a text", stream(fields=b'C,10,20,0,1,1,2,B,L,0,1,"A|B",0|\r\n'), "'|'"),
    ("a packet's end and a batch in a text",
     stream(fields=b'C,10,20,0,1,1,2,B,L,0,1,"A}{B,1,N,9|}{",0|\r\n'), "'}'"),
    ("a caret in bar code data",
     stream(fields=b'B,3,3,V,40,30,8,2,50,8,L,0|\r\nR,1,"A^B"|\r\n'), "'^'"),
    ("a line feed in a text", stream(fields=b'C,10,20,0,1,1,2,B,L,0,1,"A\nB",0|\r\n'),
     "'\\n'"),
]


def tilde_code_cases(failures):
    """Tilde codes read back as the characters they stand for, framing characters included."""
    labels = monarch_check.parse_labels(stream(
        fields=b'C,10,20,0,1,1,2,B,L,0,1,"~123~124~125~094~013~034~126",0|\r\n'), 203)
    texts = [t["data"] for t in labels[0].texts]
    expect(texts == ['{|}^\r"~'], "texts %r" % texts, failures)
    # Code 128: FNC1 after a change to subset A, FNC4 in subset A, then in subset B again.
    labels = monarch_check.parse_labels(stream(
        fields=b'B,3,20,V,40,30,8,2,50,8,L,0|\r\nR,1,"A~133~134~133~132B~132~129"|\r\n'), 203)
    barcodes = [b["data"] for b in labels[0].barcodes]
    fnc = monarch_check.FNC
    expect(barcodes == ["A" + fnc[1] + fnc[4] + "B" + fnc[4] + fnc[2]], "barcodes %r" % barcodes,
           failures)


def faulty_stream_cases(failures):
    checker_harness.refusals(failures, lambda data: monarch_check.parse_labels(data, 203),
                             monarch_check.MonarchError, FAULTY + INJECTED)
    checker_harness.refusals(failures, lambda data: monarch_check.parse_labels(data, 600),
                             monarch_check.MonarchError,
                             [("a resolution no model has", stream(), "600 dpi")])


def main():
    return checker_harness.run("MPCL", right_stream_cases, tilde_code_cases, faulty_stream_cases)


if __name__ == "__main__":
    sys.exit(main())
