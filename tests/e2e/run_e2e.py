"""End-to-end check that what an application draws prints: every job in jobs/ is printed with
pellahost on every ZPL model in every orientation, the print file's labels are rendered by an
independent ZPL renderer, and each label must show exactly the page bitmap the driver received,
turned into the printer's axes. A label with lines, boxes, inverse areas or ellipses sent as printer
objects is compared instead with the reference page: the page the engine draws for the same job when
the driver is told to send everything as graphics (the printer option SubstituteLines 0), within one
dot (zpl_check.compare_shapes says how the harness stands in for what the renderer does not draw).
Jobs made only of such shapes (SHAPES_ONLY) must print with no graphic at all.

  run_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...] [--jobs J ...]
             [--orientations O ...] [--jobs-dir DIR] [--data-file INI]

With --data-file the jobs print on a printer made from that printer data file (its model, named
by its Base, is the one of --models) rather than on the bare model.

Exits 0 when every label matches, 1 with the faults listed, 77 (skipped) when the renderer is
not installed."""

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

ZPL_FAMILY = "@include families/zpl.ini"
# Jobs whose every drawing is a line, box, filled area, inverse area or ellipse inside the page:
# they must reach the printer as objects only.
SHAPES_ONLY = {"rect", "shapes"}
# The printer that draws everything into the page bitmap, for the reference pages.
REFERENCE_PRINTER = "Reference"


def zpl_models(models_dir):
    """The models of the ZPL family with their dots per millimetre (from their HDPI), by name."""
    models = {}
    for path in sorted(glob.glob(os.path.join(models_dir, "*.ini"))):
        text = open(path, encoding="utf-8").read()
        dpi = re.search(r"^HDPI=(\d+)", text, re.M)
        if ZPL_FAMILY in text and dpi:
            models[os.path.splitext(os.path.basename(path))[0]] = round(int(dpi.group(1)) / 25.4)
    return models


def model_head(models_dir, model):
    """The model's resolution in dots per inch and its head's width in dots (MaxWidth, 0.1 mm),
    read from its model file."""
    text = open(os.path.join(models_dir, model + ".ini"), encoding="utf-8").read()
    dpi = int(re.search(r"^HDPI=(\d+)", text, re.M).group(1))
    widest = int(re.search(r"^MaxWidth=(\d+)", text, re.M).group(1))
    return dpi, to_dots(widest, dpi)


def to_dots(tenths, dpi):
    """A length in 0.1 mm in dots, to the nearest dot."""
    return (tenths * dpi + 127) // 254


def label_margins(job_path, dpi):
    """A job's label margins in dots: left, top, right and bottom (0.1 mm in the settings), sides
    of the label that stay where they are whichever way the page turns."""
    settings = json.load(open(job_path, encoding="utf-8")).get("settings", {})
    return tuple(to_dots(settings.get(side + "Margin", 0), dpi)
                 for side in ("Left", "Top", "Right", "Bottom"))


def missing_tools(tools):
    """What a check that renders labels lacks: the given programs, and the renderer package."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    here = os.path.dirname(os.path.abspath(__file__))
    if not os.path.isdir(os.path.join(here, "node_modules", "zpl-renderer-js")):
        missing.append("zpl-renderer-js (scripts/install-deps.sh)")
    return missing


def model_check_setup(tools=("node", "ZXingReader")):
    """The command line of a check of one model (--host, --model, --work), skipped (exit 77) when
    a tool it reads labels with is missing: the arguments, and an environment whose spooler
    store lies in the work folder."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    missing = missing_tools(tools)
    if missing:
        print("skipped: missing " + ", ".join(missing))
        sys.exit(77)
    os.makedirs(args.work, exist_ok=True)
    return args, dict(os.environ, PELLA_ROOT=os.path.join(args.work, "root"))


def write_job(source, orientation, folder):
    """A copy of a job in folder with the Orientation setting; its images are copied beside it."""
    job = json.load(open(source, encoding="utf-8"))
    job.setdefault("settings", {})["Orientation"] = orientation
    for page in job.get("pages", []):
        for item in page.get("draw", []):
            if "image" in item:
                shutil.copy(os.path.join(os.path.dirname(source), item["image"]), folder)
    name = "%s-o%d" % (os.path.splitext(os.path.basename(source))[0], orientation)
    path = os.path.join(folder, name + ".json")
    json.dump(job, open(path, "w", encoding="utf-8"))
    return name, path, len(job.get("pages", []))


def print_job(host, model, job_path, stem, work, data_file=None):
    """Prints a job with pellahost in a root of its own, and again on a printer of the model that
    sends everything as graphics, for the reference pages (stem-ref-page-N.png); returns an error
    text or None. With a data file both printers are made from it."""
    root = ["--root", stem + "-root"]
    printer = ["--data-file", data_file] if data_file else ["--model", model]
    commands = [
        [host] + root + ["printer", "add", "Job"] + printer,
        [host] + root + ["print", job_path, "--printer", "Job", "--out", stem + ".prn",
                         "--page-png", stem + "-page"],
        [host] + root + ["printer", "add", REFERENCE_PRINTER] + printer,
        [host] + root + ["printer", "data", REFERENCE_PRINTER,
                         "PrinterDriverData\\SubstituteLines", "0", "--dword"],
        [host] + root + ["print", job_path, "--printer", REFERENCE_PRINTER,
                         "--out", stem + "-ref.prn", "--page-png", stem + "-ref-page"]]
    for command in commands:
        done = subprocess.run(command, cwd=work, capture_output=True, text=True)
        if done.returncode != 0:
            return "pellahost failed (%d): %s: %s" % (done.returncode, " ".join(command[3:5]),
                                                    (done.stdout + done.stderr)[-400:])
    return None


