"""A checker of IPL print streams written from the public IPL programming reference manual: it
reads a stream in either of the two forms the manual allows (control bytes, or their printable
names in angle brackets such as <STX>), splits it into STX ... ETX messages, follows the printer's
modes (print mode, program mode after ESC P, back to print mode with R), refuses commands it does
not know and parameters outside the manual's ranges, and builds each printed label (ETB) from the
selected format's fields and the direct graphics received for it.

Lines (L) and boxes (W) and direct graphics (ESC g0 run-length records) are drawn; human-readable
text (H) and bar codes (B) are placed as boxes and their fixed data (d3) is kept for the caller.

    labels = parse_labels(stream_bytes, dpi, head_dots)   # raises IplError on a fault
    image = draw(label, width, height)                    # PIL 1-bit image, set = ink
"""

import re

# Printable names of the control bytes (the manual's ASCII table, in angle brackets).
CONTROL_NAMES = {"NUL": 0x00, "SOH": 0x01, "STX": 0x02, "ETX": 0x03, "EOT": 0x04, "ENQ": 0x05,
                 "ACK": 0x06, "BEL": 0x07, "BS": 0x08, "HT": 0x09, "LF": 0x0A, "VT": 0x0B,
                 "FF": 0x0C, "CR": 0x0D, "SO": 0x0E, "SI": 0x0F, "DLE": 0x10, "DC1": 0x11,
                 "DC2": 0x12, "DC3": 0x13, "DC4": 0x14, "NAK": 0x15, "SYN": 0x16, "ETB": 0x17,
                 "CAN": 0x18, "EM": 0x19, "SUB": 0x1A, "ESC": 0x1B, "FS": 0x1C, "GS": 0x1D,
                 "RS": 0x1E, "US": 0x1F}
STX, ETX, ESC, CAN, RS, ETB = 0x02, 0x03, 0x1B, 0x18, 0x1E, 0x17

# The resident 7 x 9 standard font (c0, the default font of a human-readable field): 7 dots of
# letter and 2 white dots across, 9 dots high, times the magnifications.
FONT_CELLS = {0: (9, 9)}
# Bar code selections (c) and the variants (m) each takes: Code 39 0-8, Code 93 (none),
# Interleaved 2 of 5 0-2, Code 2 of 5 0-1, Codabar 0 (1 takes start and stop characters).
BARCODE_VARIANTS = {0: range(0, 9), 1: range(0, 1), 2: range(0, 3), 3: range(0, 2),
                    4: range(0, 1)}
FIELD_KINDS = ("H", "B", "L", "W", "U")


class IplError(Exception):
    pass


def _int(text, low, high, what):
    if not re.fullmatch(r"\d+", text or ""):
        raise IplError("%s: %r is not a number" % (what, text))
    value = int(text)
    if value < low or value > high:
        raise IplError("%s: %d is outside %d-%d" % (what, value, low, high))
    return value


def from_names(stream):
    """The stream with every printable control name (<STX>, <ETX>, ...) turned into its byte."""
    return re.sub(rb"<([A-Z][A-Z0-9]{1,2})>",
                  lambda m: bytes([CONTROL_NAMES[m.group(1).decode()]])
                  if m.group(1).decode() in CONTROL_NAMES else m.group(0), stream)


class Label:
    def __init__(self):
        self.fields = []        # dicts: kind, number, params; text and bar code data in "data"
        self.texts = []         # dicts: x, y, dir, font, h, w, data, box
        self.barcodes = []      # dicts: x, y, dir, type, variant, height, narrow, readable, data
        self.shapes = []        # ("L", x, y, length, width) and ("W", x, y, length, height, border)
        self.columns = []       # direct graphic dots: (x, y) of every black dot
        self.copies = 1


def _text_box(x, y, direction, cell, hmul, wmul, count):
    """The box of a text: the cells run along its reading direction from the origin, the upper
    left corner of the unturned field, turned counter-clockwise about it."""
    length = cell[1] * wmul * count
    height = cell[0] * hmul
    if direction == 0:
        return (x, y, x + length, y + height)
    if direction == 1:
        return (x, y - length, x + height, y)
    if direction == 2:
        return (x - length, y - height, x, y)
    return (x - height, y, x, y + length)


