"""A checker of Direct Protocol print streams written from the public Direct Protocol programmer's
guide: it parses a stream into its commands, refuses commands it does not know and parameters
outside the guide's ranges, and draws each label the way the guide says the printer builds it.

The guide's coordinates: the origin is the dot where printing starts, x runs across the web and
y along it, so a label drawn upright has y growing from its bottom edge (the image's last row)
to its top. A field is placed by its insertion point (PRPOS), its direction (DIR 1 left to
right, 2 reading downwards, 3 upside down, 4 reading upwards) and the anchor point of the field's
nine (ALIGN: 1-3 along its bottom, 4-6 its middle, 7-9 its top; left, centre, right), and is
processed in command order: lines (PRLINE), boxes (PRBOX), both reversing what lies under them
in exclusive-OR mode (XORMODE ON), and PCX images (IMAGE LOAD, then
PRIMAGE) are drawn; text (PRTXT) and barcodes (PRBAR) are placed as boxes with their data kept
for the caller to compare with the job. PRINTFEED prints the label.

    labels = parse_labels(stream_bytes, dpi, head_dots)   # raises DpError on a fault
    image = draw(label)                                     # PIL 1-bit image, set = ink
"""

import re

# The resident fixed-pitch fonts: every character advances by 0.6 of the font's size.
FONTS = {"MONOSPACE 821 BT", "LETTER GOTHIC 12 PITCH BT", "OCR-B 10 PITCH BT", "OCR-A BT",
         "SWISS 721 BT", "SWISS 721 BOLD BT"}
FIXED_PITCH = 0.6
# Bar code types of the guide (BARTYPE names) and those whose ratio BARRATIO sets.
BARCODE_TYPES = {"CODABAR", "CODE11", "CODE16K", "CODE39", "CODE39A", "CODE39C", "CODE49",
                 "CODE93", "CODE128", "EAN128", "EAN8", "EAN13", "INT2OF5", "INT2OF5A", "MSI",
                 "PLESSEY", "POSTNET", "UPCA", "UPCE", "QRCODE", "DATAMATRIX", "PDF417",
                 "MAXICODE", "AZTEC", "MICROPDF417", "UCC128"}
VARIABLE_RATIO = {"CODABAR", "CODE11", "CODE39", "CODE39A", "CODE39C", "INT2OF5", "INT2OF5A",
                  "MSI", "PLESSEY"}
# What the media SETUP strings take.
MEDIA_TYPES = {"LABEL (W GAPS)", "TICKET (W MARK)", "TICKET (W GAPS)", "FIX LENGTH STRIP",
               "VAR LENGTH STRIP"}
PAPER_TYPES = {"TRANSFER", "DIRECT THERMAL"}
# Full command names and their short forms.
SHORT = {"PP": "PRPOS", "AN": "ALIGN", "FT": "FONT", "PT": "PRTXT", "PB": "PRBAR",
         "PL": "PRLINE", "PX": "PRBOX", "PM": "PRIMAGE", "PF": "PRINTFEED", "BT": "BARTYPE",
         "BR": "BARRATIO", "BM": "BARMAG", "BH": "BARHEIGHT", "BF": "BARFONT", "II": "INVIMAGE",
         "NI": "NORIMAGE", "FF": "FORMFEED"}


class DpError(Exception):
    pass


def _int(text, low, high, what):
    text = (text or "").strip()
    if not re.fullmatch(r"-?\d+", text):
        raise DpError("%s: %r is not a number" % (what, text))
    value = int(text)
    if value < low or value > high:
        raise DpError("%s: %d is outside %d-%d" % (what, value, low, high))
    return value


def _string(text, what):
    """The value of a string parameter: one double-quoted string and nothing after it."""
    text = text.strip()
    m = re.fullmatch(r'"([^"]*)"', text)
    if not m:
        raise DpError("%s: %r is not one string in double quotes" % (what, text[:40]))
    return m.group(1)


