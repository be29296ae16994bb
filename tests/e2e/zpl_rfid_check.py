#!/usr/bin/env python3
"""A reader of the RFID commands in a ZPL stream, written from the public ZPL RFID programming
guide and independent of the printer definitions: it checks each RFID command's parameters
against the ranges the guide gives and reports, label by label, what the printer would write into
the tag and what it would read back.

    zpl_rfid_check.py FILE.prn        prints the report as JSON; exit 1 with the fault on stderr

Commands read (the guide's parameter letters in brackets):
  ^RS  RFID setup [t,p,v,n,e,a,c,s]: tag type 0-9 (8 Gen 2), read/write position (dot rows, or
       F0-F999 forward and B0-B30 backward in millimetres), void print length (to the label
       length), labels tried 1-10, error handling N, P or E, applicator signal S or D, void print
       speed 1-14.
  ^RF  read or write [o,f,b,n,m]: operation W (write), L (write and lock), R (read), P (read a
       password), S (give the access password); format A (ASCII), H (hex), E (EPC, after ^RB);
       starting block (a 16-bit word on Gen 2 tags, P for passwords); byte count; memory bank
       E (the 96-bit EPC), A (EPC, PC bits adjusted), 0 (reserved), 1 (EPC), 2 (TID), 3 (user).
       A write takes the field's ^FD data (^FH escapes decoded), a read fills the field's ^FN.
  ^RB  EPC data structure [n,p0..p15]: total bits and 1 to 16 partitions of 1-64 bits adding up
       to it; an EPC-format write gives one decimal number per partition, separated by dots.
  ^RZ  tag password and lock [p,m,l]: 8 hex digits, bank K, A, E, T or U, lock U, L, O, P or W.
  ^HV  host verification [#,n,h,t,a]: field 0-9999, 1-256 bytes, header, termination, F or L.
  ^RR  retries for a block [n,a]: 0-10, adaptive antenna 0 or 1.
  ^RW  power levels [r,w,a]: read and write power 0-30 or H, M, L; antenna A1-D4.
Every other ^R and ^W command (and ^HR, ^HL, ~RO, ~RV) is refused as an RFID command this reader
does not know, as is an RFID command outside a label format (^XA ... ^XZ).

The report holds one entry per label: its setup, the EPC structure, the tag writes (bank, block,
byte count, data in hex, lock), the read-backs (bank, block, byte count, format, field) and the
host verifications.
"""
import json
import re
import sys


class RfidFault(Exception):
    """A stream the guide does not allow, with what and where."""


# The RFID commands this reader knows, and those it refuses as unknown.
KNOWN = {"RS", "RF", "RB", "RZ", "HV", "RR", "RW"}
OTHER_RFID = re.compile(r"^(R[A-Z0-9]|WT|WF|WV|HR|HL)$")
TILDE_RFID = {"RO", "RV", "HL"}

OPERATIONS = "WLRPS"
FORMATS = "AHE"
BANKS = {"E", "A", "0", "1", "2", "3"}
EPC_BANK_BYTES = 12  # bank E: the 96-bit EPC
EPC_ADJUSTED_BYTES = 62  # bank A: up to 496 bits of EPC
MAX_BLOCK = 65535
MAX_BYTES = 65535
TAG_TYPES = set("0123456789")


def tokens(stream):
    """The stream's commands as (prefix, name, parameters, position). A field's ^FD data runs to
    the next caret, so a tilde inside it is data."""
    out = []
    i = 0
    n = len(stream)
    while i < n:
        c = stream[i]
        if c not in "^~":
            i += 1
            continue
        name = stream[i + 1:i + 3].upper()
        # ^A takes the font as its second character; only two-letter names matter here.
        stop = "^" if name in ("FD", "FV") else "^~"
        j = i + 3
        while j < n and stream[j] not in stop:
            j += 1
        out.append((c, name, stream[i + 3:j], i))
        i = j
    return out


