"""A checker of EPL2 print streams written from the public EPL2 programming manual: it parses a
stream into its commands, refuses commands it does not know and parameters outside the manual's
ranges, and draws each label the way the manual says the printer builds its image buffer:
lines (LO black, LW white, LE exclusive OR), boxes (X) and diagonal lines (LS) in command order,
then the graphics (GW rows, where a clear bit is a black dot) last, as the manual says the printer
processes graphics after everything else. Text (A) and barcodes (B, b) are not drawn: each is
placed as a box (text from the resident fonts' cell sizes of the manual) and its data is kept for
the caller to compare with the job.

    labels = parse_labels(stream_bytes, dpi, head_dots)   # raises EplError on a fault
    image = draw(label)                                     # PIL 1-bit image, set = ink
"""

import re

# Resident font cells (height, advance across) in dots by head resolution, from the manual's font
# table: at 203 dpi the advance is the 8-12-14-16-32 dot letter and its white dots (20.3, 16.9,
# 14.5, 12.7 and 5.6 characters per inch); at 300 dpi the table's cells are the advance (25,
# 18.75, 15, 12.5 and 6.25 characters per inch).
FONT_CELLS = {
    203: {"1": (12, 10), "2": (16, 12), "3": (20, 14), "4": (24, 16), "5": (48, 36)},
    300: {"1": (20, 12), "2": (28, 16), "3": (36, 20), "4": (44, 24), "5": (80, 48)},
}
# B command bar code type selections (p4) of the manual's table.
BARCODE_TYPES = {"3", "3C", "9", "0", "1", "1A", "1B", "1C", "1E", "K", "E80", "E82", "E85",
                 "E30", "E32", "E35", "2G", "2", "2C", "2D", "P", "PL", "J", "1D", "UA0", "UA2",
                 "UA5", "UE0", "UE2", "UE5", "2U", "L", "M"}
# Types whose narrow bar the manual limits to 2-4 dots (EAN and UPC).
EAN_UPC = {"E80", "E82", "E85", "E30", "E32", "E35", "UA0", "UA2", "UA5", "UE0", "UE2", "UE5"}
# 2D symbologies of the b command.
TWO_D_TYPES = {"Q", "D", "P", "M", "A"}
HORIZONTAL_MULTIPLIERS = {1, 2, 3, 4, 5, 6, 8}


class EplError(Exception):
    pass


def _int(text, low, high, what):
    if not re.fullmatch(r"-?\d+", text or ""):
        raise EplError("%s: %r is not a number" % (what, text))
    value = int(text)
    if value < low or value > high:
        raise EplError("%s: %d is outside %d-%d" % (what, value, low, high))
    return value


def _quoted(text, what):
    """The value of a double-quoted field whose quote and backslash are escaped with a
    backslash; the rest of the line after it must be empty."""
    if not text.startswith('"'):
        raise EplError("%s: the data is not in double quotes: %r" % (what, text[:40]))
    out, i = [], 1
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                raise EplError("%s: a backslash ends the data" % what)
            out.append(text[i + 1])
            i += 2
            continue
        if c == '"':
            if text[i + 1:].strip():
                raise EplError("%s: text after the closing quote: %r" % (what, text[i + 1:]))
            return "".join(out)
        out.append(c)
        i += 1
    raise EplError("%s: the data's closing quote is missing" % what)


def _fields(text, count):
    """The first count comma-separated fields and the rest of the line (the data)."""
    parts = text.split(",", count)
    if len(parts) <= count:
        raise EplError("%d parameters expected before the data: %r" % (count, text[:60]))
    return parts[:count], parts[count]


class Label:
    def __init__(self):
        self.width = None       # q
        self.length = None      # Q
        self.reference = (0, 0)  # R
        self.shapes = []        # (kind, params) in command order: LO, LW, LE, X, LS
        self.graphics = []      # (x, y, width bytes, rows, data)
        self.texts = []         # dicts: x, y, rot, font, hmul, vmul, reverse, data, box
        self.barcodes = []      # dicts: x, y, rot, type, narrow, wide, height, readable, data
        self.copies = None      # P
        self.settings = {}      # what q, Q, S, D and O set: width, length, media, speed, density,
        #                         options
        self.commands = []      # command names in order


def _text_box(x, y, rot, cell, hmul, vmul, count):
    """The box of a text: the cells run along its reading direction from the reference point,
    turned clockwise about it (rotation 1 is 90 degrees clockwise)."""
    length = cell[1] * hmul * count
    height = cell[0] * vmul
    if rot == 0:
        return (x, y, x + length, y + height)
    if rot == 1:
        return (x - height, y, x, y + length)
    if rot == 2:
        return (x - length, y - height, x, y)
    return (x, y - length, x + height, y)


