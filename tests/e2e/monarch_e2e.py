"""End-to-end check of the Monarch models: what an application draws must print. Every job in
jobs/ is printed with pellahost on the MPCL models in the given orientations; the MPCL checker
(monarch_check, written from the public MPCL packet reference and graphics manuals) parses each
stream, refusing unknown packets and fields and out-of-range parameters, and draws each label as
the printer builds it, and family_e2e compares it with the page the driver received. Then a job
of text in the resident fonts, a label-application job of barcode items and one label per
symbology must print as format fields holding the job's data, inside the label, a job of RFID
items as the RFID data field of the tag's EPC, and each character written as a tilde code as the
job's text.

  monarch_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...]
                 [--orientations O ...] [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import json
import os
import subprocess
import sys

import family_e2e
import hostile_data
import monarch_check
import symbology_limits

# The print heads in dots across by resolution (the format's column range).
HEAD_DOTS = {203: 832, 300: 1248}


def model_info(dpi, _text):
    return {"dpi": dpi, "head": HEAD_DOTS[dpi]}


def parse(stream, info):
    return monarch_check.parse_labels(stream, info["dpi"])


# Text in the resident fonts: (text, font, width and height magnification, x mm, y mm, rotation
# counter-clockwise). The two magnifications differ, each way round, so that a pair sent
# swapped shows.
TEXT_LINES = [("PELLA 42", 1, 2, 1, 4, 4, 0), ("Mixed ~Case^ \"7\"", 2, 1, 2, 4, 12, 0),
              ("TURNED", 3, 1, 2, 40, 40, 90), ("BIG", 4, 1, 2, 4, 24, 0)]
FONT_NAMES = {1: "Monarch Standard", 2: "Monarch Reduced", 3: "Monarch Bold", 4: "Monarch OCRA"}
# The field rotation for the job's counter-clockwise degrees.
ROTATION = {0: 0, 90: 1, 180: 2, 270: 3}
TEXT_SETTINGS = {"Cutter": 1, "Darkness": 20, "Speed": 6, "Quantity": 3, "XOffset": 5,
                 "PageWidth": 600, "PageHeight": 500}
# The label's settings: XOffset is 0.5 mm, the margin adjustment in dots.
TEXT_LABEL_SETTINGS = {"contrast": 200, "speed": 60, "print_adj": 0, "feed": 0, "cut": 1,
                       "cut_mult": 1}


def check_text(ctx, model, info):
    """Text in the resident fonts prints as constant text fields with the job's data (the packet's
    own characters as tilde codes), font, rotation and place (the lower left corner of the first
    cell, rows counted up the label), with the job's settings in the print control packet and the
    batch."""
    cells = monarch_check.FONT_CELLS[info["dpi"]]
    dots = info["dpi"] / 25.4
    job = {"document": "MPCL device text", "settings": TEXT_SETTINGS,
           "pages": [{"draw": [
               {"text": t, "x": x, "y": y, "font": FONT_NAMES[f],
                "height": cells[f][0] * v / dots + 0.001,
                "width": cells[f][1] * h / dots + 0.001, "rotation": r}
               for t, f, h, v, x, y, r in TEXT_LINES]}]}
    labels = ctx.print_labels(model, info, job, "text")
    texts = labels[0].texts if len(labels) == 1 else []
    if [t["data"] for t in texts] != [line[0] for line in TEXT_LINES]:
        return ["text fields %r, the job's %r" % ([t["data"] for t in texts],
                                                  [line[0] for line in TEXT_LINES])]
    label, faults = labels[0], []
    for text, line in zip(texts, TEXT_LINES):
        if (text["font"], text["wmag"], text["hmag"]) != line[1:4]:
            faults.append("%r in font %d, %d across and %d up, the job's %d, %d and %d" % (
                line[0], text["font"], text["wmag"], text["hmag"], line[1], line[2], line[3]))
        if text["rot"] != ROTATION[line[6]]:
            faults.append("%r at rotation %d, not %d for the job's %d degrees" % (
                line[0], text["rot"], ROTATION[line[6]], line[6]))
        if monarch_check.outside(label, text["box"]):
            faults.append("%r: its box %s reaches past the label" % (line[0], text["box"]))
        # Upright text: its cell's top at the job's y, counted down from the label's top.
        top = label.length - text["box"][3]
        if line[6] == 0 and (abs(text["x"] - line[4] * dots) > 1 or
                             abs(top - line[5] * dots) > 1):
            faults.append("%r with its top left at %d,%d, the job's %.0f,%.0f" % (
                line[0], text["x"], top, line[4] * dots, line[5] * dots))
    want = dict(TEXT_LABEL_SETTINGS, margin_adj=round(0.5 * dots))
    if label.settings != want or label.quantity != 3:
        faults.append("settings %s and quantity %s, the job's %s and 3" % (
            label.settings, label.quantity, want))
    if label.graphics:
        faults.append("text in resident fonts is sent as a graphic")
    return faults


def check_items(ctx, model, info):
    """Barcode items of a label-application job (the linear ones: MPCL's two-dimensional codes
    are not offered): one bar code field per label with the item's data, inside the label."""
    import barcode_items
    if not ctx.has_command(model, 6094):
        return []
    cases = [c for c in barcode_items.CASES if c[0] not in barcode_items.TWO_DIMENSIONAL]
    labels = ctx.print_labels(model, info, family_e2e.barcode_items_job(info["dpi"], cases),
                              "items")
    # EAN and UPC fields are fixed-length with their check digit: the item's data as it is.
    return family_e2e.barcode_items_faults(labels, want=lambda data, _fmt: data, cases=cases)