# A function character of a Code 128 field as the checker reports it in the field's data (a
# character no job's data holds): the bytes 128 to 131 of CODE128 and EAN128 data are FNC1 to
# FNC4.
FNC = {n: chr(0xF000 + n) for n in range(1, 5)}
CODE128 = {"CODE128", "EAN128", "UCC128"}
EXPRESSION_PART = re.compile(r'\s*(?:"([^"]*)"|CHR\$\((\d{1,3})\))\s*')


def _expression(text, what):
    """The value of a string expression: strings in double quotes and CHR$(n) (the character of
    code n, 1-255), joined by plus signs or semicolons. A control byte inside a string is refused:
    the guide's strings hold printable characters, and a line end would end the command."""
    parts, pos = [], 0
    while True:
        m = EXPRESSION_PART.match(text, pos)
        if not m:
            raise DpError("%s: %r is not a string expression" % (what, text[pos:pos + 40]))
        if m.group(2) is not None:
            code = int(m.group(2))
            if not 1 <= code <= 255:
                raise DpError("%s: CHR$(%d) is not a character" % (what, code))
            parts.append(chr(code))
        else:
            bad = [c for c in m.group(1) if ord(c) < 32 or ord(c) == 127]
            if bad:
                raise DpError("%s: control byte 0x%02X inside a string" % (what, ord(bad[0])))
            parts.append(m.group(1))
        pos = m.end()
        if pos == len(text):
            return "".join(parts)
        if text[pos] not in "+;":
            raise DpError("%s: %r after a string" % (what, text[pos:pos + 40]))
        pos += 1


def _split_params(text):
    """Comma-separated parameters; commas inside double quotes belong to the string."""
    params, current, quoted = [], [], False
    for c in text:
        if c == '"':
            quoted = not quoted
        if c == "," and not quoted:
            params.append("".join(current))
            current = []
        else:
            current.append(c)
    if quoted:
        raise DpError("a string's closing quote is missing")
    params.append("".join(current))
    return params


def _split_commands(line):
    """The commands of a line: several may share a line, separated by colons outside strings."""
    parts, current, quoted = [], [], False
    for c in line:
        if c == '"':
            quoted = not quoted
        if c == ":" and not quoted:
            parts.append("".join(current))
            current = []
        else:
            current.append(c)
    parts.append("".join(current))
    return [p.strip() for p in parts if p.strip()]


# Unit vectors (along the reading direction, towards the field's top) of each DIR.
DIRECTIONS = {1: ((1, 0), (0, 1)), 2: ((0, -1), (1, 0)), 3: ((-1, 0), (0, -1)),
              4: ((0, 1), (-1, 0))}


def field_rect(pos, direction, align, length, height):
    """The field's rectangle (x0, y0, x1, y1), in the printer's coordinates (y up, end
    exclusive), for a field `length` dots along its direction and `height` across."""
    col, row = (align - 1) % 3, (align - 1) // 3
    anchor_u = (0, length / 2, length)[col]
    anchor_v = (0, height / 2, height)[row]
    along, up = DIRECTIONS[direction]
    xs, ys = [], []
    for u in (0, length):
        for v in (0, height):
            du, dv = u - anchor_u, v - anchor_v
            xs.append(pos[0] + along[0] * du + up[0] * dv)
            ys.append(pos[1] + along[1] * du + up[1] * dv)
    return (round(min(xs)), round(min(ys)), round(max(xs)), round(max(ys)))


def decode_pcx(data, what):
    """(width, height, rows, black bit value) of a one-bit PCX image; every byte must belong to
    the image."""
    width, height, rows, black_bit, pos = decode_pcx_rows(data, 0, what)
    if pos != len(data):
        raise DpError("%s: %d bytes after the PCX image's last row" % (what, len(data) - pos))
    return width, height, rows, black_bit


