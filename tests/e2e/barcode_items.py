#!/usr/bin/env python3
"""Barcode items end to end: a label-application job whose pages hold `barcode` items (the host
sends each as the element descriptor and the barcode element record the application sends) must
print each as the printer's own barcode command, never as a graphic, and the independent
renderer's image of each label must decode (ZXingReader) to the item's data.

    barcode_items.py --host PELLAHOST --model PLZ203 --work DIR

One label per case. Exit 0 when every case passes, 1 on a failure, 77 (skipped) without node,
the renderer or ZXingReader, or with a driver that does not walk the label application's pages
(the command that opens them, 6094, unknown to it).
"""
import json
import os
import re
import subprocess
import sys

from run_e2e import model_check_setup
from barcode_fonts import DOTS_PER_MM, HERE, decode, skip

# (name, the item's fields besides its place, the data, ZXing format)
CASES = [
    ("Code 128", {"barcode": "Code 128"}, "LABEL ONE", "Code128"),
    ("Code 128 turned", {"barcode": "CODE128", "rotation": 90}, "TURNED", "Code128"),
    ("Code 39", {"barcode": "Code-39", "ratio": [1, 3]}, "CODE39", "Code39"),
    ("EAN-13", {"barcode": "EAN-13", "readable": "below"}, "5901234123457", "EAN13"),
    ("QR", {"barcode": "QR", "correction": "Q"}, "HELLO QR", "QRCode"),
    ("Data Matrix", {"barcode": "Data Matrix"}, "DATA MATRIX", "DataMatrix"),
    ("PDF417", {"barcode": "PDF417", "security": 3}, "PDF 417 TEXT", "PDF417"),
]
TWO_DIMENSIONAL = {"QR", "Data Matrix", "PDF417"}
# The label (0.1 mm) and each barcode's rectangle on it (mm).
LABEL = (600, 600)


def item_of(case, dots_per_mm):
    """The job-file item of a case: sizes in the printer's dots, about the same on every model."""
    name, fields, data, _ = case
    item = dict(fields, data=data, x=8, y=8)
    if name in TWO_DIMENSIONAL:
        item.update(w=30, h=30, module=max(2, dots_per_mm // 2))
    elif fields.get("rotation") == 90:
        item.update(w=15, h=45, module=max(2, dots_per_mm // 4))
    else:
        item.update(w=45, h=15, module=max(2, dots_per_mm // 4))
    return item


def main():
    args, env = model_check_setup()
    probe = subprocess.run([args.host, "command", "6094", "--model", args.model],
                           capture_output=True, text=True, env=env)
    if "has no command 6094" in probe.stderr:
        skip("the driver does not walk the label application's pages (no command 6094)")
    dpi = int(subprocess.run([args.host, "lookup", args.model, "Defaults", "HDPI"],
                             capture_output=True, text=True, env=env, check=True).stdout)
    dots_per_mm = DOTS_PER_MM[dpi]

    job = {"document": "Barcode items", "application": True,
           "settings": {"PageWidth": LABEL[0], "PageHeight": LABEL[1]},
           "pages": [{"draw": [item_of(case, dots_per_mm)]} for case in CASES]}
    job_path = os.path.join(args.work, "job.json")
    with open(job_path, "w") as out:
        json.dump(job, out, indent=1)
    prn = os.path.join(args.work, "job.prn")
    printed = subprocess.run([args.host, "print", job_path, "--model", args.model, "--out", prn],
                             capture_output=True, text=True, env=env)
    if printed.returncode != 0:
        print("FAIL: pellahost print: " + printed.stderr.strip())
        return 1
    stream = open(prn, "rb").read().decode("latin-1")
    failures = []
    for graphic in ("^GF", "~DG", "^XG"):
        if graphic in stream:
            failures.append("the stream holds a graphic (%s)" % graphic)
    labels = re.findall(r"\^XA.*?\^XZ", stream, re.S)
    if len(labels) != len(CASES):
        failures.append("%d labels for %d cases" % (len(labels), len(CASES)))
    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), str(dots_per_mm),
                               prn, os.path.join(args.work, "label")],
                              capture_output=True, text=True)
    report = json.loads(rendered.stdout.splitlines()[0]) if rendered.stdout else {}
    pngs = [label["png"] for label in report.get("labels", [])]
    if report.get("error") or len(pngs) != len(CASES):
        failures.append("the renderer failed: %s" % (report.get("error") or rendered.stderr))
        pngs = []
    for case, png in zip(CASES, pngs):
        name, _, data, fmt = case
        texts = decode(png, fmt)
        if texts != [data]:
            failures.append("%s: %r decoded as %r" % (name, data, texts))
    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %d barcode items, %d failures" % (args.model, len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
