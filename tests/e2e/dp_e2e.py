"""End-to-end check of the Direct Protocol models: what an application draws must print. Every job
in jobs/ is printed with pellahost on the Direct Protocol models in the given orientations; the
checker (dp_check, written from the public Direct Protocol programmer's guide) parses each
stream, refusing unknown commands and out-of-range parameters, and draws each label as the
printer builds it: a label of graphics only must equal the page bitmap the driver received dot
for dot, one with lines or boxes sent as commands must match the reference page within one dot.
Then a job of text in the resident fonts, a label-application job of barcode items and one label
per symbology must print as PRTXT and PRBAR fields holding the job's data, inside the label, and
the job settings must reach the printer's SETUP strings.

The jobs run through family_e2e, the job driver the family runners share.

  dp_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--orientations O ...]
            [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import sys

import dp_check
import family_e2e
import hostile_data
import symbology_limits

# The print heads in dots across by resolution (104 mm at 8 and 16 dots/mm, 105.6 mm at 11.8),
# and the print speeds (mm/s) the printers take.
HEAD_DOTS = {203: 832, 300: 1248, 406: 1664}
SPEEDS = range(50, 301)


def model_info(dpi, _text):
    """A model's resolution; the head and the speeds are the printers', not the definition's."""
    return {"dpi": dpi, "head": HEAD_DOTS[dpi], "speeds": SPEEDS}


def parse(stream, info):
    return dp_check.parse_labels(stream, info["dpi"], info["head"], info["speeds"])


# Text in the resident fonts: (text, font, cell height mm, x mm, y mm, rotation
# counter-clockwise). The data holds the command separator ':' inside its string.
TEXT_LINES = [("PELLA 42", "Monospace 821 BT", 4, 4, 4, 0),
              ("Time: 12:30", "Letter Gothic 12 Pitch BT", 3, 4, 12, 0),
              ("TURNED", "OCR-B 10 Pitch BT", 4, 40, 40, 90),
              ("BIG 7", "OCR-A BT", 8, 4, 24, 0)]

# DIR for the job's counter-clockwise degrees: DIR 4 reads upwards, 2 downwards.
DIRECTION = {0: 1, 90: 4, 180: 3, 270: 2}

# Job settings of the text job and what the label's SETUP strings must say.
TEXT_SETTINGS = {"SensorType": 1, "MediaType": 1, "Cutter": 1, "Darkness": 8, "Speed": 100,
                 "Quantity": 3}
TEXT_LABEL_SETTINGS = {"media": "TICKET (W MARK)", "paper": "DIRECT THERMAL", "contrast": 6,
                       "speed": 100, "cut": True, "lts": False}

# The texts ask for an average character width of nine tenths of their height, wider than the
# faces' own: the language sizes text by its height alone, so the size sent must stay the
# height's and never follow the width.
WIDTH = 0.9


def check_text(ctx, model, info):
    dots = info["dpi"] / 25.4
    job = {"document": "DP device text",
           "settings": dict(TEXT_SETTINGS, PageWidth=600, PageHeight=500),
           "pages": [{"draw": [{"text": t, "x": x, "y": y, "font": f, "height": h,
                                "width": WIDTH * h, "rotation": r}
                               for t, f, h, x, y, r in TEXT_LINES]}]}
    labels = ctx.print_labels(model, info, job, "text")
    faults = []
    label = labels[0] if len(labels) == 1 else None
    texts = label.texts if label else []
    if [t["data"] for t in texts] != [line[0] for line in TEXT_LINES]:
        faults.append("text fields %r, the job's %r" % ([t["data"] for t in texts],
                                                        [line[0] for line in TEXT_LINES]))
    for text, (data, font, height, x, y, rotation) in zip(texts, TEXT_LINES):
        if text["font"] != font.upper():
            faults.append("%r in font %s, the job's %s" % (data, text["font"], font))
        if text["dir"] != DIRECTION[rotation] or text["align"] != 7:
            faults.append("%r at DIR %d ALIGN %d, not DIR %d ALIGN 7 for the job's %d degrees" %
                          (data, text["dir"], text["align"], DIRECTION[rotation], rotation))
        # The size in points of the job's height, within a point.
        if abs(text["size"] - height / 25.4 * 72) > 1:
            faults.append("%r in %d points, the job's %.1f mm is %.1f" % (
                data, text["size"], height, height / 25.4 * 72))
        if dp_check.outside(label, text["rect"]):
            faults.append("%r: its box %s reaches past the label" % (data, text["rect"]))
        # Upright text: its top left corner where the job puts it (the printer's y from the
        # label's bottom edge).
        if rotation == 0:
            left, top = dp_check.page_rect(label, text["rect"])[:2]
            if abs(left - x * dots) > 2 or abs(top - y * dots) > 2:
                faults.append("%r at %d,%d from the top left, the job's %.0f,%.0f" % (
                    data, left, top, x * dots, y * dots))
    if label and (label.copies != 3 or any(
            label.settings.get(k) != v for k, v in TEXT_LABEL_SETTINGS.items())):
        faults.append("settings %s and %s copies, the job's %s and 3" % (
            label.settings, label.copies, TEXT_LABEL_SETTINGS))
    if label and label.graphics:
        faults.append("text in resident fonts is sent as a graphic")
    return faults


