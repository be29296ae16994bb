"""A checker of MPCL print streams written from the public MPCL packet reference and graphics
manuals: it parses a stream into its packets and fields, refuses packets, fields and options it
does not know and parameters outside the manuals' ranges, and draws each label the way the
manuals say the printer builds it.

The manuals' coordinates: a format measured in dots (unit G) counts rows from the bottom of the
print area up and columns from its left edge; every field is placed by its lower left corner (its
pivot point) and turned about it (rotation 0 upright, 1 its top towards the supply's left, 2
upside down, 3 its top towards the right). Packets are framed by braces, fields end with a
vertical bar, parameters are separated by commas, strings are quoted and hold other bytes as a
tilde and three decimal digits.

Packets read: the print control packet ({I,C,...}), graphic packets ({G,...}: bitmap,
next-bitmap and duplicate fields in hexadecimal or run-length letters), formats ({F,...}:
constant text, bar code and RFID data fields with fixed data, line, box and graphic fields) and
batches ({B,...} with
the batch control field), each batch printing one label of its format. Lines, boxes and graphics
are drawn; text and bar codes are placed as boxes with their data kept for the caller.

    labels = parse_labels(stream_bytes, dpi)   # raises MonarchError on a fault
    image = draw(label)                        # PIL 1-bit image, set = ink
"""

import re

# The format's row and column ranges in dots by head resolution.
ROWS = {203: 3248, 300: 3600}
COLUMNS = {203: 832, 300: 1248}
# The resident monospaced fonts: cell (height, advance with the gap after the character) in dots
# by resolution; the Standard font's cell is the readable line's.
FONT_CELLS = {203: {1: (21, 18), 2: (14, 10), 3: (28, 22), 4: (24, 16)},
              300: {1: (31, 27), 2: (21, 15), 3: (41, 33), 4: (36, 24)}}
# Bar code fonts: 1 UPC-A, 2 UPC-E, 3 Interleaved 2 of 5, 4 Code 39, 5 Codabar, 6 EAN-8, 7 EAN-13,
# 8 Code 128; UPC and EAN take the text settings 0-7, the others 8 (no text).
BARCODE_FONTS = {1: "UPCA", 2: "UPCE", 3: "I2OF5", 4: "CODE39", 5: "CODABAR", 6: "EAN8",
                 7: "EAN13", 8: "CODE128"}
UPC_EAN = {1, 2, 6, 7}
SPEEDS = {0, 20, 25, 40, 60, 80, 100, 120}
ALIGNMENTS = {"L", "C", "R", "B", "E"}
COLORS = {"B", "W", "R", "O", "D", "S", "T", "U"}
# Unit vectors (along the field, towards its top) of each field rotation.
ROTATIONS = {0: ((1, 0), (0, 1)), 1: ((0, 1), (-1, 0)), 2: ((-1, 0), (0, -1)),
             3: ((0, -1), (1, 0))}


class MonarchError(Exception):
    pass


def _int(text, low, high, what):
    text = text.strip()
    if not re.fullmatch(r"-?\d+", text):
        raise MonarchError("%s: %r is not a number" % (what, text[:20]))
    value = int(text)
    if not low <= value <= high:
        raise MonarchError("%s: %d is outside %d-%d" % (what, value, low, high))
    return value


def _choice(text, choices, what):
    text = text.strip()
    if text not in choices:
        raise MonarchError("%s: %r is not one of %s" % (what, text, "/".join(sorted(choices))))
    return text


# The packet's own characters, which a string holds only as tilde codes: the braces that frame
# packets, the bar that ends fields and the caret that starts an immediate command all act where
# they stand, quoted or not, as line ends and other control bytes do.
FRAMING = set("{}|^")


