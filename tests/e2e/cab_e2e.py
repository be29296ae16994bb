"""End-to-end check of the cab models: what an application draws must print. Every job in jobs/
is printed with pellahost on the cab models in the given orientations; the checker (cab_check,
written from the public cab programming manual) parses each stream, refusing unknown commands and
out-of-range parameters, and draws each label as the printer builds it: a label of graphics only
must equal the page bitmap the driver received dot for dot, one with lines or boxes sent as
commands must match the reference page within one dot. Then a job of text in the resident font,
a label-application job of barcode items and one label per symbology must print as T and B
fields holding the job's data, inside the label, and the job settings must reach the label's
H, S, C and P commands.

The jobs run through family_e2e, the job driver the family runners share.

  cab_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--orientations O ...]
             [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import sys

import cab_check
import family_e2e
import hostile_data
import symbology_limits

# The print heads in dots across by resolution (104 mm at 8 dots/mm, 105.7 mm at 11.8 and 23.6).
HEAD_DOTS = {203: 832, 300: 1248, 600: 2496}


def model_info(dpi, _text):
    """A model's resolution; the head and the speeds are the printers', not the definition's."""
    return {"dpi": dpi, "head": HEAD_DOTS[dpi], "speeds": cab_check.SPEEDS}


def parse(stream, info):
    return cab_check.parse_labels(stream, info["dpi"], info["head"], info["speeds"])


# Text in the resident fonts: (text, font, its number, cell height mm, x mm, y mm, rotation
# counter-clockwise). The data holds the separators ';' and ',' of the command's parameters.
TEXT_LINES = [("PELLA 42", "Monospace 821", 596, 4, 4, 4, 0),
              ("Time; 12,30", "Swiss 721", 3, 3, 4, 12, 0),
              ("TURNED", "Monospace 821", 596, 4, 40, 40, 90),
              ("Wide Mix", "Swiss 721", 3, 8, 4, 24, 0)]
# The manual's rotation (degrees clockwise) for the job's counter-clockwise degrees.
ROTATION = {0: 0, 90: 270, 180: 180, 270: 90}

# Job settings of the text job and what the label's settings must say.
TEXT_SETTINGS = {"SensorType": 1, "MediaType": 1, "Cutter": 2, "Darkness": 14, "Speed": 100,
                 "Quantity": 3}
TEXT_LABEL_SETTINGS = {"media": "mark", "method": "D", "heat": 4, "speed": 100, "cut": 2}

# The texts ask for an average character width of nine tenths of their height, wider than the
# faces' own: the language sizes text by its height alone, so the size sent must stay the
# height's and never follow the width.
WIDTH = 0.9


def check_text(ctx, model, info):
    dots = cab_check.dots_per_mm(info["dpi"])
    job = {"document": "cab device text",
           "settings": dict(TEXT_SETTINGS, PageWidth=500, PageHeight=500),
           "pages": [{"draw": [{"text": t, "x": x, "y": y, "font": f, "height": h,
                                "width": WIDTH * h, "rotation": r}
                               for t, f, _, h, x, y, r in TEXT_LINES]}]}
    labels = ctx.print_labels(model, info, job, "text")
    faults = []
    label = labels[0] if len(labels) == 1 else None
    texts = label.texts if label else []
    if [t["data"] for t in texts] != [line[0] for line in TEXT_LINES]:
        faults.append("text fields %r, the job's %r" % ([t["data"] for t in texts],
                                                        [line[0] for line in TEXT_LINES]))
    for text, (data, _, number, height, x, y, rotation) in zip(texts, TEXT_LINES):
        if text["font"] != number or text["rotation"] != ROTATION[rotation]:
            faults.append("%r in font %d turned %d, not %d turned %d" % (
                data, text["font"], text["rotation"], number, ROTATION[rotation]))
        # The size of the job's height, within a dot or two.
        if abs(text["size"] - height * dots) > 2:
            faults.append("%r of %d dots, the job's %.1f mm is %.1f" % (
                data, text["size"], height, height * dots))
        if cab_check.outside(label, text["rect"]):
            faults.append("%r: its box %s reaches past the label" % (data, text["rect"]))
        # Upright text: the cell's top left corner where the job puts it.
        if rotation == 0 and (abs(text["rect"][0] - x * dots) > 2 or
                              abs(text["rect"][1] - y * dots) > 2):
            faults.append("%r at %d,%d, the job's %.0f,%.0f" % (
                data, text["rect"][0], text["rect"][1], x * dots, y * dots))
    if label and (label.copies != 3 or any(
            label.settings.get(k) != v for k, v in TEXT_LABEL_SETTINGS.items())):
        faults.append("settings %s and %s copies, the job's %s and 3" % (
            label.settings, label.copies, TEXT_LABEL_SETTINGS))
    if label and label.graphics:
        faults.append("text in the resident fonts is sent as a graphic")
    return faults


def check_items(ctx, model, info):
    """Barcode items of a label-application job: one B field per label, with the item's data
    (EAN without the check digit, which the printer adds), starting inside the label."""
    if not ctx.has_command(model, 6094):
        return []
    labels = ctx.print_labels(model, info, family_e2e.barcode_items_job(info["dpi"]), "items")
    return family_e2e.barcode_items_faults(labels)


