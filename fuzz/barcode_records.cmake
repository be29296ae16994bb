# Barcode element records read within their payload, Code 128 values built from text and written
# in every notation, and check digits added to barcode text.
pella_add_fuzzer(barcode_records pella_driver pella_common pella_fuzz_tables pellaplatform
                 ZLIB::ZLIB)