def _string(param, what, limit=2710):
    """A quoted string's text, its tilde codes read (a tilde and three digits, 0-255)."""
    if not (len(param) >= 2 and param[0] == '"' and param[-1] == '"'):
        raise MonarchError("%s: %r is not a quoted string" % (what, param[:30]))
    raw, out, i = param[1:-1], [], 0
    for c in raw:
        if c in FRAMING or ord(c) < 32 or ord(c) == 127:
            raise MonarchError("%s: %r inside the string acts as the packet's own character "
                               "(it must be a tilde code)" % (what, c))
    while i < len(raw):
        if raw[i] == "~":
            code = raw[i + 1:i + 4]
            if not re.fullmatch(r"\d{3}", code) or int(code) > 255:
                raise MonarchError("%s: a tilde without three digits of a code 0-255 (%r)" %
                                   (what, raw[i:i + 4]))
            out.append(chr(int(code)))
            i += 4
        else:
            out.append(raw[i])
            i += 1
    if len(out) > limit:
        raise MonarchError("%s: %d characters, more than %d" % (what, len(out), limit))
    return "".join(out)


# A function character of a Code 128 field as the checker reports it in the field's data (a
# character no job's data holds): FNC1 to FNC4.
FNC = {n: chr(0xF000 + n) for n in range(1, 5)}


def code128_data(data):
    """What a Code 128 field encodes: the manual's bytes 128 to 134 are its function characters
    and code-set changes (128 FNC3, 129 FNC2, 130 SHIFT, 131 to subset C; 132 to subset B in A and
    C and FNC4 in B; 133 FNC4 in A and to subset A in B and C; 134 FNC1), which the printer reads
    in the subset it is in (B at the start); data characters are themselves."""
    out, subset = [], "B"
    for c in data:
        code = ord(c)
        if code < 128 or code > 134:
            out.append(c)
        elif code in (128, 129, 134):
            out.append(FNC[{128: 3, 129: 2, 134: 1}[code]])
        elif code == 131:
            subset = "C"
        elif code == 132:
            if subset == "B":
                out.append(FNC[4])
            else:
                subset = "B"
        elif code == 133:
            if subset == "A":
                out.append(FNC[4])
            else:
                subset = "A"
    return "".join(out)


def _split_fields(body):
    """The fields of a packet's body (between its braces): each ends with a vertical bar outside
    quotes; spaces and line ends outside quotes are ignored. Each field is its parameters, quoted
    strings kept with their quotes."""
    fields, params, current, quoted = [], [], [], False
    for c in body:
        if quoted:
            current.append(c)
            if c == '"':
                quoted = False
        elif c == '"':
            current.append(c)
            quoted = True
        elif c == ",":
            params.append("".join(current))
            current = []
        elif c == "|":
            params.append("".join(current))
            fields.append(params)
            params, current = [], []
        elif c in " \r\n\t":
            continue
        elif c == "`" or ord(c) < 32:
            raise MonarchError("byte %r outside a string" % c)
        else:
            current.append(c)
    if quoted:
        raise MonarchError("a string's closing quote is missing")
    if params or current:
        raise MonarchError("a field without its closing vertical bar: %r" %
                           ",".join(params + ["".join(current)])[:40])
    return fields


def _packets(stream):
    """The packets of the stream (their bodies as text); only line ends may lie between them."""
    text = stream.decode("latin-1")
    packets, pos = [], 0
    while pos < len(text):
        if text[pos] in "\r\n":
            pos += 1
            continue
        if text[pos] != "{":
            raise MonarchError("byte %r outside a packet at %d" % (text[pos], pos))
        end, quoted = pos + 1, False
        while end < len(text) and (quoted or text[end] != "}"):
            if text[end] == '"':
                quoted = not quoted
            elif text[end] == "{" and not quoted:
                raise MonarchError("a packet starts inside the packet at %d" % pos)
            end += 1
        if end >= len(text):
            raise MonarchError("the packet at %d has no closing brace" % pos)
        packets.append((pos, text[pos + 1:end]))
        pos = end + 1
    return packets


def _expect(params, count, what):
    if len(params) != count:
        raise MonarchError("%s takes %d parameters, not %d" % (what, count - 1, len(params) - 1))