def params(text, count):
    """The comma-separated parameters, padded with None for the ones left out."""
    text = text.strip("\r\n")
    values = text.split(",") if text else []
    if len(values) > count:
        raise RfidFault("%d parameters where at most %d are allowed" % (len(values), count))
    values = [v if v != "" else None for v in values]
    return values + [None] * (count - len(values))


def whole(value, low, high, what):
    if value is None:
        return None
    if not re.fullmatch(r"\d+", value):
        raise RfidFault("%s %r is not a number" % (what, value))
    number = int(value)
    if number < low or number > high:
        raise RfidFault("%s %d is outside %d-%d" % (what, number, low, high))
    return number


def choice(value, allowed, what):
    if value is not None and value not in allowed:
        raise RfidFault("%s %r is not one of %s" % (what, value, ", ".join(sorted(allowed))))
    return value


def field_hex(data, indicator):
    """^FD data with its ^FH escapes (indicator followed by two hex digits) decoded to bytes."""
    if indicator is None:
        return data.encode("latin-1")
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i] == indicator:
            pair = data[i + 1:i + 3]
            if not re.fullmatch(r"[0-9A-Fa-f]{2}", pair):
                raise RfidFault("field data has a bad ^FH escape at %r" % data[i:i + 3])
            out.append(int(pair, 16))
            i += 3
        else:
            out.append(ord(data[i]))
            i += 1
    return bytes(out)


