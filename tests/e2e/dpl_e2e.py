"""End-to-end check of the DPL models: what an application draws must print. Every job in jobs/ is
printed with pellahost on the DPL models in the given orientations; the DPL checker (dpl_check,
written from the public DPL programmer's manual) parses each stream, refusing unknown commands and
out-of-range fields, and draws each label as the printer builds it, and family_e2e compares it
with the page the driver received. Then a job of text in the resident fonts, a label-application
job of barcode items and one label per symbology (add-ons included) must print as format records
holding the job's data, inside the label; Code 128 barcode fonts (symbol values) as Code 128
records that encode their text; MaxiCode's command as the manual's record; peel-off as the
present sensor.

DPL senses where a gap or black-mark label ends, so the label's length comes from the job (its
page and margins in dots, as the driver converts them), as the printer takes it from the media.

  dpl_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--orientations O ...]
             [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import json
import sys

import dpl_check
import family_e2e
import hostile_data
import run_e2e
import symbology_limits
import zpl_check

# The print heads in dots across by resolution: 4.1 inches at 203, 300 and 406 dpi; the 600-dpi
# model's head is as wide as one row of a stored image reaches (255 bytes).
HEAD_DOTS = {203: 832, 300: 1248, 406: 1660, 600: 2032}
# The job settings the family's definition defaults to (0.1 mm).
DEFAULT_PAGE = {"PageWidth": 1016, "PageHeight": 1524}


def model_info(dpi, _text):
    return {"dpi": dpi, "head": HEAD_DOTS[dpi], "length": None}


def label_size(settings, dpi):
    """The label's width and length in dots, converted as the driver converts them: the job's
    page size is the label's in the printer's axes whichever way the page turns (its margins lie
    inside it)."""
    s = dict(DEFAULT_PAGE, **settings)
    return run_e2e.to_dots(s["PageWidth"], dpi), run_e2e.to_dots(s["PageHeight"], dpi)


def label_length(settings, dpi):
    return label_size(settings, dpi)[1]


def job_info(info, job_path):
    settings = json.load(open(job_path, encoding="utf-8")).get("settings", {})
    width, length = label_size(settings, info["dpi"])
    return dict(info, width=width, length=length, margins=any(
        settings.get(side + "Margin", 0) for side in ("Left", "Top", "Right", "Bottom")))


def grid_tolerance(dpi):
    """How far a shape's edge may lie from the page's, in dots: one dot, as for every language,
    and half a hundredth of an inch more, since DPL places and sizes shapes on the hundredths
    grid (2.03 dots at 203 dpi, 6 at 600 dpi); rounded down, so that a shape a whole step off
    still fails where a step is more than two dots."""
    return 1 + dpi // 200


def _within(expected, printed, tolerance):
    """The dots of expected with no dot of printed within tolerance dots (a square around)."""
    from PIL import ImageChops, ImageFilter
    grown = printed.convert("L").filter(ImageFilter.MaxFilter(2 * tolerance + 1)).point(
        lambda v: 255 if v else 0).convert("1")
    return ImageChops.logical_and(expected, ImageChops.invert(grown))


def _compare_within(page_png, label, orientation, diff_png, margins, head, tolerance):
    from PIL import Image
    expected, _, _ = zpl_check._placed(zpl_check.ink(Image.open(page_png)), label, orientation,
                                       margins, head)
    printed = zpl_check.ink(Image.open(label["png"]))
    if printed.size != expected.size:
        return ["the drawn label is %dx%d, not %dx%d" % (printed.width, printed.height,
                                                         expected.width, expected.height)]
    missing = _within(expected, printed, tolerance)
    extra = _within(printed, expected, tolerance)
    if not missing.getbbox() and not extra.getbbox():
        return []
    zpl_check.save_diff(expected, printed, missing, extra, diff_png)
    return ["%d of the page's ink dots have no printed dot within %d dots (within %s), %d printed "
            "dots have no page ink within %d dots (within %s); diff: %s"
            % (sum(1 for v in missing.getdata() if v), tolerance, missing.getbbox(),
               sum(1 for v in extra.getdata() if v), tolerance, extra.getbbox(), diff_png)]


def compare_shapes(reference_png, label, orientation, _fields, diff_png, margins, head, info):
    """A label with lines and boxes against the reference page, within the grid's tolerance."""
    return _compare_within(reference_png, label, orientation, diff_png, margins, head,
                           grid_tolerance(info["dpi"]))


