#!/usr/bin/env python3
"""Label data that holds the printer languages' own bytes: for each language a table of hostile
data (its framing bytes and command characters in text, in a linear barcode, in Code 128 and in
the two-dimensional symbols it has), printed through pellahost as one label-application job, one
label a row. The family's checker reads the stream; each label must hold exactly its row's one
field with exactly the row's data, printed once: a byte that ended its field would have started a
command the job did not ask for (another field, another print, a different quantity), and that
is a fault. The rows a language cannot carry must each fail their job: pellahost exits non-zero,
writes no output, and names the item and the byte.

The families' runners call family_check(language, font); ZPL is run from here on a model:

    hostile_data.py --host PELLAHOST --model PLZ203 --work DIR

where the ZPL texts are read from the stream by the public guide (^FH\\ hex), the barcodes are
decoded by ZXingReader from the rendered labels, and a Code 128 barcode font carrying each of
the four function characters is checked for which one reached the symbol. Exit 0 when every row
holds, 1 on a fault, 77 without node, the renderer or ZXingReader.
"""
import argparse
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BARCODES = {"code128": "Code 128", "code39": "Code 39", "qr": "QR", "datamatrix": "Data Matrix",
            "pdf417": "PDF417", "ean13": "EAN-13"}

# Rows each language must carry: (name, item kind, data).
CARRIED = {
    "ZPL": [
        ("text: format and control prefixes, the hex indicator", "text", "a^XZ~JA\\41 >:"),
        ("Code 128: invocation codes in the data", "code128", "AB>:CD>5x"),
        ("QR: a field end and a control command", "qr", "^FS~JA\\"),
        ("Data Matrix: its escape character before 1", "datamatrix", "~1A^~X"),
        ("PDF417: prefixes and the hex indicator", "pdf417", "P^Q~R\\S"),
    ],
    "EPL": [
        ("text: quotes and backslashes", "text", 'say "hi" C:\\dir\\"'),
        ("Code 128: a quote and a backslash", "code128", 'A"B\\C'),
        ("QR: a quote and a backslash", "qr", 'Q"R\\S"'),
        ("Data Matrix: a function group is data here", "datamatrix", 'D"F1"M\\'),
        ("PDF417: a quote and a backslash", "pdf417", 'P"D\\F'),
    ],
    "DPL": [
        ("text: the alternate control codes are data here", "text", "a^~&<>"),
        ("Code 128: the alternate control codes", "code128", "^~<>"),
        ("Code 39: a dollar and a percent", "code39", "A$%+B"),
        ("QR: & and the alternate codes", "qr", "Q^~&\\"),
        ("Data Matrix: the alternate codes", "datamatrix", "D^~&M"),
        ("PDF417: the alternate codes", "pdf417", "P^~&F"),
    ],
    "SBPL": [
        ("text: the alternate codes are data here", "text", "a^{}~@!"),
        ("Code 128: the alternate codes", "code128", "A^{}~@!B"),
        ("QR: the alternate codes", "qr", "Q^{}~@!"),
        ("Data Matrix: the alternate codes", "datamatrix", "D^{}~@!"),
        ("PDF417: the alternate codes", "pdf417", "P^{}~@!"),
    ],
    "IPL": [
        ("text: a command separator and brackets that name no control byte", "text",
         "a;R;<C> <ETX"),
        ("Code 39: plain data beside them", "code39", "A-$/+%B"),
    ],
}