# Every symbology the family offers, as a barcode item: (name, data, the manual's bar code font,
# the data the field must carry: EAN and UPC fields are fixed-length with their check digit).
SYMBOLOGIES = [
    ("Code 128", "ABC-123", "CODE128", "ABC-123"), ("Code 39", "CODE39", "CODE39", "CODE39"),
    ("Codabar", "A1234B", "CODABAR", "A1234B"), ("I2of5", "123456", "I2OF5", "123456"),
    ("EAN 13", "5901234123457", "EAN13", "5901234123457"),
    ("EAN 8", "96385074", "EAN8", "96385074"),
    ("UPC A", "036000291452", "UPCA", "036000291452"), ("UPC E", "0123457", "UPCE", "0123457"),
]


def check_symbologies(ctx, model, info):
    """One label per symbology: the field must use the manual's bar code font for it and carry
    its data."""
    return family_e2e.symbology_labels(ctx, model, info, "MPCL symbologies", SYMBOLOGIES,
                                       height=15)[1]


# Every byte the driver writes as a tilde code inside a string (the quote that ends it, the
# immediate command caret, the tilde and the acute accent), each before a digit that a code of
# fewer than three digits would take in: (the job's text, whether a Code 128 can carry it).
ESCAPED = [('"1', True), ("^2", True), ("~3", True), ("\u00b44", False)]


def check_escapes(ctx, model, info):
    """One label per escaped byte: its constant text field, and its Code 128's fixed data where
    the symbology holds the byte, must read back as the job's text."""
    job = {"document": "MPCL escapes", "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 300},
           "pages": [{"draw": [{"text": "A" + text, "x": 5, "y": 5, "font": "Monarch Standard",
                                "height": 3}] +
                              ([{"barcode": "Code 128", "data": "A" + text, "x": 5, "y": 12,
                                 "w": 50, "h": 10, "module": 2}] if code128 else [])}
                     for text, code128 in ESCAPED]}
    labels = ctx.print_labels(model, info, job, "escapes")
    got = [([t["data"] for t in label.texts], [b["data"] for b in label.barcodes])
           for label in labels]
    want = [(["A" + text], ["A" + text] if code128 else []) for text, code128 in ESCAPED]
    return [] if got == want else ["texts and bar code data %r, not %r" % (got, want)]


# An SGTIN-96 EPC, sent as the tag's six word blocks.
EPC = "3074257BF7194E4000001A85"


