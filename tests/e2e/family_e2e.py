"""The job driver the end-to-end runners of the printer families share. A family's runner names
its template file, its checker's parse and draw, and the checks of its own; this module finds the
family's models, prints every job of tests/e2e/jobs on every model in every orientation asked for
(and once more on a printer of the model that sends everything as graphics, for the reference
pages), compares each label its checker draws with the page the driver received, runs the
family's own checks on the upright prints, and reports the faults.

A checker's labels carry what the comparison needs:
  width, length   the label's size in dots as the stream sets it
  shapes          the line, box and inverse-area commands (empty when the label has none)
  graphics        the graphics the label holds (empty when it has none)
and the family's draw(label) gives the label as a PIL image, ink true (non-zero).

A family's own checks are functions check(ctx, model, info) returning a list of faults; ctx gives
the host, the work folder, the jobs folder, the model's environment (ctx.env(model)) and
ctx.print_labels(model, info, job, name), which prints a job given as a dict and parses it."""

import argparse
import concurrent.futures
import glob
import json
import os
import re
import shutil
import subprocess
import sys

import zpl_check
from run_e2e import label_margins, print_job, write_job


class Family:
    """What a runner tells the driver about its family.

    name         the language's name, for messages ("EPL")
    include      the template file its models include ("families/epl.ini")
    model_info   model_info(dpi, text) -> dict with at least "dpi" and "head" (dots across), from
                 the model's resolution and its file's text
    parse        parse(stream bytes, info) -> list of labels; raises error on a faulty stream
    draw         draw(label) -> PIL image, ink non-zero
    error        the checker's exception type
    checks       the family's own checks, run on each model with the upright prints
    shapes_only  jobs whose drawings the language has commands for: they must print without a
                 graphic
    job_info     job_info(info, job path) -> the info parse gets for a print of that job (a
                 language whose stream leaves the label's size to the media takes it from the job)
    compare, compare_shapes
                 the comparisons with the page and with the reference page, as zpl_check's (for a
                 language whose grid is coarser than the dots), with the model's info as last
                 argument
    """

    def __init__(self, name, include, model_info, parse, draw, error, checks=(),
                 shapes_only=(), job_info=None, compare=None, compare_shapes=None):
        self.name = name
        self.include = "@include " + include
        self.model_info = model_info
        self.parse = parse
        self.draw = draw
        self.error = error
        self.checks = list(checks)
        self.shapes_only = set(shapes_only)
        self.job_info = job_info
        self.compare = compare
        self.compare_shapes = compare_shapes


MOST_INCLUDE_DEPTH = 16


def defined_value(path, section, key, depth=0):
    """The value the definition file at path gives key in [section], read as the definition
    compiler reads it: an `@include` (a path relative to the including file) is read where it
    stands and ends the section it was in, and a later definition replaces an earlier one. None
    when neither the file nor its includes define it; ValueError on an include that cannot be
    read or includes nested too deeply."""
    if depth > MOST_INCLUDE_DEPTH:
        raise ValueError("%s: includes nested too deeply (a cycle?)" % path)
    try:
        text = open(path, encoding="utf-8").read()
    except OSError as fault:
        raise ValueError("cannot read definition file %s: %s" % (path, fault.strerror))
    value, current = None, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("@include"):
            included = os.path.join(os.path.dirname(path), line[len("@include"):].strip())
            found = defined_value(included, section, key, depth + 1)
            value = found if found is not None else value
            current = None
        elif line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
        elif current == section and "=" in line and not line.startswith(";"):
            name, _, text_value = line.partition("=")
            if name.strip() == key:
                value = text_value.strip()
                if len(value) >= 2 and value[0] == value[-1] == '"':
                    value = value[1:-1]  # a quoted value is stored without its quotes
    return value


def model_dpi(path):
    """The model's head resolution: HDPI= of its [Defaults], in its file or an included one."""
    value = defined_value(path, "Defaults", "HDPI")
    if value is None or not value.isdigit():
        raise ValueError("%s: no HDPI= resolution in [Defaults] (%s)" % (
            path, "not in the file or its includes" if value is None else "not a number: " + value))
    return int(value)


