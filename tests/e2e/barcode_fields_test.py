"""Checks the manual checker of barcode fields (zpl_barcode_fields.py) on hand-written labels:
fields the guide allows that encode the expected text must pass, and each known fault must be
caught.

  barcode_fields_test.py            exits 0 when every case holds."""

import sys

import zpl_barcode_fields

# (label, expected text, passes)
CASES = [
    ("^FO1,1^BCN,80,Y,N,N,N^FD>:AB>51234>6cd^FS", "AB1234cd", True),
    ("^FO1,1^BCN,80,Y,N,N,N^FD>:AB>61234^FS", "AB1234", False),  # >6 in set B is FNC4
    ("^FO1,1^BCN,80,Y,N,N,N^FD>;>80100012345678905^FS", "]C10100012345678905", True),
    ("^FO1,1^BCN,80,Y,N,N,N^FD>;0100012345678905^FS", "]C10100012345678905", False),  # no FNC1
    ("^FO1,1^BCN,80,Y,N,N,N^FH\\^FD>:a\\5Eb^FS", "a^b", True),
    ("^FO1,1^BEN,80,Y,N^FD590123412345^FS", "5901234123457", True),
    ("^FO1,1^BEN,80,Y,N^FD590123412345^FS", "5901234123450", False),  # wrong check digit
    ("^FO1,1^BEN,80,Y,N^FD5901234123457^FS", "5901234123457", False),  # 13 digits
    ("^FO1,1^B9N,80,Y,N,Y^FD1234500006^FS", "1234565", True),
    ("^FO1,1^B9N,80,Y,N,Y^FD1234500016^FS", "1234565", False),  # product code off the rules
    ("^FO1,1^BEN,80,Y,N^FD590123412345^FS^FO300,1^BSN,80,Y,Y^FD12^FS", "590123412345712", True),
    ("^FO1,1^BEN,80,Y,N^FD590123412345^FS^FO300,1^BSN,80,Y,Y^FD123^FS", "5901234123457123",
     False),  # a 3-digit extension
    ("^FO1,1^B3N,N,80,Y,N^FDP+E/Z/G^FS", "Pe:'", True),  # full-ASCII pairs
    ("^FO1,1^B3N,N,80,Y,N^FDP+E%Z^FS", "Pe:", False),  # %Z is DEL, the colon /Z
    ("^FO1,1^BAN,80,Y,N,N^FDP)E(Z^FS", "Pe:", True),  # ^BA's shifts
    ("^FO1,1^BKN,N,80,Y,N,A,B^FD401567^FS", "A401567B", True),
    ("^FO1,1^BKN,N,80,Y,N,E,B^FD401567^FS", "E401567B", False),  # no start character E
    ("^FO1,1^BQN,2,5^FDMA,HELLO^FS", "HELLO", True),
    ("^FO1,1^BQR,2,5^FDMA,HELLO^FS", "HELLO", False),  # QR takes the normal orientation only
    ("^FO1,1^BY2^B7N,4,2,4,,N^FDPDF^FS", "PDF", True),
    ("^FO1,1^BY2^B7N,4,9,4,,N^FDPDF^FS", "PDF", False),  # security level above 8
    ("^FO1,1^BY2^B7N,4,2,30,31,N^FDPDF^FS", "PDF", False),  # 930 code words: no symbol
    ("^FO1,1^BXN,6,200,,,6,~^FDDM^FS", "DM", True),
    ("^FO1,1^BXN,6,120,,,6,~^FDDM^FS", "DM", False),  # no such quality level
    ("^FO1,1^BY2^BFN,3,34^FDM^FS", "M", False),  # MicroPDF417 modes end at 33
    ("^FO1,1^BRN,1,2,1,60,22^FD0001234567890^FS", "0001234567890", True),
    ("^FO1,1^BRX,1,2,1,60,22^FD0001234567890^FS", "0001234567890", False),
    ("^FO1,1^BY2,3.0,50^BBN,50,Y,,,F^FH\\^FDCodablock \\5E1^FS", "Codablock ^1", True),
    ("^FO1,1^BY2,3.0,50^BBN,50,N,,,F^FDCB F^FS", "CB F", False),  # security off outside mode A
    ("^FO1,1^BY2,3.0,50^BBN,50,Y,,5,F^FDCB F^FS", "CB F", False),  # F takes 2 to 4 rows
    ("^FO1,1^BY1,3.0,50^BBN,50,Y,,,F^FDCB F^FS", "CB F", False),  # module width below 2
    ("^FO1,1^BY2,3.0,50^BBN,50,Y,,,F^FH\\^FDCB \\E9^FS", "CB \xe9", False),  # above 84 hex
    ("^FO1,1^BY2,3.0,50^BBN,50,Y,,,A^FDcb^FS", "cb", False),  # mode A: Code 39's characters
]


def main():
    faults = 0
    for label, expected, passes in CASES:
        problem = zpl_barcode_fields.check_label(label, expected)
        if (problem == "") != passes:
            faults += 1
            print("FAULT %s for %r: %s" % (label, expected, problem or "passed"))
    print("%d faults" % faults)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
