#!/usr/bin/env python3
"""Barcode fonts end to end: a job lists barcode fonts (stored in the printer's data by the host
before the job, as the configuration library stores them) and draws text in their faces; each
text must print as the printer's own barcode command, never as a graphic, and the independent
renderer's image of each label must decode (ZXingReader) to the text with the check digits the
driver adds.

    barcode_fonts.py --host PELLAHOST --model PLZ203 --work DIR

One label per case. A case whose barcode id the model does not list is left out and named. Where
the renderer or ZXingReader lacks a symbology (or the renderer departs from the public ZPL
guide), the command's fields are checked against the guide instead (zpl_barcode_fields.py, which
knows nothing of the driver's definitions), and the output says so; every label's fields are
checked that way too. Exit 0 when every listed case passes, 1 on a failure, 77 (skipped) without
node, the renderer or ZXingReader.

Where the renderer differs from a printer: it draws a Code 128 field from its start code to its
end in one code set, ignoring the code-set changes (>5, >6, >7) inside the data, so the Code 128
texts here each stay in one set (all letters, or an even run of digits after an FNC1); the
driver's choice of sets for mixed text is checked by its unit tests and by the fields check.
"""
import json
import os
import re
import subprocess
import sys

from PIL import Image

import zpl_barcode_fields
from run_e2e import model_check_setup

HERE = os.path.dirname(os.path.abspath(__file__))
DOTS_PER_MM = {203: 8, 300: 12, 600: 24}

# Flags of a linear font: the check digit (bit 11), the rotation (bits 4-7: 0x20 a quarter turn).
CHECK = 0x800
QUARTER = 0x20

# Why a case is checked by its command's fields (zpl_barcode_fields.py, written from the public
# ZPL guide) rather than read back.
NO_RENDERER = "the renderer does not draw this command"
NO_READER = "ZXingReader does not read this symbology"
NO_MAXICODE = "the renderer refuses MaxiCode field data in the guide's forms"

# A linear font: bar height 80 dots, module width 2, and the fields given.
def linear(barcode_id, **fields):
    return dict({"Kind": 0, "ID": barcode_id, "Height": 80, "Expansion": 2}, **fields)


# (name, font fields, text drawn, what it encodes, ZXing format or None, why only its fields
# are checked, what the fields check reads when it differs from what a reader decodes)
CASES = [
    ("Code 128 letters", linear(11), "LABEL", "LABEL", "Code128", None, None),
    ("Code 128 digits", linear(11), "12345678", "12345678", "Code128", None, None),
    ("Code 128 turned", linear(11, Flags=QUARTER), "TURNED", "TURNED", "Code128", None, None),
    ("Code 128 as tall as its text", linear(11, UseHeight=1), "TALL", "TALL", "Code128", None,
     None),
    ("Code 128 subset A", linear(7), "SET A-1", "SET A-1", "Code128", None, None),
    ("Code 128 subset B", linear(8), "Mixed Case", "Mixed Case", "Code128", None, None),
    ("Code 128 subset C", linear(9), "123456", "123456", "Code128", None, None),
    ("GS1-128", linear(12), "0112345678901231", "0112345678901231", "Code128", None,
     "]C10112345678901231"),
    ("EAN-13", linear(1, Flags=CHECK), "400638133393", "4006381333931", "EAN-13", None, None),
    ("EAN-8", linear(2, Flags=CHECK), "9638507", "96385074", "EAN-8", NO_RENDERER, None),
    ("UPC-A", linear(3, Flags=CHECK), "03600029145", "036000291452", "UPC-A", NO_RENDERER, None),
    ("UPC-E", linear(4, Flags=CHECK), "123456", "1234565", "UPC-E", NO_RENDERER, None),
    ("Interleaved 2 of 5", linear(5, Flags=CHECK), "1234567", "12345670", "ITF", None, None),
    ("Code 39", linear(6, Flags=CHECK), "*CODE39*", "CODE39W", "Code39", None, None),
    ("Code 39 full ASCII", linear(33), "EXT 39", "EXT 39", "Code39", None, None),
    ("Codabar", linear(10), "A1234B", "A1234B", "Codabar", NO_RENDERER, None),
    ("Code 93", linear(19), "CODE93", "CODE93", "Code93", NO_RENDERER, None),
    ("MSI", linear(30), "123456", "123456", None, NO_RENDERER + ", " + NO_READER, None),
    ("Plessey", linear(54), "12AB", "12AB", None, NO_RENDERER + ", " + NO_READER, None),
    ("POSTNET", linear(13, Flags=CHECK), "12345", "123455", None,
     NO_RENDERER + ", " + NO_READER, None),
    ("Aztec", linear(27, Expansion=4), "AZTEC TEXT", "AZTEC TEXT", "Aztec", None, None),
    ("QR", {"Kind": 4, "ID": 28, "Model": 2, "Correction": "M", "Mask": "0", "Expansion": 4},
     "HELLO QR", "HELLO QR", "QRCode", None, None),
    ("QR of 300 bytes", {"Kind": 4, "ID": 28, "Model": 2, "Correction": "L", "Mask": "0",
                         "Expansion": 2},
     "Q" * 300, "Q" * 300, "QRCode", None, None),
    ("PDF417", {"Kind": 1, "ID": 22, "Height": 6, "Width": 2, "Security": 2, "Columns": 4},
     "PDF 417 TEXT", "PDF 417 TEXT", "PDF417", None, None),
    ("MicroPDF417", {"Kind": 1, "ID": 48, "Height": 4, "Width": 2, "Columns": 8, "Rows": 2},
     "MICRO 48", "MICRO 48", None, NO_RENDERER, None),
    ("Data Matrix", {"Kind": 3, "ID": 24, "Width": 5, "Height": 5, "ECC": 200},
     "DATA MATRIX", "DATA MATRIX", "DataMatrix", None, None),
    ("DataBar", {"Kind": 5, "ID": 49, "RSSType": 1, "Height": 60, "Expansion": 2},
     "0001234567890", "0001234567890", None, NO_RENDERER, None),
    ("MaxiCode", {"Kind": 2, "ID": 25, "Mode": 4}, "MAXICODE TEXT", "MAXICODE TEXT", None,
     NO_MAXICODE, None),
]

