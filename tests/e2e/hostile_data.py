"""Hostile field data end to end, for the family runners: label data comes from databases, web
forms and scanners, and may hold any byte the printer language gives a meaning of its own. A
family's table of such data is printed through pellahost as one label-application job, one label
a row; the family's checker (which refuses a stream whose data ended its field) reads every field
back, and each must hold exactly the row's data. Data a family refuses must fail its job: the host
exits non-zero naming the item and the character, and leaves no output.

A row is (kind, data): kind "text" (device text in the family's font), a barcode item's
symbology ("Code 128", "QR", "Data Matrix", ...), "rfid" (the data written into the tag's EPC,
as bytes) or "fnc" (Code 128 drawn in a barcode font, whose text writes FNC1 to FNC4 as \\1 to
\\4; what reaches the symbol is the text with the checker's FNC marks in their place).
"""

import json
import os
import subprocess

# The marks the checkers give Code 128's function characters in a field's data.
FNC = {n: chr(0xF000 + n) for n in range(1, 5)}
# Code 128 with every function character between data characters, in a barcode font.
FNC_TEXT = "A\\1B\\2C\\3D\\4E"
FNC_SYMBOL = "A" + FNC[1] + "B" + FNC[2] + "C" + FNC[3] + "D" + FNC[4] + "E"
CODE128_FONT = "Hostile Code 128"
TWO_D = {"QR", "Data Matrix", "PDF417"}


def _item(kind, data, font, height):
    if kind == "text":
        return {"text": data, "x": 2, "y": 2, "font": font, "height": height}
    if kind == "fnc":
        return {"text": data, "x": 2, "y": 2, "font": CODE128_FONT, "height": 5}
    if kind == "rfid":
        # The tag's EPC as its words, the blocks of the families' tag type.
        words = [data[i:i + 2].hex() for i in range(0, len(data), 2)]
        return {"rfid": {"ID": 1, "blocks": [{"offset": i, "hex": word}
                                             for i, word in enumerate(words)]}}
    size = (20, 20) if kind in TWO_D else (45, 12)
    return {"barcode": kind, "data": data, "x": 2, "y": 2, "w": size[0], "h": size[1]}


def job(rows, font, height, page=(700, 400)):
    """The label-application job of a table: one label a row."""
    return {"document": "Hostile data", "application": True,
            "settings": {"PageWidth": page[0], "PageHeight": page[1]},
            "barcode_fonts": [{"Name": CODE128_FONT, "Kind": 0, "ID": 11, "Height": 60,
                               "Expansion": 2}],
            "pages": [{"draw": [_item(kind, data, font, height)]} for kind, data in rows]}


def wanted(kind, data):
    """What a row's field must read back as."""
    if kind == "fnc":
        for n, mark in FNC.items():
            data = data.replace("\\%d" % n, mark)
    return data


def faults(labels, rows, read):
    """The rows whose label does not hold exactly their data: read(label, kind) gives the data of
    the label's one field of that kind, as the checker reads it (None when there is none)."""
    if len(labels) != len(rows):
        return ["%d labels for %d rows of hostile data" % (len(labels), len(rows))]
    found = []
    for n, (label, (kind, data)) in enumerate(zip(labels, rows)):
        got = read(label, kind)
        if got != wanted(kind, data):
            found.append("row %d (%s %r): reads back as %r" % (n, kind, data, got))
    return found


def refusals(ctx, model, rows, font, height, name="refused"):
    """Each row (kind, data, the byte refused) is data the family refuses: printed as a job of its
    own, the host must fail, name the item and the byte (as 0xXX), and leave the output file it
    had as it was."""
    found = []
    for n, (kind, data, byte) in enumerate(rows):
        path = os.path.join(ctx.work, "%s-%d-%s.json" % (name, n, model))
        json.dump(job([(kind, data)], font, height), open(path, "w"))
        prn = os.path.join(ctx.work, "%s-%d-%s.prn" % (name, n, model))
        with open(prn, "wb") as old:
            old.write(b"OLD")
        done = subprocess.run([ctx.host, "print", path, "--model", model, "--out", prn],
                              capture_output=True, env=ctx.env(model), cwd=ctx.work)
        message = (done.stdout + done.stderr).decode("utf-8", "replace")
        if done.returncode == 0:
            found.append("row %d (%s %r) printed" % (n, kind, data))
        elif "pages[0].draw[0]" not in message or "0x%02X" % byte not in message:
            found.append("row %d (%s %r): the error %r names not the item and 0x%02X" % (
                n, kind, data, message.strip()[-200:], byte))
        if open(prn, "rb").read() != b"OLD":
            found.append("row %d (%s %r): the failed job wrote its output" % (n, kind, data))
    return found