class Label:
    def __init__(self, width, length):
        self.width = width        # the format's width in dots
        self.length = length      # the format's length in dots
        self.fields = []          # (kind, rect, extra) in field order: line, box (border),
        #                           graphic (its dots relative to the rect's lower left corner)
        self.texts = []           # dicts: x, y, rot, font, hmag, wmag, data, box
        self.barcodes = []        # dicts: x, y, rot, font, type, density, height, text, data
        self.rfid = []            # the RFID data fields' data (hexadecimal text)
        self.quantity = None
        self.settings = {}        # contrast, print_adj, margin_adj, speed, feed, cut, cut_mult

    @property
    def shapes(self):
        return [f for f in self.fields if f[0] != "graphic"]

    @property
    def graphics(self):
        return [f for f in self.fields if f[0] == "graphic"]


def field_box(x, y, rot, length, height):
    """The field's rectangle (x0, y0, x1, y1), end exclusive, for a field `length` dots along its
    rotation and `height` across, pivoting on its lower left corner."""
    along, up = ROTATIONS[rot]
    xs = [x + along[0] * u + up[0] * v for u in (0, length) for v in (0, height)]
    ys = [y + along[1] * u + up[1] * v for u in (0, length) for v in (0, height)]
    return (min(xs), min(ys), max(xs), max(ys))


def _bitmap_row(algorithm, data, what):
    """The ink columns of one bitmap row: hexadecimal digits (most significant bit first) or
    run-length letters (capitals black, small letters white, A/a one dot ... Z/z 26)."""
    dots = []
    if algorithm == "H":
        if not re.fullmatch(r"[0-9A-F]*", data):
            raise MonarchError("%s: %r is not hexadecimal" % (what, data[:20]))
        for i, digit in enumerate(data):
            v = int(digit, 16)
            dots += [i * 4 + b for b in range(4) if v & (8 >> b)]
    else:
        if not re.fullmatch(r"[A-Za-z]*", data):
            raise MonarchError("%s: %r is not run-length letters" % (what, data[:20]))
        col = 0
        for c in data:
            n = ord(c.upper()) - 64
            if c.isupper():
                dots += range(col, col + n)
            col += n
    return dots


def _graphic_packet(fields, dpi, graphics):
    head = fields[0]
    _expect(head, 9, "the graphic header")
    number = _int(head[1], 1, 999, "graphic number")
    _choice(head[2], {"A"}, "graphic action")
    _choice(head[3], {"R", "T"}, "graphic device")
    _choice(head[4], {"G"}, "graphic units (bitmaps are measured in dots)")
    base_row = _int(head[5], 0, ROWS[dpi] - 1, "graphic row")
    base_col = _int(head[6], 0, COLUMNS[dpi] - 1, "graphic column")
    _int(head[7], 0, 0, "graphic imaging mode")
    _string(head[8], "graphic name", 8)
    dots, last, row, col = set(), None, None, None
    for params in fields[1:]:
        kind = params[0]
        if kind == "B":
            _expect(params, 5, "a bitmap field")
            row = _int(params[1], 0, ROWS[dpi] - 1, "bitmap row")
            col = _int(params[2], 0, COLUMNS[dpi] - 1, "bitmap column")
            last = _bitmap_row(_choice(params[3], {"H", "R"}, "bitmap algorithm"),
                               _string(params[4], "bitmap data"), "bitmap field")
        elif kind in ("N", "D"):
            if last is None:
                raise MonarchError("a %s field before any bitmap field" %
                                   ("next-bitmap" if kind == "N" else "duplicate"))
            _expect(params, 5 if kind == "N" else 4, "a %s field" % kind)
            sign = -1 if _int(params[1], 0, 1, "adjustment direction") else 1
            step = _int(params[2], 0, 999, "row adjustment")
            if kind == "N":
                row += sign * step
                last = _bitmap_row(_choice(params[3], {"H", "R"}, "bitmap algorithm"),
                                   _string(params[4], "bitmap data"), "next-bitmap field")
            else:
                for _ in range(_int(params[3], 0, 999, "duplicate count")):
                    row += sign * step
                    dots.update((base_col + col + c, base_row + row) for c in last)
                continue
        else:
            raise MonarchError("graphic packet: unknown field %r" % kind)
        if row < 0:
            raise MonarchError("a bitmap row below the graphic's bottom")
        dots.update((base_col + col + c, base_row + row) for c in last)
    graphics[number] = dots


