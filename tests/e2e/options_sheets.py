#!/usr/bin/env python3
"""The document sheet of one model of each printer family, driven as a user drives it with a
`pellahost sheet` script: the main page sets two copies and presses every one of its buttons (the
Options button's dialog sets the family's printer options and is confirmed, the other dialogs are
closed), every page of the sheet is opened, and the sheet's OK commits. A job printed with the
committed device mode must carry the copies and the options in the stream, as the family's
checker reads it.

Each family has a table of rows: every radio button, check box and list of its options page's
media, sensor, cut and print-mode groups is set in some row, and the row names what the family's
public manual says the caption puts in the stream (or that nothing may be sent, where the page
turns a control off because the printer keeps its own setting). Some rows open the options tab
before the dialog, so that the tab must keep what the dialog chose.

    options_sheets.py --host PELLAHOST --models-dir DIR --work DIR [--families NAME ...]

Every page of both sheets must also open on every model, and their OK commit; and a barcode font
added on a printer with no barcode list must be refused rather than stored without a symbology.

Exit 0 when every family's stream holds what its sheet set and every page opens, 1 on a fault,
77 when PIL is missing (the checkers draw with it).
"""
import argparse
import concurrent.futures
import glob
import importlib
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import zpl_check  # noqa: E402

# The main page's buttons every model shows: Language, Stocks, Code pages, Commands; Options on
# the families with an options page; and those a model may hide (About, Memory cards, Barcode
# fonts), which get the command their click sends unless the family shows them.
MAIN_BUTTONS = (132, 135, 136, 137)
OPTIONS_BUTTON = 116
HIDDEN_ON_SOME = (112, 124, 125)
COPIES = 2
ABSENT = object()  # in a row's expectation: the setting must not be in the stream


def zpl_commands(stream, _info):
    """The ZPL commands of the stream's formats (caret and tilde commands with their
    parameters), by their two-letter names; enough to find the settings of a label."""
    text = stream.decode("latin-1")
    found = {}
    for name, value in re.findall(r"[\^~]([A-Z][A-Z0-9@])([^\^~]*)", text):
        found.setdefault(name, []).append(value.strip())
    return found


def zpl_settings(found):
    """The label's settings as the ZPL guide names them: each command's first parameter, the
    copies and cut count of ^PQ (its pause-and-cut value)."""
    got = {name: values[0] for name, values in found.items()}
    quantity = found.get("PQ", [""])[0].split(",")
    got["copies"] = int(quantity[0]) if quantity[0].isdigit() else None
    got["cut"] = int(quantity[1]) if len(quantity) > 1 and quantity[1].isdigit() else 0
    return got


def label_settings(field):
    """The first label's settings as the family's checker reads them (its `field`, with the cut
    count of a checker that keeps it apart)."""
    def read(labels):
        got = dict(getattr(labels[0], field, {}))
        if getattr(labels[0], "cut", None) is not None:
            got.setdefault("cut", labels[0].cut)
        return got
    return read


def copies_of(label):
    for name in ("copies", "quantity"):
        value = getattr(label, name, None)
        if value is not None:
            return value
    return None


