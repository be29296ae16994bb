#!/usr/bin/env python3
"""Device text end to end: a job whose text is drawn in the printer's resident fonts must print
as ZPL text fields (no graphic for it); the independent renderer's image of each field is read
back by OCR (tesseract) and must read as the job's text, with its ink inside the box the fonts'
advance widths give it.

    text_ocr.py --host PELLAHOST --work DIR [--model MODEL --models-dir DIR]

Exit 0 when every line reads back, 1 on a failure, 77 (skipped) without node, the renderer or
tesseract. The box of a line is computed here from the fonts' cells as the public font matrices
give them (advance = cell width x magnification per character, height = cell height x
magnification), and for the scalable font 0 from the models' width table (advance = the
character's width x the cell height / 1000, rounded to a dot, as the driver's advance widths
are), turned about the item's top-left corner by its rotation. The fonts' cells are those of
the model's resolution (from its HDPI): A, B, D, F and G have the same dots at every resolution,
E (OCR-B) and H (OCR-A) have matrices of their own at 203 dpi and at 300 and 600 dpi.

At 300 and 600 dpi the guide gives E and H their matrices (42 x 20 and 34 x 22) but no gap or
baseline: the gap is taken here as the 203-dpi gap scaled by the matrix width (7 and 10 dots), the
baseline of E as its 203-dpi baseline scaled by the matrix height (35 of 42) and that of H at the
bottom of its matrix, as at 203 dpi. The renderer draws E and H from their 203-dpi cells at every
resolution, magnified by the whole numbers nearest to the size asked, so its E of a 42-dot field
rises about 41 dots above the baseline where the printer's rises at most 35: for these two fonts
off 203 dpi the ink may pass the top of the box by a quarter of the cell, and the field's size
(^A height and width) is checked against the guide's matrix instead.

Text in font 0 in the other code pages the models offer ("ZPL Font 0 (Cyrillic)" and the like)
has its field checked against the guide's ^CI list (31 code page 1250, 33 1251, 34 1253, 35 1254,
36 1255): the renderer draws none of those characters.

Tesseract reads the acute accent of these bitmap fonts reliably but drops umlauts, tildes,
cedillas and grave accents at these sizes, so the OCR lines outside ASCII use acute accents; the
stream is checked for the bytes of other such characters (code page 1252, written as \hh).
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import types

from PIL import Image

import family_e2e

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS_DIR = os.path.join(HERE, "..", "..", "data", "definitions", "models")
ZPL_FAMILY = os.path.join(MODELS_DIR, "families", "zpl.ini")
# Font letter: (cell height, cell advance) in dots at magnification 1, the public guide's matrix
# height and width plus its intercharacter gap.
SHARED_CELLS = {"A": (9, 6), "B": (11, 9), "D": (18, 12), "F": (26, 16), "G": (60, 48)}
CELLS_BY_DPI = {
    203: dict(SHARED_CELLS, E=(28, 20), H=(21, 19)),
    300: dict(SHARED_CELLS, E=(42, 27), H=(34, 32)),
    600: dict(SHARED_CELLS, E=(42, 27), H=(34, 32)),
}
# The guide's matrix (height, width) of E and H off 203 dpi: the size ^A must ask for.
MATRIX_OFF_203 = {"E": (42, 20), "H": (34, 22)}

# A line whose characters the OCR cannot read back: only its field in the stream is checked.
STREAM_ONLY = ("Größe Ñ ç", "D", 1, 5, 50, 0)
STREAM_FIELD = "^FDGr\\F6\\DFe \\D1 \\E7^FS"

# (text, font letter, magnification (font 0: cell height in dots; a pair: across and up), x mm,
# y mm, rotation). The pairs differ across and up, each way round and turned, so that a field
# whose height and width are sent swapped shows.
LINES = [
    ("HELLO WORLD", "D", (1, 2), 5, 5, 0),
    ("LABEL 42", "F", (2, 1), 5, 20, 0),
    ("Café résumé", "D", 2, 5, 35, 0),
    ("SHIPPING", "G", 1, 5, 70, 0),
    ("UPWARD", "D", (1, 2), 20, 130, 90),
    ("TURNED", "D", 2, 95, 130, 180),
    ("DOWNWARD", "D", 2, 90, 95, 270),
    ("Scalable text", "0", 40, 30, 85, 0),
    ("Font zero", "0", 60, 30, 100, 0),
    ("Olé zéro", "0", 50, 30, 115, 0),
    ("Rising", "0", 40, 50, 148, 90),
    ("Falling", "0", 36, 75, 90, 270),
    ("OCR B 2026", "E", 1, 60, 63, 0),
    ("Ocr-b", "E", 2, 60, 10, 0),
    ("OCRA 4711", "H", 1, 5, 140, 0),
    ("OCRB UP", "E", 1, 40, 148, 90),
]
# Text in font 0 in the other code pages: (text, the font's code-page name, the guide's ^CI number
# of that Windows code page, its table as a Python codec, x mm, y mm). The renderer has no glyphs
# for them, so the field is checked instead: ^CI selects the table before it, the field data read
# through that table is the text, and ^CI27 (code page 1252) is selected again after it.
CODE_PAGE_LINES = [
    ("Łódź żółć", "Central European", 31, "cp1250", 55, 24),
    ("Привет мир", "Cyrillic", 33, "cp1251", 55, 31),
    ("Καλημέρα", "Greek", 34, "cp1253", 55, 38),
    ("İstanbul ğş", "Turkish", 35, "cp1254", 55, 45),
    ("שלום עולם", "Hebrew", 36, "cp1255", 55, 52),
]
CODE_PAGE_HEIGHT = 40  # dots


def code_page_fault(stream, text, ci, codec):
    """'' when the stream holds the text's field in its code page, else what is wrong."""
    for m in re.finditer(r"\^CI(\d+)\^FT\d+,\d+\^A0N,\d+,\d+\^FH\\\^FD(.*?)\^FS(\^CI\d+)?", stream):
        data = re.sub(rb"\\([0-9A-Fa-f]{2})", lambda h: bytes([int(h.group(1), 16)]),
                      m.group(2).encode("latin-1"))
        try:
            read = data.decode(codec)
        except UnicodeDecodeError:
            continue
        if read != text:
            continue
        if int(m.group(1)) != ci:
            return "%r is sent in ^CI%s, not ^CI%d" % (text, m.group(1), ci)
        if m.group(3) != "^CI27":
            return "%r: the label's code page is not selected again after it (%s)" % (
                text, m.group(3))
        return ""
    return "%r: no field whose data reads as it through ^CI%d" % (text, ci)