def rfid_job(pages):
    return {"document": "MPCL RFID", "application": True,
            "settings": {"PageWidth": 800, "PageHeight": 300},
            "pages": [{"draw": [{"rfid": {"ID": 1, "blocks": page}},
                                {"text": "RFID LABEL", "x": 5, "y": 5,
                                 "font": "Monarch Standard", "height": 3}]} for page in pages]}


def check_rfid(ctx, model, info):
    """RFID items of a label-application job: the EPC sent as six consecutive blocks of the tag's
    two bytes, or as one block longer than that, is one RFID data field with the whole EPC; the
    label's text still prints. The printer writes whole EPCs only: blocks that make less than
    the EPC (half of it, or blocks one byte short of the tag's) fail the job, which writes
    nothing, rather than print the label with its tag unwritten."""
    blocks = [{"offset": i, "hex": EPC[4 * i:4 * i + 4]} for i in range(6)]
    labels = ctx.print_labels(model, info, rfid_job([blocks, [{"offset": 0, "hex": EPC}]]),
                              "rfid")
    got = [(label.rfid, [t["data"] for t in label.texts]) for label in labels]
    want = [([EPC], ["RFID LABEL"]), ([EPC], ["RFID LABEL"])]
    faults = [] if got == want else ["RFID fields and texts %r, not %r" % (got, want)]
    short = [{"offset": i, "hex": EPC[4 * i:4 * i + 2]} for i in range(6)]
    for name, page in (("half the EPC", blocks[:3]), ("blocks one byte short", short)):
        path = os.path.join(ctx.work, "rfid-refused-%s.json" % model)
        prn = os.path.join(ctx.work, "rfid-refused-%s.prn" % model)
        if os.path.exists(prn):
            os.remove(prn)
        with open(path, "w") as out:
            json.dump(rfid_job([page]), out)
        done = subprocess.run([ctx.host, "print", path, "--model", model, "--out", prn],
                              capture_output=True, text=True, env=ctx.env(model), cwd=ctx.work)
        if done.returncode == 0 or os.path.exists(prn):
            faults.append("%s: the job printed" % name)
        if "RFID write" not in done.stdout + done.stderr:
            faults.append("%s: the failure does not say why: %r" % (name, done.stderr[-300:]))
    return faults


def check_text_under_inverse(ctx, model, info):
    """An inverse area over text the printer draws: MPCL has no inverse field and would print the
    text black over the area's graphic, so the area is refused and the job fails, naming it. Text
    drawn over an area already inverted prints as drawn (black)."""
    text = {"text": "WHITE", "x": 5, "y": 5, "font": FONT_NAMES[1], "height": 3}
    area = {"invert": [2, 2, 40, 10]}
    faults = []
    labels = ctx.print_labels(model, info, {"document": "MPCL text over an inverse area",
                                            "pages": [{"draw": [area, text]}]}, "text-over")
    if [t["data"] for label in labels for t in label.texts] != ["WHITE"]:
        faults.append("text over an inverse area: %r" % [label.texts for label in labels])
    try:
        ctx.print_labels(model, info, {"document": "MPCL inverse area over text",
                                       "pages": [{"draw": [text, area]}]}, "text-under")
        faults.append("an inverse area over device text printed")
    except RuntimeError as failure:
        said = ("pages[0].draw[1]: the area was not inverted: the printer cannot reverse what "
                "it draws under it (error 50)")
        if said not in str(failure):
            faults.append("inverse area over text: %r not said in %s" % (said, failure))
    return faults


FAMILY = family_e2e.Family(
    "MPCL", "families/monarch.ini", model_info, parse, monarch_check.draw,
    monarch_check.MonarchError,
    checks=[family_e2e.application_variables_check("Monarch Standard", 3),
            family_e2e.readable_line_check(
                ["EAN-13", "UPC-A", "Code 128", "Code 39"], size=(600, 400)),
            family_e2e.turned_text_check("Monarch Standard", 2.7, family_e2e.rows_up_box),
            check_text, check_items, check_symbologies, check_rfid, check_escapes,
            check_text_under_inverse, symbology_limits.family_check(),
            hostile_data.family_check("MPCL", "Monarch Standard",
                                      data_of=lambda field: field["data"])],
    shapes_only=["rect"])


if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