def check_items(ctx, model, info):
    """Barcode items of a label-application job: one PRBAR field per label, with the item's data
    (EAN without the check digit, which the printer adds), starting inside the label."""
    import barcode_items
    if not ctx.has_command(model, 6094):
        return []
    labels = ctx.print_labels(model, info, family_e2e.barcode_items_job(info["dpi"]), "items")
    if len(labels) != len(barcode_items.CASES):
        return ["%d labels for %d barcode items" % (len(labels), len(barcode_items.CASES))]
    faults = []
    for label, case in zip(labels, barcode_items.CASES):
        name, fields, data, fmt = case
        want = family_e2e.item_data(data, fmt)
        got = [b["data"] for b in label.barcodes]
        if got != [want] or label.graphics:
            faults.append("%s: barcode data %r%s, the item's %r" % (
                name, got, " and a graphic" if label.graphics else "", want))
        for b in label.barcodes:
            if not (0 <= b["x"] < label.width and 0 <= b["y"] <= label.length):
                faults.append("%s: the barcode starts at %d,%d, off the label" % (name, b["x"],
                                                                                  b["y"]))
            if b["dir"] != DIRECTION[fields.get("rotation", 0)]:
                faults.append("%s: DIR %d for a barcode turned %d degrees" % (
                    name, b["dir"], fields.get("rotation", 0)))
    return faults


# Every symbology the family offers, as a barcode item: (name, data, the guide's BARTYPE, the data
# PRBAR must carry). EAN and UPC go without their check digit, which the printer adds.
SYMBOLOGIES = [
    ("Code 128", "ABC-123", "CODE128", "ABC-123"), ("Code 128 A", "ABC", "CODE128", "ABC"),
    ("Code 128 B", "Abc", "CODE128", "Abc"), ("Code 128 C", "123456", "CODE128", "123456"),
    ("UCC 128", "0112345678901231", "EAN128", "0112345678901231"),
    ("Code 39", "CODE39", "CODE39", "CODE39"), ("Ext Code 39", "Code39", "CODE39A", "Code39"),
    ("Code 93", "CODE93", "CODE93", "CODE93"), ("Codabar", "A1234B", "CODABAR", "A1234B"),
    ("I2of5", "123456", "INT2OF5", "123456"),
    ("ITF 14", "10012345678902", "INT2OF5", "10012345678902"),
    ("UPC Case", "10012345678902", "INT2OF5", "10012345678902"),
    ("EAN 13", "5901234123457", "EAN13", "590123412345"),
    ("Bookland", "9780201379624", "EAN13", "978020137962"),
    ("EAN 8", "96385074", "EAN8", "9638507"),
    ("UPC A", "036000291452", "UPCA", "03600029145"),
    ("UPC E", "0123457", "UPCE", "012345"),
    ("Postnet 32", "12345", "POSTNET", "12345"),
    ("QR", "HELLO QR", "QRCODE", "HELLO QR"),
    ("Data Matrix", "DATA MATRIX", "DATAMATRIX", "DATA MATRIX"),
    ("PDF417", "PDF 417 TEXT", "PDF417", "PDF 417 TEXT"),
]


def check_symbologies(ctx, model, info):
    """One label per symbology: PRBAR must follow the guide's BARTYPE for it and carry its
    data; symbologies of a variable ratio get a wide bar of 2 to 3 narrow ones."""
    job = {"document": "DP symbologies", "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 400},
           "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 70, "h": 30,
                                "module": 2}]} for name, data, _, _ in SYMBOLOGIES]}
    labels = ctx.print_labels(model, info, job, "symbologies")
    if len(labels) != len(SYMBOLOGIES):
        return ["%d labels for %d symbologies" % (len(labels), len(SYMBOLOGIES))]
    faults = []
    for label, (name, _, kind, sent) in zip(labels, SYMBOLOGIES):
        got = [(b["type"], b["data"]) for b in label.barcodes]
        if got != [(kind, sent)] or label.graphics:
            faults.append("%s: %r%s, not BARTYPE %s with %r" % (
                name, got, " and a graphic" if label.graphics else "", kind, sent))
        for b in label.barcodes:
            if b["type"] in dp_check.VARIABLE_RATIO and not \
                    2 * b["narrow"] <= b["wide"] <= 3 * b["narrow"]:
                faults.append("%s: wide bar %d for a narrow one of %d" % (name, b["wide"],
                                                                           b["narrow"]))
    return faults


# Media settings and what SETUP says for them; each label sends them all, so a setting of an
# earlier job does not stay.
MEDIA_CASES = [
    ({"ContinuousForm": 1}, {"media": "VAR LENGTH STRIP", "cut": False, "lts": False}),
    ({"SensorType": 0, "PrintMode": 2}, {"media": "LABEL (W GAPS)", "lts": True}),
    ({"Darkness": 0, "MediaType": 0}, {"contrast": -10, "paper": "TRANSFER"}),
    ({"Darkness": 10}, {"contrast": 10}),
]


def check_media(ctx, model, info):
    faults = []
    for n, (settings, want) in enumerate(MEDIA_CASES):
        job = {"document": "DP media", "settings": dict(settings, PageWidth=300, PageHeight=200),
               "pages": [{"draw": [{"rect": [1, 1, 5, 5], "fill": True}]}]}
        labels = ctx.print_labels(model, info, job, "media-%d" % n)
        got = {k: labels[0].settings.get(k) for k in want} if len(labels) == 1 else None
        if got != want:
            faults.append("%s prints as %s, not %s" % (settings, got, want))
    return faults


FAMILY = family_e2e.Family(
    "Direct Protocol", "families/dp.ini", model_info, parse, dp_check.draw, dp_check.DpError,
    checks=(family_e2e.readable_line_check(
                ["EAN-13", "UPC-A", "Code 128", "Code 39"]),
            family_e2e.application_variables_check("Monospace 821 BT", 4),
            family_e2e.turned_text_check("Monospace 821 BT", 3, family_e2e.rows_up_box),
            check_text, check_items, check_symbologies, check_media,
            hostile_data.family_check("Direct Protocol", "Monospace 821 BT"),
            symbology_limits.family_check()),
    shapes_only={"rect"})

if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
