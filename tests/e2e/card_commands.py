"""End-to-end check of the label application's memory-card, font-download and direct-drawing
records on every ZPL model, printed as a user prints them: `pellahost print` plays the job
card_job.json (an application job, whose items become the application's records) on a printer
whose data file names the model and lies beside the card's content file SHOP.MMF, with the card
chosen on the document sheet's memory-card page (`pellahost sheet document`). The printer stream
is read here by readers that know nothing of the driver, against what the job file says.

- The graphic stored on a card (~DY, binary PCX) is decoded by Pillow and must hold the graphic
  sent, dot for dot.
- The soft font (~DB) must announce as many characters as it carries, one for every code from
  the job's first to its last, in order, and the characters given glyphs must carry them.
- Text drawn in the soft font, which the card's content file lists, must call the font the ~DB
  download stored by its path (^A@ with the drive, name and .FNT of the download), at the job's
  height and width, whole multiples of the font's cell, with the job's text as its data.
- The card lists the font with external leading, and the job also draws text in it through the
  page, in each orientation: where the printer can draw the font's cell at the size the job
  asks (the job's height is 18 dots at 203 dpi, the letters' 6 rows of the 10-row cell times 3),
  the field's cell (the printer draws all of it, leading included) must start where the job put
  the text's top-left corner, within half a millimetre.
- Every label is rendered by the independent renderer (render_zpl.mjs): the text drawn in device
  fonts must read back by OCR (tesseract) inside its box, and the bitmap drawn in place and the
  stored graphic recalled must appear dot for dot where they were put, on the label of the page
  that drew them.

Where the oracle differs from a printer: the renderer has no PCX objects, so the harness stores
the graphic it decoded from the ~DY download as a RAM graphic (~DG of the same rows) under the name
the label recalls with .GRF in place of .PCX. What is compared is still the download's content.

  card_commands.py --host PELLAHOST --job card_job.json --models-dir DIR --work DIR

Exits 0 when everything reads back, 1 with the faults listed, 77 (skipped) without the renderer or
tesseract."""

import argparse
import io
import json
import os
import re
import shutil
import subprocess
import sys

from PIL import Image

from run_e2e import missing_tools, zpl_models
from text_ocr import ocr

HERE = os.path.dirname(os.path.abspath(__file__))


def read_pcx_download(stream):
    """The ~DY download: (drive, name, image) with the PCX bytes the command counts."""
    m = re.search(rb"~DY(\w):(\w+),B,X,(\d+),(\d+),", stream)
    if not m:
        return None, "no ~DY download"
    total = int(m.group(3))
    data = stream[m.end():m.end() + total]
    if len(data) != total:
        return None, "the ~DY download holds %d of its %d bytes" % (len(data), total)
    try:
        image = Image.open(io.BytesIO(data))
        image.load()
    except Exception as error:  # Pillow names what it could not read
        return None, "the PCX does not decode: %s" % error
    if image.format != "PCX":
        return None, "the download is %s, not PCX" % image.format
    return (m.group(1).decode(), m.group(2).decode(), image.convert("1")), None


def ink_rows(image):
    """Rows of a one-bit image as hex with set bits for black dots."""
    width, height = image.size
    row_bytes = (width + 7) // 8
    out = []
    for y in range(height):
        row = bytearray(row_bytes)
        for x in range(width):
            if image.getpixel((x, y)) == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        out.append(bytes(row).hex().upper())
    return "".join(out)