def _split_value(data, i, what):
    """A number of the run-length records: an optional high byte 0x40-0x7F (bits 7-13) and a
    low byte 0x80-0xFF (bits 0-6). Returns the value and the next position, or None when no
    number starts at i."""
    high = 0
    if i < len(data) and 0x40 <= data[i] <= 0x7F:
        high = data[i] & 0x3F
        i += 1
    if i >= len(data) or data[i] < 0x80:
        if high:
            raise IplError("%s: a high-order byte without its low-order byte" % what)
        return None, i
    return high * 128 + (data[i] & 0x7F), i + 1


def parse_direct_graphic(data, start, dots):
    """The run-length records from data[start] up to the end-of-bitmap record (0x28): the black
    dots are added to the set dots. Each line is one column at x, its dots running from the
    origin's y downwards in y (the first dot at y); an end of line steps x by one. Returns the
    position after the end of bitmap."""
    i = start
    x = y = None
    line = []          # the current column's dots as offsets from y
    last = None        # the last finished column
    while True:
        if i >= len(data):
            raise IplError("direct graphics: no end-of-bitmap record")
        code = data[i]
        i += 1
        if code == 0x28:
            if line:
                raise IplError("direct graphics: a column without its end of line")
            return i
        if code == 0x21:
            x, i = _split_value(data, i, "origin x")
            y, i = _split_value(data, i, "origin y")
            if x is None or y is None:
                raise IplError("direct graphics: an origin record without x and y")
            line = []
        elif x is None:
            raise IplError("direct graphics: record 0x%02X before the origin" % code)
        elif code in (0x25, 0x26):
            black = code == 0x25
            count = 0
            while True:
                value, i = _split_value(data, i, "transition")
                if value is None:
                    break
                line.extend([black] * value)
                black = not black
                count += 1
            if count == 0:
                raise IplError("direct graphics: a transition record without counts")
        elif code == 0x27:
            count = 0
            while i < len(data) and data[i] >= 0x80:
                line.extend(bool(data[i] & (1 << b)) for b in range(7))
                i += 1
                count += 1
            if count == 0:
                raise IplError("direct graphics: a raw record without data")
        elif code == 0x22:
            for k, black in enumerate(line):
                if black:
                    dots.add((x, y - k))
            last, line = line, []
            x += 1
        elif code == 0x24:
            repeat, i = _split_value(data, i, "repeat")
            if repeat is None or last is None:
                raise IplError("direct graphics: a repeat without a count or a column before it")
            for _ in range(repeat):
                for k, black in enumerate(last):
                    if black:
                        dots.add((x, y - k))
                x += 1
        else:
            raise IplError("direct graphics: unknown record byte 0x%02X" % code)
        if len(line) > 8191 or (y is not None and y > 8191):
            raise IplError("direct graphics: a column longer than 8191 dots")


def _field_param(field, command):
    """One program-mode parameter command of the current field."""
    kind = field["kind"]
    name, rest = command[:1], command[1:]
    params = field["params"]
    if name == "o":
        p = rest.split(",")
        if len(p) != 2:
            raise IplError("o takes x,y")
        params["o"] = (_int(p[0], 0, 9999, "o x"), _int(p[1], 0, 9999, "o y"))
    elif name == "f":
        params["f"] = _int(rest, 0, 3, "f field direction")
    elif name == "c":
        p = rest.split(",")
        if kind == "H":
            params["c"] = _int(rest, 0, 0, "c font")
        elif kind == "B":
            code = _int(p[0], 0, 99, "c bar code")
            if code not in BARCODE_VARIANTS:
                raise IplError("c: bar code selection %d is not one the checker knows" % code)
            variant = _int(p[1], 0, 99, "c variant") if len(p) > 1 else 0
            if variant not in BARCODE_VARIANTS[code] or len(p) > 2:
                raise IplError("c%d: variant %r is outside the manual's values" % (code, rest))
            params["c"] = (code, variant)
        elif kind == "U":
            params["c"] = _int(rest, 0, 99, "c graphic")
        else:
            raise IplError("c is not a parameter of a %s field" % kind)
    elif name in ("h", "w", "l") and kind in FIELD_KINDS:
        if name == "l" and kind not in ("L", "W"):
            raise IplError("l is a parameter of line and box fields only")
        if name in ("h", "w") and kind in ("H", "U"):
            params[name] = _int(rest, 1, 99, "%s magnification" % name)
        else:
            params[name] = _int(rest, 1, 9999, "%s %s" % (kind, name))
    elif name == "i" and kind == "B":
        params["i"] = _int(rest, 0, 1, "i interpretive line")
    elif name == "d" and kind in ("H", "B"):
        if rest.startswith("3,"):
            params["d"] = rest[2:]
        elif re.fullmatch(r"[01](,\d+)?", rest):
            params["d"] = None
        else:
            raise IplError("d: data source %r is not 0, 1 or 3 with its data" % rest)
    else:
        raise IplError("%r is not a parameter of a %s field" % (command[:20], kind))