# The label's width and height in 0.1 mm: small, so that the renderer has few dots to draw at
# 600 dpi, and large enough for every case's barcode in either direction.
LABEL = (600, 600)

# The cases printed on the turned pages too: the linear ones and the two-dimensional ones read
# back. A two-dimensional symbol turns with the page from the text's corner, 10 mm from the
# label's edge, and runs off the label unless the driver places it with room for its size.
TURNED_PAGE_CASES = ("Code 128 letters", "Code 128 turned", "EAN-13", "Code 39",
                     "Interleaved 2 of 5", "QR", "QR of 300 bytes", "PDF417", "Data Matrix",
                     "Aztec")


def skip(message):
    print("skipped: " + message)
    sys.exit(77)


def listed_barcodes(host, model, env):
    """The barcode ids of the model's barcode list."""
    def lookup(*keys):
        result = subprocess.run([host, "lookup", model, "Barcodes"] + list(keys),
                                capture_output=True, text=True, env=env)
        return result.stdout.split("\n")[:len(keys)]
    count = int(lookup("BarcodeNum")[0] or 0)
    entries = lookup(*["Barcode%d" % i for i in range(count)]) if count else []
    return {int(entry.split(",")[0]) for entry in entries if entry}


def decode(png, fmt):
    """The texts ZXingReader reads in the label, from the ink's box with a white margin (small
    two-dimensional symbols on a large white label are found more reliably so)."""
    image = Image.open(png).convert("L")
    box = Image.eval(image, lambda v: 255 - v).getbbox()
    if box is None:
        return []
    margin = 40
    crop = image.crop((max(0, box[0] - margin), max(0, box[1] - margin),
                       min(image.width, box[2] + margin), min(image.height, box[3] + margin)))
    path = png[:-4] + "-crop.png"
    crop.save(path)
    result = subprocess.run(["ZXingReader", "-1", "-escape", "-format", fmt, path],
                            capture_output=True, text=True)
    # One line a symbol: the file, the format, then the text in quotes.
    texts = []
    for line in result.stdout.splitlines():
        start, end = line.find('"'), line.rfind('"')
        if 0 <= start < end:
            texts.append(line[start + 1:end])
    return texts


def print_job(args, env, cases, orientation, dpi):
    """Prints the cases on one label each at the page orientation; the failures."""
    work = os.path.join(args.work, "o%d" % orientation)
    os.makedirs(work, exist_ok=True)
    # One font and one label per case, the text at 10 mm from the page's corner.
    fonts = [dict(case[1], Name="Barcode %d" % i) for i, case in enumerate(cases)]
    job = {"document": "Barcode fonts",
           "settings": {"Orientation": orientation, "PageWidth": LABEL[0], "PageHeight": LABEL[1]},
           "barcode_fonts": fonts,
           "pages": [{"draw": [{"text": case[2], "x": 10, "y": 10, "font": "Barcode %d" % i,
                                "height": 5}]}
                     for i, case in enumerate(cases)]}
    job_path = os.path.join(work, "job.json")
    with open(job_path, "w") as out:
        json.dump(job, out)
    prn = os.path.join(work, "job.prn")
    subprocess.run([args.host, "print", job_path, "--model", args.model, "--out", prn],
                   check=True, env=env)
    stream = open(prn, "rb").read().decode("latin-1")
    failures = []
    for graphic in ("^GF", "~DG", "^XG"):
        if graphic in stream:
            failures.append("the stream holds a graphic (%s)" % graphic)
    labels = re.findall(r"\^XA.*?\^XZ", stream, re.S)
    if len(labels) != len(cases):
        failures.append("%d labels for %d cases" % (len(labels), len(cases)))
        labels = []
    # Only the labels to be read are rendered: the renderer refuses a whole file for one field it
    # cannot draw.
    read = [i for i, case in enumerate(cases) if case[5] is None]
    render_prn = os.path.join(work, "read.prn")
    with open(render_prn, "w", encoding="latin-1") as out:
        out.write("\n".join(labels[i] for i in read if i < len(labels)) + "\n")
    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"),
                               str(DOTS_PER_MM[dpi]), render_prn, os.path.join(work, "label")],
                              capture_output=True, text=True)
    report = json.loads(rendered.stdout.splitlines()[0]) if rendered.stdout else {}
    pngs = [label["png"] for label in report.get("labels", [])]
    if report.get("error") or len(pngs) != len(read):
        failures.append("the renderer failed: %s" % report.get("error"))
    png_of = dict(zip(read, pngs))
    for i, (case, label) in enumerate(zip(cases, labels)):
        name, _, _, expected, fmt, why, fields_text = case
        wrong = zpl_barcode_fields.check_label(label, fields_text or expected)
        if wrong:
            failures.append("%s: %s" % (name, wrong))
        if why:
            if orientation == 0:
                print("%s: %s checked by its fields only (%s)" % (args.model, name, why))
        elif i in png_of:
            texts = decode(png_of[i], fmt)
            if texts != [expected]:
                failures.append("%s: %r decoded as %r" % (name, expected, texts))
    return ["orientation %d: %s" % (orientation, f) for f in failures]


