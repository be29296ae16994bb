"""Pieces of the end-to-end check shared by its test programs: finding the renderer, rendering print
files with render_zpl.mjs, and comparing a rendered label with the page the driver was given."""

import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RENDER_SCRIPT = os.path.join(HERE, "render_zpl.mjs")
# The exit code that makes CTest count a test as skipped.
SKIP = 77


def skip_reason():
    """Why the check cannot run here, or None: the renderer needs node, the package installed from
    the lock file next to this script (npm ci), and PIL for the images."""
    if shutil.which("node") is None:
        return "node is not installed"
    if not os.path.isfile(os.path.join(HERE, "node_modules", "zpl-renderer-js", "package.json")):
        return "zpl-renderer-js is not installed (run: npm ci --prefix " + HERE + ")"
    try:
        import PIL  # noqa: F401
    except ImportError:
        return "PIL is not available to " + sys.executable
    return None


def render(dpmm, pairs):
    """Renders (prn, out_prefix) pairs at dpmm dots per millimetre; one report per file, in order:
    {"labels": [{"png", "width", "height", "recalls"}], "error"}."""
    args = ["node", RENDER_SCRIPT, str(dpmm)]
    for prn, prefix in pairs:
        args += [prn, prefix]
    done = subprocess.run(args, cwd=HERE, capture_output=True, text=True)
    reports = []
    for line in done.stdout.splitlines():
        if line.startswith("{"):
            reports.append(json.loads(line))
    if len(reports) != len(pairs):
        raise RuntimeError("the renderer failed: " + done.stderr.strip()[:400])
    return reports


# The page the application drew turned into the printer's axes, by the job's orientation: the page
# rectangle (left, top, right, bottom) of a W x H page goes to (top, W - right, bottom, W - left) in
# landscape (1), to (W - right, H - bottom, W - left, H - top) turned (2) and to
# (H - bottom, left, H - top, right) in turned landscape (3). In PIL's terms: 90 degrees
# anticlockwise, 180 degrees and 90 degrees clockwise.
def _turns():
    from PIL import Image
    return {0: None, 1: Image.Transpose.ROTATE_90, 2: Image.Transpose.ROTATE_180,
            3: Image.Transpose.ROTATE_270}


def ink(image):
    """A 1-bit image where a set pixel is ink (dark), from any image."""
    return image.convert("L").point(lambda v: 255 if v < 128 else 0, mode="1")


def blank(width, height):
    from PIL import Image
    return Image.new("1", (width, height), 0)


def save_diff(expected, printed, missing, extra, diff_png):
    """Saves the picture of a mismatch: red where expected ink is missing, blue where ink is extra,
    black where both have it."""
    from PIL import Image, ImageChops
    diff = Image.new("RGB", printed.size, "white")
    diff.paste((0, 0, 0), mask=ImageChops.logical_and(expected, printed))
    diff.paste((230, 0, 0), mask=missing)
    diff.paste((0, 0, 230), mask=extra)
    diff.save(diff_png)


def _placed(page, label, orientation, margins, head):
    """The page turned into the printer's axes on a blank label, between the label's margins (left,
    top, right, bottom in dots, in the printer's axes). Across the head the page is at most the
    head's width (head in dots, None for no limit): the rest of a wider label is its right
    margin."""
    width, height = label["width"], label["height"]
    left, top, right, bottom = margins
    room_w = max(width - left - right, 0)
    if head is not None:
        room_w = min(room_w, head)
    room_h = max(height - top - bottom, 0)
    page_w, page_h = (room_h, room_w) if orientation % 2 else (room_w, room_h)
    turned = blank(page_w, page_h)
    turned.paste(page.crop((0, 0, min(page_w, page.width), min(page_h, page.height))), (0, 0))
    turn = _turns()[orientation]
    if turn is not None:
        turned = turned.transpose(turn)
    expected = blank(width, height)
    expected.paste(turned, (left, top))
    return expected, page_w, page_h


def beyond_head(label, head):
    """A fault when the rendered label has ink at or right of the head's last dot (head: the
    head's width in dots; None for no limit), else None."""
    from PIL import Image
    if head is None or label["png"] is None or label["width"] <= head:
        return None
    printed = ink(Image.open(label["png"]))
    box = printed.crop((head, 0, printed.width, printed.height)).getbbox()
    if box:
        return ("ink past the head's %d dots, which the printer cannot print (at x %d to %d)"
                % (head, head + box[0], head + box[2]))
    return None


