#!/usr/bin/env python3
"""Settings travel between printers: a printer is configured through its property sheets (the
document sheet sets millimetres, a 60 x 40 mm label, defines a 50 x 30 mm stock and chooses it,
and adds a custom command at the start of each page; the device sheet makes lines print as
graphics), its settings are exported to a driver settings file, and a new printer is installed
from that file (`printer add --settings`). The same job printed on both must give identical
streams, which carry what the sheets set; a printer installed without the file must differ.

The export is made by `pellahost settings export` from the committed device mode, or with
`--export page` by the document sheet's own import/export page before its OK, through the file
dialog, in the same script that configures the printer.

    settings_transfer.py --host PELLAHOST --work DIR [--export command|page]

Exit 0 when every check holds, 1 on a failure.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

DOCUMENT_SCRIPT = """\
press 140
type 108 60
type 109 40
template 114
press 101
dialog 115
type 1101 Small
type 108 50.00
type 109 30.00
ok
end
template 100
select 134 Small
template 142
choose 102 2
choose 109 2
type 100 ^FXstart of page
"""
# The import/export page exports what the pages hold before they are committed.
PAGE_EXPORT_SCRIPT = """\
template 133
file {path}
press 102
"""
DEVICE_SCRIPT = "press 108\nok\n"
# A job without settings of its own: each printer prints it with its own defaults.
JOB = {
    "document": "Settings transfer",
    "pages": [{"draw": [
        {"rect": [3, 3, 30, 12], "width": 0.5, "fill": False},
        {"line": [3, 20, 40, 20], "width": 0.5},
        {"text": "SAME", "x": 5, "y": 22, "font": "ZPL Font D", "height": 4},
    ]}],
}


def run(host, root, *args):
    result = subprocess.run([host, "--root", root, *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"FAIL: pellahost {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--export", choices=["command", "page"], default="command")
    options = parser.parse_args()
    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    root = os.path.join(work, "root")
    host = options.host

    def path(name):
        return os.path.join(work, name)

    with open(path("document.txt"), "w") as f:
        f.write(DOCUMENT_SCRIPT)
        if options.export == "page":
            f.write(PAGE_EXPORT_SCRIPT.format(path=path("source.drs")))
        f.write("ok\n")
    with open(path("device.txt"), "w") as f:
        f.write(DEVICE_SCRIPT)
    with open(path("job.json"), "w") as f:
        json.dump(JOB, f)

    run(host, root, "printer", "add", "Source", "--model", "PLZ203")
    # The driver options first: the document sheet's page exports them with the rest.
    run(host, root, "sheet", "device", "--printer", "Source", "--script", path("device.txt"))
    sheet = run(host, root, "sheet", "document", "--printer", "Source", "--script",
                path("document.txt"), "--out", path("source.dm"))
    if "result ok" not in sheet:
        sys.exit("FAIL: the document sheet did not commit:\n" + sheet)
    if options.export == "command":
        run(host, root, "settings", "export", "--printer", "Source", "--devmode",
            path("source.dm"), path("source.drs"))
    elif not os.path.exists(path("source.drs")):
        sys.exit("FAIL: the import/export page wrote no settings file")
    run(host, root, "printer", "add", "Copy", "--model", "PLZ203", "--settings", path("source.drs"))
    run(host, root, "printer", "add", "Plain", "--model", "PLZ203")

    run(host, root, "print", path("job.json"), "--printer", "Source", "--devmode",
        path("source.dm"), "--out", path("source.prn"))
    run(host, root, "print", path("job.json"), "--printer", "Copy", "--out", path("copy.prn"))
    run(host, root, "print", path("job.json"), "--printer", "Plain", "--out", path("plain.prn"))
    source = open(path("source.prn"), "rb").read()
    copy = open(path("copy.prn"), "rb").read()
    plain = open(path("plain.prn"), "rb").read()

    failures = []
    if source != copy:
        failures.append("the imported printer's stream differs from the source printer's")
    if plain == source:
        failures.append("a printer without the settings prints the same stream")
    text = source.decode("latin-1")
    # 50 mm at 203 dpi: the stock's width.
    if "^PW400" not in text and "^PW399" not in text:
        failures.append("the stream does not print 50 mm wide (^PW400)")
    if "^FXstart of page" not in text:
        failures.append("the custom command is not in the stream")
    if "^GB" in text:
        failures.append("lines were sent as objects although the sheet chose graphics")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("settings transfer: identical streams on the source and the imported printer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