def check_font(stream, font):
    """Faults of the ~DB download against the glyphs sent."""
    m = re.search(rb"~DB(\w):(\w+)\.FNT,N,(\d+),(\d+),(\d+),(\d+),(\d+),([^,]*),\n", stream)
    if not m:
        return ["no ~DB download"]
    count = int(m.group(7))
    wanted = font["upper"] - font["lower"] + 1
    faults = []
    if count != wanted:
        faults.append("~DB announces %d characters, the model takes %d" % (count, wanted))
    text = stream[m.end():].decode("latin-1")
    chars = {}
    order = []
    for c in re.finditer(r"#([0-9A-F]{4})\.(\d+)\.(\d+)\.(-?\d+)\.(-?\d+)\.(\d+)\.\n", text):
        code, height, width = int(c.group(1), 16), int(c.group(2)), int(c.group(3))
        rows = text[c.end():].split("\n")[:height]
        if any(len(row) != (width + 7) // 8 * 2 for row in rows):
            faults.append("character %d: rows of another width than %d dots" % (code, width))
        chars[code] = "".join(rows).upper()
        order.append(code)
        if len(order) == count:
            break
    if order != list(range(font["lower"], font["lower"] + count)):
        faults.append("~DB carries the codes %s..., not %d to %d in order" %
                      (order[:5], font["lower"], font["upper"]))
    for code, rows in font["glyphs"].items():
        if chars.get(int(code)) != rows:
            faults.append("character %s carries %r, sent %r" % (code, chars.get(int(code)), rows))
    return faults


def check_card_text(stream, label, texts):
    """Faults of the text fields in the soft font: each must call the font by the path its ~DB
    download stored it under (^A@o,h,w,d:o.FNT), at a whole multiple of its cell."""
    m = re.search(rb"~DB(\w:\w+\.FNT),N,(\d+),(\d+),", stream)
    if not m:
        return ["no ~DB download for the text in the soft font"]
    path, cell_h, cell_w = m.group(1).decode(), int(m.group(2)), int(m.group(3))
    faults = []
    fields = {re.sub(r"\\([0-9A-Fa-f]{2})", lambda h: chr(int(h.group(1), 16)), f.group(5)): f
              for f in re.finditer(r"\^A@([NRIB]),(\d+),(\d+),(\w:\w+\.\w+)\^FH\\\^FD(.*?)\^FS",
                                   label)}
    for text in texts:
        field = fields.get(text["text"])
        if not field:
            faults.append("no ^A@ field prints %r in the soft font" % text["text"])
            continue
        h, w = int(field.group(2)), int(field.group(3))
        if field.group(4) != path:
            faults.append("%r calls %s, the font is stored as %s" % (text["text"], field.group(4),
                                                                   path))
        if (h, w) != (text["height"], text["width"]) or h % cell_h or w % cell_w:
            faults.append("%r at %d x %d dots, drawn %d x %d in a %d x %d cell" % (
                text["text"], h, w, text["height"], text["width"], cell_h, cell_w))
    return faults


# The soft font's field orientation, by the rotation of the job's text.
FIELD_ORIENTATION = {0: "N", 90: "B", 180: "I", 270: "R"}


def check_page_text(label, items, dpmm):
    """Faults of the text the job draws in the soft font through the page (items with "text"):
    each field's cell top-left corner, from its baseline origin (^FT, the card font has no
    descent) and its height turned with the field, must lie at the item's place."""
    fields = {f.group(6): f for f in re.finditer(
        r"\^FT(\d+),(\d+)\^A@([NRIB]),(\d+),(\d+),[^^]*\^FH\\\^FD(.*?)\^FS", label)}
    faults = []
    for item in items:
        field = fields.get(item["text"])
        if field and abs(int(field.group(4)) - item["height"] * dpmm * CARD_FONT_CELL /
                         (CARD_FONT_CELL - CARD_FONT_LEADING)) > 1:
            continue  # the printer cannot draw the cell at the size asked
        if not field or field.group(3) != FIELD_ORIENTATION[item["rotation"]]:
            faults.append("no ^A@%s field prints %r" % (FIELD_ORIENTATION[item["rotation"]],
                                                       item["text"]))
            continue
        x, y, h = int(field.group(1)), int(field.group(2)), int(field.group(4))
        corner = {"N": (x, y - h), "B": (x - h, y), "I": (x, y + h), "R": (x + h, y)}[
            field.group(3)]
        want = (item["x"] * dpmm, item["y"] * dpmm)
        if abs(corner[0] - want[0]) > dpmm / 2 or abs(corner[1] - want[1]) > dpmm / 2:
            faults.append("%r: its cell starts at %d,%d, the job put it at %d,%d" % (
                item["text"], corner[0], corner[1], want[0], want[1]))
    return faults


def grf_download(name, image):
    """The rows of an image as a RAM graphic (~DG, set bits black)."""
    rows = ink_rows(image)
    row_bytes = (image.size[0] + 7) // 8
    return "~DG%s,%d,%d,%s\n" % (name, row_bytes * image.size[1], row_bytes, rows)


def check_place(image, place, what):
    """Faults where the rendered dots differ from the pattern at its place."""
    x0, y0, width, height = place["x"], place["y"], place["width"], place["height"]
    rows = bytes.fromhex(place["rows"])
    row_bytes = (width + 7) // 8
    wrong = 0
    for y in range(height):
        for x in range(width):
            ink = rows[y * row_bytes + x // 8] & (0x80 >> (x % 8)) != 0
            if (image.getpixel((x0 + x, y0 + y)) < 128) != ink:
                wrong += 1
    return ["%s: %d of %d dots differ" % (what, wrong, width * height)] if wrong else []


def ink_hex(rows):
    """Bitmap rows of the job (0 bits are ink) as hex with set bits for ink."""
    return "".join(bytes(b ^ 0xFF for b in bytes.fromhex(row)).hex().upper() for row in rows)


def expectations(job):
    """What the job draws and downloads, read from its items."""
    downloads, label = job["pages"][0]["draw"], job["pages"][1]["draw"]
    card = next(item for item in downloads if "card_graphic" in item)
    font = next(item for item in downloads if "font_download" in item)["font_download"]
    bitmap = next(item for item in label if "bitmap" in item)
    recall = next(item for item in label if "recall_graphic" in item)
    rows = card["card_graphic"]
    return {
        "texts": [{"text": item["device_text"], "box": item["box"]}
                  for item in label if "device_text" in item and item["font"].startswith("ZPL ")],
        "card_texts": [{"text": item["device_text"], "height": item["height"],
                        "width": item["width"]}
                       for item in label
                       if "device_text" in item and not item["font"].startswith("ZPL ")],
        "page_texts": [item for item in label if "text" in item],
        "bitmap": {"x": bitmap["x"], "y": bitmap["y"], "width": bitmap["width"],
                   "height": len(bitmap["bitmap"]), "rows": ink_hex(bitmap["bitmap"])},
        "recall": {"x": recall["x"], "y": recall["y"], "width": card["width"],
                   "height": len(rows), "rows": ink_hex(rows)},
        "font": {"lower": font.get("first", 32), "upper": font.get("last", 126),
                 "glyphs": {str(ord(char)): "".join(glyph).upper()
                            for char, glyph in font.get("glyphs", {}).items()}},
    }


# The card's content file, as the download tool writes it: the stored graphic and the soft font
# the job downloads (number 3, its cell 8 dots wide and 10 high, of which the top 4 rows are
# external leading, every character 8 dots wide), so that the definition knows them and text can
# be drawn in the font.
CARD_FONT_CELL, CARD_FONT_LEADING = 10, 4
CARD_FILE = ("[CARD]\nCardSize=1024\nDescription=Shop card\n"
             "[GRAPHIC0]\nDownloaded=1\nDownloadID=5\nName=Logo\nWidth=64\nHeight=32\n"
             "[FONT0]\nDownloaded=1\nDownloadID=3\nName=Shop\nAveWidth=8\nHeight=10\n"
             "ExtLeading=%d\nXExpansions=1..4\nYExpansions=1..4\n" % CARD_FONT_LEADING +
             "".join("ProportTable_%d=%s\n" % (row, "0008" * 32) for row in range(1, 8)))
# The document sheet's memory-card page: the first slot holds a card, the card SHOP.
CARD_SCRIPT = "template 107\nchoose 210 1\nselect 220 SHOP\nok\n"


def print_job(host, job_path, model, work):
    """The job printed on a printer of the model with the card chosen: the stream, or a fault."""
    env = dict(os.environ, PELLA_ROOT=os.path.join(work, "root"))
    with open(os.path.join(work, "card.ini"), "w") as out:
        out.write("[FileInfo]\nBase=%s\n" % model)
    with open(os.path.join(work, "SHOP.MMF"), "w") as out:
        out.write(CARD_FILE)
    with open(os.path.join(work, "card.txt"), "w") as out:
        out.write(CARD_SCRIPT)
    devmode, prn = os.path.join(work, "card.dm"), os.path.join(work, model + ".prn")
    for args in (["printer", "add", "Card", "--data-file", os.path.join(work, "card.ini")],
                 ["sheet", "document", "--printer", "Card", "--script",
                  os.path.join(work, "card.txt"), "--out", devmode],
                 ["print", job_path, "--printer", "Card", "--devmode", devmode, "--out", prn]):
        done = subprocess.run([host] + args, env=env, capture_output=True, text=True)
        if done.returncode != 0:
            return None, "pellahost %s failed: %s" % (args[0], done.stderr[-800:])
    return open(prn, "rb").read(), None


def check_model(host, job_path, model, dpmm, work):
    stream, fault = print_job(host, job_path, model, work)
    if fault:
        return [fault]
    job = json.load(open(job_path, encoding="utf-8"))
    manifest = expectations(job)
    faults = []
    download, fault = read_pcx_download(stream)
    if fault:
        return [fault]
    drive, name, graphic = download
    if ink_rows(graphic) != manifest["recall"]["rows"]:
        faults.append("the PCX on the card is not the graphic sent")
    faults += check_font(stream, manifest["font"])

    labels = [b"^XA" + part for part in stream.split(b"^XA")[1:]]
    if len(labels) != len(job["pages"]):
        return faults + ["%d labels for the job's %d pages" % (len(labels), len(job["pages"]))]
    label = labels[-1].decode("latin-1")
    recalled = "%s:%s.PCX" % (drive, name)
    if recalled not in label:
        return faults + ["the label does not recall %s" % recalled]
    faults += check_card_text(stream, label, manifest["card_texts"])
    faults += check_page_text(label, manifest["page_texts"], dpmm)
    stored = "%s:%s.GRF" % (drive, name)
    prn = os.path.join(work, "label.prn")
    with open(prn, "w", encoding="latin-1") as out:
        out.write(grf_download(stored, graphic) +
                  "".join(part.decode("latin-1") for part in labels).replace(recalled, stored))
    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), str(dpmm), prn,
                               os.path.join(work, "label")], capture_output=True, text=True)
    report = json.loads(rendered.stdout.strip().splitlines()[-1]) if rendered.stdout else {}
    pngs = [entry.get("png") for entry in report.get("labels", [])]
    if report.get("error") or len(pngs) != len(labels) or not pngs[-1]:
        return faults + ["the renderer failed: %s %s" % (report.get("error"), rendered.stderr)]
    # The downloads' label draws nothing (the renderer gives no image for a blank label).
    if pngs[0]:
        faults.append("the label of the downloads holds ink")
    image = Image.open(pngs[-1]).convert("L")
    for text in manifest["texts"]:
        left, top, right, bottom = text["box"]
        read = ocr(image.crop((left, top, right, bottom)), work, "text-%d" % top)
        if read.replace(" ", "") != text["text"].replace(" ", ""):
            faults.append("text in %s reads %r, drawn %r" % (text["box"], read, text["text"]))
    faults += check_place(image, manifest["bitmap"], "the bitmap drawn in place")
    faults += check_place(image, manifest["recall"], "the recalled graphic")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--job", required=True)
    parser.add_argument("--models-dir", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    missing = missing_tools(("node", "tesseract"))
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return 77
    faults = []
    for model, dpmm in zpl_models(args.models_dir).items():
        work = os.path.join(args.work, model)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        faults += ["%s: %s" % (model, fault) for fault in check_model(
            args.host, os.path.abspath(args.job), model, dpmm, work)]
    for fault in faults:
        print("FAULT " + fault)
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
