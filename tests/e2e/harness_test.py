"""Checks the end-to-end harness itself on hand-written ZPL: streams made here from a page by an
encoder of their own (the page turned by the printer-axis formulas; a stored graphic with rows in
compressed hex with repeat letters, ',' ':' and '!', or a graphic field in place with Z64 data)
must match the page exactly, and streams with a known fault must not.

  harness_test.py --work DIR        exits 0 when every case holds, 77 when the renderer is missing."""

import argparse
import base64
import binascii
import os
import shutil
import sys
import zlib

import hostile_data
import zpl_check

DPMM = 8


def make_page(width, height):
    """An asymmetric page: a frame open at one corner, a triangle, long runs and repeated rows."""
    from PIL import Image, ImageDraw
    page = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(page)
    draw.line([(0, 0), (width - 1, 0)], fill=0, width=3)
    draw.line([(0, 0), (0, height - 20)], fill=0, width=2)
    draw.polygon([(10, 8), (60, 8), (10, 40)], fill=0)
    draw.rectangle([100, 20, width - 1, 30], fill=0)   # a run to the row's end: '!'
    draw.rectangle([70, 45, 90, 55], fill=0)
    draw.rectangle([width - 40, 50, width - 30, 58], fill=0)  # after a long blank run: g-z
    return page


def turned_dot(x, y, width, height, orientation):
    """Where the page dot (x, y) of a width x height page prints, by the printer-axis formulas."""
    return [(x, y), (y, width - 1 - x), (width - 1 - x, height - 1 - y),
            (height - 1 - y, x)][orientation]


