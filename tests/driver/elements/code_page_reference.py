#!/usr/bin/env python3
"""Prints what Python's codecs make of the upper half of a Windows code page, for the escaping
tests to compare the driver's code-page output with.

usage: code_page_reference.py CODE_PAGE

One line for each byte 0x80-0xFF: the byte, the UTF-16 code unit it decodes to and its UTF-8
bytes, all in hex ("80 20AC E282AC"), or the byte and "undefined" when the code page leaves it
undefined. The tests apply the exceptions the driver makes on top of this, never this script.
"""
import sys


def main():
    code_page = "cp%d" % int(sys.argv[1])
    for byte in range(0x80, 0x100):
        try:
            character = bytes([byte]).decode(code_page)
        except UnicodeDecodeError:
            print("%02X undefined" % byte)
            continue
        print("%02X %04X %s" % (byte, ord(character), character.encode("utf-8").hex().upper()))


if __name__ == "__main__":
    main()
