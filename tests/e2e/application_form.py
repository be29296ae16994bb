#!/usr/bin/env python3
"""The label application end to end: a job walked through the driver's page protocol on a ZPL
printer that stores a label's fixed part (tests/e2e/jobs/stored-form-printer.ini), then on the
model as it comes, which stores nothing. The first label draws its fixed part (device text, a
line, and a text field bound to a variable); on the first printer it is stored once as a stored
format and both labels recall it with their own value of the variable, on the second every label
is sent whole with its own value. The independent renderer's labels must show the fixed text and
the value read back by OCR (tesseract), and the line where the job drew it. A second job adds a
counter, a date and a time field of the printer to the fixed part, checked in the stream.

    application_form.py --host PELLAHOST --work DIR

Exit 0 when every check holds, 1 on a failure, 77 (skipped) without node, the renderer or
tesseract. To add items to the job, extend FIXED (drawn into the stored format on the first
label), PAGES (each label's variables and own items) and CHECKS (what each rendered label must
show, as (kind, box in mm, expected)).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

from PIL import Image

import zpl_check
from text_ocr import ocr, skip

HERE = os.path.dirname(os.path.abspath(__file__))
PRINTER = os.path.join(HERE, "jobs", "stored-form-printer.ini")
DOTS_PER_MM = 203 / 25.4
# Font D: an 18-dot cell, magnified twice.
TEXT_HEIGHT = 36 / DOTS_PER_MM + 0.001

# The label's fixed part, drawn into the stored format on the first label.
FIXED = [
    {"text": "STOCK LABEL", "x": 5, "y": 5, "font": "ZPL Font D", "height": TEXT_HEIGHT,
     "stored": True},
    {"line": [5, 15, 95, 15], "width": 0.5, "stored": True},
    {"text": "ITEM", "x": 5, "y": 20, "font": "ZPL Font D", "height": TEXT_HEIGHT,
     "stored": True, "variable": 1},
]
# Each label: its variables (the value the stored field shows) and items of its own.
PAGES = [
    {"variables": [{"id": 1, "name": "ITEM", "value": "ALPHA"}], "draw": FIXED},
    {"variables": [{"id": 1, "name": "ITEM", "value": "BRAVO"}], "draw": []},
]
# What each rendered label shows: ("text", box in mm, text read back) or ("line", box in mm).
CHECKS = [
    [("text", (4, 4, 60, 11), "STOCK LABEL"), ("line", (4, 14, 96, 16)),
     ("text", (4, 19, 40, 26), "ALPHA")],
    [("text", (4, 4, 60, 11), "STOCK LABEL"), ("line", (4, 14, 96, 16)),
     ("text", (4, 19, 40, 26), "BRAVO")],
]
STORED_FORMAT = "R:PLZPAGE.ZPL"

# A job of the printer's own fields: the fixed part above with a counter, a date and a time
# bound to variables, three copies of each label. The renderer draws neither serialized nor
# clock fields, so the stream is read as the programming guide gives them (zpl_check): the
# counter counts on through the copies and on into the second label's start, and the clock
# fields hold the pictures' codes.
COPIES = 3
FIELD_ITEMS = [
    {"text": name, "x": 5, "y": y, "font": "ZPL Font D", "height": TEXT_HEIGHT, "stored": True,
     "variable": n} for n, name, y in ((2, "SERIAL", 28), (3, "DAY", 36), (4, "CLOCK", 44))]


def field_variables(item, start):
    return [{"id": 1, "name": "ITEM", "value": item},
            {"id": 2, "name": "SERIAL", "counter": {"start": start, "step": 5, "width": 4}},
            {"id": 3, "name": "DAY", "date": "DD/MM/YY"},
            {"id": 4, "name": "CLOCK", "time": "HH:MM"}]


FIELD_PAGES = [{"variables": field_variables("ALPHA", 7), "draw": FIXED + FIELD_ITEMS},
               {"variables": field_variables("BRAVO", 22), "draw": []}]
FIELD_SERIALS = [["%04d" % (7 + 5 * n)] for n in range(2 * COPIES)]
FIELD_CLOCKS = ["%d/%m/%y", "%H:%M"]


def printer_field_faults(stream, name):
    """Faults of the printer's own fields in a stream of the field job, label by label."""
    formats = [f for f in zpl_check.label_formats(stream) if "^DF" not in f]
    if len(formats) != len(FIELD_PAGES):
        return ["%s fields: %d label formats for %d pages" % (name, len(formats), len(FIELD_PAGES))]
    faults, serials = [], []
    for n, (label_format, item) in enumerate(zip(formats, ("ALPHA", "BRAVO")), 1):
        try:
            serials += zpl_check.serial_values(label_format)
            clocks = zpl_check.clock_fields(label_format)
        except ValueError as error:
            faults.append("%s fields: label %d: %s" % (name, n, error))
            continue
        if clocks != FIELD_CLOCKS:
            faults.append("%s fields: label %d has clock fields %r" % (name, n, clocks))
        if "^FD" + item + "^FS" not in label_format:
            faults.append("%s fields: label %d lacks its value %s" % (name, n, item))
    if serials != FIELD_SERIALS:
        faults.append("%s fields: the counter prints %r, not %r" % (name, serials, FIELD_SERIALS))
    return faults


