#!/usr/bin/env python3
"""Label variables that hold the printer languages' own bytes, through pellahost print: a value
bound to a text and one bound to nothing, a variable of kind 310 and one of kind 321, each row's
data a label of a job, on the ZPL printer that keeps a stored format
(tests/e2e/jobs/stored-form-printer.ini) and in ZPL and EPL jobs printed into a form stored in
the printer (`recall_form`).
The stream is read by the language's public manual (ZPL: ^FH\\ hex in ^FD fields; EPL:
epl_check, with the stored form the recall names): each label must hold exactly the job's fields,
each with exactly the row's data, printed once; a row the language cannot carry must fail its
job with no output. A form name and a date picture that would end their command fail the job
naming the key, and a job into a stored form on a family that keeps none fails naming
`recall_form`. Every ZPL date and time picture prints as clock codes that show, at a moment,
what the picture's own letters say (a day and month swapped shows). "café" is a row on both languages: the value reaches the printer in the label's
code page (1252, the byte 0xE9), as a text item's would.

    variable_data.py --host PELLAHOST --work DIR

Exit 0 when every row holds, 1 on a fault.
"""
import argparse
import datetime
import json
import os
import re
import shutil
import subprocess
import sys

import epl_check
import zpl_barcode_fields
import zpl_check

HERE = os.path.dirname(os.path.abspath(__file__))
STORED_ZPL = os.path.join(HERE, "jobs", "stored-form-printer.ini")

# Values each language carries exactly: format and control prefixes and the hex indicator for
# ZPL, quotes and backslashes (which mean nothing on a value line) for EPL; a Latin-1 letter.
ZPL_ROWS = ["^XZ^XA^FO0,0^GB800,800,800^FS", "a~JA\\41 >:", "caf\u00e9"]
EPL_ROWS = ['say "hi" C:\\dir\\"', "caf\u00e9"]
# Values EPL cannot carry: a line end would end the value and start commands (99 labels).
EPL_REFUSED = ["x\nP99\nN", "y\rP99"]
FORM = "VARS"
# The form the EPL printer keeps: two variables, each printed by a text field, on a label of the
# job's size.
EPL_FORM = ('FK"%s"\nFS"%s"\nV00,40,N,"A"\nV01,40,N,"B"\nq559\nQ320,24\n'
            'A10,10,0,3,1,1,N,V00\nA10,60,0,3,1,1,N,V01\nFE\n' % (FORM, FORM))
FIXED_TEXT = "FIXED"


def page(value, kind, font, stored=False):
    """A label: variable 1 of the kind bound to a text, variable 2 bound to nothing, and a text
    of the label's own."""
    variable = {"id": 1, "name": "ONE", "value": value}
    if kind != 310:
        variable["kind"] = kind
    return {"variables": [variable, {"id": 2, "name": "TWO", "value": value}],
            "draw": [{"text": "V", "x": 4, "y": 4, "font": font, "height": 3, "variable": 1,
                      "stored": stored},
                     {"text": FIXED_TEXT, "x": 4, "y": 10, "font": font, "height": 3,
                      "stored": stored}]}


def job(pages, recall=None, settings=None):
    body = {"document": "Variable data", "application": True,
            "settings": dict({"PageWidth": 700, "PageHeight": 400}, **(settings or {})),
            "pages": pages}
    if recall:
        body["recall_form"] = recall
    return body


class Runner:
    def __init__(self, host, work):
        self.host, self.work, self.n = host, work, 0
        self.env = dict(os.environ, PELLA_ROOT=os.path.join(work, "root"))
        shutil.rmtree(self.env["PELLA_ROOT"], ignore_errors=True)
        os.makedirs(work, exist_ok=True)

    def print(self, body, where):
        """Prints a job; (exit status, stream bytes or None, what pellahost said)."""
        self.n += 1
        path = os.path.join(self.work, "job-%d.json" % self.n)
        prn = os.path.join(self.work, "job-%d.prn" % self.n)
        with open(path, "w") as out:
            json.dump(body, out)
        if os.path.exists(prn):
            os.remove(prn)
        done = subprocess.run([self.host, "print", path, "--out", prn] + where,
                              capture_output=True, text=True, env=self.env)
        stream = open(prn, "rb").read() if os.path.exists(prn) else None
        return done.returncode, stream, done.stdout + done.stderr

    def printed(self, name, body, where, faults):
        """Prints a job that must print: its stream, or None with the failure in faults."""
        status, stream, said = self.print(body, where)
        if status != 0:
            faults.append("%s: the job failed: %s" % (name, said[-300:]))
            return None
        return stream

    def refused(self, name, body, where, key):
        """The job must fail, leave no output and name the key."""
        status, stream, said = self.print(body, where)
        faults = []
        if status == 0:
            faults.append("%s: the job printed" % name)
        if stream is not None:
            faults.append("%s: the failed job left its output" % name)
        if key and key not in said:
            faults.append("%s: the failure does not name %s: %r" % (name, key, said[-300:]))
        return faults


