"""A job through a port with two-way support, one model of each family.

A printer added with `printer add --bidi` has a port with two-way support: the driver puts
in-band records for the port's language monitor into the job stream and writes a '0' after every
ESC "##" of the job's own data; the stand-in monitor takes them out again before the printer
gets the job. This check prints one job on such a printer (`print --spool` keeps the job as the
spooler took it) and on a plain printer of the same model, and reads the spooled stream itself,
from the record layout below (first generation, the driver's build value 111 being 0):

  ESC "##" code [u16 little-endian length, payload]
  binary codes (families with BiDir 3, 4, 5, 6, 8, 9, 10, 11):
    1  job start, 80 bytes: 4-11 the language's name, 14-45 the document name (at most 31
       characters, zero-filled), 78-79 the driver's version
    3  page start, length 0         4  page end, 4 bytes: u16 0, u16 the copies
    5  document end, no length
  text codes (BiDir 1, 2, 7, 12), no length: '1' job start, '5' page start ('6' for BiDir 7,
  '7' for 12)
  ESC "##" '0' is ESC "##" of the job's own data; any other BiDir sends no records.

It must find the records the family's BiDir calls for, in order, and the rest of the stream equal
to what the printer got through the monitor and to the plain printer's job, which the family's
checker must read as one label per page.

  two_way_port.py --host PELLAHOST --models-dir DIR --work DIR
Exit 0 when every family passes, 1 with the faults listed, 77 (skipped) without PIL."""

import argparse
import importlib
import json
import os
import shutil
import struct
import subprocess
import sys

import family_e2e
import zpl_check

# The family runners and the model of each that prints the job.
FAMILIES = [("zpl", None, "PLZ203"), ("epl", "epl_e2e", "PLE203"), ("dpl", "dpl_e2e", "PLD203"),
            ("sbpl", "sbpl_e2e", "PLS203"), ("ipl", "ipl_e2e", "PLI203"),
            ("dp", "dp_e2e", "PLP203"), ("domino", "domino_e2e", "PLM203"),
            ("cab", "cab_e2e", "PLC203"), ("monarch", "monarch_e2e", "PLN203")]

MARKER = b"\x1b##"
BINARY_MONITORS = {3, 4, 5, 6, 8, 9, 10, 11}
TEXT_MONITORS = {1, 2, 7, 12}
LANGUAGE_NAMES = {1: "SATCT", 2: "SATENH", 3: "ESIM", 4: "DP", 5: "DPOLD", 6: "IPL", 7: "SATMB",
                  8: "IMJ", 9: "IMJ2x", 10: "CAB", 11: "CABAPL", 13: "ZPL", 14: "DMX",
                  15: "EPL", 16: "SATMBI", 19: "DMX2", 20: "MECTEC", 22: "ZPLKSK", 23: "SATMI2"}
COPIES = 3


class StreamError(Exception):
    pass


def read_records(stream):
    """The printer's bytes and the records [(code, payload)] of a spooled job."""
    printer, records, at = bytearray(), [], 0
    while True:
        found = stream.find(MARKER, at)
        if found < 0:
            printer += stream[at:]
            return bytes(printer), records
        printer += stream[at:found]
        at = found + len(MARKER)
        if at >= len(stream):
            raise StreamError("a marker ends the stream at byte %d" % found)
        code = stream[at]
        at += 1
        if code == ord("0"):
            printer += MARKER
        elif code in (1, 3, 4):
            if at + 2 > len(stream):
                raise StreamError("record %d at byte %d has no length" % (code, found))
            (length,) = struct.unpack_from("<H", stream, at)
            at += 2
            if at + length > len(stream):
                raise StreamError("record %d at byte %d runs past the end" % (code, found))
            records.append((code, stream[at:at + length]))
            at += length
        elif code == 5 or chr(code) in "1567":
            records.append((code, b""))
        else:
            raise StreamError("unknown record code 0x%02X at byte %d" % (code, found))


