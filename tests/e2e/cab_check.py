"""A checker of cab-language print streams written from the public cab programming manual: it
parses a stream into its commands, refuses commands it does not know and parameters outside the
manual's ranges, and draws each label the way the manual says the printer builds it.

The manual's coordinates: millimetres (after "m m") with the origin at the label's top left
corner, x across the web and y along it towards the label's end. The printer turns a measure
into dots by rounding it at its head's dots per millimetre (8 at 203 dpi, dpi / 25.4 above).
A label is a job start (J), its settings (H heat and speed, S size, C cutter, P peel-off),
its fields in command order: lines (G ...;L:, anchored at the middle of their thickness) and
boxes (G ...;R:, by their outer top left corner) drawn; images stored in the
printer (d PCX;name, then the PCX image) and placed (I); text (T) and barcodes (B) placed with
their data kept for the caller to compare with the job; then A with the number of copies, which
prints it.

    labels = parse_labels(stream_bytes, dpi, head_dots)   # raises CabError on a fault
    image = draw(label)                                     # PIL 1-bit image, set = ink
"""

import re

import dp_check

# The resident fonts by number: (name, advance of a character as a part of the size, or None
# for a proportional font).
FONTS = {3: ("Swiss 721", None), 5: ("Swiss 721 Bold", None), 596: ("Monospace 821", 0.6)}
# The manual's barcode types (lower case: without the readable line) and those that take a
# ratio of wide to narrow.
BARCODE_TYPES = {"code128", "ean128", "code39", "code39full", "code93", "codabar",
                 "2of5interleaved", "ean13", "ean8", "upca", "upce", "postnet", "qrcode",
                 "datamatrix", "pdf417", "maxicode"}
VARIABLE_RATIO = {"code39", "code39full", "codabar", "2of5interleaved"}
TWO_D = {"qrcode", "datamatrix", "maxicode"}
# Media types of S: gap labels, black mark labels, endless material.
MEDIA = {"l1": "gap", "l2": "mark", "e": "endless"}
ROTATIONS = {0, 90, 180, 270}
# The print speeds (mm/s) the printers take.
SPEEDS = range(25, 301)
MM = r"-?\d+(?:\.\d{1,2})?"
# Swiss 721 has the published advance widths of the Helvetica design; the metric-compatible
# Nimbus Sans gives them where it is installed (else a mean advance of 0.556 of the size).
HELVETICA_METRICS = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
_metrics = {}


def text_length(font, text, size):
    """The advance of a text in a resident font at a size in dots."""
    pitch = FONTS[font][1]
    if pitch:
        return len(text) * pitch * size
    if "face" not in _metrics:
        try:
            from PIL import ImageFont
            _metrics["face"] = ImageFont.truetype(HELVETICA_METRICS, 1000)
        except (ImportError, OSError):
            _metrics["face"] = None
    face = _metrics["face"]
    if face is None:
        return len(text) * 0.556 * size
    return face.getlength(text) * size / 1000


class CabError(Exception):
    pass


# The types whose data may hold the Code 128 tokens of function characters and code sets.
CODE128 = {"code128", "ean128"}
# A function character of a Code 128 field as the checker reports it in the field's data (a
# character no job's data holds): FNC1 to FNC4.
FNC = {n: chr(0xF000 + n) for n in range(1, 5)}
# The manual's bracket notations a field may hold: a character by its Unicode number, and in
# Code 128 the function characters and the code sets (which choose how the symbol encodes its
# data, not what it encodes).
UNICODE_TOKEN = re.compile(r"\[U:\$([0-9A-Fa-f]{1,6})\]")
CODE128_TOKEN = re.compile(r"\[U:(FNC[1-4]|CODE[ABC])\]")