# cab: CR and LF end the command line, ESC starts an immediate command and [ a bracket notation;
# all go as the character by its number. Text is UTF-8 of code page 1252; a barcode's UTF-8
# data (U+0100 ends in the byte 0x80) stays UTF-8. The Code 128 barcode font carries each
# function character beside data that spells the notation of one.
CAB_DATA = 'a\rA 9\nJ\x1b.;,"[U:FNC1][U:$41]]'
CARRIED["cab"] = [
    ("text: line ends, ESC and notations", "text", CAB_DATA),
    ("text: code page 1252 as UTF-8, a clock field", "text", "caf\u00e9 \u20ac \u2013 [DATE]"),
    ("Code 128: line ends, ESC and notations", "code128", CAB_DATA),
    ("QR: line ends, ESC and notations", "qr", CAB_DATA),
    ("Data Matrix: line ends, ESC and notations", "datamatrix", CAB_DATA),
    ("PDF417: line ends, ESC and notations", "pdf417", CAB_DATA),
    ("QR: UTF-8 with the byte 0x80", "qr", "\u0100\u0400 \u20ac"),
    ("Code 128 font: FNC1-4 and a spelled notation", "fnc", "A\\1B\\2C\\3D\\4E[U:FNC2]\\"),
]
# Direct Protocol: a quote ends the string and CR and LF the line, the rest of which would run as
# commands (KILL, RUN, PRINTFEED); both leave the string as CHR$. The Code 128 barcode font
# carries each function character beside a quote.
DP_DATA = 'a"\rKILL\n"RUN":PRINTFEED 9;+CHR$(34)\x1b\x7f'
CARRIED["Direct Protocol"] = [
    ("text: quotes, line ends and commands", "text", DP_DATA),
    ("text: quotes at the ends, a Latin-1 letter", "text", '""caf\u00e9"'),
    ("Code 128: quotes, line ends and commands", "code128", DP_DATA),
    ("QR: quotes, line ends and commands", "qr", DP_DATA),
    ("Data Matrix: quotes, line ends and commands", "datamatrix", DP_DATA),
    ("PDF417: quotes, line ends and commands", "pdf417", DP_DATA),
    ("Code 128 font: FNC1-4 and a quote", "fnc", 'A\\1B\\2C\\3D\\4E"+'),
    ("Code 128 font: CR, LF and DEL as in a barcode item", "fnc", "A\rB\nC\x7fD"),
]
# MPCL: braces frame packets, a bar ends a field, a caret starts an immediate command, a quote
# ends a string and a tilde starts a code, quoted or not; each goes as ~ and three digits. The
# RFID data field carries the EPC in hexadecimal.
MPCL_DATA = 'a"|}{B,1,N,9|}\r\n^~1~'
CARRIED["MPCL"] = [
    ("text: the packet's own characters", "text", MPCL_DATA),
    ("text: braces, the acute accent, a Latin-1 letter", "text", "{\u00b4}\u00e9"),
    ("Code 128: the packet's own characters", "code128", MPCL_DATA),
    ("RFID: the packet's own characters in the EPC", "rfid", b'"|}{B9|\r\n^~\x00'),
    ("Code 128 font: FNC1-4 and the packet's characters", "fnc", "A\\1B\\2C\\3D\\4E|~"),
    ("Code 128 font: CR and LF as in a barcode item", "fnc", "A\r\nB"),
]
# Domino: a field specification spelled in data prints as its text (an opening brace goes
# doubled) and adds no field to the header.
CARRIED["Domino"] = [
    ("text: a counter and a doubled brace", "text", "Batch {I:1,4,1,0,0} {{x} }"),
    ("text: a date, a fill and a lone brace", "text", '{T:"DD.OO.YY"}{FX:N,3}{'),
]

# Rows a language cannot carry: (name, item kind, data, the byte that is refused, or the words
# the host's message for the item must hold).
REFUSED = {
    "EPL": [("text: CR and a print command", "text", "ok\rP999", 0x0D),
            ("Code 128 font: LF as in a barcode item", "fnc", "A\nB", 0x0A),
            ("QR: LF and a print command", "qr", "A\nP999", 0x0A)],
    "DPL": [("text: SOH, a reset", "text", "ok\x01#", 0x01),
            ("Code 128: & starts a function code", "code128", "A&GB", ord("&")),
            ("QR: CR ends the record", "qr", "Q\rE\r", 0x0D)],
    "SBPL": [("text: ESC and a quantity", "text", "ok\x1bQ999\x1bZ", 0x1B),
             ("QR: ETX ends the job", "qr", "Q\x03", 0x03)],
    # Code 128 text is ASCII: the first byte of U+0100's UTF-8 is refused before its 0x80,
    # which would be FNC1.
    "Direct Protocol": [("Code 128: U+0100, whose 0x80 would be FNC1", "code128", "A\u0100B",
                         0xC4)],
    "Domino": [("text: ESC and CR frame the records", "text", "a\x1bP99\rb", 0x1B)],
    "MPCL": [("Code 128: U+0186, whose 0x86 would be FNC1", "code128", "A\u0186B", 0xC6)],
    "IPL": [("text: ETX ends the message", "text", "ok\x03\x02R", 0x03),
            ("text: the name of ETX", "text", "ok<ETX>R", ord("<")),
            ("Code 39: ESC", "code39", "A\x1bB", 0x1B)],
}