# Each family: its runner (None for ZPL, read by zpl_commands), one model, its options template
# (0: none) and a table of rows. A row plays its actions on the options dialog the main page's
# Options button opens, then prints; every control of the page's media, sensor, cut and print
# mode groups is in some row, and each row's expectation is what the family's public manual
# makes of the caption: the command's value, or ABSENT where nothing may be sent. A row marked
# "tab" opens every page of the sheet (the options tab among them) before the dialog, so that the
# tab, refreshed after the dialog, must keep what the dialog chose. The rows of a family run one
# after another on one printer, each from the printer's defaults.
FAMILIES = {
    "zpl": (None, "PLZ203", 201, [
        # Print mode (^MM), media type (^MT), media tracking (^MN).
        ("", ["press 102", "press 106", "press 109"], {"MM": "P", "MT": "T", "MN": "N"}),
        ("", ["press 103", "press 111", "press 127"], {"MM": "R", "MT": "D", "MN": "M"}),
        ("", ["press 102", "press 105", "press 106", "press 150", "press 108"],
         {"MM": "A", "MT": ABSENT, "MN": "Y"}),
        ("", ["press 155"], {"MM": "D"}),
        ("", ["press 102", "press 101"], {"MM": "T"}),
        ("tab", ["press 302", "type 304 3"], {"MM": "C", "cut": 3}),
        # The printer's own settings: the controls it turns off send nothing.
        ("", ["press 302", "type 304 3", "press 111", "press 127", "type 153 5",
              "check 316 1"],
         {"MM": ABSENT, "MT": ABSENT, "MN": ABSENT, "LS": ABSENT, "LT": ABSENT,
          "SD": ABSENT, "PR": ABSENT, "cut": 0}),
    ], ["press 124"]),
    "epl": ("epl_e2e", "PLE203", 203, [
        ("", ["select 131 Black mark", "type 106 0.1", "press 115", "press 302"],
         {"media": "black line", "options": {"D"}, "direction": "ZB"}),
        ("", ["select 131 Gap labels", "press 114", "press 303"],
         {"media": "gap", "options": set(), "direction": "ZT"}),
        ("", ["check 110 1"], {"media": "continuous"}),
    ], []),
    "sbpl": ("sbpl_e2e", "PLS203D", 200, [
        ("tab", ["press 103", "press 302", "type 304 3"],
         {"sensor": "eye mark", "cut": 3, "print mode": "cut"}),
        ("tab", ["press 104", "press 301"],
         {"sensor": "continuous", "cut": COPIES, "print mode": "cut"}),
        ("", ["press 102", "press 303", "press 173"],
         {"sensor": "gap", "cut": None, "print mode": "dispense"}),
        ("", ["press 172", "check 179 1"],
         {"print mode": "tear-off", "darkness": ABSENT, "speed": ABSENT}),
    ], []),
    "dpl": ("dpl_e2e", "PLD203", 202, [
        ("", ["press 108", "select 146 Cutter"],
         {"sensor": "mark", "continuous": 0, "cutter": True, "present": False}),
        ("", ["press 109", "select 146 Peel off"],
         {"sensor": "gap", "continuous": 0, "cutter": False, "present": True}),
        ("", ["press 107", "select 146 Tear off", "check 316 1"],
         {"continuous": lambda length: length > 0, "cutter": False, "present": False,
          "heat": ABSENT, "speed": ABSENT}),
    ], []),
    "dp": ("dp_e2e", "PLP203", 216, [
        ("", ["press 113", "select 111 Direct thermal", "select 112 Black mark"],
         {"cut": True, "paper": "DIRECT THERMAL", "media": "TICKET (W MARK)"}),
        ("", ["press 114", "select 111 Transfer ribbon", "select 112 Gap labels"],
         {"cut": False, "paper": "TRANSFER", "media": "LABEL (W GAPS)"}),
        ("", ["check 109 1"], {"media": "VAR LENGTH STRIP"}),
    ], []),
    "cab": ("cab_e2e", "PLC203", 213, [
        ("tab", ["press 101", "press 302", "type 304 5", "check 105 1"],
         {"media": "mark", "cut": 5, "peel": True}),
        ("tab", ["press 100", "press 303", "check 105 0"],
         {"media": "gap", "cut": ABSENT, "peel": ABSENT}),
        ("", ["press 103", "check 133 1"],
         {"media": "endless", "heat": ABSENT, "speed": ABSENT, "method": ABSENT}),
        ("", ["press 102"], {"media": "endless"}),
    ], []),
    "domino": ("domino_e2e", "PLM203", 244, [
        # Each flag alone, so that flags swapped or left at 0 show.
        ("", ["check 104 1", "check 102 0", "press 116", "type 106 25", "type 122 100"],
         {"trigger": 1, "repeat": 0, "direction": 0, "delay": 25, "pitch": 100}),
        ("", ["check 104 0", "check 102 1", "press 117"],
         {"trigger": 0, "repeat": 1, "direction": 1}),
    ], ["press 125"]),
    "ipl": ("ipl_e2e", "PLI203", 0, [("", [], {})], []),
    "monarch": ("monarch_e2e", "PLN203", 0, [("", [], {})], []),
}

# Where the family's checker keeps the settings a row expects.
SETTINGS = {"domino": label_settings("options")}

# The captions the rows' expectations were written from: the control a row presses or checks
# must say this on the page (the resource pack's text, without its '&'), so that a caption moved
# to another control, whose bytes then differ, fails here.
CAPTIONS = {
    201: {101: "Tear off", 102: "Peel off", 103: "Rewind", 302: "Cutter", 105: "Applicator",
          155: "Delayed cut", 150: "As the printer is set", 106: "Thermal transfer",
          111: "Direct thermal", 108: "Gap labels (web)", 109: "Continuous", 127: "Black mark"},
    203: {110: "Continuous", 114: "Thermal transfer", 115: "Direct thermal", 303: "Top first",
          302: "Bottom first"},
    200: {102: "Gap labels", 103: "Eye mark", 104: "Continuous", 303: "No cut",
          301: "Cut after the batch", 302: "Cut every", 172: "Tear off", 173: "Peel off"},
    202: {109: "Gap labels", 108: "Reflective mark", 107: "Continuous"},
    216: {114: "Tear off", 113: "Cutter", 109: "Variable-length strip"},
    213: {100: "Gap labels", 101: "Black mark", 103: "Continuous", 102: "Continuous with mark",
          302: "Cut every", 303: "No cut", 105: "Peel off"},
    244: {104: "Product detect", 102: "Continuous printing", 116: "Forwards", 117: "Reversed"},
}
RESOURCE_PACK = os.path.join(HERE, "..", "..", "data", "resources", "QLXENG50.DLL")