def decode_pcx_rows(data, start, what):
    """(width, height, rows, black bit value, end) of a one-bit PCX image that starts at
    data[start]: end is the offset after its last row."""
    header = data[start:start + 128]
    if len(header) < 128 or header[0] != 0x0A or header[2] != 1:
        raise DpError("%s: not a run-length coded PCX image" % what)
    if header[3] != 1 or header[65] != 1:
        raise DpError("%s: a PCX image of %d bits in %d planes, not one bit" % (what, header[3],
                                                                               header[65]))
    xmin, ymin, xmax, ymax = (int.from_bytes(header[i:i + 2], "little") for i in (4, 6, 8, 10))
    width, height = xmax - xmin + 1, ymax - ymin + 1
    stride = int.from_bytes(header[66:68], "little")
    if width < 1 or height < 1 or stride < (width + 7) // 8:
        raise DpError("%s: PCX size %d x %d with %d bytes a row" % (what, width, height, stride))
    # Palette entry 0 black: a clear bit prints.
    black_bit = 0 if sum(header[16:19]) < sum(header[19:22]) else 1
    rows, pos = [], start + 128
    for _ in range(height):
        row = bytearray()
        while len(row) < stride:
            if pos >= len(data):
                raise DpError("%s: the PCX data ends inside row %d" % (what, len(rows)))
            b = data[pos]
            pos += 1
            if b >= 0xC0:
                if pos >= len(data):
                    raise DpError("%s: a PCX run without its byte" % what)
                row.extend([data[pos]] * (b - 0xC0))
                pos += 1
            else:
                row.append(b)
        if len(row) != stride:
            raise DpError("%s: a PCX run crosses the end of row %d" % (what, len(rows)))
        rows.append(bytes(row))
    return width, height, rows, black_bit, pos


class Label:
    def __init__(self):
        self.width = None        # SETUP MEDIA SIZE WIDTH
        self.length = None       # SETUP MEDIA SIZE LENGTH
        self.fields = []         # (kind, rect, extra) in command order: line (extra: XOR mode),
        #                          box (border, XOR mode), image (direction, size, rows, black)
        self.texts = []          # dicts: x, y, dir, align, font, size, data, rect
        self.barcodes = []       # dicts: x, y, dir, align, type, ratio, mag, height, font, data
        self.images = []         # names of the images placed
        self.copies = None       # PRINTFEED
        self.settings = {}       # media, paper, contrast, speed, cut, lts
        self.commands = []       # command names in order

    @property
    def shapes(self):
        """The line and box fields, which the printer draws itself."""
        return [f for f in self.fields if f[0] != "image"]

    @property
    def graphics(self):
        """The image fields."""
        return [f for f in self.fields if f[0] == "image"]


def _field_defaults():
    return {"pos": (0, 0), "dir": 1, "align": 1, "font": ("SWISS 721 BT", 12),
            "bartype": "CODE39", "barratio": (3, 1), "barmag": 2, "barheight": 100,
            "barfont": False, "xor": False}


