#!/usr/bin/env python3
"""The document sheet of one model of each printer family, driven as a user drives it with a
`pellahost sheet` script: the main page sets two copies and presses every one of its buttons (the
Options button's dialog sets the family's printer options and is confirmed, the other dialogs are
closed), every page of the sheet is opened, and the sheet's OK commits. A job printed with the
committed device mode must carry the copies and the options in the stream, as the family's
checker reads it.

    options_sheets.py --host PELLAHOST --models-dir DIR --work DIR [--families NAME ...]

Every page of both sheets must also open on every model, and their OK commit.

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
# fonts), which get the command their click sends.
MAIN_BUTTONS = (132, 135, 136, 137)
OPTIONS_BUTTON = 116
HIDDEN_ON_SOME = (112, 124, 125)
COPIES = 2


def zpl_commands(stream, _info):
    """The ZPL commands of the stream's formats (caret and tilde commands with their
    parameters), by their two-letter names; enough to find the settings of a label."""
    text = stream.decode("latin-1")
    found = {}
    for name, value in re.findall(r"[\^~]([A-Z][A-Z0-9@])([^\^~]*)", text):
        found.setdefault(name, []).append(value.strip())
    return found


def zpl_faults(found):
    faults = []
    if found.get("MM") != ["R"]:
        faults.append("print mode ^MM%s, not rewind (^MMR)" % found.get("MM"))
    if "SD" in found or "PR" in found:
        faults.append("darkness or speed sent (~SD, ^PR) although the printer's own are chosen")
    if not any(v.startswith("%d," % COPIES) for v in found.get("PQ", [])):
        faults.append("copies %s, not %d" % (found.get("PQ"), COPIES))
    return faults


def setting_faults(want, field="settings"):
    """A check of the first label's settings (or another dict of it) against `want`; a value
    None must be absent."""
    def check(labels):
        got = getattr(labels[0], field)
        faults = []
        for key, value in want.items():
            if value is None and key in got:
                faults.append("%s %r sent although the printer's own is chosen" % (key, got[key]))
            elif value is not None and got.get(key) != value:
                faults.append("%s %r, not %r" % (key, got.get(key), value))
        return faults
    return check


def copies_of(label):
    for name in ("copies", "quantity"):
        value = getattr(label, name, None)
        if value is not None:
            return value
    return None


def cut_every(count):
    def check(labels):
        return [] if labels[0].cut == count else ["cut every %r labels, not %d" % (labels[0].cut,
                                                                                   count)]
    return check


def both(*checks):
    return lambda labels: [f for check in checks for f in check(labels)]


# Each family: its runner (None for ZPL, read by zpl_commands), one model, the actions on its
# options dialog (template AdvancedDlg; none when the family has no options page) and the check
# of the printed labels.
FAMILIES = {
    "zpl": (None, "PLZ203", 201, ["press 103", "check 316 1"], zpl_faults),
    "epl": ("epl_e2e", "PLE203", 203,
            ["select 131 Black mark", "type 106 0.1", "press 115", "press 302"],
            setting_faults({"media": "black line", "options": {"D"}, "direction": "ZB"})),
    "sbpl": ("sbpl_e2e", "PLS203", 200, ["press 103", "press 302", "type 304 3", "check 179 1"],
             both(setting_faults({"sensor": "eye mark", "darkness": None, "speed": None}),
                  cut_every(3))),
    "dpl": ("dpl_e2e", "PLD203", 202, ["press 108", "select 146 Cutter", "check 316 1"],
            setting_faults({"sensor": "mark", "cutter": True, "present": False, "heat": None,
                            "speed": None})),
    "dp": ("dp_e2e", "PLP203", 216,
           ["press 113", "select 111 Direct thermal", "select 112 Black mark"],
           setting_faults({"cut": True, "paper": "DIRECT THERMAL", "media": "TICKET (W MARK)"})),
    "cab": ("cab_e2e", "PLC203", 213,
            ["press 101", "press 302", "type 304 5", "check 105 1", "check 133 1"],
            setting_faults({"media": "mark", "cut": 5, "peel": True, "heat": None,
                            "speed": None})),
    "domino": ("domino_e2e", "PLM203", 244,
               ["check 104 1", "check 102 1", "press 117", "type 106 25", "type 122 100"],
               setting_faults({"trigger": 1, "repeat": 1, "direction": 1, "delay": 25,
                               "pitch": 100}, "options")),
    "ipl": ("ipl_e2e", "PLI203", 0, [], lambda labels: []),
    "monarch": ("monarch_e2e", "PLN203", 0, [], lambda labels: []),
}


def run(host, root, work, *args):
    done = subprocess.run([host] + list(args), capture_output=True, text=True, cwd=work,
                          env=dict(os.environ, PELLA_ROOT=root))
    if done.returncode != 0:
        raise RuntimeError("pellahost %s: %s" % (args[0], (done.stdout + done.stderr)[-400:]))
    return done.stdout


def sheet_script(pages, options_template, options_actions):
    lines = ["page 0", "type 100 %d" % COPIES]
    if options_template:
        lines += ["dialog %d" % options_template] + options_actions + ["ok", "end"]
        lines += ["press %d" % OPTIONS_BUTTON]
    else:
        lines += ["command %d" % OPTIONS_BUTTON]  # hidden: no page for it to open
    lines += ["press %d" % button for button in MAIN_BUTTONS]
    lines += ["command %d" % button for button in HIDDEN_ON_SOME]
    lines += ["page %d" % page for page in range(1, pages)]
    lines += ["page 0", "ok"]
    return "\n".join(lines) + "\n"


def check_family(host, models_dir, work, name):
    runner, model, template, actions, check = FAMILIES[name]
    root = os.path.join(work, "root-" + name)
    run(host, root, work, "printer", "add", "Sheet", "--model", model)
    probe = os.path.join(work, "%s-probe.txt" % name)
    open(probe, "w").write("cancel\n")
    pages = int(re.search(r"^pages (\d+)$", run(host, root, work, "sheet", "document",
                                                "--printer", "Sheet", "--script", probe),
                          re.M).group(1))
    script = os.path.join(work, "%s-sheet.txt" % name)
    open(script, "w").write(sheet_script(pages, template, actions))
    devmode = os.path.join(work, "%s.dm" % name)
    # A button that does nothing, or an action that cannot be done, cancels the sheet.
    out = run(host, root, work, "sheet", "document", "--printer", "Sheet", "--script", script,
              "--out", devmode)
    if "result ok" not in out:
        return ["the sheet did not commit (%d pages)" % pages]
    if "setting Quantity=%d" % COPIES not in out:
        return ["the sheet committed other copies than %d" % COPIES]
    prn = os.path.join(work, "%s.prn" % name)
    job = os.path.join(HERE, "jobs", "rect.json")
    run(host, root, work, "print", job, "--printer", "Sheet", "--devmode", devmode, "--out", prn)
    stream = open(prn, "rb").read()
    if runner is None:
        return check(zpl_commands(stream, None))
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
    faults = check(labels)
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
    faults = []
    for name in args.families:
        try:
            found = check_family(host, os.path.abspath(args.models_dir), work, name)
        except RuntimeError as fault:
            found = [str(fault)]
        faults += ["%s: %s" % (name, fault) for fault in found]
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
