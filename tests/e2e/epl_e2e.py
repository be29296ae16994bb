"""End-to-end check of the EPL models: what an application draws must print. Every job in jobs/ is
printed with pellahost on the EPL models in the given orientations; the EPL checker (epl_check,
written from the public EPL2 manual) parses each stream, refusing unknown commands and
out-of-range parameters, and draws each label as the printer builds it. A label of graphics only
must equal the page bitmap the driver received dot for dot; a label with lines, boxes or inverse
areas sent as commands is compared, within one dot, with the reference page the engine draws when
the driver sends everything as graphics (zpl_check's comparisons serve both printer languages).
Then a label-application job of barcode items and a job of text in the resident fonts must print
as B/b and A commands holding the job's data, inside the label.

The jobs run through family_e2e, the job driver the family runners share.

  epl_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--orientations O ...]
             [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import os
import sys

import epl_check
import family_e2e

# The print heads of the manual's printers in dots across, by resolution (4.09 inches at 203 dpi,
# 4.16 inches at 300 dpi), and the S command's speed codes.
HEAD_DOTS = {203: 832, 300: 1248}
SPEEDS = range(1, 7)


def model_info(dpi, _text):
    """A model's resolution; the head and the speeds are the manual's, not the definition's."""
    return {"dpi": dpi, "head": HEAD_DOTS[dpi], "speeds": SPEEDS}


def parse(stream, info):
    return epl_check.parse_labels(stream, info["dpi"], info["head"], info["speeds"])


# Text in the resident fonts: (text, font, horizontal and vertical magnification, x mm, y mm,
# rotation counter-clockwise). The data holds the characters the A command escapes.
TEXT_LINES = [("PELLA 42", "3", 1, 4, 4, 0), ('Say "hi" \\ 5', "2", 1, 4, 12, 0),
              ("TURNED", "4", 1, 40, 40, 90), ("BIG", "5", 1, 4, 24, 0)]

# A's rotation for the job's counter-clockwise degrees: the manual's rotations turn clockwise.
CLOCKWISE_ROTATION = {0: 0, 90: 3, 180: 2, 270: 1}


# Job settings of the text job and what the label must be set to.
TEXT_SETTINGS = {"SensorType": 1, "MediaType": 1, "Cutter": 1, "Darkness": 15, "Speed": 4,
                 "Quantity": 3}
TEXT_LABEL_SETTINGS = {"media": "black line", "density": 15, "speed": 4, "options": {"C", "D"}}


def check_text(ctx, model, info):
    cells = epl_check.FONT_CELLS[info["dpi"]]
    dots = info["dpi"] / 25.4
    job = {"document": "EPL device text",
           "settings": dict(TEXT_SETTINGS, PageWidth=600, PageHeight=500),
           "pages": [{"draw": [
               {"text": t, "x": x, "y": y, "font": "EPL Font " + f,
                "height": cells[f][0] * v / dots + 0.001, "rotation": r}
               for t, f, v, x, y, r in TEXT_LINES]}]}
    labels = ctx.print_labels(model, info, job, "text")
    faults = []
    texts = labels[0].texts if len(labels) == 1 else []
    if [t["data"] for t in texts] != [line[0] for line in TEXT_LINES]:
        faults.append("text fields %r, the job's %r" % ([t["data"] for t in texts],
                                                        [line[0] for line in TEXT_LINES]))
    for text, line in zip(texts, TEXT_LINES):
        if text["font"] != line[1]:
            faults.append("%r in font %s, the job's %s" % (line[0], text["font"], line[1]))
        if text["rot"] != CLOCKWISE_ROTATION[line[5]]:
            faults.append("%r at rotation %d, not %d for the job's %d degrees" % (
                line[0], text["rot"], CLOCKWISE_ROTATION[line[5]], line[5]))
        if epl_check.outside(labels[0], text["box"]):
            faults.append("%r: its box %s reaches past the label" % (line[0], text["box"]))
        if line[5] == 0 and (abs(text["x"] - line[3] * dots) > 2 or
                             abs(text["y"] - line[4] * dots) > 2):
            faults.append("%r at %d,%d, the job's %.0f,%.0f" % (line[0], text["x"], text["y"],
                                                                line[3] * dots, line[4] * dots))
    if labels and (labels[0].copies != 3 or any(
            labels[0].settings.get(k) != v for k, v in TEXT_LABEL_SETTINGS.items())):
        faults.append("settings %s and %s copies, the job's %s and 3" % (
            labels[0].settings, labels[0].copies, TEXT_LABEL_SETTINGS))
    if labels and labels[0].graphics:
        faults.append("text in resident fonts is sent as a graphic")
    return faults


def check_items(ctx, model, info):
    """Barcode items of a label-application job: one B or b command per label, with the item's
    data (EAN and UPC without the check digit, which the printer adds), inside the label."""
    import barcode_items
    if not ctx.has_command(model, 6094):
        return []
    dots_per_mm = round(info["dpi"] / 25.4)
    job = {"document": "Barcode items", "application": True,
           "settings": {"PageWidth": barcode_items.LABEL[0], "PageHeight": barcode_items.LABEL[1]},
           "pages": [{"draw": [barcode_items.item_of(case, dots_per_mm)]}
                     for case in barcode_items.CASES]}
    labels = ctx.print_labels(model, info, job, "items")
    faults = []
    if len(labels) != len(barcode_items.CASES):
        return ["%d labels for %d barcode items" % (len(labels), len(barcode_items.CASES))]
    for label, case in zip(labels, barcode_items.CASES):
        name, _, data, fmt = case
        want = data[:12] if fmt == "EAN13" else data
        got = [b["data"] for b in label.barcodes]
        if got != [want] or label.graphics:
            faults.append("%s: barcode data %r%s, the item's %r" % (
                name, got, " and a graphic" if label.graphics else "", want))
        for b in label.barcodes:
            if not (0 <= b["x"] < label.width and 0 <= b["y"] < label.length):
                faults.append("%s: the barcode starts at %d,%d, off the label" % (name, b["x"],
                                                                                  b["y"]))
    return faults


