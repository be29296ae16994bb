"""End-to-end check that the driver's barcodes print as the data: for every ZPL model,
zpl_barcode_stream writes one label per symbology the model lists (made by the driver's barcode
element code and the model's templates), the labels are rendered by the independent renderer and
read back by ZXingReader, and the decoded text must equal the data with the driver's check
digits. The stream must hold no graphic: a barcode goes as the printer's own command.

Where the renderer or the reader lacks a symbology, or the renderer departs from the public ZPL
manual, the command's fields are checked against the manual instead (zpl_barcode_fields.py, which
knows nothing of the driver's definitions), and the report says so.

  barcode_decode.py --stream PROGRAM --models-dir DIR --work DIR

Exits 0 when every label reads back, 1 with the faults listed, 77 (skipped) without the renderer
or ZXingReader."""

import argparse
import concurrent.futures
import glob
import json
import os
import re
import shutil
import subprocess
import sys

from PIL import Image

import zpl_barcode_fields
from run_e2e import missing_tools, zpl_models

HERE = os.path.dirname(os.path.abspath(__file__))


def labels_of(stream):
    return [m.group(0) for m in re.finditer(r"\^XA.*?\^XZ", stream, re.S)]


def crop_to_ink(png, path):
    """Saves the label's ink box with a white margin as path (ZXingReader finds small symbols on
    a large white label more reliably so); False for a blank label."""
    image = Image.open(png).convert("L")
    box = Image.eval(image, lambda v: 255 - v).getbbox()
    if box is None:
        return False
    margin = 40
    crop = image.crop((max(0, box[0] - margin), max(0, box[1] - margin),
                       min(image.width, box[2] + margin), min(image.height, box[3] + margin)))
    crop.save(path)
    return True


def decode(png, work):
    """The texts ZXingReader reads in the label, from the ink's box with a white margin."""
    path = os.path.join(work, os.path.basename(png)[:-4] + "-crop.png")
    if not crop_to_ink(png, path):
        return []
    done = subprocess.run(["ZXingReader", "-bytes", path], capture_output=True)
    if done.returncode != 0 or not done.stdout:
        return []
    return [done.stdout.decode("latin-1")]


def check_model(stream_program, model, dpmm, work):
    faults, notes = [], []
    env = dict(os.environ, PELLA_BARCODE_MODEL=model, PELLA_BARCODE_OUT=work)
    done = subprocess.run([stream_program], env=env, capture_output=True, text=True)
    if done.returncode != 0:
        return ["%s: the stream writer failed: %s" % (model, done.stdout[-600:])], notes
    prn = os.path.join(work, model + ".prn")
    cases = json.load(open(os.path.join(work, model + ".json"), encoding="utf-8"))
    stream = open(prn, encoding="latin-1").read()
    labels = labels_of(stream)
    if len(labels) != len(cases):
        return ["%s: %d labels for %d barcodes" % (model, len(labels), len(cases))], notes
    for bad in ("^GF", "~DG", "^XG"):
        if bad in stream:
            faults.append("%s: the stream holds a graphic (%s)" % (model, bad))
    # Only the labels to be read are rendered: the renderer refuses a whole file for one field
    # it cannot draw.
    decoded = [i for i, case in enumerate(cases) if case.get("decode", True)]
    render_prn = os.path.join(work, model + "-decoded.prn")
    with open(render_prn, "w", encoding="latin-1") as out:
        out.write("\n".join(labels[i] for i in decoded) + "\n")
    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), str(dpmm),
                               render_prn, os.path.join(work, model)],
                              capture_output=True, text=True)
    report = json.loads(rendered.stdout.strip().splitlines()[-1]) if rendered.stdout else {}
    pngs = [label.get("png") for label in report.get("labels", [])]
    if report.get("error") or len(pngs) != len(decoded):
        return faults + ["%s: the renderer failed: %s" % (model, report.get("error"))], notes
    png_of = dict(zip(decoded, pngs))
    for i, (case, label) in enumerate(zip(cases, labels)):
        name = "%s barcode %d rotation %d" % (model, case["id"], case["rotation"])
        fields = zpl_barcode_fields.check_label(label, case.get("fields") or case["expected"])
        if fields:
            faults.append("%s: %s" % (name, fields))
        if i not in png_of:
            notes.append("%s: checked by its fields only (%s)" % (name, case.get("why", "")))
            continue
        texts = decode(png_of[i], work)
        if case.get("full_ascii"):
            texts = [zpl_barcode_fields.full_ascii(text) for text in texts]
        if case["expected"] not in texts:
            faults.append("%s: read %r, expected %r" % (name, texts, case["expected"]))
    return faults, notes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stream", required=True)
    parser.add_argument("--models-dir", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    missing = missing_tools(("node", "ZXingReader"))
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return 77
    faults = []
    models = zpl_models(args.models_dir)
    for model in models:
        work = os.path.join(args.work, model)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    # The models side by side: each is a stream, a renderer run and a reader run per label.
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(models) or 1) as pool:
        results = pool.map(lambda item: check_model(args.stream, item[0], item[1],
                                                    os.path.join(args.work, item[0])),
                           models.items())
        for model_faults, notes in results:
            faults += model_faults
            for note in notes:
                print(note)
    for fault in faults:
        print("FAULT " + fault)
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
