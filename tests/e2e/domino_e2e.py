"""End-to-end check of the Domino coders: what an application draws must print. Every job in jobs/
is printed with pellahost on the Domino models in the given orientations; the Domino checker
(domino_check, a reader of the coder stream and of the message header written from the field
encoding's definition, apart from the driver) parses each stream, refusing unknown records,
out-of-range numbers and malformed headers, and draws each label. The coders draw no shapes of
their own, so every label of the jobs is graphics and must equal the page bitmap the driver
received dot for dot. Then a job of messages in the resident fonts must print as messages of
the job's text with an empty header, inside the label, with the job's speed, density and copies;
a label-application job's text bound to a counter variable must print as the coder's counter
field built from the variable; and hostile data (field specifications and control bytes in a
text's data) must print as itself or be refused.

The jobs run through family_e2e, the job driver the family runners share.

  domino_e2e.py --host PELLAHOST --models-dir DIR --work DIR [--models M ...]
                [--orientations O ...] [--jobs J ...] [--no-items]

Exits 0 when everything matches, 1 with the faults listed, 77 (skipped) without PIL."""

import sys

import domino_check
import family_e2e
import hostile_data

# The coders' heads in dots across, by resolution: a 2-inch head at 203 dpi, a 4.16-inch head at
# 300 dpi (the models table of data/definitions/README.md).
HEAD_DOTS = {203: 406, 300: 1248}


def model_info(dpi, _text):
    return {"dpi": dpi, "head": HEAD_DOTS[dpi]}


def parse(stream, info):
    return domino_check.parse_labels(stream, info["head"])


# Messages in the resident fonts: (element text, font, x mm, y mm, rotation counter-clockwise,
# the message, the header's fields, the magnification across and up: they differ, each way
# round, so that a pair sent swapped shows). Label data never becomes a field: a field specification
# spelled in a text prints as the characters it is (the coder's fields come from the label's
# variables, below).
TEXT_LINES = [
    ("Batch 0001", 2, 2, 2, 0, b"Batch 0001", {}, (2, 1)),
    ('Best {T:"DD.OO.YY"}', 1, 2, 6, 0, b'Best {T:"DD.OO.YY"}', {}, (1, 2)),
    ("Lot 123 ok", 3, 2, 10, 0, b"Lot 123 ok", {}, (1, 1)),
    ("Fill |", 2, 40, 18, 90, b"Fill |", {}, (1, 2)),
    ("{{PLAIN}", 1, 2, 16, 0, b"{{PLAIN}", {}, (2, 1)),
]
TEXT_SETTINGS = {"Speed": 4, "Darkness": 8, "Quantity": 3}


def check_text(ctx, model, info):
    dots = info["dpi"] / 25.4
    job = {"document": "Domino messages",
           "settings": dict(TEXT_SETTINGS, PageWidth=500, PageHeight=250),
           "pages": [{"draw": [
               {"text": t, "x": x, "y": y, "font": "Coder %d" % domino_check.FONT_CELLS[f][0],
                "height": domino_check.FONT_CELLS[f][0] * v / dots + 0.001,
                "width": domino_check.FONT_CELLS[f][1] * h / dots + 0.001, "rotation": r}
               for t, f, x, y, r, _, _, (h, v) in TEXT_LINES]}]}
    labels = ctx.print_labels(model, info, job, "text")
    faults = []
    texts = labels[0].texts if len(labels) == 1 else []
    if [t["message"] for t in texts] != [line[5] for line in TEXT_LINES]:
        return ["messages %r, the encoding's %r" % ([t["message"] for t in texts],
                                                    [line[5] for line in TEXT_LINES])]
    for text, line in zip(texts, TEXT_LINES):
        if text["header"] != line[6]:
            faults.append("%r: header %s, not %s" % (line[0], text["header"], line[6]))
        if text["font"] != line[1]:
            faults.append("%r in font %d, the job's %d" % (line[0], text["font"], line[1]))
        if (text["hmul"], text["vmul"]) != line[7]:
            faults.append("%r magnified %d across and %d up, the job's %d and %d" % (
                (line[0], text["hmul"], text["vmul"]) + line[7]))
        if text["rot"] != line[4] // 90:
            faults.append("%r at rotation %d for the job's %d degrees" % (line[0], text["rot"],
                                                                          line[4]))
        if domino_check.outside(labels[0], text["box"]):
            faults.append("%r: its box %s reaches past the label" % (line[0], text["box"]))
        if line[4] == 0 and (abs(text["x"] - line[2] * dots) > 2 or
                             abs(text["y"] - line[3] * dots) > 2):
            faults.append("%r at %d,%d, the job's %.0f,%.0f" % (line[0], text["x"], text["y"],
                                                                line[2] * dots, line[3] * dots))
    want = {"speed": 4, "density": 8}
    if labels and (labels[0].copies != 3 or labels[0].settings != want):
        faults.append("settings %s and %s copies, the job's %s and 3" % (
            labels[0].settings, labels[0].copies, want))
    if labels and labels[0].graphics:
        faults.append("messages in resident fonts are sent as a graphic")
    return faults