# Every symbology EPL has a command for, as a barcode item: (name, data, the manual's type
# selection for it, the data the command must carry). EAN and UPC go without their check digit,
# which the printer adds to what it is given; add-ons follow the main digits.
SYMBOLOGIES = [
    ("Code 128", "ABC-123", "1", "ABC-123"), ("Code 128 A", "ABC", "1A", "ABC"),
    ("Code 128 B", "Abc", "1B", "Abc"), ("Code 128 C", "123456", "1C", "123456"),
    ("UCC 128", "0112345678901231", "1E", "0112345678901231"),
    ("SSCC 18", "001234560000000018", "0", "001234560000000018"),
    ("Code 39", "CODE39", "3", "CODE39"), ("Ext Code 39", "Code39", "3", "Code39"),
    ("Code 93", "CODE93", "9", "CODE93"), ("Codabar", "A1234B", "K", "A1234B"),
    ("I2of5", "123456", "2", "123456"), ("ITF 14", "10012345678902", "2", "10012345678902"),
    ("UPC Case", "10012345678902", "2", "10012345678902"),
    ("EAN 13", "5901234123457", "E30", "590123412345"),
    ("Bookland", "9780201379624", "E30", "978020137962"),
    ("EAN 13 2", "590123412345712", "E32", "59012341234512"),
    ("EAN 13 5", "590123412345712345", "E35", "59012341234512345"),
    ("EAN 8", "96385074", "E80", "9638507"), ("EAN 8 2", "9638507412", "E82", "963850712"),
    ("UPC A", "036000291452", "UA0", "03600029145"),
    ("UPC A 5", "03600029145212345", "UA5", "0360002914512345"),
    ("UPC E", "0123457", "UE0", "012345"), ("UPC E 2", "012345712", "UE2", "01234512"),
    ("Postnet 32", "12345", "P", "12345"), ("Planet", "12345678901", "PL", "12345678901"),
    ("MSI", "123456", "M", "123456"), ("Plessy", "123456", "L", "123456"),
]


def check_symbologies(ctx, model, info):
    """One label per symbology: the B command must use the manual's type selection for it and
    carry its data."""
    job = {"document": "EPL symbologies", "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 300},
           "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 70, "h": 15,
                                "module": 2}]} for name, data, _, _ in SYMBOLOGIES]}
    labels = ctx.print_labels(model, info, job, "symbologies")
    if len(labels) != len(SYMBOLOGIES):
        return ["%d labels for %d symbologies" % (len(labels), len(SYMBOLOGIES))]
    faults = []
    for label, (name, _, kind, sent) in zip(labels, SYMBOLOGIES):
        got = [(b["type"], b["data"]) for b in label.barcodes]
        if got != [(kind, sent)] or label.graphics:
            faults.append("%s: %r%s, not type %s with %r" % (
                name, got, " and a graphic" if label.graphics else "", kind, sent))
    return faults


def check_gap(ctx, model, info):
    """A gap the user sets outside the range Q takes (1 mm, 40 mm) must still print on gap
    labels, with a gap Q takes."""
    faults = []
    for gap in (10, 400):
        job = {"document": "EPL gap", "settings": {"PageWidth": 300, "PageHeight": 200,
                                                   "GapLen": gap},
               "pages": [{"draw": [{"rect": [1, 1, 5, 5], "fill": True}]}]}
        try:
            labels = ctx.print_labels(model, info, job, "gap-%d" % gap)
        except epl_check.EplError as fault:
            faults.append("a gap of %.1f mm: %s" % (gap / 10, fault))
            continue
        if [label.settings.get("media") for label in labels] != ["gap"]:
            faults.append("a gap of %.1f mm prints as %r" % (
                gap / 10, [label.settings.get("media") for label in labels]))
    return faults


# The options page (template 203) on a printer of the model: black-mark media with an offset of
# 0.1 inch, direct thermal, bottom first; a label printed with the committed settings must carry
# them.
OPTIONS_SCRIPT = "page 1\nselect 131 Black mark\ntype 106 0.1\npress 115\npress 302\nok\n"


def check_options_page(ctx, model, info):
    script = os.path.join(ctx.work, "options-%s.txt" % model)
    open(script, "w").write(OPTIONS_SCRIPT)
    devmode = os.path.join(ctx.work, "options-%s.dm" % model)
    prn = os.path.join(ctx.work, "options-%s.prn" % model)
    ctx.run(model, ["printer", "add", "Options", "--model", model])
    ctx.run(model, ["sheet", "document", "--printer", "Options", "--script", script, "--out",
                    devmode])
    ctx.run(model, ["print", os.path.join(ctx.jobs_dir, "rect.json"), "--printer", "Options",
                    "--devmode", devmode, "--out", prn])
    labels = family_e2e.parse_file(FAMILY, prn, info)
    want = {"media": "black line", "offset": round(2.54 * info["dpi"] / 25.4),
            "options": {"D"}, "direction": "ZB"}
    got = {k: labels[0].settings.get(k) for k in want} if labels else None
    return [] if got == want else ["the options page's settings print as %s, not %s" % (got,
                                                                                       want)]


FAMILY = family_e2e.Family(
    "EPL", "families/epl.ini", model_info, parse, epl_check.draw, epl_check.EplError,
    checks=(check_text, check_items, check_symbologies, check_options_page, check_gap),
    shapes_only={"rect"})

if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