def _position(params, i, dpi, what):
    return (_int(params[i + 1], 0, COLUMNS[dpi] - 1, what + " column"),
            _int(params[i], 0, ROWS[dpi] - 1, what + " row"))


def _numbered_field(params, count, what, numbers):
    """The character count of a numbered field (bar code or RFID data) after its number, which
    must be new in the format."""
    _expect(params, count, "a %s field" % what)
    field = _int(params[1], 0, 999, what + " field number")
    if field in numbers:
        raise MonarchError("field number %d used twice" % field)
    numbers.add(field)
    return _int(params[2], 0, 2710, what + " characters")


def _format_packet(fields, dpi, graphics):
    head = fields[0]
    _expect(head, 8, "the format header")
    number = _int(head[1], 1, 999, "format number")
    _choice(head[2], {"A"}, "format action")
    _choice(head[3], {"R"}, "format device")
    _choice(head[4], {"G"}, "format units (this checker reads dots)")
    length = _int(head[5], 1, ROWS[dpi], "format length")
    width = _int(head[6], 1, COLUMNS[dpi], "format width")
    _string(head[7], "format name", 8)
    label = Label(width, length)
    numbers, last = set(), None
    for params in fields[1:]:
        kind = params[0]
        if kind == "C":
            _expect(params, 13, "a constant text field")
            x, y = _position(params, 1, dpi, "text")
            _int(params[3], 0, 99, "text gap")
            font = _int(params[4], 1, 4, "text font (resident monospaced fonts 1-4)")
            hmag = _int(params[5], 1, 7, "height magnification")
            wmag = _int(params[6], 1, 7, "width magnification")
            _choice(params[7], COLORS, "text color")
            _choice(params[8], ALIGNMENTS, "text alignment")
            _int(params[9], 0, 3, "character rotation")
            rot = _int(params[10], 0, 3, "field rotation")
            data = _string(params[11], "constant text")
            _int(params[12], 0, 999, "symbol set")
            height, advance = FONT_CELLS[dpi][font]
            box = field_box(x, y, rot, len(data) * advance * wmag, height * hmag)
            label.texts.append({"x": x, "y": y, "rot": rot, "font": font, "hmag": hmag,
                                "wmag": wmag, "data": data, "box": box})
            last = None
        elif kind == "B":
            chars = _numbered_field(params, 12, "bar code", numbers)
            _choice(params[3], {"F", "V"}, "fixed or variable")
            x, y = _position(params, 4, dpi, "bar code")
            font = _int(params[6], 1, 99, "bar code font")
            if font not in BARCODE_FONTS:
                raise MonarchError("bar code font %d is not one this checker knows" % font)
            density = _int(params[7], 1, 99, "bar code density")
            height = _int(params[8], 1, 999, "bar code height")
            text = _int(params[9], 0, 7 if font in UPC_EAN else 8, "bar code text")
            if font not in UPC_EAN and text != 8:
                raise MonarchError("bar code text %d: only UPC and EAN print text" % text)
            _choice(params[10], ALIGNMENTS, "bar code alignment")
            rot = _int(params[11], 0, 3, "bar code field rotation")
            last = {"x": x, "y": y, "rot": rot, "font": font, "type": BARCODE_FONTS[font],
                    "density": density, "height": height, "text": text, "chars": chars,
                    "data": None}
            label.barcodes.append(last)
        elif kind == "R":
            option = _int(params[1], 1, 99, "option number")
            if option != 1:
                raise MonarchError("option %d is not one this checker knows" % option)
            _expect(params, 3, "option 1")
            if last is None or last["data"] is not None:
                raise MonarchError("option 1 without a bar code or RFID field before it")
            last["data"] = _string(params[2], "fixed data")
            if len(last["data"]) > last["chars"]:
                raise MonarchError("fixed data of %d characters in a field of %d" %
                                   (len(last["data"]), last["chars"]))
            if last.get("type") == "CODE128":
                last["data"] = code128_data(last["data"])
        elif kind == "X":
            chars = _numbered_field(params, 4, "RFID data", numbers)
            _int(params[3], 0, 0, "RFID data type (ASCII hex)")
            last = {"rfid": True, "chars": chars, "data": None}
            label.rfid.append(last)
        elif kind == "L":
            _expect(params, 8, "a line field")
            _choice(params[1], {"S"}, "line type (segments)")
            x0, y0 = _position(params, 2, dpi, "line start")
            x1, y1 = _position(params, 4, dpi, "line end")
            thick = _int(params[6], 1, 99, "line thickness")
            if _string(params[7], "line pattern") != "":
                raise MonarchError("line pattern: only solid lines")
            if y0 == y1 and x1 > x0:
                rect = (x0, y0, x1, y0 + thick)
            elif x0 == x1 and y1 > y0:
                rect = (x0, y0, x0 + thick, y1)
            else:
                raise MonarchError("line %d,%d to %d,%d is neither horizontal nor vertical "
                                   "from its start" % (x0, y0, x1, y1))
            label.fields.append(("line", rect, thick))
            last = None
        elif kind == "Q":
            _expect(params, 7, "a box field")
            x0, y0 = _position(params, 1, dpi, "box corner")
            x1, y1 = _position(params, 3, dpi, "box end corner")
            thick = _int(params[5], 1, 99, "box thickness")
            if _string(params[6], "box pattern") != "":
                raise MonarchError("box pattern: only solid lines")
            if x1 <= x0 or y1 <= y0:
                raise MonarchError("box end corner %d,%d not above and right of %d,%d" %
                                   (x1, y1, x0, y0))
            label.fields.append(("box", (x0, y0, x1, y1), thick))
            last = None
        elif kind == "G":
            _expect(params, 6, "a graphic field")
            graphic = _int(params[1], 1, 999, "graphic number")
            if graphic not in graphics:
                raise MonarchError("graphic %d was not defined before the format" % graphic)
            x, y = _position(params, 2, dpi, "graphic")
            _int(params[4], 0, 0, "graphic imaging mode")
            _int(params[5], 0, 0, "graphic rotation")
            label.fields.append(("graphic", (x, y, x, y), graphics[graphic]))
            last = None
        else:
            raise MonarchError("format: unknown field %r" % kind)
    for barcode in label.barcodes:
        if barcode["data"] is None:
            raise MonarchError("bar code field without its data (option 1)")
    for i, rfid in enumerate(label.rfid):
        # A 96-bit EPC in ASCII hex: exactly 24 hexadecimal digits.
        if rfid["data"] is None or not re.fullmatch(r"[0-9A-F]{24}", rfid["data"]):
            raise MonarchError("RFID data %r is not the 24 hexadecimal digits of a 96-bit EPC"
                               % rfid["data"])
        label.rfid[i] = rfid["data"]
    for kind, rect, extra in label.fields:
        if kind == "graphic":
            for px, py in extra:
                if not (0 <= rect[0] + px < width and 0 <= rect[1] + py < length):
                    raise MonarchError("a graphic prints a dot at %d,%d, past the %d x %d "
                                       "format" % (rect[0] + px, rect[1] + py, width, length))
        elif rect[2] > width or rect[3] > length:
            raise MonarchError("a %s %s reaches past the %d x %d format" % (kind, rect, width,
                                                                          length))
    return number, label