# Every symbology the family offers, as a barcode item: (name, data, the manual's type, the data
# B must carry). EAN and UPC go without their check digit, which the printer computes; UCC 128
# goes without a function character, which the printer puts in front.
SYMBOLOGIES = [
    ("Code 128", "ABC-123", "code128", "ABC-123"), ("Code 128 A", "ABC", "code128", "ABC"),
    ("Code 128 B", "Abc", "code128", "Abc"), ("Code 128 C", "123456", "code128", "123456"),
    ("UCC 128", "0112345678901231", "ean128", "0112345678901231"),
    ("Code 39", "CODE39", "code39", "CODE39"), ("Ext Code 39", "Code39", "code39full", "Code39"),
    ("Code 93", "CODE93", "code93", "CODE93"), ("Codabar", "A1234B", "codabar", "A1234B"),
    ("I2of5", "123456", "2of5interleaved", "123456"),
    ("ITF 14", "10012345678902", "2of5interleaved", "10012345678902"),
    ("UPC Case", "10012345678902", "2of5interleaved", "10012345678902"),
    ("EAN 13", "5901234123457", "ean13", "590123412345"),
    ("Bookland", "9780201379624", "ean13", "978020137962"),
    # Without their check digit the driver takes EAN and UPC data as well: the printer adds it.
    ("EAN 13", "590123412345", "ean13", "590123412345"),
    ("UPC A", "03600029145", "upca", "03600029145"),
    ("EAN 8", "96385074", "ean8", "9638507"),
    ("UPC A", "036000291452", "upca", "03600029145"),
    ("UPC E", "0123457", "upce", "012345"),
    ("Postnet 32", "12345", "postnet", "12345"),
    ("QR", "HELLO QR", "qrcode", "HELLO QR"),
    ("Data Matrix", "DATA MATRIX", "datamatrix", "DATA MATRIX"),
    ("PDF417", "PDF 417 TEXT", "pdf417", "PDF 417 TEXT"),
]


def check_symbologies(ctx, model, info):
    """One label per symbology: B must name the manual's type for it and carry its data, without
    the printer's readable line; symbologies of a variable ratio get a ratio of 2.0 to 3.0."""
    labels, faults = family_e2e.symbology_labels(ctx, model, info, "cab symbologies",
                                                 SYMBOLOGIES)
    for label, (name, _, _, _) in zip(labels, SYMBOLOGIES):
        for b in label.barcodes:
            if b["readable"]:
                faults.append("%s: the printer's readable line is asked for" % name)
            if b["type"] in cab_check.VARIABLE_RATIO and not 2 <= (b["ratio"] or 0) <= 3:
                faults.append("%s: ratio %r" % (name, b["ratio"]))
    return faults


# Media settings and what the label's commands say for them; each label sends them all, so a
# setting of an earlier job does not stay.
MEDIA_CASES = [
    ({"ContinuousForm": 1}, {"media": "endless", "cut": None, "peel": None}),
    ({"SensorType": 0, "PrintMode": 2}, {"media": "gap", "peel": True}),
    ({"Darkness": 0, "MediaType": 0}, {"heat": -10, "method": "T"}),
    ({"Darkness": 20}, {"heat": 10}),
]
# The gap and the offsets in 0.1 mm, which S must carry (in dots, within one).
GAP_OFFSET_SETTINGS = {"GapLen": 16, "XOffset": 8, "YOffset": 24}


def check_media(ctx, model, info):
    faults = []
    for n, (settings, want) in enumerate(MEDIA_CASES):
        job = {"document": "cab media", "settings": dict(settings, PageWidth=300, PageHeight=200),
               "pages": [{"draw": [{"rect": [1, 1, 5, 5], "fill": True}]}]}
        labels = ctx.print_labels(model, info, job, "media-%d" % n)
        got = {k: labels[0].settings.get(k) for k in want} if len(labels) == 1 else None
        if got != want:
            faults.append("%s prints as %s, not %s" % (settings, got, want))
    dots = cab_check.dots_per_mm(info["dpi"])
    want = [round(GAP_OFFSET_SETTINGS[k] * dots / 10) for k in ("GapLen", "XOffset", "YOffset")]
    job = {"document": "cab gap", "settings": dict(GAP_OFFSET_SETTINGS, PageWidth=300,
                                                   PageHeight=200),
           "pages": [{"draw": [{"rect": [1, 1, 5, 5], "fill": True}]}]}
    labels = ctx.print_labels(model, info, job, "gap")
    got = [labels[0].settings.get("gap")] + list(labels[0].settings.get("offset", ())) \
        if len(labels) == 1 else []
    if len(got) != 3 or any(abs(g - w) > 1 for g, w in zip(got, want)):
        faults.append("gap and offsets %s print as %s dots, not %s" % (GAP_OFFSET_SETTINGS, got,
                                                                     want))
    return faults


FAMILY = family_e2e.Family(
    "cab", "families/cab.ini", model_info, parse, cab_check.draw, cab_check.CabError,
    checks=(family_e2e.readable_line_check(
                ["EAN-13", "UPC-A", "Code 128", "Code 39"]),
            family_e2e.application_variables_check("Monospace 821", 4),
            family_e2e.turned_text_check("Monospace 821", 3),
            check_text, check_items, check_symbologies, check_media,
            hostile_data.family_check("cab", "Monospace 821"),
            symbology_limits.family_check()),
    shapes_only={"rect"})

if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
