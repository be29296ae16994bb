"""End-to-end check that a label application's page prints the ink of the same drawing sent as a
plain job: every job of corpus/ is printed as an application job (`"application": true`) on a ZPL
model, upright and turned, and its labels, drawn by the independent ZPL renderer, must hold the
ink of the reference page, the page the engine draws for the plain job on a printer that sends
every shape as graphics (the printer option SubstituteLines 0), within one dot. A dropped, filled
or swapped item fails by itself; an item the application page prints as a bounding box or an
outline where the plain job fills, or leaves out, shows as missing or extra ink.

  application_corpus.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...]
                        [--orientations O ...]

Exits 0 when every label matches, 1 with the faults listed, 77 when the renderer is missing."""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys

import zpl_check
from run_e2e import REFERENCE_PRINTER, label_margins, model_head, render_source, write_job

HERE = os.path.dirname(os.path.abspath(__file__))


def run(host, root, args, work):
    done = subprocess.run([host, "--root", root] + args, cwd=work, capture_output=True, text=True)
    if done.returncode != 0:
        return "pellahost %s failed (%d): %s" % (" ".join(args[:2]), done.returncode,
                                                (done.stdout + done.stderr)[-400:])
    return None


def print_both(host, model, plain_path, stem, work):
    """The plain job on the reference printer (its page as stem-ref-page-N.png) and the same job
    as an application job on the model (stem.prn); an error text or None."""
    job = json.load(open(plain_path, encoding="utf-8"))
    job["application"] = True
    app_path = stem + "-app.json"
    json.dump(job, open(app_path, "w", encoding="utf-8"))
    root = stem + "-root"
    for args in (["printer", "add", "Job", "--model", model],
                 ["printer", "add", REFERENCE_PRINTER, "--model", model],
                 ["printer", "data", REFERENCE_PRINTER, "PrinterDriverData\\SubstituteLines", "0",
                  "--dword"],
                 ["print", plain_path, "--printer", REFERENCE_PRINTER, "--out", stem + "-ref.prn",
                  "--page-png", stem + "-ref-page"],
                 ["print", app_path, "--printer", "Job", "--out", stem + ".prn"]):
        error = run(host, root, args, work)
        if error:
            return error
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--models-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--models", nargs="*", default=["PLZ203"])
    parser.add_argument("--orientations", nargs="*", type=int, default=[0, 1])
    args = parser.parse_args()
    reason = zpl_check.skip_reason()
    if reason:
        print("SKIPPED: the check needs the ZPL renderer: " + reason)
        return zpl_check.SKIP
    work = os.path.abspath(args.work)
    host = os.path.abspath(args.host)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    faults, runs = [], []
    for job in sorted(glob.glob(os.path.join(HERE, "corpus", "*.json"))):
        for orientation in args.orientations:
            name, path, pages = write_job(job, orientation, work)
            for model in args.models:
                stem = os.path.join(work, "%s-%s" % (name, model))
                error = print_both(host, model, path, stem, work)
                if error:
                    faults.append("%s: %s" % (os.path.basename(stem), error))
                else:
                    runs.append((model, orientation, stem, path, pages))
    for model in args.models:
        dpi, head = model_head(args.models_dir, model)
        mine = [r for r in runs if r[0] == model]
        reports = zpl_check.render(round(dpi / 25.4), [(render_source(r[2]), r[2] + "-label")
                                                       for r in mine])
        for (model, orientation, stem, path, pages), report in zip(mine, reports):
            where = os.path.basename(stem)
            if "error" in report or len(report["labels"]) != pages:
                faults.append("%s: %s" % (where, report.get("error", "%d labels for %d pages" % (
                    len(report.get("labels", [])), pages))))
                continue
            formats = zpl_check.label_formats(open(stem + ".prn", encoding="latin-1").read())
            for n, label in enumerate(report["labels"], 1):
                fields = zpl_check.shape_fields(formats[n - 1]) if n <= len(formats) else []
                found = zpl_check.compare_shapes("%s-ref-page-%d.png" % (stem, n), label,
                                                 orientation, fields, "%s-diff-%d.png" % (stem, n),
                                                 label_margins(path, dpi), head)
                faults += ["%s label %d: %s" % (where, n, f) for f in found]
    for fault in faults:
        print(fault)
    print("%d application prints checked, %d faults" % (len(runs), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