def compare(page_png, label, orientation, diff_png, margins, head, info):
    """A label of graphics only against the page: dot for dot where the box grid lands every
    hundredth on the dot the printer rounds it to (203, 300 and 600 dpi). At 406 dpi three
    hundredths of each inch land a dot away, so within one dot; and a label with margins is moved
    by offsets in whole hundredths, so within half a hundredth."""
    if info.get("margins"):
        return _compare_within(page_png, label, orientation, diff_png, margins, head,
                               (info["dpi"] + 100) // 200)
    if info["dpi"] == 406:
        return _compare_within(page_png, label, orientation, diff_png, margins, head, 1)
    return zpl_check.compare(page_png, label, orientation, diff_png, margins, head)


def parse(stream, info):
    return dpl_check.parse_labels(stream, info["dpi"], info["head"], info["length"],
                                  width_dots=info.get("width"))


def print_labels(ctx, model, info, job, name):
    width, length = label_size(job["settings"], info["dpi"])
    return ctx.print_labels(model, dict(info, width=width, length=length), job, name)


# Text in the resident fonts: (text, font, height multiplier, x mm, y mm, rotation
# counter-clockwise).
TEXT_LINES = [("PELLA 42", "2", 2, 1, 4, 4, 0), ("Mixed Case 7", "1", 1, 2, 4, 12, 0),
              ("TURNED", "4", 1, 2, 40, 40, 90), ("BIG", "6", 2, 1, 4, 24, 0)]
# The record's rotation for the job's counter-clockwise degrees.
ROTATION = {0: 1, 90: 2, 180: 3, 270: 4}
TEXT_SETTINGS = {"SensorType": 1, "Cutter": 1, "Darkness": 15, "Speed": 3, "Quantity": 3,
                 "PageWidth": 600, "PageHeight": 500}
TEXT_LABEL_SETTINGS = {"sensor": "mark", "heat": 15, "speed": 3, "switch": 1}


def check_text(ctx, model, info):
    """Text in the resident fonts prints as bitmapped font records with the job's data, font,
    rotation and place (the lower left corner of the first cell, rows counted up the label)."""
    cells = dpl_check.FONT_CELLS[info["dpi"]]
    dots = info["dpi"] / 25.4
    job = {"document": "DPL device text", "settings": TEXT_SETTINGS,
           "pages": [{"draw": [
               {"text": t, "x": x, "y": y, "font": "DPL Font " + f,
                "height": cells[int(f)][0] * v / dots + 0.001,
                "width": (cells[int(f)][1] + cells[int(f)][2]) * h / dots + 0.001, "rotation": r}
               for t, f, h, v, x, y, r in TEXT_LINES]}]}
    labels = print_labels(ctx, model, info, job, "text")
    faults = []
    texts = labels[0].texts if len(labels) == 1 else []
    if [t["data"] for t in texts] != [line[0] for line in TEXT_LINES]:
        return ["text fields %r, the job's %r" % ([t["data"] for t in texts],
                                                  [line[0] for line in TEXT_LINES])]
    label = labels[0]
    grid = info["dpi"] / 100  # the dots of one hundredth of an inch
    for text, line in zip(texts, TEXT_LINES):
        if text["font"] != line[1]:
            faults.append("%r in font %s, the job's %s" % (line[0], text["font"], line[1]))
        if (text["wmul"], text["hmul"]) != (line[2], line[3]):
            faults.append("%r magnified %d across and %d up, the job's %d and %d" % (
                line[0], text["wmul"], text["hmul"], line[2], line[3]))
        if text["rot"] != ROTATION[line[6]]:
            faults.append("%r at rotation %d, not %d for the job's %d degrees" % (
                line[0], text["rot"], ROTATION[line[6]], line[6]))
        if dpl_check.outside(label, text["box"]):
            faults.append("%r: its box %s reaches past the label" % (line[0], text["box"]))
        # Upright text: its cell's top at the job's y, counted down from the label's top.
        top = label.length - text["box"][3]
        if line[6] == 0 and (abs(text["x"] - line[4] * dots) > grid or
                             abs(top - line[5] * dots) > grid):
            faults.append("%r with its top left at %d,%d, the job's %.0f,%.0f" % (
                line[0], text["x"], top, line[4] * dots, line[5] * dots))
    got = {k: label.settings.get(k) for k in TEXT_LABEL_SETTINGS}
    if got != TEXT_LABEL_SETTINGS or label.quantity != 3:
        faults.append("settings %s and quantity %s, the job's %s and 3" % (
            got, label.quantity, TEXT_LABEL_SETTINGS))
    if label.graphics:
        faults.append("text in resident fonts is sent as a graphic")
    return faults


def check_items(ctx, model, info):
    """Barcode items of a label-application job: one barcode record per label with the item's
    data, inside the label."""
    if not ctx.has_command(model, 6094):
        return []
    job = family_e2e.barcode_items_job(info["dpi"])
    # What a record encodes: Code 128's data carries its subset letter before the text.
    return family_e2e.barcode_items_faults(print_labels(ctx, model, info, job, "items"),
                                           data_of=lambda b: b.get("text", b["data"]))


# Every symbology the family offers, as a barcode item: (name, data, the records it must print as:
# the manual's barcode letter without the interpretation line and what the record encodes). EAN
# and UPC go without their check digit, which the printer adds; an add-on is a record of its own.
# Code 128 text starting with a subset letter must keep it: the record's first A, B or C would
# otherwise choose the subset and drop it.
SYMBOLOGIES = [
    ("Code 128", "ABC-123", [("e", "ABC-123")]), ("Code 128 A", "SET A-1", [("e", "SET A-1")]),
    ("Code 128 B", "Chars b", [("e", "Chars b")]), ("Code 128 C", "123456", [("e", "123456")]),
    ("UCC 128", "0112345678901231", [("e", "0112345678901231")]),
    ("EAN 128", "0112345678901231", [("e", "0112345678901231")]),
    ("Code 39", "CODE39", [("a", "CODE39")]), ("Code 93", "CODE93", [("o", "CODE93")]),
    ("Codabar", "A1234B", [("i", "A1234B")]), ("I2of5", "123456", [("d", "123456")]),
    ("ITF 14", "10012345678902", [("d", "10012345678902")]),
    ("UPC Case", "10012345678902", [("d", "10012345678902")]),
    ("EAN 13", "5901234123457", [("f", "590123412345")]),
    ("Bookland", "9780201379624", [("f", "978020137962")]),
    ("EAN 8", "96385074", [("g", "9638507")]), ("UPC A", "036000291452", [("b", "03600029145")]),
    ("UPC E", "0123457", [("c", "012345")]),
    ("EAN13_2", "590123412345712", [("f", "590123412345"), ("m", "12")]),
    ("EAN13_5", "590123412345752345", [("f", "590123412345"), ("n", "52345")]),
    ("EAN8_2", "9638507412", [("g", "9638507"), ("m", "12")]),
    ("EAN8_5", "9638507452345", [("g", "9638507"), ("n", "52345")]),
    ("UPC_A_2", "03600029145212", [("b", "03600029145"), ("m", "12")]),
    ("UPC_A_5", "03600029145252345", [("b", "03600029145"), ("n", "52345")]),
    ("UPC_E_2", "012345712", [("c", "012345"), ("m", "12")]),
    ("UPC_E_5", "012345752345", [("c", "012345"), ("n", "52345")]),
    ("Bookland_5", "978020137962490000", [("f", "978020137962"), ("n", "90000")]),
    ("Bookland_2", "978020137962412", [("f", "978020137962"), ("m", "12")]),
    ("Postnet 32", "12345", [("p", "12345")]), ("Plessy", "123456", [("k", "123456")]),
]
# The UCC/EAN-128 symbologies: their symbol starts with FNC1.
GS1 = {"UCC 128", "EAN 128"}
# The Code 128 symbologies of one subset: their symbol starts in it.
SUBSET = {"Code 128 A": "A", "Code 128 B": "B", "Code 128 C": "C"}
# The modules of the symbols an add-on follows, by barcode letter; nine more lie between them.
ADDON_AFTER = {"f": 95, "b": 95, "g": 67, "c": 51}


def _addon_faults(name, records, dpi):
    """An add-on starts nine modules past its symbol's end, on its row (within a hundredth)."""
    main, addon = records
    modules = ADDON_AFTER[main["letter"].lower()] + 9
    gap = addon["x"] - main["x"]
    if abs(gap - modules * main["narrow"]) > dpi / 100 + 1 or addon["y"] != main["y"]:
        return ["%s: the add-on at %d,%d, %d modules of %d dots past the symbol at %d,%d" % (
            name, addon["x"], addon["y"], modules, main["narrow"], main["x"], main["y"])]
    return []


def check_symbologies(ctx, model, info):
    """One label per symbology: each record must use the manual's barcode letter for it and
    encode its data; UCC/EAN-128 starts with FNC1 and an add-on lies past its symbol."""
    job = {"document": "DPL symbologies", "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 300},
           "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 70, "h": 15,
                                "module": 2}]} for name, data, _ in SYMBOLOGIES]}
    labels = print_labels(ctx, model, info, job, "symbologies")
    if len(labels) != len(SYMBOLOGIES):
        return ["%d labels for %d symbologies" % (len(labels), len(SYMBOLOGIES))]
    faults = []
    for label, (name, _, want) in zip(labels, SYMBOLOGIES):
        got = [(b["letter"].lower(), b["text"]) for b in label.barcodes]
        if got != want or label.graphics:
            faults.append("%s: %r%s, not %r" % (
                name, got, " and a graphic" if label.graphics else "", want))
            continue
        if any(b.get("gs1", False) != (name in GS1) for b in label.barcodes):
            faults.append("%s: FNC1 first %s" % (name, [b.get("gs1") for b in label.barcodes]))
        if name in SUBSET and label.barcodes[0]["subset"] != SUBSET[name]:
            faults.append("%s: starts in subset %s" % (name, label.barcodes[0]["subset"]))
        if len(want) == 2:
            faults += _addon_faults(name, label.barcodes, info["dpi"])
    return faults