def render_source(stem):
    """The file the renderer is given for a print: the print file itself, or, when it has fields
    the harness stands in for, a copy without them (stem-render.prn)."""
    stream = open(stem + ".prn", encoding="latin-1").read()
    if not zpl_check.has_stand_in_fields(stream):
        return stem + ".prn"
    with open(stem + "-render.prn", "w", encoding="latin-1") as out:
        out.write(zpl_check.without_stand_in_fields(stream))
    return stem + "-render.prn"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--models-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs-dir", default=os.path.join(zpl_check.HERE, "jobs"))
    parser.add_argument("--models", nargs="*")
    parser.add_argument("--jobs", nargs="*")
    parser.add_argument("--orientations", nargs="*", type=int, default=[0, 1, 2, 3])
    parser.add_argument("--data-file")
    args = parser.parse_args()
    data_file = os.path.abspath(args.data_file) if args.data_file else None

    reason = zpl_check.skip_reason()
    if reason:
        print("SKIPPED: the end-to-end check needs the ZPL renderer: " + reason)
        return zpl_check.SKIP

    models = zpl_models(args.models_dir)
    if args.models:
        models = {m: models[m] for m in args.models}
    jobs = sorted(glob.glob(os.path.join(args.jobs_dir, "*.json")))
    if args.jobs:
        jobs = [os.path.join(args.jobs_dir, j + ".json") for j in args.jobs]
    if not models or not jobs:
        print("no ZPL models or no jobs found")
        return 1
    work = os.path.abspath(args.work)
    host = os.path.abspath(args.host)  # pellahost runs in the work folder
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    runs = []  # (model, orientation, stem, pages)
    for job in jobs:
        for orientation in args.orientations:
            name, path, pages = write_job(job, orientation, work)
            for model in models:
                runs.append((model, orientation, os.path.join(work, "%s-%s" % (name, model)),
                             path, pages))
    faults = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        printed = list(pool.map(lambda r: print_job(host, r[0], r[3], r[2], work, data_file),
                                runs))
        by_model = {}
        for run, error in zip(runs, printed):
            if error:
                faults.append("%s: %s" % (os.path.basename(run[2]), error))
            else:
                by_model.setdefault(run[0], []).append(run)
        rendered = {
            model: pool.submit(zpl_check.render, models[model],
                               [(render_source(r[2]), r[2] + "-label") for r in model_runs])
            for model, model_runs in by_model.items()}
        for model, model_runs in by_model.items():
            for run, report in zip(model_runs, rendered[model].result()):
                model, orientation, stem, job_path, pages = run
                where = os.path.basename(stem)
                dpi, head = model_head(args.models_dir, model)
                margins = label_margins(job_path, dpi)
                if "error" in report:
                    faults.append("%s: %s (%s.prn)" % (where, report["error"], stem))
                    continue
                if len(report["labels"]) != pages:
                    faults.append("%s: %d labels print for %d pages (%s.prn)"
                                  % (where, len(report["labels"]), pages, stem))
                    continue
                stream = open(stem + ".prn", encoding="latin-1").read()
                for printed in (stream, open(stem + "-ref.prn", encoding="latin-1").read()):
                    for fault in zpl_check.graphic_field_faults(printed):
                        faults.append("%s: %s (%s.prn)" % (where, fault, stem))
                job_name = where.split("-o")[0]
                if job_name in SHAPES_ONLY and ("^GF" in stream or "~DG" in stream):
                    faults.append("%s: a job of shapes only sends a graphic (%s.prn)"
                                  % (where, stem))
                formats = zpl_check.label_formats(stream)
                for n, label in enumerate(report["labels"], 1):
                    fields = zpl_check.shape_fields(formats[n - 1]) if n <= len(formats) else []
                    if fields:
                        found = zpl_check.compare_shapes("%s-ref-page-%d.png" % (stem, n), label,
                                                         orientation, fields,
                                                         "%s-diff-%d.png" % (stem, n), margins, head)
                    else:
                        found = zpl_check.compare("%s-page-%d.png" % (stem, n), label,
                                                  orientation, "%s-diff-%d.png" % (stem, n), margins, head)
                    lost = zpl_check.beyond_head(label, head)
                    if lost:
                        found.append(lost)
                    for fault in found:
                        faults.append("%s label %d: %s (%s.prn)" % (where, n, fault, stem))
    for fault in faults:
        print(fault)
    print("%d of %d prints match their pages" % (len(runs) - len({f.split(":")[0].split(" ")[0]
                                                                  for f in faults}), len(runs)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
