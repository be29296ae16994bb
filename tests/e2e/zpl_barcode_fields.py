"""The fields of a ZPL barcode command checked against the public ZPL II programming guide, for
the symbologies the renderer or ZXingReader cannot show: the parameters each command accepts and
what its field data must be, and the text it encodes (Code 128 invocation codes are read back by
the guide's table; EAN/UPC check digits are computed here, modulo 10 with weights 3 and 1).
Written from the guide alone: it knows nothing of the driver's definitions."""

import re

ORIENTATIONS = "NRIB"
YES_NO = "YN"
# Code 128 invocation codes (the guide's table): the value each stands for.
INVOCATIONS = {"<": 62, "0": 30, "=": 94, "1": 95, "2": 96, "3": 97, "4": 98, "5": 99, "6": 100,
               "7": 101, "8": 102, "9": 103, ":": 104, ";": 105}


def unhex(data):
    """^FH\\ field data: \\hh is the byte hh."""
    return re.sub(r"\\([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), data)


def code128_text(data, functions=False):
    """The text a Code 128 field encodes, read by the invocation codes; FNC1 first is ]C1. With
    functions, FNC2 and FNC3 are kept as <FNC2> and <FNC3> (readers act on them rather than
    report them)."""
    out, subset, i, first = "", "B", 0, True
    shift, fnc4 = None, 0
    while i < len(data):
        current = shift or subset
        shift = None
        if data[i] == ">" and i + 1 < len(data) and data[i + 1] in INVOCATIONS:
            value = INVOCATIONS[data[i + 1]]
            i += 2
            if value >= 103:
                subset = "ABC"[value - 103]
                continue
            if value == 102:
                out += "]C1" if first else "\x1d"
                first = False
                continue
            first = False
            if current == "C":
                subset = {100: "B", 101: "A"}.get(value, subset)
                continue
            if value == 62:
                out += "^"
            elif value == 94:
                out += "~"
            elif value == 30:
                out += ">"
            elif value == 99:
                subset = "C"
            elif value == 98:
                shift = "A" if current == "B" else "B"
            elif current == "A" and value == 100 or current == "B" and value == 101:
                subset = "B" if current == "A" else "A"
            elif current == "A" and value == 101 or current == "B" and value == 100:
                fnc4 = 128  # FNC4: the next character from the upper half
            elif functions and value in (96, 97):
                out += "<FNC%d>" % (99 - value)  # 96 is FNC3, 97 FNC2
            continue
        first = False
        if current == "C" or current == "A":
            pair = data[i:i + 2]
            if not re.fullmatch(r"\d\d", pair):
                return None
            out += pair if current == "C" else chr(
                (int(pair) + 32 if int(pair) < 64 else int(pair) - 64) + fnc4)
            i += 2
        else:
            out += chr(ord(data[i]) + fnc4)
            i += 1
        fnc4 = 0
    return out


# Full-ASCII pairs (the Code 39 standard's table): shift character, letter -> character.
def _full_ascii_table():
    table = {}
    for i, letter in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
        table[("$", letter)] = chr(i + 1)
        table[("+", letter)] = chr(ord("a") + i)
    for letter, char in zip("ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                            "\x1b\x1c\x1d\x1e\x1f;<=>?[\\]^_{|}~\x7f\x00@`\x7f\x7f\x7f"):
        table[("%", letter)] = char
    for i, letter in enumerate("ABCDEFGHIJKLMNO"):
        table[("/", letter)] = chr(0x21 + i)
    table[("/", "Z")] = ":"
    return table


FULL_ASCII = _full_ascii_table()
# ^BA writes the four shift characters of Code 93 as &, ', ( and ).
CODE93_SHIFTS = {"&": "$", "'": "%", "(": "/", ")": "+"}


def full_ascii(text, code93=False):
    """The characters full-ASCII pairs stand for (Code 39, or ^BA's Code 93 shifts)."""
    out, i = "", 0
    while i < len(text):
        shift = CODE93_SHIFTS.get(text[i]) if code93 else text[i]
        pair = (shift, text[i + 1]) if i + 1 < len(text) else None
        if pair in FULL_ASCII:
            out += FULL_ASCII[pair]
            i += 2
        else:
            out += text[i]
            i += 1
    return out


def ean_check(digits):
    total = sum(int(d) * (3 if i % 2 == 0 else 1) for i, d in enumerate(reversed(digits)))
    return str((10 - total % 10) % 10)


def upce_expand(ten):
    """The guide's rules: the 5-digit manufacturer and 5-digit product codes of ^B9 data, as the
    six UPC-E digits (None when the product code breaks the rules)."""
    maker, product = ten[:5], ten[5:]
    if maker[2:] in ("000", "100", "200") and int(product) <= 999:
        return maker[:2] + product[2:] + maker[2]
    if maker[2:] in ("300", "400", "500", "600", "700", "800", "900") and int(product) <= 99:
        return maker[:3] + product[3:] + "3"
    if maker[3:] in ("10", "20", "30", "40", "50", "60", "70", "80", "90") and int(product) <= 9:
        return maker[:4] + product[4] + "4"
    if maker[4] != "0" and 5 <= int(product) <= 9:
        return maker + product[4]
    return None


def number(text, low, high, blank=False):
    if text == "" and blank:
        return True
    return text.isdigit() and low <= int(text) <= high


def check_label(label, expected):
    """'' when the label's barcode command and data are what the guide allows and encode the
    expected text, else what is wrong. A UPC/EAN extension (^BS, a field of its own after the
    main symbol) holds the last 2 or 5 digits."""
    addon = re.search(r"\^BS([^\^]*)\^FD([^\^]*)\^FS", label)
    if addon:
        params, digits = addon.group(1).strip().split(",") + [""] * 4, addon.group(2)
        if (params[0] not in ORIENTATIONS or not number(params[1], 1, 32000) or
                params[2] not in YES_NO or params[3] not in YES_NO):
            return "^BS parameters %r" % params[:4]
        if len(digits) not in (2, 5) or not digits.isdigit() or not expected.endswith(digits):
            return "^BS data %r for %r" % (digits, expected)
        label = label[:addon.start()]
        expected = expected[:-len(digits)]
    # ^BY sets the module width and ratio; the barcode command is the other ^B.
    command = re.search(r"\^(B[0-9A-XZ])([^\^]*)", label)
    data = re.search(r"\^FD(.*?)\^FS", label, re.S)
    if not command or not data:
        return "no barcode command or field data"
    name, params = command.group(1), command.group(2).strip().split(",")
    text = unhex(data.group(1)) if "^FH\\" in label else data.group(1)
    params += [""] * 8

    def flags(*indexes):
        return all(params[i] in YES_NO for i in indexes)

    if name not in ("BQ", "BD", "B0", "BO", "BR") and params[0] not in ORIENTATIONS:
        return "orientation %r" % params[0]
    if name == "BC":
        if not (number(params[1], 1, 32000) and flags(2, 3, 4) and params[5] in "NUAD"):
            return "^BC parameters %r" % params[:6]
        read = code128_text(text)
        if read != expected:
            return "^BC data %r encodes %r, expected %r" % (text, read, expected)
    elif name in ("BE", "B8", "BU"):
        digits = {"BE": 12, "B8": 7, "BU": 11}[name]
        if not (number(params[1], 1, 32000) and flags(2, 3)):
            return "^%s parameters %r" % (name, params[:4])
        if not re.fullmatch(r"\d{%d}" % digits, text) or text + ean_check(text) != expected:
            return "^%s data %r for %r" % (name, text, expected)
    elif name == "B9":
        six = upce_expand(text) if re.fullmatch(r"\d{10}", text) else None
        if six is None or six + ean_check("0" + text) != expected:
            return "^B9 data %r for %r" % (text, expected)
    elif name in ("B2", "B3", "BA", "BK", "BM", "BP", "BZ", "B5"):
        height = params[2] if name in ("B3", "BK", "BM", "BP") else params[1]
        if not number(height, 1, 32000):
            return "^%s height %r" % (name, height)
        if name == "B2" and not text.isdigit() or name in ("BZ", "B5") and not text.isdigit():
            return "^%s data %r" % (name, text)
        shown = text
        if name == "BK":
            if params[5] not in "ABCD" or params[6] not in "ABCD":
                return "^BK start/stop %r" % params[5:7]
            shown = params[5] + text + params[6]
        if name == "BM" and params[1] != "A":
            return "^BM check digit selection %r" % params[1]
        if shown != expected and full_ascii(shown, name == "BA") != expected:
            return "^%s data %r, expected %r" % (name, shown, expected)
    elif name == "BQ":
        if params[0] != "N" or params[1] not in ("1", "2") or not number(params[2], 1, 10):
            return "^BQ parameters %r" % params[:3]
        match = re.fullmatch(r"([HQML])A,(.*)", text, re.S)
        if not match or match.group(2) != expected:
            return "^BQ data %r" % text
    elif name == "B7":
        if not (number(params[1], 1, 32000) and number(params[2], 0, 8) and
                number(params[3], 1, 30, True) and number(params[4], 3, 90, True) and flags(5)):
            return "^B7 parameters %r" % params[:6]
        if params[3] and params[4] and int(params[3]) * int(params[4]) >= 928:
            return "^B7 grid of %s x %s code words prints no symbol" % (params[3], params[4])
        if text != expected:
            return "^B7 data %r" % text
    elif name == "BF":
        if not (number(params[1], 1, 9999) and number(params[2], 0, 33)):
            return "^BF parameters %r" % params[:3]
        if text != expected:
            return "^BF data %r" % text
    elif name == "BX":
        if not (number(params[1], 1, 9999) and params[2] in ("0", "50", "80", "100", "140", "200")):
            return "^BX parameters %r" % params[:3]
        if text != expected:
            return "^BX data %r" % text
    elif name == "BD":
        if not (number(params[0], 2, 6) and number(params[1], 1, 8) and number(params[2], 1, 8)):
            return "^BD parameters %r" % params[:3]
    elif name in ("B0", "BO"):
        if params[0] not in ORIENTATIONS or not number(params[1], 1, 10) or not flags(2, 4):
            return "^%s parameters %r" % (name, params[:7])
        if text != expected:
            return "^%s data %r" % (name, text)
    elif name == "BB":
        # Codablock: row height, security, characters per row and rows, mode (F when blank).
        mode = params[5] or "F"
        rows = (1, 22) if mode == "A" else (2, 4)
        if not (number(params[1], 2, 32000) and params[2] in ("Y", "N", "") and
                number(params[3], 2, 62, True) and number(params[4], rows[0], rows[1], True) and
                mode in "AEF"):
            return "^BB parameters %r" % params[:6]
        if params[2] == "N" and mode != "A":
            return "^BB security N outside mode A"
        module = re.search(r"\^BY(\d*)", label)
        if module and module.group(1) and not number(module.group(1), 2, 10):
            return "^BB module width %r (^BY 2 to 10)" % module.group(1)
        # Mode A takes Code 39's characters; E and F the ASCII set and the function codes
        # 80-84 hex (FNC1-4, NUL), nothing above.
        if mode == "A" and not re.fullmatch(r"[0-9A-Z \-.$/+%]*", text) or any(
                ord(c) > 0x84 for c in text):
            return "^BB data %r for mode %s" % (text, mode)
        if text != expected:
            return "^BB data %r" % text
    elif name == "BR":
        if not (params[0] in ORIENTATIONS and number(params[1], 1, 12) and
                number(params[2], 1, 10) and number(params[3], 1, 2) and
                number(params[4], 1, 32000) and number(params[5], 2, 22)):
            return "^BR parameters %r" % params[:6]
        if text != expected:
            return "^BR data %r" % text
    return ""
