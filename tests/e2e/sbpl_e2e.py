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

import json
import os
import re
import shutil
import sys

import family_e2e
import hostile_data
import sbpl_check
import symbology_limits

# The heads of the reference's printers in dots across by dots per millimetre (104 mm at 8, 12
# and 24) and the speed codes ESC CS takes.
HEAD_DOTS = {8: 832, 12: 1248, 24: 2496}
SPEEDS = range(1, 15)
# The printer types of the desktop printers, whose reference sets the print mode per job (ESC PM).
DESKTOP_TYPES = {3, 4}


def model_info(dpi, text):
    """A model's resolution and the fonts its file lists; the head and the speeds are the
    reference's, not the definition's."""
    fonts = re.findall(r"^Font\d+=Font (\w+),", text, re.M)
    kind = re.search(r"^PrinterType=(\d+)", text, re.M)
    return {"dpi": dpi, "head": HEAD_DOTS[sbpl_check.dots_per_mm(dpi)], "speeds": SPEEDS,
            "fonts": fonts, "desktop": bool(kind) and int(kind.group(1)) in DESKTOP_TYPES}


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
# Text lines: (text, font, horizontal and vertical enlargement, x mm, y mm, rotation
# counter-clockwise); each model prints the lines of the fonts it has. The enlargements differ,
# each way round, so that a pair sent swapped shows.
TEXT_LINES = [("PELLA 42", 0, 2, 1, 4, 4, 0), ("Label 7", 1, 1, 2, 4, 12, 0),
              ("TURNED", 2, 1, 2, 40, 50, 90), ("BIG", 3, 2, 1, 4, 24, 0),
              ("OCR 123", -1, 1, 1, 4, 40, 0)]


# The gap the printer leaves after each character by default, in dots.
PITCH = 2


def check_text(ctx, model, info):
    fonts = dict(sbpl_check.FIXED_FONTS,
                 **sbpl_check.OCR_FONTS[sbpl_check.dots_per_mm(info["dpi"])])
    dots = info["dpi"] / 25.4
    lines = [(t, info["fonts"][f], h, v, x, y, r) for t, f, h, v, x, y, r in TEXT_LINES]
    job = {"document": "SBPL device text",
           "settings": dict(TEXT_SETTINGS, PageWidth=600, PageHeight=500),
           "pages": [{"draw": [
               {"text": t, "x": x, "y": y,
                "font": "SBPL " + ("OCR-B" if f == "OB" else "OCR-A" if f == "OA" else f),
                "height": fonts[f][1] * v / dots + 0.001,
                "width": (fonts[f][0] + PITCH) * h / dots + 0.001, "rotation": r}
               for t, f, h, v, x, y, r in lines]}]}
    labels = ctx.print_labels(model, info, job, "text")
    faults = []
    texts = labels[0].texts if len(labels) == 1 else []
    if [t["data"] for t in texts] != [line[0] for line in lines]:
        faults.append("text fields %r, the job's %r" % ([t["data"] for t in texts],
                                                        [line[0] for line in lines]))
    for text, (data, font, across, up, x, y, rotation) in zip(texts, lines):
        if text["font"] != font:
            faults.append("%r in font %s, the job's %s" % (data, text["font"], font))
        if (text["hexp"], text["vexp"]) != (across, up):
            faults.append("%r enlarged %d across and %d up, the job's %d and %d" % (
                data, text["hexp"], text["vexp"], across, up))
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
# The EAN and UPC symbologies with an add-on: the data is the main symbol's digits with its check
# digit, then the add-on's; the main symbol goes as above and the add-on's digits in ESC B with
# symbol F beside it: (name, data, main symbol, its data, add-on, modules of the main symbol).
ADD_ONS = [
    ("EAN 13 2", "590123412345712", "3", "590123412345", "12", 95),
    ("EAN 13 5", "590123412345712345", "3", "590123412345", "12345", 95),
    ("Bookland 2", "978020137962421", "3", "978020137962", "21", 95),
    ("Bookland 5", "978020137962490000", "3", "978020137962", "90000", 95),
    ("UPC A 2", "03600029145242", "3", "003600029145", "42", 95),
    ("UPC A 5", "03600029145251995", "3", "003600029145", "51995", 95),
    ("EAN 8 2", "9638507412", "4", "9638507", "12", 67),
    ("EAN 8 5", "9638507412345", "4", "9638507", "12345", 67),
    ("UPC E 2", "012345712", "E", "012345", "12", 51),
    ("UPC E 5", "012345712345", "E", "012345", "12345", 51),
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


def check_add_ons(ctx, model, info):
    """One label per symbology with an add-on: the main symbol with its data, and the add-on
    with its digits on the same line, 7 to 12 modules past the main symbol's end; with too few
    add-on digits, the main symbol alone."""
    job = {"document": "SBPL add-ons", "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 400},
           "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 60, "h": 25,
                                "module": 2}]} for name, data, _, _, _, _ in ADD_ONS]}
    labels = ctx.print_labels(model, info, job, "add-ons")
    if len(labels) != len(ADD_ONS):
        return ["%d labels for %d add-on symbologies" % (len(labels), len(ADD_ONS))]
    faults = []
    for label, (name, _, kind, sent, add_on, modules) in zip(labels, ADD_ONS):
        got = [(b["type"], b["data"]) for b in label.barcodes]
        want = [(kind, sent)] + ([("F", add_on)] if add_on else [])
        if got != want or label.graphics:
            faults.append("%s: %r%s, not %r" % (name, got, " and a graphic" if label.graphics
                                                  else "", want))
            continue
        if not add_on:
            continue
        main, extra = label.barcodes
        gap = (extra["x"] - main["x"]) / main["narrow"] - modules
        if extra["y"] != main["y"] or not 7 <= gap <= 12:
            faults.append("%s: the add-on at %d,%d, the main symbol at %d,%d (%s modules apart)"
                          % (name, extra["x"], extra["y"], main["x"], main["y"], gap))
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