def parse_labels(stream, dpi, head_dots, speeds=range(1, 7)):
    """The labels of a stream (bytes): each ends with P. Raises EplError with the line on any
    command or parameter the manual does not allow."""
    cells = FONT_CELLS[dpi]
    labels, label = [], None
    settings = {"width": None, "length": None, "reference": (0, 0)}
    pos, line_no = 0, 0
    in_form = False
    while pos < len(stream):
        end = stream.find(b"\n", pos)
        if end < 0:
            end = len(stream)
        raw = stream[pos:end]
        line_start = pos
        pos = end + 1
        line_no += 1
        line = raw.rstrip(b"\r").decode("latin-1")
        if not line.strip():
            continue
        where = "line %d (%r)" % (line_no, line[:40])
        try:
            if label is None:
                label = Label()
            if line.startswith("GW"):
                m = re.match(rb"GW(\d+),(\d+),(\d+),(\d+),", stream[line_start:line_start + 40])
                if not m:
                    raise EplError("GW: its four parameters are malformed")
                x, y = int(m.group(1)), int(m.group(2))
                wbytes = _int(m.group(3).decode(), 1, 9999, "GW bytes across")
                rows = _int(m.group(4).decode(), 1, 65535, "GW rows")
                start = line_start + m.end()
                data = stream[start:start + wbytes * rows]
                if len(data) != wbytes * rows:
                    raise EplError("GW: %d data bytes for %d x %d" % (len(data), wbytes, rows))
                label.graphics.append((x, y, wbytes, rows, data))
                label.commands.append("GW")
                pos = start + wbytes * rows
                if pos < len(stream) and stream[pos:pos + 1] not in (b"\n", b"\r"):
                    raise EplError("GW: the data is not followed by the line's end")
                if stream[pos:pos + 2] == b"\r\n":
                    pos += 1
                pos += 1
                continue
            name = line[:2] if line[:2] in ("LO", "LE", "LW", "LS", "GG", "GK", "GI", "GM", "FK",
                                             "FS", "FE", "FR", "FI", "ZT", "ZB", "JF", "JB", "TD",
                                             "TT", "EI", "EK") else line[:1]
            rest = line[len(name):]
            label.commands.append(name)
            if name == "N":
                if rest.strip():
                    raise EplError("N takes no parameters")
                label.shapes, label.graphics, label.texts, label.barcodes = [], [], [], []
            elif name == "q":
                settings["width"] = _int(rest, 1, head_dots, "q label width")
            elif name == "Q":
                p = rest.split(",")
                if len(p) not in (2, 3):
                    raise EplError("Q takes form length, gap and an optional offset")
                settings["length"] = _int(p[0], 1, 65535, "Q form length")
                # The gap or black line: 16-240 dots at 203 dpi, 18-240 at 300 dpi; 0 for
                # continuous media.
                smallest_gap = 16 if dpi == 203 else 18
                if p[1].startswith("B"):
                    _int(p[1][1:], smallest_gap, 240, "Q black line")
                    settings["media"] = "black line"
                else:
                    gap = _int(p[1], 0, 240, "Q gap")
                    if 0 < gap < smallest_gap:
                        raise EplError("Q gap: %d dots is below the smallest gap" % gap)
                    settings["media"] = "gap" if gap else "continuous"
                settings["offset"] = 0
                if len(p) == 3:
                    settings["offset"] = _int(p[2].lstrip("+"), -120 * dpi // 203, 65535,
                                              "Q offset")
            elif name == "R":
                p = rest.split(",")
                if len(p) != 2:
                    raise EplError("R takes two parameters")
                settings["reference"] = (_int(p[0], 0, 65535, "R x"), _int(p[1], 0, 65535, "R y"))
            elif name == "S":
                settings["speed"] = _int(rest, min(speeds), max(speeds), "S speed")
            elif name == "D":
                settings["density"] = _int(rest, 0, 15, "D density")
            elif name in ("ZT", "ZB", "FE", "JF", "JB"):
                if rest.strip():
                    raise EplError("%s takes no parameters" % name)
                if name in ("ZT", "ZB"):
                    settings["direction"] = name
                if name == "FE":
                    in_form = False
            elif name == "O":
                options = [o for o in rest.split(",") if o]
                for option in options:
                    if not re.fullmatch(r"C(\d{1,3}|b)?|D|P|L|F|S|Fr|Ff|N", option):
                        raise EplError("O: unknown option %r" % option)
                settings["options"] = set(options)
            elif name == "I":
                p = rest.split(",")
                if len(p) != 3 or p[0] not in ("7", "8") or not re.fullmatch(
                        r"[0-9]|1[0-3]|[A-F]", p[1]) or not re.fullmatch(r"\d{3}", p[2]):
                    raise EplError("I: character set %r is not in the manual's table" % rest)
            elif name == "A":
                (x, y, rot, font, hmul, vmul, rev), data = _fields(rest, 7)
                x, y = _int(x, 0, 9999, "A x"), _int(y, 0, 9999, "A y")
                rot = _int(rot, 0, 3, "A rotation")
                if font not in cells:
                    raise EplError("A: font %r is not resident" % font)
                hmul = _int(hmul, 1, 8, "A horizontal multiplier")
                if hmul not in HORIZONTAL_MULTIPLIERS:
                    raise EplError("A: horizontal multiplier %d is not 1-6 or 8" % hmul)
                vmul = _int(vmul, 1, 9, "A vertical multiplier")
                if rev not in ("N", "R"):
                    raise EplError("A: reverse must be N or R, not %r" % rev)
                text = _quoted(data, "A")
                rx, ry = settings["reference"]
                label.texts.append({"x": x + rx, "y": y + ry, "rot": rot, "font": font,
                                    "hmul": hmul, "vmul": vmul, "reverse": rev == "R",
                                    "data": text,
                                    "box": _text_box(x + rx, y + ry, rot, cells[font], hmul, vmul,
                                                     len(text))})
            elif name == "B":
                (x, y, rot, kind, narrow, wide, height, readable), data = _fields(rest, 8)
                if kind not in BARCODE_TYPES:
                    raise EplError("B: bar code type %r is not in the manual's table" % kind)
                narrow = _int(narrow, 2 if kind in EAN_UPC else 1, 4 if kind in EAN_UPC else 10,
                              "B narrow bar")
                wide = _int(wide, 1, 30, "B wide bar")
                if readable not in ("B", "N"):
                    raise EplError("B: human readable must be B or N, not %r" % readable)
                rx, ry = settings["reference"]
                label.barcodes.append({"x": _int(x, 0, 9999, "B x") + rx,
                                       "y": _int(y, 0, 9999, "B y") + ry,
                                       "rot": _int(rot, 0, 3, "B rotation"), "type": kind,
                                       "narrow": narrow, "wide": wide,
                                       "height": _int(height, 1, 9999, "B height"),
                                       "readable": readable == "B",
                                       "data": _quoted(data, "B")})
            elif name == "b":
                quote = rest.find('"')
                if quote < 0:
                    raise EplError("b: no data")
                p = [f for f in rest[:quote].split(",") if f != ""]
                if len(p) < 3 or p[2] not in TWO_D_TYPES:
                    raise EplError("b: position and a 2D type (Q, D, P, M, A) expected")
                options = {}
                for option in p[3:]:
                    m = re.fullmatch(r"([a-z])(\w+)", option)
                    if m:
                        options[m.group(1)] = m.group(2)
                    elif not re.fullmatch(r"\d+", option):
                        raise EplError("b: malformed option %r" % option)
                if p[2] == "Q":
                    if "s" in options:
                        _int(options["s"], 1, 99, "b QR scale")
                    if options.get("e", "M") not in ("L", "M", "Q", "H"):
                        raise EplError("b QR: error correction %r" % options["e"])
                    if options.get("m", "2") not in ("1", "2"):
                        raise EplError("b QR: model %r" % options["m"])
                elif p[2] == "D" and "h" in options:
                    _int(options["h"], 1, 40, "b Data Matrix module size")
                elif p[2] == "P":
                    if "x" in options:
                        _int(options["x"], 2, 9, "b PDF417 module width")
                    if "y" in options:
                        _int(options["y"], 4, 99, "b PDF417 bar height")
                    if "s" in options:
                        _int(options["s"], 0, 8, "b PDF417 security level")
                rx, ry = settings["reference"]
                label.barcodes.append({"x": _int(p[0], 0, 9999, "b x") + rx,
                                       "y": _int(p[1], 0, 9999, "b y") + ry, "rot": 0,
                                       "type": "b" + p[2], "options": options,
                                       "data": _quoted(rest[quote:], "b")})
            elif name in ("LO", "LE", "LW"):
                p = rest.split(",")
                if len(p) != 4:
                    raise EplError("%s takes four parameters" % name)
                values = [_int(p[0], 0, 9999, name + " x"), _int(p[1], 0, 9999, name + " y"),
                          _int(p[2], 1, 9999, name + " length across"),
                          _int(p[3], 1, 9999, name + " length down")]
                label.shapes.append((name, values, settings["reference"]))
            elif name == "LS":
                p = rest.split(",")
                if len(p) != 5:
                    raise EplError("LS takes five parameters")
                label.shapes.append((name, [_int(v, 0, 9999, "LS") for v in p],
                                     settings["reference"]))
            elif name == "X":
                p = rest.split(",")
                if len(p) != 5:
                    raise EplError("X takes five parameters")
                x1, y1 = _int(p[0], 0, 9999, "X x"), _int(p[1], 0, 9999, "X y")
                t = _int(p[2], 1, 9999, "X thickness")
                x2, y2 = _int(p[3], x1 + 1, 9999, "X x end"), _int(p[4], y1 + 1, 9999, "X y end")
                label.shapes.append((name, [x1, y1, t, x2, y2], settings["reference"]))
            elif name == "P":
                p = rest.split(",")
                if len(p) not in (1, 2):
                    raise EplError("P takes one or two parameters")
                label.copies = _int(p[0], 1, 65535, "P label sets")
                if len(p) == 2:
                    _int(p[1], 1, 65535, "P copies")
                if settings["width"] is None or settings["length"] is None:
                    raise EplError("P before the label's width (q) and length (Q)")
                label.width, label.length = settings["width"], settings["length"]
                label.reference = settings["reference"]
                label.settings = dict(settings)
                labels.append(label)
                label = None
            elif name in ("FK", "FS", "FR", "GK"):
                _quoted(rest, name)
                if name == "FS":
                    in_form = True
            elif name == "GG":
                (x, y), data = _fields(rest, 2)
                _int(x, 0, 9999, "GG x")
                _int(y, 0, 9999, "GG y")
                _quoted(data, "GG")
            elif name == "V":
                (n, length, just), prompt = _fields(rest, 3)
                _int(n, 0, 99, "V number")
                _int(length, 1, 99, "V length")
                if just not in ("N", "L", "R", "C"):
                    raise EplError("V: justification %r" % just)
                _quoted(prompt, "V")
            elif name == "C":
                (n, length, just, step), prompt = _fields(rest, 4)
                _int(n, 0, 9, "C number")
                _int(length, 1, 99, "C length")
                if just not in ("N", "L", "R", "C"):
                    raise EplError("C: justification %r" % just)
                _int(step.lstrip("+"), -99, 99, "C step")
                _quoted(prompt, "C")
            elif name in ("TD", "TT", "FI", "GI", "EI"):
                pass
            else:
                raise EplError("unknown command")
        except EplError as fault:
            raise EplError("%s: %s" % (where, fault)) from None
    if label is not None and (label.shapes or label.graphics or label.texts or label.barcodes):
        raise EplError("commands after the last P are never printed")
    return labels


