#!/usr/bin/env python3
"""Barcode fonts end to end: a job lists barcode fonts (stored in the printer's data by the host
before the job, as the configuration library stores them) and draws text in their faces; each
text must print as the printer's own barcode command, never as a graphic, and the independent
renderer's image of each label must decode (ZXingReader) to the text with the check digits the
driver adds.

    barcode_fonts.py --host PELLAHOST --model PLZ203 --work DIR

One label per case. A case whose barcode id the model does not list is left out and named. Exit
0 when every listed case decodes, 1 on a failure, 77 (skipped) without node, the renderer or
ZXingReader.

Where the renderer differs from a printer: it draws a Code 128 field from its start code to its
end in one code set, ignoring the code-set changes (>5, >6, >7) inside the data, so the Code 128
texts here each stay in one set (all letters, or an even run of digits after an FNC1); the
driver's choice of sets for mixed text is checked by its unit tests.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DOTS_PER_MM = {203: 8, 300: 12, 600: 24}

# Flags of a linear font: the check digit (bit 11), the rotation (bits 4-7: 0x20 a quarter turn).
CHECK = 0x800
QUARTER = 0x20

# (name, font fields, text drawn, what a reader decodes, ZXing format)
CASES = [
    ("Code 128 letters", {"Kind": 0, "ID": 11, "Height": 80, "Expansion": 2},
     "LABEL", "LABEL", "Code128"),
    ("Code 128 digits", {"Kind": 0, "ID": 11, "Height": 80, "Expansion": 2},
     "12345678", "12345678", "Code128"),
    ("Code 128 turned", {"Kind": 0, "ID": 11, "Height": 80, "Expansion": 2, "Flags": QUARTER},
     "TURNED", "TURNED", "Code128"),
    ("Code 128 as tall as its text", {"Kind": 0, "ID": 11, "UseHeight": 1, "Expansion": 2},
     "TALL", "TALL", "Code128"),
    ("Code 128 subset B", {"Kind": 0, "ID": 8, "Height": 80, "Expansion": 2},
     "Mixed Case", "Mixed Case", "Code128"),
    ("GS1-128", {"Kind": 0, "ID": 12, "Height": 80, "Expansion": 2},
     "0112345678901231", "0112345678901231", "Code128"),
    ("EAN-13", {"Kind": 0, "ID": 1, "Height": 80, "Expansion": 2, "Flags": CHECK},
     "400638133393", "4006381333931", "EAN-13"),
    ("EAN-8", {"Kind": 0, "ID": 2, "Height": 80, "Expansion": 2, "Flags": CHECK},
     "9638507", "96385074", "EAN-8"),
    ("UPC-A", {"Kind": 0, "ID": 3, "Height": 80, "Expansion": 2, "Flags": CHECK},
     "03600029145", "036000291452", "UPC-A"),
    ("Interleaved 2 of 5", {"Kind": 0, "ID": 5, "Height": 80, "Expansion": 2,
                            "Ratio": 0x01030000, "Flags": CHECK},
     "1234", "012348", "ITF"),
    ("Code 39", {"Kind": 0, "ID": 6, "Height": 80, "Expansion": 2, "Ratio": 0x01030000,
                 "Flags": CHECK},
     "*CODE39*", "CODE39W", "Code39"),
    ("Code 93", {"Kind": 0, "ID": 19, "Height": 80, "Expansion": 2}, "CODE93", "CODE93", "Code93"),
    ("Codabar", {"Kind": 0, "ID": 10, "Height": 80, "Expansion": 2, "Ratio": 0x01030000},
     "A1234B", "A1234B", "Codabar"),
    ("QR", {"Kind": 4, "ID": 28, "Model": 2, "Correction": "M", "Mask": "0", "Expansion": 4},
     "HELLO QR", "HELLO QR", "QRCode"),
    ("QR of 300 bytes", {"Kind": 4, "ID": 28, "Model": 2, "Correction": "L", "Mask": "0",
                         "Expansion": 2},
     "Q" * 300, "Q" * 300, "QRCode"),
    ("PDF417", {"Kind": 1, "ID": 22, "Height": 6, "Width": 2, "Security": 2, "Columns": 4},
     "PDF 417 TEXT", "PDF 417 TEXT", "PDF417"),
    ("Data Matrix", {"Kind": 3, "ID": 24, "Width": 5, "Height": 5, "ECC": 200},
     "DATA MATRIX", "DATA MATRIX", "DataMatrix"),
    ("MaxiCode", {"Kind": 2, "ID": 25, "Mode": 4}, "MAXICODE TEXT", "MAXICODE TEXT", "MaxiCode"),
]


def skip(message):
    print("skipped: " + message)
    sys.exit(77)


def listed_barcodes(host, model, env):
    """The barcode ids of the model's barcode list."""
    def lookup(key):
        result = subprocess.run([host, "lookup", model, "Barcodes", key], capture_output=True,
                                text=True, env=env)
        return result.stdout.strip() if result.returncode == 0 else ""
    count = int(lookup("BarcodeNum") or 0)
    return {int(lookup("Barcode%d" % i).split(",")[0]) for i in range(count)}


