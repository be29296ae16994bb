#!/usr/bin/env python3
"""Checks graphic encoder output with public decoders.

usage: public_decoders.py KIND ENCODED EXPECTED

KIND      what ENCODED holds and how it is decoded
zlib      encoding 9 text: base64 and zlib, then the CRC-16 after ':' (binascii.crc_hqx);
          EXPECTED holds the raw bytes that were compressed
zipbmp    encoding 10: a ZIP archive (zipfile) holding image.bmp (Pillow); its rows are stored
          top row first, so the image shows upside down; EXPECTED is a PBM of the bitmap
bmp19     encoding 19: UTF-16LE Base64 of a BMP (Pillow); EXPECTED is a PBM
pcx       a PCX image (Pillow); EXPECTED is a PBM
gem       a GEM IMG image (netpbm's gemtopnm); EXPECTED is a PBM

Exit status: 0 when the decoded data match, 1 when they do not, 77 when a decoder is missing.
"""
import base64
import binascii
import io
import shutil
import subprocess
import sys
import zipfile
import zlib

MISSING = 77


def fail(message):
    print(message)
    sys.exit(1)


def pillow():
    try:
        from PIL import Image
    except ImportError:
        print("Pillow is not installed (python3-pil)")
        sys.exit(MISSING)
    return Image


def compare_image(decoded, expected_path, flipped=False):
    image_module = pillow()
    expected = image_module.open(expected_path).convert("1")
    got = decoded.convert("1")
    if flipped:
        got = got.transpose(image_module.FLIP_TOP_BOTTOM)
    if got.size != expected.size:
        fail("size %s, expected %s" % (got.size, expected.size))
    differing = sum(1 for a, b in zip(got.getdata(), expected.getdata()) if a != b)
    if differing:
        fail("%d pixels differ" % differing)


def check_zlib(data, expected_path):
    text, _, crc = data.rpartition(b":")
    if len(crc) != 4 or crc != b"%04X" % binascii.crc_hqx(text, 0):
        fail("CRC %r does not match the text" % crc)
    raw = zlib.decompress(base64.b64decode(text, validate=True))
    with open(expected_path, "rb") as expected:
        if raw != expected.read():
            fail("decompressed bytes differ")


def check_zipbmp(data, expected_path):
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        if archive.namelist() != ["image.bmp"]:
            fail("entries %r" % archive.namelist())
        if archive.testzip() is not None:
            fail("CRC-32 of image.bmp does not match")
        bmp = archive.read("image.bmp")
    compare_image(pillow().open(io.BytesIO(bmp)), expected_path, flipped=True)


def check_bmp19(data, expected_path):
    bmp = base64.b64decode(data.decode("utf-16-le"), validate=True)
    compare_image(pillow().open(io.BytesIO(bmp)), expected_path)


def check_pcx(data, expected_path):
    compare_image(pillow().open(io.BytesIO(data)), expected_path)


def check_gem(data, expected_path):
    gemtopnm = shutil.which("gemtopnm")
    if gemtopnm is None:
        print("netpbm's gemtopnm is not installed")
        sys.exit(MISSING)
    result = subprocess.run([gemtopnm], input=data, capture_output=True, check=False)
    if result.returncode != 0:
        fail("gemtopnm: " + result.stderr.decode(errors="replace"))
    compare_image(pillow().open(io.BytesIO(result.stdout)), expected_path)


CHECKS = {
    "zlib": check_zlib,
    "zipbmp": check_zipbmp,
    "bmp19": check_bmp19,
    "pcx": check_pcx,
    "gem": check_gem,
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CHECKS:
        print(__doc__)
        return 2
    with open(sys.argv[2], "rb") as encoded:
        data = encoded.read()
    CHECKS[sys.argv[1]](data, sys.argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
