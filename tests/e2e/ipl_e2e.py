"""End-to-end check of the IPL models: what an application draws must print. Every job in jobs/ is
printed with pellahost on the IPL models in the given orientations; the IPL checker (ipl_check,
written from the public IPL programming reference manual) parses each stream, in control bytes or
in the printable names of the control bytes, refusing unknown commands and out-of-range
parameters, and draws each label as the printer builds it. A label of graphics only must equal
the page bitmap the driver received dot for dot; a label with line or box fields is compared,
within one dot, with the reference page the engine draws when the driver sends everything as
graphics. Then text in the resident font, one label per symbology the family has and the ribbon
saver's printable control names must print as H and B fields holding the job's data, inside the
label.

The jobs run through family_e2e, the job driver the family runners share.

  ipl_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--orientations O ...]
             [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import json
import sys

import family_e2e
import hostile_data
import ipl_check
import run_e2e
import symbology_limits

# The print heads in dots across by resolution: 4.1 inches at 203 and 406 dpi, 4.16 inches at
# 300 dpi.
HEAD_DOTS = {203: 832, 300: 1248, 406: 1664}


def model_info(dpi, _text):
    return {"dpi": dpi, "head": HEAD_DOTS[dpi]}


# The label of the job being compared, in dots across and along the printer (set while a job's
# print is checked): IPL sets no label size in the stream, the job does.
JOB_LABEL = {}


def job_label_size(job_path, dpi):
    """A job's label in the printer's axes: its PageWidth across and PageHeight along, which hold
    the margins, in whichever orientation the page is drawn."""
    settings = json.load(open(job_path, encoding="utf-8")).get("settings", {})
    return (run_e2e.to_dots(settings.get("PageWidth", 0), dpi),
            run_e2e.to_dots(settings.get("PageHeight", 0), dpi))


def parse(stream, info):
    """The labels of a stream, as large as the job's label while a job is compared; otherwise as
    wide as the head and reaching past everything printed (at least 1024 rows)."""
    labels = ipl_check.parse_labels(stream, info["dpi"], info["head"])
    for label in labels:
        bottom = max([y + 1 for _, y in label.columns] +
                     [s[2] + s[4] for s in label.shapes] +
                     [t["box"][3] for t in label.texts] + [1024])
        label.width, label.length = JOB_LABEL.get("size") or (info["head"],
                                                              (bottom + 255) // 256 * 256)
        label.graphics = [label.columns] if label.columns else []
    return labels


def draw(label):
    return ipl_check.draw(label, label.width, label.length)


# Text in the resident font: (text, height and width magnification, x mm, y mm, rotation
# counter-clockwise). The data holds a semicolon and angle brackets, which stay data in the
# format's fixed data. The two magnifications differ, each way round, so that a pair sent
# swapped shows.
TEXT_LINES = [("PELLA 42", (2, 1), 4, 4, 0), ("A;B <C>", (3, 4), 4, 12, 0),
              ("TURNED", (1, 2), 40, 40, 90)]


def check_text(ctx, model, info):
    cell = ipl_check.FONT_CELLS[0]
    dots = info["dpi"] / 25.4
    job = {"document": "IPL device text",
           "settings": {"PageWidth": 600, "PageHeight": 500, "Quantity": 3},
           "pages": [{"draw": [
               {"text": t, "x": x, "y": y, "font": "IPL Font 0",
                "height": cell[0] * m[0] / dots + 0.001,
                "width": cell[1] * m[1] / dots + 0.001, "rotation": r}
               for t, m, x, y, r in TEXT_LINES]}]}
    labels = ctx.print_labels(model, info, job, "text")
    texts = labels[0].texts if len(labels) == 1 else []
    sent, wanted = [t["data"] for t in texts], [line[0] for line in TEXT_LINES]
    faults = [] if sent == wanted else ["H fields hold %r, the job's texts %r" % (sent, wanted)]
    for text, line in zip(texts, TEXT_LINES):
        if text["dir"] != line[4] // 90:
            faults.append("%r in direction %d for the job's %d degrees" % (line[0], text["dir"],
                                                                           line[4]))
        if (text["h"], text["w"]) != line[1]:
            faults.append("%r magnified %d up and %d across, the job's %d and %d" % (
                (line[0], text["h"], text["w"]) + line[1]))
        if ipl_check.outside(text["box"], labels[0].width, labels[0].length):
            faults.append("%r: its box %s reaches past the label" % (line[0], text["box"]))
        if line[4] == 0 and (abs(text["x"] - line[2] * dots) > 2 or
                             abs(text["y"] - line[3] * dots) > 2):
            faults.append("%r at %d,%d, the job's %.0f,%.0f" % (line[0], text["x"], text["y"],
                                                                line[2] * dots, line[3] * dots))
    if labels and labels[0].copies != 3:
        faults.append("%s copies, the job's 3" % labels[0].copies)
    if labels and labels[0].graphics:
        faults.append("text in the resident font is sent as a graphic")
    return faults


# Every symbology IPL has a bar code selection for, as a barcode item: (name, data, the manual's
# selection and variant for it, the data the field must carry).
SYMBOLOGIES = [
    ("Code 39", "CODE39", (0, 0), "CODE39"), ("Ext Code 39", "Code39", (0, 3), "Code39"),
    ("Code 93", "CODE93", (1, 0), "CODE93"), ("I2of5", "123456", (2, 0), "123456"),
    ("ITF 14", "10012345678902", (2, 2), "10012345678902"),
    ("Codabar", "A1234B", (4, 0), "A1234B"),
]


def check_symbologies(ctx, model, info):
    """One label per symbology: the B field must use the manual's selection for it and carry its
    data, with no graphic beside it."""
    job = {"document": "IPL symbologies", "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 300},
           "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 70, "h": 15,
                                "module": 2}]} for name, data, _, _ in SYMBOLOGIES]}
    if not ctx.has_command(model, 6094):
        return []
    labels = ctx.print_labels(model, info, job, "symbologies")
    if len(labels) != len(SYMBOLOGIES):
        return ["%d labels for %d symbologies" % (len(labels), len(SYMBOLOGIES))]
    faults = []
    for label, (name, _, kind, sent) in zip(labels, SYMBOLOGIES):
        got = [((b["type"], b["variant"]), b["data"]) for b in label.barcodes]
        if got != [(kind, sent)] or label.graphics:
            faults.append("%s: %r%s, not selection %s with %r" % (
                name, got, " and a graphic" if label.graphics else "", kind, sent))
    return faults


def check_ribbon_saver(ctx, model, info):
    """With the ribbon saver set, every control byte of the stream goes as its printable name, and
    the stream prints the same label as the one in control bytes."""
    job = {"document": "IPL names",
           "settings": {"PageWidth": 400, "PageHeight": 300, "RibbonSaver": 1},
           "pages": [{"draw": [{"rect": [2, 2, 20, 10], "width": 0.5, "fill": False},
                               {"text": "NAMES", "x": 4, "y": 14, "font": "IPL Font 0",
                                "height": 2.3}]}]}
    named = ctx.print_labels(model, info, job, "names")
    raw = open(ctx.work + "/names-%s.prn" % model, "rb").read()
    faults = []
    control = sorted({b for b in raw if b < 0x20 and b not in (0x0A, 0x0D)})
    if control or b"<STX>" not in raw or b"<ETB>" not in raw:
        faults.append("the ribbon saver's stream holds control bytes %s (names: STX %s, ETB %s)"
                      % (control, b"<STX>" in raw, b"<ETB>" in raw))
    job["settings"]["RibbonSaver"] = 0
    plain = ctx.print_labels(model, info, job, "bytes")
    if b"<STX>" in open(ctx.work + "/bytes-%s.prn" % model, "rb").read():
        faults.append("without the ribbon saver the stream holds printable names")
    if [(t["data"], t["box"]) for t in named[0].texts] != \
            [(t["data"], t["box"]) for t in plain[0].texts] or named[0].shapes != plain[0].shapes:
        faults.append("the names stream prints other fields than the control-byte stream")
    return faults


# The labels are as large as the job's page: the checker is told the size before each print's
# comparison.
def check_job_print(family, stem, info, orientation, pages, job_name, job_path):
    JOB_LABEL["size"] = job_label_size(job_path, info["dpi"])
    try:
        return GENERIC_CHECK(family, stem, info, orientation, pages, job_name, job_path)
    finally:
        JOB_LABEL.clear()


GENERIC_CHECK = family_e2e.check_job_print
family_e2e.check_job_print = check_job_print


def print_sized(ctx, model, info, job, name):
    """Prints a job and parses its labels as large as the job's label."""
    JOB_LABEL["size"] = tuple(run_e2e.to_dots(job["settings"][key], info["dpi"])
                              for key in ("PageWidth", "PageHeight"))
    try:
        return ctx.print_labels(model, info, job, name)
    finally:
        JOB_LABEL.clear()


# Data holding the language's own framing bytes and command characters (hostile_data.py).
check_hostile_data = hostile_data.family_check("IPL", "IPL Font 0")

FAMILY = family_e2e.Family("IPL", "families/ipl.ini", model_info, parse, draw,
                           ipl_check.IplError,
                           checks=[family_e2e.application_variables_check("IPL Font 0", 3),
                                   family_e2e.turned_text_check(
                                       "IPL Font 0", 2.3, print_labels=print_sized),
                                   check_text, check_symbologies, check_ribbon_saver,
                                   check_hostile_data,
                                   symbology_limits.family_check(print_sized)],
                           shapes_only={"rect"})


if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
