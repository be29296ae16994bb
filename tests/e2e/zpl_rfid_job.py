#!/usr/bin/env python3
"""RFID end to end on a ZPL model with an RFID encoder: a label-application job whose pages carry
rfid items (tag data blocks, the job block and a read-back of the EPC) is printed with pellahost,
and the stream's RFID commands are read by the checker written from the public RFID guide
(zpl_rfid_check.py). Each label must write exactly the tag data the job asked for, at the words
and with the byte counts of its blocks (consecutive blocks of equal settings merged into one
write, a locked block or a gap starting a new one), set up the EPC structure of the SGTIN-96
partition the EPC carries, and read the EPC back to the host; the label's own text and line
must still print (rendered by the independent renderer).

    zpl_rfid_job.py --host PELLAHOST --model MODEL --work DIR

The model's tag types: ID 1 is the EPC memory bank, ID 2 the user memory bank of a Gen 2 tag,
both of 2-byte blocks (one Gen 2 word each). A block's offset is a word of its bank; the EPC
bank's EPC begins at word 2, behind its CRC and protocol-control words.

Exit 0 when every check holds, 1 on a failure, 77 (skipped) without node or the renderer.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

from PIL import Image

from zpl_check import SKIP, skip_reason
from zpl_rfid_check import RfidFault, check_stream

HERE = os.path.dirname(os.path.abspath(__file__))
# The SGTIN-96 of the GS1 example: header 0x30, filter 3, partition 5 (a 24-bit company prefix
# and a 20-bit item reference), serial 6789.
EPC = "3074257BF7194E4000001A85"
EPC_FIRST_WORD = 2
BANK_OF_TAG = {1: "1", 2: "3"}


def words(hex_text):
    return [hex_text[i:i + 4] for i in range(0, len(hex_text), 4)]


# Each page: its rfid item, the writes it must give as (bank, first word, data, locked), in order,
# and a text and line to print.
PAGES = [
    # The whole EPC as six consecutive word blocks: one write of 12 bytes from word 2.
    {"rfid": {"ID": 1, "RetryNum": 3,
              "job": {"TagsToStop": 2},
              "read": [{"kind": 1, "format": 0}],
              "blocks": [{"offset": i, "hex": w} for i, w in enumerate(words(EPC))]},
     "writes": [("1", EPC_FIRST_WORD, EPC, False)]},
    # A run broken by a locked block and by a gap: words 0-1 together, word 2 alone and locked,
    # word 3, then word 5 after the gap (all within the tag type's six blocks).
    {"rfid": {"ID": 1,
              "blocks": [{"offset": 0, "hex": "3074"}, {"offset": 1, "hex": "257B"},
                         {"offset": 2, "hex": "F719", "Locked": True},
                         {"offset": 3, "hex": "4E40"}, {"offset": 5, "hex": "1A85"}]},
     "writes": [("1", EPC_FIRST_WORD + 0, "3074257B", False),
                ("1", EPC_FIRST_WORD + 2, "F719", True),
                ("1", EPC_FIRST_WORD + 3, "4E40", False),
                ("1", EPC_FIRST_WORD + 5, "1A85", False)]},
    # User memory as text: four words from word 4 in one write.
    {"rfid": {"ID": 2, "blocks": [{"offset": 4 + i, "text": t}
                                  for i, t in enumerate(["AB", "CD", "EF", "GH"])]},
     "writes": [("3", 4, "4142434445464748", False)]},
    # Data longer than the tag's 2-byte block goes whole over the words it takes: the whole EPC
    # as one block at word 0 is one write of 12 bytes.
    {"rfid": {"ID": 1, "blocks": [{"offset": 0, "hex": EPC}]},
     "writes": [("1", EPC_FIRST_WORD, EPC, False)]},
    # A block one byte short of the block size ends its write; the next starts its own.
    {"rfid": {"ID": 2, "blocks": [{"offset": 4, "hex": "41"}, {"offset": 5, "hex": "4243"},
                                  {"offset": 6, "hex": "4445"}]},
     "writes": [("3", 4, "41", False), ("3", 5, "42434445", False)]},
    # Tag data holding ZPL's own prefixes, hex indicator and invocation codes is written as
    # exactly those bytes: the write carries hexadecimal data, which no byte can end.
    {"rfid": {"ID": 2, "blocks": [{"offset": 4 + i, "text": t}
                                  for i, t in enumerate(["^X", "Z~", "\\A", ">:"])]},
     "writes": [("3", 4, "5E585A7E5C413E3A", False)]},
]
# Blocks that cannot be written whole, each a job of its own that must fail and write nothing:
# written cut or in part, the tag would hold other data than the job's.
REFUSED = [
    ("blocks of 4 bytes at consecutive words overlap",
     [{"offset": 0, "hex": "30742577"}, {"offset": 1, "hex": "F7194E40"}]),
    ("13 bytes from word 0 run past the EPC's six words", [{"offset": 0, "hex": EPC + "AB"}]),
    ("3 bytes from word 5 run past the EPC's six words", [{"offset": 5, "hex": "1A85FF"}]),
]

# The SGTIN-96 partition table row of partition 5: company prefix and item reference bits.
EPC_STRUCTURE = {"bits": 96, "partitions": [8, 3, 3, 24, 20, 38]}
TEXT_BOX_MM = (4, 4, 60, 12)
LINE_BOX_MM = (4, 14, 96, 16)


def job_pages():
    pages = []
    for page in PAGES:
        pages.append({"draw": [
            {"rfid": page["rfid"]},
            {"text": "RFID LABEL", "x": 5, "y": 5, "font": "ZPL Font D", "height": 4.5},
            {"line": [5, 15, 95, 15], "width": 0.5}]})
    return pages


def check_label(n, label, page, failures):
    got = [(w["bank"], w["block"], w["data"], w["lock"]) for w in label["writes"]]
    if got != page["writes"]:
        failures.append("label %d: writes %s, expected %s" % (n, got, page["writes"]))
    for w in label["writes"]:
        if w["bytes"] != len(w["data"]) // 2:
            failures.append("label %d: a write of %d bytes counts %d" % (n, len(w["data"]) // 2,
                                                                         w["bytes"]))
    if label["setup"] is None or label["setup"]["tag_type"] != "8":
        failures.append("label %d: no Gen 2 tag set-up (%s)" % (n, label["setup"]))
    # The EPC bank's first block carries the EPC's filter and partition: ^RB of partition 5.
    if page["rfid"]["ID"] == 1 and label["epc"] != EPC_STRUCTURE:
        failures.append("label %d: EPC structure %s, expected %s" % (n, label["epc"],
                                                                      EPC_STRUCTURE))
    # The job's read block asks the EPC back on every label, in hex, to the host.
    reads = [(r["bank"], r["block"], r["bytes"], r["format"]) for r in label["reads"]]
    if reads != [("1", EPC_FIRST_WORD, 12, "H")]:
        failures.append("label %d: read-backs %s, expected the EPC" % (n, reads))
    fields = {r["field"] for r in label["reads"]}
    if fields != {v["field"] for v in label["verifies"]}:
        failures.append("label %d: read fields %s are not all returned (%s)" %
                        (n, fields, label["verifies"]))
    tries = (label["setup"] or {}).get("tries")
    if n == 1 and (tries != "2" or label["retries"] != 3):
        failures.append("label 1: tries %s and retries %s, expected 2 and 3" %
                        (tries, label["retries"]))


def ink_in(image, box_mm, dpmm):
    box = tuple(int(v * dpmm) for v in box_mm)
    return image.crop(box).point(lambda v: 255 if v < 128 else 0).getbbox() is not None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    reason = skip_reason()
    if reason:
        print("skipped: " + reason)
        return SKIP
    os.makedirs(args.work, exist_ok=True)
    job = {"document": "RFID labels", "application": True,
           "settings": {"PageWidth": 1000, "PageHeight": 300}, "pages": job_pages()}
    job_path = os.path.join(args.work, "rfid.json")
    with open(job_path, "w") as out:
        json.dump(job, out, indent=1)
    prn = os.path.join(args.work, "rfid.prn")
    env = dict(os.environ, PELLA_ROOT=os.path.join(args.work, "root"))
    shutil.rmtree(env["PELLA_ROOT"], ignore_errors=True)
    done = subprocess.run([args.host, "print", job_path, "--model", args.model, "--out", prn],
                          env=env, capture_output=True, text=True)
    if done.returncode != 0:
        print("FAIL: pellahost print: " + done.stderr.strip())
        return 1
    stream = open(prn, "rb").read()
    failures = []
    try:
        labels = check_stream(stream)
    except RfidFault as fault:
        print("FAIL: the stream's RFID commands: %s" % fault)
        return 1
    if len(labels) != len(PAGES):
        failures.append("%d labels for %d pages" % (len(labels), len(PAGES)))
    for n, (label, page) in enumerate(zip(labels, PAGES), 1):
        check_label(n, label, page, failures)

    # The rest of the label prints: the renderer draws each label's text and line.
    dpmm = 12 if re.search(r"300", args.model) else 8
    rendered = subprocess.run(["node", os.path.join(HERE, "render_zpl.mjs"), str(dpmm), prn,
                               os.path.join(args.work, "label")], capture_output=True, text=True)
    report = json.loads(rendered.stdout.splitlines()[0]) if rendered.stdout else {}
    if rendered.returncode != 0 or "error" in report:
        failures.append("the renderer failed: %s %s" % (report.get("error"), rendered.stderr))
        report = {"labels": []}
    printed = [label for label in report["labels"] if label["png"]]
    if len(printed) != len(PAGES):
        failures.append("%d labels rendered for %d pages" % (len(printed), len(PAGES)))
    for n, label in enumerate(printed, 1):
        image = Image.open(label["png"]).convert("L")
        for what, box in (("text", TEXT_BOX_MM), ("line", LINE_BOX_MM)):
            if not ink_in(image, box, dpmm):
                failures.append("label %d: no %s in %s mm" % (n, what, box))
    for n, (what, blocks) in enumerate(REFUSED):
        refused_job = {"document": "RFID refused", "application": True,
                       "settings": {"PageWidth": 1000, "PageHeight": 300},
                       "pages": [{"draw": [{"rfid": {"ID": 1, "blocks": blocks}},
                                           {"text": "RFID LABEL", "x": 5, "y": 5,
                                            "font": "ZPL Font D", "height": 4.5}]}]}
        path = os.path.join(args.work, "refused-%d.json" % n)
        out = os.path.join(args.work, "refused-%d.prn" % n)
        if os.path.exists(out):
            os.remove(out)
        with open(path, "w") as stream_out:
            json.dump(refused_job, stream_out)
        done = subprocess.run([args.host, "print", path, "--model", args.model, "--out", out],
                              env=env, capture_output=True, text=True)
        said = done.stdout + done.stderr
        if done.returncode == 0 or os.path.exists(out):
            failures.append("%s: the job printed (exit %d)" % (what, done.returncode))
        if "RFID block at " not in said:
            failures.append("%s: the failure does not name the block: %r" % (what, said[-300:]))
    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %d labels, %d failures" % (args.model, len(labels), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