def parse_labels(stream, dpi, head_dots, speeds=range(50, 301)):
    """The labels of a stream (bytes): each ends with PRINTFEED. Raises DpError naming the line
    on any command or parameter the guide does not allow."""
    labels, label = [], Label()
    settings = {}
    field = _field_defaults()
    images = {}
    pos, line_no = 0, 0
    while pos < len(stream):
        end = stream.find(b"\n", pos)
        if end < 0:
            end = len(stream)
        raw = stream[pos:end]
        pos = end + 1
        line_no += 1
        line = (raw[:-1] if raw.endswith(b"\r") else raw).decode("latin-1")
        where = "line %d (%r)" % (line_no, line[:50])
        try:
            if "\r" in line:
                # The printer ends a line at a carriage return as well: data held one.
                raise DpError("a carriage return inside the line ends the command there")
            for command in _split_commands(line):
                m = re.match(r"([A-Za-z&$]+(?: (?:LOAD|ON|OFF))?)\s*(.*)$", command)
                if not m:
                    raise DpError("malformed command %r" % command[:30])
                name, rest = m.group(1).upper(), m.group(2)
                if name.startswith("IMAGE") and name != "IMAGE LOAD":
                    raise DpError("unknown command %r" % command[:30])
                base = name.split(" ")[0]
                base = SHORT.get(base, base)
                if " " in name and base not in ("IMAGE", "CUT", "LTS&", "BARFONT", "XORMODE"):
                    name, rest = base, command[len(base):].strip()
                label.commands.append(base)
                if base == "SETUP":
                    parts = [p.strip() for p in _string(rest, "SETUP").split(",")]
                    key = ",".join(parts[:-1]).upper()
                    value = parts[-1]
                    if key == "MEDIA,MEDIA SIZE,LENGTH":
                        settings["length"] = _int(value, 1, 65535, "label length")
                    elif key == "MEDIA,MEDIA SIZE,WIDTH":
                        settings["width"] = _int(value, 1, head_dots, "label width")
                    elif key == "MEDIA,MEDIA TYPE":
                        if value.upper() not in MEDIA_TYPES:
                            raise DpError("SETUP: media type %r" % value)
                        settings["media"] = value.upper()
                    elif key == "MEDIA,PAPER TYPE":
                        if value.upper() not in PAPER_TYPES:
                            raise DpError("SETUP: paper type %r" % value)
                        settings["paper"] = value.upper()
                    elif key == "MEDIA,CONTRAST":
                        m2 = re.fullmatch(r"([+-])(\d+)%", value)
                        if not m2 or int(m2.group(2)) > 10 or int(m2.group(2)) % 2:
                            raise DpError("SETUP: contrast %r is not -10%% to +10%% in steps of "
                                          "2%%" % value)
                        settings["contrast"] = int(m2.group(1) + m2.group(2))
                    elif key == "PRINT DEFS,PRINT SPEED":
                        settings["speed"] = _int(value, min(speeds), max(speeds), "print speed")
                    else:
                        raise DpError("SETUP: unknown setting %r" % key)
                elif name in ("CUT ON", "CUT OFF", "LTS& ON", "LTS& OFF"):
                    if rest.strip():
                        raise DpError("%s takes no parameters" % name)
                    settings[base.lower().rstrip("&")] = name.endswith("ON")
                elif name in ("XORMODE ON", "XORMODE OFF"):
                    if rest.strip():
                        raise DpError("%s takes no parameters" % name)
                    field["xor"] = name.endswith("ON")
                elif name in ("BARFONT ON", "BARFONT OFF"):
                    if rest.strip():
                        raise DpError("%s takes no parameters" % name)
                    field["barfont"] = name.endswith("ON")
                elif base == "PRPOS":
                    p = _split_params(rest)
                    if len(p) != 2:
                        raise DpError("PRPOS takes x and y")
                    field["pos"] = (_int(p[0], 0, 65535, "PRPOS x"),
                                    _int(p[1], 0, 65535, "PRPOS y"))
                elif base == "DIR":
                    field["dir"] = _int(rest, 1, 4, "DIR")
                elif base == "ALIGN":
                    field["align"] = _int(rest, 1, 9, "ALIGN")
                elif base == "FONT":
                    p = _split_params(rest)
                    if not 1 <= len(p) <= 4:
                        raise DpError("FONT takes a name, size, slant and width")
                    font = _string(p[0], "FONT name").upper()
                    if font not in FONTS:
                        raise DpError("FONT: %r is not a resident font" % font)
                    size = _int(p[1], 4, 999, "FONT size") if len(p) > 1 else 12
                    if len(p) > 2:
                        _int(p[2], -90, 90, "FONT slant")
                    if len(p) > 3:
                        _int(p[3], 1, 999, "FONT width")
                    field["font"] = (font, size)
                elif base == "PRTXT":
                    data = _expression(rest, "PRTXT")
                    font, size = field["font"]
                    height = size * dpi / 72
                    rect = field_rect(field["pos"], field["dir"], field["align"],
                                      len(data) * FIXED_PITCH * height, height)
                    label.texts.append({"x": field["pos"][0], "y": field["pos"][1],
                                        "dir": field["dir"], "align": field["align"],
                                        "font": font, "size": size, "data": data, "rect": rect})
                elif base == "BARTYPE":
                    kind = _string(rest, "BARTYPE").upper()
                    if kind not in BARCODE_TYPES:
                        raise DpError("BARTYPE: %r is not a bar code type of the guide" % kind)
                    field["bartype"] = kind
                elif base == "BARRATIO":
                    p = _split_params(rest)
                    if len(p) != 2:
                        raise DpError("BARRATIO takes the large and the small element")
                    large = _int(p[0], 1, 99, "BARRATIO large")
                    small = _int(p[1], 1, 99, "BARRATIO small")
                    if large < small:
                        raise DpError("BARRATIO: the large element %d is below the small %d" %
                                      (large, small))
                    field["barratio"] = (large, small)
                elif base == "BARMAG":
                    field["barmag"] = _int(rest, 1, 40, "BARMAG")
                elif base == "BARHEIGHT":
                    field["barheight"] = _int(rest, 1, 65535, "BARHEIGHT")
                elif base == "PRBAR":
                    kind = field["bartype"]
                    large, small = field["barratio"]
                    mag = field["barmag"]
                    if kind in VARIABLE_RATIO:
                        narrow, wide = small * mag, large * mag
                    else:
                        narrow = wide = mag
                    label.barcodes.append({"x": field["pos"][0], "y": field["pos"][1],
                                           "dir": field["dir"], "align": field["align"],
                                           "type": kind, "narrow": narrow, "wide": wide,
                                           "height": field["barheight"],
                                           "readable": field["barfont"],
                                           "data": _bar_data(_expression(rest, "PRBAR"),
                                                             kind)})
                elif base == "PRLINE":
                    p = _split_params(rest)
                    if len(p) != 2:
                        raise DpError("PRLINE takes a length and a thickness")
                    length = _int(p[0], 1, 65535, "PRLINE length")
                    thick = _int(p[1], 1, 65535, "PRLINE thickness")
                    rect = field_rect(field["pos"], field["dir"], field["align"], length, thick)
                    label.fields.append(("line", rect, field["xor"]))
                elif base == "PRBOX":
                    p = _split_params(rest)
                    if len(p) != 3:
                        raise DpError("PRBOX takes a height, a width and a line thickness")
                    height = _int(p[0], 1, 65535, "PRBOX height")
                    width = _int(p[1], 1, 65535, "PRBOX width")
                    thick = _int(p[2], 1, 65535, "PRBOX line thickness")
                    rect = field_rect(field["pos"], field["dir"], field["align"], width, height)
                    label.fields.append(("box", rect, (thick, field["xor"])))
                elif name == "IMAGE LOAD":
                    p = _split_params(rest)
                    if len(p) != 3:
                        raise DpError("IMAGE LOAD takes a name, a size and a flag")
                    image_name = _string(p[0], "IMAGE LOAD name")
                    if not 1 <= len(image_name) <= 30:
                        raise DpError("IMAGE LOAD: a name of %d characters" % len(image_name))
                    size = _int(p[1], 1, 1 << 24, "IMAGE LOAD size")
                    if _string(p[2], "IMAGE LOAD flag").upper() not in ("", "S"):
                        raise DpError("IMAGE LOAD: flag %r" % p[2])
                    if rest != command[len("IMAGE LOAD"):].strip() or command != line.strip():
                        raise DpError("IMAGE LOAD must end its line: its data follows")
                    data = stream[pos:pos + size]
                    if len(data) != size:
                        raise DpError("IMAGE LOAD: %d bytes follow, not %d" % (len(data), size))
                    images[image_name.upper()] = decode_pcx(data, "IMAGE LOAD %r" % image_name)
                    pos += size
                elif base == "PRIMAGE":
                    image_name = _string(rest, "PRIMAGE").upper()
                    if image_name not in images:
                        raise DpError("PRIMAGE: no image %r was loaded" % image_name)
                    width, height, rows, black = images[image_name]
                    rect = field_rect(field["pos"], field["dir"], field["align"], width, height)
                    label.fields.append(("image", rect, (field["dir"], width, height, rows,
                                                         black)))
                    label.images.append(image_name)
                elif base == "PRINTFEED":
                    copies = _int(rest, 1, 65535, "PRINTFEED copies") if rest.strip() else 1
                    if "width" not in settings or "length" not in settings:
                        raise DpError("PRINTFEED before the label's width and length are set")
                    label.width, label.length = settings["width"], settings["length"]
                    label.copies = copies
                    label.settings = dict(settings)
                    for kind, rect, _ in label.shapes:
                        if rect[0] < 0 or rect[1] < 0 or rect[2] > label.width or \
                                rect[3] > label.length:
                            raise DpError("a %s field %s reaches past the %d x %d label" %
                                          (kind, rect, label.width, label.length))
                    # An image's rows are whole bytes: it may reach past the label with blank
                    # dots only.
                    for kind, rect, extra in label.graphics:
                        for px, py in image_dots(rect, extra):
                            if not (0 <= px < label.width and 0 <= py < label.length):
                                raise DpError("an image prints a dot at %d,%d, past the %d x %d "
                                              "label" % (px, py, label.width, label.length))
                    labels.append(label)
                    label = Label()
                    field = _field_defaults()
                elif base in ("INVIMAGE", "NORIMAGE", "FORMFEED"):
                    if rest.strip():
                        raise DpError("%s takes no parameters" % base)
                else:
                    raise DpError("unknown command %r" % command[:30])
        except DpError as fault:
            raise DpError("%s: %s" % (where, fault)) from None
    if label.fields or label.texts or label.barcodes:
        raise DpError("fields after the last PRINTFEED are never printed")
    return labels


