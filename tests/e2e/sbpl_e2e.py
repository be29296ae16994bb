"""End-to-end check of the SBPL models: what an application draws must print. Every job in jobs/
is printed with pellahost on the SBPL models in the given orientations; the SBPL checker
(sbpl_check, written from the public SBPL programming reference) parses each stream, refusing
unknown commands and out-of-range parameters, and draws each label as the printer builds it. A
label of graphics only must equal the page bitmap the driver received dot for dot; a label with
lines, boxes or reverse areas sent as commands is compared, within one dot, with the reference
page the engine draws when the driver sends everything as graphics. Then a job of text in the
resident fonts, a label-application job of barcode items and one label per symbology must print
as the font and barcode commands holding the job's data, inside the label, with the job's
settings.

The jobs run through family_e2e, the job driver the family runners share.

  sbpl_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--orientations O ...]
              [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import re
import sys

import family_e2e
import sbpl_check

# The heads of the reference's printers in dots across by dots per millimetre (104 mm at 8, 12
# and 24) and the speed codes ESC CS takes.
HEAD_DOTS = {8: 832, 12: 1248, 24: 2496}
SPEEDS = range(1, 15)


def model_info(dpi, text):
    """A model's resolution and the fonts its file lists; the head and the speeds are the
    reference's, not the definition's."""
    fonts = re.findall(r"^Font\d+=Font (\w+),", text, re.M)
    return {"dpi": dpi, "head": HEAD_DOTS[sbpl_check.dots_per_mm(dpi)], "speeds": SPEEDS,
            "fonts": fonts}


def parse(stream, info):
    return sbpl_check.parse_labels(stream, info["dpi"], info["head"], info["speeds"])


def code128_text(data):
    """The characters of Code 128 data in SBPL's notation: a start code (>G set A, >H set B,
    >I set C, where the digits go in pairs) and the text."""
    m = re.match(r">([GHI])(.*)\Z", data, re.S)
    return m.group(2) if m else data


# Job settings of the text job and what the label must be set to.
TEXT_SETTINGS = {"SensorType": 1, "Darkness": 5, "Speed": 4, "Quantity": 3}
TEXT_LABEL_SETTINGS = {"sensor": "eye mark", "darkness": 5, "speed": 4}
# Text lines: (text, font, x mm, y mm, rotation counter-clockwise); each model prints the lines
# of the fonts it has.
TEXT_LINES = [("PELLA 42", 0, 4, 4, 0), ("Label 7", 1, 4, 12, 0), ("TURNED", 2, 40, 50, 90),
              ("BIG", 3, 4, 24, 0), ("OCR 123", -1, 4, 40, 0)]


def check_text(ctx, model, info):
    fonts = dict(sbpl_check.FIXED_FONTS,
                 **sbpl_check.OCR_FONTS[sbpl_check.dots_per_mm(info["dpi"])])
    dots = info["dpi"] / 25.4
    lines = [(t, info["fonts"][f], x, y, r) for t, f, x, y, r in TEXT_LINES]
    job = {"document": "SBPL device text",
           "settings": dict(TEXT_SETTINGS, PageWidth=600, PageHeight=500),
           "pages": [{"draw": [
               {"text": t, "x": x, "y": y,
                "font": "SBPL " + ("OCR-B" if f == "OB" else "OCR-A" if f == "OA" else f),
                "height": fonts[f][1] / dots + 0.001, "rotation": r}
               for t, f, x, y, r in lines]}]}
    labels = ctx.print_labels(model, info, job, "text")
    faults = []
    texts = labels[0].texts if len(labels) == 1 else []
    if [t["data"] for t in texts] != [line[0] for line in lines]:
        faults.append("text fields %r, the job's %r" % ([t["data"] for t in texts],
                                                        [line[0] for line in lines]))
    for text, (data, font, x, y, rotation) in zip(texts, lines):
        if text["font"] != font:
            faults.append("%r in font %s, the job's %s" % (data, text["font"], font))
        if text["rot"] != rotation // 90:
            faults.append("%r at rotation %d for the job's %d degrees" % (data, text["rot"],
                                                                         rotation))
        if sbpl_check.outside(labels[0], text["box"]):
            faults.append("%r: its box %s reaches past the label" % (data, text["box"]))
        if rotation == 0 and (abs(text["x"] - x * dots) > 2 or abs(text["y"] - y * dots) > 2):
            faults.append("%r at %d,%d, the job's %.0f,%.0f" % (data, text["x"], text["y"],
                                                                x * dots, y * dots))
    if labels and (labels[0].copies != 3 or any(
            labels[0].settings.get(k) != v for k, v in TEXT_LABEL_SETTINGS.items())):
        faults.append("settings %s and %s copies, the job's %s and 3" % (
            labels[0].settings, labels[0].copies, TEXT_LABEL_SETTINGS))
    if labels and labels[0].graphics:
        faults.append("text in resident fonts is sent as a graphic")
    return faults


def check_items(ctx, model, info):
    """Barcode items of a label-application job: one barcode command per label with the item's
    data (EAN-13 without its check digit, which the printer adds; Code 39 between its stars; Code
    128 after its start code), inside the label."""
    if not ctx.has_command(model, 6094):
        return []
    job = family_e2e.barcode_items_job(info["dpi"])

    def want(data, fmt):
        return "*%s*" % data if fmt == "Code39" else family_e2e.item_data(data, fmt)

    def data_of(barcode):
        return code128_text(barcode["data"]) if barcode["type"] == "G" else barcode["data"]

    return family_e2e.barcode_items_faults(ctx.print_labels(model, info, job, "items"), want,
                                           data_of)


# Every symbology the family sends, as a barcode item: (name, data, the reference's symbol or 2D
# type for it, the data the command must carry). EAN-13, UPC-A and EAN-8 go without their check
# digit, which the printer adds; UPC-A as EAN-13 with a leading 0; Code 39 between its '*' start
# and stop characters; Code 128 after its start code (UCC-128 begins with FNC1, >F).
SYMBOLOGIES = [
    ("Code 128", "ABC-123", "G", "ABC-123"), ("Code 128 B", "Abc", "G", "Abc"),
    ("Code 128 C", "123456", "G", "123456"),
    ("UCC 128", "0112345678901231", "G", ">F0112345678901231"),
    ("Code 39", "CODE39", "1", "*CODE39*"), ("Code 93", "CODE93", "C", "CODE93"),
    ("Codabar", "A1234B", "0", "A1234B"), ("I2of5", "123456", "2", "123456"),
    ("ITF 14", "10012345678902", "2", "10012345678902"),
    ("UPC Case", "10012345678902", "2", "10012345678902"),
    ("EAN 13", "5901234123457", "3", "590123412345"),
    ("Bookland", "9780201379624", "3", "978020137962"),
    ("EAN 8", "96385074", "4", "9638507"), ("UPC A", "036000291452", "3", "003600029145"),
    ("UPC E", "0123457", "E", "012345"),
    ("QR", "HELLO QR", "QR", "HELLO QR"), ("Data Matrix", "DM 42", "Data Matrix", "DM 42"),
    ("PDF417", "PDF 417", "PDF417", "PDF 417"),
]


def check_symbologies(ctx, model, info):
    """One label per symbology: the command must use the reference's symbol for it and carry its
    data."""
    job = {"document": "SBPL symbologies", "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 400},
           "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 70, "h": 25,
                                "module": 3}]} for name, data, _, _ in SYMBOLOGIES]}
    labels = ctx.print_labels(model, info, job, "symbologies")
    if len(labels) != len(SYMBOLOGIES):
        return ["%d labels for %d symbologies" % (len(labels), len(SYMBOLOGIES))]
    faults = []
    for label, (name, _, kind, sent) in zip(labels, SYMBOLOGIES):
        got = [(b["type"], code128_text(b["data"]) if b["type"] == "G" else b["data"])
               for b in label.barcodes]
        if got != [(kind, sent)] or label.graphics:
            faults.append("%s: %r%s, not %s with %r" % (
                name, got, " and a graphic" if label.graphics else "", kind, sent))
    return faults


def check_media(ctx, model, info):
    """Continuous media sets the sensor off (ESC IG2), and Switch6 leaves darkness and speed as
    the printer has them: no ESC #E or ESC CS."""
    job = {"document": "SBPL media", "settings": {"PageWidth": 300, "PageHeight": 200,
                                                  "ContinuousForm": 1, "Switch6": 1},
           "pages": [{"draw": [{"rect": [1, 1, 5, 5], "fill": True}]}]}
    labels = ctx.print_labels(model, info, job, "media")
    got = [(label.settings.get("sensor"), label.settings.get("darkness")) for label in labels]
    return [] if got == [("continuous", None)] else [
        "continuous media without darkness and speed prints as %r" % got]


FAMILY = family_e2e.Family(
    "SBPL", "families/sbpl.ini", model_info, parse, sbpl_check.draw, sbpl_check.SbplError,
    checks=(check_text, check_items, check_symbologies, check_media), shapes_only={"rect"})

if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
