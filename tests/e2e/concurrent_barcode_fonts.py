#!/usr/bin/env python3
"""Two jobs printing at once on one printer, each with a barcode font of the same face name but
another symbology (Code 128 and QR): each stream must carry its own job's symbology, read from
the stream by the public ZPL command names (^BC Code 128, ^BQ QR), never the other job's.

    concurrent_barcode_fonts.py --host PELLAHOST --work DIR [--rounds N]

Exit 0 when every stream holds its own symbology, 1 on a failure.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

FONTS = {
    "code128": ({"Name": "Mark", "Kind": 0, "ID": 11, "Height": 80, "Expansion": 2}, b"^BC"),
    "qr": ({"Name": "Mark", "Kind": 4, "ID": 28, "Model": 2, "Correction": "M", "Mask": "0",
            "Expansion": 4}, b"^BQ"),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=24)
    options = parser.parse_args()
    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, PELLA_ROOT=os.path.join(work, "root"))
    subprocess.run([options.host, "printer", "add", "P", "--model", "PLZ203"], env=env,
                   check=True)
    for name, (font, _) in FONTS.items():
        job = {"document": name, "barcode_fonts": [font],
               "pages": [{"draw": [{"text": "DATA1234", "x": 10, "y": 10, "font": "Mark",
                                    "height": 10}]}]}
        with open(os.path.join(work, name + ".json"), "w") as out:
            json.dump(job, out)
    failures = []
    for round_number in range(options.rounds):
        running = {}
        for name in FONTS:
            out = os.path.join(work, "%s-%d.prn" % (name, round_number))
            running[name] = (out, subprocess.Popen(
                [options.host, "print", os.path.join(work, name + ".json"), "--printer", "P",
                 "--out", out], env=env, stderr=subprocess.PIPE))
        for name, (out, process) in running.items():
            _, error = process.communicate(timeout=300)
            if process.returncode != 0:
                failures.append("round %d, %s: pellahost print failed: %s" %
                                (round_number, name, error.decode(errors="replace").strip()))
                continue
            with open(out, "rb") as f:
                stream = f.read()
            own = FONTS[name][1]
            others = [command for other, (_, command) in FONTS.items() if other != name]
            if own not in stream:
                failures.append("round %d, %s: the stream has no %s" %
                                (round_number, name, own.decode()))
            for command in others:
                if command in stream:
                    failures.append("round %d, %s: the stream has the other job's %s" %
                                    (round_number, name, command.decode()))
    for failure in failures:
        print("FAIL:", failure)
    print("%d rounds of two jobs at once" % options.rounds)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