def family_models(family, models_dir):
    """The family's models by name, each with its info (model_info of its HDPI and its text)."""
    models = {}
    for path in sorted(glob.glob(os.path.join(models_dir, "*.ini"))):
        text = open(path, encoding="utf-8").read()
        if family.include not in text:
            continue
        models[os.path.splitext(os.path.basename(path))[0]] = family.model_info(model_dpi(path), text)
    return models


def parse_file(family, prn, info):
    with open(prn, "rb") as stream:
        return family.parse(stream.read(), info)


def printed_labels(family, stem, info, pages):
    """The labels the checker reads from a printed job's stream, and the faults that stop the
    comparison: a stream the checker refuses, or another number of labels than pages."""
    try:
        labels = parse_file(family, stem + ".prn", info)
    except family.error as fault:
        return [], ["%s.prn: %s" % (stem, fault)]
    if len(labels) != pages:
        return [], ["%d labels print for %d pages (%s.prn)" % (len(labels), pages, stem)]
    return labels, []


def check_job_print(family, stem, info, orientation, pages, job_name, job_path):
    """Faults of one printed job: the stream's labels drawn by the checker against the pages,
    placed between the job's label margins and within the head. A label with shape commands is
    compared, within one dot, with the reference page the engine drew; one of graphics only must
    equal the page dot for dot."""
    if family.job_info:
        info = family.job_info(info, job_path)
    margins = label_margins(job_path, info["dpi"])
    labels, faults = printed_labels(family, stem, info, pages)
    if faults:
        return faults
    for n, label in enumerate(labels, 1):
        if job_name in family.shapes_only and label.graphics:
            faults.append("label %d: a job of shapes only sends a graphic" % n)
        png = "%s-label-%d.png" % (stem, n)
        family.draw(label).convert("L").point(lambda v: 0 if v else 255).save(png)
        printed = {"png": png, "width": label.width, "height": label.length}
        diff = "%s-diff-%d.png" % (stem, n)
        if label.shapes and family.compare_shapes:
            found = family.compare_shapes("%s-ref-page-%d.png" % (stem, n), printed, orientation,
                                          [], diff, margins, info["head"], info)
        elif label.shapes:
            found = zpl_check.compare_shapes("%s-ref-page-%d.png" % (stem, n), printed,
                                             orientation, [], diff, margins, info["head"])
        elif family.compare:
            found = family.compare("%s-page-%d.png" % (stem, n), printed, orientation, diff,
                                   margins, info["head"], info)
        else:
            found = zpl_check.compare("%s-page-%d.png" % (stem, n), printed, orientation, diff,
                                      margins, info["head"])
        faults += ["label %d: %s" % (n, f) for f in found]
    return faults


class Context:
    """What a family's own checks are given."""

    def __init__(self, family, host, work, jobs_dir):
        self.family = family
        self.host = host
        self.work = work
        self.jobs_dir = jobs_dir

    def env(self, model):
        """The environment of a model's checks: a pellahost root of the model's own."""
        return dict(os.environ, PELLA_ROOT=os.path.join(self.work, "root-" + model))

    def run(self, model, command):
        """Runs pellahost in the model's root; raises RuntimeError when it fails."""
        done = subprocess.run([self.host] + command, capture_output=True, text=True,
                              env=self.env(model), cwd=self.work)
        if done.returncode != 0:
            raise RuntimeError("pellahost %s: %s" % (command[0],
                                                     (done.stdout + done.stderr)[-300:]))
        return done

    def has_command(self, model, code):
        """Whether the model's driver answers the label application's command code."""
        probe = subprocess.run([self.host, "command", str(code), "--model", model],
                               capture_output=True, text=True, env=self.env(model))
        return "has no command %d" % code not in probe.stderr

    @staticmethod
    def print_labels_of(ctx, model, info, job, name):
        """print_labels in the form the shared checks take a family's printing function."""
        return ctx.print_labels(model, info, job, name)

    def print_labels(self, model, info, job, name, extra=()):
        """Prints a job (a dict) on the model as work/<name>-<model>.prn and parses it."""
        path = os.path.join(self.work, "%s-%s.json" % (name, model))
        json.dump(job, open(path, "w"))
        prn = os.path.join(self.work, "%s-%s.prn" % (name, model))
        self.run(model, ["print", path, "--model", model, "--out", prn] + list(extra))
        return parse_file(self.family, prn, info)


