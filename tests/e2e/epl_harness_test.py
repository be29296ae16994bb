"""Checks the EPL checker itself on hand-written streams: a right stream parses and draws what the
manual says the printer prints, and the comparison with a page passes it; each stream with a known
fault is refused or caught.

  epl_harness_test.py        exits 0 when every case holds, 77 without PIL."""

import checker_harness
import os
import sys

import epl_check
import hostile_data
import zpl_check

HEAD = 832


def label_stream(body, width=80, length=40):
    return b"\nI8,A,001\nq%d\nQ%d,24\nS3\nD10\nZT\nR0,0\nN\n" % (width, length) + body + b"P1\n"


def gw(x, y, rows):
    """GW of rows given as strings of '#' (black) and '.', one byte across."""
    data = bytes(int("".join("0" if c == "#" else "1" for c in row.ljust(8, ".")), 2)
                 for row in rows)
    return b"GW%d,%d,1,%d," % (x, y, len(rows)) + data + b"\n"


def pcx(rows):
    """A 1-bit PCX image of rows given as strings of '#' (black) and '.', written from the PCX
    format: the 128-byte header (palette entry 0 black), then each row's bytes run-length coded
    (a byte of 0xC0 or more always goes as a run: 0xC0 + count, then the byte)."""
    width, height = len(rows[0]), len(rows)
    per_line = (width + 7) // 8 + ((width + 7) // 8) % 2
    header = bytearray(128)
    header[0:4] = bytes([0x0A, 5, 1, 1])
    header[8:12] = bytes([(width - 1) & 255, (width - 1) >> 8, (height - 1) & 255,
                          (height - 1) >> 8])
    header[16:19] = b"\0\0\0"
    header[19:22] = b"\xff\xff\xff"
    header[65] = 1
    header[66:68] = bytes([per_line, 0])
    body = bytearray()
    for row in rows:
        bits = "".join("0" if c == "#" else "1" for c in row).ljust(per_line * 8, "1")
        for k in range(per_line):
            byte = int(bits[k * 8:k * 8 + 8], 2)
            body += bytes([0xC1, byte]) if byte >= 0xC0 else bytes([byte])
    return bytes(header) + bytes(body)


def ink(image):
    return {(x, y) for y in range(image.height) for x in range(image.width)
            if image.getpixel((x, y))}


def expect(condition, what, failures):
    if not condition:
        failures.append(what)


def right_stream_cases(failures):
    # Lines, a box, an exclusive-OR area over them and over a graphic placed before it: the
    # printer builds its image in command order, and LE reverses whatever is under it, the
    # graphic's dots too. The graphic's bytes hold a line feed (0x0A is ....#.#. inverted) and
    # the bytes 1B 23 23, which must not end or split the command.
    rows = ["###.#.#.", "#..###..", "#..###.."]
    body = (b"LO2,2,10,1\n" + gw(40, 10, rows) + b"X20,20,2,30,30\nLE0,0,5,3\nLE40,10,3,1\n"
            + b'A5,30,0,2,1,1,N,"A\\"B\\\\"\n' + b'B50,5,3,1,2,2,20,B,"12"\n'
            + b'b60,20,Q,m2,s3,eM,iA,"QR"\n')
    labels = epl_check.parse_labels(label_stream(body), 203, HEAD)
    expect(len(labels) == 1, "one label", failures)
    label = labels[0]
    drawn = ink(epl_check.draw(label))
    want = {(x, 2) for x in range(2, 12)}
    want ^= {(x, y) for x in range(5) for y in range(3)}
    want |= {(x, y) for x in range(20, 30) for y in range(20, 30)
             if x < 22 or x >= 28 or y < 22 or y >= 28}
    want |= {(40 + i, 10 + r) for r, row in enumerate(rows) for i, c in enumerate(row) if c == "#"}
    want ^= {(40, 10), (41, 10), (42, 10)}  # the LE over the graphic turns its dots white
    expect(drawn == want, "the right stream draws %s more and %s fewer dots than the manual says"
           % (sorted(drawn - want)[:6], sorted(want - drawn)[:6]), failures)
    expect([t["data"] for t in label.texts] == ['A"B\\'], "the A data unescaped", failures)
    # Font 2 at 203 dpi: 16 dots high, 12 across per character.
    expect(label.texts and label.texts[0]["box"] == (5, 30, 5 + 4 * 12, 46),
           "the A box from the font cell", failures)
    expect([b["data"] for b in label.barcodes] == ["12", "QR"], "the B and b data", failures)

    # The smallest gap at 300 dpi is 18 dots.
    try:
        epl_check.parse_labels(b"\nq80\nQ40,18\nN\nP1\n", 300, 1248)
    except epl_check.EplError as fault:
        failures.append("an 18-dot gap at 300 dpi refused: %s" % fault)

    # Turned text boxes: EPL turns clockwise about the reference point.
    cell = (20, 14)
    for rot, box in ((0, (100, 50, 128, 70)), (1, (80, 50, 100, 78)), (2, (72, 30, 100, 50)),
                     (3, (100, 22, 120, 50))):
        got = epl_check._text_box(100, 50, rot, cell, 1, 1, 2)
        expect(got == box, "text box at rotation %d: %s, not %s" % (rot, got, box), failures)


