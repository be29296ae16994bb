"""End-to-end check of the EPL models: what an application draws must print. Every job in jobs/ is
printed with pellahost on the EPL models in the given orientations; the EPL checker (epl_check,
written from the public EPL2 manual) parses each stream, refusing unknown commands and
out-of-range parameters, and draws each label as the printer builds it. A label of graphics only
must equal the page bitmap the driver received dot for dot; a label with lines, boxes or inverse
areas sent as commands is compared, within one dot, with the reference page the engine draws when
the driver sends everything as graphics (zpl_check's comparisons serve both printer languages).
Then a label-application job of barcode items and a job of text in the resident fonts must print
as B/b and A commands holding the job's data, inside the label; and on every model: graphics
stored in the printer (GM, GG, GK) and the label application's stored page as a form (FS with its
variables, FR and ?) on printers set to store them, an inverse area over a graphic, turned 2D
symbols, MaxiCode's command and peel-off.

The jobs run through family_e2e, the job driver the family runners share.

  epl_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--orientations O ...]
             [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import json
import os
import shutil
import sys

import epl_check
import family_e2e
import hostile_data
import symbology_limits
import zpl_check
from run_e2e import label_margins, print_job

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
# rotation counter-clockwise). The data holds the characters the A command escapes. The two
# magnifications differ, and each way round, so that a pair sent swapped shows.
TEXT_LINES = [("PELLA 42", "3", 2, 1, 4, 4, 0), ('Say "hi" \\ 5', "2", 1, 2, 4, 12, 0),
              ("TURNED", "4", 1, 2, 40, 40, 90), ("BIG", "5", 2, 1, 4, 24, 0)]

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
                "height": cells[f][0] * v / dots + 0.001,
                "width": cells[f][1] * h / dots + 0.001, "rotation": r}
               for t, f, h, v, x, y, r in TEXT_LINES]}]}
    labels = ctx.print_labels(model, info, job, "text")
    faults = []
    texts = labels[0].texts if len(labels) == 1 else []
    if [t["data"] for t in texts] != [line[0] for line in TEXT_LINES]:
        faults.append("text fields %r, the job's %r" % ([t["data"] for t in texts],
                                                        [line[0] for line in TEXT_LINES]))
    for text, line in zip(texts, TEXT_LINES):
        if text["font"] != line[1]:
            faults.append("%r in font %s, the job's %s" % (line[0], text["font"], line[1]))
        if (text["hmul"], text["vmul"]) != (line[2], line[3]):
            faults.append("%r magnified %d across and %d up, the job's %d and %d" % (
                line[0], text["hmul"], text["vmul"], line[2], line[3]))
        if text["rot"] != CLOCKWISE_ROTATION[line[6]]:
            faults.append("%r at rotation %d, not %d for the job's %d degrees" % (
                line[0], text["rot"], CLOCKWISE_ROTATION[line[6]], line[6]))
        if epl_check.outside(labels[0], text["box"]):
            faults.append("%r: its box %s reaches past the label" % (line[0], text["box"]))
        if line[6] == 0 and (abs(text["x"] - line[4] * dots) > 2 or
                             abs(text["y"] - line[5] * dots) > 2):
            faults.append("%r at %d,%d, the job's %.0f,%.0f" % (line[0], text["x"], text["y"],
                                                                line[4] * dots, line[5] * dots))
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
    if not ctx.has_command(model, 6094):
        return []
    job = family_e2e.barcode_items_job(info["dpi"])
    return family_e2e.barcode_items_faults(ctx.print_labels(model, info, job, "items"))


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


# A printer of the model that stores graphics in its memory (GM, recalled with GG); the job gives
# the memory the driver counts stored graphics against (the slot set for graphics, 512 KB).
STORED_GRAPHICS_PRINTER = """[FileInfo]
Base=%s

