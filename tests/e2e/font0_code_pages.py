#!/usr/bin/env python3
"""Prints the width tables of ZPL font 0 in the code pages other than 1252 that the ZPL models
offer (tables 2-6 of [ProportTables] in data/definitions/models/families/zpl.ini), derived from
table 1, the widths measured for code page 1252 (measure_font0.py).

    font0_code_pages.py

The renderer of the end-to-end tests has no glyphs beyond Latin-1, so these widths cannot be
measured. Each character of a code page takes the width of the same character in code page 1252
when that page has it, else of its base letter (its Unicode decomposition without the accents,
as the Central European letters), else of the Latin capital or small letter of the same shape
class (an uppercase letter the width of "N", a lowercase one of "n"), else (signs and bytes the
code page leaves undefined) the width of "?". Characters 32-127 are the same in every page.
"""
import unicodedata

from text_ocr import font0_widths

# Table number: Python codec of the Windows code page (the order of the font-0 copies).
TABLES = {2: "cp1250", 3: "cp1251", 4: "cp1253", 5: "cp1254", 6: "cp1255"}


def width_of(char, western):
    for candidate in (char, unicodedata.normalize("NFD", char)[:1]):
        try:
            byte = candidate.encode("cp1252")
        except UnicodeEncodeError:
            continue
        if len(byte) == 1 and byte[0] >= 32:
            return western[byte[0]]
    category = unicodedata.category(char)
    if category == "Lu":
        return western[ord("N")]
    if category in ("Ll", "Lo"):
        return western[ord("n")]
    return western[ord("?")]


def table(codec, western):
    widths = []
    for code in range(32, 256):
        try:
            char = bytes([code]).decode(codec)
        except UnicodeDecodeError:
            char = "?"
        widths.append(western[code] if code < 128 else width_of(char, western))
    return widths


def main():
    western = font0_widths()
    for number, codec in TABLES.items():
        widths = table(codec, western)
        for row in range(7):
            print("ProportTable%d_%d=%s" % (number, row + 1, "".join(
                "%04X" % w for w in widths[32 * row:32 * row + 32])))


if __name__ == "__main__":
    main()