def epc_bytes(text, structure):
    """An EPC-format write: one decimal number per ^RB partition, dot-separated, packed most
    significant bit first into the structure's bits."""
    if structure is None:
        raise RfidFault("an EPC-format write without ^RB")
    total, parts = structure
    numbers = text.split(".")
    if len(numbers) != len(parts):
        raise RfidFault("EPC data %r has %d fields for %d partitions" % (text, len(numbers),
                                                                          len(parts)))
    value = 0
    for number, bits in zip(numbers, parts):
        if not re.fullmatch(r"\d+", number) or int(number) >= 1 << bits:
            raise RfidFault("EPC field %r does not fit %d bits" % (number, bits))
        value = value << bits | int(number)
    pad = (8 - total % 8) % 8
    return (value << pad).to_bytes((total + pad) // 8, "big")


class Label:
    def __init__(self):
        self.setup = None
        self.epc = None
        self.writes = []
        self.reads = []
        self.verifies = []
        self.locks = []
        self.retries = None
        self.power = None
        self.length = None  # ^LL, for the setup's ranges

    def report(self):
        return {"setup": self.setup, "epc": self.epc, "writes": self.writes, "reads": self.reads,
                "verifies": self.verifies, "locks": self.locks, "retries": self.retries,
                "power": self.power}


def check_setup(text, label):
    t, p, v, n, e, a, c, s = params(text, 8)
    choice(t, TAG_TYPES, "^RS tag type")
    longest = label.length if label.length is not None else 32000
    if p is not None:
        m = re.fullmatch(r"([FB]?)(\d+)", p)
        if not m:
            raise RfidFault("^RS read/write position %r" % p)
        high = {"": longest, "F": 999, "B": 30}[m.group(1)]
        whole(m.group(2), 0, high, "^RS read/write position")
    whole(v, 0, longest, "^RS void length")
    whole(n, 1, 10, "^RS labels to try")
    choice(e, {"N", "P", "E"}, "^RS error handling")
    choice(a, {"S", "D"}, "^RS applicator signal")
    whole(s, 1, 14, "^RS void print speed")
    label.setup = {"tag_type": t, "position": p, "void": v, "tries": n, "errors": e}


def check_structure(text, label):
    values = text.strip("\r\n").split(",") if text.strip("\r\n") else []
    if len(values) > 17:
        raise RfidFault("^RB has more than 16 partitions")
    total = whole(values[0] if values and values[0] else "96", 1, 1024, "^RB total bits")
    parts = [whole(v, 1, 64, "^RB partition") for v in values[1:]]
    if not parts:
        raise RfidFault("^RB gives no partitions")
    if sum(parts) != total:
        raise RfidFault("^RB partitions add up to %d, not %d" % (sum(parts), total))
    label.epc = {"bits": total, "partitions": parts}
    return label.epc


def check_field(rf, field, label):
    """A ^RF command and the field it opens (the commands up to ^FS)."""
    o, f, b, n, m = params(rf, 5)
    o = choice(o, set(OPERATIONS), "^RF operation") or "W"
    f = choice(f, set(FORMATS), "^RF format") or "H"
    m = choice(m, BANKS, "^RF memory bank") or "E"
    if b == "P":
        if o not in "WS":
            raise RfidFault("^RF block P is only for writing or giving passwords")
    elif o == "S":
        raise RfidFault("^RF operation S needs block P")
    elif o == "P":
        choice(b, {"K", "A"}, "^RF password to read")
    else:
        b = whole(b, 0, MAX_BLOCK, "^RF starting block")
    high = {"E": EPC_BANK_BYTES, "A": EPC_ADJUSTED_BYTES}.get(m, MAX_BYTES)
    n = whole(n, 1, high, "^RF byte count (bank %s)" % m)
    if f == "E" and label.epc is None:
        raise RfidFault("^RF EPC format without ^RB")
    data = field.get("data")
    number = field.get("number")
    if o in "RP":
        if data is not None:
            raise RfidFault("^RF read with field data")
        if number is None:
            raise RfidFault("^RF read without ^FN to store into")
        label.reads.append({"bank": m, "block": b, "bytes": n, "format": f, "field": number,
                            "operation": o})
        return
    if data is None:
        if number is not None:
            return  # a write whose data a stored format's field fills later
        raise RfidFault("^RF write without ^FD data")
    if b == "P":
        if not re.fullmatch(r"[0-9A-Fa-f]{8}(,[0-9A-Fa-f]{8})?|,[0-9A-Fa-f]{8}", data):
            raise RfidFault("^RF passwords %r are not 8 hex digits" % data)
        label.locks.append({"passwords": data.upper()})
        return
    if f == "H":
        raw = field_hex(data, field.get("hex")).decode("latin-1")
        if not re.fullmatch(r"([0-9A-Fa-f]{2})*", raw):
            raise RfidFault("^RF hex data %r is not pairs of hex digits" % raw)
        value = bytes.fromhex(raw)
    elif f == "A":
        value = field_hex(data, field.get("hex"))
    else:
        value = epc_bytes(data, (label.epc["bits"], label.epc["partitions"]))
    if not value:
        raise RfidFault("^RF write of no data")
    if n is not None and len(value) > n:
        raise RfidFault("^RF writes %d bytes but its byte count is %d" % (len(value), n))
    if m == "E" and len(value) > EPC_BANK_BYTES:
        raise RfidFault("^RF writes %d bytes into the 96-bit EPC" % len(value))
    label.writes.append({"bank": m, "block": b, "bytes": n if n is not None else len(value),
                         "data": value.hex().upper(), "lock": o == "L", "format": f})


def check_lock(text, label):
    p, m, lock = params(text, 3)
    if p is None or not re.fullmatch(r"[0-9A-Fa-f]{8}", p):
        raise RfidFault("^RZ password %r is not 8 hex digits" % p)
    choice(m, {"K", "A", "E", "T", "U"}, "^RZ memory bank")
    choice(lock, {"U", "L", "O", "P", "W"}, "^RZ lock style")
    if m is None or lock is None:
        raise RfidFault("^RZ needs its memory bank and lock style")
    if lock == "W" and m not in ("K", "A"):
        raise RfidFault("^RZ lock style W is only for the kill and access passwords")
    label.locks.append({"password": p.upper(), "bank": m, "lock": lock})


def check_verify(text, label):
    values = text.strip("\r\n").split(",")
    number = whole(values[0] or "0", 0, 9999, "^HV field")
    count = whole(values[1] if len(values) > 1 and values[1] else "64", 1, 256, "^HV byte count")
    if len(values) > 5:
        raise RfidFault("^HV has more than 5 parameters")
    applies = values[4] if len(values) > 4 and values[4] else "F"
    choice(applies, {"F", "L"}, "^HV applies to")
    label.verifies.append({"field": number, "bytes": count,
                           "header": values[2] if len(values) > 2 else ""})


def check_power(text, label):
    r, w, a = params(text, 3)
    for value, what in ((r, "read power"), (w, "write power")):
        if value is not None and value not in ("H", "M", "L"):
            whole(value, 0, 30, "^RW " + what)
    if a is not None and not re.fullmatch(r"[A-D][1-4]", a):
        raise RfidFault("^RW antenna %r" % a)
    label.power = {"read": r, "write": w, "antenna": a}


def check_stream(stream):
    """The labels of a ZPL stream (text or bytes) with their RFID commands; RfidFault on the
    first command the guide does not allow."""
    if isinstance(stream, bytes):
        stream = stream.decode("latin-1")
    labels = []
    label = None
    field = None  # the open field of a ^RF: {"rf", "data", "number", "hex"}
    hex_indicator = None
    structure = None  # ^RB holds for the labels after it too
    for prefix, name, text, at in tokens(stream):
        where = " (at byte %d, %s%s%s)" % (at, prefix, name, text[:20])
        try:
            if prefix == "~":
                if name in TILDE_RFID:
                    raise RfidFault("an RFID command this reader does not know")
                continue
            if name == "XA":
                if label is not None:
                    raise RfidFault("^XA inside a label format")
                label = Label()
                label.epc = structure
                continue
            if name in KNOWN or OTHER_RFID.match(name):
                if label is None:
                    raise RfidFault("an RFID command outside a label format")
                if name not in KNOWN:
                    raise RfidFault("an RFID command this reader does not know")
            if label is None:
                continue
            if name == "XZ":
                if field is not None:
                    raise RfidFault("a ^RF field without ^FS")
                labels.append(label.report())
                label = None
            elif name == "LL":
                label.length = whole(text.split(",")[0].strip() or None, 1, 32000, "^LL")
            elif name == "RS":
                check_setup(text, label)
            elif name == "RB":
                structure = check_structure(text, label)
            elif name == "RZ":
                check_lock(text, label)
            elif name == "HV":
                check_verify(text, label)
            elif name == "RR":
                n, a = params(text, 2)
                label.retries = whole(n, 0, 10, "^RR retries")
                whole(a, 0, 1, "^RR adaptive antenna")
            elif name == "RW":
                check_power(text, label)
            elif name == "RF":
                if field is not None:
                    raise RfidFault("^RF inside a field of another ^RF")
                field = {"rf": text}
                if hex_indicator is not None:
                    field["hex"] = hex_indicator
            elif name == "FH":
                hex_indicator = text[:1] or "_"
                if field is not None:
                    field["hex"] = hex_indicator
            elif name == "FD" and field is not None:
                field["data"] = text
            elif name == "FN" and field is not None:
                field["number"] = whole(text.strip() or "0", 0, 9999, "^FN")
            elif name == "FS":
                hex_indicator = None
                if field is not None:
                    check_field(field["rf"], field, label)
                    field = None
        except RfidFault as fault:
            raise RfidFault(str(fault) + where) from None
    if label is not None:
        raise RfidFault("a label format without ^XZ")
    return labels


def main(argv):
    if len(argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    with open(argv[1], "rb") as stream:
        data = stream.read()
    try:
        labels = check_stream(data)
    except RfidFault as fault:
        print("RFID fault: %s" % fault, file=sys.stderr)
        return 1
    print(json.dumps(labels, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