# Texts a barcode font cannot print as drawn: each fails its drawing call, named by page and
# item, and the job fails without replacing the output. (page's font, text, the reason said)
REFUSED = [
    (linear(11), "AB\u00e9C", "the printer cannot encode it"),
    ({"Kind": 4, "ID": 28, "Model": 2, "Correction": "L", "Mask": "0", "Expansion": 2},
     "Q" * 1500, "it is longer than the printer takes"),
]


# Text whose joined whole the symbology refuses (an EAN-13 of five digits), found only when the
# page's barcodes go out: that page fails.
REFUSED_AT_PAGE_END = (linear(1, Flags=CHECK), "12345")


def check_refused(args, env):
    """Prints a job whose first page is a good barcode, whose next pages hold the texts of
    REFUSED and whose last page that of REFUSED_AT_PAGE_END; the failures."""
    fonts = [dict(linear(11), Name="Good")] + [dict(font, Name="Refused %d" % i)
                                               for i, (font, _, _) in enumerate(REFUSED)]
    fonts.append(dict(REFUSED_AT_PAGE_END[0], Name="Refused at the end"))
    pages = [{"draw": [{"text": "GOOD", "x": 10, "y": 10, "font": "Good", "height": 5}]}]
    pages += [{"draw": [{"text": text, "x": 10, "y": 10, "font": "Refused %d" % i, "height": 5}]}
              for i, (_, text, _) in enumerate(REFUSED)]
    pages.append({"draw": [{"text": REFUSED_AT_PAGE_END[1], "x": 10, "y": 10,
                            "font": "Refused at the end", "height": 5}]})
    job = {"document": "Refused barcode fonts", "barcode_fonts": fonts, "pages": pages,
           "settings": {"PageWidth": LABEL[0], "PageHeight": LABEL[1]}}
    job_path = os.path.join(args.work, "refused.json")
    with open(job_path, "w") as out:
        json.dump(job, out)
    prn = os.path.join(args.work, "refused.prn")
    result = subprocess.run([args.host, "print", job_path, "--model", args.model, "--out", prn],
                            capture_output=True, text=True, env=env)
    failures = []
    if result.returncode != 1:
        failures.append("refused texts: exit status %d, not 1" % result.returncode)
    if os.path.exists(prn):
        failures.append("refused texts: the failed job wrote its output")
    said = ["pages[%d].draw[0]: the text was not drawn: %s" % (i + 1, reason)
            for i, (_, _, reason) in enumerate(REFUSED)]
    said.append("DrvSendPage failed on page %d (error 13)" % len(pages))
    for line in said:
        if line not in result.stderr:
            failures.append("refused texts: %r not said in %r" % (line, result.stderr))
    return failures


def main():
    args, env = model_check_setup()
    listed = listed_barcodes(args.host, args.model, env)
    cases = [c for c in CASES if c[1]["ID"] in listed]
    for case in CASES:
        if case[1]["ID"] not in listed:
            print("not listed by %s: %s (barcode id %d)" % (args.model, case[0], case[1]["ID"]))
    if not cases:
        print("FAIL: %s lists none of the barcodes" % args.model)
        return 1
    dpi = int(subprocess.run([args.host, "lookup", args.model, "Defaults", "HDPI"],
                             capture_output=True, text=True, env=env, check=True).stdout)
    # Every case upright; the turned-page cases also on the turned pages, where the barcode
    # turns with the page and must stay on the label.
    failures = print_job(args, env, cases, 0, dpi) + check_refused(args, env)
    turned = [c for c in cases if c[0] in TURNED_PAGE_CASES]
    for orientation in (1, 2, 3):
        failures += print_job(args, env, turned, orientation, dpi)
    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %d cases upright, %d on each turned page, %d failures" %
          (args.model, len(cases), len(turned), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