# Text in a resident font whose code page (1252) has none of these characters: a Polish place
# name, Greek, Chinese, an emoji and a C1 control. The engine hands the driver the font's blank
# for each; every family refuses the text, naming the first character, rather than print blanks.
OUTSIDE_1252 = ("text: characters outside the font's code page", "text",
                "\u0141\u00f3d\u017a \u03a9\u03bc\u03ad\u03b3\u03b1 \u4e2d\u6587 "
                "\U0001F600 \u0085",
                "U+0141")
for _language in ("ZPL", "EPL", "DPL", "SBPL", "IPL", "cab", "Direct Protocol", "Domino", "MPCL"):
    REFUSED.setdefault(_language, []).append(OUTSIDE_1252)

# Code 128 drawn in a barcode font (row kind "fnc"): its text writes FNC1 to FNC4 as \\1 to \\4,
# and a checker marks each function character that reached the symbol as FNC[n].
CODE128_FONT = "Hostile Code 128"
FNC = {n: chr(0xF000 + n) for n in range(1, 5)}


def item(kind, data, font):
    """The job item of a row, at the same place on every model."""
    if kind == "text":
        return {"text": data, "x": 4, "y": 4, "font": font, "height": 3}
    if kind == "fnc":
        return {"text": data, "x": 4, "y": 4, "font": CODE128_FONT, "height": 5}
    if kind == "rfid":
        # The tag's EPC (bytes) as its words, the blocks of the tag type.
        return {"rfid": {"ID": 1, "blocks": [{"offset": i // 2, "hex": data[i:i + 2].hex()}
                                             for i in range(0, len(data), 2)]}}
    square = kind in ("qr", "datamatrix")
    return {"barcode": BARCODES[kind], "data": data, "x": 4, "y": 4,
            "w": 20 if square else 60, "h": 20 if square else 15}


def job(rows, font):
    """One label-application job, one label a row."""
    body = {"document": "Hostile data", "application": True,
            "settings": {"PageWidth": 700, "PageHeight": 400},
            "pages": [{"draw": [item(row[1], row[2], font)]} for row in rows]}
    if any(row[1] == "fnc" for row in rows):
        body["barcode_fonts"] = [{"Name": CODE128_FONT, "Kind": 0, "ID": 11, "Height": 60,
                                  "Expansion": 2}]
    return body


def wanted(kind, data):
    """The field a row must print: (what kind of field, its data)."""
    if kind == "fnc":
        for n, mark in FNC.items():
            data = data.replace("\\%d" % n, mark)
    return ("text" if kind == "text" else "rfid" if kind == "rfid" else "barcode", data)


def field_data(field):
    """The data a checker read from a field: the decoded text where it decodes one."""
    return field.get("text", field["data"])


def faults_of(labels, rows, data_of=field_data):
    """Each label must print once and hold exactly its row's one field with the row's data (as
    data_of reads it from a field)."""
    if len(labels) != len(rows):
        return ["%d labels for %d rows: data ended its field" % (len(labels), len(rows))]
    faults = []
    for label, (name, kind, data) in zip(labels, rows):
        fields = [("text", f) for f in label.texts] + [("barcode", f) for f in
                                                      getattr(label, "barcodes", [])]
        got = [(k, data_of(f)) for k, f in fields]
        got += [("rfid", bytes.fromhex(epc)) for epc in getattr(label, "rfid", [])]
        want = [wanted(kind, data)]
        if got != want:
            faults.append("%s: the label holds %r, not %r" % (name, got, want))
        copies = getattr(label, "copies", None) or getattr(label, "quantity", None) or 1
        if copies != 1:
            faults.append("%s: the label prints %r times, not once" % (name, copies))
        if getattr(label, "graphics", None):
            faults.append("%s: the label holds a graphic" % name)
    return faults


# Barcode data the symbology's own rules refuse, and a symbology the family has none of: (name,
# item kind, data, the words the host's message for the item must hold).
EAN_LETTER = ("EAN-13: a letter", "ean13", "59012341234X7",
              "EAN-13 takes digits only; its data holds 'X' (0x58)")
EAN_SHORT = ("EAN-13: twelve digits", "ean13", "590123412345",
             "EAN-13 takes 13 digits (the check digit included), not 12")
NO_EAN = ("EAN-13: the language has none", "ean13", "5901234123457",
          "the printer's definition has no barcode 1")
for language in ("ZPL", "EPL", "DPL", "SBPL", "Direct Protocol", "MPCL"):
    REFUSED.setdefault(language, []).extend([EAN_LETTER, EAN_SHORT])
REFUSED.setdefault("cab", []).append(EAN_LETTER)  # cab takes EAN-13 of other lengths
for language in ("IPL", "Domino"):
    REFUSED[language].append(NO_EAN)
REFUSED["MPCL"].append(("PDF417: the language has none", "pdf417", "ABC",
                        "the printer's definition has no barcode 22"))


def refusal_faults(host, env, work, model, language, font):
    """Each row the language cannot carry fails its job: after a page that prints, the hostile
    item; pellahost must exit non-zero, write no output, and say in its own message for the item
    the byte or the driver's reason."""
    faults = []
    for n, (name, kind, data, why) in enumerate(REFUSED.get(language, [])):
        path = os.path.join(work, "refused-%d-%s.json" % (n, model))
        prn = os.path.join(work, "refused-%d-%s.prn" % (n, model))
        body = job([("before", "text", "BEFORE"), (name, kind, data)], font)
        with open(path, "w") as out:
            json.dump(body, out)
        if os.path.exists(prn):
            os.remove(prn)  # left by an earlier run in the same folder
        done = subprocess.run([host, "print", path, "--model", model, "--out", prn],
                              capture_output=True, text=True, env=env, cwd=work)
        said = done.stdout + done.stderr
        if done.returncode == 0:
            faults.append("%s: the job printed" % name)
        if os.path.exists(prn):
            faults.append("%s: the failed job left its output" % name)
        words = "0x%02X" % why if isinstance(why, int) else why
        lines = [line for line in done.stderr.splitlines()
                 if line.startswith("pellahost: pages[1].draw[0]: ")]
        if not any(words in line for line in lines):
            faults.append("%s: pellahost's message does not name the item and %r: %r"
                          % (name, words, said[-300:]))
    return faults


def family_check(language, font, print_labels=None, data_of=field_data):
    """A family's own check (ctx, model, info): its carried rows print exactly, its refused rows
    fail. font is the name of a resident font of the family, or a function of the model's info
    giving it; print_labels(ctx, model, info, job, name), when given, prints and parses in place
    of ctx.print_labels; data_of(field) reads a field's data where the checker leaves it in the
    language's notation."""
    def check(ctx, model, info):
        face = font(info) if callable(font) else font
        rows = CARRIED[language]
        faults = refusal_faults(ctx.host, ctx.env(model), ctx.work, model, language, face)
        try:
            if print_labels:
                labels = print_labels(ctx, model, info, job(rows, face), "hostile")
            else:
                labels = ctx.print_labels(model, info, job(rows, face), "hostile")
        except ctx.family.error as fault:
            return faults + ["the checker refuses the stream: %s" % fault]
        return faults_of(labels, rows, data_of) + faults
    return check


def injection_case(parse, error, clean, injected, kind="text"):
    """A checker harness case: clean is (stream, data) of a label with one field holding data,
    which must read back as asked; injected is (stream, data) where the data ended its field and
    started commands of the language, which must be refused (the checker raises error, or the
    labels are not the job's one field printed once)."""
    def case(failures):
        for (stream, data), want_refused in ((clean, False), (injected, True)):
            rows = [("injection", kind, data)]
            try:
                faults = faults_of(parse(stream), rows)
            except error as fault:
                faults = [str(fault)]
            if bool(faults) != want_refused:
                failures.append("%s stream %r: %s" % (
                    "injected" if want_refused else "clean", stream[-60:],
                    "accepted" if want_refused else faults))
    return case


# ---- ZPL, run from here ----

# Code 128 in a barcode font, whose \1 to \4 the driver makes into the function characters: the
# text, what the guide's reading of the field gives, and what ZXingReader reports (the bytes, and
# whether the symbol is a reader-programming one), or None where the renderer departs from the
# guide (it ignores >6, the FNC4 of subset B).
FUNCTION_CASES = [
    ("FNC1", "AB\\1CD", "AB\x1dCD", ("AB\x1dCD", False)),
    ("FNC2", "AB\\2CD", "AB<FNC2>CD", None),
    ("FNC3", "\\3ABCD", "<FNC3>ABCD", ("ABCD", True)),
    ("FNC4", "AB\\4aCD", "AB\xe1CD", None),
]


def zxing(png):
    """What ZXingReader reads from a label: (bytes as text, reader programming), or None."""
    import barcode_decode
    path = png[:-4] + "-crop.png"
    if not barcode_decode.crop_to_ink(png, path):
        return None
    out = subprocess.run(["ZXingReader", path], capture_output=True, text=True).stdout
    found = re.search(r"^Bytes:\s*([0-9A-F ]*)$", out, re.M)
    if not found:
        return None
    text = bytes.fromhex(found.group(1)).decode("latin-1")
    return text, "Reader Initialisation" in out


def render(work, dpmm, labels, name):
    """Renders ZPL labels; the PNG of each."""
    prn = os.path.join(work, name + ".zpl")
    with open(prn, "w", encoding="latin-1") as out:
        out.write("\n".join(labels) + "\n")
    done = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), str(dpmm), prn,
                           os.path.join(work, name)], capture_output=True, text=True)
    report = json.loads(done.stdout.splitlines()[0]) if done.stdout else {}
    return [label["png"] for label in report.get("labels", [])]