# Code 128 from barcode fonts, whose text the driver makes into symbol values (start, subset
# changes, FNC1) and writes in DPL's Code 128 form: (barcode id, text, what the symbol encodes,
# its start subset, whether it starts with FNC1).
CODE128_VALUES = [
    (7, "SET A-1", "SET A-1", "A", False), (8, "Mixed Case", "Mixed Case", "B", False),
    (9, "123456", "123456", "C", False), (11, "AB12345678", "AB12345678", "B", False),
    (12, "0112345678901231", "0112345678901231", "C", True),
    (26, "0112345678901231", "0112345678901231", "C", True),
]


def check_code128_values(ctx, model, info):
    """Code 128 symbol values in DPL's form: the subset letter, the subset changes and FNC1 as
    the manual's & codes; EAN-128 gets back the FNC1 the driver takes out of its values."""
    fonts = [{"Name": "Barcode %d" % i, "Kind": 0, "ID": case[0], "Height": 80, "Expansion": 2}
             for i, case in enumerate(CODE128_VALUES)]
    job = {"document": "DPL Code 128 values",
           "settings": {"PageWidth": 600, "PageHeight": 300}, "barcode_fonts": fonts,
           "pages": [{"draw": [{"text": case[1], "x": 10, "y": 10, "font": "Barcode %d" % i,
                                "height": 5}]} for i, case in enumerate(CODE128_VALUES)]}
    labels = print_labels(ctx, model, info, job, "code128")
    if len(labels) != len(CODE128_VALUES):
        return ["%d labels for %d Code 128 fonts" % (len(labels), len(CODE128_VALUES))]
    faults = []
    for label, (bid, _, text, subset, gs1) in zip(labels, CODE128_VALUES):
        got = [(b["letter"].lower(), b["text"], b["subset"], b["gs1"]) for b in label.barcodes]
        if got != [("e", text, subset, gs1)] or label.graphics:
            faults.append("barcode id %d: %r, not %r" % (bid, got, [("e", text, subset, gs1)]))
    return faults