# Set for the model's resolution by main().
DPI = 203
DOTS_PER_MM = DPI / 25.4
CELLS = CELLS_BY_DPI[DPI]
# Slack around the computed box for the renderer's rounding, in dots.
SLACK = 4


def font0_widths():
    """Widths of font 0 per 1000 units of cell height by code page 1252 byte, from the models'
    width table (rows of 32 four-digit hex widths from character 32 on)."""
    widths = {}
    with open(ZPL_FAMILY, encoding="latin-1") as family:
        for line in family:
            m = re.match(r"ProportTable1_(\d)=([0-9A-Fa-f]+)$", line.strip())
            if m:
                first = 32 * int(m.group(1))
                for i in range(0, len(m.group(2)), 4):
                    widths[first + i // 4] = int(m.group(2)[i:i + 4], 16)
    return widths


FONT0 = font0_widths()


def across_up(mag):
    """A line's magnifications across and up."""
    return mag if isinstance(mag, tuple) else (mag, mag)


def cell_height(letter, mag):
    return mag if letter == "0" else CELLS[letter][0] * across_up(mag)[1]


def text_advance(text, letter, mag):
    if letter == "0":
        return sum(int(FONT0[b] * mag / 1000 + 0.5) for b in text.encode("cp1252"))
    return CELLS[letter][1] * across_up(mag)[0] * len(text)


def text_item(text, letter, mag, x, y, rotation):
    """The job's item of a line: a pair of magnifications asks for the width apart."""
    item = {"text": text, "x": x, "y": y, "font": "ZPL Font " + letter,
            "height": cell_height(letter, mag) / DOTS_PER_MM + 0.001, "rotation": rotation}
    if isinstance(mag, tuple):
        item["width"] = CELLS[letter][1] * mag[0] / DOTS_PER_MM + 0.001
    return item


def skip(message):
    print("skipped: " + message)
    sys.exit(77)


def stand_in(letter):
    """True for a font the renderer draws from another resolution's cell (E and H off 203
    dpi)."""
    return DPI != 203 and letter in MATRIX_OFF_203


def box_of(text, letter, mag, x_mm, y_mm, rotation):
    length = text_advance(text, letter, mag)
    h = cell_height(letter, mag)
    rise = h // 4 if stand_in(letter) else 0
    x, y = int(x_mm * DOTS_PER_MM), int(y_mm * DOTS_PER_MM)
    # Corners of the upright box, turned counter-clockwise about (x, y) on a page whose y grows
    # downwards.
    c, s = {0: (1, 0), 90: (0, 1), 180: (-1, 0), 270: (0, -1)}[rotation]
    points = [(x + a * c + d * s, y - a * s + d * c) for a, d in ((0, -rise), (length, h))]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


# The guide's baseline of a font's matrix, rows from its top: a ^FT field's cell starts this far
# (times the magnification up) above its origin, across the field's direction.
BASELINES = {"D": (14, 18)}
TURNED_LETTER, TURNED_MAG = "D", 2


def turned_labels(host, work, model):
    """family_e2e's printing function for the turned-text check: prints the job and reads each
    label's text fields as boxes on the label, ^LH added, from their baseline origin (^FT), the
    cell's height and the font's advance."""
    def print_labels(ctx, _model, _info, job, name):
        path, prn = os.path.join(work, name + ".json"), os.path.join(work, name + ".prn")
        with open(path, "w") as out:
            json.dump(job, out)
        subprocess.run([host, "print", path, "--model", model, "--out", prn], check=True,
                       env=dict(os.environ, PELLA_ROOT=os.path.join(work, "root")))
        labels = []
        for part in open(prn, "rb").read().decode("latin-1").split("^XA")[1:]:
            size = re.search(r"\^PW(\d+)\^LL(\d+)", part)
            home = re.search(r"\^LH(\d+),(\d+)", part)
            hx, hy = (int(home.group(1)), int(home.group(2))) if home else (0, 0)
            texts = []
            for f in re.finditer(r"\^FT(\d+),(\d+)\^A(\w)([NBIR]),(\d+),(\d+)\^FH\\\^FD(.*?)\^FS",
                                 part):
                x, y, h = int(f.group(1)) + hx, int(f.group(2)) + hy, int(f.group(5))
                rows, cell = BASELINES.get(f.group(3), (1, 1))
                b = h * rows // cell
                n = len(f.group(7)) * CELLS[TURNED_LETTER][1] * TURNED_MAG
                texts.append({"box": {"N": (x, y - b, x + n, y - b + h),
                                      "B": (x - b, y - n, x - b + h, y),
                                      "I": (x - n, y + b - h, x, y + b),
                                      "R": (x + b - h, y, x + b, y + n)}[f.group(4)]})
            labels.append(types.SimpleNamespace(
                width=int(size.group(1)) if size else 0,
                length=int(size.group(2)) if size else 0, texts=texts))
        return labels
    return print_labels


def ink_box(image):
    inverted = image.point(lambda v: 255 if v < 128 else 0)
    return inverted.getbbox()


def ocr(image, work, name):
    path = os.path.join(work, name + ".png")
    # Tesseract reads best with a margin and a few dots per stroke.
    framed = Image.new("L", (image.width + 40, image.height + 40), 255)
    framed.paste(image, (20, 20))
    framed = framed.resize((framed.width * 2, framed.height * 2))
    framed.save(path)
    # One thread: the lines are small, and tesseract's threads only contend on a loaded machine.
    result = subprocess.run(["tesseract", path, "-", "--psm", "7", "-l", "eng"],
                            capture_output=True, text=True,
                            env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    return result.stdout.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--model", default="PLZ203")
    parser.add_argument("--models-dir", default=MODELS_DIR)
    args = parser.parse_args()
    global DPI, DOTS_PER_MM, CELLS, SLACK
    model_text = open(os.path.join(args.models_dir, args.model + ".ini"), encoding="utf-8").read()
    DPI = int(re.search(r"^HDPI=(\d+)", model_text, re.M).group(1))
    DOTS_PER_MM = DPI / 25.4
    CELLS = CELLS_BY_DPI[DPI]
    SLACK = max(4, round(4 * DPI / 203))
    if not shutil.which("node") or not os.path.isdir(os.path.join(HERE, "node_modules")):
        skip("node or the renderer (scripts/install-deps.sh) is missing")
    if not shutil.which("tesseract"):
        skip("tesseract (Debian package tesseract-ocr) is missing")
    os.makedirs(args.work, exist_ok=True)
    # The code pages the models offer font 0 in are selected by default: the job names none of
    # the settings, and the faces of those code pages must still print.
    job = {"document": "Device text", "pages": [{"draw": [
        text_item(*line) for line in LINES + [STREAM_ONLY]] + [
        {"text": t, "x": x, "y": y, "font": "ZPL Font 0 (%s)" % page,
         "height": CODE_PAGE_HEIGHT / DOTS_PER_MM + 0.001, "rotation": 0}
        for t, page, _, _, x, y in CODE_PAGE_LINES]}]}
    job_path = os.path.join(args.work, "job.json")
    with open(job_path, "w") as out:
        json.dump(job, out)
    prn = os.path.join(args.work, "job.prn")
    env = dict(os.environ, PELLA_ROOT=os.path.join(args.work, "root"))
    subprocess.run([args.host, "print", job_path, "--model", args.model, "--out", prn],
                   check=True, env=env)
    stream = open(prn, "rb").read().decode("latin-1")
    failures = []
    if "^GF" in stream or "~DG" in stream:
        failures.append("the stream holds a graphic")
    lines = len(LINES) + 1 + len(CODE_PAGE_LINES)
    if stream.count("^FT") != lines:
        failures.append("%d text fields for %d lines" % (stream.count("^FT"), lines))
    for text, _, ci, codec, _, _ in CODE_PAGE_LINES:
        fault = code_page_fault(stream, text, ci, codec)
        if fault:
            failures.append(fault)
    if STREAM_FIELD not in stream:
        failures.append("no field %s in the stream" % STREAM_FIELD)
    for text, letter, mag, _, _, _ in LINES:
        if stand_in(letter):
            across, up = across_up(mag)
            size = "%d,%d" % (MATRIX_OFF_203[letter][0] * up, MATRIX_OFF_203[letter][1] * across)
            field = re.search(r"\^A%s[NRIB],(\d+,\d+)\^FH\\\^FD%s\^FS" % (letter, re.escape(text)),
                              stream)
            if not field or field.group(1) != size:
                failures.append("%r: ^A%s size %s, the guide's matrix gives %s"
                                % (text, letter, field.group(1) if field else None, size))
    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), str(round(DOTS_PER_MM)), prn,
                               os.path.join(args.work, "label")],
                              capture_output=True, text=True, check=True)
    report = json.loads(rendered.stdout.splitlines()[0])
    label = Image.open(report["labels"][0]["png"]).convert("L")
    for i, (text, letter, mag, x, y, rotation) in enumerate(LINES):
        left, top, right, bottom = box_of(text, letter, mag, x, y, rotation)
        crop = label.crop((left - SLACK, top - SLACK, right + SLACK, bottom + SLACK))
        ink = ink_box(crop)
        # Every dot of the line's ink lies in the box: the whole label's ink near it, with the
        # box's slack, equals the crop's.
        wide = label.crop((left - 3 * SLACK - 20, top - 3 * SLACK - 20, right + 3 * SLACK + 20,
                           bottom + 3 * SLACK + 20))
        if ink is None or ink_box(wide) is None:
            failures.append("%r: no ink in its box" % text)
            continue
        wink = ink_box(wide)
        inside = (wink[0] >= 2 * SLACK + 20 and wink[1] >= 2 * SLACK + 20 and
                  wink[2] <= wide.width - 2 * SLACK - 20 and wink[3] <= wide.height - 2 * SLACK - 20)
        if not inside:
            failures.append("%r: ink %s outside its box %s" % (text, wink, (left, top, right, bottom)))
        upright = crop.rotate(-rotation, expand=True) if rotation else crop
        read = ocr(upright, args.work, "line%d" % i)
        if read.replace(" ", "") != text.replace(" ", ""):
            failures.append("%r read as %r" % (text, read))
    # Text on a page with a margin of its own on each side, in the four orientations: each
    # field's cell must start where the turn and the margins put the text's top-left corner.
    turned = family_e2e.turned_text_check(
        "ZPL Font " + TURNED_LETTER, cell_height(TURNED_LETTER, TURNED_MAG) / DOTS_PER_MM + 0.001,
        print_labels=turned_labels(args.host, args.work, args.model))
    failures += turned(None, args.model, {"dpi": DPI})
    for failure in failures:
        print("FAIL: " + failure)
    print("%d lines, %d failures" % (len(LINES) + len(CODE_PAGE_LINES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