def parse_labels(stream, dpi):
    """The labels of a stream: one per batch. Raises MonarchError naming the packet on any
    packet, field or parameter the manuals do not allow."""
    if dpi not in ROWS:
        raise MonarchError("no MPCL model of %d dpi" % dpi)
    labels, graphics, formats, settings = [], {}, {}, {}
    for pos, body in _packets(stream):
        where = "packet at %d (%r)" % (pos, body[:30])
        try:
            fields = _split_fields(body)
            if not fields:
                raise MonarchError("an empty packet")
            kind = fields[0][0]
            if kind == "I":
                for i, params in enumerate(fields):
                    sub = params[1] if i == 0 else params[0]
                    params = params[1:] if i == 0 else params
                    if len(params) < 1 or sub != "C":
                        raise MonarchError("configuration packet %r is not one this checker "
                                           "knows" % sub)
                    _expect(params, 6, "the print control packet")
                    settings.update(
                        contrast=_int(params[1], -699, 699, "contrast"),
                        print_adj=_int(params[2], -99, 99, "print adjustment"),
                        margin_adj=_int(params[3], -99, 99, "margin adjustment"),
                        speed=_int(params[4], 0, 120, "print speed"))
                    if settings["speed"] not in SPEEDS:
                        raise MonarchError("print speed %d is not a speed code" %
                                           settings["speed"])
                    _int(params[5], 0, 0, "printhead width")
            elif kind == "G":
                _graphic_packet(fields, dpi, graphics)
            elif kind == "F":
                number, label = _format_packet(fields, dpi, graphics)
                formats[number] = label
            elif kind == "B":
                head = fields[0]
                _expect(head, 4, "the batch header")
                number = _int(head[1], 1, 999, "batch format")
                if number not in formats:
                    raise MonarchError("batch of format %d, which was not defined" % number)
                _choice(head[2], {"N"}, "batch image mode")
                quantity = _int(head[3], 1, 999, "batch quantity")
                label = formats.pop(number)
                label.quantity = quantity
                label.settings = dict(settings)
                for params in fields[1:]:
                    if params[0] != "E":
                        raise MonarchError("batch data for field %r, but the format's fields "
                                           "hold their data" % params[0])
                    if not 5 <= len(params) <= 10:
                        raise MonarchError("the batch control field takes 4 to 9 parameters")
                    label.settings["feed"] = _int(params[1], 0, 2, "feed mode")
                    _int(params[2], 0, 2, "batch separator")
                    _int(params[3], 1, 999, "print multiple")
                    _int(params[4], 1, 5, "multiple parts")
                    if len(params) > 5:
                        label.settings["cut"] = _int(params[5], 0, 2, "cut mode")
                    if len(params) > 6:
                        label.settings["cut_mult"] = _int(params[6], 0, 32000, "cut multiple")
                labels.append(label)
            else:
                raise MonarchError("unknown packet %r" % kind)
        except MonarchError as fault:
            raise MonarchError("%s: %s" % (where, fault)) from None
    if formats:
        raise MonarchError("a format without its batch is never printed")
    return labels


def draw(label):
    """The label's image (PIL mode 1, a set pixel is ink), width x length dots, upright: row 0
    of the format is the image's last row."""
    from PIL import Image, ImageDraw
    image = Image.new("1", (label.width, label.length), 0)
    pen = ImageDraw.Draw(image)

    def fill(x0, y0, x1, y1):
        if x1 > x0 and y1 > y0:
            pen.rectangle((x0, label.length - y1, x1 - 1, label.length - 1 - y0), fill=1)

    for kind, (x0, y0, x1, y1), extra in label.fields:
        if kind == "line":
            fill(x0, y0, x1, y1)
        elif kind == "box":
            t = extra
            fill(x0, y0, x1, min(y1, y0 + t))
            fill(x0, max(y0, y1 - t), x1, y1)
            fill(x0, y0, min(x1, x0 + t), y1)
            fill(max(x0, x1 - t), y0, x1, y1)
        else:
            for px, py in extra:
                image.putpixel((x0 + px, label.length - 1 - (y0 + py)), 1)
    return image


def outside(label, box):
    return box[0] < 0 or box[1] < 0 or box[2] > label.width or box[3] > label.length