# MaxiCode, which the job files cannot draw as an item: the family's command for it expanded with
# the parameters the driver gives it (mode, class of service, country and postal code as
# numbers), each as (parameters, (mode, postal code, country, class, message)) or None where
# DPL's record takes no such mode and nothing may be sent.
MAXICODE = [
    ({"Flag": 2, "PDFrows": 1, "PDFcolumns": 840, "PDFsecurity": 12345},
     (2, "12345", "840", "001", "ZIP 5")),
    ({"Flag": 2, "PDFrows": 1, "PDFcolumns": 840, "PDFsecurity": 123456789},
     (2, "123456789", "840", "001", "ZIP 9")),
    ({"Flag": 3, "PDFrows": 7, "PDFcolumns": 276, "PDFsecurity": 10115},
     (3, "010115", "276", "007", "MODE 3")),
    # Numbers too long for their fields are held to them: the byte count stays right.
    ({"Flag": 3, "PDFrows": 1234, "PDFcolumns": 2760, "PDFsecurity": 1234567},
     (3, "999999", "999", "999", "LONG")),
    ({"Flag": 4}, None),
]


def check_maxicode(ctx, model, info):
    faults = []
    for params, want in MAXICODE:
        values = dict(ID=25, x=100, y=50, Rot=0, width=230, height=220,
                      Data=(want[4] if want else "MODE 4"), **params)
        expanded = ctx.run(model, ["expand", model, "PDF417"] +
                           ["%s=%s" % item for item in values.items()]).stdout.encode("latin-1")
        if want is None:
            if expanded.strip():
                faults.append("MaxiCode %r sends %r" % (params, expanded[:40]))
            continue
        stream = b"\x02L\rD11\r" + expanded + b"E\r"
        try:
            got = dpl_check.parse_labels(stream, info["dpi"], info["head"], 400)[0].barcodes
        except dpl_check.DplError as fault:
            faults.append("MaxiCode %r: %s" % (params, fault))
            continue
        got = [(b["mode"], b["postal"], b["country"], b["service"], b["data"]) for b in got]
        if got != [want]:
            faults.append("MaxiCode %r prints %r, not %r" % (params, got, [want]))
    return faults


