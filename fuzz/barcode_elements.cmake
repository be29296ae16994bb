# Barcode element records emitted through the compiled-in ZPL model's barcode list and templates.
pella_add_fuzzer(barcode_elements pella_driver pella_common pella_model_definitions pellaplatform
                 ZLIB::ZLIB)