def command_line(raw):
    """A command line's text. The printer ends a command at a line feed or a carriage return and
    runs ESC sequences (immediate commands) wherever they stand, so a CR anywhere but before the
    line feed, an ESC or another control byte in a line means that field data ended its field:
    what follows would run as the printer's own command. The bytes are UTF-8."""
    if raw.endswith(b"\r"):
        raw = raw[:-1]
    for b in raw:
        if b == 0x0D:
            raise CabError("a carriage return inside the line ends the command there")
        if b == 0x1B:
            raise CabError("an ESC inside the line starts an immediate command")
        if b < 0x20 or b == 0x7F:
            raise CabError("control byte 0x%02X inside the line" % b)
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError as fault:
        raise CabError("the line is not UTF-8 (%s)" % fault.reason) from None


def field_data(data, code128):
    """What a field's data prints: the bracket notations read (a character by its Unicode
    number; in Code 128 the function characters as FNC[n], the code-set tokens dropped). Any other
    bracket is a command of the printer's own that the data must not hold."""
    out, i = [], 0
    while i < len(data):
        if data[i] != "[":
            out.append(data[i])
            i += 1
            continue
        m = UNICODE_TOKEN.match(data, i)
        if m:
            out.append(chr(int(m.group(1), 16)))
            i = m.end()
            continue
        m = CODE128_TOKEN.match(data, i)
        if m and code128:
            if m.group(1).startswith("FNC"):
                out.append(FNC[int(m.group(1)[3])])
            i = m.end()
            continue
        raise CabError("a bracket command %r in a field's data" % data[i:i + 12])
    return "".join(out)


def dots_per_mm(dpi):
    return 8.0 if dpi == 203 else dpi / 25.4


def _mm(text, low, high, what, dpmm):
    """A measure in millimetres (at most two decimals) as dots of the head."""
    text = (text or "").strip()
    if not re.fullmatch(MM, text):
        raise CabError("%s: %r is not millimetres with at most two decimals" % (what, text))
    value = float(text)
    if value < low or value > high:
        raise CabError("%s: %s mm is outside %g-%g" % (what, text, low, high))
    return int(round(value * dpmm))


def _int(text, low, high, what):
    text = (text or "").strip()
    if not re.fullmatch(r"[+-]?\d+", text):
        raise CabError("%s: %r is not a number" % (what, text))
    value = int(text)
    if value < low or value > high:
        raise CabError("%s: %d is outside %d-%d" % (what, value, low, high))
    return value


def _rotation(text, what):
    """A field's rotation: one of the right angles, in degrees clockwise."""
    rotation = _int(text, 0, 270, what + " rotation")
    if rotation not in ROTATIONS:
        raise CabError("%s rotation %d" % (what, rotation))
    return rotation


def _params(text, counts, what):
    p = [s.strip() for s in text.split(",")]
    if len(p) not in counts:
        raise CabError("%s takes %s parameters, not %d" % (what, " or ".join(map(str, counts)),
                                                        len(p)))
    return p


# Unit vectors of each clockwise rotation: along the field's reading direction and towards
# its bottom (the image's y runs downwards).
TURNS = {0: ((1, 0), (0, 1)), 90: ((0, 1), (-1, 0)), 180: ((-1, 0), (0, -1)),
         270: ((0, -1), (1, 0))}


def field_rect(x, y, rotation, length, depth, rise=0):
    """The rectangle (x0, y0, x1, y1), end exclusive, of a field `length` dots along its
    direction and `depth` across, anchored at its top left corner turned with it (`rise` dots of
    it above the anchor: a text's baseline)."""
    along, down = TURNS[rotation]
    xs, ys = [], []
    for u in (0, length):
        for v in (-rise, depth - rise):
            xs.append(x + along[0] * u + down[0] * v)
            ys.append(y + along[1] * u + down[1] * v)
    return (round(min(xs)), round(min(ys)), round(max(xs)), round(max(ys)))


