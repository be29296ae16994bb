"""Pieces of the end-to-end check shared by its test programs: finding the renderer, rendering print
files with render_zpl.mjs, and comparing a rendered label with the page the driver was given."""

import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RENDER_SCRIPT = os.path.join(HERE, "render_zpl.mjs")
# The exit code that makes CTest count a test as skipped.
SKIP = 77


def skip_reason():
    """Why the check cannot run here, or None: the renderer needs node, the package installed from
    the lock file next to this script (npm ci), and PIL for the images."""
    if shutil.which("node") is None:
        return "node is not installed"
    if not os.path.isfile(os.path.join(HERE, "node_modules", "zpl-renderer-js", "package.json")):
        return "zpl-renderer-js is not installed (run: npm ci --prefix " + HERE + ")"
    try:
        import PIL  # noqa: F401
    except ImportError:
        return "PIL is not available to " + sys.executable
    return None


def render(dpmm, pairs):
    """Renders (prn, out_prefix) pairs at dpmm dots per millimetre; one report per file, in order:
    {"labels": [{"png", "width", "height", "recalls"}], "error"}."""
    args = ["node", RENDER_SCRIPT, str(dpmm)]
    for prn, prefix in pairs:
        args += [prn, prefix]
    done = subprocess.run(args, cwd=HERE, capture_output=True, text=True)
    reports = []
    for line in done.stdout.splitlines():
        if line.startswith("{"):
            reports.append(json.loads(line))
    if len(reports) != len(pairs):
        raise RuntimeError("the renderer failed: " + done.stderr.strip()[:400])
    return reports


# The page the application drew turned into the printer's axes, by the job's orientation: the page
# rectangle (left, top, right, bottom) of a W x H page goes to (top, W - right, bottom, W - left) in
# landscape (1), to (W - right, H - bottom, W - left, H - top) turned (2) and to
# (H - bottom, left, H - top, right) in turned landscape (3). In PIL's terms: 90 degrees
# anticlockwise, 180 degrees and 90 degrees clockwise.
def _turns():
    from PIL import Image
    return {0: None, 1: Image.Transpose.ROTATE_90, 2: Image.Transpose.ROTATE_180,
            3: Image.Transpose.ROTATE_270}


def ink(image):
    """A 1-bit image where a set pixel is ink (dark), from any image."""
    return image.convert("L").point(lambda v: 255 if v < 128 else 0, mode="1")


def blank(width, height):
    from PIL import Image
    return Image.new("1", (width, height), 0)


def compare(page_png, label, orientation, diff_png):
    """Compares the page bitmap the driver received with the rendered label; returns a list of
    faults, empty when every ink pixel is in place.

    The comparison is exact, dot for dot. The page reaches the printer as stored graphics recalled
    at a dot position; the renderer draws a stored graphic on the label's dot grid without scaling
    or smoothing (on hand-written streams every ~DG row and ^FO/^LH offset landed on exactly the
    dots it names), so any difference is in the stream, not the renderer's grid.

    The page bitmap may be wider or longer than the label (the engine rounds its surface up);
    those extra rows and columns must be blank, since the printer cannot print them."""
    from PIL import Image, ImageChops
    faults = []
    page = ink(Image.open(page_png))
    width, height = label["width"], label["height"]
    # The page in the application's axes: a landscape job draws on the label turned.
    page_w, page_h = (height, width) if orientation % 2 else (width, height)
    outside = page.copy()
    outside.paste(0, (0, 0, min(page_w, page.width), min(page_h, page.height)))
    if outside.getbbox():
        faults.append("the page has ink outside the %dx%d label at %s"
                      % (page_w, page_h, outside.getbbox()))
    expected = blank(page_w, page_h)
    expected.paste(page.crop((0, 0, min(page_w, page.width), min(page_h, page.height))), (0, 0))
    turn = _turns()[orientation]
    if turn is not None:
        expected = expected.transpose(turn)
    if label["png"] is None:
        printed = blank(width, height)
    else:
        printed = ink(Image.open(label["png"]))
        if printed.size != (width, height):
            faults.append("the rendered label is %dx%d, not the %dx%d of ^PW/^LL"
                          % (printed.width, printed.height, width, height))
            return faults
    missing = ImageChops.logical_and(expected, ImageChops.invert(printed))
    extra = ImageChops.logical_and(printed, ImageChops.invert(expected))
    missing_count = sum(1 for v in missing.getdata() if v)
    extra_count = sum(1 for v in extra.getdata() if v)
    if missing_count or extra_count:
        page_count = sum(1 for v in expected.getdata() if v)
        faults.append("%d of the page's %d ink dots do not print (within %s), %d dots print that "
                      "the page does not have (within %s); diff: %s (red: missing, blue: extra, "
                      "black: both)" % (missing_count, page_count, missing.getbbox(), extra_count,
                                        extra.getbbox(), diff_png))
        diff = Image.new("RGB", (width, height), "white")
        diff.paste((0, 0, 0), mask=ImageChops.logical_and(expected, printed))
        diff.paste((230, 0, 0), mask=missing)
        diff.paste((0, 0, 230), mask=extra)
        diff.save(diff_png)
    return faults
