"""A checker of the Domino coder streams. No public manual covers the coders' message format, so
the stream is this project's own framing of records and the message header is read as the
driver's field encoding defines it (a 31-byte header, longer with a fill name); this reader is
written from that definition, apart from the driver's code. It parses a stream into its records,
refuses records it does not know, numbers outside their ranges, bytes between records, and headers
that are malformed or point outside their message, and draws each label: graphics are rows in
which a set bit is ink, sent as two hex digits a byte. Messages are not drawn: each is placed as
a box from the resident fonts' cells, and its text and decoded header are kept for the caller to
compare with the job.

Records (ESC, a letter, decimal numbers separated by commas, CR; binary parts follow):
    ESC L width,length,x origin,y origin,speed,density CR     starts a label
    ESC T x,y,rotation,font,x mag,y mag,header length,message length CR header message
    ESC G x,y,bytes across,rows CR rows as hex digits (two a byte)
    ESC M trigger,repeat,direction,delay,pitch CR            the options of the label
    ESC P copies CR                                          prints the label

    labels = parse_labels(stream_bytes, head_dots)   # raises DominoError on a fault
    image = draw(label)                                # PIL 1-bit image, set = ink
    header = read_header(header_bytes, message)        # the fields the header names
"""

import re

ESC = 0x1B
HEX_DIGITS = re.compile(rb"[0-9A-Fa-f]*")
# Resident font cells (height, advance across) in dots, by the record's font number.
FONT_CELLS = {1: (7, 6), 2: (16, 12), 3: (24, 18)}
SPEEDS = range(1, 6)
DENSITIES = range(1, 11)
MAGNIFICATIONS = range(1, 5)
# Header layout: offsets of its fields.
HEADER_SIZE = 31
FILL_NAME_AT = 29
FILL_NAME_MAX = 40
FILL_NAME_LINE = 20
# The encoding's date and time codes and the letters the coder fills in for them.
CLOCK_LETTERS = {"DD": "EF", "OO": "GH", "YY": "IJ", "RRR": "RST", "HH": "AB", "MM": "CD",
                 "SS": "de", "NN": "NO", "KKK": "KLM", "JJJ": "UVW", "LLL": "abc"}
RECORD_FIELDS = {ord("L"): 6, ord("T"): 8, ord("G"): 4, ord("M"): 5, ord("P"): 1}


class DominoError(Exception):
    pass


class Label:
    def __init__(self):
        self.width = None       # L
        self.length = None
        self.reference = (0, 0)  # the origin L gives
        self.settings = {}      # speed, density
        self.shapes = []        # the coder draws no shapes of its own
        self.graphics = []      # (x, y, width bytes, rows, data)
        self.texts = []         # dicts: x, y, rot, font, hmul, vmul, header, message, data, box
        self.copies = None      # P
        self.options = {}       # M: trigger, repeat, direction, delay, pitch


def _number(text, low, high, what):
    if not re.fullmatch(rb"-?\d+", text):
        raise DominoError("%s: %r is not a number" % (what, text))
    value = int(text)
    if value < low or value > high:
        raise DominoError("%s: %d is outside %d-%d" % (what, value, low, high))
    return value


def clock_picture(text):
    """The date or time codes a text field's letters stand for ("EF.GH.IJ" is "DD.OO.YY");
    characters that are no code's letters stay. Raises DominoError for a text with none."""
    out, i, found = "", 0, False
    while i < len(text):
        for code, letters in CLOCK_LETTERS.items():
            if text.startswith(letters, i):
                out, i, found = out + code, i + len(letters), True
                break
        else:
            out, i = out + text[i], i + 1
    if not found:
        raise DominoError("the text field %r holds no clock letters" % text)
    return out


