# Barcode element records read within their payload, Code 128 values built from text and written
# in every notation, check digits added to barcode text, and the record emitted as a barcode
# element through the compiled-in ZPL model's barcode list and templates.
pella_add_fuzzer(barcode_records pella_driver pella_common pella_model_definitions pellaplatform
                 ZLIB::ZLIB)