class Label:
    def __init__(self):
        self.width = None        # S: the label's width in dots
        self.length = None       # S: the label's height in dots
        self.fields = []         # (kind, rect, extra): line, box (side thicknesses), image
        self.texts = []          # dicts: x, y, rotation, font, size, data, rect
        self.barcodes = []       # dicts: x, y, rotation, type, height, narrow, ratio, data
        self.copies = None       # A
        self.settings = {}       # speed, heat, method, media, offset, gap, cut, peel
        self.commands = []       # command letters in order

    @property
    def shapes(self):
        return [f for f in self.fields if f[0] != "image"]

    @property
    def graphics(self):
        return [f for f in self.fields if f[0] == "image"]


def parse_labels(stream, dpi, head_dots, speeds=SPEEDS):
    """The labels of a stream (bytes): each from J to A. Raises CabError naming the line on any
    command or parameter the manual does not allow."""
    dpmm = dots_per_mm(dpi)
    head_mm = head_dots / dpmm
    labels, label, images = [], None, {}
    metric = False
    pos, line_no = 0, 0
    while pos < len(stream):
        end = stream.find(b"\n", pos)
        if end < 0:
            end = len(stream)
        raw = stream[pos:end]
        pos = end + 1
        line_no += 1
        where = "line %d (%r)" % (line_no, raw[:50])
        try:
            line = command_line(raw)
            if not line.strip():
                continue
            m = re.match(r"([A-Za-z])(?:\s+|$)(.*)$", line)
            if not m:
                raise CabError("malformed command")
            cmd, rest = m.group(1), m.group(2)
            if label is not None:
                label.commands.append(cmd)
            if cmd == "m":
                if rest.strip() != "m":
                    raise CabError("only the millimetre unit (m m) is expected")
                metric = True
            elif cmd == "e":
                if not re.fullmatch(r"PCX;(\*|[A-Za-z0-9_]{1,16})", rest.strip()):
                    raise CabError("e takes PCX;name or PCX;*")
                if rest.strip() == "PCX;*":
                    images.clear()
                else:
                    images.pop(rest.strip()[4:], None)
            elif cmd == "d":
                m2 = re.fullmatch(r"PCX;([A-Za-z0-9_]{1,16})", rest.strip())
                if not m2:
                    raise CabError("d takes PCX;name (a name of 1-16 letters and digits)")
                try:
                    width, height, rows, black, used = dp_check.decode_pcx_rows(
                        stream, pos, "d " + rest)
                except dp_check.DpError as fault:
                    raise CabError(str(fault)) from None
                pos = used
                # The image's bytes end with a line end before the next command.
                if stream[pos:pos + 1] == b"\r":
                    pos += 1
                if stream[pos:pos + 1] != b"\n":
                    raise CabError("the PCX image is not followed by a line end")
                pos += 1
                images[m2.group(1)] = (width, height, rows, black)
            elif cmd == "J":
                if label is not None and (label.fields or label.texts or label.barcodes):
                    raise CabError("a job starts before the last label's A")
                if not metric:
                    raise CabError("a job without the millimetre unit (m m)")
                label = Label()
                label.commands.append("J")
            elif label is None:
                raise CabError("label command %r outside a job (J)" % cmd)
            elif cmd == "H":
                p = _params(rest, (1, 2, 3), "H")
                label.settings["speed"] = _int(p[0], min(speeds), max(speeds), "H speed")
                if len(p) > 1:
                    label.settings["heat"] = _int(p[1], -10, 10, "H heat")
                if len(p) > 2:
                    if p[2] not in ("T", "D"):
                        raise CabError("H print method %r, not T or D" % p[2])
                    label.settings["method"] = p[2]
            elif cmd == "S":
                m2 = re.fullmatch(r"(?:(\w+);)?(.*)", rest.strip())
                kind = m2.group(1) or "l1"
                if kind not in MEDIA:
                    raise CabError("S media type %r" % kind)
                p = _params(m2.group(2), (5,), "S")
                xo = _mm(p[0], -99, 99, "S x offset", dpmm)
                yo = _mm(p[1], -99, 99, "S y offset", dpmm)
                height = _mm(p[2], 1, 9999, "S label height", dpmm)
                pitch = _mm(p[3], 1, 9999, "S label height and gap", dpmm)
                width = _mm(p[4], 1, head_mm + 0.01, "S label width", dpmm)
                if pitch < height:
                    raise CabError("S: the label and gap (%d) are shorter than the label (%d)"
                                   % (pitch, height))
                label.width, label.length = width, height
                label.settings.update(media=MEDIA[kind], offset=(xo, yo), gap=pitch - height)
            elif cmd == "C":
                label.settings["cut"] = _int(rest, 1, 9999, "C interval")
            elif cmd == "P":
                if rest.strip():
                    raise CabError("P takes no parameters here")
                label.settings["peel"] = True
            elif cmd == "T":
                head, sep, data = rest.partition(";")
                if not sep:
                    raise CabError("T without ';' before its text")
                p = _params(head, (5,), "T")
                x = _mm(p[0], -999, 9999, "T x", dpmm)
                y = _mm(p[1], -999, 9999, "T y", dpmm)
                rotation = _rotation(p[2], "T")
                font = _int(p[3], 1, 9999, "T font")
                if font not in FONTS:
                    raise CabError("T font %d is not resident" % font)
                size = _mm(p[4], 0.5, 300, "T size", dpmm)
                # The cell: its baseline 0.8 of the size below the top.
                rect = field_rect(x, y, rotation, text_length(font, data, size), size,
                                  rise=0.8 * size)
                label.texts.append({"x": x, "y": y, "rotation": rotation, "font": font,
                                    "size": size, "data": field_data(data, False),
                                    "rect": rect})
            elif cmd == "B":
                head, sep, data = rest.partition(";")
                if not sep:
                    raise CabError("B without ';' before its data")
                p = [s.strip() for s in head.split(",")]
                if len(p) < 5:
                    raise CabError("B takes x, y, rotation, type and its sizes")
                x = _mm(p[0], -999, 9999, "B x", dpmm)
                y = _mm(p[1], -999, 9999, "B y", dpmm)
                rotation = _rotation(p[2], "B")
                kind = p[3]
                if kind.lower() not in BARCODE_TYPES:
                    raise CabError("B type %r is not a barcode type of the manual" % kind)
                barcode = {"x": x, "y": y, "rotation": rotation, "type": kind.lower(),
                           "readable": kind != kind.lower(), "ratio": None,
                           "data": field_data(data, kind.lower() in CODE128)}
                if kind.lower() in TWO_D:
                    if len(p) != 5:
                        raise CabError("B %s takes one size (its module)" % kind)
                    barcode["module"] = _mm(p[4], 0.05, 10, "B module", dpmm)
                elif kind.lower() == "pdf417":
                    if len(p) != 6:
                        raise CabError("B pdf417 takes a row height and a module")
                    barcode["height"] = _mm(p[4], 0.05, 50, "B row height", dpmm)
                    barcode["module"] = _mm(p[5], 0.05, 10, "B module", dpmm)
                else:
                    wants = 7 if kind.lower() in VARIABLE_RATIO else 6
                    if len(p) != wants:
                        raise CabError("B %s takes %d parameters" % (kind, wants))
                    barcode["height"] = _mm(p[4], 0.1, 999, "B height", dpmm)
                    barcode["narrow"] = _mm(p[5], 0.05, 10, "B narrow module", dpmm)
                    if wants == 7:
                        if not re.fullmatch(r"\d(\.\d)?", p[6]) or not 2 <= float(p[6]) <= 3:
                            raise CabError("B ratio %r is not 2.0 to 3.0" % p[6])
                        barcode["ratio"] = float(p[6])
                if not data:
                    raise CabError("B without data")
                label.barcodes.append(barcode)
            elif cmd == "G":
                m2 = re.fullmatch(r"([^;]*);([LR]):(.*)", rest.strip())
                if not m2:
                    raise CabError("G takes x,y,rotation;L:... or ;R:...")
                p = _params(m2.group(1), (3,), "G")
                x = _mm(p[0], 0, 9999, "G x", dpmm)
                y = _mm(p[1], 0, 9999, "G y", dpmm)
                rotation = _rotation(p[2], "G")
                if m2.group(2) == "L":
                    # A line starts at the middle of its thickness: half of it lies above y.
                    q = _params(m2.group(3), (2,), "G L")
                    length = _mm(q[0], 0.01, 9999, "G L length", dpmm)
                    thick = _mm(q[1], 0.01, 9999, "G L thickness", dpmm)
                    label.fields.append(("line", field_rect(x, y, rotation, length, thick,
                                                            rise=thick // 2), None))
                else:
                    q = _params(m2.group(3), (4,), "G R")
                    width = _mm(q[0], 0.01, 9999, "G R width", dpmm)
                    height = _mm(q[1], 0.01, 9999, "G R height", dpmm)
                    tx = _mm(q[2], 0.01, 9999, "G R vertical sides", dpmm)
                    ty = _mm(q[3], 0.01, 9999, "G R horizontal sides", dpmm)
                    label.fields.append(("box", field_rect(x, y, rotation, width, height),
                                         (tx, ty)))
            elif cmd == "I":
                head, sep, name = rest.partition(";")
                p = _params(head, (3,), "I")
                if not sep or name.strip() not in images:
                    raise CabError("I: no image %r is stored" % name.strip())
                x = _mm(p[0], 0, 9999, "I x", dpmm)
                y = _mm(p[1], 0, 9999, "I y", dpmm)
                if _int(p[2], 0, 270, "I rotation") != 0:
                    raise CabError("I: only upright images are expected")
                width, height, rows, black = images[name.strip()]
                label.fields.append(("image", (x, y, x + width, y + height),
                                     (width, height, rows, black)))
            elif cmd == "A":
                label.copies = _int(rest, 1, 99999, "A copies") if rest.strip() else 1
                if label.width is None:
                    raise CabError("A before the label's size (S)")
                for kind, rect, _ in label.shapes:
                    if outside(label, rect):
                        raise CabError("a %s field %s reaches past the %d x %d label" %
                                       (kind, rect, label.width, label.length))
                for _, rect, extra in label.graphics:
                    for px, py in image_dots(rect, extra):
                        if not (0 <= px < label.width and 0 <= py < label.length):
                            raise CabError("an image prints a dot at %d,%d, past the %d x %d "
                                           "label" % (px, py, label.width, label.length))
                labels.append(label)
                label = None
            else:
                raise CabError("unknown command %r" % cmd)
        except CabError as fault:
            raise CabError("%s: %s" % (where, fault)) from None
    if label is not None:
        raise CabError("a job without A is never printed")
    return labels


def image_dots(rect, extra):
    width, height, rows, black = extra
    for r, row in enumerate(rows):
        for u in range(width):
            if (row[u >> 3] >> (7 - (u & 7))) & 1 == black:
                yield rect[0] + u, rect[1] + r


def draw(label):
    """The label's image (PIL mode 1, a set pixel is ink), width x length dots, upright."""
    from PIL import Image, ImageDraw
    image = Image.new("1", (label.width, label.length), 0)
    pen = ImageDraw.Draw(image)

    def fill(x0, y0, x1, y1):
        if x1 > x0 and y1 > y0:
            pen.rectangle((x0, y0, x1 - 1, y1 - 1), fill=1)

    for kind, (x0, y0, x1, y1), extra in label.fields:
        if kind == "line":
            fill(x0, y0, x1, y1)
        elif kind == "box":
            tx, ty = extra
            fill(x0, y0, x1, min(y1, y0 + ty))
            fill(x0, max(y0, y1 - ty), x1, y1)
            fill(x0, y0, min(x1, x0 + tx), y1)
            fill(max(x0, x1 - tx), y0, x1, y1)
        else:
            for px, py in image_dots((x0, y0, x1, y1), extra):
                if 0 <= px < label.width and 0 <= py < label.length:
                    image.putpixel((px, py), 1)
    return image


def outside(label, rect):
    return rect[0] < 0 or rect[1] < 0 or rect[2] > label.width or rect[3] > label.length