def check_peel_off(ctx, model, info):
    """Peel-off (PeelOff set) turns on the present sensor (STX V bit 2), which holds each label
    until it is taken; with a cut count the cutter is on too."""
    faults = []
    for settings, want in (({"PeelOff": 1}, (False, True)), ({"PeelOff": 1, "Cutter": 1},
                                                              (True, True)),
                           ({}, (False, False))):
        job = {"document": "DPL peel-off", "settings": dict(settings, PageWidth=300,
                                                            PageHeight=200),
               "pages": [{"draw": [{"rect": [1, 1, 5, 5], "fill": True}]}]}
        got = [(label.settings.get("cutter"), label.settings.get("present"))
               for label in print_labels(ctx, model, info, job, "peel")]
        if got != [want]:
            faults.append("settings %s: cutter and present sensor %s, not %s" % (
                settings, got, [want]))
    return faults


def check_alternate_codes(ctx, model, info):
    """With the printer's alternate control codes chosen (Switch2), the stream holds no SOH or
    STX byte, and the checker reading the alternate codes finds the same label."""
    job = {"document": "DPL alternate codes",
           "settings": {"PageWidth": 400, "PageHeight": 300, "Switch2": 1},
           "pages": [{"draw": [{"rect": [2, 2, 20, 10], "fill": True}]}]}
    path = "%s/alternate-%s.json" % (ctx.work, model)
    json.dump(job, open(path, "w"))
    prn = "%s/alternate-%s.prn" % (ctx.work, model)
    ctx.run(model, ["print", path, "--model", model, "--out", prn])
    stream = open(prn, "rb").read()
    if b"\x01" in stream or b"\x02" in stream:
        return ["SOH or STX bytes in a stream of the alternate control codes"]
    labels = dpl_check.parse_labels(stream, info["dpi"], info["head"],
                                    label_length(job["settings"], info["dpi"]), alternate=True)
    return [] if len(labels) == 1 and labels[0].shapes else [
        "%d labels, shapes %r" % (len(labels), labels[0].shapes if labels else None)]


# Data holding the language's own framing bytes and command characters (hostile_data.py).
check_hostile_data = hostile_data.family_check("DPL", "DPL Font 2", print_labels)

FAMILY = family_e2e.Family(
    "DPL", "families/dpl.ini", model_info, parse, dpl_check.draw, dpl_check.DplError,
    checks=[family_e2e.readable_line_check(
                ["EAN-13", "UPC-A", "Code 128", "Code 39"], print_labels=print_labels),
            family_e2e.application_variables_check("DPL Font 2", 3, print_labels),
            family_e2e.turned_text_check("DPL Font 2", 2.3, family_e2e.rows_up_box,
                                         print_labels),
            check_text, check_items, check_symbologies, check_code128_values, check_maxicode,
            check_peel_off, check_alternate_codes, check_hostile_data,
            symbology_limits.family_check(print_labels)],
    shapes_only=["rect"], job_info=job_info, compare=compare, compare_shapes=compare_shapes)


if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
