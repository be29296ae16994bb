# Barcode element records built from barcode-font text: every builder kept inside the room its
# capacity gives, and every built record read back within itself.
pella_add_fuzzer(barcode_font_records pella_driver pella_common pella_fuzz_tables pellaplatform
                 ZLIB::ZLIB)