def main(family):
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--models-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs-dir", default=os.path.join(zpl_check.HERE, "jobs"))
    parser.add_argument("--models", nargs="*")
    parser.add_argument("--jobs", nargs="*")
    parser.add_argument("--orientations", nargs="*", type=int, default=[0])
    parser.add_argument("--no-items", action="store_true",
                        help="print the jobs only, without the family's own checks")
    args = parser.parse_args()
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("SKIPPED: PIL is not available to " + sys.executable)
        return zpl_check.SKIP

    try:
        models = family_models(family, args.models_dir)
    except ValueError as fault:
        print(fault)
        return 1
    if args.models:
        unknown = [m for m in args.models if m not in models]
        if unknown:
            print("not %s models: %s" % (family.name, " ".join(unknown)))
            return 1
        models = {m: models[m] for m in args.models}
    jobs = sorted(glob.glob(os.path.join(args.jobs_dir, "*.json")))
    if args.jobs:
        jobs = [os.path.join(args.jobs_dir, j + ".json") for j in args.jobs]
    if not models or not jobs:
        print("no %s models or no jobs found" % family.name)
        return 1
    work = os.path.abspath(args.work)
    host = os.path.abspath(args.host)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    runs = []  # (model, orientation, stem, job path, pages, job name)
    for job in jobs:
        for orientation in args.orientations:
            name, path, pages = write_job(job, orientation, work)
            for model in models:
                runs.append((model, orientation, os.path.join(work, "%s-%s" % (name, model)),
                             path, pages, name.split("-o")[0]))
    faults = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        printed = list(pool.map(lambda r: print_job(host, r[0], r[3], r[2], work), runs))
    for (model, orientation, stem, path, pages, job_name), error in zip(runs, printed):
        found = [error] if error else check_job_print(family, stem, models[model], orientation,
                                                      pages, job_name, path)
        faults += ["%s: %s" % (os.path.basename(stem), f) for f in found]
    # The family's own jobs do not turn: they run with the upright prints.
    if not args.no_items and 0 in args.orientations:
        ctx = Context(family, host, work, args.jobs_dir)
        for model, info in models.items():
            for check in family.checks:
                try:
                    found = check(ctx, model, info)
                except (RuntimeError, family.error) as fault:
                    found = [str(fault)]
                faults += ["%s %s: %s" % (model, check.__name__, f) for f in found]
    for fault in faults:
        print(fault)
    print("%d prints of %d jobs checked, %d faults" % (len(runs), len(jobs), len(faults)))
    return 1 if faults else 0


# ---- Shared checks of the family runners ----

def application_variables_check(font, height, print_labels=None):
    """A check of the label application's variables on the model's own settings: a job whose
    first label draws the label's fixed part (a text and a line marked stored, and a text in
    `font` bound to a prompted variable) and whose later labels give only the variable's value.
    Whether or not the printer keeps the fixed part, every label must print the fixed text and its
    own value of the variable, never the first label's or the text the application drew.
    `print_labels` (ctx, model, info, job, name) prints for a family that parses with the job's
    settings (ctx.print_labels when not given)."""
    values = ["ALPHA1", "BRAVO2", "CHARLIE3"]
    fixed = [{"text": "FIXED", "x": 5, "y": 5, "font": font, "height": height, "stored": True},
             {"line": [5, 15, 60, 15], "width": 0.5, "stored": True},
             {"text": "ITEM", "x": 5, "y": 20, "font": font, "height": height, "stored": True,
              "variable": 1}]

    def check(ctx, model, info):
        if not ctx.has_command(model, 6094):
            return []
        job = {"document": "Variables", "application": True,
               "settings": {"PageWidth": 700, "PageHeight": 400},
               "pages": [{"variables": [{"id": 1, "name": "ITEM", "value": value}],
                          "draw": fixed if n == 0 else []} for n, value in enumerate(values)]}
        labels = (print_labels or Context.print_labels_of)(ctx, model, info, job, "variables")
        if len(labels) != len(values):
            return ["variables: %d labels for %d pages" % (len(labels), len(values))]
        faults = []
        for label, value in zip(labels, values):
            texts = sorted(str(t.get("data")).strip() for t in label.texts)
            if texts != sorted(["FIXED", value]):
                faults.append("variables: label %s prints %r" % (value, texts))
        return faults
    return check