def pack_captions(path=RESOURCE_PACK):
    """{template: {control: caption}} of the resource pack's dialogs, '&' removed."""
    captions, template = {}, None
    for line in open(path, encoding="latin-1"):
        words = line.split()
        if words[:1] == ["dialog"]:
            template = int(words[1])
            captions.setdefault(template, {})
        elif words[:1] == ["end"]:
            template = None
        elif words[:1] == ["control"] and template is not None and len(words) > 8:
            captions[template][int(words[2])] = " ".join(words[8:]).replace("&", "")
    return captions


def caption_faults():
    pack = pack_captions()
    faults = []
    for name, (_, _, template, rows, _) in FAMILIES.items():
        pressed = {int(a.split()[1]) for row in rows for a in row[1]
                   if a.split()[0] in ("press", "check")}
        for control in sorted(pressed & set(CAPTIONS.get(template, {}))):
            got = pack.get(template, {}).get(control)
            if got != CAPTIONS[template][control]:
                faults.append("%s: control %d of template %d says %r, the row was written for %r"
                              % (name, control, template, got, CAPTIONS[template][control]))
    return faults


def run(host, root, work, *args):
    done = subprocess.run([host] + list(args), capture_output=True, text=True, cwd=work,
                          env=dict(os.environ, PELLA_ROOT=root))
    if done.returncode != 0:
        raise RuntimeError("pellahost %s: %s" % (args[0], (done.stdout + done.stderr)[-400:]))
    return done.stdout


def sheet_script(pages, options_template, row, shown):
    order, options_actions, _ = row
    lines = ["page 0", "type 100 %d" % COPIES]
    if order == "tab":
        lines += ["page %d" % page for page in range(1, pages)] + ["page 0"]
    if options_template:
        lines += ["dialog %d" % options_template] + options_actions + ["ok", "end"]
        lines += ["press %d" % OPTIONS_BUTTON]
    else:
        lines += ["command %d" % OPTIONS_BUTTON]  # hidden: no page for it to open
    lines += ["press %d" % button for button in MAIN_BUTTONS]
    lines += shown
    lines += ["command %d" % button for button in HIDDEN_ON_SOME
              if "press %d" % button not in shown]
    if order != "tab":
        lines += ["page %d" % page for page in range(1, pages)]
    lines += ["page 0", "ok"]
    return "\n".join(lines) + "\n"


def row_faults(got, want):
    faults = []
    for key, value in want.items():
        if value is ABSENT:
            if got.get(key) is not None:
                faults.append("%s %r sent although the control is off" % (key, got[key]))
        elif callable(value):
            if not value(got.get(key)):
                faults.append("%s %r" % (key, got.get(key)))
        elif got.get(key) != value:
            faults.append("%s %r, not %r" % (key, got.get(key), value))
    return faults


def check_family(host, models_dir, work, name):
    runner, model, template, rows, shown = FAMILIES[name]
    root = os.path.join(work, "root-" + name)
    run(host, root, work, "printer", "add", "Sheet", "--model", model)
    probe = os.path.join(work, "%s-probe.txt" % name)
    open(probe, "w").write("cancel\n")
    pages = int(re.search(r"^pages (\d+)$", run(host, root, work, "sheet", "document",
                                                "--printer", "Sheet", "--script", probe),
                          re.M).group(1))
    faults = []
    for number, row in enumerate(rows):
        where = "row %d (%s)" % (number + 1, ", ".join(row[1]) or "no options page")
        faults += ["%s: %s" % (where, fault) for fault in
                   print_row(host, models_dir, work, root, name, number, pages, row, shown)]
    return faults


