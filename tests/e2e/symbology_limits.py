#!/usr/bin/env python3
"""Symbology limits end to end: barcode items at each edge of what their symbology takes
(character set, length, check digit, capacity), printed through `pellahost print`. Data inside
the limits must print as the printer's barcode with exactly that data; data outside must fail
the job with the reason (the symbology's rule) in pellahost's message, never print changed.

As a ZPL test (the renderer draws the labels, ZXingReader reads them):

    symbology_limits.py --host PELLAHOST --model PLZ203 --work DIR

and as a check of the other families' runners (check(ctx, model, info)), each family's checker
reading the printed data. Exit 0 when every row holds, 1 on a fault, 77 (skipped) without node,
the renderer or ZXingReader.
"""
import json
import os
import subprocess
import sys

# Rows every family shares: (name, the item's fields, data, a part of the refusal or None).
SHARED = [
    ("EAN-13", {"barcode": "EAN-13"}, "5901234123457", None),
    ("EAN-13 wrong check digit", {"barcode": "EAN-13"}, "5901234123458",
     "check digit 8; its digits need 7"),
    ("EAN-13 of five digits", {"barcode": "EAN-13"}, "12345", "takes 13 digits"),
    ("EAN-8 wrong check digit", {"barcode": "EAN-8"}, "96385075", "its digits need 4"),
    ("UPC-A wrong check digit", {"barcode": "UPC-A"}, "036000291453", "its digits need 2"),
    ("Code 39 whole set", {"barcode": "Code-39"}, "AZ09 -.$/+%", None),
    ("Code 39 lower case", {"barcode": "Code-39"}, "Abc", "'b' (0x62)"),
    ("Code 39 star", {"barcode": "Code-39"}, "A*B", "'*' (0x2A)"),
    ("Code 39 quote", {"barcode": "Code-39"}, 'A"B', "'\"' (0x22)"),
    ("Code 128 printable edges", {"barcode": "Code 128"}, " !}~", None),
    ("QR beyond the largest symbol", {"barcode": "QR", "correction": "L"}, "a" * 2954,
     "more than the 23648 the largest symbol holds"),
]
# Code 128 text with a tab: carried where the language writes a control byte by its number in
# the field (Direct Protocol, cab, MPCL), refused elsewhere.
TAB = "A\tB"
TAB_CARRIED = [("Code 128 with a tab", {"barcode": "Code 128"}, TAB, None)]
TAB_REFUSED = [("Code 128 with a tab", {"barcode": "Code 128"}, TAB, "the byte 0x09")]
# Each family's own rows, by the family's name.
FAMILY_ROWS = {
    "ZPL": TAB_REFUSED, "EPL": TAB_REFUSED, "DPL": TAB_REFUSED,
    "Direct Protocol": TAB_CARRIED, "cab": TAB_CARRIED,
    "SBPL": TAB_REFUSED + [("QR of 2954 digits", {"barcode": "QR", "correction": "L"}, "1" * 2954,
              "more than the 2953 the SBPL QR Code command"),
             ("Data Matrix of 501", {"barcode": "Data Matrix"}, "A" * 501,
              "more than the 500 the SBPL Data Matrix command")],
    "MPCL": TAB_CARRIED + [("Code 128 of 2711", {"barcode": "Code 128"}, "A" * 2711,
              "more than the 2710 the MPCL field"),
             ("Code 39 of 2711", {"barcode": "Code-39"}, "A" * 2711,
              "more than the 2710 the MPCL field")],
}
# The symbologies a family has no command for (its rows are left out there).
NOT_OFFERED = {"IPL": {"EAN-13", "EAN-8", "UPC-A", "Code 128", "QR", "Data Matrix"},
               "MPCL": {"QR", "Data Matrix"}}
TWO_DIMENSIONAL = {"QR", "Data Matrix"}
# The limits are the language's, not the model's: one model a family runs them (the Domino
# coders have no barcode commands).
MODELS = {"PLC203", "PLD203", "PLE203", "PLI203", "PLN203", "PLP203", "PLS203", "PLZ203"}
# The label, 0.1 mm.
LABEL = (700, 400)


def rows_of(family):
    return [row for row in SHARED + FAMILY_ROWS.get(family, [])
            if row[1]["barcode"] not in NOT_OFFERED.get(family, ())]


def item(fields, data, place=(5, 5)):
    drawn = dict(fields, data=data, x=place[0], y=place[1])
    if fields["barcode"] in TWO_DIMENSIONAL:
        drawn.update(w=30, h=30, module=2)
    else:
        drawn.update(w=70, h=15, module=2)
    return drawn


def job(document, pages):
    return {"document": document, "application": True,
            "settings": {"PageWidth": LABEL[0], "PageHeight": LABEL[1]}, "pages": pages}