# Job settings of the label output and what the label must carry: the labels between two cuts
# (ESC ~A, none without a cut) and, on the desktop models, the print mode (ESC PM). A cut wins
# over the dispenser; the whole batch of a cut per batch is its count.
OUTPUT_CASES = [
    ({}, None, "tear-off"),
    ({"Cutter": 2, "Quantity": 4}, 2, "cut"),
    ({"BatchCut": 1, "Quantity": 5}, 5, "cut"),
    ({"Switch3": 1}, None, "dispense"),
    ({"PeelOff": 10}, None, "dispense"),
    ({"Cutter": 3, "Switch3": 1}, 3, "cut"),
]


def check_output(ctx, model, info):
    """Cutter, peel-off and tear-off from the job settings reach the stream."""
    faults = []
    for settings, cut, mode in OUTPUT_CASES:
        job = {"document": "SBPL output", "settings": dict(settings, PageWidth=300, PageHeight=200),
               "pages": [{"draw": [{"rect": [1, 1, 5, 5], "fill": True}]}]}
        labels = ctx.print_labels(model, info, job, "output")
        want = (cut, mode if info["desktop"] else None)
        got = [(label.cut, label.settings.get("print mode")) for label in labels]
        if got != [want]:
            faults.append("settings %s print as %r, not %r" % (settings, got, [want]))
    return faults


# The options page (template 200): continuous media, a cut every 3 labels, peel-off without a
# cut, darkness and speed left to the printer; a label printed with the committed settings must
# carry them. Then the cut taken off again: the peel-off chosen on the page prints. Then gap
# labels, a cut after the batch (its one label), tear-off and the offsets of the base reference
# point (in inches, the page's unit; "reference" in inches here, in dots on the label).
OPTIONS_SCRIPTS = [
    ("template 200\npress 104\npress 302\ntype 304 3\npress 173\npress 179\nok\n",
     {"sensor": "continuous", "darkness": None, "cut": 3, "print mode": "cut",
      "reference": (0, 0)}),
    ("template 200\npress 103\npress 303\npress 173\ncheck 179 0\nok\n",
     {"sensor": "eye mark", "darkness": 3, "cut": None, "print mode": "dispense",
      "reference": (0, 0)}),
    ("template 200\npress 104\npress 102\npress 302\ntype 304 4\npress 301\npress 172\n"
     "type 118 1\ntype 119 0.5\nok\n",
     {"sensor": "gap", "darkness": 3, "cut": 1, "print mode": "cut", "reference": (1, 0.5)}),
]


def _printed_option(label, key):
    if key == "cut":
        return label.cut
    if key == "reference":
        return label.reference
    return label.settings.get(key)