def dots(box):
    return tuple(int(v * DOTS_PER_MM) for v in box)


def check_label(label, checks, work, n):
    failures = []
    for i, check in enumerate(checks):
        box = dots(check[1])
        crop = label.crop(box)
        ink = crop.point(lambda v: 255 if v < 128 else 0).getbbox()
        if check[0] == "line":
            # A line across the box: ink from near its left edge to near its right.
            if ink is None or ink[0] > 16 or ink[2] < crop.width - 16:
                failures.append("label %d: no line across %s (ink %s)" % (n, check[1], ink))
        else:
            read = ocr(crop, work, "label%d-%d" % (n, i))
            if read.replace(" ", "") != check[2].replace(" ", ""):
                failures.append("label %d: %r read as %r" % (n, check[2], read))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if not shutil.which("node") or not os.path.isdir(os.path.join(HERE, "node_modules")):
        skip("node or the renderer (scripts/install-deps.sh) is missing")
    if not shutil.which("tesseract"):
        skip("tesseract (Debian package tesseract-ocr) is missing")
    os.makedirs(args.work, exist_ok=True)
    job = {"document": "Stored form", "application": True,
           "settings": {"PageWidth": 1000, "PageHeight": 400, "MCSlotType1": 16},
           "pages": PAGES}
    job_path = os.path.join(args.work, "job.json")
    with open(job_path, "w") as out:
        json.dump(job, out)
    field_path = os.path.join(args.work, "fields.json")
    with open(field_path, "w") as out:
        json.dump(dict(job, document="Printer fields", pages=FIELD_PAGES,
                       settings=dict(job["settings"], Quantity=COPIES)), out)
    env = dict(os.environ, PELLA_ROOT=os.path.join(args.work, "root"))
    shutil.rmtree(env["PELLA_ROOT"], ignore_errors=True)
    subprocess.run([args.host, "printer", "add", "Stored", "--data-file", PRINTER],
                   check=True, env=env)
    failures = []
    printed = 0
    # The printer that stores the fixed part, then the model as it comes (Download 0), which
    # keeps nothing: the application draws the fixed part again and each label its own value.
    for name, where in (("stored", ["--printer", "Stored"]), ("plain", ["--model", "PLZ203"])):
        prn = os.path.join(args.work, name + ".prn")
        subprocess.run([args.host, "print", job_path, "--out", prn] + where, check=True, env=env)
        stream = open(prn, "rb").read().decode("latin-1")
        stored = name == "stored"
        fields_prn = os.path.join(args.work, name + "-fields.prn")
        subprocess.run([args.host, "print", field_path, "--out", fields_prn] + where, check=True,
                       env=env)
        failures += printer_field_faults(open(fields_prn, "rb").read().decode("latin-1"), name)
        if stream.count("^DF" + STORED_FORMAT) != (1 if stored else 0):
            failures.append("%s: the format is stored %d times" % (
                name, stream.count("^DF" + STORED_FORMAT)))
        if stream.count("^XF" + STORED_FORMAT) != (len(PAGES) if stored else 0):
            failures.append("%s: %d recalls for %d labels" % (
                name, stream.count("^XF" + STORED_FORMAT), len(PAGES)))
        if not stored and "^FN" in stream:
            failures.append("plain: a numbered field where no format recalls it")
        if "^GF" in stream or "~DG" in stream:
            failures.append("%s: the stream holds a graphic" % name)
        rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), "8", prn,
                                   os.path.join(args.work, name)],
                                  capture_output=True, text=True)
        report = json.loads(rendered.stdout.splitlines()[0]) if rendered.stdout else {}
        if rendered.returncode != 0 or "error" in report:
            failures.append("%s: the renderer failed: %s %s" % (name, report.get("error"),
                                                                 rendered.stderr))
            report = {"labels": []}
        labels = [label for label in report["labels"] if label["png"]]
        if len(labels) != len(PAGES):
            failures.append("%s: %d labels printed for %d pages" % (name, len(labels), len(PAGES)))
        for n, (label, checks) in enumerate(zip(labels, CHECKS), 1):
            failures += ["%s: %s" % (name, f) for f in check_label(
                Image.open(label["png"]).convert("L"), checks, args.work, n)]
        printed += len(labels)
    for failure in failures:
        print("FAIL: " + failure)
    print("%d labels, %d failures" % (printed, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