# A label-application job: a text bound to a counter variable must print as the coder's counter
# (the field the driver builds from the variable: its value as the start, its length as the
# width, as many nines as that, then the element's step and count, which the coder reads as the
# step and the values A and B), beside a text that spells a field in its data, which prints as
# that text, and texts bound to a date and a time field, which print as the coder's clock text.
VARIABLE_JOB = {
    "document": "Domino variables", "application": True,
    "settings": {"PageWidth": 400, "PageHeight": 200},
    "pages": [{"variables": [{"id": 4, "name": "COUNT", "counter": {"start": 42, "step": 3,
                                                                     "width": 4, "count": 2}},
                             {"id": 5, "name": "DAY", "date": "DD.MM.YY"},
                             {"id": 6, "name": "CLOCK", "time": "HH:MM:SS"},
                             {"id": 7, "name": "BUILT", "kind": 321, "value": "X{A}"},
                             {"id": 8, "name": "PLACE", "value": "caf\u00e9"}],
               "draw": [{"text": "0042", "x": 4, "y": 4, "font": "Coder 16", "variable": 4},
                        {"text": "Use by {SB1:\"DD.OO\",M,2}", "x": 4, "y": 10,
                         "font": "Coder 16"},
                        {"text": "DAY", "x": 4, "y": 16, "font": "Coder 16", "variable": 5},
                        {"text": "CLOCK", "x": 4, "y": 22, "font": "Coder 16", "variable": 6},
                        {"text": "BUILT", "x": 4, "y": 28, "font": "Coder 16", "variable": 7},
                        {"text": "PLACE", "x": 4, "y": 34, "font": "Coder 16", "variable": 8}]}]}
VARIABLE_MESSAGES = [
    (b"0042", {"counter": {"start": 1, "width": 4, "text": b"0042", "step": 9999, "a": 3,
                           "b": 2}}),
    (b'Use by {SB1:"DD.OO",M,2}', {}),
]
# The date and the time: text fields of the whole message, in the coder's letters for the
# pictures' codes (month OO).
CLOCK_PICTURES = ["DD.OO.YY", "HH:MM:SS"]
# Values that are data: a kind-321 value spelling a field prints as its text, a Latin-1 letter
# as its code-page byte.
VALUE_MESSAGES = [(b"X{A}", {}), (b"caf\xe9", {})]


def check_variables(ctx, model, info):
    job = dict(VARIABLE_JOB)
    dots = info["dpi"] / 25.4
    for page in job["pages"]:
        for item in page["draw"]:
            item["height"] = domino_check.FONT_CELLS[2][0] / dots + 0.001
    labels = ctx.print_labels(model, info, job, "variables")
    if len(labels) != 1 or len(labels[0].texts) != 6:
        return ["variables: %d labels, not one of six messages" % len(labels)]
    texts = labels[0].texts
    got = [(t["message"], t["header"]) for t in texts[:2] + texts[4:]]
    want = VARIABLE_MESSAGES + VALUE_MESSAGES
    faults = [] if got == want else ["messages %s, not %s" % (got, want)]
    for text, picture in zip(texts[2:], CLOCK_PICTURES):
        field = text["header"].get("text")
        if not field or (field["start"], field["length"]) != (1, len(text["message"])):
            faults.append("clock message %r has no text field over it" % text["message"])
        elif domino_check.clock_picture(field["text"].decode("latin-1")) != picture:
            faults.append("clock field %r is not %s" % (field["text"], picture))
    return faults


FAMILY = family_e2e.Family(
    "Domino", "families/domino.ini", model_info, parse, domino_check.draw,
    domino_check.DominoError, checks=(check_text, check_variables,
            family_e2e.turned_text_check("Coder 16", 2.01),
            # A message with a field in its header is not the data alone.
            hostile_data.family_check("Domino", "Coder 16", data_of=lambda field: (
                field["data"] if not field["header"] else (field["data"], field["header"])))))

if __name__ == "__main__":
    sys.exit(family_e2e.main(FAMILY))