def repeat(count, nibble):
    if count == 1:
        return nibble
    letters = ""
    while count >= 400:
        letters, count = letters + "z", count - 400
    if count >= 20:
        letters, count = letters + chr(102 + count // 20), count % 20
    if count:
        letters += chr(70 + count)
    return letters + nibble


def compress_row(hexes):
    """A row of hex nibbles in ZPL's compressed form: a zero tail as ',', a tail of F as '!'."""
    tail = ""
    if hexes.endswith("0"):
        hexes, tail = hexes.rstrip("0"), ","
    elif hexes.endswith("FF"):
        hexes, tail = hexes.rstrip("F"), "!"
    out, i = "", 0
    while i < len(hexes):
        j = i
        while j < len(hexes) and hexes[j] == hexes[i]:
            j += 1
        out += repeat(j - i, hexes[i])
        i = j
    return out + tail


def download(name, dots, width, height):
    """~DG of a width x height graphic whose set dots are given."""
    row_bytes = (width + 7) // 8
    lines, previous = [], None
    for y in range(height):
        bits = [1 if (x, y) in dots else 0 for x in range(row_bytes * 8)]
        hexes = "".join("%X" % int("".join(map(str, bits[k:k + 4])), 2)
                        for k in range(0, len(bits), 4))
        lines.append(":" if hexes == previous else compress_row(hexes))
        previous = hexes
    return "~DGR:%s,%d,%d,\n%s\n" % (name, row_bytes * height, row_bytes, "\n".join(lines))


def z64_field(dots, width, height, crc_error=0):
    """^GFA of a width x height graphic with its rows deflated and in base64, and the CRC-16 of
    the base64 text (off by crc_error)."""
    row_bytes = (width + 7) // 8
    raw = bytearray(row_bytes * height)
    for x, y in dots:
        raw[y * row_bytes + x // 8] |= 0x80 >> (x % 8)
    data = base64.b64encode(zlib.compress(bytes(raw))).decode()
    crc = (binascii.crc_hqx(data.encode(), 0) + crc_error) & 0xFFFF
    return "^GFA,%d,%d,%d,:Z64:%s:%04X" % (len(raw), len(raw), row_bytes, data, crc)


def stream_of(page, orientation, shift=0, invert=False, delete_first=False, form="stored",
              crc_error=0, margins=(0, 0, 0, 0), home=None):
    """The print stream of a page as the driver's ZPL family sends it: clear, then a stored
    graphic (download, label recalling it, delete) or a label with the graphic field in place.
    The label has the margins (left, top, right, bottom) around the page, which starts at home
    (the label home, by default the left and top margins)."""
    width, height = page.size
    label_w, label_h = (height, width) if orientation % 2 else (width, height)
    home = home or margins[:2]
    label_w += margins[0] + margins[2]
    label_h += margins[1] + margins[3]
    dots = set()
    for y in range(height):
        for x in range(width):
            if (page.getpixel((x, y)) < 128) != invert:
                dots.add(turned_dot(x, y, width, height, orientation))
    text = "~SD15\n^XA^IDR:PLZ*.GRF^FS^XZ\n"
    graphic_w = label_w - margins[0] - margins[2]
    graphic_h = label_h - margins[1] - margins[3]
    if form == "z64":
        return text + ("^XA^PW%d^LL%d^LH%d,%d^PON^CI27\n^FO%d,0%s^FS\n^PQ1,0,0,Y^XZ\n"
                       % (label_w, label_h, home[0], home[1], shift,
                          z64_field(dots, graphic_w, graphic_h, crc_error)))
    text += download("PLZ000.GRF", dots, graphic_w, graphic_h)
    if delete_first:
        text += "^XA^IDR:PLZ000.GRF^FS^XZ\n"
    text += ("^XA^PW%d^LL%d^LH%d,%d^LS0^LT0^PR4^MNY^MMT^PON^CI27\n"
             "^FO%d,0^XGR:PLZ000.GRF,1,1^FS\n^PQ2,0,0,Y^XZ\n^XA^IDR:PLZ000.GRF^FS^XZ\n"
             % (label_w, label_h, home[0], home[1], shift))
    return text


# Stored formats (^DF), their recall (^XF) and numbered fields (^FN): each stream against the
# same label written out plainly, whose image the renderer must give again; or the error expected.
STORED_FIELDS = "^FO20,20^GB200,10,10^FS^FT20,90^A0N,40,40^FN1^FS^FT20,150^A0N,40,40^FN2^FS"
STORED_FORMAT_CASES = [
    ("stored and recalled",
     "^XA^DFR:FORM.ZPL^FS" + STORED_FIELDS + "^XZ"
     "^XA^PW400^LL200^FN1^FH\\^FDONE^FS^FN2^FDTWO^FS^XFR:FORM.ZPL^FS^XZ",
     "^XA^PW400^LL200^FO20,20^GB200,10,10^FS^FT20,90^A0N,40,40^FH\\^FDONE^FS"
     "^FT20,150^A0N,40,40^FDTWO^FS^XZ"),
    ("recalled before its data",
     "^XA^DFFORM.ZPL^FS" + STORED_FIELDS + "^XZ"
     "^XA^PW400^LL200^XFR:FORM.ZPL^FS^FN2^FDTWO^FS^FN1^FDONE^FS^XZ",
     "^XA^PW400^LL200^FO20,20^GB200,10,10^FS^FT20,90^A0N,40,40^FDONE^FS"
     "^FT20,150^A0N,40,40^FDTWO^FS^XZ"),
    ("a format not stored", "^XA^PW400^LL200^XFR:OTHER.ZPL^FS^XZ", "which is not stored"),
]


def check_stored_formats(work):
    pairs = []
    for name, stream, _ in STORED_FORMAT_CASES:
        stem = os.path.join(work, name.replace(" ", "-"))
        with open(stem + ".prn", "w", encoding="latin-1") as f:
            f.write(stream)
        pairs.append((stem + ".prn", stem + "-label"))
    plain = [(name, expected) for name, _, expected in STORED_FORMAT_CASES
             if expected.startswith("^XA")]
    plain_pairs = []
    for name, expected in plain:
        stem = os.path.join(work, name.replace(" ", "-") + "-plain")
        with open(stem + ".prn", "w", encoding="latin-1") as f:
            f.write(expected)
        plain_pairs.append((stem + ".prn", stem + "-label"))
    reports = zpl_check.render(DPMM, pairs)
    plain_reports = dict(zip([n for n, _ in plain], zpl_check.render(DPMM, plain_pairs)))
    failures = []
    for (name, _, expected), report in zip(STORED_FORMAT_CASES, reports):
        if not expected.startswith("^XA"):
            if expected not in report.get("error", ""):
                failures.append("%s: expected %s, got %s" % (name, expected, report))
            continue
        if "error" in report or len(report["labels"]) != 1:
            failures.append("%s: expected one label, got %s" % (name, report))
            continue
        from PIL import Image, ImageChops
        got = Image.open(report["labels"][0]["png"]).convert("L")
        want = Image.open(plain_reports[name]["labels"][0]["png"]).convert("L")
        if got.size != want.size or ImageChops.difference(got, want).getbbox() is not None:
            failures.append("%s: the recalled label differs from the plain one" % name)
    return failures


# The hostile-data reading of ZPL streams: a label of one field printed once holds its data
# (read by ^FH\); data whose ^ ended the field and started a field, a print or a label of its
# own is refused.
HOSTILE_ROWS = [("injection", "text", "ok^~")]
HOSTILE_STREAMS = [
    ("clean", "^XA^FT10,10^A0N,20,20^FH\\^FDok\\5E\\7E^FS^PQ1,0,0,Y^XZ", False),
    ("a second field", "^XA^FT10,10^A0N,20,20^FH\\^FDok^FS^FO10,40^FDx^FS^PQ1,0,0,Y^XZ", True),
    ("a print of its own", "^XA^FT10,10^A0N,20,20^FH\\^FDok^FS^PQ999^XZ^XA^FDx^FS^PQ1,0,0,Y^XZ",
     True),
    ("a quantity", "^XA^FT10,10^A0N,20,20^FH\\^FDok^FS^PQ999,0,0,Y^XZ", True),
]


def check_hostile_reading():
    failures = []
    for name, stream, refused in HOSTILE_STREAMS:
        labels, faults = hostile_data.zpl_labels(stream, HOSTILE_ROWS)
        if not faults and hostile_data.zpl_field_data(labels[0]) != ["ok^~"]:
            faults = ["the field reads %r" % hostile_data.zpl_field_data(labels[0])]
        if bool(faults) != refused:
            failures.append("hostile data, %s: %s" % (name, faults or "accepted"))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    reason = zpl_check.skip_reason()
    if reason:
        print("SKIPPED: the end-to-end harness needs the ZPL renderer: " + reason)
        return zpl_check.SKIP
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    from PIL import Image
    page = make_page(400, 61)
    # (name, page drawn, orientation, stream options, expected: "match", "differs" or an error)
    cases = [("o%d" % o, page, o, {}, "match") for o in range(4)]
    cases += [
        ("one dot right", page, 1, {"shift": 1}, "differs"),
        ("wrong turn", page, 3, {"orientation": 1}, "differs"),
        ("inverted", page, 0, {"invert": True}, "differs"),
        ("deleted before its recall", page, 0, {"delete_first": True}, "not stored"),
        ("blank page", Image.new("L", page.size, 255), 2, {}, "match"),
    ]
    cases += [("z64 o%d" % o, page, o, {"form": "z64"}, "match") for o in range(4)]
    cases += [
        ("z64 one dot right", page, 2, {"form": "z64", "shift": 1}, "differs"),
        ("z64 bad crc", page, 0, {"form": "z64", "crc_error": 1}, "where its data's is"),
    ]
    # Margins: the page between the label's margins (left, top, right, bottom, which stay on
    # their sides of the label whichever way the page turns); a head narrower than the label.
    margins = (7, 5, 3, 2)
    cases += [("margins o%d" % o, page, o, {"margins": margins}, "match") for o in (1, 2)]
    cases += [
        ("margins at the page's sides", page, 1, {"margins": margins, "home": (2, 7)}, "differs"),
        ("z64 margins o3", page, 3, {"form": "z64", "margins": margins}, "match"),
        ("within the head", page, 0, {"head": 400}, "match"),
        ("past the head", page, 0, {"head": 399}, "past the head"),
    ]
    pairs, pages = [], []
    for name, drawn, orientation, options, _ in cases:
        stem = os.path.join(work, name.replace(" ", "-"))
        drawn.save(stem + "-page.png")
        streamed = dict(options)
        turn = streamed.pop("orientation", orientation)
        streamed.pop("head", None)
        with open(stem + ".prn", "w", encoding="latin-1") as f:
            f.write(stream_of(drawn, turn, **streamed))
        pairs.append((stem + ".prn", stem + "-label"))
        pages.append(stem + "-page.png")
    failures = []
    for (name, _, orientation, options, expected), report, page_png in zip(
            cases, zpl_check.render(DPMM, pairs), pages):
        if "error" in report:
            outcome = report["error"]
        elif len(report["labels"]) != 1:
            outcome = "%d labels" % len(report["labels"])
        else:
            label = report["labels"][0]
            faults = zpl_check.compare(page_png, label, orientation,
                                       page_png.replace("-page.png", "-diff.png"),
                                       options.get("margins", (0, 0, 0, 0)), options.get("head"))
            lost = zpl_check.beyond_head(label, options.get("head"))
            outcome = lost or ("differs" if faults else "match")
        if expected not in outcome:
            failures.append("%s: expected %s, got %s" % (name, expected, outcome))
    # The graphic fields' counts against the guide's range of 1 to 99999.
    for fields, expected in (("^GFA,99999,99999,1,", 0), ("^GFA,100000,100000,100,", 2),
                             ("^GFA,8,8,0,", 1), ("^GFB,1,1,1,^FS^GFA,1,1,100000,", 1)):
        found = len(zpl_check.graphic_field_faults("^XA^FO0,0" + fields + "^FS^XZ"))
        if found != expected:
            failures.append("graphic field counts %s: %d faults, expected %d"
                            % (fields, found, expected))
    stored_failures = check_stored_formats(work) + check_hostile_reading()
    for failure in failures + stored_failures:
        print(failure)
    total = len(cases) + len(STORED_FORMAT_CASES) + len(HOSTILE_STREAMS)
    print("%d of %d harness cases hold" % (total - len(failures) - len(stored_failures), total))
    return 1 if failures or stored_failures else 0


if __name__ == "__main__":
    sys.exit(main())