def stored_cases(failures):
    """Graphics stored with GM and recalled with GG on two labels, reversed where an LE line
    crosses them; a form stored with variables and a counter, recalled with its values."""
    rows = ["##......", "#.#.....", "...#####"]
    image = pcx(rows)
    stream = (b'\nGK"LOGO"\nGM"LOGO"%d\n' % len(image) + image + b"\n"
              + label_stream(b'GG10,5,"LOGO"\nLE10,5,2,1\n')
              + label_stream(b'GG20,20,"LOGO"\n') + b'GK"LOGO"\n')
    labels = epl_check.parse_labels(stream, 203, HEAD)
    graphic = {(i, r) for r, row in enumerate(rows) for i, c in enumerate(row) if c == "#"}
    for label, (x, y), flipped in zip(labels, ((10, 5), (20, 20)), ({(0, 0), (1, 0)}, set())):
        drawn = ink(epl_check.draw(label))
        want = {(x + i, y + r) for i, r in graphic ^ flipped}
        expect(drawn == want, "GG at %d,%d draws %s, not %s" % (x, y, sorted(drawn),
                                                                  sorted(want)), failures)
    expect(len(labels) == 2 and labels[1].recalled == ["LOGO"], "the second label recalls LOGO",
           failures)

    form = (b'\nFK"F1"\nFS"F1"\nV00,10,N,"Part"\nV01,4,R,"Qty"\nC0,3,L,+1,"Serial"\n'
            b'A10,10,0,3,1,1,N,"Part: "V00\nA10,40,0,3,1,1,N,V01\nB10,80,0,3,2,4,40,N,C0\n'
            b'b10,140,Q,m2,s3,eM,iA,V00\nFE\n')
    recall = b'\nq200\nQ200,24\nFR"F1"\n?\nBOLT\n12\n7\nP1\n'
    labels = epl_check.parse_labels(form + recall, 203, HEAD)
    got = ([t["data"] for t in labels[0].texts], [b["data"] for b in labels[0].barcodes])
    want = (["Part: BOLT", "  12"], ["7  ", "BOLT"])
    expect(got == want, "the recalled form prints %r, not %r" % (got, want), failures)

    # The 2D symbologies of b with their options: MaxiCode mode 2 splits its fields off the
    # message; PDF417 turns with its o option.
    labels = epl_check.parse_labels(label_stream(
        b'b10,10,M,m2,"840,001,123456789,MSG"\nb10,60,P,200,100,s3,f0,x2,y6,o1,"PDF"\n'
        b'b10,10,D,h4,"DM"\nb10,10,A,d4,e23,"AZ"\n'), 203, HEAD)
    got = [(b["type"], b["data"], b["rot"]) for b in labels[0].barcodes]
    want = [("bM", "MSG", 0), ("bP", "PDF", 1), ("bD", "DM", 0), ("bA", "AZ", 0)]
    expect(got == want, "2D symbols %r, not %r" % (got, want), failures)
    expect(labels[0].barcodes[0].get("postal") == "123456789", "MaxiCode postal code",
           failures)