[ConstParams]
Download=4
MCSlot1=Printer memory,512,8,0
"""


def check_stored_graphics(ctx, model, info):
    """The graphic job on a printer that stores graphics: each label's graphics are stored (GM, a
    PCX image) before the label, recalled with GG in it and deleted (GK) after it, none goes in
    place (GW), and the labels drawn from the stored images equal the pages."""
    data_file = os.path.join(ctx.work, "stored-graphics-%s.ini" % model)
    open(data_file, "w").write(STORED_GRAPHICS_PRINTER % model)
    ctx.run(model, ["printer", "add", "StoredGraphics", "--data-file", data_file])
    job = json.load(open(os.path.join(ctx.jobs_dir, "logo.json")))
    job["settings"].update(MCSlotType1=8, MCSlotSize1=512)
    stem = os.path.join(ctx.work, "logo-stored-%s" % model)
    path = stem + ".json"
    json.dump(job, open(path, "w"))
    shutil.copy(os.path.join(ctx.jobs_dir, job["pages"][0]["draw"][0]["image"]), ctx.work)
    pages = len(job["pages"])
    ctx.run(model, ["print", path, "--printer", "StoredGraphics", "--out", stem + ".prn",
                    "--page-png", stem + "-page"])
    printer = epl_check.Printer()
    with open(stem + ".prn", "rb") as stream:
        labels = epl_check.parse_labels(stream.read(), info["dpi"], info["head"], info["speeds"],
                                        printer)
    if len(labels) != pages:
        return ["%d labels print for %d pages" % (len(labels), pages)]
    faults = []
    for n, label in enumerate(labels, 1):
        if not label.recalled or any(g[0] != "GG" for g in label.graphics):
            faults.append("label %d: graphics %s, not stored ones recalled with GG" % (
                n, [g[0] for g in label.graphics]))
        png = "%s-label-%d.png" % (stem, n)
        epl_check.draw(label).convert("L").point(lambda v: 0 if v else 255).save(png)
        printed = {"png": png, "width": label.width, "height": label.length}
        faults += ["label %d: %s" % (n, f) for f in zpl_check.compare(
            "%s-page-%d.png" % (stem, n), printed, 0, "%s-diff-%d.png" % (stem, n),
            label_margins(path, info["dpi"]), info["head"])]
    if printer.graphics:
        faults.append("graphics left in the printer after the job: %s" % sorted(printer.graphics))
    return faults


# A filled ellipse (sent as a graphic) crossed by an inverse area (an LE line after it): the
# printer reverses the graphic's dots under the line, as the page shows them.
INVERSE_OVER_GRAPHIC = {"document": "EPL inverse area over a graphic",
                        "settings": {"PageWidth": 400, "PageHeight": 250},
                        "pages": [{"draw": [{"ellipse": [4, 4, 24, 14], "fill": True},
                                            {"invert": [2, 8, 34, 5]}]}]}


def check_inverse_over_graphic(ctx, model, info):
    path = os.path.join(ctx.work, "inverse-graphic-%s.json" % model)
    json.dump(INVERSE_OVER_GRAPHIC, open(path, "w"))
    stem = os.path.join(ctx.work, "inverse-graphic-%s" % model)
    error = print_job(ctx.host, model, path, stem, ctx.work)
    if error:
        return [error]
    faults = family_e2e.check_job_print(FAMILY, stem, info, 0, 1, "inverse-graphic", path)
    labels = family_e2e.parse_file(FAMILY, stem + ".prn", info)
    if labels and not (labels[0].graphics and any(s[0] == "LE" for s in labels[0].shapes)):
        faults.append("the job prints without a graphic and an LE line over it")
    return faults


# Two diagonal strokes (graphics) at opposite corners of a label, far apart: GW sends every byte
# it is given, so the paper between them must not go as blank rows or byte columns. Within a
# graphic of 8 x 8 cells that each hold ink, no byte column is blank from top to bottom and no 16
# rows in a row are blank.
APART = {"document": "EPL graphics far apart",
         "settings": {"PageWidth": 800, "PageHeight": 600},
         "pages": [{"draw": [{"line": [3, 4, 12, 16], "width": 0.5},
                             {"line": [62, 44, 74, 56], "width": 0.5}]}]}


def check_graphics_without_paper(ctx, model, info):
    path = os.path.join(ctx.work, "apart-%s.json" % model)
    json.dump(APART, open(path, "w"))
    stem = os.path.join(ctx.work, "apart-%s" % model)
    error = print_job(ctx.host, model, path, stem, ctx.work)
    if error:
        return [error]
    faults = family_e2e.check_job_print(FAMILY, stem, info, 0, 1, "apart", path)
    labels = family_e2e.parse_file(FAMILY, stem + ".prn", info)
    for _kind, x, y, (_width, rows, wbytes, data), _ref in (
            g for label in labels for g in label.graphics if g[0] == "GW"):
        blank_run = longest = 0
        for r in range(rows):
            blank_run = 0 if any(data[r * wbytes:(r + 1) * wbytes]) else blank_run + 1
            longest = max(longest, blank_run)
        if longest >= 16:
            faults.append("GW at %d,%d sends %d blank rows in a row" % (x, y, longest))
        for column in (0, wbytes - 1):
            if not any(data[r * wbytes + column] for r in range(rows)):
                faults.append("GW at %d,%d sends a blank byte column (%d)" % (x, y, column))
    return faults


# Two-dimensional symbols turned a quarter: PDF417 turns with its o option; QR and Data Matrix,
# which b cannot turn, print upright at their rectangle's top-left corner. (name, item fields,
# data, the b type, the rotation the symbol must print in)
TURNED_2D = [("QR", {"barcode": "QR"}, "TURNED QR", "bQ", 0),
             ("Data Matrix", {"barcode": "Data Matrix"}, "TURNED DM", "bD", 0),
             ("PDF417", {"barcode": "PDF417", "security": 2}, "TURNED PDF", "bP", 3)]


def check_turned_2d(ctx, model, info):
    if not ctx.has_command(model, 6094):
        return []
    dots_per_mm = info["dpi"] / 25.4
    job = {"document": "EPL turned 2D", "application": True,
           "settings": {"PageWidth": 600, "PageHeight": 600},
           "pages": [{"draw": [dict(fields, data=data, x=10, y=10, w=30, h=30, rotation=90,
                                    module=max(2, round(dots_per_mm) // 2))]}
                     for _, fields, data, _, _ in TURNED_2D]}
    labels = ctx.print_labels(model, info, job, "turned-2d")
    if len(labels) != len(TURNED_2D):
        return ["%d labels for %d turned symbols" % (len(labels), len(TURNED_2D))]
    faults = []
    for label, (name, _, data, kind, rot) in zip(labels, TURNED_2D):
        got = [(b["type"], b["data"], b["rot"]) for b in label.barcodes]
        if got != [(kind, data, rot)] or label.graphics:
            faults.append("%s: %r, not %r" % (name, got, [(kind, data, rot)]))
            continue
        b = label.barcodes[0]
        # Upright symbols start at the rectangle's top-left corner (10 mm, 10 mm); the turned
        # PDF417 at its own top-left corner, which turns to the rectangle's bottom-left.
        want = (10 * dots_per_mm, 10 * dots_per_mm) if rot == 0 else (10 * dots_per_mm,
                                                                       40 * dots_per_mm)
        if abs(b["x"] - want[0]) > 3 or abs(b["y"] - want[1]) > 3:
            faults.append("%s: at %d,%d, not %.0f,%.0f" % (name, b["x"], b["y"], want[0],
                                                            want[1]))
    return faults


def check_peel_off(ctx, model, info):
    """Peel-off (PeelOff set) runs the label dispenser (O option P); with a cut count the cutter
    wins, as the printer cannot do both."""
    faults = []
    for settings, want in (({"PeelOff": 1}, {"P"}), ({"PeelOff": 1, "Cutter": 1}, {"C"}),
                           ({"PeelOff": 1, "MediaType": 1}, {"P", "D"})):
        job = {"document": "EPL peel-off", "settings": dict(settings, PageWidth=300,
                                                            PageHeight=200),
               "pages": [{"draw": [{"rect": [1, 1, 5, 5], "fill": True}]}]}
        got = [label.settings.get("options")
               for label in ctx.print_labels(model, info, job, "peel")]
        if got != [want]:
            faults.append("settings %s print the options %s, not %s" % (settings, got, want))
    return faults


# A printer of the model that keeps a label's fixed part as a form in its memory (a slot for
# stored pages, flag 16), and a label-application job whose first label stores device text, a
# line and a text bound to a variable; both labels recall the form with their own value.
STORED_FORM_PRINTER = """[FileInfo]
Base=%s

