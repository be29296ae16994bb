#!/usr/bin/env python3
"""Command fonts end to end: a `pellahost sheet` script defines a command font on the device
sheet's command-fonts page (its editor typed as a user would), and a job draws text in that font
on a ZPL model. The text must reach the printer between the font's prefix and suffix, unchanged,
and the independent renderer's label must read back (tesseract) as the text where the prefix
places it.

    command_font.py --host PELLAHOST --work DIR

Exit 0 on success, 1 on a failure, 77 (skipped) without node, the renderer or tesseract.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

from PIL import Image

from text_ocr import ocr

HERE = os.path.dirname(os.path.abspath(__file__))
PRINTER = "Command font printer"
TEXT = "COMMAND 42"
# The field the prefix opens: its origin and the scalable font's cell height, in dots.
X, Y, HEIGHT = 40, 60, 60
PREFIX = "^FO%d,%d^A0N,%d,%d^FD" % (X, Y, HEIGHT, HEIGHT)
SUFFIX = "^FS"

# The device sheet of the model: driver options, stocks, language, barcode fonts, command fonts;
# the command-fonts page is opened by its template.
SCRIPT = """# A command font whose text becomes a ZPL text field
template 145
dialog 146
type 101 Field text
choose 122 2
type 126 {prefix}
choose 121 2
type 124 {suffix}
ok
end
press 101
ok
""".format(prefix=PREFIX, suffix=SUFFIX)


def skip(message):
    print("skipped: " + message)
    sys.exit(77)


def run(args, env):
    result = subprocess.run(args, capture_output=True, text=True, env=env)
    if result.returncode != 0:
        print(result.stdout + result.stderr)
        raise SystemExit("FAIL: %s exited with %d" % (" ".join(args[:3]), result.returncode))
    return result.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if not shutil.which("node") or not os.path.isdir(os.path.join(HERE, "node_modules")):
        skip("node or the renderer (scripts/install-deps.sh) is missing")
    if not shutil.which("tesseract"):
        skip("tesseract (Debian package tesseract-ocr) is missing")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    env = dict(os.environ, PELLA_ROOT=os.path.join(args.work, "root"))
    run([args.host, "printer", "add", PRINTER, "--model", "PLZ203"], env)
    script = os.path.join(args.work, "define.txt")
    with open(script, "w") as out:
        out.write(SCRIPT)
    committed = run([args.host, "sheet", "device", "--printer", PRINTER, "--script", script], env)
    failures = []
    for line in ("result ok", "data PrinterDriverData\\CommandFonts\\CommandFontNum=1",
                 'data PrinterDriverData\\CommandFonts\\0\\Name="Field text"'):
        if line not in committed.splitlines():
            failures.append("the sheet did not commit %r" % line)

    job = {"document": "Command font", "pages": [{"draw": [
        {"text": TEXT, "x": 5, "y": 5, "font": "Field text", "height": 4}]}]}
    job_path = os.path.join(args.work, "job.json")
    with open(job_path, "w") as out:
        json.dump(job, out)
    prn = os.path.join(args.work, "job.prn")
    run([args.host, "print", job_path, "--printer", PRINTER, "--out", prn], env)
    stream = open(prn, "rb").read().decode("latin-1")
    field = PREFIX + TEXT + SUFFIX
    if stream.count(field) != 1:
        failures.append("the stream does not hold %r once: %r" % (field, stream))
    if "^GF" in stream or "~DG" in stream:
        failures.append("the text was sent as a graphic")

    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), "8", prn,
                               os.path.join(args.work, "label")],
                              capture_output=True, text=True, check=True)
    report = json.loads(rendered.stdout.splitlines()[0])
    label = Image.open(report["labels"][0]["png"]).convert("L")
    ink = label.point(lambda v: 255 if v < 128 else 0).getbbox()
    if ink is None:
        failures.append("the label has no ink")
    else:
        # The text starts at the prefix's origin and is one cell high.
        if abs(ink[0] - X) > 8 or abs(ink[1] - Y) > 16 or ink[3] > Y + HEIGHT + 8:
            failures.append("ink %s is not where the prefix puts the field (%d, %d)" %
                            (ink, X, Y))
        read = ocr(label.crop((ink[0] - 10, ink[1] - 10, ink[2] + 10, ink[3] + 10)),
                   args.work, "text")
        if read.replace(" ", "") != TEXT.replace(" ", ""):
            failures.append("the label reads %r, not %r" % (read, TEXT))
    for failure in failures:
        print("FAIL: " + failure)
    print("command font: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
