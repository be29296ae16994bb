"""Writes page PNGs as one CUPS raster stream (version 3, uncompressed), for the bytes-per-label
comparison with the raster peer in peer_bytes.sh.

  png_to_cups_raster.py DPI COPIES OUT.ras PAGE.png [PAGE.png ...]

Each page becomes one raster page of 1-bit black (CUPS_CSPACE_K: a set bit prints), exactly the
bitmap pellahost saved: a pixel darker than mid-grey is ink. The header is the 1796-byte page
header of the raster format, written field by field in native byte order after the sync word
(the number "RaS3" in native byte order too: a reader takes the other order for a swapped stream)."""

import struct
import sys

from PIL import Image

SYNC_V3 = 0x52615333  # "RaS3"
CSPACE_K = 3       # cups_cspace_t: black, a set bit is ink
ORDER_CHUNKED = 0  # cups_order_t: pixels packed one after the other


def text(value, size=64):
    """A fixed-size, NUL-padded text field."""
    return value.encode("ascii")[: size - 1].ljust(size, b"\0")


def page_header(width, height, dpi, copies):
    """The page header for a 1-bit black page of width x height dots."""
    bytes_per_line = (width + 7) // 8
    points = (round(width * 72 / dpi), round(height * 72 / dpi))
    header = b"".join(text("") for _ in range(4))  # MediaClass, MediaColor, MediaType, OutputType
    header += struct.pack(
        "=5I",
        0,  # AdvanceDistance
        0,  # AdvanceMedia: never
        0,  # Collate
        0,  # CutMedia: never
        0)  # Duplex
    header += struct.pack("=2I", dpi, dpi)                    # HWResolution
    header += struct.pack("=4I", 0, 0, points[0], points[1])  # ImagingBoundingBox
    header += struct.pack(
        "=3I2I5I",
        0, 0, 0,     # InsertSheet, Jog, LeadingEdge
        0, 0,        # Margins
        0, 0, 0, 0, 0)  # ManualFeed, MediaPosition, MediaWeight, MirrorPrint, NegativePrint
    header += struct.pack("=3I", copies, 0, 0)  # NumCopies, Orientation, OutputFaceUp
    header += struct.pack("=2I", *points)       # PageSize
    header += struct.pack("=3I", 0, 0, 0)       # Separations, TraySwitch, Tumble
    header += struct.pack(
        "=12I",
        width, height,
        0,              # cupsMediaType
        1, 1,           # cupsBitsPerColor, cupsBitsPerPixel
        bytes_per_line,
        ORDER_CHUNKED, CSPACE_K,
        0,              # cupsCompression: printer default darkness
        0, 0, 0)        # cupsRowCount, cupsRowFeed, cupsRowStep
    header += struct.pack("=I", 1)                                 # cupsNumColors
    header += struct.pack("=f2f4f", 1.0, *points, 0, 0, *points)  # scaling, page size, bbox
    header += struct.pack("=16I", *([0] * 16))                     # cupsInteger
    header += struct.pack("=16f", *([0.0] * 16))                   # cupsReal
    header += b"".join(text("") for _ in range(16))                # cupsString
    header += text("") + text("") + text("")  # MarkerType, RenderingIntent, PageSizeName
    assert len(header) == 1796, len(header)
    return header


def page_bits(image):
    """The page as 1-bit rows with a set bit for each ink (dark) pixel."""
    gray = image.convert("L")
    ink = gray.point(lambda v: 255 if v < 128 else 0).convert("1")
    return ink.tobytes()  # mode "1": MSB first, rows padded to whole bytes


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    dpi, copies, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    with open(out, "wb") as stream:
        stream.write(struct.pack("=I", SYNC_V3))
        for path in sys.argv[4:]:
            image = Image.open(path)
            stream.write(page_header(image.width, image.height, dpi, copies))
            stream.write(page_bits(image))


if __name__ == "__main__":
    main()
