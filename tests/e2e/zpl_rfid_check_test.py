#!/usr/bin/env python3
"""The RFID checker (zpl_rfid_check.py) on hand-written streams: it must report the tag writes and
read-backs of what the ZPL RFID guide allows, exactly, and refuse each known fault with its
reason. Exit 0 when every case holds, 1 otherwise."""
import sys

from zpl_rfid_check import RfidFault, check_stream

# Streams the guide allows, and what the checker must report of them (per label, the writes as
# (bank, block, bytes, data, lock) and the reads as (bank, block, bytes, format, field)).
GOOD = [
    # A Gen 2 setup, a hex write into the EPC bank from word 2, a read-back of it and its
    # verification to the host.
    ("^XA^RS8,0,,3,N^RFW,H,2,4,1^FD0102A0FF^FS^RFR,H,2,4,1^FN1^FS^HV1,4,EPC:^FS^XZ",
     [{"writes": [("1", 2, 4, "0102A0FF", False)], "reads": [("1", 2, 4, "H", 1)]}]),
    # An EPC-format write packs the decimal fields into the ^RB partitions (the SGTIN-96 of the
    # GS1 example: header 48, filter 3, partition 5, prefix 0614141, item 812345, serial 6789).
    ("^XA^RB96,8,3,3,24,20,38^RFW,E^FD48.3.5.614141.812345.6789^FS^XZ",
     [{"writes": [("E", None, 12, "3074257BF7194E4000001A85", False)], "reads": []}]),
    # ^RB holds for the next label; ASCII and ^FH escapes; a locked write into user memory.
    ("^XA^RB16,8,8^XZ\n^XA^RFW,E^FD1.255^FS^FH_^RFL,A,0,3,3^FDa_41b^FS^XZ",
     [{"writes": [], "reads": []},
      {"writes": [("E", None, 2, "01FF", False), ("3", 0, 3, "614162", True)], "reads": []}]),
    # Passwords, locks, retries and power; a write whose data a stored field fills.
    ("^XA^RFW,H,P^FD11112222,33334444^FS^RZ11112222,E,L^RR5,1^RWH,12,A1"
     "^RFW,H,0,8,3^FN7^FS^XZ",
     [{"writes": [], "reads": []}]),
    # Labels without RFID, and tildes in field data, are none of the checker's business.
    ("^XA^FO10,10^A0N,30^FDa~b^FS^XZ", [{"writes": [], "reads": []}]),
]

# Streams with a fault, and the words the checker's reason must hold.
BAD = [
    ("^XA^RT1,0,1^XZ", "does not know"),                          # an RFID command not known
    ("^XA^WT0^FDAB^FS^XZ", "does not know"),
    ("^RS8^XA^XZ", "outside a label format"),
    ("^XA^RS8,0,,11^XZ", "labels to try 11 is outside 1-10"),
    ("^XA^RS8,0,,3,X^XZ", "error handling"),
    ("^XA^LL100^RS8,200^XZ", "read/write position 200 is outside 0-100"),
    ("^XA^RSZ^XZ", "tag type"),
    ("^XA^RFQ,H,0,2,1^FD0102^FS^XZ", "operation"),
    ("^XA^RFW,X,0,2,1^FD0102^FS^XZ", "format"),
    ("^XA^RFW,H,0,2,9^FD0102^FS^XZ", "memory bank"),
    ("^XA^RFW,H,0,13,E^FD0102^FS^XZ", "byte count (bank E) 13 is outside 1-12"),
    ("^XA^RFW,H,0,0,3^FD0102^FS^XZ", "byte count (bank 3) 0 is outside"),
    ("^XA^RFW,H,-1,2,3^FD0102^FS^XZ", "starting block"),
    ("^XA^RFW,H,0,2,3^FD01020304^FS^XZ", "writes 4 bytes but its byte count is 2"),
    ("^XA^RFW,H,0,2,3^FD01G2^FS^XZ", "not pairs of hex digits"),
    ("^XA^RFW,H,0,2,3^FD010^FS^XZ", "not pairs of hex digits"),
    ("^XA^RFW,H,0,2,3^FS^XZ", "without ^FD data"),
    ("^XA^RFR,H,0,2,3^FS^XZ", "without ^FN"),
    ("^XA^RFW,H,0,2,3^FD0102^XZ", "without ^FS"),
    ("^XA^RFW,E^FD1.2^FS^XZ", "without ^RB"),
    ("^XA^RB96,8,3^XZ", "add up to 11, not 96"),
    ("^XA^RB96,8,88^XZ", "partition 88 is outside 1-64"),
    ("^XA^RB16,8,8^RFW,E^FD1.256^FS^XZ", "does not fit 8 bits"),
    ("^XA^RB16,8,8^RFW,E^FD1^FS^XZ", "1 fields for 2 partitions"),
    ("^XA^RZ1234,E,L^XZ", "not 8 hex digits"),
    ("^XA^RZ11112222,E,W^XZ", "only for the kill and access passwords"),
    ("^XA^HV1,300^XZ", "byte count 300 is outside 1-256"),
    ("^XA^RR11^XZ", "retries 11 is outside 0-10"),
    ("^XA^RW31^XZ", "read power 31 is outside 0-30"),
    ("^XA^RS8,0,,3,N,S,0,5,9^XZ", "at most 8"),
    ("^XA^RFW,H,0,2,3", "without ^XZ"),
]


def shape(labels):
    return [{"writes": [(w["bank"], w["block"], w["bytes"], w["data"], w["lock"])
                        for w in label["writes"]],
             "reads": [(r["bank"], r["block"], r["bytes"], r["format"], r["field"])
                       for r in label["reads"]]} for label in labels]


def main():
    failures = []
    for stream, expected in GOOD:
        try:
            got = shape(check_stream(stream))
        except RfidFault as fault:
            failures.append("%r refused: %s" % (stream, fault))
            continue
        if got != expected:
            failures.append("%r reported %r, expected %r" % (stream, got, expected))
    for stream, reason in BAD:
        try:
            check_stream(stream)
            failures.append("%r passed; expected a fault (%s)" % (stream, reason))
        except RfidFault as fault:
            if reason not in str(fault):
                failures.append("%r refused for %r, expected %r" % (stream, str(fault), reason))
    for failure in failures:
        print("FAIL: " + failure)
    print("%d good and %d faulty streams, %d failures" % (len(GOOD), len(BAD), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