[ConstParams]
Download=4

[MemoryCards]
MCSlot1=RAM,64,16,0
"""
FORM_FIXED = [{"text": "STOCK LABEL", "x": 5, "y": 5, "font": "EPL Font 3", "height": 3,
               "stored": True},
              {"line": [5, 15, 95, 15], "width": 0.5, "stored": True},
              {"text": "ITEM", "x": 5, "y": 20, "font": "EPL Font 3", "height": 3,
               "stored": True, "variable": 1}]
FORM_VALUES = ["ALPHA", "BRAVO"]


def print_stored_form(ctx, model, info, name, pages, height):
    """Prints a label-application job (its pages) on the printer that stores forms; the stream
    and its labels."""
    data_file = os.path.join(ctx.work, "stored-form-%s.ini" % model)
    if not os.path.exists(data_file):
        open(data_file, "w").write(STORED_FORM_PRINTER % model)
        ctx.run(model, ["printer", "add", "StoredForm", "--data-file", data_file])
    job = {"document": "Stored form", "application": True,
           "settings": {"PageWidth": 1000, "PageHeight": height, "MCSlotType1": 16},
           "pages": pages}
    path = os.path.join(ctx.work, "%s-%s.json" % (name, model))
    json.dump(job, open(path, "w"))
    prn = os.path.join(ctx.work, "%s-%s.prn" % (name, model))
    ctx.run(model, ["print", path, "--printer", "StoredForm", "--out", prn])
    with open(prn, "rb") as stream:
        data = stream.read()
    return data, epl_check.parse_labels(data, info["dpi"], info["head"], info["speeds"],
                                        epl_check.Printer())


def check_stored_form(ctx, model, info):
    if not ctx.has_command(model, 6094):
        return []
    data, labels = print_stored_form(
        ctx, model, info, "stored-form",
        [{"variables": [{"id": 1, "name": "ITEM", "value": value}],
          "draw": FORM_FIXED if n == 0 else []} for n, value in enumerate(FORM_VALUES)], 400)
    faults = []
    if data.count(b"\nFS\"") != 1:
        faults.append("the form is stored %d times" % data.count(b"\nFS\""))
    if len(labels) != len(FORM_VALUES):
        return faults + ["%d labels for %d pages" % (len(labels), len(FORM_VALUES))]
    for label, value in zip(labels, FORM_VALUES):
        texts = [t["data"] for t in label.texts]
        if label.form is None or texts != ["STOCK LABEL", value]:
            faults.append("label %s: texts %r%s, not the form's with %r" % (
                value, texts, "" if label.form else " without the form", value))
        if [s[0] for s in label.shapes] != ["LO"] or label.graphics:
            faults.append("label %s: shapes %r and %d graphics, not the form's line" % (
                value, [s[0] for s in label.shapes], len(label.graphics)))
    return faults


def check_many_variables(ctx, model, info):
    """A form with sixteen variables (the manual's V00 to V99, whose lengths together stay within
    1500 bytes): each label prints every variable's own value, the eleventh and later ones' too,
    and gets no value line more than its form takes (which the printer would read as a command,
    such as P11 printing eleven copies)."""
    if not ctx.has_command(model, 6094):
        return []
    fixed = [{"text": "T%d" % k, "x": 5, "y": 5 + 10 * k, "font": "EPL Font 1", "height": 2,
              "stored": True, "variable": k} for k in range(1, 17)]
    pages = [{"variables": [{"id": k, "name": "N%d" % k, "value": "%s%d" % (first, k)}
                            for k in range(1, 17)], "draw": fixed if n == 0 else []}
             for n, first in enumerate("AP")]
    try:
        _, labels = print_stored_form(ctx, model, info, "many-variables", pages, 1800)
    except epl_check.EplError as fault:
        return ["many variables: %s" % fault]
    faults = []
    if len(labels) != 2:
        return ["many variables: %d labels for 2 pages" % len(labels)]
    for label, first in zip(labels, "AP"):
        want = ["%s%d" % (first, k) for k in range(1, 17)]
        texts = [t["data"] for t in label.texts]
        if texts != want:
            faults.append("many variables: label %s prints %r, not %r" % (first, texts, want))
    return faults


# MaxiCode, which the job files cannot draw as an item: the family's command for it expanded with
# the parameters the driver gives it (mode, class of service, country and postal code as numbers,
# the rectangle, rotation), each as (parameters, the mode, postal code, message and the place the
# symbol must print at).
MAXICODE = [
    ({"Flag": 2, "PDFrows": 1, "PDFcolumns": 840, "PDFsecurity": 12345, "Rot": 0},
     (2, "12345", "ZIP 5", 100, 50)),
    ({"Flag": 2, "PDFrows": 1, "PDFcolumns": 840, "PDFsecurity": 123456789, "Rot": 0},
     (2, "123456789", "ZIP 9", 100, 50)),
    ({"Flag": 3, "PDFrows": 7, "PDFcolumns": 276, "PDFsecurity": 10115, "Rot": 0},
     (3, "010115", "MODE 3", 100, 50)),
    # Turned a quarter clockwise (reading downwards): the anchor is the rectangle's top-right.
    ({"Flag": 4, "Rot": 3, "x": 400}, (4, None, "TURNED", 400 - 230, 50)),
    ({"Flag": 5, "Rot": 0}, (4, None, "MODE 5", 100, 50)),
]


def check_maxicode(ctx, model, info):
    faults = []
    for params, (mode, postal, message, x, y) in MAXICODE:
        values = dict(dict(x=100), ID=25, y=50, width=230, height=220, Data=message, **params)
        expanded = ctx.run(model, ["expand", model, "PDF417"] +
                           ["%s=%s" % item for item in values.items()]).stdout
        stream = ("\nq%d\nQ400,24\nR0,0\nN\n" % info["head"] + expanded + "P1\n").encode()
        try:
            got = epl_check.parse_labels(
                stream, info["dpi"], info["head"], info["speeds"])[0].barcodes
        except epl_check.EplError as fault:
            faults.append("%s: %s" % (message, fault))
            continue
        want = [("bM", mode, postal, message, x, y)]
        got = [(b["type"], b["mode"], b.get("postal"), b["data"], b["x"], b["y"]) for b in got]
        if got != want:
            faults.append("%r print as %r, not %r" % (params, got, want))
    return faults


# Data holding the language's own framing bytes and command characters (hostile_data.py).
check_hostile_data = hostile_data.family_check("EPL", "EPL Font 3")

FAMILY = family_e2e.Family(
    "EPL", "families/epl.ini", model_info, parse, epl_check.draw, epl_check.EplError,
    checks=(family_e2e.readable_line_check(
                ["EAN-13", "UPC-A", "Code 128", "Code 39"]),
            family_e2e.application_variables_check("EPL Font 3", 3),
            family_e2e.turned_text_check("EPL Font 3", 2.5),
            check_text, check_items, check_symbologies, check_options_page, check_gap,
            check_stored_graphics, check_stored_form, check_many_variables,
            check_inverse_over_graphic, check_graphics_without_paper, check_turned_2d,
            check_maxicode, check_peel_off, symbology_limits.family_check(),
            check_hostile_data),
    shapes_only={"rect"})

if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