def zpl_field_data(label):
    """The data of a label's fields read by the guide: ^FH\\ turns \\hh into the byte; a field
    ends at the next ^ or ~, which always starts a command."""
    import zpl_barcode_fields
    return [zpl_barcode_fields.unhex(m.group(1))
            for m in re.finditer(r"\^FD([^^~]*)(?=\^FS)", label)]


def zpl_labels(stream, rows):
    """The labels of a ZPL stream (^XA to ^XZ) and the faults of a stream that is not one label
    a row, each with one field printed once: data that ended its field would have started a
    field, a label or a print of its own."""
    labels = re.findall(r"\^XA.*?\^XZ", stream, re.S)
    if len(labels) != len(rows):
        return labels, ["%d labels for %d rows: data ended its field" % (len(labels), len(rows))]
    faults = []
    for (name, _, _), label in zip(rows, labels):
        fields = zpl_field_data(label)
        if len(fields) != 1 or len(re.findall(r"\^PQ", label)) != 1 or \
                not re.search(r"\^PQ1,", label):
            faults.append("%s: %d fields and a print the job did not ask for: %r"
                          % (name, len(fields), label))
    return labels, faults


def zpl_data_matrix(field):
    """A ^BX field with the escape character ~, read by the guide: ~~ is ~ and ~1 FNC1 (kept as
    the byte 0xBC here). None for another sequence."""
    out, i = "", 0
    while i < len(field):
        if field[i] != "~":
            out += field[i]
            i += 1
            continue
        nxt = field[i + 1:i + 2]
        if nxt not in ("~", "1"):
            return None
        out += "~" if nxt == "~" else "\xbc"
        i += 2
    return out


