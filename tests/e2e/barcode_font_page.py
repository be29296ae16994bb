#!/usr/bin/env python3
"""A barcode font defined by a user on the barcode-fonts page end to end: `pellahost sheet`
plays a user who opens the device sheet's barcode-fonts page of an installed printer, adds a font
in the editor and confirms; a job then draws text in that font. The text must print as the
printer's own barcode command, never as a graphic, and the independent renderer's image of the
label must decode (ZXingReader) to the text.

    barcode_font_page.py --host PELLAHOST --model PLZ203 --work DIR

Two fonts, each defined in a sheet run of its own (a Code 128 whose bars are as tall as the text,
and a QR code of model 2 with error correction M), printed on one label. Exit 0 when both decode,
1 on a failure, 77 (skipped) without node, the renderer or ZXingReader.

Where the renderer differs from a printer: it draws a Code 128 field in one code set, ignoring
the set changes inside the data, so the Code 128 text is letters only (as in barcode_fonts.py).
"""
import json
import os
import re
import subprocess
import sys

from barcode_fonts import decode
from run_e2e import model_check_setup

HERE = os.path.dirname(os.path.abspath(__file__))
DOTS_PER_MM = {203: 8, 300: 12, 600: 24}
PRINTER = "Barcode font page"

# (font name, the editor's acts after the name and symbology, the ZPL command, text drawn,
# ZXing format, height of the text in mm)
FONTS = [
    ("Parcel 128", "Code 128", ["select 205 2"], "^BC", "PARCEL LABEL", "Code128", 10),
    ("Parcel QR", "QR Code", ["select 631 4", "press 603", "press 606"], "^BQ",
     "HTTPS://EXAMPLE.COM/T/4711", "QRCode", 5),
]


def skip(message):
    print("skipped: " + message)
    sys.exit(77)


def run(args, env, *command):
    result = subprocess.run([args.host] + list(command), capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise SystemExit("FAIL: pellahost %s: %s%s" % (" ".join(command), result.stdout,
                                                       result.stderr))
    return result.stdout


def define_font(args, env, font):
    """Plays the user who adds the font on the device sheet's barcode-fonts page; what the sheet
    wrote to the printer's data."""
    name, symbology, acts = font[0], font[1], font[2]
    script = "\n".join(["template 108", "press 101", "dialog 109", "select 102 " + symbology,
                        "type 101 " + name] + acts + ["ok", "end", "ok"]) + "\n"
    path = os.path.join(args.work, re.sub(r"\W", "_", name) + ".txt")
    with open(path, "w") as out:
        out.write(script)
    return run(args, env, "sheet", "device", "--printer", PRINTER, "--script", path)


def main():
    args, env = model_check_setup()
    subprocess.run([args.host, "printer", "remove", PRINTER], capture_output=True, env=env)
    run(args, env, "printer", "add", PRINTER, "--model", args.model)
    failures = []
    for n, font in enumerate(FONTS):
        out = define_font(args, env, font)
        if "result ok" not in out or ("BarcodeFonts\\%d\\Name=\"%s\"" % (n, font[0])) not in out:
            failures.append("the sheet did not store %s:\n%s" % (font[0], out))
    dpi = int(run(args, env, "lookup", args.model, "Defaults", "HDPI"))

    job = {"document": "Barcode font page",
           "settings": {"PageWidth": 800, "PageHeight": 800},
           "pages": [{"draw": [{"text": font[4], "x": 10, "y": 10 + 35 * i, "font": font[0],
                                "height": font[6]} for i, font in enumerate(FONTS)]}]}
    job_path = os.path.join(args.work, "job.json")
    with open(job_path, "w") as out:
        json.dump(job, out)
    prn = os.path.join(args.work, "job.prn")
    run(args, env, "print", job_path, "--printer", PRINTER, "--out", prn)
    stream = open(prn, "rb").read().decode("latin-1")
    for graphic in ("^GF", "~DG", "^XG"):
        if graphic in stream:
            failures.append("the stream holds a graphic (%s)" % graphic)
    for font in FONTS:
        if font[3] not in stream:
            failures.append("%s: no %s command in the stream" % (font[0], font[3]))

    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), str(DOTS_PER_MM[dpi]),
                               prn, os.path.join(args.work, "label")],
                              capture_output=True, text=True)
    report = json.loads(rendered.stdout.splitlines()[0]) if rendered.stdout else {}
    pngs = [label["png"] for label in report.get("labels", [])]
    if report.get("error") or len(pngs) != 1:
        failures.append("the renderer failed: %s" % (report.get("error") or rendered.stderr))
    else:
        for font in FONTS:
            texts = decode(pngs[0], font[5])
            if texts != [font[4]]:
                failures.append("%s: %r decoded as %r" % (font[0], font[4], texts))
    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %d fonts defined on the page, %d failures" % (args.model, len(FONTS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