def same_data(read, data):
    """Whether a barcode's data as read is the item's: EAN and UPC commands may carry it without
    the check digit, which the printer adds; a Code 39 command may carry its start and stop."""
    if read is None:
        return False
    read = read.strip("*") if not data.startswith("*") else read
    return read == data or (data.isdigit() and read == data[:-1])


def printer(host, model, env, work):
    """run(job dict, name) -> (exit status, pellahost's messages): prints the job on the model as
    work/limits-<name>-<model>.prn."""
    def run(document, name):
        path = os.path.join(work, "limits-%s-%s.json" % (name, model))
        json.dump(document, open(path, "w"))
        done = subprocess.run([host, "print", path, "--model", model, "--out",
                               path[:-5] + ".prn"], capture_output=True, text=True, env=env,
                              cwd=work)
        return done.returncode, done.stdout + done.stderr
    return run


def refusal_faults(run, rows):
    """Prints each refused row alone (a refused item fails its job) with run(job dict, name) ->
    (exit status, message); each must fail naming its rule."""
    faults = []
    for n, (name, fields, data, refusal) in enumerate(rows):
        if refusal is None:
            continue
        status, message = run(job("Refused " + name, [{"draw": [item(fields, data)]}]),
                              "refused-%d" % n)
        if status == 0:
            faults.append("%s: printed with exit status 0, not refused" % name)
        elif refusal not in message:
            faults.append("%s: refused without the reason %r: %s" % (
                name, refusal, message.strip()[-300:]))
    return faults


def accepted_job(rows):
    return job("Symbology limits", [{"draw": [item(fields, data)]}
                                    for _, fields, data, refusal in rows if refusal is None])


def field_data(field):
    """The data a checker read from a barcode: the decoded text where it decodes one."""
    text = field.get("text")
    return text if isinstance(text, str) else field.get("data")


def family_check(print_labels=None, data_of=field_data):
    """A family runner's check: the refused rows fail with their reasons, the accepted ones print
    one barcode a label whose data the family's checker reads as the item's. print_labels is
    the family's own printing function (ctx, model, info, job, name), if it has one; data_of
    reads a barcode's data where the checker leaves it in the language's notation."""
    def check_limits(ctx, model, info):
        if model not in MODELS or not ctx.has_command(model, 6094):
            return []
        rows = rows_of(ctx.family.name)

        faults = refusal_faults(printer(ctx.host, model, ctx.env(model), ctx.work), rows)
        accepted = [r for r in rows if r[3] is None]
        labels = (print_labels or type(ctx).print_labels_of)(ctx, model, info, accepted_job(rows),
                                                             "limits")
        if len(labels) != len(accepted):
            return faults + ["%d labels for %d accepted rows" % (len(labels), len(accepted))]
        for label, (name, _, data, _) in zip(labels, accepted):
            read = [data_of(b) for b in label.barcodes]
            if len(read) != 1 or not same_data(read[0], data) or label.graphics:
                faults.append("%s: the label holds %r%s, not %r" % (
                    name, read, " and a graphic" if label.graphics else "", data))
        return faults
    return check_limits


ZXING_FORMATS = {"EAN-13": "EAN13", "Code-39": "Code39", "Code 128": "Code128", "QR": "QRCode",
                 "Data Matrix": "DataMatrix"}


def main():
    from run_e2e import model_check_setup
    from barcode_fonts import DOTS_PER_MM, HERE, decode
    args, env = model_check_setup()
    dpi = int(subprocess.run([args.host, "lookup", args.model, "Defaults", "HDPI"],
                             capture_output=True, text=True, env=env, check=True).stdout)
    rows = rows_of("ZPL")

    run = printer(args.host, args.model, env, args.work)
    failures = refusal_faults(run, rows)
    accepted = [r for r in rows if r[3] is None]
    status, message = run(accepted_job(rows), "accepted")
    if status != 0:
        failures.append("the accepted rows fail: " + message.strip()[-300:])
    else:
        prn = os.path.join(args.work, "limits-accepted-%s.prn" % args.model)
        rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"),
                                   str(DOTS_PER_MM[dpi]), prn, os.path.join(args.work, "label")],
                                  capture_output=True, text=True)
        report = json.loads(rendered.stdout.splitlines()[0]) if rendered.stdout else {}
        pngs = [label["png"] for label in report.get("labels", [])]
        if report.get("error") or len(pngs) != len(accepted):
            failures.append("the renderer failed: %s" % (report.get("error") or rendered.stderr))
            pngs = []
        for (name, fields, data, _), png in zip(accepted, pngs):
            texts = decode(png, ZXING_FORMATS[fields["barcode"]])
            if texts != [data]:
                failures.append("%s: %r decoded as %r" % (name, data, texts))
    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %d symbology limit rows, %d failures" % (args.model, len(rows), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