def zpl_faults(host, model, work, env, dpmm):
    import zpl_barcode_fields
    rows = CARRIED["ZPL"]
    path = os.path.join(work, "hostile.json")
    prn = os.path.join(work, "hostile.prn")
    with open(path, "w") as out:
        json.dump(job(rows, "ZPL Font D"), out)
    subprocess.run([host, "print", path, "--model", model, "--out", prn], check=True, env=env,
                   cwd=work)
    labels, faults = zpl_labels(open(prn, "rb").read().decode("latin-1"), rows)
    faults += refusal_faults(host, env, work, model, "ZPL", "ZPL Font D")
    if faults:
        return faults
    pngs = render(work, dpmm, labels, "hostile")
    for n, ((name, kind, data), label) in enumerate(zip(rows, labels)):
        field = zpl_field_data(label)[0]
        if kind == "text":
            got = field
        elif kind == "code128":
            got = zpl_barcode_fields.code128_text(field)
        elif kind == "qr":
            got = field[3:] if re.match(r"[HQML]A,", field) else None
        elif kind == "datamatrix":
            got = zpl_data_matrix(field)
        else:
            got = field
        if got != data:
            faults.append("%s: the field reads %r by the guide, not %r" % (name, got, data))
        # The renderer reads Data Matrix escapes otherwise than the guide (~~1 as ~ and FNC1):
        # that symbol is checked by the guide alone.
        if kind != "text" and kind != "datamatrix":
            read = zxing(pngs[n]) if n < len(pngs) else None
            if read is None or read[0] != data:
                faults.append("%s: ZXingReader reads %r, not %r" % (name, read, data))
    return faults + function_faults(host, model, work, env, dpmm)