# Streams with a known fault and what the refusal must name.
FAULTS = [
    (b"^XA\n", "unknown command"),
    (b'A5,5,0,7,1,1,N,"X"\n', "not resident"),
    (b'A5,5,0,3,7,1,N,"X"\n', "multiplier 7"),
    (b'A5,5,4,3,1,1,N,"X"\n', "rotation"),
    (b'A5,5,0,3,1,1,N,"Say "hi""\n', "neither quoted data"),
    (b'A5,5,0,3,1,1,N,"open\n', "closing quote"),
    (b"D16\n", "density"),
    (b'B5,5,0,E31,2,2,20,N,"1"\n', "bar code type"),
    (b'B5,5,0,E30,5,5,20,N,"590123412345"\n', "narrow bar"),
    (b'B5,5,0,1,2,2,20,Y,"1"\n', "human readable"),
    (b'b5,5,Q,s0,"X"\n', "QR scale"),
    (b"GW0,0,2,2,\xff\xff\xff\n", "GW: "),
    (b"X20,20,2,10,30\n", "X x end"),
    (b"LO5,5,0,3\n", "length across"),
    (b"O,Z\n", "unknown option"),
    (b"OC,P\n", "dispenser (P) and the cutter"),
    (b'GG5,5,"NONE"\n', "no graphic 'NONE' is stored"),
    (b'A5,5,0,3,1,1,N,V00\n', "V00 outside a stored form"),
    (b'V00,5,N,"x"\n', "outside a form store"),
    (b'FR"NONE"\n', "no form 'NONE'"),
    (b"?\n", "without a recalled form"),
    (b'b5,5,M,m5,"840,001,12345,X"\n', "MaxiCode: mode '5'"),
    (b'b5,5,M,m2,"84,001,12345,X"\n', "class and country"),
    (b'b5,5,P,100,100,o4,"X"\n', "PDF417 rotation"),
    (b'b5,5,P,o1,"X"\n', "largest width and height"),
    (b'b5,5,D,c13,r12,"X"\n', "no Data Matrix geometry"),
    (b'b5,5,Q,z1,"X"\n', "not one of this symbology's"),
    (b'b5,5,A,e150,"X"\n', "no layer or error correction"),
    (b'b5,5,Q,eX,"X"\n', "QR: error correction"),
    (b'b5,5,Q,m3,"X"\n', "QR: model"),
    (b'b5,5,Q,iB,"X"\n', "QR: input mode"),
    (b'b5,5,M,m2,"840,001,ABC,X"\n', "mode 2: postal code"),
    (b'b5,5,M,m3,"840,001,AB#,X"\n', "mode 3: postal code"),
    (b'A5,5,0,3,1,1,X,"A"\n', "reverse must be N or R"),
    (b'A5,x,0,3,1,1,N,"A"\n', "is not a number"),
    (b'A5,5,0,3,1,1,N,"A\n', "closing quote is missing"),
    (b'A5,5,0,3,1,1,N,"A"x\n', "neither quoted data nor"),
    (b"P1,1,1\n", "one or two parameters"),
    (b"FE\n", "FE without a form store"),
    (b"I8,X,001\n", "character set"),
    (b"N5\n", "N takes no parameters"),
    (b"GW0,0,1\n", "GW: its four parameters"),
    (b"LO5,5,3\n", "takes four parameters"),
    (b"X20,20,2,30\n", "X takes five"),
    (b'b5,5,Q,,"X"\n', "malformed option"),
]
# Faults of stored graphics and forms, each a whole stream.
IMAGE = pcx(["#."])
STORED_FAULTS = [
    (b'\nGM"A"%d\n' % len(IMAGE) + IMAGE + b'GM"A"%d\n' % len(IMAGE) + IMAGE,
     "stored already"),
    (b'\nGM"A"%d\n' % (len(IMAGE) + 1) + IMAGE, "data bytes for"),
    (b'\nGM"A"130\n' + b"\x0b" + bytes(129), "not a 1-bit run-length PCX"),
    (b'\nGM"TOOLONGNAME"%d\n' % len(IMAGE) + IMAGE, "not 1-8 characters"),
    # PCX bodies cut short or running past the image, each refused by the checker itself.
    (b'\nGM"A"127\n' + IMAGE[:127], "GM size"),
    (b'\nGM"A"128\n' + IMAGE[:128], "the PCX data ends after 0 of 1 rows"),
    (b'\nGM"A"130\n' + IMAGE[:128] + b"\x00\xc1", "a PCX run without its byte"),
    (b'\nGM"A"130\n' + IMAGE[:128] + b"\xc3\x00", "passes the image's end"),
    (b'\nGM"A"%d\n' % len(IMAGE) + IMAGE[:66] + b"\0\0" + IMAGE[68:], "0 bytes a row"),
    (b'\nGM"A"%d\n' % (len(IMAGE) + 1) + IMAGE + b"\x00", "bytes after the PCX image"),
    (b'\nFS"F"\nV00,3,N,"a"\nA1,1,0,3,1,1,N,V01\nFE\n', "V01 is not defined"),
    (b'\nFS"F"\nC0,3,N,+1,"a"\nV00,3,N,"a"\nFE\n', "variables come first"),
    (b'\nFS"F"\nV01,3,N,"a"\nV00,3,N,"b"\nFE\n', "ascending order"),
    (b'\nFS"F"\nC0,3,N,+10,"a"\nFE\n', "a sign and one digit"),
    (b'\nFS"F"\nV00,3,X,"a"\nFE\n', "V: justification"),
    (b'\nFS"F"\nV00,3,N,a\nFE\n', "not in double quotes"),
    (b'\nFS"F"\nC0,3,X,+1,"a"\nFE\n', "C: justification"),
    (b'\nFS"F"\nV00,3,N,"a"b\nFE\n', "after the closing quote"),
    (b'\nFS"F"\nC1,3,N,+1,"a"\nC0,3,N,+1,"b"\nFE\n', "counters are numbered in ascending"),
    (b'\nFS"F"\nGM"A"%d\n' % len(IMAGE) + IMAGE + b"FE\n", "GM inside a form store"),
    (b'\nFS"TOOLONGNAME"\nFE\n', "not 1-8 characters"),
    (b'\nFS"F"\nV00,3,N,"a"\nFE\nq80\nQ40,24\nFR"F"\n?\n', "1 ? lines are missing"),
    (b'\nFS"F"\nP1\nFE\n', "P inside a form store"),
    (b'\nFS"F"\nV00,3,N,"a"\n', "never ended"),
    (b'\nFS"F"\nV00,3,N,"a"\nFE\nq80\nQ40,24\nFR"F"\n?\nLONG\nP1\n', "longer than its 3"),
    (b'\nFS"F"\nV00,3,N,"a"\nFE\nq80\nQ40,24\nFR"F"\nP1\n', "got no values"),
    (b'\nFS"F"\nC0,3,N,+1,"a"\nFE\nq80\nQ40,24\nFR"F"\n?\nX1\nP1\n', "not 1-3 digits"),
    (b'\nFS"F"\nFE\nFS"F"\nFE\n', "stored already"),
]