def read_header(header, message):
    """The fields a header names in its message, as a dict: counter (start, width, step, a, b),
    barcode1 and barcode2 (start, length, type, number), text (start, length), fill name, and
    the message text each place covers. Raises DominoError for a malformed header or a place
    outside the message."""
    if len(header) < HEADER_SIZE:
        raise DominoError("a header of %d bytes, fewer than %d" % (len(header), HEADER_SIZE))
    fields = {}

    def digits(at, count, what):
        text = header[at:at + count]
        if not re.fullmatch(rb"\d{%d}" % count, text):
            raise DominoError("header %s: %r is not %d digits" % (what, text, count))
        return int(text)

    def place(at, what):
        start, length = header[at], header[at + 1]
        if start == 0:
            if length != 0:
                raise DominoError("header %s: a length of %d without a start" % (what, length))
            return None
        if length == 0 or start - 1 + length > len(message):
            raise DominoError("header %s: %d characters from %d lie outside the message of %d"
                              % (what, length, start, len(message)))
        return start, length, message[start - 1:start - 1 + length]

    counter = place(0, "counter")
    step = digits(2, 9, "counter step")
    value_a = header[11] - 256 if header[11] >= 128 else header[11]
    if value_a < -1 or header[12] > 255:
        raise DominoError("header counter value A %d is outside -1-127" % value_a)
    if counter:
        if step < 1:
            raise DominoError("header counter step 0")
        fields["counter"] = {"start": counter[0], "width": counter[1], "text": counter[2],
                             "step": step, "a": value_a, "b": header[12]}
    elif step != 0 or header[11] or header[12]:
        raise DominoError("header counter values without a counter")
    for name, at in (("barcode1", 13), ("barcode2", 19)):
        found = place(at, name)
        number = digits(at + 3, 3, name + " number")
        kind = chr(header[at + 2])
        if found:
            fields[name] = {"start": found[0], "length": found[1], "text": found[2],
                            "type": kind, "number": number}
        elif kind != "D" or number != 0:
            raise DominoError("header %s: type %r and number %d without a place"
                              % (name, kind, number))
    text = place(25, "text")
    if header[27:29] != b"\0\0":
        raise DominoError("header bytes 27-28 are %r, not zero" % header[27:29])
    tail = header[FILL_NAME_AT:]
    if not tail.endswith(b"\n\r"):
        raise DominoError("the header does not end with LF CR: %r" % tail[-4:])
    name = tail[:-2]
    if len(name) > FILL_NAME_LINE:
        if name[FILL_NAME_LINE:FILL_NAME_LINE + 1] != b"\n":
            raise DominoError("a fill name of more than %d characters not split by LF: %r"
                              % (FILL_NAME_LINE, name))
        name = name[:FILL_NAME_LINE] + name[FILL_NAME_LINE + 1:]
    if len(name) > FILL_NAME_MAX or b"\n" in name or b"\r" in name:
        raise DominoError("a malformed fill name %r" % name)
    if name:
        if not text or text[2] != b" " * text[1]:
            raise DominoError("the fill %r names no area of spaces" % name)
        fields["fill"] = {"start": text[0], "width": text[1], "name": name.decode("latin-1")}
    elif text:
        fields["text"] = {"start": text[0], "length": text[1], "text": text[2]}
    return fields


def _text_box(x, y, rot, cell, hmul, vmul, count):
    """The box of a text: the cells run along its reading direction from the reference point,
    turned counter-clockwise about it (rotation 1 reads upwards)."""
    length = cell[1] * hmul * count
    height = cell[0] * vmul
    if rot == 0:
        return (x, y, x + length, y + height)
    if rot == 1:
        return (x, y - length, x + height, y)
    if rot == 2:
        return (x - length, y - height, x, y)
    return (x - height, y, x, y + length)