def recalled(run, language, rows, font, model, faults):
    """Prints the rows, a label each, as a variable of kind 310 and then of kind 321 into the
    stored form; yields (name, stream) of each job that printed (the others' failures go to
    faults)."""
    for kind in (310, 321):
        name = "%s recall_form, kind %d" % (language, kind)
        stream = run.printed(name, job([page(value, kind, font) for value in rows], FORM),
                             ["--model", model], faults)
        if stream is not None:
            yield name, stream


def recalled_fields(value):
    """A recalled label's fields: the form's fields of both variables, the text bound to the
    first and the label's own text."""
    return sorted([value] * 3 + [FIXED_TEXT])


def zpl_fields(label):
    """The data of a label format's ^FD fields, read by the guide (^FH\\ hex)."""
    return [zpl_barcode_fields.unhex(m.group(1)).encode("latin-1").decode("cp1252")
            for m in re.finditer(r"\^FD([^^~]*)(?=\^FS)", label)]


def zpl_faults(run):
    faults = []
    for kind in (310, 321):
        name = "ZPL stored format, kind %d" % kind
        # The first label stores the bound text; each label after it recalls it with a row's
        # value.
        pages = [page(ZPL_ROWS[0], kind, "ZPL Font D", stored=True)]
        pages += [dict(page(value, kind, "ZPL Font D"), draw=[]) for value in ZPL_ROWS]
        stream = run.printed(name, job(pages, settings={"MCSlotType1": 16}),
                             ["--printer", "Stored"], faults)
        if stream is None:
            continue
        labels = [f for f in zpl_check.label_formats(stream.decode("latin-1")) if "^DF" not in f]
        if len(labels) != len(pages):
            faults.append("%s: %d labels for %d pages" % (name, len(labels), len(pages)))
            continue
        for label, value in zip(labels, ZPL_ROWS[:1] + ZPL_ROWS):
            # Both variables' numbered fields: the stored format's field prints the first.
            got = [f for f in zpl_fields(label) if f != FIXED_TEXT]
            if got != [value] * 2 or label.count("^PQ1,") != 1:
                faults.append("%s, %r: the label holds %r" % (name, value, label))
    for name, stream in recalled(run, "ZPL", ZPL_ROWS, "ZPL Font D", "PLZ203", faults):
        labels = zpl_check.label_formats(stream.decode("latin-1"))
        if len(labels) != len(ZPL_ROWS):
            faults.append("%s: %d labels for %d pages" % (name, len(labels), len(ZPL_ROWS)))
            continue
        for label, value in zip(labels, ZPL_ROWS):
            got = sorted(zpl_fields(label))
            if ("^XFR:%s.ZPL^FS" % FORM) not in label or got != recalled_fields(value) or \
                    label.count("^PQ") != 1:
                faults.append("%s, %r: the label holds %r" % (name, value, label))
    return faults


# Every date and time picture of ZPL, and a moment whose day, month, hour, minute and second all
# differ, so that a picture whose codes swap two of them shows.
PICTURES = [("date", "DD/MM/YY"), ("date", "DD.MM.YY"), ("date", "MM/DD/YY"),
            ("date", "DD/MM/YYYY"), ("date", "YYYY-MM-DD"), ("time", "HH:MM"),
            ("time", "HH:MM:SS")]
MOMENT = datetime.datetime(2026, 12, 3, 14, 5, 9)