def _split_commands(text):
    """Program-mode commands of a message: split at semicolons, except that a fixed-data
    command (d3,...) runs to the end of the message."""
    commands = []
    while text:
        if text.startswith("d3,"):
            commands.append(text)
            break
        head, sep, text = text.partition(";")
        commands.append(head)
        if not sep:
            break
    return [c for c in commands if c != ""]


def _label_of(fmt, dots, dpi):
    label = Label()
    for field in fmt:
        kind, params = field["kind"], field["params"]
        x, y = params.get("o", (0, 0))
        direction = params.get("f", 0)
        if kind == "H":
            data = params.get("d") or ""
            hmul, wmul = params.get("h", 2), params.get("w", 2)
            label.texts.append({"number": field["number"], "x": x, "y": y, "dir": direction,
                                "font": params.get("c", 0), "h": hmul, "w": wmul, "data": data,
                                "box": _text_box(x, y, direction, FONT_CELLS[params.get("c", 0)],
                                                 hmul, wmul, len(data))})
        elif kind == "B":
            code, variant = params.get("c", (0, 0))
            label.barcodes.append({"number": field["number"], "x": x, "y": y, "dir": direction,
                                   "type": code, "variant": variant,
                                   "height": params.get("h", 100), "narrow": params.get("w", 1),
                                   "readable": params.get("i", 1) == 1,
                                   "data": params.get("d") or ""})
        elif kind == "L":
            if direction != 0:
                raise IplError("L%d: turned lines are not drawn by the checker" % field["number"])
            label.shapes.append(("L", x, y, params.get("l", 100), params.get("w", 1)))
        elif kind == "W":
            if direction != 0:
                raise IplError("W%d: turned boxes are not drawn by the checker" % field["number"])
            label.shapes.append(("W", x, y, params.get("l", 100), params.get("h", 100),
                                 params.get("w", 1)))
    label.columns = set(dots)
    return label


