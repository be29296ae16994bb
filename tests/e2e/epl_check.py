"""A checker of EPL2 print streams written from the public EPL2 programming manual: it parses a
stream into its commands, refuses commands it does not know and parameters outside the manual's
ranges, and draws each label the way the manual says the printer builds its image buffer: in
command order, lines (LO black, LW white, LE exclusive OR), boxes (X), diagonal lines (LS) and
graphics (GW rows, where a clear bit is a black dot, and stored PCX graphics recalled with GG)
each placed over what the commands before them drew. An LE line therefore reverses a graphic
placed before it, as the manual's LE reverses "any area, line, image or field" under it. Text (A)
and barcodes (B, b) are not drawn: each is placed as a box (text from the resident fonts' cell
sizes of the manual) and its data is kept for the caller to compare with the job.

What the printer keeps between labels is modelled too: graphics stored with GM (a 1-bit PCX image)
and deleted with GK, and forms stored between FS and FE (with their variables V and counters C),
deleted with FK and recalled with FR, whose variables and counters take the lines that follow ?.

    printer = Printer()                                     # optional: kept across streams
    labels = parse_labels(stream_bytes, dpi, head_dots)     # raises EplError on a fault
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


def _literal(text, start, what):
    """The value of the double-quoted literal at text[start] (a quote and a backslash inside are
    escaped with a backslash) and the index after its closing quote."""
    out, i = [], start + 1
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                raise EplError("%s: a backslash ends the data" % what)
            out.append(text[i + 1])
            i += 2
            continue
        if c == '"':
            return "".join(out), i + 1
        out.append(c)
        i += 1
    raise EplError("%s: the data's closing quote is missing" % what)


def _quoted(text, what):
    """The value of a double-quoted field; the rest of the line after it must be empty."""
    if not text.startswith('"'):
        raise EplError("%s: the data is not in double quotes: %r" % (what, text[:40]))
    value, end = _literal(text, 0, what)
    if text[end:].strip():
        raise EplError("%s: text after the closing quote: %r" % (what, text[end:]))
    return value


def _expression(text, what):
    """The parts of a data field: quoted literals and, inside stored forms, the variables V00-V99,
    the counters C0-C9 (with a single-digit summation such as C0+1) and the date and time fields
    TD and TT, joined without separators. A list of ("text", value), ("V", n), ("C", n, sum) and
    ("clock", name)."""
    parts, i = [], 0
    text = text.rstrip()
    while i < len(text):
        if text[i] == '"':
            value, i = _literal(text, i, what)
            parts.append(("text", value))
            continue
        m = re.match(r"V(\d\d)|C(\d)([+-]\d)?|(TD|TT)", text[i:])
        if not m:
            raise EplError("%s: %r is neither quoted data nor a variable, counter or clock field"
                           % (what, text[i:i + 20]))
        if m.group(1):
            parts.append(("V", int(m.group(1))))
        elif m.group(2):
            parts.append(("C", int(m.group(2)), int(m.group(3) or 0)))
        else:
            parts.append(("clock", m.group(4)))
        i += m.end()
    if not parts:
        raise EplError("%s: no data" % what)
    return parts


def _fields(text, count):
    """The first count comma-separated fields and the rest of the line (the data)."""
    parts = text.split(",", count)
    if len(parts) <= count:
        raise EplError("%d parameters expected before the data: %r" % (count, text[:60]))
    return parts[:count], parts[count]


def _pcx(data, what):
    """A 1-bit PCX image as (width, height, bytes a row, rows) with a set bit for a black dot.
    Palette entry 0 is black unless the header makes entry 0 white and entry 1 black."""
    if len(data) < 128 or data[0] != 0x0A or data[2] != 1 or data[3] != 1 or data[65] != 1:
        raise EplError("%s: not a 1-bit run-length PCX image" % what)
    xmin, ymin, xmax, ymax = (data[k] | data[k + 1] << 8 for k in (4, 6, 8, 10))
    per_line = data[66] | data[67] << 8
    width, height = xmax - xmin + 1, ymax - ymin + 1
    if width < 1 or height < 1 or per_line * 8 < width:
        raise EplError("%s: PCX size %d x %d with %d bytes a row" % (what, width, height,
                                                                     per_line))
    flip = 0xFF if not (sum(data[16:19]) == 3 * 255 and sum(data[19:22]) == 0) else 0
    raw, i, want = bytearray(), 128, per_line * height
    while len(raw) < want:
        if i >= len(data):
            raise EplError("%s: the PCX data ends after %d of %d rows" % (
                what, len(raw) // per_line, height))
        b = data[i]
        if b >= 0xC0:
            if i + 1 >= len(data):
                raise EplError("%s: a PCX run without its byte" % what)
            if len(raw) + (b & 0x3F) > want:
                raise EplError("%s: a PCX run of %d bytes passes the image's end" % (
                    what, b & 0x3F))
            raw += bytes([data[i + 1]]) * (b & 0x3F)
            i += 2
        else:
            raw.append(b)
            i += 1
    if i != len(data):
        raise EplError("%s: %d bytes after the PCX image's last row" % (what, len(data) - i))
    return width, height, per_line, bytes(b ^ flip for b in raw)


class Printer:
    """What the printer keeps between labels: stored graphics (name: the image as _pcx gives it) and
    stored forms (name: {"lines", "variables", "counters"})."""

    def __init__(self):
        self.graphics = {}
        self.forms = {}


class Label:
    def __init__(self):
        self.width = None       # q
        self.length = None      # Q
        self.reference = (0, 0)  # R
        self.shapes = []        # (kind, params, reference) in command order: LO, LW, LE, X, LS
        self.graphics = []      # (kind, x, y, image, reference): GW and GG, the image as _pcx
        #                         gives it
        self.drawing = []       # shapes and graphics together, in command order
        self.texts = []         # dicts: x, y, rot, font, hmul, vmul, reverse, data, box
        self.barcodes = []      # dicts: x, y, rot, type, narrow, wide, height, readable, data
        self.copies = None      # P
        self.settings = {}      # what q, Q, S, D and O set: width, length, media, speed, density,
        #                         options
        self.commands = []      # command names in order
        self.form = None        # the form FR recalled into the label, with its field values
        self.recalled = []      # names of the stored graphics GG placed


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


TWO_LETTER = ("LO", "LE", "LW", "LS", "GG", "GK", "GI", "GM", "GW", "FK", "FS", "FE", "FR", "FI",
              "ZT", "ZB", "JF", "JB", "TD", "TT", "EI", "EK")
# Commands a stored form cannot hold: those that print, clear the image, store or delete.
NOT_IN_FORM = {"N", "P", "FS", "FR", "FK", "GM", "GK", "GW", "?"}
# Data Matrix ECC 200 geometries of the manual (rows, columns).
DATA_MATRIX_SIZES = {(8, 18), (8, 32), (10, 10), (12, 12), (12, 26), (12, 36), (14, 14), (16, 16),
                     (16, 36), (16, 48), (18, 18), (20, 20), (22, 22), (24, 24), (26, 26)}


def _two_d(kind, options, numbers, data, what):
    """Range checks of the b command's options by symbology; returns (rotation, the data the
    symbol carries, extra fields)."""
    def flag(key):
        if options.get(key, "") != "":
            raise EplError("%s: %s takes no value" % (what, key))

    extra = {}
    for key in options:
        if key not in {"Q": "mseiD", "D": "crhv", "P": "scfxyrltop", "M": "m",
                       "A": "defmr"}[kind]:
            raise EplError("%s: option %r is not one of this symbology's" % (what, key))
    rot = 0
    if kind == "Q":
        if "s" in options:
            _int(options["s"], 1, 99, what + " QR scale")
        if options.get("e", "M") not in ("L", "M", "Q", "H"):
            raise EplError("%s QR: error correction %r" % (what, options["e"]))
        if options.get("m", "2") not in ("1", "2"):
            raise EplError("%s QR: model %r" % (what, options["m"]))
        if options.get("i", "A") not in ("A", "M"):
            raise EplError("%s QR: input mode %r" % (what, options["i"]))
    elif kind == "D":
        if "h" in options:
            _int(options["h"], 1, 40, what + " Data Matrix module size")
        if "c" in options or "r" in options:
            size = (_int(options.get("r", ""), 1, 144, what + " Data Matrix rows"),
                    _int(options.get("c", ""), 1, 144, what + " Data Matrix columns"))
            if size not in DATA_MATRIX_SIZES:
                raise EplError("%s: %d rows by %d columns is no Data Matrix geometry" % (
                    (what,) + size))
        if "v" in options:
            flag("v")
    elif kind == "P":
        if len(numbers) != 2:
            raise EplError("%s PDF417: the largest width and height expected" % what)
        extra["max"] = (_int(numbers[0], 1, 9999, what + " PDF417 width"),
                        _int(numbers[1], 1, 9999, what + " PDF417 height"))
        for key, low, high, name in (("s", 0, 8, "security level"), ("c", 0, 1, "compression"),
                                     ("f", 0, 1, "origin"), ("x", 2, 9, "module width"),
                                     ("y", 4, 99, "bar height"), ("r", 3, 90, "rows"),
                                     ("l", 1, 30, "columns"), ("t", 0, 1, "truncation"),
                                     ("o", 0, 3, "rotation")):
            if key in options:
                extra.setdefault("pdf", {})[key] = _int(options[key], low, high,
                                                        "%s PDF417 %s" % (what, name))
        rot = extra.get("pdf", {}).get("o", 0)
        numbers = []
    elif kind == "M":
        mode = options.get("m")
        if mode is not None and mode not in ("2", "3", "4", "6"):
            raise EplError("%s MaxiCode: mode %r" % (what, mode))
        if len(numbers) not in (0, 2):
            raise EplError("%s MaxiCode: the symbol's number and count go together" % what)
        if numbers:
            n = _int(numbers[0], 1, 8, what + " MaxiCode symbol number")
            _int(numbers[1], n, 8, what + " MaxiCode symbol count")
            numbers = []
        if mode in (None, "2", "3"):
            p = data.split(",", 3)
            if len(p) != 4 or not re.fullmatch(r"\d{3}", p[0]) or not re.fullmatch(r"\d{3}",
                                                                                    p[1]):
                raise EplError("%s MaxiCode: class and country (3 digits each), postal code "
                               "and message expected: %r" % (what, data[:40]))
            if mode is None:
                mode = "2" if re.fullmatch(r"\d+", p[2]) else "3"
            if mode == "2" and not re.fullmatch(r"\d{1,9}", p[2]):
                raise EplError("%s MaxiCode mode 2: postal code %r" % (what, p[2]))
            if mode == "3" and not re.fullmatch(r"[0-9A-Za-z ]{1,6}", p[2]):
                raise EplError("%s MaxiCode mode 3: postal code %r" % (what, p[2]))
            extra.update(service=p[0], country=p[1], postal=p[2])
            data = p[3]
        extra["mode"] = int(mode)
    elif kind == "A":
        if "d" in options:
            _int(options["d"], 1, 55, what + " Aztec scale")
        if "e" in options:
            e = _int(options["e"], 0, 300, what + " Aztec layers")
            if not (e <= 99 or 101 <= e <= 104 or 201 <= e <= 232 or e == 300):
                raise EplError("%s Aztec: e%d is no layer or error correction" % (what, e))
        for key in "fmr":
            if key in options:
                flag(key)
    if numbers:
        raise EplError("%s: unexpected parameters %r" % (what, numbers))
    if len(data) > 3000:
        raise EplError("%s: %d bytes of data" % (what, len(data)))
    return rot, data, extra


def _resolve(parts, values, what):
    """The text a data field prints: its literals with the values of its fields."""
    out = []
    for part in parts:
        if part[0] == "text":
            out.append(part[1])
        elif part[0] == "clock":
            out.append("<%s>" % part[1])
        else:
            key = part[:2]
            if values is None or key not in values:
                raise EplError("%s: %s%s has no value here" % (
                    what, part[0], ("%02d" if part[0] == "V" else "%d") % part[1]))
            value = values[key]
            if part[0] == "C" and part[2]:
                value = str(int(value) + part[2])
            out.append(value)
    return "".join(out)


def _justified(value, length, justify):
    if justify == "L":
        return value.ljust(length)
    if justify == "R":
        return value.rjust(length)
    if justify == "C":
        return value.center(length)
    return value


def parse_labels(stream, dpi, head_dots, speeds=range(1, 7), printer=None):
    """The labels of a stream (bytes): each ends with P. Raises EplError with the line on any
    command or parameter the manual does not allow. The printer's stored graphics and forms
    live in printer (a new Printer when none is given)."""
    printer = printer if printer is not None else Printer()
    cells = FONT_CELLS[dpi]
    labels = []
    settings = {"width": None, "length": None, "reference": (0, 0)}
    state = {"label": None, "storing": None, "values_left": 0}
    pos, line_no = 0, 0

    def current():
        if state["label"] is None:
            state["label"] = Label()
        return state["label"]

    def data_field(text, what):
        """A data field: quoted data, or an expression of fields inside a form."""
        parts = _expression(text, what)
        form = state["storing"] or (current().form if state["label"] else None)
        for part in parts:
            if part[0] in ("V", "C"):
                field = ("V%02d" if part[0] == "V" else "C%d") % part[1]
                if form is None:
                    raise EplError("%s: %s outside a stored form" % (what, field))
                defined = form["variables"] if part[0] == "V" else form["counters"]
                if part[1] not in defined:
                    raise EplError("%s: %s is not defined in the form" % (what, field))
        return parts

    def execute(line, raw_graphic=None):
        """One command line; raw_graphic holds a GW's (x, y, bytes across, rows, data)."""
        name = line[:2] if line[:2] in TWO_LETTER else line[:1]
        rest = line[len(name):]
        storing = state["storing"]
        if storing is not None:
            if name == "FE":
                if rest.strip():
                    raise EplError("FE takes no parameters")
                printer.forms[storing["name"]] = storing
                state["storing"] = None
                return
            if name in NOT_IN_FORM:
                raise EplError("%s inside a form store (FS ... FE)" % name)
            if name == "V":
                if storing["counters"]:
                    raise EplError("V after a counter: variables come first")
                (n, length, just), prompt = _fields(rest, 3)
                n = _int(n, 0, 99, "V number")
                if storing["variables"] and n <= max(storing["variables"]):
                    raise EplError("V%02d: variables are numbered in ascending order" % n)
                length = _int(length, 1, 99, "V length")
                if just not in ("N", "L", "R", "C"):
                    raise EplError("V: justification %r" % just)
                _quoted(prompt, "V")
                storing["variables"][n] = (length, just)
                if sum(v[0] for v in storing["variables"].values()) > 1500:
                    raise EplError("V%02d: the variables take more than 1500 bytes" % n)
                return
            if name == "C":
                (n, length, just, step), prompt = _fields(rest, 4)
                n = _int(n, 0, 9, "C number")
                if storing["counters"] and n <= max(storing["counters"]):
                    raise EplError("C%d: counters are numbered in ascending order" % n)
                length = _int(length, 1, 29, "C digits")
                if just not in ("N", "L", "R", "C"):
                    raise EplError("C: justification %r" % just)
                if not re.fullmatch(r"[+-]\d", step):
                    raise EplError("C: step %r is not a sign and one digit" % step)
                _quoted(prompt.strip(), "C")
                storing["counters"][n] = (length, just, int(step))
                return
            # Checked now against a scratch label, run again where the form is recalled.
            saved, saved_settings = state["label"], dict(settings)
            state["label"] = Label()
            try:
                state["label"].form = storing
                run(name, rest, line)
            finally:
                state["label"] = saved
                settings.clear()
                settings.update(saved_settings)
            storing["lines"].append(line)
            return
        if name == "GW":
            x, y, wbytes, rows, data = raw_graphic
            label = current()
            image = (wbytes * 8, rows, wbytes, bytes(b ^ 0xFF for b in data))
            entry = ("GW", x, y, image, settings["reference"])
            label.graphics.append(entry)
            label.drawing.append(entry)
            label.commands.append("GW")
            return
        run(name, rest, line)

    def run(name, rest, line):
        label = current()
        label.commands.append(name)
        if name == "N":
            if rest.strip():
                raise EplError("N takes no parameters")
            label.shapes, label.graphics, label.texts, label.barcodes = [], [], [], []
            label.drawing, label.form = [], None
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
        elif name in ("ZT", "ZB", "JF", "JB"):
            if rest.strip():
                raise EplError("%s takes no parameters" % name)
            if name in ("ZT", "ZB"):
                settings["direction"] = name
        elif name == "FE":
            raise EplError("FE without a form store (FS)")
        elif name == "O":
            options = [o for o in rest.split(",") if o]
            for option in options:
                if not re.fullmatch(r"C(\d{1,3}|b)?|D|P|L|F|S|Fr|Ff|N", option):
                    raise EplError("O: unknown option %r" % option)
            if "P" in options and any(o.startswith("C") for o in options):
                raise EplError("O: the label dispenser (P) and the cutter (C) together")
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
            rx, ry = settings["reference"]
            label.texts.append({"x": x + rx, "y": y + ry, "rot": rot, "font": font,
                                "hmul": hmul, "vmul": vmul, "reverse": rev == "R",
                                "parts": data_field(data, "A"), "cell": cells[font]})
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
                                   "parts": data_field(data, "B")})
        elif name == "b":
            m = re.search(r'"|(?<![^,])(V\d\d|C\d)', rest)
            if not m:
                raise EplError("b: no data")
            head = rest[:m.start()]
            if head and not head.endswith(","):
                raise EplError("b: the data does not follow a comma")
            p = head.split(",")[:-1] if head else []
            if len(p) < 3 or p[2] not in TWO_D_TYPES:
                raise EplError("b: position and a 2D type (Q, D, P, M, A) expected")
            options, numbers = {}, []
            for option in p[3:]:
                if re.fullmatch(r"\d+", option):
                    numbers.append(option)
                    continue
                # QR options may follow each other without commas.
                found = re.findall(r"([a-z])(\d+|[A-Z])", option) \
                    if p[2] == "Q" else [(option[:1], option[1:])]
                if not option or not found or "".join(k + v for k, v in found) != option:
                    raise EplError("b: malformed option %r" % option)
                for key, value in found:
                    options[key] = value
            parts = data_field(rest[m.start():], "b")
            rx, ry = settings["reference"]
            label.barcodes.append({"x": _int(p[0], 0, 9999, "b x") + rx,
                                   "y": _int(p[1], 0, 9999, "b y") + ry,
                                   "type": "b" + p[2], "options": options, "numbers": numbers,
                                   "parts": parts})
        elif name in ("LO", "LE", "LW"):
            p = rest.split(",")
            if len(p) != 4:
                raise EplError("%s takes four parameters" % name)
            values = [_int(p[0], 0, 9999, name + " x"), _int(p[1], 0, 9999, name + " y"),
                      _int(p[2], 1, 9999, name + " length across"),
                      _int(p[3], 1, 9999, name + " length down")]
            label.shapes.append((name, values, settings["reference"]))
            label.drawing.append(label.shapes[-1])
        elif name == "LS":
            p = rest.split(",")
            if len(p) != 5:
                raise EplError("LS takes five parameters")
            label.shapes.append((name, [_int(v, 0, 9999, "LS") for v in p],
                                 settings["reference"]))
            label.drawing.append(label.shapes[-1])
        elif name == "X":
            p = rest.split(",")
            if len(p) != 5:
                raise EplError("X takes five parameters")
            x1, y1 = _int(p[0], 0, 9999, "X x"), _int(p[1], 0, 9999, "X y")
            t = _int(p[2], 1, 9999, "X thickness")
            x2, y2 = _int(p[3], x1 + 1, 9999, "X x end"), _int(p[4], y1 + 1, 9999, "X y end")
            label.shapes.append((name, [x1, y1, t, x2, y2], settings["reference"]))
            label.drawing.append(label.shapes[-1])
        elif name == "P":
            p = rest.split(",")
            if len(p) not in (1, 2):
                raise EplError("P takes one or two parameters")
            label.copies = _int(p[0], 1, 65535, "P label sets")
            if len(p) == 2:
                _int(p[1], 1, 65535, "P copies")
            if settings["width"] is None or settings["length"] is None:
                raise EplError("P before the label's width (q) and length (Q)")
            if state["values_left"]:
                raise EplError("P while %d of the form's ? lines are missing"
                               % state["values_left"])
            values = label.form.get("values") if label.form else None
            if label.form and values is None and (label.form["variables"] or
                                                  label.form["counters"]):
                raise EplError("P: the recalled form's fields got no values (?)")
            for text in label.texts:
                text["data"] = _resolve(text.pop("parts"), values, "A")
                text["box"] = _text_box(text["x"], text["y"], text["rot"], text.pop("cell"),
                                        text["hmul"], text["vmul"], len(text["data"]))
            for barcode in label.barcodes:
                data = _resolve(barcode.pop("parts"), values, barcode["type"])
                if barcode["type"].startswith("b"):
                    barcode["rot"], data, extra = _two_d(
                        barcode["type"][1], barcode["options"], barcode.pop("numbers"), data,
                        barcode["type"])
                    barcode.update(extra)
                barcode["data"] = data
            label.width, label.length = settings["width"], settings["length"]
            label.reference = settings["reference"]
            label.settings = dict(settings)
            labels.append(label)
            state["label"] = None
        elif name in ("FK", "GK"):
            target = _quoted(rest, name)
            store = printer.forms if name == "FK" else printer.graphics
            if target == "*":
                store.clear()
            else:
                store.pop(target, None)
        elif name == "FS":
            form = _quoted(rest, "FS")
            if not 1 <= len(form) <= 8:
                raise EplError("FS: form name %r is not 1-8 characters" % form)
            if form in printer.forms:
                raise EplError("FS: a form %r is stored already (delete it with FK)" % form)
            state["storing"] = {"name": form, "lines": [], "variables": {}, "counters": {}}
        elif name == "FR":
            form_name = _quoted(rest, "FR")
            form = printer.forms.get(form_name)
            if form is None:
                raise EplError("FR: no form %r is stored" % form_name)
            label.shapes, label.graphics, label.texts, label.barcodes = [], [], [], []
            label.drawing = []
            label.form = dict(form, values=None)
            for stored in form["lines"]:
                execute(stored)
        elif name == "?":
            if rest.strip():
                raise EplError("? takes no parameters")
            if label.form is None:
                raise EplError("? without a recalled form (FR)")
            label.form["values"] = {}
            state["values_left"] = len(label.form["variables"]) + len(label.form["counters"])
        elif name == "GG":
            (x, y), data = _fields(rest, 2)
            graphic = _quoted(data, "GG")
            if graphic not in printer.graphics:
                raise EplError("GG: no graphic %r is stored" % graphic)
            entry = ("GG", _int(x, 0, 9999, "GG x"), _int(y, 0, 9999, "GG y"),
                     printer.graphics[graphic], settings["reference"])
            label.graphics.append(entry)
            label.drawing.append(entry)
            label.recalled.append(graphic)
        elif name in ("V", "C"):
            raise EplError("%s outside a form store (FS ... FE)" % name)
        elif name in ("TD", "TT", "FI", "GI", "EI"):
            pass
        else:
            raise EplError("unknown command")

    def take_value(line):
        """One line after ?: the next variable's value, then the counters' start values."""
        form = state["label"].form
        values = form["values"]
        variables, counters = sorted(form["variables"]), sorted(form["counters"])
        done = len(values)
        if done < len(variables):
            n = variables[done]
            length, just = form["variables"][n]
            if len(line) > length:
                raise EplError("V%02d: %r is longer than its %d characters" % (n, line, length))
            values[("V", n)] = _justified(line, length, just)
        else:
            n = counters[done - len(variables)]
            length, just, _ = form["counters"][n]
            if not re.fullmatch(r"\d{1,%d}" % length, line):
                raise EplError("C%d: start value %r is not 1-%d digits" % (n, line, length))
            values[("C", n)] = _justified(line, length, just)
        state["values_left"] -= 1

    while pos < len(stream):
        end = stream.find(b"\n", pos)
        if end < 0:
            end = len(stream)
        raw = stream[pos:end]
        line_start = pos
        pos = end + 1
        line_no += 1
        line = raw.rstrip(b"\r").decode("latin-1")
        where = "line %d (%r)" % (line_no, line[:40])
        try:
            if state["values_left"]:
                take_value(line)
                continue
            if not line.strip():
                continue
            if line.startswith("GW") or line.startswith("GM"):
                head = stream[line_start:line_start + 40]
                if line.startswith("GW"):
                    m = re.match(rb"GW(\d+),(\d+),(\d+),(\d+),", head)
                    if not m:
                        raise EplError("GW: its four parameters are malformed")
                    wbytes = _int(m.group(3).decode(), 1, 9999, "GW bytes across")
                    rows = _int(m.group(4).decode(), 1, 65535, "GW rows")
                    size = wbytes * rows
                else:
                    m = re.match(rb'GM"([^"\n]*)"(\d+)\r?\n', head)
                    if not m:
                        raise EplError('GM: name and size (GM"NAME"size) are malformed')
                    size = _int(m.group(2).decode(), 128, 9999999, "GM size")
                start = line_start + m.end()
                data = stream[start:start + size]
                if len(data) != size:
                    raise EplError("%s: %d data bytes for %d" % (line[:2], len(data), size))
                pos = start + size
                if line.startswith("GW"):
                    execute(line, (int(m.group(1)), int(m.group(2)), wbytes, rows, data))
                    if pos < len(stream) and stream[pos:pos + 1] not in (b"\n", b"\r"):
                        raise EplError("GW: the data is not followed by the line's end")
                    if stream[pos:pos + 2] == b"\r\n":
                        pos += 1
                    pos += 1
                else:
                    graphic = m.group(1).decode("latin-1")
                    if state["storing"] is not None:
                        raise EplError("GM inside a form store (FS ... FE)")
                    if not 1 <= len(graphic) <= 8:
                        raise EplError("GM: graphic name %r is not 1-8 characters" % graphic)
                    if graphic in printer.graphics:
                        raise EplError("GM: a graphic %r is stored already (delete it with GK)"
                                       % graphic)
                    printer.graphics[graphic] = _pcx(data, "GM " + graphic)
                line_no += stream[line_start:pos].count(b"\n") - 1
                continue
            execute(line)
        except EplError as fault:
            raise EplError("%s: %s" % (where, fault)) from None
    if state["storing"] is not None:
        raise EplError("the form %r is never ended (FE)" % state["storing"]["name"])
    if state["values_left"]:
        raise EplError("the stream ends while %d ? lines are missing" % state["values_left"])
    label = state["label"]
    if label is not None and (label.drawing or label.texts or label.barcodes):
        raise EplError("commands after the last P are never printed")
    return labels


def draw(label):
    """The label's image (PIL mode 1, a set pixel is ink), label.width x label.length dots, drawn
    in command order."""
    from PIL import Image, ImageChops, ImageDraw
    image = Image.new("1", (label.width, label.length), 0)
    pen = ImageDraw.Draw(image)
    for entry in label.drawing:
        kind = entry[0]
        if kind in ("GW", "GG"):
            _, x, y, (width, height, stride, ink), (rx, ry) = entry
            mask = Image.frombytes("1", (stride * 8, height), ink).crop((0, 0, width, height))
            image.paste(1, (x + rx, y + ry), mask)
            continue
        _, p, (rx, ry) = entry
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
    return image


def outside(label, box):
    """True when a box (left, top, right, bottom) reaches past the label."""
    return box[0] < 0 or box[1] < 0 or box[2] > label.width or box[3] > label.length