def draw(label):
    """The label's image (PIL mode 1, a set pixel is ink), label.width x label.length dots."""
    from PIL import Image, ImageChops, ImageDraw
    image = Image.new("1", (label.width, label.length), 0)
    pen = ImageDraw.Draw(image)
    for kind, p, (rx, ry) in label.shapes:
        if kind in ("LO", "LW", "LE"):
            box = (p[0] + rx, p[1] + ry, p[0] + rx + p[2] - 1, p[1] + ry + p[3] - 1)
            if kind == "LE":
                area = (box[0], box[1], box[2] + 1, box[3] + 1)
                flipped = ImageChops.logical_xor(image.crop(area),
                                                 Image.new("1", (area[2] - area[0],
                                                                 area[3] - area[1]), 1))
                image.paste(flipped, area[:2])
            else:
                pen.rectangle(box, fill=1 if kind == "LO" else 0)
        elif kind == "X":
            x1, y1, t, x2, y2 = p[0] + rx, p[1] + ry, p[2], p[3] + rx, p[4] + ry
            for box in ((x1, y1, x2 - 1, y1 + t - 1), (x1, y2 - t, x2 - 1, y2 - 1),
                        (x1, y1, x1 + t - 1, y2 - 1), (x2 - t, y1, x2 - 1, y2 - 1)):
                pen.rectangle(box, fill=1)
        elif kind == "LS":
            x1, y1, t, x2, y2 = p
            pen.polygon([(x1 + rx, y1 + ry), (x1 + rx + t, y1 + ry), (x2 + rx + t, y2 + ry),
                         (x2 + rx, y2 + ry)], fill=1)
    # Graphics last: each clear bit prints black over what is there.
    for x, y, wbytes, rows, data in label.graphics:
        x, y = x + label.reference[0], y + label.reference[1]
        for r in range(rows):
            row = data[r * wbytes:(r + 1) * wbytes]
            for b, byte in enumerate(row):
                if byte == 0xFF:
                    continue
                for bit in range(8):
                    if not byte & (0x80 >> bit):
                        px, py = x + b * 8 + bit, y + r
                        if 0 <= px < image.width and 0 <= py < image.height:
                            image.putpixel((px, py), 1)
    return image


def outside(label, box):
    """True when a box (left, top, right, bottom) reaches past the label."""
    return box[0] < 0 or box[1] < 0 or box[2] > label.width or box[3] > label.length