def parse_labels(stream, head_dots):
    """The labels of a stream; every byte must belong to a record."""
    labels, label, i = [], None, 0
    while i < len(stream):
        if stream[i] != ESC or i + 1 >= len(stream):
            raise DominoError("byte %d: %r outside a record" % (i, stream[i:i + 20]))
        letter = stream[i + 1]
        if letter not in RECORD_FIELDS:
            raise DominoError("byte %d: unknown record ESC %r" % (i, chr(letter)))
        end = stream.find(b"\r", i + 2)
        if end < 0:
            raise DominoError("byte %d: record ESC %s without its CR" % (i, chr(letter)))
        values = stream[i + 2:end].split(b",")
        what = "ESC " + chr(letter)
        if len(values) != RECORD_FIELDS[letter]:
            raise DominoError("%s: %d numbers, not %d" % (what, len(values),
                                                           RECORD_FIELDS[letter]))
        i = end + 1
        if letter == ord("L"):
            if label is not None:
                raise DominoError("a label starts before the last one printed")
            label = Label()
            label.width = _number(values[0], 1, 65535, what + " width")
            label.length = _number(values[1], 1, 65535, what + " length")
            label.reference = (_number(values[2], 0, 65535, what + " x origin"),
                               _number(values[3], 0, 65535, what + " y origin"))
            label.settings = {"speed": _number(values[4], SPEEDS[0], SPEEDS[-1], what + " speed"),
                              "density": _number(values[5], DENSITIES[0], DENSITIES[-1],
                                                 what + " density")}
            continue
        if label is None:
            raise DominoError("%s outside a label" % what)
        if letter == ord("M"):
            label.options = ({
                "trigger": _number(values[0], 0, 1, what + " trigger"),
                "repeat": _number(values[1], 0, 1, what + " repeat"),
                "direction": _number(values[2], 0, 1, what + " direction"),
                "delay": _number(values[3], 0, 65535, what + " delay"),
                "pitch": _number(values[4], 0, 8300, what + " pitch")})
            continue
        if letter == ord("P"):
            label.copies = _number(values[0], 1, 65535, what + " copies")
            labels.append(label)
            label = None
        elif letter == ord("G"):
            x = _number(values[0], 0, 65535, what + " x")
            y = _number(values[1], 0, 65535, what + " y")
            wbytes = _number(values[2], 1, (head_dots + 7) // 8, what + " bytes across")
            rows = _number(values[3], 1, 65535, what + " rows")
            digits = stream[i:i + 2 * wbytes * rows]
            if len(digits) != 2 * wbytes * rows:
                raise DominoError("%s: %d bytes of rows, not %d" % (what, len(digits) // 2,
                                                                    wbytes * rows))
            if not HEX_DIGITS.fullmatch(digits):
                raise DominoError("%s: rows that are not hex digits" % what)
            data = bytes.fromhex(digits.decode("ascii"))
            i += 2 * wbytes * rows
            label.graphics.append((x, y, wbytes, rows, data))
        else:
            x = _number(values[0], 0, 65535, what + " x")
            y = _number(values[1], 0, 65535, what + " y")
            rot = _number(values[2], 0, 3, what + " rotation")
            font = _number(values[3], 1, len(FONT_CELLS), what + " font")
            hmul = _number(values[4], MAGNIFICATIONS[0], MAGNIFICATIONS[-1], what + " x mag")
            vmul = _number(values[5], MAGNIFICATIONS[0], MAGNIFICATIONS[-1], what + " y mag")
            hlen = _number(values[6], HEADER_SIZE, HEADER_SIZE + 1 + FILL_NAME_MAX,
                           what + " header length")
            mlen = _number(values[7], 0, 5400, what + " message length")
            header, message = stream[i:i + hlen], stream[i + hlen:i + hlen + mlen]
            if len(header) + len(message) != hlen + mlen:
                raise DominoError("%s: the stream ends inside the header or message" % what)
            i += hlen + mlen
            # A message is printable text: a control byte in it is data that would reach the
            # coder as a command of its own (a record's ESC or CR).
            control = [b for b in message if b < 0x20 or b == 0x7F]
            if control:
                raise DominoError("%s: control byte 0x%02X inside the message" % (what,
                                                                                 control[0]))
            fields = read_header(header, message)
            rx, ry = label.reference
            label.texts.append({
                "x": x, "y": y, "rot": rot, "font": font, "hmul": hmul, "vmul": vmul,
                "header": fields, "message": message, "data": message.decode("latin-1"),
                "box": _text_box(x + rx, y + ry, rot, FONT_CELLS[font], hmul, vmul,
                                 len(message))})
    if label is not None:
        raise DominoError("the stream ends inside a label (no ESC P)")
    return labels


def draw(label):
    """The label's image (PIL mode 1, a set pixel is ink), label.width x label.length dots."""
    from PIL import Image
    image = Image.new("1", (label.width, label.length), 0)
    for x, y, wbytes, rows, data in label.graphics:
        x, y = x + label.reference[0], y + label.reference[1]
        for r in range(rows):
            row = data[r * wbytes:(r + 1) * wbytes]
            for b, byte in enumerate(row):
                if not byte:
                    continue
                for bit in range(8):
                    if byte & (0x80 >> bit):
                        px, py = x + b * 8 + bit, y + r
                        if 0 <= px < image.width and 0 <= py < image.height:
                            image.putpixel((px, py), 1)
    return image


def outside(label, box):
    """True when a box (left, top, right, bottom) reaches past the label."""
    return box[0] < 0 or box[1] < 0 or box[2] > label.width or box[3] > label.length
