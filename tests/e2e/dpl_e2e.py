"""End-to-end check of the DPL models: what an application draws must print. Every job in jobs/ is
printed with pellahost on the DPL models in the given orientations; the DPL checker (dpl_check,
written from the public DPL programmer's manual) parses each stream, refusing unknown commands and
out-of-range fields, and draws each label as the printer builds it, and family_e2e compares it
with the page the driver received. Then a job of text in the resident fonts, a label-application
job of barcode items and one label per symbology must print as format records holding the job's
data, inside the label.

DPL senses where a gap or black-mark label ends, so the label's length comes from the job (its
page and margins in dots, as the driver converts them), as the printer takes it from the media.

  dpl_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--orientations O ...]
             [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import json
import sys

import dpl_check
import family_e2e
import run_e2e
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
TEXT_LINES = [("PELLA 42", "2", 1, 4, 4, 0), ("Mixed Case 7", "1", 1, 4, 12, 0),
              ("TURNED", "4", 1, 40, 40, 90), ("BIG", "6", 1, 4, 24, 0)]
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
                "height": cells[int(f)][0] * v / dots + 0.001, "rotation": r}
               for t, f, v, x, y, r in TEXT_LINES]}]}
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
        if text["rot"] != ROTATION[line[5]]:
            faults.append("%r at rotation %d, not %d for the job's %d degrees" % (
                line[0], text["rot"], ROTATION[line[5]], line[5]))
        if dpl_check.outside(label, text["box"]):
            faults.append("%r: its box %s reaches past the label" % (line[0], text["box"]))
        # Upright text: its cell's top at the job's y, counted down from the label's top.
        top = label.length - text["box"][3]
        if line[5] == 0 and (abs(text["x"] - line[3] * dots) > grid or
                             abs(top - line[4] * dots) > grid):
            faults.append("%r with its top left at %d,%d, the job's %.0f,%.0f" % (
                line[0], text["x"], top, line[3] * dots, line[4] * dots))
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
    return family_e2e.barcode_items_faults(print_labels(ctx, model, info, job, "items"))


# Every symbology the family offers, as a barcode item: (name, data, the manual's barcode letter
# without the interpretation line, the data the record must carry). EAN and UPC go without their
# check digit, which the printer adds.
SYMBOLOGIES = [
    ("Code 128", "ABC-123", "e", "ABC-123"), ("Code 39", "CODE39", "a", "CODE39"),
    ("Code 93", "CODE93", "o", "CODE93"), ("Codabar", "A1234B", "i", "A1234B"),
    ("I2of5", "123456", "d", "123456"), ("ITF 14", "10012345678902", "d", "10012345678902"),
    ("UPC Case", "10012345678902", "d", "10012345678902"),
    ("EAN 13", "5901234123457", "f", "590123412345"), ("EAN 8", "96385074", "g", "9638507"),
    ("UPC A", "036000291452", "b", "03600029145"), ("UPC E", "0123457", "c", "012345"),
    ("Postnet 32", "12345", "p", "12345"), ("Plessy", "123456", "k", "123456"),
]


def check_symbologies(ctx, model, info):
    """One label per symbology: the record must use the manual's barcode letter for it and carry
    its data."""
    job = {"document": "DPL symbologies", "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 300},
           "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 70, "h": 15,
                                "module": 2}]} for name, data, _, _ in SYMBOLOGIES]}
    labels = print_labels(ctx, model, info, job, "symbologies")
    if len(labels) != len(SYMBOLOGIES):
        return ["%d labels for %d symbologies" % (len(labels), len(SYMBOLOGIES))]
    faults = []
    for label, (name, _, letter, sent) in zip(labels, SYMBOLOGIES):
        got = [(b["letter"].lower(), b["data"]) for b in label.barcodes]
        if got != [(letter, sent)] or label.graphics:
            faults.append("%s: %r%s, not barcode %s with %r" % (
                name, got, " and a graphic" if label.graphics else "", letter, sent))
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


FAMILY = family_e2e.Family(
    "DPL", "families/dpl.ini", model_info, parse, dpl_check.draw, dpl_check.DplError,
    checks=[check_text, check_items, check_symbologies, check_alternate_codes],
    shapes_only=["rect"], job_info=job_info, compare=compare, compare_shapes=compare_shapes)


if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