# The readable-line cases: (item name, its data, the digits or characters the line must show).
READABLE_CASES = [("EAN-13", "5901234123457", "5901234123457"),
                  ("UPC-A", "036000291452", "036000291452"),
                  ("Code 128", "ABC123", "ABC123"),
                  ("Code 39", "CODE39", "CODE39")]


def readable_line_check(names, print_labels=None, size=(600, 400)):
    """A check that the readable line the application asks for is printed: one barcode item of
    each symbology named (of READABLE_CASES) a label, with its line below, in one job. A label
    passes when the printer draws the line itself (its barcode command says so) or when the
    driver's texts under the bars, read left to right, spell the digits. `size` is the label in
    0.1 mm."""
    cases = [c for c in READABLE_CASES if c[0] in names]

    def check(ctx, model, info):
        if not ctx.has_command(model, 6094):
            return []
        job = {"document": "Readable lines", "application": True,
               "settings": {"PageWidth": size[0], "PageHeight": size[1]},
               "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 45,
                                    "h": 15, "module": 2, "readable": "below"}]}
                         for name, data, _ in cases]}
        labels = (print_labels or Context.print_labels_of)(ctx, model, info, job, "readable")
        if len(labels) != len(cases):
            return ["readable: %d labels for %d barcodes" % (len(labels), len(cases))]
        faults = []
        for label, (name, _, shown) in zip(labels, cases):
            barcodes = getattr(label, "barcodes", [])
            if len(barcodes) != 1:
                faults.append("readable: %s prints %d barcodes" % (name, len(barcodes)))
                continue
            if barcodes[0].get("readable"):
                continue
            texts = sorted(label.texts, key=lambda t: (t.get("y", 0), t.get("x", 0)))
            line = "".join(str(t.get("data")) for t in texts).replace("*", "")
            if line != shown:
                faults.append("readable: %s shows %r, not %r" % (name, line, shown))
        return faults
    return check


def barcode_items_job(dpi, cases=None):
    """A label-application job of the barcode items of barcode_items.py (or the given cases of
    them), one item a label, sized in the model's dots."""
    import barcode_items
    cases = barcode_items.CASES if cases is None else cases
    dots_per_mm = round(dpi / 25.4)
    return {"document": "Barcode items", "application": True,
            "settings": {"PageWidth": barcode_items.LABEL[0],
                         "PageHeight": barcode_items.LABEL[1]},
            "pages": [{"draw": [barcode_items.item_of(case, dots_per_mm)]} for case in cases]}


def item_data(data, fmt):
    """The data a barcode item's command carries: EAN-13 without the check digit, which the
    printer adds."""
    return data[:12] if fmt == "EAN13" else data


def barcode_items_faults(labels, want=item_data, data_of=lambda barcode: barcode["data"],
                         cases=None):
    """Faults of the labels a barcode_items_job printed (of the given cases, by default all):
    each must hold one barcode command with its item's data (want(data, format), as data_of reads
    it from the checker's barcode), no graphic, and start on the label. A checker's barcodes carry
    data, x and y; its labels width and length."""
    import barcode_items
    cases = barcode_items.CASES if cases is None else cases
    if len(labels) != len(cases):
        return ["%d labels for %d barcode items" % (len(labels), len(cases))]
    faults = []
    for label, (name, _, data, fmt) in zip(labels, cases):
        wanted = want(data, fmt)
        got = [data_of(b) for b in label.barcodes]
        if got != [wanted] or label.graphics:
            faults.append("%s: barcode data %r%s, the item's %r" % (
                name, got, " and a graphic" if label.graphics else "", wanted))
        for b in label.barcodes:
            if not (0 <= b["x"] < label.width and 0 <= b["y"] < label.length):
                faults.append("%s: the barcode starts at %d,%d, off the label" % (
                    name, b["x"], b["y"]))
    return faults