def parse_labels(stream, dpi, head_dots):
    """The labels a stream prints (one per ETB). Raises IplError naming the message and the
    command on any framing fault, unknown command or parameter outside the manual's range."""
    data = from_names(stream)
    labels = []
    formats = {}            # number -> list of fields (as saved by R)
    editing = None          # (format number, fields) while in program mode
    field = None
    mode = "print"
    advanced = False
    selected = None
    quantity = 1
    dots = set()
    pos = 0
    message = 0
    while pos < len(data):
        if data[pos] in b"\r\n":
            pos += 1
            continue
        if data[pos] != STX:
            raise IplError("byte 0x%02X at %d stands outside a message (STX ... ETX)"
                           % (data[pos], pos))
        message += 1
        pos += 1
        where = "message %d" % message
        try:
            if mode == "program":
                end = data.find(bytes([ETX]), pos)
                if end < 0:
                    raise IplError("no ETX ends the message")
                body = data[pos:end].decode("latin-1")
                pos = end + 1
                if body.startswith("\x1bP"):
                    continue
                for command in _split_commands(body.replace("\n", "")):
                    name = command[:1]
                    if any(ord(c) < 0x20 for c in command[:2]):
                        raise IplError("control byte in program-mode command %r" % command[:10])
                    if name == "R" and command in ("R",):
                        if editing is not None:
                            formats[editing[0]] = editing[1]
                        editing, field, mode = None, None, "print"
                    elif name == "E" and re.fullmatch(r"E\d+", command):
                        number = _int(command[1:], 0, 99, "E format")
                        formats.pop(number, None)
                    elif name == "F" and re.fullmatch(r"F\d+", command):
                        number = _int(command[1:], 1, 99, "F format")
                        editing = (number, list(formats.get(number, [])))
                        field = None
                    elif name in FIELD_KINDS and re.fullmatch(r"[A-Z]\d+", command):
                        if editing is None:
                            raise IplError("field %s outside a format (F)" % command)
                        number = _int(command[1:], 0, 199, "%s field number" % name)
                        if any(f["number"] == number for f in editing[1]):
                            raise IplError("field number %d is used twice in format %d"
                                           % (number, editing[0]))
                        field = {"kind": name, "number": number, "params": {}}
                        editing[1].append(field)
                    elif field is not None and name in "ofchwlid":
                        _field_param(field, command)
                    else:
                        raise IplError("unknown program-mode command %r" % command[:20])
                continue
            # Print mode: immediate and print commands up to ETX.
            while True:
                if pos >= len(data):
                    raise IplError("no ETX ends the message")
                b = data[pos]
                if b == ETX:
                    pos += 1
                    break
                if b == ESC:
                    sub = data[pos + 1:pos + 2]
                    if sub == b"C":
                        advanced = True
                        pos += 2
                    elif sub == b"P":
                        if not advanced:
                            raise IplError("program mode before advanced mode (ESC C)")
                        mode = "program"
                        pos += 2
                        if data[pos:pos + 1] != bytes([ETX]):
                            raise IplError("ESC P must end its message")
                        pos += 1
                        break
                    elif sub == b"E":
                        m = re.match(rb"\d+", data[pos + 2:pos + 6])
                        if not m:
                            raise IplError("ESC E without a format number")
                        selected = _int(m.group().decode(), 0, 99, "ESC E format")
                        if selected not in formats:
                            raise IplError("ESC E%d selects a format never saved" % selected)
                        pos += 2 + len(m.group())
                    elif sub == b"g":
                        if data[pos + 2:pos + 3] != b"0":
                            raise IplError("ESC g: only the 8 bits per byte form (0) is read")
                        pos = parse_direct_graphic(data, pos + 3, dots)
                    else:
                        raise IplError("unknown print-mode command ESC %r" % sub)
                elif b == CAN:
                    pos += 1
                elif b == RS:
                    m = re.match(rb"\d+", data[pos + 1:pos + 6])
                    if not m:
                        raise IplError("RS without a quantity")
                    quantity = _int(m.group().decode(), 1, 9999, "RS quantity")
                    pos += 1 + len(m.group())
                elif b == ETB:
                    if selected is None:
                        raise IplError("ETB prints with no format selected")
                    label = _label_of(formats[selected], dots, dpi)
                    label.copies = quantity
                    labels.append(label)
                    dots, quantity = set(), 1
                    pos += 1
                else:
                    raise IplError("unknown print-mode byte 0x%02X" % b)
        except IplError as fault:
            raise IplError("%s: %s" % (where, fault)) from None
    if mode != "print":
        raise IplError("the stream ends in program mode")
    if dots:
        raise IplError("direct graphics after the last print are never printed")
    return labels


def draw(label, width, height):
    """The label's image (PIL mode 1, a set pixel is ink), width x height dots."""
    from PIL import Image, ImageDraw
    image = Image.new("1", (width, height), 0)
    pen = ImageDraw.Draw(image)
    for shape in label.shapes:
        if shape[0] == "L":
            _, x, y, length, thick = shape
            pen.rectangle((x, y, x + length - 1, y + thick - 1), fill=255)
        else:
            _, x, y, length, high, border = shape
            for box in ((x, y, x + length - 1, y + border - 1),
                        (x, y + high - border, x + length - 1, y + high - 1),
                        (x, y, x + border - 1, y + high - 1),
                        (x + length - border, y, x + length - 1, y + high - 1)):
                pen.rectangle(box, fill=255)
    for x, y in label.columns:
        if 0 <= x < width and 0 <= y < height:
            image.putpixel((x, y), 255)
    return image


def outside(box, width, height):
    """True when a box (left, top, right, bottom) reaches past a label of width x height."""
    return box[0] < 0 or box[1] < 0 or box[2] > width or box[3] > height