def expected_records(bidir, pages, document, version):
    """The records the family's BiDir calls for: [(code, payload or None for any)]."""
    if bidir in BINARY_MONITORS:
        name = LANGUAGE_NAMES[bidir].encode().ljust(8, b"\0")
        start = (b"\0" * 4 + name + b"\0\0" + document.encode("latin-1")[:31].ljust(32, b"\0") +
                 b"\0" * 32 + struct.pack("<H", version))
        page = [(3, b""), (4, struct.pack("<HH", 0, COPIES))]
        return [(1, start)] + page * pages + [(5, b"")]
    if bidir in TEXT_MONITORS:
        page_code = {7: ord("6"), 12: ord("7")}.get(bidir, ord("5"))
        return [(ord("1"), b"")] + [(page_code, b"")] * pages
    return []


def run(host, root, *args):
    done = subprocess.run([host, "--root", root] + list(args), capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError("pellahost %s: %s" % (" ".join(args[:2]),
                                                 (done.stdout + done.stderr)[-300:]))
    return done.stdout


def driver_version(host, root, printer):
    """The driver's version as the identification query answers it (offset 70 of its payload,
    which follows the record's size, code and result)."""
    answer = run(host, root, "command", "6123", "--length", "76", "--printer", printer)
    record = next(line.split()[1] for line in answer.splitlines() if line.startswith("record "))
    return struct.unpack_from("<H", bytes.fromhex(record), 6 + 70)[0]


def check_family(args, work, job_path, job, family, module, model):
    root = os.path.join(work, "root-" + family)
    path = os.path.join(args.models_dir, model + ".ini")
    bidir = int(family_e2e.defined_value(path, "ConstParams", "BiDir") or 0)
    run(args.host, root, "printer", "add", "TwoWay", "--model", model, "--bidi")
    run(args.host, root, "printer", "add", "Plain", "--model", model)
    stem = os.path.join(work, family)
    run(args.host, root, "print", job_path, "--printer", "TwoWay", "--out", stem + "-port.prn",
        "--spool", stem + "-spool.prn")
    run(args.host, root, "print", job_path, "--printer", "Plain", "--out", stem + "-plain.prn")
    spooled = open(stem + "-spool.prn", "rb").read()
    through_port = open(stem + "-port.prn", "rb").read()
    plain = open(stem + "-plain.prn", "rb").read()
    faults = []
    try:
        printer_bytes, records = read_records(spooled)
    except StreamError as fault:
        return ["%s: the spooled job: %s" % (model, fault)]
    pages = len(job["pages"])
    version = driver_version(args.host, root, "Plain") if bidir in BINARY_MONITORS else 0
    want = expected_records(bidir, pages, job["document"], version)
    if records != want:
        faults.append("%s (BiDir %d): records %r, not %r" % (model, bidir, records, want))
    if printer_bytes != through_port:
        faults.append("%s: the monitor passed on other bytes than the spooled job holds" % model)
    if printer_bytes != plain:
        faults.append("%s: the job through the two-way port differs from the plain printer's"
                      % model)
    if module:
        runner = importlib.import_module(module)
        info = runner.FAMILY.model_info(family_e2e.model_dpi(path), open(path).read())
        if runner.FAMILY.job_info:
            info = runner.FAMILY.job_info(info, job_path)
        try:
            labels = runner.FAMILY.parse(printer_bytes, info)
            if len(labels) != pages:
                faults.append("%s: %d labels for %d pages" % (model, len(labels), pages))
        except runner.FAMILY.error as fault:
            faults.append("%s: the family's checker refuses the job: %s" % (model, fault))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--models-dir", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("SKIPPED: PIL is not available to " + sys.executable)
        return zpl_check.SKIP
    args.host = os.path.abspath(args.host)
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    job = json.load(open(os.path.join(zpl_check.HERE, "jobs", "all.json")))
    job["settings"]["Quantity"] = COPIES
    job_path = os.path.join(work, "job.json")
    json.dump(job, open(job_path, "w"))
    shutil.copy(os.path.join(zpl_check.HERE, "jobs", "logo.png"), work)
    faults = []
    for family, module, model in FAMILIES:
        try:
            faults += check_family(args, work, job_path, job, family, module, model)
        except RuntimeError as fault:
            faults.append("%s: %s" % (model, fault))
    for fault in faults:
        print("FAIL: " + fault)
    print("%d families through a two-way port, %d faults" % (len(FAMILIES), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
