#!/usr/bin/env python3
"""Settings imports as a user runs them with `pellahost settings import`.

Kills: a printer with settings of its own (file OLD) imports a large file (NEW: many stocks,
barcode and command fonts, other job settings, another card of the same name and other custom
commands, one of them kept in a file of its own); the import is killed with SIGKILL at moments
spread over its run, each time on a fresh copy of the printer's store. The printer's settings,
exported afterwards, must each time be those of OLD or those of NEW, never a mixture.

Cards: two printers share their data folder; a card file one printer's import made is kept when
the other imports a card of the same name with other contents, and replaced with --replace-cards.

Wire: a file whose custom commands are a text with a backslash, a tab and a backslash, a
template and one too long for the device mode is imported, and a job printed; the stream must
carry the text as typed, the template expanded and the long command's bytes.

    settings_import.py --host PELLAHOST --work DIR [--tries N]

Exit 0 when every check holds, 1 on a failure.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time

JOB = '{"document": "Commands", "pages": [{"draw": [{"rect": [3, 3, 10, 10], "width": 0.5}]}]}'


def settings_file(stocks, fonts, darkness, commands=""):
    """A driver settings file of the given size, in the form an export writes."""
    lines = ["[FileInfo]", "Type=Driver Configuration File", "[Barcodes]",
             "BarcodeNum=%d" % fonts]
    for n in range(fonts):
        lines += ["[BARFONT%d]" % n, "Name=Bars %d %d" % (darkness, n), "UseHeight=1",
                  "JoinMode=0", "StripTrailingSpaces=0", "Kind=0", "ID=%d" % (n % 20)]
    lines += ["[CommandFonts]", "CommandFontNum=%d" % fonts]
    for n in range(fonts):
        lines += ["[COMMAND_FONT%d]" % n, "Name=Cmd %d %d" % (darkness, n), "JoinMode=0",
                  "Location=0", "PrefixType=2", "SuffixType=0", "Prefix=^FX%d" % n]
    lines += ["[Stocks]", "StockNum=%d" % stocks]
    for n in range(stocks):
        lines += ["[PAPER%d]" % n, "Name=Stock %d %d" % (darkness, n), "Width=%d" % (200 + n % 500),
                  "Height=%d" % (300 + n % 700), "Darkness=%d" % (n % 30)]
    lines += ["[Parameters]", "Darkness=%d" % darkness, "Quantity=%d" % (darkness // 5 + 1),
              "NumZeros=%d" % darkness]
    return "\r\n".join(lines) + "\r\n" + commands


def card_and_commands(tag, card_size):
    """A card with a font of its own and custom commands, one too long for the device mode."""
    return ("[Custom Escape]\r\nStartDocumentData=%s\r\nStartPageData=^FX%s\r\n"
            "[MemoryCard0]\r\nFileName=Shared\r\nCardSize=%d\r\nFontCount=1\r\n"
            "FontStartIndex=0\r\n[FONT0]\r\nName=Font %s\r\n" % (tag * 100, tag, card_size, tag))


class Host:
    def __init__(self, path):
        self.path = path

    def run(self, root, *args):
        result = subprocess.run([self.path, "--root", root, *args], capture_output=True)
        if result.returncode != 0:
            sys.exit("FAIL: pellahost %s: %s" % (" ".join(args), result.stderr.decode().strip()))
        return result.stdout

    def export(self, root, path):
        self.run(root, "settings", "export", "--printer", "P", path)
        with open(path, "rb") as f:
            return f.read()


def kills(host, work, tries):
    failures = []
    base = os.path.join(work, "base")
    old_file = os.path.join(work, "old.drs")
    new_file = os.path.join(work, "new.drs")
    with open(old_file, "w") as f:
        f.write(settings_file(3, 2, 10, card_and_commands("o", 1)))
    with open(new_file, "w") as f:
        f.write(settings_file(800, 60, 20, card_and_commands("n", 2)))
    host.run(base, "printer", "add", "P", "--model", "PLZ203")
    host.run(base, "settings", "import", "--printer", "P", old_file)
    old = host.export(base, os.path.join(work, "old-export.drs"))

    done = os.path.join(work, "done")
    shutil.copytree(base, done)
    start = time.monotonic()
    host.run(done, "settings", "import", "--printer", "P", new_file, "--replace-cards")
    duration = time.monotonic() - start
    new = host.export(done, os.path.join(work, "new-export.drs"))
    if old == new:
        return ["the two files give the same settings: the kill test shows nothing"]

    seen = {"old": 0, "new": 0}
    for n in range(tries):
        root = os.path.join(work, "try%d" % n)
        shutil.copytree(base, root)
        delay = duration * (n + 0.5) / tries
        process = subprocess.Popen([host.path, "--root", root, "settings", "import", "--printer",
                                    "P", new_file, "--replace-cards"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(delay)
        process.send_signal(signal.SIGKILL)
        process.wait()
        after = host.export(root, os.path.join(work, "try%d.drs" % n))
        if after == old:
            seen["old"] += 1
        elif after == new:
            seen["new"] += 1
        else:
            failures.append("killed after %.3f s of %.3f s the printer has neither the old nor "
                            "the new settings" % (delay, duration))
        shutil.rmtree(root)
    print("kills: %d tries over %.2f s: %d old, %d new" % (tries, duration, seen["old"],
                                                           seen["new"]))
    return failures


def wire(host, work):
    root = os.path.join(work, "wire")
    path = os.path.join(work, "commands.drs")
    long_command = "L" * 100 + "END"
    commands = ("[Custom Escape]\r\n"
                "StartDocumentData=A\\5CnB\r\n"          # text: A, backslash, n, B
                "StartPageData=\\09A\\5C\r\n"             # text: tab, A, backslash
                "EndPageData=X\\5CnY\r\nEndPageMode=2\r\n"  # a template: X, line feed, Y
                "EndDocumentData=%s\r\n" % long_command)  # too long for the device mode
    with open(path, "w") as f:
        f.write(settings_file(1, 0, 10, commands))
    with open(os.path.join(work, "job.json"), "w") as f:
        f.write(JOB)
    host.run(root, "printer", "add", "P", "--model", "PLZ203")
    host.run(root, "settings", "import", "--printer", "P", path)
    out = os.path.join(work, "commands.prn")
    host.run(root, "print", os.path.join(work, "job.json"), "--printer", "P", "--out", out)
    with open(out, "rb") as f:
        stream = f.read()
    failures = []
    # A job that chooses the imported stock starts from the printer's default device mode too.
    paper_job = dict(json.loads(JOB), paper=1)
    with open(os.path.join(work, "paper.json"), "w") as f:
        json.dump(paper_job, f)
    paper_out = os.path.join(work, "paper.prn")
    host.run(root, "print", os.path.join(work, "paper.json"), "--printer", "P", "--out", paper_out)
    with open(paper_out, "rb") as f:
        if b"A\\nB" not in f.read():
            failures.append("a job with \"paper\": 1 lost the printer's custom commands")
    expected = [("the text command", b"A\\nB"), ("the text of tab, A and backslash", b"\tA\\"),
                ("the template, expanded", b"X\nY"), ("the long command", long_command.encode())]
    for what, data in expected:
        if data not in stream:
            failures.append("%s (%r) is not on the wire" % (what, data))
    if b"A\nB" in stream:
        failures.append("the text command was run as a template")
    # The custom commands stand where they belong: the document's start before the page's.
    if not failures and not stream.index(b"A\\nB") < stream.index(b"\tA\\") < stream.index(b"X\nY"):
        failures.append("the custom commands are out of order")
    return failures


def cards(host, work):
    root = os.path.join(work, "cards")
    host.run(root, "printer", "add", "P", "--model", "PLZ203")
    host.run(root, "printer", "add", "Q", "--model", "PLZ203")
    listed = host.run(root, "printer", "list").decode()
    folder_windows = listed.split("\n")[0].split("\t")[-1].rsplit("\\", 1)[0]
    folder = os.path.join(root, "drives", folder_windows[0].lower(),
                          *folder_windows[3:].split("\\"))

    def card_file(size):
        path = os.path.join(work, "card%d.drs" % size)
        with open(path, "w") as f:
            f.write(settings_file(0, 0, 10, "[MemoryCard0]\r\nFileName=Shared\r\n"
                                            "CardSize=%d\r\n" % size))
        return path

    def card_size():
        names = [n for n in os.listdir(folder) if n.lower() == "shared.mmf"]
        if len(names) != 1:
            return None
        with open(os.path.join(folder, names[0])) as f:
            text = f.read()
        return text.split("CardSize=")[1].split()[0] if "CardSize=" in text else None

    failures = []
    host.run(root, "settings", "import", "--printer", "P", card_file(1))
    if card_size() != "1":
        return ["the first import made no card file"]
    result = subprocess.run([host.path, "--root", root, "settings", "import", "--printer", "Q",
                             card_file(2)], capture_output=True, text=True)
    if result.returncode != 0 or "Kept the memory card file" not in result.stderr:
        failures.append("the other printer's import did not say it kept the shared card: " +
                        result.stderr.strip())
    if card_size() != "1":
        failures.append("the other printer's import replaced the shared card without a yes")
    host.run(root, "settings", "import", "--printer", "Q", card_file(2), "--replace-cards")
    if card_size() != "2":
        failures.append("--replace-cards did not replace the card")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--tries", type=int, default=12)
    options = parser.parse_args()
    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    host = Host(options.host)
    failures = wire(host, work) + cards(host, work) + kills(host, work, options.tries)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