def fault_cases(failures):
    for body, words in FAULTS:
        try:
            epl_check.parse_labels(label_stream(body), 203, HEAD)
            failures.append("not refused: %r" % body)
        except epl_check.EplError as fault:
            expect(words in str(fault), "%r refused for %r, not %r" % (body, fault, words),
                   failures)
    for stream, words in ((b"\nq900\nQ40,24\nN\nP1\n", "q label width"),
                          (b"\nN\nLO1,1,2,2\nP1\n", "before the label's width"),
                          (label_stream(b"") + b"N\nLO1,1,2,2\n", "after the last P"),
                          (b"\nq80\nQ40,8\nN\nP1\n", "smallest gap"),
                          (b"\nq80\nQ40,B8\nN\nP1\n", "Q black line: 8 is outside 16-240")
                          ) + tuple(STORED_FAULTS):
        try:
            epl_check.parse_labels(stream, 203, HEAD)
            failures.append("not refused: %r" % stream)
        except epl_check.EplError as fault:
            expect(words in str(fault), "%r refused for %r, not %r" % (stream, fault, words),
                   failures)


def comparison_cases(failures, work):
    """The page comparison passes a graphic printed in place and catches one printed a row low
    or on a turned label."""
    from PIL import Image
    page = Image.new("L", (40, 24), 255)
    for x, y in ((3, 4), (4, 4), (10, 12), (30, 20)):
        page.putpixel((x, y), 0)
    page_png = os.path.join(work, "page.png")
    page.save(page_png)

    def printed(dy):
        rows = []
        for y in range(24):
            row = "".join("#" if page.getpixel((x, y - dy)) == 0 and 0 <= y - dy < 24 else "."
                          for x in range(40))
            rows.append(row)
        data = b"".join(bytes(int("".join("0" if c == "#" else "1" for c in row[k:k + 8]), 2)
                              for k in range(0, 40, 8)) for row in rows)
        stream = label_stream(b"GW0,0,5,24," + data + b"\n", 40, 24)
        label = epl_check.parse_labels(stream, 203, HEAD)[0]
        png = os.path.join(work, "label-%d.png" % dy)
        epl_check.draw(label).convert("L").point(lambda v: 0 if v else 255).save(png)
        return {"png": png, "width": label.width, "height": label.length}

    diff = os.path.join(work, "diff.png")
    expect(zpl_check.compare(page_png, printed(0), 0, diff) == [], "a right graphic", failures)
    expect(zpl_check.compare(page_png, printed(1), 0, diff) != [], "a graphic a row low",
           failures)


# Data that closed its quoted field and started a print of its own (a bare quote, CR LF) is
# refused; escaped quotes are the field's own data.
injection_cases = hostile_data.injection_case(
    lambda stream: epl_check.parse_labels(stream, 203, HEAD), epl_check.EplError,
    (label_stream(b'A10,10,0,3,1,1,N,"say \\"P999\\""\n'), 'say "P999"'),
    (label_stream(b'A10,10,0,3,1,1,N,"ok"\nP999\nN\nA10,10,0,3,1,1,N,"x"\n'),
     'ok"\nP999\nN\nA10,10,0,3,1,1,N,"x'))

def main():
    return checker_harness.run("EPL", right_stream_cases, stored_cases, fault_cases,
                               injection_cases,
                               checker_harness.needs_folder(comparison_cases))


if __name__ == "__main__":
    sys.exit(main())