def compare(page_png, label, orientation, diff_png, margins=(0, 0, 0, 0), head=None):
    """Compares the page bitmap the driver received with the rendered label; returns a list of
    faults, empty when every ink pixel is in place. The page lies between the label's margins
    and within the head (see _placed).

    The comparison is exact, dot for dot. The page reaches the printer as stored graphics recalled
    at a dot position; the renderer draws a stored graphic on the label's dot grid without scaling
    or smoothing (on hand-written streams every ~DG row and ^FO/^LH offset landed on exactly the
    dots it names), so any difference is in the stream, not the renderer's grid.

    The page bitmap may be wider or longer than the label (the engine rounds its surface up);
    those extra rows and columns must be blank, since the printer cannot print them."""
    from PIL import Image, ImageChops
    faults = []
    page = ink(Image.open(page_png))
    width, height = label["width"], label["height"]
    # The page in the application's axes: a landscape job draws on the label turned.
    expected, page_w, page_h = _placed(page, label, orientation, margins, head)
    outside = page.copy()
    outside.paste(0, (0, 0, min(page_w, page.width), min(page_h, page.height)))
    if outside.getbbox():
        faults.append("the page has ink outside the %dx%d label at %s"
                      % (page_w, page_h, outside.getbbox()))
    if label["png"] is None:
        printed = blank(width, height)
    else:
        printed = ink(Image.open(label["png"]))
        if printed.size != (width, height):
            faults.append("the rendered label is %dx%d, not the %dx%d of ^PW/^LL"
                          % (printed.width, printed.height, width, height))
            return faults
    missing = ImageChops.logical_and(expected, ImageChops.invert(printed))
    extra = ImageChops.logical_and(printed, ImageChops.invert(expected))
    missing_count = sum(1 for v in missing.getdata() if v)
    extra_count = sum(1 for v in extra.getdata() if v)
    if missing_count or extra_count:
        page_count = sum(1 for v in expected.getdata() if v)
        faults.append("%d of the page's %d ink dots do not print (within %s), %d dots print that "
                      "the page does not have (within %s); diff: %s (red: missing, blue: extra, "
                      "black: both)" % (missing_count, page_count, missing.getbbox(), extra_count,
                                        extra.getbbox(), diff_png))
        save_diff(expected, printed, missing, extra, diff_png)
    return faults


# ---- Shapes sent as printer objects ----
#
# Lines, boxes, inverse areas and ellipses reach the printer as objects, so the page the driver was
# given no longer holds them: such a print is compared with the page the engine draws for the same
# drawings when the driver sends everything as graphics (the reference page), within one dot, since
# the printer draws a shape from whole-dot corners where the engine covers the pen's exact area.
# The renderer draws graphic boxes (^GB) but not two of the commands these shapes use, so for
# those the harness stands in:
# - Field reversal (^FR) is ignored by the renderer (a reversed box prints solid black). The
#   driver sends inverse areas after every other field of the label, so the printer reverses what
#   lies under them; the harness renders the label without the reversed fields and then inverts
#   each field's area in the rendered image (a white box, an erase, is painted white).
# - Ellipses and circles (^GE, ^GC) are not drawn at all. The harness checks their fields instead:
#   the ellipse's box must be the box of the reference page's ink there and its border as thick as
#   the reference's at the ends of its middle row, within one dot; inside that box the pixel
#   comparison is left out.

SHAPE_FIELD = re.compile(r"\^FO(\d+),(\d+)(\^FR)?\^(GB|GE|GC)([0-9]+(?:,[0-9]+)*)(?:,([BW]))?\^FS")


# A graphic field and its three counts: the data's bytes, the field's bytes and the bytes per row.
GRAPHIC_FIELD = re.compile(r"\^GF([ABC]),(\d+),(\d+),(\d+),")
# What the public ZPL guide allows each count of ^GF: 1 to 99999. A printer sets a larger count to
# 99999 and then draws only that many bytes of the graphic.
GRAPHIC_FIELD_COUNTS = (("binary byte count", 1, 99999), ("graphic field count", 1, 99999),
                        ("bytes per row", 1, 99999))