def picture_shows(kind, picture, when):
    """What a picture shows at a moment, read from its own letters (MM is the month in a date
    and the minutes in a time)."""
    values = {"YYYY": "%04d" % when.year, "YY": "%02d" % (when.year % 100),
              "DD": "%02d" % when.day, "HH": "%02d" % when.hour, "SS": "%02d" % when.second,
              "MM": "%02d" % (when.month if kind == "date" else when.minute)}
    return re.sub("YYYY|YY|DD|HH|SS|MM", lambda m: values[m.group(0)], picture)


def picture_faults(run):
    """Each picture's clock field prints, at a moment, what the picture shows then."""
    variables = [{"id": n, "name": "P%d" % n, kind: picture}
                 for n, (kind, picture) in enumerate(PICTURES, 1)]
    draw = [{"text": "P", "x": 4, "y": 4 + 5 * n, "font": "ZPL Font D", "height": 3,
             "variable": n} for n in range(1, len(PICTURES) + 1)]
    faults = []
    stream = run.printed("pictures", job([{"variables": variables, "draw": draw}]),
                         ["--model", "PLZ203"], faults)
    if stream is None:
        return faults
    labels = zpl_check.label_formats(stream.decode("latin-1"))
    try:
        codes = zpl_check.clock_fields(labels[0]) if len(labels) == 1 else []
    except ValueError as error:
        return ["pictures: %s" % error]
    if len(codes) != len(PICTURES):
        return ["pictures: %d clock fields for %d pictures" % (len(codes), len(PICTURES))]
    return ["picture %s prints %r at %s, not %r" % (picture, MOMENT.strftime(code), MOMENT,
                                                     picture_shows(kind, picture, MOMENT))
            for (kind, picture), code in zip(PICTURES, codes)
            if MOMENT.strftime(code) != picture_shows(kind, picture, MOMENT)]


def epl_labels(stream, printer):
    return epl_check.parse_labels(stream, 203, 832, printer=printer)


def epl_faults(run):
    faults = []
    for name, stream in recalled(run, "EPL", EPL_ROWS, "EPL Font 3", "PLE203", faults):
        printer = epl_check.Printer()
        try:
            epl_labels(EPL_FORM.encode(), printer)
            labels = epl_labels(stream, printer)
        except epl_check.EplError as error:
            faults.append("%s: the checker refuses the stream: %s" % (name, error))
            continue
        if len(labels) != len(EPL_ROWS):
            faults.append("%s: %d labels for %d pages" % (name, len(labels), len(EPL_ROWS)))
            continue
        for label, value in zip(labels, EPL_ROWS):
            got = sorted(t["data"].encode("latin-1").decode("cp1252") for t in label.texts)
            if got != recalled_fields(value) or label.copies != 1:
                faults.append("%s, %r: the label holds %r" % (name, value, got))
    for kind in (310, 321):
        for value in EPL_REFUSED:
            faults += run.refused("EPL recall_form, kind %d, %r" % (kind, value),
                                  job([page(value, kind, "EPL Font 3")], FORM),
                                  ["--model", "PLE203"], None)
    return faults


def refusal_faults(run):
    """Names and pictures that would end their command, and a family that keeps no forms."""
    date = page("x", 310, "ZPL Font D")
    date["variables"][1] = {"id": 2, "name": "DAY", "date": "DD/MM/YY^XZ"}
    return (run.refused("a form name with a quote", job([page("x", 310, "ZPL Font D")],
                                                        'A"B\nP9'),
                        ["--model", "PLZ203"], "recall_form") +
            run.refused("a picture the printer does not have", job([date]),
                        ["--model", "PLZ203"], "pages[0].variables[1].date") +
            run.refused("a stored form on DPL", job([page("x", 310, "DPL Font 1")], FORM),
                        ["--model", "PLD203"], "recall_form") +
            run.refused("a value outside the code page", job([page("\u4e2d", 310,
                                                                   "ZPL Font D")]),
                        ["--model", "PLZ203"], "pages[0].variables[0].value"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    run = Runner(args.host, args.work)
    subprocess.run([args.host, "printer", "add", "Stored", "--data-file", STORED_ZPL],
                   check=True, env=run.env, capture_output=True)
    faults = zpl_faults(run) + picture_faults(run) + epl_faults(run) + refusal_faults(run)
    for fault in faults:
        print("FAIL: " + fault)
    print("%d jobs, %d faults" % (run.n, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