def check_options_page(ctx, model, info):
    faults = []
    ctx.run(model, ["printer", "add", "Options", "--model", model])
    for number, (script_text, want) in enumerate(OPTIONS_SCRIPTS):
        script = os.path.join(ctx.work, "options-%s-%d.txt" % (model, number))
        if not info["desktop"]:
            # The tear-off/peel-off choice is off where the printer keeps its own print mode.
            script_text = "".join(line for line in script_text.splitlines(True)
                                  if line.strip() not in ("press 172", "press 173"))
        open(script, "w").write(script_text)
        devmode = os.path.join(ctx.work, "options-%s-%d.dm" % (model, number))
        prn = os.path.join(ctx.work, "options-%s-%d.prn" % (model, number))
        ctx.run(model, ["sheet", "document", "--printer", "Options", "--script", script,
                        "--out", devmode])
        ctx.run(model, ["print", os.path.join(ctx.jobs_dir, "rect.json"), "--printer", "Options",
                        "--devmode", devmode, "--out", prn])
        labels = family_e2e.parse_file(FAMILY, prn, info)
        want = dict(want, reference=tuple(inches * info["dpi"] for inches in want["reference"]))
        if not info["desktop"]:
            want = dict(want, **{"print mode": None})
        got = {k: _printed_option(labels[0], k) for k in want} if labels else None
        # The offsets pass through 0.1 mm on their way to dots: less than a dot either way.
        if got and all(abs(g - w) < 1 for g, w in zip(got["reference"], want["reference"])):
            got["reference"] = want["reference"]
        if got != want:
            faults.append("the options page's settings print as %s, not %s" % (got, want))
    return faults


# A printer of the model set to store graphics in its expanded memory before the label.
STORED_GRAPHICS_PRINTER = """[FileInfo]
Base=%s

[ConstParams]
Download=3
"""


def check_stored_graphics(ctx, model, info):
    """The graphic job on a printer that stores graphics: each graphic is stored (ESC GI, in a
    stream of its own) before the label and recalled in it (ESC GR), none goes in place, and the
    labels drawn from the stored images equal the pages."""
    data_file = os.path.join(ctx.work, "stored-graphics-%s.ini" % model)
    open(data_file, "w").write(STORED_GRAPHICS_PRINTER % model)
    ctx.run(model, ["printer", "add", "StoredGraphics", "--data-file", data_file])
    job = json.load(open(os.path.join(ctx.jobs_dir, "logo.json")))
    stem = os.path.join(ctx.work, "logo-stored-%s" % model)
    json.dump(job, open(stem + ".json", "w"))
    shutil.copy(os.path.join(ctx.jobs_dir, job["pages"][0]["draw"][0]["image"]), ctx.work)
    ctx.run(model, ["print", stem + ".json", "--printer", "StoredGraphics", "--out",
                    stem + ".prn", "--page-png", stem + "-page"])
    faults = family_e2e.check_job_print(FAMILY, stem, info, 0, len(job["pages"]), "logo",
                                        stem + ".json")
    labels = family_e2e.parse_file(FAMILY, stem + ".prn", info)
    # Stored graphics go as hexadecimal rows: no raw binary (ESC GB or ESC GIB), so no ESC ##
    # that a bidirectional port would escape.
    stream = open(stem + ".prn", "rb").read()
    if re.search(rb"\x1bGI?B", stream) or b"\x1b##" in stream:
        faults.append("the stored graphics go as raw binary")
    for n, label in enumerate(labels, 1):
        if not label.recalled or len(label.graphics) != len(label.recalled):
            faults.append("label %d: %d graphics, %d of them recalled from the memory" % (
                n, len(label.graphics), len(label.recalled)))
    return faults


# Data holding the language's own framing bytes and command characters (hostile_data.py).
def barcode_data(field):
    """A barcode's data: Code 128 (G) read from SBPL's notation."""
    return code128_text(field["data"]) if field.get("type") == "G" else field["data"]


check_hostile_data = hostile_data.family_check(
    "SBPL", lambda info: "SBPL " + info["fonts"][0], data_of=barcode_data)

FAMILY = family_e2e.Family(
    "SBPL", "families/sbpl.ini", model_info, parse, sbpl_check.draw, sbpl_check.SbplError,
    checks=(family_e2e.application_variables_check("SBPL OCR-B", 3),
            family_e2e.readable_line_check(
                ["EAN-13", "UPC-A", "Code 128", "Code 39"]),
            family_e2e.turned_text_check("SBPL OCR-B", 3),
            check_text, check_items, check_symbologies, check_add_ons, check_media, check_output,
            check_options_page, check_stored_graphics, check_hostile_data,
            symbology_limits.family_check(data_of=barcode_data)), shapes_only={"rect"})

if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