def graphic_field_faults(stream):
    """Faults of the stream's graphic fields (^GF) against the guide's ranges of their counts."""
    faults = []
    for m in GRAPHIC_FIELD.finditer(stream):
        for (name, low, high), value in zip(GRAPHIC_FIELD_COUNTS, m.groups()[1:]):
            if not low <= int(value) <= high:
                faults.append("%s has a %s of %s, outside %d to %d"
                              % (m.group(0).rstrip(","), name, value, low, high))
    return faults


def label_formats(stream):
    """The texts of the stream's label formats (all but the graphic deletions), in order."""
    return [f for f in re.findall(r"\^XA.*?\^XZ", stream, re.S) if "^ID" not in f]


# Serialized fields (^SNv,n,z: the start, up to 12 characters; the step, 1 unless given, a
# leading minus counting down; Y to keep leading zeros) and clock fields (^FCa,b,c: the clock
# indicator characters, % unless given, then ^FD with the indicator before each clock code), as
# the programming guide gives them; each ends with ^FS.
SERIAL_FIELD = re.compile(r"\^SN([^,^]*)(?:,([^,^]*))?(?:,([^,^]*))?\^FS")
CLOCK_FIELD = re.compile(r"\^FC([^,^]?)(?:,([^,^]?))?(?:,([^,^]?))?(?:\^FH(.))?\^FD(.*?)\^FS", re.S)
QUANTITY = re.compile(r"\^PQ(\d+)")
# The guide's clock codes after the indicator.
CLOCK_CODES = set("aAbBdHIjmMpSUWyY")


def serial_values(label_format):
    """The serialized fields of one label format as the printer fills them on each of its copies
    (^PQ): one list per copy of the fields' texts in order. A field outside the guide's syntax
    raises ValueError."""
    copies = int(QUANTITY.search(label_format).group(1)) if QUANTITY.search(label_format) else 1
    fields = []
    for m in SERIAL_FIELD.finditer(label_format):
        start, step, zeros = m.group(1), m.group(2) or "1", (m.group(3) or "N")
        if not re.fullmatch(r"\d{1,12}", start) or not re.fullmatch(r"-?\d+", step) or \
                zeros not in ("Y", "N"):
            raise ValueError("serialized field %r outside the guide's syntax" % m.group(0))
        fields.append((int(start), int(step), len(start) if zeros == "Y" else 0))
    return [[str(start + copy * step).zfill(width) for start, step, width in fields]
            for copy in range(copies)]


def clock_fields(label_format):
    """The clock fields of one label format: their data with each code written as % and its
    letter (the indicator of ^FC replaced), in order. A field outside the guide's syntax (an
    unknown code, a data that ends on the indicator) raises ValueError."""
    pictures = []
    for m in CLOCK_FIELD.finditer(label_format):
        indicator = m.group(1) or "%"
        data, out, i = m.group(5), "", 0
        while i < len(data):
            if data[i] == indicator:
                if i + 1 >= len(data) or data[i + 1] not in CLOCK_CODES:
                    raise ValueError("clock field %r: no clock code after the indicator" % data)
                out += "%" + data[i + 1]
                i += 2
            else:
                out += data[i]
                i += 1
        pictures.append(out)
    return pictures


def shape_fields(label_format):
    """The shape fields of one label format with their place on the label (the label home added):
    dicts of kind (GB, GE, GC), x, y, w, h, t, reverse (^FR) and color (B or W)."""
    home = re.search(r"\^LH(\d+),(\d+)", label_format)
    hx, hy = (int(home.group(1)), int(home.group(2))) if home else (0, 0)
    fields = []
    for m in SHAPE_FIELD.finditer(label_format):
        numbers = [int(n) for n in m.group(5).split(",")]
        if m.group(4) == "GC":
            w = h = numbers[0]
            t = numbers[1] if len(numbers) > 1 else 1
        else:
            w, h = numbers[0], numbers[1]
            t = numbers[2] if len(numbers) > 2 else 1
        fields.append({"kind": m.group(4), "x": int(m.group(1)) + hx, "y": int(m.group(2)) + hy,
                       "w": w, "h": h, "t": t, "reverse": m.group(3) is not None,
                       "color": m.group(6) or "B"})
    return fields