def symbology_labels(ctx, model, info, document, cases, height=30):
    """Prints one label per symbology case (name, data, the language's type, the data its command
    must carry) as barcode items of a label-application job; returns the labels and the faults of
    those whose one barcode is not of the case's type with its data, or that send a graphic. A
    checker's barcodes carry type and data."""
    job = {"document": document, "application": True,
           "settings": {"PageWidth": 800, "PageHeight": 400},
           "pages": [{"draw": [{"barcode": name, "data": data, "x": 5, "y": 5, "w": 70,
                                "h": height, "module": 2}]} for name, data, _, _ in cases]}
    labels = ctx.print_labels(model, info, job, "symbologies")
    if len(labels) != len(cases):
        return labels, ["%d labels for %d symbologies" % (len(labels), len(cases))]
    faults = []
    for label, (name, _, kind, sent) in zip(labels, cases):
        got = [(b["type"], b["data"]) for b in label.barcodes]
        if got != [(kind, sent)] or label.graphics:
            faults.append("%s: %r%s, not type %s with %r" % (
                name, got, " and a graphic" if label.graphics else "", kind, sent))
    return labels, faults



# The margins of the turned-text job, 0.1 mm: each side its own, at least 2 mm apart, so that a
# margin added on another side's axis moves the text by 2 mm or more.
TURNED_MARGINS = {"LeftMargin": 90, "TopMargin": 50, "RightMargin": 30, "BottomMargin": 10}
# Where the text's top-left corner (its origin) lands among its box's corners on the label,
# by orientation: (right side?, bottom side?).
ORIGIN_CORNER = {0: (False, False), 1: (False, True), 2: (True, True), 3: (True, False)}


def text_box(label, text):
    """A checker's text box: its "box" or "rect", left, top, right, bottom in dots."""
    return text.get("box", text.get("rect"))


def rows_up_box(label, text):
    """The text box of a checker that counts rows up the label, counted down it."""
    left, low, right, high = text_box(label, text)
    return left, label.length - high, right, label.length - low


def turned_text_check(font, height, box_of=text_box, print_labels=None):
    """A check that device text keeps its place between the label's margins in every
    orientation: one text in `font` (`height` mm) at 10, 8 mm on a page with a margin of its own
    on each side, printed in each orientation. The text's box (box_of(label, text): left, top,
    right, bottom in dots, y down the label) must have, at the corner the page's turn takes its
    top-left to, the point where the turn and the margins take the job's place."""
    def check(ctx, model, info):
        dots = info["dpi"] / 25.4
        faults = []
        for orientation in range(4):
            job = {"document": "Turned text",
                   "settings": dict(TURNED_MARGINS, PageWidth=500, PageHeight=400,
                                    Orientation=orientation),
                   "pages": [{"draw": [{"text": "TURN 7", "x": 10, "y": 8, "font": font,
                                        "height": height}]}]}
            labels = (print_labels or Context.print_labels_of)(
                ctx, model, info, job, "turned-text-o%d" % orientation)
            if len(labels) != 1 or len(labels[0].texts) != 1:
                faults.append("orientation %d: %d labels, the first with %d texts" % (
                    orientation, len(labels), len(labels[0].texts) if labels else 0))
                continue
            label = labels[0]
            left, top, right, bottom = (round(TURNED_MARGINS[side + "Margin"] * dots / 10)
                                        for side in ("Left", "Top", "Right", "Bottom"))
            room_w, room_h = label.width - left - right, label.length - top - bottom
            page_w = room_h if orientation % 2 else room_w
            page_h = room_w if orientation % 2 else room_h
            x, y = 10 * dots, 8 * dots
            turned = {0: (x, y), 1: (y, page_w - x), 2: (page_w - x, page_h - y),
                      3: (page_h - y, x)}[orientation]
            want = (turned[0] + left, turned[1] + top)
            box = box_of(label, label.texts[0])
            at_right, at_bottom = ORIGIN_CORNER[orientation]
            got = (box[2] if at_right else box[0], box[3] if at_bottom else box[1])
            if abs(got[0] - want[0]) > dots or abs(got[1] - want[1]) > dots:
                faults.append("orientation %d: the text's corner at %d,%d, its place %.0f,%.0f "
                              "(box %s)" % (orientation, got[0], got[1], want[0], want[1],
                                            list(box)))
        return faults
    return check