def print_row(host, models_dir, work, root, name, number, pages, row, shown):
    runner, model, template, _, _ = FAMILIES[name]
    script = os.path.join(work, "%s-sheet-%d.txt" % (name, number))
    open(script, "w").write(sheet_script(pages, template, row, shown))
    devmode = os.path.join(work, "%s-%d.dm" % (name, number))
    # A button that does nothing, or an action that cannot be done, cancels the sheet.
    out = run(host, root, work, "sheet", "document", "--printer", "Sheet", "--script", script,
              "--out", devmode)
    if "result ok" not in out:
        return ["the sheet did not commit (%d pages)" % pages]
    if "setting Quantity=%d" % COPIES not in out:
        return ["the sheet committed other copies than %d" % COPIES]
    prn = os.path.join(work, "%s-%d.prn" % (name, number))
    job = os.path.join(HERE, "jobs", "rect.json")
    run(host, root, work, "print", job, "--printer", "Sheet", "--devmode", devmode, "--out", prn)
    stream = open(prn, "rb").read()
    want = row[2]
    if runner is None:
        got = zpl_settings(zpl_commands(stream, None))
        faults = row_faults(got, want)
        if got["copies"] != COPIES:
            faults.append("copies %r, not %d" % (got["copies"], COPIES))
        return faults
    module = importlib.import_module(runner)
    family = module.FAMILY
    info = family_info(family, models_dir, model)
    if family.job_info:
        info = family.job_info(info, job)
    try:
        labels = family.parse(stream, info)
    except family.error as fault:
        return ["the checker refuses the stream: %s" % fault]
    if not labels:
        return ["no label printed"]
    faults = row_faults(SETTINGS.get(name, label_settings("settings"))(labels), want)
    if copies_of(labels[0]) != COPIES:
        faults.append("copies %r, not %d" % (copies_of(labels[0]), COPIES))
    return faults


def open_every_page(host, work, model):
    """Faults of opening every page of both sheets of a printer of the model."""
    root = os.path.join(work, "pages-" + model)
    run(host, root, work, "printer", "add", "Pages", "--model", model)
    faults = []
    for kind in ("document", "device"):
        probe = os.path.join(work, "%s-%s-probe.txt" % (model, kind))
        open(probe, "w").write("cancel\n")
        out = run(host, root, work, "sheet", kind, "--printer", "Pages", "--script", probe)
        pages = int(re.search(r"^pages (\d+)$", out, re.M).group(1))
        script = os.path.join(work, "%s-%s.txt" % (model, kind))
        open(script, "w").write("".join("page %d\n" % p for p in range(pages)) + "ok\n")
        done = subprocess.run([host, "sheet", kind, "--printer", "Pages", "--script", script],
                              capture_output=True, text=True, cwd=work,
                              env=dict(os.environ, PELLA_ROOT=root))
        if done.returncode != 0 or "result ok" not in done.stdout:
            faults.append("%s sheet: %s" % (kind, (done.stdout + done.stderr).strip()[-200:]))
    return faults


def barcode_font_without_symbology(host, work):
    """Faults of a barcode font added from the main page's barcode-fonts dialog of a printer
    whose barcode list is empty (the Domino coders draw every barcode as graphics): the editor
    has no symbology to offer, so its OK must refuse the font, and nothing may be stored."""
    root = os.path.join(work, "root-fonts")
    run(host, root, work, "printer", "add", "Coder", "--model", "PLM203")
    script = os.path.join(work, "fonts.txt")
    open(script, "w").write("\n".join([
        "dialog 108", "press 101", "ok", "end",
        "dialog 109", "type 101 Lot", "ok", "cancel", "end",
        "page 0", "press 125", "ok"]) + "\n")
    out = run(host, root, work, "sheet", "document", "--printer", "Coder", "--script", script)
    faults = []
    if "result ok" not in out:
        faults.append("the sheet did not commit")
    stored = [line for line in out.splitlines() if line.startswith("data BarcodeFonts")]
    if any(line.endswith("=Lot") for line in stored):
        faults.append("a font with no symbology was stored: %s" % "; ".join(stored))
    return faults


def family_info(family, models_dir, model):
    import family_e2e
    return family_e2e.family_models(family, models_dir)[model]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--models-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--families", nargs="*", default=sorted(FAMILIES))
    args = parser.parse_args()
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("SKIPPED: PIL is not available to " + sys.executable)
        return zpl_check.SKIP
    work = os.path.abspath(args.work)
    host = os.path.abspath(args.host)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    faults = caption_faults()
    for name in args.families:
        try:
            found = check_family(host, os.path.abspath(args.models_dir), work, name)
        except RuntimeError as fault:
            found = [str(fault)]
        faults += ["%s: %s" % (name, fault) for fault in found]
    try:
        faults += ["barcode fonts: %s" % fault for fault in barcode_font_without_symbology(host, work)]
    except RuntimeError as fault:
        faults.append("barcode fonts: %s" % fault)
    # Every page of both sheets opens on every model.
    models = sorted(os.path.splitext(os.path.basename(path))[0]
                    for path in glob.glob(os.path.join(args.models_dir, "*.ini")))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        opened = list(pool.map(lambda model: open_every_page(host, work, model), models))
    for model, found in zip(models, opened):
        faults += ["%s: %s" % (model, fault) for fault in found]
    for fault in faults:
        print(fault)
    print("%d families' sheets and the pages of %d models checked, %d faults" % (
        len(args.families), len(models), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