def _bar_data(data, kind):
    """A bar code's data as the symbol encodes it: Code 128's function characters marked."""
    if kind not in CODE128:
        return data
    return "".join(FNC[ord(c) - 127] if 128 <= ord(c) <= 131 else c for c in data)


def image_dots(rect, extra):
    """The ink dots (printer coordinates) of an image field."""
    direction, width, height, rows, black = extra
    along, up = DIRECTIONS[direction]
    ox = min(along[0] * width, 0) + min(up[0] * height, 0)
    oy = min(along[1] * width, 0) + min(up[1] * height, 0)
    for r, row in enumerate(rows):
        v = height - 1 - r  # the image's first row is its top
        for u in range(width):
            if (row[u >> 3] >> (7 - (u & 7))) & 1 != black:
                continue
            # The dot's centre in the field frame, turned, then the dot that holds it.
            cx = along[0] * (u + 0.5) + up[0] * (v + 0.5)
            cy = along[1] * (u + 0.5) + up[1] * (v + 0.5)
            yield int(rect[0] + cx - ox), int(rect[1] + cy - oy)


def draw(label):
    """The label's image (PIL mode 1, a set pixel is ink), width x length dots, upright: the
    printer's y = 0 is the image's last row."""
    from PIL import Image, ImageChops, ImageDraw
    image = Image.new("1", (label.width, label.length), 0)
    pen = ImageDraw.Draw(image)

    def fill(x0, y0, x1, y1, xor=False):
        if x1 > x0 and y1 > y0:
            area = (x0, label.length - y1, x1, label.length - y0)
            if xor:
                flipped = ImageChops.logical_xor(
                    image.crop(area), Image.new("1", (area[2] - area[0], area[3] - area[1]), 1))
                image.paste(flipped, area[:2])
            else:
                pen.rectangle((area[0], area[1], area[2] - 1, area[3] - 1), fill=1)

    for kind, (x0, y0, x1, y1), extra in label.fields:
        if kind == "line":
            fill(x0, y0, x1, y1, extra)
        elif kind == "box":
            t, xor = extra
            # The four sides, each dot once (the sides meet at the corners).
            fill(x0, y0, x1, min(y1, y0 + t), xor)
            fill(x0, max(y0 + t, y1 - t), x1, y1, xor)
            fill(x0, y0 + t, min(x1, x0 + t), max(y0 + t, y1 - t), xor)
            fill(max(x0 + t, x1 - t), y0 + t, x1, max(y0 + t, y1 - t), xor)
        else:
            for px, py in image_dots((x0, y0, x1, y1), extra):
                if 0 <= px < label.width and 0 <= py < label.length:
                    image.putpixel((px, label.length - 1 - py), 1)
    return image


def outside(label, rect):
    """True when a rectangle (printer coordinates) reaches past the label."""
    return rect[0] < 0 or rect[1] < 0 or rect[2] > label.width or rect[3] > label.length


def page_rect(label, rect):
    """A printer rectangle as (left, top, right, bottom) of the upright image."""
    return (rect[0], label.length - rect[3], rect[2], label.length - rect[1])