def function_faults(host, model, work, env, dpmm):
    """Each Code 128 function character reaches the symbol as itself."""
    import zpl_barcode_fields
    fonts = [{"Name": "Code 128 %d" % i, "Kind": 0, "ID": 11, "Height": 80, "Expansion": 2}
             for i in range(len(FUNCTION_CASES))]
    body = {"document": "Code 128 function characters",
            "settings": {"PageWidth": 700, "PageHeight": 400}, "barcode_fonts": fonts,
            "pages": [{"draw": [{"text": case[1], "x": 10, "y": 10, "font": "Code 128 %d" % i,
                                 "height": 5}]} for i, case in enumerate(FUNCTION_CASES)]}
    path = os.path.join(work, "functions.json")
    prn = os.path.join(work, "functions.prn")
    with open(path, "w") as out:
        json.dump(body, out)
    subprocess.run([host, "print", path, "--model", model, "--out", prn], check=True, env=env,
                   cwd=work)
    labels = re.findall(r"\^XA.*?\^XZ", open(prn, "rb").read().decode("latin-1"), re.S)
    if len(labels) != len(FUNCTION_CASES):
        return ["%d labels for %d function characters" % (len(labels), len(FUNCTION_CASES))]
    pngs = render(work, dpmm, labels, "functions")
    faults = []
    for n, ((name, _, by_guide, by_reader), label) in enumerate(zip(FUNCTION_CASES, labels)):
        fields = zpl_field_data(label)
        got = zpl_barcode_fields.code128_text(fields[0], functions=True) if fields else None
        if got != by_guide:
            faults.append("%s: the field reads %r by the guide, not %r" % (name, got, by_guide))
        if by_reader is not None:
            read = zxing(pngs[n]) if n < len(pngs) else None
            if read != by_reader:
                faults.append("%s: ZXingReader reads %r, not %r" % (name, read, by_reader))
    return faults


def main():
    from run_e2e import missing_tools
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    args.host = os.path.abspath(args.host)
    missing = missing_tools(("node", "ZXingReader"))
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return 77
    if not os.path.isdir(os.path.join(HERE, "node_modules", "zpl-renderer-js")):
        print("skipped: the npm package zpl-renderer-js is not installed in " + HERE)
        return 77
    os.makedirs(args.work, exist_ok=True)
    env = dict(os.environ, PELLA_ROOT=os.path.join(args.work, "root"))
    info = subprocess.run([args.host, "lookup", args.model, "Defaults", "HDPI"],
                          capture_output=True, text=True, env=env).stdout.strip()
    dpi = int(info) if info.isdigit() else 203
    dpmm = {203: 8, 300: 12, 600: 24}.get(dpi, 8)
    faults = zpl_faults(args.host, args.model, args.work, env, dpmm)
    faults += refusal_faults(args.host, env, args.work, args.model, "ZPL", "ZPL Font D")
    for fault in faults:
        print("FAIL %s: %s" % (args.model, fault))
    print("%s: %d hostile-data faults" % (args.model, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.path.insert(0, HERE)
    sys.exit(main())