def decode(png, fmt):
    result = subprocess.run(["ZXingReader", "-1", "-escape", "-format", fmt, png],
                            capture_output=True, text=True)
    # One line a symbol: the file, the format, then the text in quotes.
    texts = []
    for line in result.stdout.splitlines():
        start, end = line.find('"'), line.rfind('"')
        if 0 <= start < end:
            texts.append(line[start + 1:end])
    return texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if not shutil.which("node") or not os.path.isdir(os.path.join(HERE, "node_modules")):
        skip("node or the renderer (scripts/install-deps.sh) is missing")
    if not shutil.which("ZXingReader"):
        skip("ZXingReader (Debian package zxing-cpp-tools) is missing")
    os.makedirs(args.work, exist_ok=True)
    env = dict(os.environ, PELLA_ROOT=os.path.join(args.work, "root"))
    listed = listed_barcodes(args.host, args.model, env)
    cases = [c for c in CASES if c[1]["ID"] in listed]
    for name, fields, _, _, _ in CASES:
        if fields["ID"] not in listed:
            print("not listed by %s: %s (barcode id %d)" % (args.model, name, fields["ID"]))
    if not cases:
        print("FAIL: %s lists none of the barcodes" % args.model)
        return 1
    # One font and one label per case, the text at 10 mm from the label's corner.
    fonts = [dict(fields, Name="Barcode %d" % i) for i, (_, fields, _, _, _) in enumerate(cases)]
    job = {"document": "Barcode fonts", "barcode_fonts": fonts,
           "pages": [{"draw": [{"text": text, "x": 10, "y": 10, "font": "Barcode %d" % i,
                                "height": 5}]}
                     for i, (_, _, text, _, _) in enumerate(cases)]}
    job_path = os.path.join(args.work, "job.json")
    with open(job_path, "w") as out:
        json.dump(job, out)
    prn = os.path.join(args.work, "job.prn")
    subprocess.run([args.host, "print", job_path, "--model", args.model, "--out", prn],
                   check=True, env=env)
    stream = open(prn, "rb").read().decode("latin-1")
    failures = []
    if "^GF" in stream or "~DG" in stream:
        failures.append("the stream holds a graphic")
    dpi = int(subprocess.run([args.host, "lookup", args.model, "Defaults", "HDPI"],
                             capture_output=True, text=True, env=env, check=True).stdout)
    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"),
                               str(DOTS_PER_MM[dpi]), prn, os.path.join(args.work, "label")],
                              capture_output=True, text=True, check=True)
    labels = json.loads(rendered.stdout.splitlines()[0])["labels"]
    if len(labels) != len(cases):
        failures.append("%d labels rendered for %d cases" % (len(labels), len(cases)))
    for (name, _, text, expected, fmt), label in zip(cases, labels):
        read = decode(label["png"], fmt)
        if read != [expected]:
            failures.append("%s: %r decoded as %r" % (name, expected, read))
    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %d cases, %d failures" % (args.model, len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