def has_stand_in_fields(stream):
    """True when the stream has fields the renderer does not draw (reversed fields, ellipses)."""
    return any(m.group(3) or m.group(4) != "GB" for m in SHAPE_FIELD.finditer(stream))


def without_stand_in_fields(stream):
    """The stream without the fields the harness stands in for, to be rendered."""
    return SHAPE_FIELD.sub(lambda m: "" if m.group(3) or m.group(4) != "GB" else m.group(0), stream)


def _dilated(image):
    from PIL import ImageFilter
    return image.convert("L").filter(ImageFilter.MaxFilter(3)).point(
        lambda v: 255 if v else 0, mode="1")


def _check_ellipse(field, expected):
    """Faults of an ellipse field against the reference ink inside its box (grown by two dots)."""
    x, y, w, h, t = field["x"], field["y"], field["w"], field["h"], field["t"]
    faults = []
    area = expected.crop((x - 2, y - 2, x + w + 2, y + h + 2))
    box = area.getbbox()
    if box is None:
        return ["^G%s at %d,%d: the reference page has no ink there" % (field["kind"][1], x, y)]
    found = (box[0] + x - 2, box[1] + y - 2, box[2] + x - 2, box[3] + y - 2)
    if any(abs(a - b) > 1 for a, b in zip(found, (x, y, x + w, y + h))):
        faults.append("^G%s box %s, the reference ink's %s"
                      % (field["kind"][1], (x, y, x + w, y + h), found))
    row = [expected.getpixel((c, y + h // 2)) for c in range(x, x + w)] if h > 0 else []
    # The field may start a dot outside the ink, as the box allows: the border is counted from
    # the ink.
    lead = 1 if row and not row[0] else 0
    run = next((i for i, v in enumerate(row[lead:]) if not v), len(row) - lead)
    filled = 2 * t >= min(w, h)
    if (filled and run < w // 2 - 1) or (not filled and abs(run - max(t, 2)) > 1):
        faults.append("^G%s border %d at %d,%d, the reference's %d"
                      % (field["kind"][1], t, x, y, run))
    return faults


def compare_shapes(reference_png, label, orientation, fields, diff_png, margins=(0, 0, 0, 0),
                   head=None):
    """Compares a label holding shape objects with the reference page (the same drawings drawn by
    the engine, placed as compare places the page): every ink dot of each within one dot of ink of
    the other, reversed fields applied and ellipses checked by their fields. Returns a list of
    faults, empty when all holds."""
    from PIL import Image, ImageChops
    faults = []
    page = ink(Image.open(reference_png))
    width, height = label["width"], label["height"]
    expected, _, _ = _placed(page, label, orientation, margins, head)
    printed = blank(width, height) if label["png"] is None else ink(Image.open(label["png"]))
    if printed.size != (width, height):
        return ["the rendered label is %dx%d, not the %dx%d of ^PW/^LL"
                % (printed.width, printed.height, width, height)]
    for field in fields:
        if field["reverse"] or field["color"] == "W":
            area = (field["x"], field["y"], field["x"] + field["w"], field["y"] + field["h"])
            if field["color"] == "W":
                printed.paste(0, area)
            else:
                printed.paste(ImageChops.invert(printed.crop(area)), area[:2])
    for field in fields:
        if field["kind"] in ("GE", "GC"):
            faults += _check_ellipse(field, expected)
            area = (field["x"] - 1, field["y"] - 1, field["x"] + field["w"] + 1,
                    field["y"] + field["h"] + 1)
            expected.paste(0, area)
            printed.paste(0, area)
    missing = ImageChops.logical_and(expected, ImageChops.invert(_dilated(printed)))
    extra = ImageChops.logical_and(printed, ImageChops.invert(_dilated(expected)))
    if missing.getbbox() or extra.getbbox():
        missing_count = sum(1 for v in missing.getdata() if v)
        extra_count = sum(1 for v in extra.getdata() if v)
        faults.append("%d of the reference page's ink dots have no printed dot within one dot "
                      "(within %s), %d printed dots have no reference ink within one dot (within "
                      "%s); diff: %s (red: missing, blue: extra, black: both)"
                      % (missing_count, missing.getbbox(), extra_count, extra.getbbox(), diff_png))
        save_diff(expected, printed, missing, extra, diff_png)
    return faults
